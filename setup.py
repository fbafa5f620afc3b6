"""Builds the Python module qorvex with the project's own CMake build.

    pip install --no-build-isolation --no-index .

The extension is built by CMake (-DQORVEX_PYTHON=ON) in build/pip, or in
the folder QORVEX_PIP_BUILD_DIR names, which later installs reuse; nothing
is downloaded.
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"project\(qorvex\s+VERSION\s+([0-9.]+)", text)
    if not match:
        raise RuntimeError("CMakeLists.txt names no project version")
    return match.group(1)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build_dir = pathlib.Path(os.environ.get("QORVEX_PIP_BUILD_DIR", ROOT / "build" / "pip")).resolve()
        package_dir = build_dir / "python" / "qorvex"
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build_dir),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DQORVEX_PYTHON=ON",
            "-DQORVEX_BUILD_TESTS=OFF",
            "-DQORVEX_BUILD_EXAMPLES=OFF",
            "-DQORVEX_BUILD_BENCH=OFF",
            # The interpreter behind a virtual environment: the same headers
            # and module suffix, and the same setting for every environment,
            # so that a reused build folder is not configured anew.
            f"-DPython_EXECUTABLE={os.path.realpath(sys.executable)}",
            f"-DQORVEX_PYTHON_PACKAGE_DIR={package_dir}",
        ]
        jobs = str(os.cpu_count() or 2)
        subprocess.run(configure, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "qorvex_python", "-j", jobs], check=True)
        built = sorted(package_dir.glob("_qorvex*.so"))
        if not built:
            raise RuntimeError(f"CMake built no _qorvex module in {package_dir}")
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[-1], target)


setup(
    version=project_version(),
    packages=["qorvex"],
    package_dir={"qorvex": "python/qorvex"},
    ext_modules=[CMakeExtension("qorvex._qorvex")],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
