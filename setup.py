"""Builds the Python module qorvex with the project's own CMake build.

    pip install --no-build-isolation --no-index .

The extension is built by CMake (-DQORVEX_PYTHON=ON) in build/pip/TAG (TAG
the interpreter's kind, e.g. cpython-311) or in the folder
QORVEX_PIP_BUILD_DIR names; later installs reuse it. Nothing is downloaded.
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys
import sysconfig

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
        # One build folder per interpreter kind (cpython-311, ...): the module's
        # name and headers follow the interpreter.
        default_dir = ROOT / "build" / "pip" / sys.implementation.cache_tag
        build_dir = pathlib.Path(os.environ.get("QORVEX_PIP_BUILD_DIR", default_dir)).resolve()
        package_dir = build_dir / "python" / "qorvex"
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build_dir),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DQORVEX_PYTHON=ON",
            "-DBUILD_SHARED_LIBS=OFF",  # the module carries the library: nothing else to install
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
        built = package_dir / ("_qorvex" + sysconfig.get_config_var("EXT_SUFFIX"))
        if not built.is_file():
            raise RuntimeError(f"CMake built no {built.name} in {package_dir}")
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    version=project_version(),
    packages=["qorvex"],
    package_dir={"qorvex": "python/qorvex"},
    ext_modules=[CMakeExtension("qorvex._qorvex")],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
