"""Reading, writing and checking parameter files."""

import json
import os
import re
import warnings

from . import _pemlo
from ._pemlo import Params


class ParameterFileWarning(UserWarning):
    """The plug-in could not read the whole file; the message is its own diagnostic line."""


def read(path):
    """The parameters the plug-in holds after reading `path`, with the read report.

    A file that cannot be opened raises the usual OSError (FileNotFoundError, ...);
    so does a folder, a device or a file larger than 64 MiB, as the tools refuse them.
    A file the plug-in reads only in part is still read, as the plug-in reads it:
    `params.report` says where and why it stopped, and a ParameterFileWarning
    carries the plug-in's line.
    """
    path = os.fspath(path)
    data = _pemlo._read_input(os.fsencode(path), "the parameter file")  # bytes: any name os.listdir gives
    params = Params._from_bytes(os.fsencode(path), data)
    if params.report.message:
        warnings.warn(ParameterFileWarning(params.report.message), stacklevel=2)
    return params


def parse(text, name=""):
    """The parameters the plug-in holds after reading `text` (str or bytes), as read() gives them for a file.

    `name` stands for the file in the read report's message and in `params.path`.
    """
    data = text.encode("utf-8", "surrogateescape") if isinstance(text, str) else bytes(text)
    params = Params._from_bytes(os.fsencode(name), data)
    if params.report.message:
        warnings.warn(ParameterFileWarning(params.report.message), stacklevel=2)
    return params


def check(path, plant=None):
    """The checker's findings on `path`: a list of dicts with level, entry, field, label, line, column and message.

    The same findings as `pemlo-check --json [--plant PLANT]` lists; entry, field,
    label, line and column are None where they do not apply. `path` may also be a
    pemlo.Params: the checker then reads the file it would write (`params.text()`),
    with nothing written. The leaf range is held against the plant file `plant`
    (default: pemlo-grow's own plant). A parameter file that cannot be opened is an
    error finding, as the checker reports it, not an exception, and so is a
    pemlo.Params holding a value no file can hold (NaN, an infinity); a plant file
    that cannot be used raises PlantFileError.
    """
    plant_path = b"" if plant is None else os.fsencode(os.fspath(plant))
    if isinstance(path, Params):
        name = path.path or "parameters in memory"
        try:
            data = path._file_bytes()
        except ValueError as error:
            return [_unwritable_finding(path, error)]
        report = json.loads(_pemlo._check_json(os.fsencode(name), plant_path, data))
    else:
        report = json.loads(_pemlo._check_json(os.fsencode(os.fspath(path)), plant_path))
    return report["findings"]


def _unwritable_finding(params, error):
    """The error finding for parameters that no file can hold, named by the entry the message names."""
    match = re.search(r"\(entry (\d+)\)", str(error))
    entry = int(match.group(1)) if match else None
    field = _pemlo.FIELDS[entry - 1] if entry else None
    label = (params.labels[entry - 1] or None) if entry else None
    return {"level": "error", "entry": entry, "field": field, "label": label, "line": None, "column": None,
            "message": f"no parameter file can hold these parameters: {error}"}


def _text(self):
    """The parameter file's text, which the plug-in reads back to the same bits.

    Raises ValueError for a value that no parameter file can hold (not finite).
    """
    return self._file_bytes().decode("utf-8", "surrogateescape")


def _write(self, path):
    """Writes the parameter file to `path`, whole or not at all; the plug-in reads it back to the same bits.

    Refused (pemlo.OutputError, an OSError) where `path` is a device, a pipe or a folder.
    """
    _pemlo._write_files([(os.fsencode(path), self._file_bytes())], [])  # bytes: any name os.listdir gives


def _repr(self):
    source = repr(self.path) if self.path else "in memory"
    return f"<pemlo.Params {source}, read: {self.report.stop}>"


def _as_dict(self):
    """Every field by name: integers, floats, and Table(ages, values) for the tables."""
    return {name: getattr(self, name) for name in _pemlo.FIELDS}


Params.text = _text
Params.write = _write
Params.__repr__ = _repr
Params.as_dict = _as_dict
