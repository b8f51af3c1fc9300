"""The examples of the README's section "From Python" run as written."""

import os
import re
import subprocess
import sys

import pytest

from conftest import SOURCE_DIR


def _examples():
    readme = (SOURCE_DIR / "README.md").read_text(encoding="utf-8")
    section = re.search(r"^## From Python\n(.*?)^## ", readme, re.S | re.M)
    assert section, 'the README has no section "From Python"'
    return re.findall(r"^```python\n(.*?)^```", section[1], re.S | re.M)


def test_the_section_has_its_three_examples():
    assert len(_examples()) == 3


@pytest.mark.parametrize("number", range(len(_examples())))
def test_each_example_runs_from_the_source_tree(tmp_path, number):
    script = tmp_path / "example.py"
    script.write_text(_examples()[number], encoding="utf-8")
    done = subprocess.run([sys.executable, str(script)], cwd=SOURCE_DIR, capture_output=True,
                          text=True, timeout=300,
                          env={**os.environ, "PYTHONPATH": "python"})
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip()
    comment = re.search(r"# (\w+)\s*$", _examples()[number].splitlines()[-1])
    if comment:  # the example says what it prints
        assert done.stdout.strip() == comment[1]
