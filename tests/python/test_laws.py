"""The laws and tables over numpy arrays: bit for bit what the plug-in's own functions compute, broadcast as numpy does."""

import numpy as np
import pytest

import pemlo
from conftest import float_bits

# Parameter files that drive the laws through their branches: the example, a zone
# reaching past both ends of the axis with a peak before the start, and a zone of
# length zero with torsion starting beyond the tip.
LAW_FILES = {
    "example": None,
    "wide zone, early peak": """a 3 b 3 c 0.5 d 0.25
e 2 0 10 80 200  f 2 0 0.9 50 1.6  g 3 0 -30 20 90 90 400
h 0.3 i 0.1 j 2 k 2 l 1 0 20 m 1 0 1
n 5 o 10 p 0.5 q 1.5
""",
    "point zone, late start": """a 3 b 3 c 0.7 d 1
e 1 0 60  f 1 0 0  g 2 10 45 5 -45
h 1.2 i 1.0 j 2 k 2 l 1 0 20 m 1 0 1
n 10 o 0 p 0.5 q 0.25
""",
}

SPECIAL = np.array([0.0, -0.0, np.nan, np.inf, -np.inf, 1e-30, 1e30], dtype=np.float32)


def law_arguments(rng, n):
    """Positions, element lengths, axis lengths and ages, mostly ordinary, some special."""
    axis = rng.uniform(0.0, 12.0, n).astype(np.float32)
    axis[::17] = 0.0
    position = (axis * rng.uniform(-0.1, 1.2, n)).astype(np.float32)
    element = rng.uniform(0.0, 1.5, n).astype(np.float32)
    age = rng.uniform(-10.0, 100.0, n).astype(np.float32)
    for column in (axis, position, element, age):
        picks = rng.integers(0, n, n // 20)
        column[picks] = rng.choice(SPECIAL, picks.size)
    return position, element, axis, age


@pytest.fixture(params=sorted(LAW_FILES), ids=str)
def law_file(request, example, param_file):
    text = LAW_FILES[request.param]
    return example if text is None else param_file(text)


@pytest.mark.parametrize("law", ["bending", "torsion"])
def test_laws_match_the_plugin_bit_for_bit(law, law_file, oracle):
    params = pemlo.read(law_file)
    rng = np.random.default_rng(17)
    arguments = law_arguments(rng, 20000)
    got = getattr(params, law)(*arguments)
    assert got.dtype == np.float32 and got.shape == (20000,)
    expected = oracle(law_file, law, *arguments)
    np.testing.assert_array_equal(float_bits(got), float_bits(expected))


@pytest.mark.parametrize("table", ["bendAngle", "bendZoneLength", "torsionAngle", "tillerAngle", "tillerValue"])
def test_tables_match_the_plugin_bit_for_bit(table, law_file, oracle):
    params = pemlo.read(law_file)
    rng = np.random.default_rng(5)
    ages = rng.uniform(-20.0, 120.0, 5000).astype(np.float32)
    ages[:len(SPECIAL)] = SPECIAL
    breakpoints = getattr(params, table).ages  # each breakpoint itself, where the segments meet
    ages[len(SPECIAL):len(SPECIAL) + breakpoints.size] = breakpoints
    got = params.table(table, ages)
    np.testing.assert_array_equal(float_bits(got), float_bits(oracle(law_file, "table:" + table, ages)))


@pytest.mark.parametrize("kind", ["length", "diameter"])
def test_shrink_matches_the_plugin_through_its_channel(kind, law_file, oracle):
    params = pemlo.read(law_file)
    rng = np.random.default_rng(9)
    start, duration = params.shrinkStart, params.shrinkDuration
    ages = rng.uniform(start - 5.0, start + duration + 5.0, 5000).astype(np.float32)
    ages[:3] = [start, np.float32(start) + np.float32(duration), np.nan]
    values = rng.uniform(0.0, 8.0, 5000)
    got = params.shrink(kind, ages, values)
    assert got.dtype == np.float64
    np.testing.assert_array_equal(got.view(np.uint64), oracle(law_file, "shrink:" + kind, ages, values).view(np.uint64))


def test_arguments_broadcast_and_convert_as_numpy_does(example):
    params = pemlo.read(example)
    positions = np.linspace(0.0, 12.0, 25)[:, None]          # float64, rounded to float32 on the way in
    ages = np.array([[5.0, 30.0, 70.0]])
    grid = params.bending(positions, 0.5, 12, ages)
    assert grid.shape == (25, 3) and grid.dtype == np.float32
    for i in range(25):
        for j in range(3):
            one = params.bending(np.float32(positions[i, 0]), 0.5, 12.0, ages[0, j])
            assert float_bits(grid[i, j]) == float_bits(one)
    assert isinstance(params.torsion(1.0, 1.0, 10.0, 30.0), float)
    with pytest.raises(ValueError):
        params.torsion(np.zeros(3), 1.0, np.zeros(4), 30.0)


def law_params(**fields):
    """Parameters built in memory: each table a single breakpoint at age 0."""
    params = pemlo.Params()
    for name, value in fields.items():
        if name in ("bendAngle", "bendZoneLength", "torsionAngle"):
            value = ([0.0], [value])
        setattr(params, name, value)
    return params


BENDING = law_params(bendZoneCenter=0.5, bendZoneLength=0.2, bendZoneShare=0.6, bendAngle=1.0)
TORSION = law_params(torsionStart=0.2, torsionPeak=0.5, torsionAngle=1.5)


@pytest.mark.parametrize(
    "law, params, positions, expected",
    [
        ("bending", BENDING, [0, 3, 4], 0.0),
        ("bending", BENDING, [4.5, 5, 6], 0.30000001192092896),
        ("bending", BENDING, [6.5, 7, 9], 0.09999999403953552),
        ("torsion", TORSION, [1, 2, 10], 0.0),
        ("torsion", TORSION, [3.5], 0.1875),
        ("torsion", TORSION, [5], 0.375),
        ("torsion", TORSION, [8], 0.15000000596046448),
    ],
)
def test_known_angles_on_an_axis_of_ten(law, params, positions, expected):
    got = getattr(params, law)(np.array(positions, dtype=np.float32), 1.0, 10.0, 0.0)
    assert got.tolist() == [expected] * len(positions)


@pytest.mark.parametrize(
    "points, ages, expected",
    [
        (([0, 10], [0, 1]), [-3, 0, 5, 10, 25], [0, 0, 0.5, 1, 1]),
        (([0, 5, 5, 10], [0, 1, 3, 4]), [5, 5.5], [1, 3.0999999046325684]),
        (([0, 10, 5], [0, 100, 50]), [3, 7, 20, np.nan], [30, 70, 50, 50]),
        (([4], [2.5]), [-1, 4, 9, np.nan], [2.5, 2.5, 2.5, 2.5]),
    ],
)
def test_table_lookups(points, ages, expected):
    params = pemlo.Params()
    params.tillerValue = points
    assert params.table("tillerValue", np.array(ages, dtype=np.float32)).tolist() == expected


def test_shrink_of_a_length_over_the_ramp():
    params = pemlo.Params()
    params.leafMinCategory, params.leafMaxCategory = 3, 3
    params.shrinkStart, params.shrinkDuration, params.lengthShrinkRatio = 10.0, 20.0, 0.5
    assert params.shrink("length", [9, 10, 20, 30, 31], 4.0).tolist() == [4, 4, 3, 2, 2]
    assert params.shrink(pemlo.GEOM_LENGTH, 10.0, 4.1) == 4.099999904632568
    # The diameter has its own ratio; the default 1 leaves the value rounded to single precision.
    assert params.shrink("diameter", 31.0, 4.1) == 4.099999904632568


def test_shrink_without_a_leaf_category_leaves_values_as_sent():
    params = pemlo.Params()
    params.leafMinCategory, params.leafMaxCategory = 5, 4
    params.shrinkStart, params.lengthShrinkRatio = 0.0, 0.5
    assert params.shrink("length", 10.0, 4.1) == 4.1


def test_an_empty_table_raises_index_error_naming_it():
    params = pemlo.Params()
    params.torsionStart, params.torsionPeak = 0.5, 0.7
    cases = [
        (lambda: params.table("bendAngle", [1.0, 2.0]), "bendAngle is empty"),
        (lambda: params.bending(np.ones(4), 1.0, 10.0, 1.0), "bending: bendZoneLength and bendAngle are empty"),
        (lambda: params.torsion([1.0, 6.0], 1.0, 10.0, 1.0), "torsion: torsionAngle is empty"),  # past the start
    ]
    for call, message in cases:
        with pytest.raises(IndexError) as raised:
            call()
        assert str(raised.value).startswith(message), str(raised.value)
    # Elements up to the start read no table.
    assert params.torsion([0.0, 5.0], 1.0, 10.0, 1.0).tolist() == [0.0, 0.0]


@pytest.mark.parametrize("kind", ["width", "Length", 2, -1, True, None, 1.0])
def test_shrink_refuses_other_kinds(kind):
    with pytest.raises(ValueError, match="'length' \\(0\\) or 'diameter' \\(1\\)"):
        pemlo.Params().shrink(kind, 1.0, 1.0)


def test_table_names_are_the_plugins():
    with pytest.raises(ValueError, match="bendAngle, bendZoneLength, torsionAngle, tillerAngle, tillerValue"):
        pemlo.Params().table("bend_angle", [1.0])
