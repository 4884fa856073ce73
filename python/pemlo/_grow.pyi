# Types of growing the demo plant and writing what grew.
from collections.abc import Callable, Iterable
from typing import Any, SupportsIndex

import numpy as np
from numpy.typing import NDArray

from ._light import LightResult
from ._pemlo import GeometryError as GeometryError
from ._pemlo import OutputError as OutputError
from ._pemlo import ParameterFileError as ParameterFileError
from ._pemlo import Params, _Path
from ._pemlo import PlantFileError as PlantFileError
from ._pemlo import PluginError as PluginError

DEFAULT_TIMES: tuple[float, ...]
KINDS: tuple[str, str, str]
FORMATS: tuple[tuple[str, tuple[str, ...], str], ...]
LARGEST_TIME: float
WRITERS: dict[str, Callable[..., str]]

class GrowWarning(UserWarning): ...

class GrowResult:
    params: str
    plants: int
    times: tuple[float, ...]
    elements: dict[str, NDArray[Any]]
    summary: dict[str, Any]
    units: dict[str, Any]
    warnings: tuple[str, ...]
    log: str
    def __init__(self, run: Any, params: str, plants: int, plant: str | None = None) -> None: ...
    @property
    def title(self) -> str: ...
    def to_dict(self) -> dict[str, NDArray[Any]]: ...
    # A pandas.DataFrame (pandas is imported when asked for).
    def to_pandas(self) -> Any: ...
    def canopy(self, layers: SupportsIndex = 10, light: LightResult | None = None) -> list[dict[str, Any]]: ...
    def canopy_table(self, layers: SupportsIndex = 10, light: LightResult | None = None) -> Any: ...
    def __len__(self) -> int: ...

def grow(
    params: Params | _Path,
    plant: _Path | dict[str, Any] | None = None,
    times: Iterable[float | np.floating[Any] | np.integer[Any]] = ...,
    plants: SupportsIndex = 1,
    plugin: _Path | None = None,
    max_elements: int = ...,
) -> GrowResult: ...
def write_outputs(result: GrowResult, folder: _Path, formats: Iterable[str] = ...) -> list[str]: ...

# One writer per format of FORMATS; each returns the path written.
def write_svg(result: GrowResult, path: _Path, title: str | None = None) -> str: ...
def write_gltf(result: GrowResult, path: _Path, title: str | None = None) -> str: ...
def write_glb(result: GrowResult, path: _Path, title: str | None = None) -> str: ...
def write_obj(result: GrowResult, path: _Path, title: str | None = None) -> str: ...
def write_ply(result: GrowResult, path: _Path, title: str | None = None) -> str: ...
def write_csv(result: GrowResult, path: _Path, title: str | None = None) -> str: ...
def write_summary(result: GrowResult, path: _Path, title: str | None = None) -> str: ...
def write_html(result: GrowResult, path: _Path, title: str | None = None) -> str: ...
