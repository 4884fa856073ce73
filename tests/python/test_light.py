"""The light over a grown stand from Python: the mesh pemlo-grow lights, the plot's energy balance, the organ
tables adding up to the canopy, the same bits on any thread count, and pemlo-grow --light's own numbers."""

import gc
import json
import os
import pathlib
import subprocess

import numpy as np
import pytest

import pemlo

EXAMPLE = str(pathlib.Path(__file__).resolve().parents[2] / "examples" / "pemlo.param")
TIMES = [35, 70]
PLANTS = 4
ABSORPTANCE = 1.0 - pemlo._pemlo.DEFAULT_REFLECTANCE - pemlo._pemlo.DEFAULT_TRANSMITTANCE


@pytest.fixture(scope="module")
def stand():
    return pemlo.grow(EXAMPLE, times=TIMES, plants=PLANTS)


@pytest.fixture(scope="module")
def lit(stand):
    return pemlo.light(stand, time=35, sun=(50, 135), scattering=2)


def close(a, b):
    return abs(a - b) <= 1e-12 * max(1.0, abs(b))


def test_every_element_of_the_time_is_lit_once_in_the_runs_order(stand, lit):
    grown = {k: v[stand.elements["time"] == 35] for k, v in stand.elements.items()}
    e = lit.arrays["elements"]
    for name in ("plant", "axis", "element", "kind", "rank"):
        np.testing.assert_array_equal(e[name], grown[name], err_msg=name)
    # Each element's faces follow one another, carry its ids, and make up its area.
    f = lit.arrays["faces"]
    np.testing.assert_array_equal(e["first_face"], np.concatenate([[0], np.cumsum(e["faces"])[:-1]]))
    assert e["faces"].sum() == len(f["area"]) == len(lit.arrays["mesh"]["triangles"])
    owner = np.repeat(np.arange(len(e["faces"])), e["faces"])
    for name in ("plant", "axis", "element", "kind", "rank"):
        np.testing.assert_array_equal(f[name], e[name][owner], err_msg=name)
    np.testing.assert_allclose(np.add.reduceat(f["area"], e["first_face"]), e["area"], rtol=1e-12)
    assert lit.time == 35.0 and pemlo.light(stand).time == 70.0  # the last time by default
    assert lit.plot == {"x0": -20.0, "y0": -20.0, "x1": 60.0, "y1": 60.0, "ground": 0.0, "area": 6400.0}


def test_the_organ_tables_add_up_to_the_canopy(lit):
    c, a = lit.canopy, lit.arrays
    f, e = a["faces"], a["elements"]
    plot_area = lit.plot["area"]
    leaf = e["kind"] == 2
    sums = {
        "faces": (f["total"] * f["area"]).sum() / plot_area,
        "elements": e["intercepted"].sum(),
        "plants": a["plants"]["intercepted"].sum(),
        "leaves and the rest": a["leaves"]["intercepted"].sum() + e["intercepted"][~leaf].sum(),
        "leaf ranks and the rest": a["leaf_ranks"]["intercepted"].sum() + e["intercepted"][~leaf].sum(),
    }
    for name, value in sums.items():
        assert close(value, c["intercepted"]), name
    assert close(a["plants"]["intercepted_direct"].sum(), c["intercepted_direct"])
    assert close(a["plants"]["absorbed"].sum(), c["absorbed"])
    assert close((f["absorbed"] * f["area"]).sum() / plot_area, c["absorbed"])
    # An element's mean light is its faces' light weighted by their areas.
    np.testing.assert_allclose(e["total"] * e["area"] / plot_area, e["intercepted"], rtol=1e-12)
    np.testing.assert_array_equal(f["total"], f["direct"] + f["diffuse"])
    assert len(a["plants"]["plant"]) == PLANTS
    assert c["intercepted_direct"] > 0 and c["intercepted_diffuse"] > 0


BALANCE_CASES = {
    "the sky alone": {},
    "a sun by its angles": {"sun": {"elevation": 30, "azimuth": 250}, "direct_share": 0.7},
    "a sun at a place and hour, a uniform sky": {"sun": {"latitude": 45, "day": 172, "hour": 10},
                                                 "radiance": "uniform", "sky": 16},
    "three orders of scattering": {"sun": (60, 180), "scattering": 3},
    "leaves that scatter nothing": {"sun": (60, 180), "scattering": 2, "reflectance": 0, "transmittance": 0},
}


