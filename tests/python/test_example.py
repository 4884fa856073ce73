"""The plotting example writes its figure."""

import os
import pathlib
import subprocess
import sys

EXAMPLE_SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "examples" / "python" / "example.py"


def test_the_example_writes_its_figure(tmp_path):
    out = tmp_path / "figure.png"
    subprocess.run([sys.executable, str(EXAMPLE_SCRIPT), "--out", str(out)], check=True, capture_output=True,
                   env={**os.environ, "MPLCONFIGDIR": str(tmp_path)})
    data = out.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n" and len(data) > 50_000
