# Types of the package pemlo: what `import pemlo` offers.
from ._fit import FitDataError as FitDataError
from ._fit import FitResult as FitResult
from ._fit import fit as fit
from ._grow import FORMATS as FORMATS
from ._grow import KINDS as KINDS
from ._grow import GeometryError as GeometryError
from ._grow import GrowResult as GrowResult
from ._grow import GrowWarning as GrowWarning
from ._grow import OutputError as OutputError
from ._grow import ParameterFileError as ParameterFileError
from ._grow import PlantFileError as PlantFileError
from ._grow import PluginError as PluginError
from ._grow import grow as grow
from ._grow import write_csv as write_csv
from ._grow import write_glb as write_glb
from ._grow import write_gltf as write_gltf
from ._grow import write_html as write_html
from ._grow import write_obj as write_obj
from ._grow import write_outputs as write_outputs
from ._grow import write_ply as write_ply
from ._grow import write_summary as write_summary
from ._grow import write_svg as write_svg
from ._light import LightError as LightError
from ._light import LightResult as LightResult
from ._light import light as light
from ._light import solar_position as solar_position
from ._params import ParameterFileWarning as ParameterFileWarning
from ._params import check as check
from ._params import parse as parse
from ._params import read as read
from ._pemlo import FIELDS as FIELDS
from ._pemlo import GEOM_DIAMETER as GEOM_DIAMETER
from ._pemlo import GEOM_LENGTH as GEOM_LENGTH
from ._pemlo import Params as Params
from ._pemlo import PemloError as PemloError
from ._pemlo import ReadReport as ReadReport
from ._pemlo import Table as Table

__version__: str
__all__ = [
    "FIELDS",
    "FORMATS",
    "FitDataError",
    "FitResult",
    "GEOM_DIAMETER",
    "GEOM_LENGTH",
    "GeometryError",
    "GrowResult",
    "GrowWarning",
    "KINDS",
    "LightError",
    "LightResult",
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
    "write_csv",
    "write_glb",
    "write_gltf",
    "write_html",
    "write_obj",
    "write_outputs",
    "write_ply",
    "write_summary",
    "write_svg",
]
