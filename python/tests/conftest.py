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
