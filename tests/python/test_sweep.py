"""The sweep example: the same table on a local process pool and on two workers of a local Dask cluster."""

import os
import pathlib
import sys

import pytest

SWEEPS = pathlib.Path(__file__).resolve().parents[2] / "examples" / "python"
sys.path.insert(0, str(SWEEPS))

import sweep  # noqa: E402

GRID = {"bendZoneShare": [0.3, 0.9], "torsionStart": [0.1, 0.4]}


@pytest.fixture(scope="module")
def serial(request):
    example = SWEEPS.parent / "pemlo.param"
    text = example.read_text()
    return [sweep.grow_point(text, {"bendZoneShare": a, "torsionStart": b}, [40.0], 2)
            for a in GRID["bendZoneShare"] for b in GRID["torsionStart"]]


def test_a_process_pool_gives_every_point_in_grid_order(example, serial):
    rows = sweep.sweep(example, GRID, times=[40.0], plants=2, workers=2)
    assert rows == serial
    assert [(r["bendZoneShare"], r["torsionStart"]) for r in rows] == [(0.3, 0.1), (0.3, 0.4), (0.9, 0.1), (0.9, 0.4)]
    # The varied fields change the plant: more of the bend in the zone draws the leaves in.
    assert rows[0]["reach"] != rows[2]["reach"] and rows[0]["leaf_axes"] == rows[2]["leaf_axes"] > 0


def test_two_workers_of_a_local_dask_cluster_give_the_same_table(example, serial, monkeypatch):
    distributed = pytest.importorskip("distributed")
    # The workers import this module and pemlo as the test does.
    monkeypatch.setenv("PYTHONPATH", os.pathsep.join([str(SWEEPS), os.environ.get("PYTHONPATH", "")]))
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster:
        rows = sweep.sweep(example, GRID, times=[40.0], plants=2, scheduler=cluster.scheduler_address)
        with distributed.Client(cluster) as client:
            assert len(client.scheduler_info()["workers"]) == 2
    assert rows == serial


def test_the_command_line_writes_the_table_and_what_each_field_moves(example, tmp_path, capsys):
    out = tmp_path / "table.csv"
    assert sweep.main(["--params", str(example), "--vary", "bendZoneShare=0.5,0.7", "--vary", "torsionPeak=0.2:0.8:2",
                       "--time", "30", "--plants", "1", "--workers", "2", "--out", str(out)]) == 0
    lines = out.read_text().splitlines()
    assert lines[0].startswith("bendZoneShare,torsionPeak,main_stem_axes,tiller_axes,leaf_axes,")
    assert len(lines) == 5
    printed = capsys.readouterr().out
    # The peak moves where the leaf twists, not how far it twists in all.
    assert "sweep: torsionPeak moves mean_mid_leaf_twist_deg most" in printed
    assert "sweep: bendZoneShare moves " in printed and "changes none" not in printed


def test_the_twist_peak_moves_the_twist_at_mid_leaf_and_not_the_whole_twist(example):
    text = example.read_text()
    early, late = (sweep.grow_point(text, {"torsionPeak": peak}, [40.0], 1) for peak in (0.2, 0.9))
    assert early["mean_leaf_twist_deg"] == pytest.approx(late["mean_leaf_twist_deg"], rel=1e-2)
    assert early["mean_mid_leaf_twist_deg"] > late["mean_mid_leaf_twist_deg"] + 5
    assert early["mean_leaf_inclination_deg"] != late["mean_leaf_inclination_deg"]


@pytest.mark.parametrize("grid", [{"bendZoneShare": [0.5]}, {"bendAngle": [1.0], "torsionPeak": [0.5]},
                                  {"noSuchField": [1], "torsionPeak": [0.5]}])
def test_only_two_single_valued_fields_are_swept(example, grid):
    with pytest.raises(ValueError):
        sweep.sweep(example, grid)
