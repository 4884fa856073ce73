"""Calibrating from Python: the same fitted file and report as pemlo-fit gives for the same data and options."""

import json
import os
import pathlib
import re
import subprocess

import pytest

import pemlo

DATA = pathlib.Path(__file__).resolve().parents[1] / "data" / "wheat-midribs"
QUICK = {"starts": 2, "evaluations": 300, "seed": 3, "candidates": (2,), "losses": ("squared",)}
QUICK_CLI = ["--starts", "2", "--evaluations", "300", "--seed", "3", "--candidates", "2", "--losses", "squared"]


def test_the_fit_is_pemlo_fits(tmp_path):
    out = tmp_path / "fitted.param"
    report = tmp_path / "fit.json"
    subprocess.run([os.environ["PEMLO_FIT_PROGRAM"], str(DATA / "midribs.csv"), "--leaves", str(DATA / "leaves.csv"),
                    "--leaf-column", "inerv", "--x-column", "xr", "--y-column", "yr", "--plant-column", "Source,plant",
                    "--test-fraction", "0.5", *QUICK_CLI, "--out", str(out), "--json", str(report)],
                   check=True, capture_output=True)
    result = pemlo.fit(DATA / "midribs.csv", DATA / "leaves.csv", leaf_column="inerv", x_column="xr", y_column="yr",
                       plant_columns=["Source", "plant"], test_fraction=0.5, **QUICK)
    assert result.text == out.read_text()
    expected = json.loads(report.read_text())
    del expected["search"]["seconds"], result.report["search"]["seconds"]
    assert result.report == expected
    assert result.params == pemlo.read(out)
    result.write(tmp_path / "again.param")
    assert (tmp_path / "again.param").read_text() == result.text


def test_the_base_file_gives_what_is_not_fitted(example):
    base = pemlo.read(example)
    base.torsionPeak = 0.25
    result = pemlo.fit(DATA / "midribs.csv", DATA / "leaves.csv", base, leaf_column="inerv", x_column="xr",
                       y_column="yr", where={"rank": "8"}, knots=[1, 3], validation_folds=0, **QUICK)
    assert result.params.torsionPeak == base.torsionPeak
    assert result.params.torsionAngle.values.tolist() == base.torsionAngle.values.tolist()
    assert result.params.bendAngle.ages.tolist() == [1, 3]
    assert len(result.report["leaves"]) == 27  # the leaves of rank 8


@pytest.mark.parametrize(
    "arguments, error",
    [
        ({"midribs": "absent.csv"}, FileNotFoundError),
        ({"base": "absent.param"}, FileNotFoundError),
        ({"x_column": "no_such_column"}, pemlo.FitDataError),
        ({"test_fraction": 1.0}, ValueError),
        ({"elements": 0}, ValueError),
        ({"drawing": "curly"}, ValueError),
    ],
)
def test_bad_data_and_options_raise_clear_errors(arguments, error):
    call = {"midribs": DATA / "midribs.csv", "leaves": DATA / "leaves.csv", "leaf_column": "inerv",
            "x_column": "xr", "y_column": "yr", **QUICK, **arguments}
    with pytest.raises(error):
        pemlo.fit(**call)


def _columns(path):
    """A CSV file as a dict of arrays, numbers as floats."""
    import csv
    import numpy as np

    with open(path, newline="") as file:
        rows = list(csv.DictReader(file))
    columns = {}
    for name in rows[0]:
        values = [row[name] for row in rows]
        try:
            columns[name] = np.array([float(v) for v in values])
        except ValueError:
            columns[name] = values
    return columns


SHIPPED = {"leaf_column": "inerv", "x_column": "xr", "y_column": "yr", "plant_columns": ["Source", "plant"],
           "age_scale": 5, "age_offset": 20, **QUICK}


