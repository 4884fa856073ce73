"""Parameter files from Python: every field as the plug-in holds it, the read report, writing back to the same bits."""

import copy
import math
import pickle
import subprocess
import sys

import numpy as np
import pytest

import pemlo
from conftest import float_bits

EXAMPLE_SCALARS = {
    "leafMaxCategory": 3,
    "leafMinCategory": 3,
    "bendZoneCenter": np.float32(0.4),
    "bendZoneShare": np.float32(0.7),
    "torsionStart": np.float32(0.1),
    "torsionPeak": np.float32(0.6),
    "tillerMaxCategory": 2,
    "tillerMinCategory": 2,
    "shrinkStart": 30.0,
    "shrinkDuration": 15.0,
    "diamShrinkRatio": np.float32(0.6),
    "lengthShrinkRatio": np.float32(0.9),
}

ANGLE_TABLES = ("bendAngle", "torsionAngle", "tillerAngle")

# Angle tables in radians as the plug-in holds them (bits), the others as written.
EXAMPLE_TABLES = {
    "bendAngle": ([0, 20, 60], [0x00000000, 0x3F490FDB, 0x3FC90FDB]),
    "bendZoneLength": ([0, 60], [np.float32(0.2), np.float32(0.5)]),
    "torsionAngle": ([0, 60], [0x00000000, 0x40490FDB]),
    "tillerAngle": ([0, 100], [np.float32(0.17453292519943295), np.float32(1.0471975511965976)]),
    "tillerValue": ([0], [np.float32(0.8)]),
}


def test_the_example_file_gives_every_field_as_the_plugin_holds_it(example):
    params = pemlo.read(example)
    assert params.as_dict().keys() == set(pemlo.FIELDS)
    for name, value in EXAMPLE_SCALARS.items():
        assert getattr(params, name) == value, name
        assert type(getattr(params, name)) is type(value if isinstance(value, int) else 0.0), name
    for name, (ages, values) in EXAMPLE_TABLES.items():
        table = getattr(params, name)
        assert isinstance(table, pemlo.Table)
        assert table.ages.dtype == table.values.dtype == np.float32
        assert table.ages.tolist() == ages, name
        if name in ("bendAngle", "torsionAngle"):
            assert float_bits(table.values).tolist() == values, name
        else:
            assert table.values.tolist() == [float(v) for v in values], name
    assert params.report == pemlo.ReadReport("complete", 0, None, None, "", "", 17)
    assert params.labels[:3] == ("leaf_max", "leaf_min", "zone_center")
    assert params.path == str(example)


def test_an_angle_of_0_15_degrees_is_converted_in_double_precision(param_file):
    text = "a 3 b 3 c 0.5 d 0.5 e 1 0 0.15 f 1 0 0.2 g 1 0 0 h 0 i 1 j 2 k 2 l 1 0 0 m 1 0 1"
    assert float_bits(pemlo.read(param_file(text)).bendAngle.values).tolist() == [0x3B2B92A7]


TRUNCATED = "leaf_max 3\nleaf_min 3\nzone_center 0.4\nzone_share 0.7\nbend_angle 3\n0 0\n20 45\n"


@pytest.mark.parametrize(
    "text, stop, entry, line, word",
    [
        (TRUNCATED, "endOfFile", 5, 7, ""),
        (TRUNCATED + "sixty 90\n", "notANumber", 5, 8, "sixty"),
        ("leaf_max 3\nleaf_min 99999999999999999999\n", "outOfRange", 2, 2, "99999999999999999999"),
    ],
)
def test_a_file_read_in_part_says_where_and_why(param_file, text, stop, entry, line, word):
    path = param_file(text)
    with pytest.warns(pemlo.ParameterFileWarning) as warned:
        params = pemlo.read(path)
    report = params.report
    assert (report.stop, report.entry, report.line, report.word) == (stop, entry, line, word)
    assert report.field == pemlo.FIELDS[entry - 1]
    assert report.message.startswith(f"PemloPlugin: parameter file '{path}'")
    assert str(warned[0].message) == report.message
    # What was read before the stop stays, as in the plug-in.
    assert params.leafMaxCategory == 3


