"""Growing the demo plant with the plug-in loaded as the host loads it, and writing what grew."""

import json
import math
import operator
import os
import pathlib
import tempfile
import warnings

from . import _params, _pemlo

PluginError = _pemlo.PluginError
ParameterFileError = _pemlo.ParameterFileError
PlantFileError = _pemlo.PlantFileError
GeometryError = _pemlo.GeometryError
OutputError = _pemlo.OutputError

# The times pemlo-grow grows to when none is given, read from its own code.
DEFAULT_TIMES = _pemlo.DEFAULT_TIMES

# Kinds of axis, as numbered in the `kind` column.
KINDS = ("main stem", "tiller", "leaf")

# The formats pemlo-grow writes: name, files, description.
FORMATS = _pemlo.FORMATS


class GrowWarning(UserWarning):
    """Something in the run a modeller should know: no axis in the leaf range, leaves below the ground."""


def _default_plugin():
    beside = pathlib.Path(__file__).with_name("libPemlo.so.0")
    return str(beside) if beside.exists() else _pemlo.BUILT_PLUGIN


class GrowResult:
    """One grown run: a row per element and time in `elements`, the run's `summary`, the writers' input.

    elements: dict of numpy arrays, one row per element and time, in the order the
      host placed them: time, plant (index in the stand), axis (index in its plant),
      parent (the carrying axis, -1 for the main stem), kind (0 main stem, 1 tiller,
      2 leaf), rank (a leaf's number on its carrier from 1, 0 for other axes),
      element (index along its axis from 0), category, axis_age, internode_age,
      length, diameter, position (n, 3), main (n, 3; the main direction), frame
      (n, 4, 4; columns main, normal and third direction, then position), bend and
      twist (radians, recovered from the frames the host sent and the plug-in left).
      The ids are those of every pemlo-grow output. The arrays are read-only views
      of the run that the writers replay: copy one to change it.
    summary: the figures pemlo-grow prints, as its summary.json holds them.
    units: the plant file's units, as the summary holds them: {"length": "cm",
      "metres_per_length_unit": 0.01, "time": "day"}, each None where the plant
      file names none (the numbers are the host's, in units nobody named).
    log: what the plug-in wrote on standard output as it started (its load line).
    to_pandas() and to_dict(): the element table as pemlo-grow's CSV holds it.
    """

    def __init__(self, run, params, plants, plant=None):
        self._run = run
        self.params = params
        self.plants = plants
        self._plant = plant  # how the title names the plant: None for the demo plant
        self.times = tuple(run.times)
        self.elements = run.columns()
        self.summary = json.loads(run.summary_json(self.title))
        self.units = self.summary["units"]
        self.warnings = tuple(run.warnings())
        self.log = run.log

    @property
    def title(self):
        """The heading pemlo-grow gives the picture."""
        stand = f"stand of {self.plants} plants"
        if self._plant is None:
            what = "Demo plant" if self.plants == 1 else f"Demo {stand}"
        else:
            what = ("Plant" if self.plants == 1 else stand.capitalize()) + self._plant
        return f"{what} with {os.path.basename(self.params)}"

    def to_dict(self):
        """The element table, one 1-D numpy array per column of pemlo-grow's elements.csv.

        The CSV's column names, order and units (angles in degrees where the CSV has
        degrees), one row per element and time in the same order, and each value the
        number the CSV writes: the ids (plant, axis, parent, kind, rank, element,
        category) as int64, the words (kind_name) as str objects, every other column
        as float64.
        """
        return self._run.table_columns()

    def to_pandas(self):
        """The element table as a pandas DataFrame: to_dict()'s columns, the same as reading elements.csv."""
        import pandas

        return pandas.DataFrame(self.to_dict(), copy=False)

    def canopy(self, layers=10, light=None):
        """The canopy's structure at each time, as pemlo-grow's summary gives it: one dict a time, in order.

        Each holds the time and, where leaves have grown: leaf_area (one-sided),
        leaf_area_as_grown and leaf_area_shrunk (what the shrink took away),
        ground_area, leaf_area_index, leaf_area_density (`layers` layers of equal
        height from the ground to the highest leaf: bottom, top, density), the
        inclination_classes of 10 degrees from the horizontal (probability: the
        class's share of the area; density_per_deg: that over the width),
        mean_tilt_deg, chi (the ellipsoidal distribution fitted to the faces' G)
        and chi_rms_residual, and extinction: G and K = G / cos(zenith) at 0 to 80
        degrees from the faces and from chi (g, k, g_ellipsoid, k_ellipsoid). Areas
        are in square metres and lengths in metres where the plant file names its
        length unit (area_unit, length_unit, density_unit say which).

        light: a LightResult of this run (pemlo.light): `beer_law` then gives
        Beer's law's intercepted fraction with the canopy's own K and leaf area
        index under that result's sky and sun (beer_faces_k with the faces' G,
        beer_ellipsoid_k with chi's) at every time, and at the time lit what the
        tracer found beside it (traced: every face; traced_leaves: the leaves') and
        the leaves' apparent clumping index ln(1 - traced_leaves) / ln(1 -
        beer_faces_k). Without it `beer_law` is None.
        """
        layers = operator.index(layers)
        if light is None:
            entries = json.loads(self._run.canopy_json(layers, None, 1, False, 0.0, False))
            for entry in entries:
                entry["beer_law"] = None
            return entries
        options = getattr(light, "options", None)
        if not isinstance(options, dict) or "sky" not in options or getattr(light, "time", None) not in self.times:
            raise TypeError("light is what pemlo.light returns for this run")
        entries = json.loads(self._run.canopy_json(layers, options["sun"], options["sky"],
                                                   options["radiance"] == "uniform", options["direct_share"], True))
        for entry in entries:
            beer = entry["beer_law"]
            if beer is None or entry["time"] != light.time:
                continue
            leaves = float(light.arrays["leaf_ranks"]["intercepted"].sum())
            beer["traced"] = light.canopy["intercepted"]
            beer["traced_leaves"] = leaves
            faces = beer["beer_faces_k"]
            beer["clumping_index"] = math.log1p(-leaves) / math.log1p(-faces) if 0.0 < faces < 1.0 else 0.0
        return entries

    def canopy_table(self, layers=10, light=None):
        """canopy()'s figures as a pandas DataFrame, one row a time with leaves: time, leaf_area,
        leaf_area_as_grown, leaf_area_shrunk, ground_area, leaf_area_index, mean_tilt_deg, chi, k_0 to k_80
        (K from the faces by zenith angle), k_chi_0 to k_chi_80 (from chi), and with `light` the beer_law's."""
        import pandas

        rows = []
        for entry in self.canopy(layers, light):
            if "leaf_area" not in entry:
                continue
            row = {key: entry[key] for key in ("time", "leaf_area", "leaf_area_as_grown", "leaf_area_shrunk",
                                               "ground_area", "leaf_area_index", "mean_tilt_deg", "chi")}
            for r in entry["extinction"]:
                row[f"k_{r['zenith_deg']:g}"] = r["k"]
            for r in entry["extinction"]:
                row[f"k_chi_{r['zenith_deg']:g}"] = r["k_ellipsoid"]
            if entry["beer_law"] is not None:
                row.update({key: value for key, value in entry["beer_law"].items() if key != "leaf_area_index"})
            rows.append(row)
        return pandas.DataFrame(rows)

    def __len__(self):
        return len(self.elements["time"])

    def __repr__(self):
        return f"<pemlo.GrowResult {len(self)} elements of {self.plants} plant(s) at times {list(self.times)}>"


