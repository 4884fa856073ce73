"""The package's type stubs: they match what the module offers at run time (mypy's stubtest), and a client
written as users write one type-checks under mypy --strict, its wrong uses refused."""

import os
import pathlib
import subprocess
import sys

import pytest

import pemlo

HERE = pathlib.Path(__file__).resolve().parent
PACKAGE = pathlib.Path(pemlo.__file__).resolve().parent


def mypy(tmp_path, module, *arguments):
    """Runs `python -m module` (mypy or its stubtest) on the package under test, in a folder of its own."""
    try:
        import mypy  # noqa: F401
    except ImportError:
        pytest.fail("mypy is not installed (tools/setup-machine installs python3-mypy)")
    environment = {**os.environ, "PYTHONPATH": str(PACKAGE.parent), "MYPYPATH": str(PACKAGE.parent)}
    return subprocess.run([sys.executable, "-m", module, *arguments], cwd=tmp_path, env=environment,
                          capture_output=True, text=True)


def test_the_package_says_it_has_types():
    assert (PACKAGE / "py.typed").is_file()
    stubs = {p.name for p in PACKAGE.glob("*.pyi")}
    modules = {p.stem + ".pyi" for p in PACKAGE.glob("*.py")} | {"_pemlo.pyi"}
    assert stubs == modules, "a module of the package without its stub, or a stub without its module"


def test_the_stubs_match_the_module_at_run_time(tmp_path):
    checked = mypy(tmp_path, "mypy.stubtest", "pemlo", "--allowlist", str(HERE / "stubtest-allowlist.txt"))
    assert checked.returncode == 0, checked.stdout + checked.stderr


def test_a_client_type_checks_and_its_wrong_uses_are_refused(tmp_path):
    checked = mypy(tmp_path, "mypy", "--strict", "--warn-unused-ignores", "--no-incremental",
                   "--cache-dir", str(tmp_path / "cache"), str(HERE / "typed_client.py"))
    assert checked.returncode == 0, checked.stdout + checked.stderr