def test_the_optional_entries_keep_their_defaults_without_a_warning(param_file, example, recwarn):
    lines = example.read_text().splitlines()
    params = pemlo.read(param_file("\n".join(lines[:25]) + "\n"))
    assert (params.shrinkStart, params.shrinkDuration) == (30.0, 15.0)
    assert (params.diamShrinkRatio, params.lengthShrinkRatio) == (1.0, 1.0)
    assert params.report.stop == "complete" and params.report.entries_read == 15
    assert not recwarn.list


def test_files_that_cannot_be_opened_raise_the_usual_errors(tmp_path):
    with pytest.raises(FileNotFoundError):
        pemlo.read(tmp_path / "missing.param")
    with pytest.raises(IsADirectoryError):
        pemlo.read(tmp_path)


def test_writing_reads_back_to_the_same_bits_and_keeps_the_labels(example, tmp_path):
    params = pemlo.read(example)
    params.write(tmp_path / "again.param")
    again = pemlo.read(tmp_path / "again.param")
    assert again == params
    assert again.labels == params.labels
    assert (tmp_path / "again.param").read_text() == example.read_text()


def random_params(rng):
    """Every field at random: floats from their whole finite range, angles at any radians."""
    params = pemlo.Params()

    def finite_float():
        while True:
            value = rng.integers(0, 2**32, dtype=np.uint64).astype(np.uint32).view(np.float32)
            if np.isfinite(value):
                return float(value)

    for name in pemlo.FIELDS:
        current = getattr(params, name)
        if isinstance(current, int):
            setattr(params, name, int(rng.integers(-(2**63), 2**63 - 1, dtype=np.int64)))
        elif isinstance(current, float):
            setattr(params, name, finite_float() if rng.random() < 0.5 else float(rng.normal(0.0, 50.0)))
        else:
            n = int(rng.integers(0, 6))
            ages = np.array([finite_float() for _ in range(n)], dtype=np.float32)
            if name in ANGLE_TABLES:
                params.set_table(name, ages, radians=rng.normal(0.0, 3.0, n))
            else:
                setattr(params, name, (ages, rng.normal(0.0, 3.0, n)))
    return params


def test_random_parameters_write_and_read_back_to_the_same_bits(tmp_path):
    rng = np.random.default_rng(2024)
    for i in range(200):
        params = random_params(rng)
        path = tmp_path / f"random{i}.param"
        params.write(path)
        assert pemlo.read(path) == params, path.read_text()


def test_angles_set_in_radians_are_held_as_a_file_can_give_them():
    params = pemlo.Params()
    radians = np.random.default_rng(3).uniform(0.0, 3.0, 2000).astype(np.float32)
    params.bendAngle = (np.zeros(2000), radians)
    held = params.bendAngle.values
    # Most values a file can give already; the others move by one unit in the last place.
    assert np.count_nonzero(held == radians) > 1600
    assert np.max(np.abs(held.view(np.int32) - radians.view(np.int32))) == 1
    # The tables in other units keep exactly what is set.
    params.bendZoneLength = (np.zeros(2000), radians)
    assert np.array_equal(params.bendZoneLength.values, radians)


@pytest.mark.parametrize(
    "field, value, message",
    [
        ("shrinkStart", math.inf, "shrinkStart \\(entry 14\\) is inf"),
        ("bendZoneCenter", math.nan, "bendZoneCenter \\(entry 3\\) is nan"),
    ],
)
def test_values_no_file_can_hold_are_refused_on_writing(tmp_path, field, value, message):
    params = pemlo.Params()
    setattr(params, field, value)
    with pytest.raises(ValueError, match=message):
        params.write(tmp_path / "never.param")
    assert not (tmp_path / "never.param").exists()


