"""Calibrating the bending law to measured midribs with the calibration tool's core."""

import csv
import io
import json
import math
import numbers
import operator
import os

from . import _pemlo
from ._pemlo import Params

FitDataError = _pemlo.FitDataError


def _threads(threads):
    """A whole number of threads from 0 (numpy's integers too), or a ValueError that says what was given."""
    try:
        count = None if isinstance(threads, bool) else operator.index(threads)
    except TypeError:
        count = None
    if count is None or count < 0:
        raise ValueError(f"threads is a whole number from 0 (0: every core), not {threads!r:.80}")
    return count


def _bound(name, given):
    """bounds[name] as (low, high) numbers, or a ValueError that says what was given."""
    try:
        low, high = given
        return float(low), float(high)
    except (TypeError, ValueError):
        raise ValueError(f"bounds[{name!r}] is a pair (low, high) of numbers, not {given!r:.80}") from None


class FitResult:
    """A calibration: the fitted parameters, their file's text, the report pemlo-fit writes as JSON (`report`)
    and prints (`report_text`), and the plant file of the host's insertion angles by rank (`plant_text`, None
    when the leaves have no whole ranks)."""

    def __init__(self, data, report, report_text="", plant_text=None, group=""):
        self.text = data.decode("utf-8", "surrogateescape")
        self.params = Params._from_bytes(b"<fitted>", data)
        self.report = json.loads(report)
        self.report_text = report_text
        self.plant_text = plant_text
        self.group = group
        self._inputs = ()  # the files the fit read, which write() never replaces

    def _write(self, path, text):
        # Names as bytes: any name os.listdir gives.
        _pemlo._write_files([(os.fsencode(path), text.encode("utf-8", "surrogateescape"))],
                            [os.fsencode(i) for i in self._inputs])

    def write(self, path):
        """Writes the fitted parameter file, as pemlo-fit --out does."""
        self._write(path, self.text)

    def write_json(self, path):
        """Writes the report as JSON, as pemlo-fit --json does."""
        self._write(path, json.dumps(self.report, indent=2) + "\n")

    def write_plant(self, path):
        """Writes the plant file of the host's insertion angles by rank, as pemlo-fit --plant-out does."""
        if self.plant_text is None:
            raise ValueError("the leaves have no rank column of whole ranks from 1: no angles by rank to write")
        self._write(path, self.plant_text)

    def __str__(self):
        return self.report_text

    def __repr__(self):
        search = self.report["search"]
        return (f"<pemlo.FitResult {self.report['choice']['chosen']}, mean squared error "
                f"{search['meanSquaredError']:.3g} over {search['evaluations']} evaluations>")


def _where_pairs(where):
    """`where` as pemlo-fit --where takes it: "COLUMN=VALUE", a list of them, or a dict {column: value}."""
    if where is None:
        return []
    if isinstance(where, dict):
        return [(str(column), str(value)) for column, value in where.items()]
    items = [where] if isinstance(where, str) else list(where)
    pairs = []
    for item in items:
        if not isinstance(item, str) or "=" not in item or item.startswith("="):
            raise ValueError(f"where: COLUMN=VALUE (as pemlo-fit --where), a list of them or a dict, not {item!r}")
        column, value = item.split("=", 1)
        pairs.append((column, value))
    return pairs


def _table_text(data, what):
    """A DataFrame (anything with `columns`) or a dict of equally long arrays as CSV text for the core's reader."""
    if hasattr(data, "columns") and not isinstance(data, dict):
        data = {str(name): list(data[name]) for name in data.columns}
    if not isinstance(data, dict) or not data:
        raise TypeError(f"{what}: a path, a pandas DataFrame or a dict of arrays, not {type(data).__name__}")
    columns = {str(name): list(values) for name, values in data.items()}
    lengths = {len(values) for values in columns.values()}
    if len(lengths) != 1:
        raise ValueError(f"{what}: the columns differ in length ({sorted(lengths)})")

    def field(value):
        # Floats written to round-trip; the reader refuses a NaN with the row it is on.
        if isinstance(value, numbers.Real) and not isinstance(value, (bool, numbers.Integral)):
            value = float(value)
            return repr(value) if math.isfinite(value) else "nan"
        return str(value)

    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow(columns)
    for row in zip(*columns.values()):
        writer.writerow(field(v) for v in row)
    return out.getvalue().encode("utf-8")


