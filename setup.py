"""The Python package zivirozo (python/zivirozo), for `pip install .`.

The extension zivirozo._zivirozo is built by the project's own CMake build
(target zivirozo_python, python/CMakeLists.txt), for the Python running pip,
and copied where setuptools puts extensions. Needs CMake, a C++20 compiler,
pybind11-dev, python3-dev and nlohmann-json3-dev (scripts/install-deps.sh core
python)."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(zivirozo VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    """Builds each extension as the CMake target of its name."""

    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        generator = ["-G", "Ninja"] if shutil.which("ninja") else []
        subprocess.run(
            [
                "cmake", "-S", str(ROOT), "-B", str(build), *generator,
                "-DCMAKE_BUILD_TYPE=Release",
                f"-DPython3_EXECUTABLE={sys.executable}",
                "-DZIVIROZO_BUILD_PYTHON=ON",
                "-DZIVIROZO_BUILD_TESTS=OFF",
                "-DZIVIROZO_BUILD_EXAMPLES=OFF",
                "-DZIVIROZO_BUILD_BENCHMARKS=OFF",
                "-DZIVIROZO_INSTALL=OFF",
            ],
            check=True,
        )
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        subprocess.run(
            ["cmake", "--build", str(build), "--target", "zivirozo_python", "--parallel", jobs],
            check=True,
        )
        built = build / "python" / "zivirozo" / Path(self.get_ext_filename(ext.name)).name
        if not built.is_file():
            sys.exit(f"the CMake build made no {built}: are pybind11-dev and python3-dev installed?")
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    name="zivirozo",
    version=project_version(),
    description="Decodes the adapter controller errors in Windows event logs",
    license="MIT",
    python_requires=">=3.9",
    packages=["zivirozo"],
    package_dir={"": "python"},
    package_data={"zivirozo": ["*.pyi", "py.typed"]},
    ext_modules=[Extension("zivirozo._zivirozo", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    entry_points={"console_scripts": ["zivirozo-fleet = zivirozo.fleet:main"]},
    zip_safe=False,
)
