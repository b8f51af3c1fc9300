"""What the tests of the Python package share: the build's library, tool and
sample tables (CTest passes their paths in the environment), and ways to run
the tool and another Python process."""

import csv
import io
import os
import subprocess
import sys
from pathlib import Path

import pytest

SOURCE_DIR = Path(__file__).resolve().parents[2]
PACKAGE_DIR = SOURCE_DIR / "python"
EXAMPLES = SOURCE_DIR / "examples"


def _required(variable):
    value = os.environ.get(variable)
    if not value:
        pytest.exit(f"${variable} is not set: run these tests through CTest (make test)", 2)
    return value


LIBRARY = _required("HRG_LIBRARY")
CLI = _required("HRG_CLI")
SAMPLE_REFDATA = _required("HRG_SAMPLE_REFDATA")


def run_cli(*args, check=True):
    """`hrg ARGS` with the sample tables; its completed process."""
    done = subprocess.run([CLI, *map(str, args)], capture_output=True, text=True,
                          encoding="utf-8", errors="surrogateescape")
    if check and done.returncode != 0:
        raise AssertionError(f"hrg {' '.join(map(str, args))} failed: {done.stderr}")
    return done


def cli_csv(path, mode, *options):
    """The CSV output of `hrg group PATH --mode MODE`, read as group_frame's
    results are compared: every cell as text."""
    import pandas as pd
    done = run_cli("group", path, "--mode", mode, "--format", "csv", "-q", *options)
    frame = pd.read_csv(io.StringIO(done.stdout), dtype=str, keep_default_na=False)
    frame.columns = next(csv.reader(io.StringIO(done.stdout)))  # names that come twice, too
    return frame


def run_python(code, env=None, cwd=None, timeout=300):
    """Runs `code` in another Python process, where the library is fresh:
    its completed process."""
    environment = dict(os.environ, PYTHONPATH=str(PACKAGE_DIR), **(env or {}))
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          env=environment, cwd=cwd, timeout=timeout)


@pytest.fixture(scope="session")
def grouper():
    import hrg
    return hrg.Grouper(SAMPLE_REFDATA)
