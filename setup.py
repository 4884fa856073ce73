"""Builds and installs the Python package `pemlo` with the project's own CMake build.

    python3 -m venv --system-site-packages venv
    venv/bin/pip install --no-build-isolation .

Debian's setuptools runs CMake (the build needs what tools/setup-machine installs;
nothing is downloaded); the package folder gets the module, the plug-in, the
stand-in host libraries and the example, as `cmake --install` lays them out.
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
    """The version stated once, in the project() call of CMakeLists.txt."""
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(Pemlo VERSION ([0-9][0-9.]*)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        temp = pathlib.Path(self.build_temp).resolve()
        build = temp / "cmake"
        stage = temp / "stage"
        subprocess.run(
            ["cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
             "-DCMAKE_CXX_COMPILER=g++", "-DPEMLO_BUILD_TESTS=OFF", "-DPEMLO_BUILD_VIEWER=OFF",
             f"-DPEMLO_PYTHON={sys.executable}", "-DPEMLO_INSTALL_PYTHONDIR=python"],
            check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(min(os.cpu_count() or 1, 6)))
        subprocess.run(["cmake", "--build", str(build), "--target", "pemlo_python", "-j", jobs], check=True)
        if stage.exists():
            shutil.rmtree(stage)
        subprocess.run(["cmake", "--install", str(build), "--component", "python", "--prefix", str(stage)],
                       check=True)
        package = pathlib.Path(self.get_ext_fullpath(ext.name)).parent
        shutil.copytree(stage / "python" / "pemlo", package, dirs_exist_ok=True, symlinks=False)


setup(
    name="pemlo",
    version=project_version(),
    description="Pemlo from Python: the plug-in's parameter reader, laws and checker, and the demo host's plants",
    license="Apache-2.0",
    packages=["pemlo"],
    package_dir={"pemlo": "python/pemlo"},
    ext_modules=[Extension("pemlo._pemlo", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    python_requires=">=3.11",
    zip_safe=False,
)
