"""Pemlo from Python: the plug-in's own parameter reader, laws and checker, and the demo host's plants.

    import pemlo
    params = pemlo.read("examples/pemlo.param")
    params.bending(position, elem_length, axis_length, age)   # numpy arrays, broadcast
    params.set_table("bendAngle", [0, 20, 60], degrees=[0, 45, 90])
    pemlo.check("examples/pemlo.param")                        # the checker's findings
    run = pemlo.grow(params, times=[35, 70])                   # the demo plant, element by element
    run.to_pandas()                                            # elements.csv as a DataFrame
    pemlo.light(run, sun=(60, 180)).plants                     # the light each plant intercepts
    pemlo.fit("midribs.csv").params                            # the bending law fitted to measured leaves

Every number comes from the project's C++ code; nothing is computed a second time here.
"""

from ._pemlo import FIELDS, GEOM_DIAMETER, GEOM_LENGTH, Params, PemloError, ReadReport, Table
from ._params import ParameterFileWarning, check, parse, read
from . import _grow
from ._fit import FitDataError, FitResult, fit
from ._grow import (FORMATS, KINDS, GeometryError, GrowResult, GrowWarning, OutputError, ParameterFileError,
                    PlantFileError, PluginError, grow, write_outputs)
from ._light import LightError, LightResult, light, solar_position

globals().update(_grow.WRITERS)

__version__ = _pemlo.VERSION

# The classes made in the extension, shown under the package that offers them.
for _made_here in (Params, PemloError, PluginError, ParameterFileError, PlantFileError, GeometryError, OutputError,
                   LightError, FitDataError):
    _made_here.__module__ = __name__
del _made_here

__all__ = [
    "FIELDS",
    "FORMATS",
    "FitDataError",
    "FitResult",
    "GEOM_DIAMETER",
    "GEOM_LENGTH",
    "KINDS",
    "LightError",
    "LightResult",
    "GeometryError",
    "GrowResult",
    "GrowWarning",
    "OutputError",
    "ParameterFileError",
    "ParameterFileWarning",
    "Params",
    "PemloError",
    "PlantFileError",
    "PluginError",
    "ReadReport",
    "Table",
    "check",
    "fit",
    "grow",
    "light",
    "parse",
    "read",
    "solar_position",
    "write_outputs",
    *_grow.WRITERS,
]
