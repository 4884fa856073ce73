"""Shared fixtures of the Python module's tests: the example file, parameter files made on the spot, the C++ oracle."""

import os
import pathlib
import subprocess

import numpy as np
import pytest

EXAMPLES = pathlib.Path(__file__).resolve().parents[2] / "examples"


@pytest.fixture
def example():
    return EXAMPLES / "pemlo.param"


@pytest.fixture
def param_file(tmp_path):
    """Writes `text` as a parameter file and gives its path."""
    count = 0

    def write(text):
        nonlocal count
        count += 1
        path = tmp_path / f"made{count}.param"
        path.write_text(text)
        return path

    return write


@pytest.fixture
def oracle(tmp_path):
    """The plug-in's own functions' result, called from C++, for each row of `columns` (float64 arrays of one shape)."""

    def run(params_path, law, *columns):
        rows = np.stack([np.asarray(c, dtype=np.float64).ravel() for c in columns], axis=1)
        source = tmp_path / "oracle_in.bin"
        result = tmp_path / "oracle_out.bin"
        rows.tofile(source)
        subprocess.run(
            [os.environ["PEMLO_LAW_ORACLE"], str(params_path), law, str(source), str(result)],
            check=True,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        return np.fromfile(result, dtype=np.float64).reshape(np.shape(columns[0]))

    return run


def float_bits(values):
    """The bits of float32 values, for exact comparison (NaN compares by its bits too)."""
    return np.asarray(values, dtype=np.float32).view(np.uint32)