def test_tables_in_memory_fit_as_their_files_do():
    from_files = pemlo.fit(DATA / "midribs.csv", DATA / "leaves.csv", **SHIPPED)
    from_arrays = pemlo.fit(_columns(DATA / "midribs.csv"), _columns(DATA / "leaves.csv"), **SHIPPED)
    assert from_arrays.text == from_files.text
    assert [l["error"] for l in from_arrays.report["leaves"]] == [l["error"] for l in from_files.report["leaves"]]
    assert from_files.report["ages"]["scale"] == 5 and from_files.report["ages"]["offset"] == 20


def test_a_dataframe_fits_as_its_file_does():
    pandas = pytest.importorskip("pandas")
    from_files = pemlo.fit(DATA / "midribs.csv", DATA / "leaves.csv", **SHIPPED)
    # Read back to the same numbers: pandas' default float parser may differ in the last bit.
    frames = pemlo.fit(pandas.read_csv(DATA / "midribs.csv", float_precision="round_trip"),
                       pandas.read_csv(DATA / "leaves.csv", float_precision="round_trip"), **SHIPPED)
    assert frames.text == from_files.text


def test_the_midrib_is_the_one_pemlo_fit_draws_at_each_knot():
    result = pemlo.fit(DATA / "midribs.csv", DATA / "leaves.csv", **SHIPPED)
    knots = result.report["knotMidribs"]["knots"]
    drawn = result.params.midrib([k["hostAge"] for k in knots], elements=30, insertion=0.0)
    assert drawn.shape == (len(knots), 31, 2)
    for k, knot in enumerate(knots):
        assert drawn[k].tolist() == knot["midrib"]
    one = result.params.midrib(knots[0]["hostAge"], insertion=0.0)
    assert one.tolist() == knots[0]["midrib"]


def test_fixed_values_and_bounds_are_kept():
    result = pemlo.fit(DATA / "midribs.csv", DATA / "leaves.csv", fix={"bendZoneCenter": 0.5},
                       bounds={"bendAngle": (0, 60)}, **SHIPPED)
    assert result.params.bendZoneCenter == pytest.approx(0.5)
    assert max(result.params.bendAngle.values) <= 60 * 3.141592653589793 / 180 + 1e-6


@pytest.mark.parametrize(
    "arguments, error",
    [
        ({"age_scale": 0}, ValueError),
        ({"min_zone_elements": 0}, ValueError),
        ({"fix": {"torsionPeak": 1}}, ValueError),
        ({"bounds": {"bendAngle": (60, 10)}}, ValueError),
        ({"midribs": {"leaf": [1, 2], "x": [0]}}, ValueError),
        ({"midribs": 42}, TypeError),
    ],
)
def test_bad_new_options_raise_clear_errors(arguments, error):
    call = {"midribs": DATA / "midribs.csv", "leaves": DATA / "leaves.csv", **SHIPPED, **arguments}
    with pytest.raises(error):
        pemlo.fit(**call)


@pytest.mark.parametrize(
    "arguments, message",
    [
        ({"bounds": {"bendAngle": "a:b"}}, r"bounds\['bendAngle'\] is a pair \(low, high\) of numbers, not 'a:b'"),
        ({"bounds": {"bendAngle": (0, "x")}}, r"bounds\['bendAngle'\] is a pair \(low, high\) of numbers"),
        ({"bounds": {"bendAngle": 5}}, r"bounds\['bendAngle'\] is a pair \(low, high\) of numbers, not 5"),
        ({"threads": -1}, r"threads is a whole number from 0 \(0: every core\), not -1"),
        ({"threads": 1.5}, r"threads is a whole number from 0 \(0: every core\), not 1.5"),
    ],
)
def test_bad_bounds_and_threads_are_named_in_the_error(arguments, message):
    call = {"midribs": DATA / "midribs.csv", "leaves": DATA / "leaves.csv", **SHIPPED, **arguments}
    with pytest.raises(ValueError, match=message):
        pemlo.fit(**call)


