"""Growing the demo plant with the plug-in loaded as the host loads it, and writing what grew."""

import json
import os
import pathlib
import tempfile

from . import _pemlo

PluginError = _pemlo.PluginError
PlantFileError = _pemlo.PlantFileError

DEFAULT_TIMES = (10.0, 20.0, 35.0, 50.0, 70.0, 90.0)

# Kinds of axis, as numbered in the `kind` column.
KINDS = ("main stem", "tiller", "leaf")


def _default_plugin():
    beside = pathlib.Path(__file__).with_name("libPemlo.so.0")
    return str(beside) if beside.exists() else _pemlo.BUILT_PLUGIN


class GrowResult:
    """One grown run: a row per element and time in `elements`, the run's summary, the writers' input.

    elements: dict of numpy arrays, one row per element and time, in the order the
      host placed them: time, plant, axis, parent (-1 for the main stem), kind
      (0 main stem, 1 tiller, 2 leaf), rank (of a leaf on its parent, 0 for other
      axes), element (index along its axis from 0), category, axis_age,
      internode_age, length, diameter, position (n, 3), main (n, 3; the element's
      main direction), frame (n, 4, 4; columns main, normal, third direction and
      position), bend and twist (radians, recovered from the frames the host sent
      and the plug-in left).
    """

    def __init__(self, run, params, plants):
        self._run = run
        self.params = params
        self.plants = plants
        self.times = tuple(run.times)
        self.elements = run.columns()

    def __len__(self):
        return len(self.elements["time"])

    def __repr__(self):
        return f"<pemlo.GrowResult {len(self)} elements at times {list(self.times)}>"

    def _bytes(self, fmt, title=""):
        return self._run._bytes(fmt, title)


def grow(params_path, plant=None, times=DEFAULT_TIMES, plants=1, plugin=None):
    """Grows the demo plant (or a stand of `plants`) to each time with the plug-in reading `params_path`.

    The plug-in library (default: the one built with this module) is opened and
    started as the host does, and the demo host's pass places every element while
    the plug-in bends, twists and shrinks the leaves. `plant` is None (the built-in
    plant), the path of a plant file, or a dict of plant keys (see
    `pemlo-grow --print-plant`). Times are sorted and repeated ones dropped.
    Raises FileNotFoundError for a missing parameter file, PluginError when the
    plug-in cannot be loaded or cannot use the file, PlantFileError for a bad plant.
    """
    params_path = os.fspath(params_path)
    with open(params_path, "rb"):
        pass
    times = sorted({float(t) for t in times})
    if any(not (t >= 0.0) or t == float("inf") for t in times):
        raise ValueError("a time is a finite number of at least 0")
    if not isinstance(plants, int) or not 1 <= plants <= 1_000_000:
        raise ValueError("plants is a whole number from 1 to 1000000")
    plugin = _default_plugin() if plugin is None else os.fspath(plugin)
    if isinstance(plant, dict):
        with tempfile.TemporaryDirectory() as folder:
            plant_file = os.path.join(folder, "plant.json")
            with open(plant_file, "w") as out:
                json.dump(plant, out)
            run = _pemlo._grow(params_path, plant_file, times, plants, plugin)
    else:
        plant_file = "" if plant is None else os.fspath(plant)
        if plant_file:
            with open(plant_file, "rb"):
                pass
        run = _pemlo._grow(params_path, plant_file, times, plants, plugin)
    return GrowResult(run, params_path, plants)


def _write(result, path, fmt, title=""):
    data = result._bytes(fmt, title)
    with open(path, "wb") as out:
        out.write(data)


def write_csv(result, path):
    """The demo host's element table (elements.csv): one row per element and time, angles in degrees."""
    _write(result, path, "csv")


def write_gltf(result, path):
    """The grown plant as glTF 2.0, one node per time."""
    _write(result, path, "gltf")


def write_obj(result, path):
    """The grown plant as Wavefront OBJ, with its materials in plant.mtl beside it."""
    path = pathlib.Path(path)
    _write(result, path, "obj")
    _write(result, path.with_name("plant.mtl"), "mtl")


def write_svg(result, path, title="Demo plant"):
    """The side and top views at each time, as pemlo-grow draws them."""
    _write(result, path, "svg", title)
