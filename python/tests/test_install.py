"""The package installs offline into a virtual environment and works there."""

import json
import os
import shutil
import subprocess
import sys

from conftest import EXAMPLES, LIBRARY, PACKAGE_DIR, SAMPLE_REFDATA, run_cli

CHECK = """
import json, sys, hrg
grouper = hrg.Grouper()
print(json.dumps([hrg.__file__, str(grouper.library), grouper.group_json(sys.argv[1])]))
"""


def _run(command, **options):
    done = subprocess.run(command, capture_output=True, text=True, **options)
    assert done.returncode == 0, f"{command}: {done.stdout}{done.stderr}"
    return done


def test_the_package_installs_offline_and_finds_its_library(tmp_path):
    # The source is copied, with a copy of the library and the sample tables
    # where the package looks for its own: a build writes into the source
    # folder, and must not write into the tree under test.
    source = tmp_path / "python"
    shutil.copytree(PACKAGE_DIR, source, ignore=shutil.ignore_patterns("tests", "__pycache__"))
    native = source / "hrg" / "_native"
    shutil.copytree(SAMPLE_REFDATA, native / "data" / "sample")
    shutil.copy(LIBRARY, native / "libhrg.so")
    venv = tmp_path / "venv"
    _run([sys.executable, "-m", "venv", "--system-site-packages", venv])
    environment = {name: value for name, value in os.environ.items()
                   if name not in ("PYTHONPATH", "HRG_LIBRARY")}
    environment["PIP_DISABLE_PIP_VERSION_CHECK"] = "1"
    _run([venv / "bin" / "pip", "install", "--no-build-isolation", "--no-index", "./python"],
         cwd=tmp_path, env=environment)

    line = (EXAMPLES / "em.jsonl").read_text().splitlines()[0]
    expected = run_cli("group", "-q", EXAMPLES / "em.jsonl").stdout.splitlines()[0]
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    found = json.loads(_run([venv / "bin" / "python", "-c", CHECK, line], cwd=elsewhere,
                            env=environment).stdout)
    installed = venv / "lib"
    assert found[0].startswith(str(installed)) and found[1].startswith(str(installed))
    assert found[2] == expected

    environment["HRG_LIBRARY"] = LIBRARY
    found = json.loads(_run([venv / "bin" / "python", "-c", CHECK, line], cwd=elsewhere,
                            env=environment).stdout)
    assert found[1] == str(os.path.realpath(LIBRARY)) and found[2] == expected