def _parameter_name(params):
    """How a run names parameters given in memory: their file's path while they still equal what it holds."""
    if params.path:
        try:
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                if _params.read(params.path) == params:
                    return params.path
        except OSError:
            pass
        return f"{params.path} (changed in memory)"
    return "parameters in memory"


# The ages the plug-in is handed are single precision: a time is at most the largest float.
LARGEST_TIME = float.fromhex("0x1.fffffep+127")


def _times(times):
    """The run's times, sorted, each once; refused as pemlo-grow's --time refuses them."""
    if isinstance(times, (str, bytes)):
        raise TypeError(f"times is a list of numbers, not the text {times[:80]!r}")
    checked = set()
    for t in times:
        if isinstance(t, (str, bytes)) or isinstance(t, bool):
            raise TypeError(f"times are numbers, not {t!r:.80}")
        value = float(t)
        if not 0.0 <= value <= LARGEST_TIME:
            raise ValueError(f"time {value!r}: times are from 0 to {LARGEST_TIME:.8g}, the largest single-precision "
                             "number (the ages would not fit single precision)")
        checked.add(value)
    if not checked:
        raise ValueError("times holds at least one time")
    return sorted(checked)


def _plants(plants):
    """The number of plants, any integer type (numpy's too), from 1 to 1000000."""
    if isinstance(plants, bool):
        raise TypeError("plants is a whole number from 1 to 1000000, not a bool")
    try:
        count = operator.index(plants)
    except TypeError:
        raise TypeError(f"plants is a whole number from 1 to 1000000, not {plants!r:.80}") from None
    if not 1 <= count <= 1_000_000:
        raise ValueError(f"plants is a whole number from 1 to 1000000, not {count}")
    return count