@pytest.mark.parametrize("options", BALANCE_CASES.values(), ids=BALANCE_CASES.keys())
def test_the_light_entering_the_plot_is_all_accounted_for(stand, options):
    c = pemlo.light(stand, time=35, **options).canopy
    assert abs(c["intercepted"] + c["ground"] - 1.0) <= 1e-12
    assert abs(c["absorbed"] + c["escaped"] + c["ground_total"] + c["untraced"] - 1.0) <= 1e-12
    assert close(c["intercepted_direct"] + c["intercepted_diffuse"], c["intercepted"])
    if "sun" not in options:
        assert c["intercepted_direct"] == 0.0
    if options.get("scattering", 0) == 0:
        # Without scattering a face absorbs its share of what it intercepts, and the rest goes untraced.
        assert close(c["absorbed"], ABSORPTANCE * c["intercepted"]) and c["ground_total"] == c["ground"]
    if options.get("reflectance") == 0:
        assert close(c["absorbed"], c["intercepted"]) and c["escaped"] == 0.0
    assert all(0.0 <= g <= 1.0 for g in c["gap_fractions"].values())
    assert list(c["gap_fractions"]) == [float(z) for z in range(0, 90, 10)]


def same_bits(one, other):
    for table in one.arrays:
        for name, column in one.arrays[table].items():
            assert column.dtype == other.arrays[table][name].dtype, (table, name)
            assert column.tobytes() == other.arrays[table][name].tobytes(), (table, name)
    assert one.canopy == other.canopy and one.plot == other.plot


def test_the_same_call_gives_the_same_bits_on_any_thread_count(stand):
    options = {"time": 35, "sun": (40, 100), "scattering": 1}
    first = pemlo.light(stand, threads=1, **options)
    same_bits(first, pemlo.light(stand, threads=1, **options))
    same_bits(first, pemlo.light(stand, threads=4, **options))
    same_bits(first, pemlo.light(stand, **options))
    assert pemlo.light(stand, seed=2, **options).canopy["intercepted"] != first.canopy["intercepted"]


def test_the_arrays_are_read_only_views_that_outlive_the_result(stand):
    result = pemlo.light(stand, time=35)
    kept = {(table, name): column for table, columns in result.arrays.items() for name, column in columns.items()}
    copies = {key: column.copy() for key, column in kept.items()}
    for key, column in kept.items():
        assert not column.flags.writeable and column.base is not None, key
        with pytest.raises(ValueError, match="read-only"):
            column[...] = 0
    frame = result.faces
    assert list(frame.columns) == ["plant", "axis", "element", "kind", "rank", "area", "direct", "diffuse",
                                   "total", "absorbed"]
    np.testing.assert_array_equal(frame["total"].to_numpy(), copies[("faces", "total")])
    assert list(result.leaves.columns[:3]) == ["plant", "axis", "rank"]
    del result, frame
    gc.collect()
    for key, column in kept.items():
        np.testing.assert_array_equal(column, copies[key], err_msg=str(key))


ERROR_CASES = [
    ({"time": 36}, ValueError, "not one of the run's times"),
    ({"time": "35"}, TypeError, "time is a number"),
    ({"sun": {"latitude": 50, "day": 172, "hour": 23}}, pemlo.LightError, "below the horizon"),
    ({"sun": (-5, 180)}, pemlo.LightError, "above the horizon"),
    ({"sun": {"latitude": 95, "day": 1, "hour": 12}}, pemlo.LightError, "latitude"),
    ({"sun": {"elevation": 30}}, ValueError, "sun is a dict of elevation, azimuth or of latitude"),
    ({"sun": "south"}, TypeError, "sun is None"),
    ({"sun": (30, 120, 5)}, TypeError, "sun is None"),
    ({"sun": (30, "south")}, TypeError, "azimuth is a number"),
    ({"sky": 0}, pemlo.LightError, "1 to 10000 directions, not 0"),
    ({"sky": 10001}, pemlo.LightError, "1 to 10000 directions"),
    ({"sky": 2**40}, ValueError, "sky is a whole number"),
    ({"sky": 2.5}, TypeError, "sky is a whole number"),
    ({"radiance": "dark"}, ValueError, "radiance is one of overcast, uniform"),
    ({"sun": (40, 0), "direct_share": 1.5}, pemlo.LightError, "direct share"),
    ({"direct_share": "half"}, TypeError, "direct_share is a number"),
    ({"scattering": 101}, pemlo.LightError, "scattering"),
    ({"ray_density": 0}, ValueError, "ray_density"),
    ({"periodic": "yes"}, TypeError, "periodic is True or False"),
    ({"seed": -1}, ValueError, "seed"),
    ({"seed": 1.5}, TypeError, "seed"),
    ({"threads": -1}, pemlo.LightError, "threads"),
    ({"reflectance": 0.6, "transmittance": 0.5}, pemlo.LightError, "reflectance and transmittance"),
]


@pytest.mark.parametrize("options, error, words", ERROR_CASES, ids=[str(c[0]) for c in ERROR_CASES])
def test_bad_options_raise_clear_errors(stand, options, error, words):
    with pytest.raises(error, match=words):
        pemlo.light(stand, **options)


