"""Growing from Python: the same plant, element by element, as the demo host grows and writes it."""

import csv
import inspect
import json
import math
import os
import pathlib
import subprocess
import sys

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


def test_the_default_times_are_the_demo_hosts(tmp_path):
    """Without times, pemlo.grow grows to the series pemlo-grow grows to without --time."""
    subprocess.run([os.environ["PEMLO_GROW_PROGRAM"], "--no-plugin", "--formats", "summary", "--out", str(tmp_path)],
                   check=True, capture_output=True)
    host_times = tuple(t["time"] for t in json.loads((tmp_path / "summary.json").read_text())["times"])
    assert host_times == (10.0, 20.0, 35.0, 50.0, 70.0, 90.0)
    assert pemlo._grow.DEFAULT_TIMES == host_times
    assert inspect.signature(pemlo.grow).parameters["times"].default == host_times


@pytest.mark.filterwarnings("error::pemlo.GrowWarning")  # a plant without tillers needs no tiller range
def test_a_stand_and_a_plant_of_ones_own(example):
    stand = pemlo.grow(example, plant={"tillers": {"count": 0}, "main_stem": {"phytomers": 3}}, times=[40], plants=4)
    assert sorted(set(stand.elements["plant"].tolist())) == [0, 1, 2, 3]
    assert set(stand.elements["kind"].tolist()) == {0, 2}
    assert stand.summary["plants"] == 4


def test_a_plant_in_centimetres_and_days_states_its_units(example, tmp_path):
    """The run carries the plant file's units; the table's columns and the glTF name them; none by default."""
    run = pemlo.grow(example, plant={"units": {"length": "cm", "time": "day"}}, times=[40])
    assert run.units == {"length": "cm", "metres_per_length_unit": 0.01, "time": "day"}
    columns = list(run.to_pandas().columns)
    assert columns[:2] == ["time_day", "plant"] and "length_cm" in columns and "z_cm" in columns
    pemlo.write_outputs(run, tmp_path, formats=("gltf",))
    root = json.loads((tmp_path / "plant.gltf").read_text())["nodes"][-1]
    assert root["scale"] == [0.01, 0.01, 0.01] and root["extras"]["length_unit"] == "cm"
    plain = pemlo.grow(example, times=[40])
    assert plain.units == {"length": None, "metres_per_length_unit": None, "time": None}
    assert "length" in plain.to_pandas().columns
    # The numbers are the same either way: only their unit is named.
    assert np.array_equal(run.elements["position"], plain.elements["position"])
    with pytest.raises(pemlo.PlantFileError, match=r'line 1: key "units.length" must name a length unit'):
        pemlo.grow(example, plant={"units": {"length": "furlong"}}, times=[40])


def test_the_runs_warnings_reach_python_and_the_summary_as_pemlo_grow_prints_them(tmp_path):
    # By time 400 the example's leaves have outgrown its bend tables.
    printed = subprocess.run([os.environ["PEMLO_GROW_PROGRAM"], "--params", EXAMPLE, "--time", "50", "--time", "400",
                              "--formats", "summary", "--out", str(tmp_path)], capture_output=True, text=True,
                             check=True)
    lines = [line.split("warning: ", 1)[1] for line in printed.stderr.splitlines() if "warning: " in line]
    assert lines, "the example no longer warns at time 400: choose a run that does"
    with pytest.warns(pemlo.GrowWarning) as caught:
        run = pemlo.grow(EXAMPLE, times=[50, 400])
    assert [str(w.message) for w in caught] == lines
    assert list(run.warnings) == lines
    assert run.summary["warnings"] == lines
    assert json.loads((tmp_path / "summary.json").read_text())["warnings"] == lines


def test_a_parameter_file_from_a_pipe_grows_the_plant_of_the_file():
    # A pipe gives its bytes once: the run reads them once and hands the plug-in a copy.
    script = ("import json, sys, numpy, pemlo; run = pemlo.grow('/dev/stdin', times=[50]); "
              "print(json.dumps([run.log, run.elements['frame'].tobytes().hex()]))")
    piped = subprocess.run([sys.executable, "-c", script], input=pathlib.Path(EXAMPLE).read_bytes(),
                           capture_output=True, check=True, timeout=120)
    log, frames = json.loads(piped.stdout)
    run = pemlo.grow(EXAMPLE, times=[50])
    assert frames == run.elements["frame"].tobytes().hex(), "a different plant from the file's"
    assert log == "loading PemloPlugin module with parameter /dev/stdin\n"
    assert b"PemloPlugin:" not in piped.stderr


def test_what_the_demo_host_warns_of_comes_as_a_warning(param_file):
    no_leaves = param_file("a 9 b 9 c 0.4 d 0.7 e 1 0 45 f 1 0 0.2 g 1 0 90 h 0.1 i 0.6 j 2 k 2 l 1 0 10 m 1 0 1\n")
    with pytest.warns(pemlo.GrowWarning, match="leaf"):
        result = pemlo.grow(no_leaves, times=[30])
    assert result.warnings