def grow(params, plant=None, times=DEFAULT_TIMES, plants=1, plugin=None, max_elements=_pemlo.MAX_ELEMENT_ROWS):
    """Grows the demo plant (or a stand of `plants`) to each time with the plug-in reading `params`.

    `params` is a pemlo.Params (the plug-in reads its text from a file in memory:
    nothing is written to disk, and the run is the one its written file would
    give) or the path of a parameter file. The plug-in library (default: the one
    built with this module) is opened and started as the host does, and the demo
    host's pass places every element while the plug-in bends, twists and shrinks
    the leaves; the line the plug-in writes on standard output as it starts is kept
    in the result's `log`. `plant` is None (the built-in plant), the path of a plant
    file, or a dict of plant keys (see `pemlo-grow --print-plant`). Times are sorted
    and repeated ones dropped. A run of more than `max_elements` element rows is
    refused before it starts.

    Raises FileNotFoundError for a missing file, ParameterFileError when the
    plug-in cannot use the parameters, PluginError when it cannot be loaded,
    PlantFileError for a bad plant, GeometryError when the laws give an element
    that is not a finite number, ValueError for parameters no file can hold. What
    pemlo-grow warns of comes as GrowWarning.
    """
    text = None
    if isinstance(params, _pemlo.Params):
        text = params._file_bytes()
        params_path = _parameter_name(params)
    else:
        params_path = os.fspath(params)
        _pemlo._check_input(params_path, "the parameter file")
    times = _times(times)
    plants = _plants(plants)
    plugin = _default_plugin() if plugin is None else os.fspath(plugin)
    with tempfile.TemporaryDirectory() as folder:
        if isinstance(plant, dict):
            plant_file = os.path.join(folder, "plant.json")
            _pemlo._write_files([(plant_file, json.dumps(plant).encode())], [])
        else:
            plant_file = "" if plant is None else os.fspath(plant)
            if plant is not None:
                _pemlo._check_input(plant_file, "the plant file")
        run = _pemlo._grow(params_path, plant_file, times, plants, plugin, max_elements, text)
    # Titled as pemlo-grow titles it: by the plant file's name where there is one.
    named = None if plant is None else " from a dict of plant keys" if isinstance(plant, dict) else \
        f" of {os.path.basename(os.fsdecode(os.fspath(plant)))}"
    result = GrowResult(run, params_path, plants, named)
    for message in result.warnings:
        warnings.warn(GrowWarning(message), stacklevel=2)
    return result


def write_outputs(result, folder, formats=("svg", "gltf", "obj", "csv")):
    """Writes the files of each format into `folder`, as `pemlo-grow --out folder --formats ...` does.

    Each format's files appear whole or not at all. Returns the paths written.
    """
    paths = []
    for name in formats:
        paths += [os.fsdecode(p) for p in result._run.write(name, os.fsencode(folder), [], result.title)]
    return paths


def _writer(name, files, description):
    def write(result, path, title=None):
        text = os.fspath(path)
        # pathlib reads "" as "." and drops a trailing "/": neither names a file.
        if not text or os.path.basename(text) in ("", ".", ".."):
            raise OutputError(f"cannot write {text[:256]!r}: the name is a folder's, not a file's; no file was changed")
        path = pathlib.Path(text)
        folder = str(path.parent) if str(path.parent) else "."
        written = result._run.write(name, os.fsencode(folder), [os.fsencode(path.name)],
                                    result.title if title is None else title)
        return os.fsdecode(written[0])

    beside = f" ({', '.join(files[1:])} beside it)" if len(files) > 1 else ""
    write.__name__ = write.__qualname__ = f"write_{name}"
    write.__doc__ = (f"Writes pemlo-grow's {files[0]} to `path`{beside} and returns the path: {description}.\n"
                     "`title` heads the picture or page (default: pemlo-grow's).")
    return write


# write_svg, write_gltf, write_glb, write_obj, write_ply, write_csv, write_summary, write_html: one per format.
WRITERS = {f"write_{name}": _writer(name, files, description) for name, files, description in FORMATS}
globals().update(WRITERS)