@pytest.mark.parametrize(
    "how, message",
    [
        (lambda p: p.set_table("bendAngle", [0, 20], degrees=[0, math.nan]),
         "bendAngle: the value of pair 2, nan degrees, is not a number"),
        (lambda p: p.set_table("bendAngle", [0, 20], degrees=[0, 1e300]),
         "bendAngle: the value of pair 2, 1e\\+300 degrees, is beyond single precision"),
        (lambda p: p.set_table("torsionAngle", [0], radians=[math.inf]),
         "torsionAngle: the value of pair 1, inf radians, is infinite"),
        (lambda p: p.set_table("tillerValue", [0, 1e39], values=[1, 2]),
         "tillerValue: the age of pair 2, 1e\\+39, is beyond single precision"),
        (lambda p: setattr(p, "tillerValue", ([0.0, math.nan], [1.0, 2.0])),
         "tillerValue: the age of pair 2, nan, is not a number"),
        (lambda p: setattr(p, "torsionAngle", ([0.0], [math.inf])),
         "torsionAngle: the value of pair 1, inf radians, is infinite"),
        (lambda p: setattr(p, "bendZoneLength", np.array([[0.0, -1e39]])),
         "bendZoneLength: the value of pair 1, -1e\\+39, is beyond single precision"),
    ],
)
def test_a_table_refuses_at_once_what_it_cannot_hold_in_the_unit_given(example, how, message):
    params = pemlo.read(example)
    with pytest.raises(ValueError, match=message):
        how(params)
    assert params == pemlo.read(example), "a refused table changed the parameters"
    assert pemlo.check(params) == pemlo.check(example)


def test_check_reports_parameters_no_file_can_hold_as_a_finding(example):
    params = pemlo.read(example)
    params.shrinkStart = math.inf
    [finding] = pemlo.check(params)
    assert finding["level"] == "error" and finding["entry"] == 14 and finding["field"] == "shrinkStart"
    assert finding["label"] == "shrink_start" and "shrinkStart (entry 14) is inf" in finding["message"]


def test_params_pickle_to_the_same_bits_also_in_another_process(example):
    params = pemlo.read(example)
    params.bendZoneCenter = np.float32(0.1)           # a value no file gave
    params.shrinkStart = math.nan                      # and one no file can hold
    assert pickle.loads(pickle.dumps(pemlo.Params())) == pemlo.Params()
    twin = pickle.loads(pickle.dumps(params))
    assert twin == params and twin.path == params.path and twin.report == params.report
    assert float_bits(twin.bendZoneCenter) == float_bits(params.bendZoneCenter)
    # As a sweep's worker gets its arguments.
    params.shrinkStart = 30.0
    script = "import pickle, sys; sys.stdout.buffer.write(pickle.load(sys.stdin.buffer).text().encode())"
    child = subprocess.run([sys.executable, "-c", script], input=pickle.dumps(params), capture_output=True,
                           check=True)
    assert child.stdout.decode() == params.text()


def test_tables_are_set_from_pairs_or_columns():
    params = pemlo.Params()
    params.tillerValue = np.array([[0, 1], [10, 2]])    # an (n, 2) array of pairs
    assert params.tillerValue.ages.tolist() == [0, 10] and params.tillerValue.values.tolist() == [1, 2]
    params.tillerValue = pemlo.Table(np.array([5.0]), np.array([3.0]))
    assert params.tillerValue.ages.tolist() == [5] and params.tillerValue.values.tolist() == [3]
    params.tillerValue = ([0, 1], [10, 2])              # any other pair: ages, then values
    assert params.tillerValue.ages.tolist() == [0, 1] and params.tillerValue.values.tolist() == [10, 2]
    for bad in (np.zeros((2, 3)), ([0, 1], [1]), (1, 2, 3), ([[0]], [[1]])):
        with pytest.raises(ValueError):
            params.tillerValue = bad
    for bad in (5, "ab", None):
        with pytest.raises(TypeError):
            params.tillerValue = bad
    params.leafMaxCategory = 2**63 - 1
    with pytest.raises(TypeError):
        params.leafMaxCategory = 2**63


def test_copies_are_independent(example):
    params = pemlo.read(example)
    for twin in (params.copy(), copy.copy(params), copy.deepcopy(params)):
        assert twin == params and twin.labels == params.labels
        twin.bendZoneShare = 0.25
        twin.bendAngle = ([0.0], [1.0])
        assert twin != params
        assert params.bendZoneShare == np.float32(0.7) and params.bendAngle.ages.size == 3


