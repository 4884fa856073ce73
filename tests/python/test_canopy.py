"""The canopy structure of a grown run from Python: pemlo-grow's summary figures to the bit, at any number of
layers, with Beer's law beside the light pemlo.light traces, as a table, and its refusals."""

import json
import math
import os
import pathlib
import subprocess

import pytest

import pemlo

EXAMPLE = str(pathlib.Path(__file__).resolve().parents[2] / "examples" / "pemlo.param")
TIMES = [10, 50, 90]
PLANTS = 4
SUN = (55, 160)


@pytest.fixture(scope="module")
def stand():
    return pemlo.grow(EXAMPLE, times=TIMES, plants=PLANTS)


@pytest.fixture(scope="module")
def lit(stand):
    return pemlo.light(stand, time=50, sun=SUN, sky=46)


def grow_summary(tmp_path, *options):
    command = [os.environ["PEMLO_GROW_PROGRAM"], "--params", EXAMPLE, "--plants", str(PLANTS), "--formats",
               "summary", "--out", str(tmp_path)]
    for t in TIMES:
        command += ["--time", str(t)]
    subprocess.run(command + list(options), check=True, capture_output=True)
    return json.loads((tmp_path / "summary.json").read_text())


@pytest.mark.parametrize("layers", [10, 3])
def test_the_canopy_is_pemlo_grows_own(stand, tmp_path, layers):
    summary = grow_summary(tmp_path, "--canopy-layers", str(layers))
    canopy = stand.canopy(layers=layers)
    assert [c["time"] for c in canopy] == TIMES
    for ours, theirs in zip(canopy, summary["times"]):
        assert ours.pop("beer_law") is None
        assert ours.pop("time") == theirs["time"]
        assert ours == theirs["canopy"], f"time {theirs['time']}"
        assert len(ours["leaf_area_density"]) == layers


def test_beer_law_beside_the_light_is_pemlo_grow_lights(stand, lit, tmp_path):
    summary = grow_summary(tmp_path, "--light", "--sun-elevation", str(SUN[0]), "--sun-azimuth", str(SUN[1]),
                           "--sky-directions", "46")
    canopy = {c["time"]: c for c in stand.canopy(light=lit)}
    for t in summary["times"]:
        ours = canopy[t["time"]]["beer_law"]
        theirs = t["light"]["beer_law"]
        # Beer's law under the same sky and sun at every time; the tracer's beside it at the time lit.
        assert ours["beer_faces_k"] == theirs["beer_faces_k"]
        assert ours["beer_ellipsoid_k"] == theirs["beer_ellipsoid_k"]
        if t["time"] == lit.time:
            assert ours["traced"] == theirs["traced"]
            assert math.isclose(ours["traced_leaves"], theirs["traced_leaves"], rel_tol=1e-12)
            assert math.isclose(ours["clumping_index"], theirs["clumping_index"], rel_tol=1e-9)
        else:
            assert ours["traced"] is None and ours["clumping_index"] is None


def test_the_table_has_a_row_a_time_with_its_k_by_angle(stand, lit):
    table = stand.canopy_table(light=lit)
    canopy = stand.canopy(light=lit)
    assert list(table["time"]) == TIMES
    for (_, row), entry in zip(table.iterrows(), canopy):
        assert row["leaf_area_index"] == entry["leaf_area_index"]
        assert row["leaf_area_as_grown"] - row["leaf_area"] == pytest.approx(row["leaf_area_shrunk"], abs=1e-9)
        for r in entry["extinction"]:
            assert row[f"k_{r['zenith_deg']:g}"] == r["k"]
            assert row[f"k_chi_{r['zenith_deg']:g}"] == r["k_ellipsoid"]
        assert row["beer_faces_k"] == entry["beer_law"]["beer_faces_k"]
    assert table.loc[table["time"] == 50, "traced"].iloc[0] == lit.canopy["intercepted"]


def test_bad_arguments_are_refused(stand, lit):
    with pytest.raises(pemlo.LightError, match="layer"):
        stand.canopy(layers=0)
    with pytest.raises(TypeError):
        stand.canopy(layers=2.5)
    with pytest.raises(TypeError, match="pemlo.light"):
        stand.canopy(light={"sky": 46})
    other = pemlo.grow(EXAMPLE, times=[20], plants=1)
    with pytest.raises(TypeError, match="for this run"):
        other.canopy(light=lit)
