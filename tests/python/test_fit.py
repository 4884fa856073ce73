"""Calibrating from Python: the same fitted file and report as pemlo-fit gives for the same data and options."""

import json
import os
import pathlib
import subprocess

import pytest

import pemlo

DATA = pathlib.Path(__file__).resolve().parents[1] / "data" / "wheat-midribs"
QUICK = {"starts": 2, "evaluations": 300, "seed": 3}


def test_the_fit_is_pemlo_fits(tmp_path):
    out = tmp_path / "fitted.param"
    report = tmp_path / "fit.json"
    subprocess.run([os.environ["PEMLO_FIT_PROGRAM"], str(DATA / "midribs.csv"), "--leaves", str(DATA / "leaves.csv"),
                    "--leaf-column", "inerv", "--x-column", "xr", "--y-column", "yr", "--plant-column", "Source,plant",
                    "--test-fraction", "0.5", "--starts", "2", "--evaluations", "300", "--seed", "3",
                    "--out", str(out), "--json", str(report)], check=True, capture_output=True)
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
                       y_column="yr", where={"rank": "8"}, knots=[1, 3], **QUICK)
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
