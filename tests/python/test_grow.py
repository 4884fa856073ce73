"""Growing from Python: the same plant, element by element, as the demo host grows and writes it."""

import csv
import json
import math
import os
import pathlib
import subprocess

import numpy as np
import pytest

import pemlo

TIMES = [20, 35, 70]
ALL_FORMATS = [name for name, _, _ in pemlo.FORMATS]
EXAMPLE = str(pathlib.Path(__file__).resolve().parents[2] / "examples" / "pemlo.param")


def host_run(out, *flags):
    """What pemlo-grow writes for the example at TIMES in every format."""
    command = [os.environ["PEMLO_GROW_PROGRAM"], "--params", EXAMPLE, "--out", str(out),
               "--formats", ",".join(ALL_FORMATS), *flags]
    for t in TIMES:
        command += ["--time", str(t)]
    subprocess.run(command, check=True, capture_output=True)
    return out


@pytest.fixture(scope="module")
def host_output(tmp_path_factory):
    return host_run(tmp_path_factory.mktemp("host"))


@pytest.fixture(scope="module")
def grown():
    return pemlo.grow(EXAMPLE, times=reversed(TIMES + [35]))


def test_every_element_is_the_demo_hosts(grown, host_output):
    """The table holds each number in its shortest form that reads back to the same value."""
    with open(host_output / "elements.csv", newline="") as table:
        rows = list(csv.DictReader(table))
    e = grown.elements
    assert grown.times == tuple(float(t) for t in TIMES)
    assert len(rows) == len(grown) > 0
    degrees = 180.0 / math.pi
    columns = {
        "time": e["time"], "plant": e["plant"], "axis": e["axis"], "parent": e["parent"], "kind": e["kind"],
        "rank": e["rank"], "element": e["element"], "category": e["category"], "axis_age": e["axis_age"],
        "internode_age": e["internode_age"], "length": e["length"], "diameter": e["diameter"],
        "x": e["position"][:, 0], "y": e["position"][:, 1], "z": e["position"][:, 2],
        "main_x": e["main"][:, 0], "main_y": e["main"][:, 1], "main_z": e["main"][:, 2],
        "bending_deg": e["bend"] * degrees, "torsion_deg": e["twist"] * degrees,
    }
    for name, column in columns.items():
        written = np.array([row[name] for row in rows]).astype(np.float64).astype(column.dtype)
        np.testing.assert_array_equal(written, column, err_msg=name)
    assert [row["kind_name"] for row in rows] == [pemlo.KINDS[k] for k in e["kind"]]


def test_the_writers_write_what_the_demo_host_writes(grown, host_output, tmp_path):
    written = pemlo.write_outputs(grown, tmp_path / "all", ALL_FORMATS)
    names = sorted(os.path.basename(p) for p in written)
    assert names == sorted(p.name for p in host_output.iterdir())
    for name in names:
        assert (tmp_path / "all" / name).read_bytes() == (host_output / name).read_bytes(), name
    # One format to a path of one's own; the OBJ's materials go beside it under their own name.
    assert pemlo.write_glb(grown, tmp_path / "one" / "stand.glb") == str(tmp_path / "one" / "stand.glb")
    assert (tmp_path / "one" / "stand.glb").read_bytes() == (host_output / "plant.glb").read_bytes()
    pemlo.write_obj(grown, tmp_path / "one" / "stand.obj")
    assert (tmp_path / "one" / "plant.mtl").read_bytes() == (host_output / "plant.mtl").read_bytes()


def test_the_summary_is_the_demo_hosts(grown, host_output):
    assert grown.summary == json.loads((host_output / "summary.json").read_text())
    leaves = sum(t["axes"]["leaf"] for t in grown.summary["times"])
    assert leaves == len({(t, a) for t, a, k in zip(grown.elements["time"], grown.elements["axis"],
                                                      grown.elements["kind"]) if k == 2})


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
    assert np.all(e["rank"][e["kind"] != 2] == 0) and np.all(e["rank"][e["kind"] == 2] >= 1)
    # Leaves bend and twist; the stem and tillers are left as the host made them.
    leaves = e["kind"] == 2
    assert np.any(e["bend"][leaves] != 0) and np.all(e["bend"][~leaves] == 0)


def test_the_columns_are_the_run_the_writers_replay_and_cannot_be_changed(grown, host_output, tmp_path):
    for name, column in grown.elements.items():
        with pytest.raises(ValueError, match="read-only"):
            column[0] = 0
        assert not column.flags.writeable, name
    # The columns outlive the result they came from, and a copy can be changed.
    frame = pemlo.grow(EXAMPLE, times=[20]).elements["frame"]
    assert frame[:, 3, 3].tolist() == [1.0] * len(frame)
    changed = grown.elements["length"].copy()
    changed[0] = 0
    pemlo.write_csv(grown, tmp_path / "elements.csv")
    assert (tmp_path / "elements.csv").read_bytes() == (host_output / "elements.csv").read_bytes()


@pytest.mark.filterwarnings("ignore::pemlo.GrowWarning")  # a plant without tillers leaves the tiller range empty
def test_a_stand_and_a_plant_of_ones_own(example):
    stand = pemlo.grow(example, plant={"tillers": {"count": 0}, "main_stem": {"phytomers": 3}}, times=[40], plants=4)
    assert sorted(set(stand.elements["plant"].tolist())) == [0, 1, 2, 3]
    assert set(stand.elements["kind"].tolist()) == {0, 2}
    assert stand.summary["plants"] == 4


def test_what_the_demo_host_warns_of_comes_as_a_warning(param_file):
    no_leaves = param_file("a 9 b 9 c 0.4 d 0.7 e 1 0 45 f 1 0 0.2 g 1 0 90 h 0.1 i 0.6 j 2 k 2 l 1 0 10 m 1 0 1\n")
    with pytest.warns(pemlo.GrowWarning, match="leaf"):
        result = pemlo.grow(no_leaves, times=[30])
    assert result.warnings


@pytest.mark.parametrize(
    "arguments, error",
    [
        ({"params_path": "missing.param"}, FileNotFoundError),
        ({"plant": {"tillers": {"count": -1}}}, pemlo.PlantFileError),
        ({"plant": {"no_such_key": 1}}, pemlo.PlantFileError),
        ({"plant": "missing.json"}, FileNotFoundError),
        ({"times": [-1]}, ValueError),
        ({"times": [float("nan")]}, ValueError),
        ({"times": []}, ValueError),
        ({"plants": 0}, ValueError),
        ({"plants": 2, "times": [90], "max_elements": 100}, ValueError),
        ({"plugin": "/nonexistent/libPemlo.so.0"}, pemlo.PluginError),
    ],
)
def test_bad_arguments_raise_clear_errors(example, arguments, error):
    call = {"params_path": example, **arguments}
    with pytest.raises(error):
        pemlo.grow(**call)


def test_a_file_the_plugin_cannot_use_is_refused(param_file):
    with pytest.raises(pemlo.ParameterFileError, match="could not use its parameter file"):
        pemlo.grow(param_file("leaf_max 3\nleaf_min three\n"), times=[10])
    assert issubclass(pemlo.ParameterFileError, pemlo.PluginError)
