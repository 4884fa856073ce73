"""Pemlo from Python: the plug-in's own parameter reader, laws and checker, and the demo host's plants.

    import pemlo
    params = pemlo.read("examples/pemlo.param")
    params.bending(position, elem_length, axis_length, age)   # numpy arrays, broadcast
    pemlo.check("examples/pemlo.param")                        # the checker's findings
    run = pemlo.grow("examples/pemlo.param", times=[35, 70])  # the demo plant, element by element
    pemlo.fit("midribs.csv").params                            # the bending law fitted to measured leaves

Every number comes from the project's C++ code; nothing is computed a second time here.
"""

from ._pemlo import FIELDS, GEOM_DIAMETER, GEOM_LENGTH, Params, ReadReport, Table
from ._pemlo import VERSION as __version__  # the project's version, as the tools' --version gives it
from ._params import ParameterFileWarning, check, read
from . import _grow
from ._fit import FitDataError, FitResult, fit
from ._grow import (FORMATS, KINDS, GeometryError, GrowResult, GrowWarning, OutputError, ParameterFileError,
                    PlantFileError, PluginError, grow, write_outputs)

globals().update(_grow.WRITERS)

__all__ = [
    "FIELDS",
    "FORMATS",
    "FitDataError",
    "FitResult",
    "GEOM_DIAMETER",
    "GEOM_LENGTH",
    "KINDS",
    "GeometryError",
    "GrowResult",
    "GrowWarning",
    "OutputError",
    "ParameterFileError",
    "ParameterFileWarning",
    "Params",
    "PlantFileError",
    "PluginError",
    "ReadReport",
    "Table",
    "check",
    "fit",
    "grow",
    "read",
    "write_outputs",
    *_grow.WRITERS,
]