def _is_path(data):
    return isinstance(data, (str, bytes, os.PathLike))


def _table_source(table, what):
    """The core's (name, text) for a table: a path read by the core, or a DataFrame or dict as CSV text."""
    if _is_path(table):
        _pemlo._check_input(os.fspath(table), "the table")
        return os.fspath(table), ""
    return f"<{what} table>", _table_text(table, what)


def _base_bytes(base):
    if isinstance(base, Params):
        return base._file_bytes()
    return _pemlo._read_input(os.fspath(base), "the base parameter file")


def fit(midribs, leaves=None, base=None, *, leaf_column="leaf", age_column="age", x_column="x", y_column="y",
        plant_columns=None, where=None, group_by=None, knots=None, knot_count=None, test_fraction=0.0,
        per_leaf=False, elements=30, smooth=1.0, drawing="host", starts=8, threads=0, seed=1, evaluations=10000,
        age_scale=None, age_offset=None, min_zone_elements=3, max_element_turn=30.0, fix=None, bounds=None,
        loss=None, bootstrap=0, validation_folds=3, candidates=(2, 3, 5, 8), losses=("squared", "soft-l1"),
        repeats=1, monotone=None, shape_only=False):
    """Fits the bending law (bendZoneCenter, bendZoneShare, the bendAngle and bendZoneLength tables at age knots)
    to the midribs measured in `midribs`, as pemlo-fit does with the same options.

    midribs, leaves: a CSV file's path, a pandas DataFrame, or a dict of equally long
    arrays (column name to values), the same columns either way. Either table may be
    filtered alone: a leaf of the midribs without a row in `leaves` is left out.
    age_scale, age_offset: the file's knots are age_scale x data age + age_offset, in
    the host clock's unit (pemlo-fit --age-scale, --age-offset).
    min_zone_elements, max_element_turn: the bending zone spans at least that many
    elements, and no element turns by more than that many degrees at any age.
    fix: {entry: value}; bounds: {entry: (low, high)}, for bendZoneCenter,
    bendZoneShare, bendAngle (degrees) and bendZoneLength. monotone: table names
    (bendAngle, bendZoneLength) held from falling with age.
    bootstrap: refits on plants drawn with replacement, for the 5-95 % intervals in
    report["bootstrap"].

    The file written is chosen on `validation_folds` folds of the training plants
    among a straight leaf and the law at each of `candidates` knot counts with each of
    `losses` (pemlo-fit --validation-folds, --candidates, --losses); `knot_count`,
    `knots` or `loss` given make that the only bent candidate, as on the command line;
    validation_folds=0 fits it without a choice. repeats: splits, choices and tests on
    the seeds from `seed`, for the spread of the held-out figures (report["repeats"]).

    leaves: CSV of one row per leaf, joined on `leaf_column`. base: the parameter file
    (a path, or Params) giving every entry that is not fitted; default the shipped
    example. plant_columns: the columns whose values make a plant's key (default
    "plant" where there is one). where: "COLUMN=VALUE", a list of them, or a dict
    {column: value}: keeps only the leaves that have those values. group_by: a column
    name or a list of them: one fit per value (joined by "/"), as pemlo-fit --group-by.
    knots: ages of the table breakpoints. test_fraction: share of the plants held out.

    Returns a FitResult (a dict {group value: FitResult} with group_by): `params`
    (pemlo.Params), `text` (the fitted file), `report` (pemlo-fit's JSON report as a
    dict), `report_text` (the text report pemlo-fit prints; also str(result)),
    write(), write_json() and write_plant() for --out, --json and --plant-out. Raises
    FitDataError for data that cannot be fitted (the message names the file and row),
    FileNotFoundError for a missing file, ValueError for options out of range.
    """
    if drawing not in ("host", "plain"):
        raise ValueError("drawing is 'host' or 'plain'")
    if loss not in (None, "squared", "soft-l1"):
        raise ValueError("loss is 'squared' or 'soft-l1'")
    source = _pemlo._MidribSource()
    source.midribs, source.midribs_text = _table_source(midribs, "midribs")
    if leaves is None:
        source.leaves = ""
    else:
        source.leaves, source.leaves_text = _table_source(leaves, "leaves")
    source.only_joined = leaves is not None
    columns = _pemlo._MidribColumns()
    columns.leaf, columns.age, columns.x, columns.y = leaf_column, age_column, x_column, y_column
    if plant_columns is not None:
        columns.plant = [plant_columns] if isinstance(plant_columns, str) else list(plant_columns)
        columns.plant_required = True
    if group_by is not None:
        columns.group = [group_by] if isinstance(group_by, str) else list(group_by)
        if not columns.group or any(not c for c in columns.group):
            raise ValueError("group_by: one or more column names")
    source.columns = columns
    source.where = _where_pairs(where)

    options = _pemlo._CalibrationOptions()
    options.base_parameters = _base_bytes(_pemlo.EXAMPLE_PARAMS if base is None else base)
    options.knots = [] if knots is None else [float(k) for k in knots]
    options.knot_count = 5 if knot_count is None else knot_count
    options.candidate_knot_counts = [int(k) for k in candidates] if knot_count is None else [knot_count]
    options.candidate_losses = list(losses) if loss is None else [loss]
    options.validation_folds = validation_folds
    options.repeats = repeats
    options.search_at_host_angles = not shape_only
    options.monotone = [] if monotone is None else ([monotone] if isinstance(monotone, str) else list(monotone))
    for name in options.monotone:
        if name not in ("bendAngle", "bendZoneLength"):
            raise ValueError(f"monotone: bendAngle or bendZoneLength, not {name!r}")
    options.test_fraction = test_fraction
    options.per_leaf = per_leaf
    options.elements = elements
    options.smooth = smooth
    options.host_drawing = drawing == "host"
    options.starts = starts
    options.threads = _threads(threads)
    options.seed = seed
    options.evaluations = evaluations
    if age_scale is not None or age_offset is not None:
        options.age_mapping = (1.0 if age_scale is None else float(age_scale),
                               0.0 if age_offset is None else float(age_offset), True)
    options.min_zone_elements = min_zone_elements
    options.max_element_turn = max_element_turn
    ranges = [(str(name), float(value), float(value)) for name, value in (fix or {}).items()]
    ranges += [(str(name), *_bound(name, given)) for name, given in (bounds or {}).items()]
    options.ranges = ranges
    options.soft_l1 = loss == "soft-l1"
    options.bootstrap = bootstrap
    base_path = () if base is None or isinstance(base, Params) else (os.fspath(base),)
    inputs = [p for p, text in ((source.midribs, midribs), (source.leaves, leaves)) if p and _is_path(text)]
    results = {}
    for group, data, report, text, plant in _pemlo._fit(source, options):
        result = FitResult(data, report, text, plant, group)
        result._inputs = tuple(inputs) + base_path
        results[group] = result
    return results if group_by is not None else results[""]


def _midrib(self, ages, elements=30, insertion=50.0, length=1.0, *, from_axis=None):
    """The midrib of a leaf of length `length` cut into `elements` elements at each axis age in `ages`, as the
    host draws it from its base at `insertion` degrees above the horizontal (+x), or, with `from_axis` given,
    at that many degrees from the axis of a vertical stem (the plant file's leaf.insertion_angle and the
    convention of pemlo-fit's report: 90 - insertion), in its plane with y up:
    an array of shape (len(ages), elements + 1, 2), or (elements + 1, 2) for one age. The same drawing
    (model/HostMidrib) that pemlo-fit fits and pemlo-check's warnings use.
    """
    if from_axis is not None:
        insertion = 90.0 - float(from_axis)
    one = isinstance(ages, numbers.Real)
    points = _pemlo._midrib(self, [float(ages)] if one else [float(a) for a in ages], int(elements), float(length),
                            float(insertion))
    return points[0] if one else points


Params.midrib = _midrib