def test_the_light_error_is_a_value_error_and_a_run_is_what_grow_returns(stand):
    assert issubclass(pemlo.LightError, ValueError) and pemlo.LightError.__module__ == "pemlo"
    with pytest.raises(TypeError, match="pemlo.grow returns"):
        pemlo.light(stand.elements)


# pemlo-grow's light options and pemlo.light's keywords for the same light.
HOST_CASES = {
    "a sun at a place and hour, scattered": (
        ["--latitude", "45", "--day", "172", "--hour", "10", "--scattering", "2"],
        {"sun": {"latitude": 45, "day": 172, "hour": 10}, "scattering": 2}),
    "a uniform sky alone on open ground": (
        ["--sky", "uniform", "--sky-directions", "20", "--lone-plant", "--ray-density", "5", "--light-seed", "7"],
        {"radiance": "uniform", "sky": 20, "periodic": False, "ray_density": 5, "seed": 7}),
}


def ply_faces(path):
    """The faces of pemlo-grow's binary PLY with their light, as a numpy record array."""
    data = path.read_bytes()
    end = data.index(b"end_header\n") + len(b"end_header\n")
    header = data[:end].decode().splitlines()
    vertices = int(next(line for line in header if line.startswith("element vertex")).split()[2])
    face = np.dtype([("n", "u1"), ("corners", "<i4", 3), ("plant", "<i4"), ("axis", "<i4"), ("parent", "<i4"),
                     ("kind", "u1"), ("rank", "<i4"), ("element", "<i4"), ("time", "<f4"), ("area", "<f4"),
                     ("light_direct", "<f4"), ("light_diffuse", "<f4"), ("light_total", "<f4"),
                     ("light_absorbed", "<f4")])
    return np.frombuffer(data, dtype=face, offset=end + vertices * 24)


def csv_columns(path):
    import pandas

    return pandas.read_csv(path, float_precision="round_trip")


def organ_rows(columns):
    """An organ table's rows as pemlo-grow's summary lists them, less the leaves' names."""
    names = list(columns)
    return [{n: columns[n][i].item() for n in names} for i in range(len(columns["area"]))]


@pytest.mark.parametrize("flags, options", HOST_CASES.values(), ids=HOST_CASES.keys())
def test_the_light_is_pemlo_grow_lights_to_the_bit(stand, tmp_path, flags, options):
    command = [os.environ["PEMLO_GROW_PROGRAM"], "--params", EXAMPLE, "--plants", str(PLANTS), "--light",
               "--formats", "ply,csv,summary", "--out", str(tmp_path), *flags]
    for t in TIMES:
        command += ["--time", str(t)]
    subprocess.run(command, check=True, capture_output=True)
    summary = json.loads((tmp_path / "summary.json").read_text())
    faces = ply_faces(tmp_path / "plant.ply")
    table = csv_columns(tmp_path / "elements.csv")
    for t, written in zip(TIMES, summary["times"]):
        lit = pemlo.light(stand, time=t, **options)
        host = written["light"]
        c = lit.canopy
        assert host["plot"] == lit.plot
        for name in ("intercepted", "intercepted_direct", "intercepted_diffuse", "ground", "absorbed", "rays",
                     "ray_density"):
            assert host[name] == c[name], name
        if "escaped" in host:
            assert (host["escaped"], host["ground_total"], host["untraced"]) == (
                c["escaped"], c["ground_total"], c["untraced"])
        assert dict(zip(host["gap_fraction_zenith_deg"], host["gap_fraction"])) == c["gap_fractions"]
        assert [{k: v for k, v in leaf.items() if k != "name"} for leaf in host["leaves"]] == organ_rows(
            lit.arrays["leaves"])
        assert host["plants"] == organ_rows(lit.arrays["plants"])
        assert host["leaf_ranks"] == organ_rows(lit.arrays["leaf_ranks"])

        # Each face's light in the PLY, in single precision; each element's in the CSV.
        f = lit.arrays["faces"]
        at = faces[faces["time"] == np.float32(t)]
        for name in ("plant", "axis", "element", "kind", "rank"):
            np.testing.assert_array_equal(at[name], f[name], err_msg=name)
        for name in ("area", "direct", "diffuse", "total", "absorbed"):
            host_name = name if name == "area" else "light_" + name
            assert at[host_name].tobytes() == f[name].astype(np.float32).tobytes(), name
        e = lit.arrays["elements"]
        rows = table[table["time"] == t]
        for name in ("direct", "diffuse", "total", "absorbed"):
            assert rows["light_" + name].to_numpy().tobytes() == e[name].tobytes(), name
        assert rows["light_intercepted_share"].to_numpy().tobytes() == e["intercepted"].tobytes()
