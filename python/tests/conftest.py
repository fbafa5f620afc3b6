"""Finds the module: the build folder's package when QORVEX_PYTHON_PATH
names it (as CTest does), else the installed one."""
import os
import pathlib
import sys

import pytest

if os.environ.get("QORVEX_PYTHON_PATH"):
    sys.path.insert(0, os.environ["QORVEX_PYTHON_PATH"])

ROOT = pathlib.Path(__file__).resolve().parents[2]


@pytest.fixture
def data():
    """The project's test books (copies of books other programs wrote)."""
    return ROOT / "tests" / "data"


@pytest.fixture
def tools():
    return ROOT / "tests" / "tools"


def run_tool(tools, script, *args):
    """Runs a checker of tests/tools with this interpreter, outside any
    sanitizer runtime preloaded for the module."""
    import subprocess
    env = {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD", "ASAN_OPTIONS")}
    return subprocess.run([sys.executable, str(tools / script), *map(str, args)],
                          capture_output=True, text=True, timeout=300, env=env)
