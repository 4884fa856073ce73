"""The bend study example on a tiny grid: its table and figure written by its one command on a local Dask
cluster, each point what a point grown and lit alone gives, and its refusals."""

import csv
import pathlib
import sys

import pytest

STUDY = pathlib.Path(__file__).resolve().parents[2] / "examples" / "python"
sys.path.insert(0, str(STUDY))

import bend_study  # noqa: E402


def test_the_command_writes_the_table_and_the_figure_of_a_tiny_grid(tmp_path):
    out, figure = tmp_path / "study.csv", tmp_path / "study.png"
    status = bend_study.main(["--bend-scales", "0,1.5", "--torsion-peaks", "0.5", "--plants", "1", "--sky", "16",
                              "--workers", "2", "--out", str(out), "--plot", str(figure)])
    assert status == 0
    rows = list(csv.DictReader(out.open()))
    assert [(r["stand"], float(r["bend_scale"])) for r in rows] == [("demo", 0.0), ("demo", 1.5),
                                                                    ("maize", 0.0), ("maize", 1.5)]
    assert figure.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    for stand in ("demo", "maize"):
        flat, bent = (r for r in rows if r["stand"] == stand)
        # The leaf area does not bend; the light it intercepts does.
        assert float(flat["leaf_area_index"]) == pytest.approx(float(bent["leaf_area_index"]), rel=1e-3)
        assert float(flat["intercepted_traced"]) != float(bent["intercepted_traced"])
        for r in (flat, bent):
            shares = [float(v) for k, v in r.items() if k.startswith("rank_") and v]
            assert sum(shares) == pytest.approx(1.0, abs=1e-12), f"{stand}: the ranks share the leaves' light"
            assert float(r["k_beer"]) == pytest.approx(
                -bend_study.math.log1p(-float(r["intercepted_beer"])) / float(r["leaf_area_index"]))


def test_a_point_on_the_cluster_is_the_point_grown_here():
    s = bend_study.STANDS["demo"]
    here = bend_study.study_point("demo", s["params"].read_text(), None, s["time"], 1, 0.5, 0.3, 16)
    [there] = bend_study.study(["demo"], [0.5], [0.3], plants=1, sky=16, workers=1)
    assert there == here


def test_an_unreachable_scheduler_is_a_clear_error(capsys):
    status = bend_study.main(["--bend-scales", "1", "--torsion-peaks", "0.5", "--stand", "demo",
                              "--scheduler", "tcp://127.0.0.1:9", "--connect-timeout", "2", "--out", "unused.csv"])
    assert status == 2
    assert "no Dask scheduler answers at tcp://127.0.0.1:9" in capsys.readouterr().err
