"""Calibrating the bending law to measured midribs with the calibration tool's core."""

import json
import os

from . import _pemlo
from ._pemlo import Params

FitDataError = _pemlo.FitDataError


class FitResult:
    """A calibration: the fitted parameters, their file's text, and the report pemlo-fit writes as JSON."""

    def __init__(self, data, report):
        self.text = data.decode("utf-8", "surrogateescape")
        self.params = Params._from_bytes(b"<fitted>", data)
        self.report = json.loads(report)
        self._inputs = ()  # the files the fit read, which write() never replaces

    def write(self, path):
        """Writes the fitted parameter file, as pemlo-fit --out does."""
        _pemlo._write_files([(os.fspath(path), self.text.encode("utf-8", "surrogateescape"))], list(self._inputs))

    def __repr__(self):
        search = self.report["search"]
        return f"<pemlo.FitResult mean squared error {search['meanSquaredError']:.3g} over {search['evaluations']} evaluations>"


def _base_bytes(base):
    if isinstance(base, Params):
        return base._file_bytes()
    return _pemlo._read_input(os.fspath(base), "the base parameter file")


def fit(midribs, leaves=None, base=None, *, leaf_column="leaf", age_column="age", x_column="x", y_column="y",
        plant_columns=None, where=None, knots=None, knot_count=5, test_fraction=0.0, per_leaf=False, elements=30,
        smooth=1.0, drawing="host", starts=8, threads=0, seed=1, evaluations=10000):
    """Fits the bending law (bendZoneCenter, bendZoneShare, the bendAngle and bendZoneLength tables at age knots)
    to the midribs measured in the CSV file `midribs`, as pemlo-fit does with the same options.

    leaves: CSV of one row per leaf, joined on `leaf_column`. base: the parameter file
    (a path, or Params) giving every entry that is not fitted; default the shipped
    example. plant_columns: the columns whose values make a plant's key (default
    "plant" where there is one). where: {column: value} keeps only the leaves that
    have those values. knots: ages of the table breakpoints (default: `knot_count`
    spread over the data). test_fraction: share of the plants held out.

    Returns a FitResult: `params` (pemlo.Params), `text` (the fitted file) and
    `report` (pemlo-fit's JSON report as a dict). Raises FitDataError for data that
    cannot be fitted (the message names the file and row), FileNotFoundError for a
    missing file, ValueError for options out of range.
    """
    if drawing not in ("host", "plain"):
        raise ValueError("drawing is 'host' or 'plain'")
    for path in (midribs, leaves):
        if path is not None:
            _pemlo._check_input(os.fspath(path), "the table")
    source = _pemlo._MidribSource()
    source.midribs = os.fspath(midribs)
    source.leaves = "" if leaves is None else os.fspath(leaves)
    columns = _pemlo._MidribColumns()
    columns.leaf, columns.age, columns.x, columns.y = leaf_column, age_column, x_column, y_column
    if plant_columns is not None:
        columns.plant = [plant_columns] if isinstance(plant_columns, str) else list(plant_columns)
        columns.plant_required = True
    source.columns = columns
    source.where = list((where or {}).items())

    options = _pemlo._CalibrationOptions()
    options.base_parameters = _base_bytes(_pemlo.EXAMPLE_PARAMS if base is None else base)
    options.knots = [] if knots is None else [float(k) for k in knots]
    options.knot_count = knot_count
    options.test_fraction = test_fraction
    options.per_leaf = per_leaf
    options.elements = elements
    options.smooth = smooth
    options.host_drawing = drawing == "host"
    options.starts = starts
    options.threads = threads
    options.seed = seed
    options.evaluations = evaluations
    result = FitResult(*_pemlo._fit(source, options))
    base_path = () if base is None or isinstance(base, Params) else (os.fspath(base),)
    result._inputs = tuple(p for p in (source.midribs, source.leaves) if p) + base_path
    return result