def test_a_new_object_holds_what_the_plugin_holds_without_a_file():
    params = pemlo.Params()
    assert (params.leafMaxCategory, params.leafMinCategory) == (999, 1)
    assert (params.shrinkStart, params.shrinkDuration, params.diamShrinkRatio, params.lengthShrinkRatio) == (
        999999.0, 0.0, 1.0, 1.0)
    assert all(getattr(params, name).ages.size == 0 for name in ("bendAngle", "tillerValue"))


def test_angle_tables_are_set_in_the_unit_named(example):
    read = pemlo.read(example)
    params = pemlo.Params()
    # Degrees convert as the reader converts a file's degrees: the same bits.
    params.set_table("bendAngle", [0, 20, 60], degrees=[0, 45, 90])
    assert float_bits(params.bendAngle.values).tolist() == float_bits(read.bendAngle.values).tolist()
    params.set_table("torsionAngle", [0, 60], radians=[0, math.pi])
    assert float_bits(params.torsionAngle.values).tolist() == float_bits(read.torsionAngle.values).tolist()
    params.set_table("tillerValue", [0], [0.8])
    assert params.tillerValue.values.tolist() == [np.float32(0.8)]
    # A table copied from other parameters holds radians, whatever their size.
    params.set_table("torsionAngle", [0, 60], degrees=[0, 720])
    pemlo.Params().torsionAngle = params.torsionAngle
    for call, error in [
        (lambda: params.set_table("bendAngle", [0], [1.0]), TypeError),
        (lambda: params.set_table("bendAngle", [0], degrees=[1.0], radians=[1.0]), TypeError),
        (lambda: params.set_table("bendAngle", [0]), TypeError),
        (lambda: params.set_table("tillerValue", [0], degrees=[1.0]), TypeError),
        (lambda: params.set_table("noSuchTable", [0], [1.0]), ValueError),
        (lambda: params.set_table("bendAngle", [0, 1], degrees=[1.0]), ValueError),
    ]:
        with pytest.raises(error):
            call()


@pytest.mark.parametrize("name", ANGLE_TABLES)
def test_a_bare_assignment_of_degrees_is_refused(name):
    params = pemlo.Params()
    with pytest.raises(ValueError, match=f"{name}: a value of 90 looks like degrees.*set_table\\('{name}', ages, degrees="):
        setattr(params, name, ([0, 20, 60], [0, 45, 90]))
    assert getattr(params, name).ages.size == 0
    setattr(params, name, ([0, 60], [0, 1.5]))  # radians, as before
    assert getattr(params, name).values.tolist() == [0, np.float32(1.5)]


def test_the_long_table_holds_every_value_in_the_files_units(example):
    pandas = pytest.importorskip("pandas")
    frame = pandas.DataFrame(pemlo.read(example).to_dict())
    assert list(frame.columns) == ["entry", "field", "pair", "age", "value", "unit"]
    assert [str(t) for t in frame.dtypes] == ["int64", "object", "int64", "float64", "float64", "object"]
    bend = frame[frame.field == "bendAngle"]
    assert bend.pair.tolist() == [1, 2, 3] and bend.age.tolist() == [0, 20, 60] and bend.value.tolist() == [0, 45, 90]
    assert set(bend.unit) == {"degrees"}
    share = frame[frame.field == "bendZoneShare"]
    assert share.pair.tolist() == [0] and math.isnan(share.age.iloc[0]) and share.value.iloc[0] == np.float32(0.7)
    assert sorted(set(frame.entry)) == list(range(1, 18))


def test_the_package_names_its_types_and_version():
    assert repr(pemlo.Table) == "<class 'pemlo.Table'>" and pemlo.Table.__module__ == "pemlo"
    assert pemlo.ReadReport.__module__ == "pemlo"
    import pathlib
    import re

    cmake = (pathlib.Path(__file__).resolve().parents[2] / "CMakeLists.txt").read_text()
    assert pemlo.__version__ == re.search(r"project\(Pemlo VERSION ([0-9.]+)", cmake).group(1)