@pytest.mark.parametrize(
    "arguments, error",
    [
        ({"params": "missing.param"}, FileNotFoundError),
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
    call = {"params": example, **arguments}
    with pytest.raises(error):
        pemlo.grow(**call)


def test_a_file_the_plugin_cannot_use_is_refused(param_file):
    with pytest.raises(pemlo.ParameterFileError, match="could not use its parameter file"):
        pemlo.grow(param_file("leaf_max 3\nleaf_min three\n"), times=[10])
    # A bad file is no plug-in that fails to load: `except PluginError` lets it through.
    assert not issubclass(pemlo.ParameterFileError, pemlo.PluginError)


def test_the_table_is_the_csv_column_for_column(grown, tmp_path):
    """to_pandas() has elements.csv's columns, names and order, one dtype per kind of value, and its values."""
    pandas = pytest.importorskip("pandas")
    frame = grown.to_pandas()
    written = pandas.read_csv(pemlo.write_csv(grown, tmp_path / "elements.csv"), float_precision="round_trip")
    assert list(frame.columns) == list(written.columns)
    assert len(frame) == len(written) == len(grown)
    ids = ["plant", "axis", "parent", "kind", "rank", "element", "category"]
    assert {str(frame[c].dtype) for c in ids} == {"int64"}
    assert frame["kind_name"].dtype == object and frame["kind_name"].tolist() == written["kind_name"].tolist()
    assert {str(frame[c].dtype) for c in frame.columns if c not in ids + ["kind_name"]} == {"float64"}
    for name in frame.columns:
        if name != "kind_name":
            np.testing.assert_array_equal(frame[name].to_numpy(), written[name].to_numpy(dtype=frame[name].dtype),
                                          err_msg=name)
    # Degrees where the CSV has them: the element's angles in radians, converted.
    np.testing.assert_allclose(frame["bending_deg"], np.degrees(grown.elements["bend"]), rtol=1e-12, atol=1e-12)
    assert grown.to_dict().keys() == set(frame.columns) and all(v.ndim == 1 for v in grown.to_dict().values())


def same_run(a, b):
    assert a.times == b.times
    assert a.elements.keys() == b.elements.keys()
    for name in a.elements:
        np.testing.assert_array_equal(a.elements[name], b.elements[name], err_msg=name)
    assert a.warnings == b.warnings


def test_parameters_in_memory_grow_as_their_file_does(example, tmp_path):
    params = pemlo.read(example)
    from_memory = pemlo.grow(params, times=[35, 70])
    from_file = pemlo.grow(example, times=[35, 70])
    same_run(from_memory, from_file)
    # Unchanged parameters keep their file's name, so the summary is the file's to the byte.
    assert from_memory.summary == from_file.summary and from_memory.title == from_file.title
    params.bendZoneShare = 0.35
    params.set_table("torsionAngle", [0, 60], degrees=[0, 120])
    changed = pemlo.grow(params, times=[35, 70])
    params.write(tmp_path / "changed.param")
    same_run(changed, pemlo.grow(tmp_path / "changed.param", times=[35, 70]))
    assert "changed in memory" in changed.title and changed.summary["parameter_file"].endswith("(changed in memory)")
    assert not np.array_equal(changed.elements["frame"], from_file.elements["frame"])
    assert sorted(p.name for p in tmp_path.iterdir()) == ["changed.param"]
    params.bendZoneCenter = math.nan
    with pytest.raises(ValueError, match="bendZoneCenter"):
        pemlo.grow(params, times=[10])


def test_the_load_line_goes_to_the_log_not_to_standard_output(example, capfd):
    run = pemlo.grow(example, times=[20])
    printed = capfd.readouterr()
    assert printed.out == ""
    assert run.log == f"loading PemloPlugin module with parameter {example}\n"
    print("after the run")  # standard output is back where it was
    assert capfd.readouterr().out == "after the run\n"
    in_memory = pemlo.grow(pemlo.read(example), times=[20])
    assert in_memory.log.startswith("loading PemloPlugin module with parameter ") and capfd.readouterr().out == ""


def test_a_closed_standard_output_stays_closed_and_the_log_is_kept(example, tmp_path):
    script = (
        "import os, sys, pemlo\n"
        "os.close(1)\n"
        "run = pemlo.grow(sys.argv[1], times=[20])\n"
        "try:\n"
        "    os.fstat(1)\n"
        "    state = 'open'\n"
        "except OSError:\n"
        "    state = 'closed'\n"
        "open(sys.argv[2], 'w').write(state + '|' + run.log)\n"
    )
    result = tmp_path / "result.txt"
    subprocess.run([sys.executable, "-c", script, str(example), str(result)], check=True, capture_output=True)
    assert result.read_text() == f"closed|loading PemloPlugin module with parameter {example}\n"


@pytest.mark.parametrize("plants", [1, 3])
def test_a_plant_files_run_is_titled_by_it_as_pemlo_grow_titles_its_page(tmp_path, plants):
    examples = pathlib.Path(EXAMPLE).parent
    params, plant = examples / "maize.param", examples / "maize-plant.json"
    subprocess.run([os.environ["PEMLO_GROW_PROGRAM"], "--params", str(params), "--plant", str(plant), "--plants",
                    str(plants), "--time", "20", "--formats", "html", "--out", str(tmp_path)], check=True,
                   capture_output=True)
    page = (tmp_path / "plant.html").read_text()
    run = pemlo.grow(params, plant=plant, times=[20], plants=plants)
    assert run.title == ("Plant" if plants == 1 else "Stand of 3 plants") + " of maize-plant.json with maize.param"
    assert json.dumps({"title": run.title}, separators=(",", ":"))[1:-1] in page
    assert pemlo.grow(params, times=[20]).title == "Demo plant with maize.param"
