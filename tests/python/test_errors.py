"""pemlo's errors: one base for the package's own, each also the built-in error of its meaning, and messages
that name what was wrong."""

import math
import pickle

import numpy as np
import pytest

import pemlo

# Each error of pemlo's own and the built-in exception it also is.
ERRORS = [
    (pemlo.PluginError, RuntimeError),
    (pemlo.ParameterFileError, ValueError),
    (pemlo.PlantFileError, ValueError),
    (pemlo.GeometryError, ArithmeticError),
    (pemlo.OutputError, OSError),
    (pemlo.LightError, ValueError),
    (pemlo.FitDataError, ValueError),
]


@pytest.mark.parametrize("error, builtin", ERRORS, ids=[e.__name__ for e, _ in ERRORS])
def test_each_error_is_a_pemlo_error_and_its_builtin(error, builtin):
    assert issubclass(error, pemlo.PemloError) and issubclass(error, builtin)
    assert error.__module__ == "pemlo" and getattr(pemlo, error.__name__) is error
    # None of them is another's kind: catching one never catches a sibling.
    for other, _ in ERRORS:
        assert other is error or not issubclass(error, other), (error, other)


def test_the_base_is_an_exception_of_the_package():
    assert pemlo.PemloError.__mro__[1:] == (Exception, BaseException, object)
    assert pemlo.PemloError.__module__ == "pemlo" and "PemloError" in pemlo.__all__
    assert "base of every error" in pemlo.PemloError.__doc__


def test_a_file_the_plugin_cannot_use_is_caught_as_a_pemlo_error_not_a_plugin_error(param_file):
    bad = param_file("leaf_max 3\nleaf_min three\n")
    with pytest.raises(pemlo.PemloError) as raised:
        try:
            pemlo.grow(bad, times=[10])
        except pemlo.PluginError:
            pytest.fail("a bad parameter file was caught as a plug-in that will not load")
    assert type(raised.value) is pemlo.ParameterFileError


def test_an_output_error_is_caught_as_a_pemlo_error_and_as_oserror(example, tmp_path):
    run = pemlo.grow(example, times=[10])
    (tmp_path / "elements.csv").mkdir()
    for caught in (pemlo.PemloError, OSError):
        with pytest.raises(caught, match="elements.csv': a folder is in the way"):
            pemlo.write_csv(run, tmp_path / "elements.csv")


def test_an_empty_table_names_only_the_empty_one():
    params = pemlo.Params()
    params.set_table("bendZoneLength", [0.0], values=[0.5])
    with pytest.raises(IndexError, match=r"^bending: bendAngle is empty.*set_table\('bendAngle', ages, degrees"):
        params.bending(1.0, 1.0, 10.0, 1.0)
    with pytest.raises(IndexError, match=r"^tillerValue is empty.*set_table\('tillerValue', ages, values=\[\.\.\.\]\)$"):
        params.table("tillerValue", 2.0)
    # Asked of no age, an empty table gives no value and no error.
    assert params.table("bendAngle", []).tolist() == []


def test_a_table_read_is_read_only_so_no_write_is_lost(example):
    params = pemlo.read(example)
    table = params.bendAngle
    before = table.values.tolist()
    for column in (table.ages, table.values):
        with pytest.raises(ValueError, match="read-only"):
            column[0] = 9
        with pytest.raises(ValueError, match="read-only"):
            column *= 2
    assert params.bendAngle.values.tolist() == before
    # A copy changes, and assigning it back changes the parameters.
    values = np.array(table.values)
    values[0] = 0.25
    params.bendAngle = (table.ages, values)
    assert params.bendAngle.values[0] == np.float32(0.25)
    assert pickle.loads(pickle.dumps(params)) == params


@pytest.mark.parametrize(
    "field, given, error, message",
    [
        ("bendZoneCenter", "0.4", TypeError, "bendZoneCenter is a number (single precision), not '0.4' (str)"),
        ("shrinkStart", None, TypeError, "shrinkStart is a number (single precision), not None (NoneType)"),
        ("torsionPeak", [0.5], TypeError, "torsionPeak is a number (single precision), not [0.5] (list)"),
        ("leafMinCategory", "3", TypeError, "leafMinCategory is a whole number (signed 64-bit), not '3' (str)"),
        ("leafMaxCategory", 2.5, TypeError, "leafMaxCategory is a whole number (signed 64-bit), not 2.5 (float)"),
        ("tillerMaxCategory", 2**70, TypeError,
         "tillerMaxCategory is a whole number (signed 64-bit), and 1180591620717411303424 is out of its range"),
    ],
)
def test_a_value_of_the_wrong_kind_names_the_field(field, given, error, message):
    params = pemlo.Params()
    before = getattr(params, field)
    with pytest.raises(error) as raised:
        setattr(params, field, given)
    assert str(raised.value) == message
    assert getattr(params, field) == before


@pytest.mark.parametrize(
    "field, given, held",
    [
        ("bendZoneCenter", 3, 3.0),
        ("bendZoneCenter", np.float64(0.1), float(np.float32(0.1))),
        ("shrinkStart", np.int32(7), 7.0),
        ("leafMinCategory", np.int16(-4), -4),
        ("leafMaxCategory", 2**63 - 1, 2**63 - 1),
    ],
)
def test_numbers_of_any_numeric_type_are_still_taken(field, given, held):
    params = pemlo.Params()
    setattr(params, field, given)
    value = getattr(params, field)
    assert value == held and type(value) is type(held) and not (isinstance(value, float) and math.isnan(value))
