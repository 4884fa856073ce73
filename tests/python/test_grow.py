"""Growing from Python: the same plant, element by element, as the demo host grows and writes it."""

import csv
import math
import os
import subprocess

import numpy as np
import pytest

import pemlo

TIMES = [20, 35, 70]


@pytest.fixture(scope="module")
def host_output(tmp_path_factory):
    """What pemlo-grow writes for the example at TIMES."""
    out = tmp_path_factory.mktemp("host")
    command = [os.environ["PEMLO_GROW_PROGRAM"], "--out", str(out)]
    for t in TIMES:
        command += ["--time", str(t)]
    subprocess.run(command, check=True, capture_output=True)
    return out


@pytest.fixture(scope="module")
def grown():
    example = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "pemlo.param")
    return pemlo.grow(example, times=reversed(TIMES + [35]))


def g9(value):
    """A number as the demo host's table prints it."""
    return "%.9g" % value


def test_every_element_is_the_demo_hosts(grown, host_output):
    with open(host_output / "elements.csv", newline="") as table:
        rows = list(csv.DictReader(table))
    e = grown.elements
    assert grown.times == tuple(float(t) for t in TIMES)
    assert len(rows) == len(grown) > 0
    degrees = 180.0 / math.pi
    for i, row in enumerate(rows):
        mine = {
            "time": g9(e["time"][i]),
            "plant": str(e["plant"][i]),
            "axis": str(e["axis"][i]),
            "kind": pemlo.KINDS[e["kind"][i]],
            "category": str(e["category"][i]),
            "index": str(e["element"][i]),
            "axis_age": g9(e["axis_age"][i]),
            "internode_age": g9(e["internode_age"][i]),
            "length": g9(e["length"][i]),
            "diameter": g9(e["diameter"][i]),
            "x": g9(e["position"][i, 0]),
            "y": g9(e["position"][i, 1]),
            "z": g9(e["position"][i, 2]),
            "main_x": g9(e["main"][i, 0]),
            "main_y": g9(e["main"][i, 1]),
            "main_z": g9(e["main"][i, 2]),
            "bending_deg": g9(e["bend"][i] * degrees),
            "torsion_deg": g9(e["twist"][i] * degrees),
        }
        assert mine == row, i


def test_the_writers_write_what_the_demo_host_writes(grown, host_output, tmp_path):
    pemlo.write_csv(grown, tmp_path / "elements.csv")
    pemlo.write_obj(grown, tmp_path / "plant.obj")
    for name in ("elements.csv", "plant.obj", "plant.mtl"):
        assert (tmp_path / name).read_bytes() == (host_output / name).read_bytes(), name
    pemlo.write_gltf(grown, tmp_path / "plant.gltf")
    pemlo.write_svg(grown, tmp_path / "plant.svg")
    assert (tmp_path / "plant.gltf").stat().st_size > 0 and (tmp_path / "plant.svg").stat().st_size > 0


def test_columns_hold_one_row_per_element_and_time(grown):
    e = grown.elements
    n = len(grown)
    assert all(len(column) == n for column in e.values())
    assert e["frame"].shape == (n, 4, 4) and e["frame"].dtype == np.float32
    np.testing.assert_array_equal(e["frame"][:, :3, 3], e["position"])
    np.testing.assert_array_equal(e["frame"][:, :3, 0], e["main"])
    np.testing.assert_array_equal(e["frame"][:, 3], np.tile([0, 0, 0, 1], (n, 1)))
    main_stem = e["kind"] == 0
    assert np.all(e["parent"][main_stem] == -1) and np.all(e["parent"][~main_stem] >= 0)
    assert np.all(e["rank"][e["kind"] != 2] == 0) and np.all(e["rank"][e["kind"] == 2] >= 0)
    # Leaves bend and twist; the stem and tillers are left as the host made them.
    leaves = e["kind"] == 2
    assert np.any(e["bend"][leaves] != 0) and np.all(e["bend"][~leaves] == 0)


def test_a_stand_and_a_plant_of_ones_own(example):
    stand = pemlo.grow(example, plant={"tillers": {"count": 0}, "main_stem": {"phytomers": 3}}, times=[40], plants=4)
    assert sorted(set(stand.elements["plant"].tolist())) == [0, 1, 2, 3]
    assert set(stand.elements["kind"].tolist()) == {0, 2}


@pytest.mark.parametrize(
    "arguments, error",
    [
        ({"params_path": "missing.param"}, FileNotFoundError),
        ({"plant": {"tillers": {"count": -1}}}, pemlo.PlantFileError),
        ({"plant": {"no_such_key": 1}}, pemlo.PlantFileError),
        ({"plant": "missing.json"}, FileNotFoundError),
        ({"times": [-1]}, ValueError),
        ({"times": [float("nan")]}, ValueError),
        ({"plants": 0}, ValueError),
        ({"plugin": "/nonexistent/libPemlo.so.0"}, pemlo.PluginError),
    ],
)
def test_bad_arguments_raise_clear_errors(example, arguments, error):
    call = {"params_path": example, **arguments}
    with pytest.raises(error):
        pemlo.grow(**call)


def test_a_file_the_plugin_cannot_use_is_refused(param_file):
    with pytest.raises(pemlo.PluginError, match="could not use its parameter file"):
        pemlo.grow(param_file("leaf_max 3\nleaf_min three\n"), times=[10])