def _cli(*arguments):
    return subprocess.run([os.environ["PEMLO_FIT_PROGRAM"], str(DATA / "midribs.csv"), "--leaves",
                           str(DATA / "leaves.csv"), "--leaf-column", "inerv", "--x-column", "xr", "--y-column", "yr",
                           *QUICK_CLI, *arguments], check=True, capture_output=True, text=True)


def test_group_by_where_and_the_reports_text_are_the_command_lines(tmp_path):
    columns = {"leaf_column": "inerv", "x_column": "xr", "y_column": "yr", **QUICK}
    groups = pemlo.fit(DATA / "midribs.csv", DATA / "leaves.csv", group_by="rank", **columns)
    assert len(groups) > 1 and "8" in groups
    for where in ("rank=8", ["rank=8"], {"rank": "8"}, {"rank": 8}):
        one = pemlo.fit(DATA / "midribs.csv", DATA / "leaves.csv", where=where, **columns)
        assert one.text == groups["8"].text, where
    # The report's text as pemlo-fit prints it, and its JSON with no parameter file written.
    json_path = tmp_path / "rank8.json"
    printed = _cli("--where", "rank=8", "--json", str(json_path)).stdout
    def untimed(text):
        return re.sub(r" in [0-9.]+ s", " in some s", text)

    assert str(one) == one.report_text
    assert untimed(one.report_text) == untimed(printed)
    assert not any(p.suffix == ".param" for p in tmp_path.iterdir())
    one.write_json(tmp_path / "again.json")
    again, expected = json.loads((tmp_path / "again.json").read_text()), json.loads(json_path.read_text())
    del again["search"]["seconds"], expected["search"]["seconds"]
    assert again == expected
    # The host's angles by rank as --plant-out writes them.
    one.write_plant(tmp_path / "plant.json")
    assert json.loads((tmp_path / "plant.json").read_text())["leaf"]["insertion_angle"]["ranks"] == [8]
    with pytest.raises(ValueError, match="COLUMN=VALUE"):
        pemlo.fit(DATA / "midribs.csv", DATA / "leaves.csv", where="rank", **columns)


def test_either_table_filtered_alone_keeps_the_leaves_of_both():
    columns = {"leaf_column": "inerv", "x_column": "xr", "y_column": "yr", **QUICK}
    selected = pemlo.fit(DATA / "midribs.csv", DATA / "leaves.csv", where={"rank": "8"}, **columns)
    leaves = _columns(DATA / "leaves.csv")
    keep = [r == 8 for r in leaves["rank"]]
    filtered = {name: [v for v, k in zip(values, keep) if k] for name, values in leaves.items()}
    midribs = _columns(DATA / "midribs.csv")
    assert pemlo.fit(midribs, filtered, **columns).text == selected.text
    ids = {i for i, k in zip(leaves["inerv"], keep) if k}
    rows = [i in ids for i in midribs["inerv"]]
    kept = {name: [v for v, k in zip(values, rows) if k] for name, values in midribs.items()}
    assert pemlo.fit(kept, leaves, **columns).text == selected.text



def test_the_reports_angle_from_the_axis_draws_the_leaf_the_report_drew():
    import numpy

    result = pemlo.fit(DATA / "midribs.csv", DATA / "leaves.csv", **SHIPPED)
    assert result.report["hostAngles"]["by"] == "rank"
    for leaf in result.report["leaves"][:5]:
        drawn = leaf["hostMidrib"]
        length = sum(((b[0] - a[0]) ** 2 + (b[1] - a[1]) ** 2) ** 0.5 for a, b in zip(drawn, drawn[1:]))
        again = result.params.midrib(leaf["hostAge"], elements=30, length=length,
                                     from_axis=leaf["hostInsertionFromAxisDegrees"])
        numpy.testing.assert_allclose(again, drawn, rtol=0, atol=1e-9 * length, err_msg=leaf["id"])
