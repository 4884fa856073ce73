"""The checker from Python: the same findings as pemlo-check prints for scripts."""

import json
import os
import subprocess

import pytest

import pemlo

CASES = {
    "example": None,
    "truncated": "leaf_max 3\nleaf_min 3\nzone_center 0.4\n",
    "word for a number": "leaf_max 3\nleaf_min three\n",
    "empty zone table": "a 3 b 3 c 0.4 d 0.7 e 1 0 45 f 0 g 1 0 90 h 0.1 i 0.6 j 2 k 2 l 1 0 10 m 1 0 1\n",
}


@pytest.mark.parametrize("case", sorted(CASES))
def test_findings_are_those_of_the_command_line_checker(case, example, param_file):
    path = example if CASES[case] is None else param_file(CASES[case])
    printed = subprocess.run(
        [os.environ["PEMLO_CHECK_PROGRAM"], "--json", str(path)], capture_output=True, text=True, check=False
    ).stdout
    findings = pemlo.check(path)
    assert findings == json.loads(printed)["findings"]
    for finding in findings:
        assert set(finding) == {"level", "entry", "field", "label", "line", "column", "message"}


def test_a_broken_file_gives_an_error_with_its_entry_and_line(param_file):
    findings = pemlo.check(param_file("leaf_max 3\nleaf_min three\n"))
    errors = [f for f in findings if f["level"] == "error"]
    assert errors[0]["entry"] == 2 and errors[0]["label"] == "leaf_min" and errors[0]["line"] == 2
    assert "three" in errors[0]["message"]


def test_a_missing_file_is_a_finding(tmp_path):
    findings = pemlo.check(tmp_path / "missing.param")
    assert [f["level"] for f in findings] == ["error"]


def test_the_leaf_range_is_held_against_the_plant(example, param_file, tmp_path):
    """As pemlo-check --plant: pemlo-grow's own plant by default, a plant file when named."""
    wide = param_file(example.read_text().replace("leaf_min 3", "leaf_min 2"))
    no_tillers = tmp_path / "no-tillers.json"
    no_tillers.write_text('{"tillers": {"count": 0}}')
    for plant, warned in [(None, True), (no_tillers, False)]:
        findings = pemlo.check(wide, plant=plant)
        flags = [plant] if plant else []
        printed = subprocess.run([os.environ["PEMLO_CHECK_PROGRAM"], "--json", *(["--plant", str(plant)] if plant else []),
                                  str(wide)], capture_output=True, text=True, check=False).stdout
        assert findings == json.loads(printed)["findings"]
        assert any("takes in the tillers' category 2" in f["message"] for f in findings) == warned, flags
    with pytest.raises(pemlo.PlantFileError):
        pemlo.check(example, plant=tmp_path / "absent.json")


def test_parameters_in_memory_are_checked_as_the_file_they_would_write(example, tmp_path):
    params = pemlo.read(example)
    assert pemlo.check(params) == pemlo.check(example) == []
    params.set_table("bendAngle", [0, 20, 60], degrees=[0, 0.8, 1.57])  # radians given as degrees
    params.write(tmp_path / "radians.param")
    findings = pemlo.check(params)
    assert findings == pemlo.check(tmp_path / "radians.param")
    assert [f["level"] for f in findings] == ["warning"] and "look like radians" in findings[0]["message"]
