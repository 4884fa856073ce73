# Types of the light a grown stand intercepts.
from typing import Any

import numpy as np
from numpy.typing import NDArray

from ._grow import GrowResult
from ._pemlo import DEFAULT_REFLECTANCE, DEFAULT_SKY_DIRECTIONS, DEFAULT_TRANSMITTANCE
from ._pemlo import LightError as LightError
from ._pemlo import solar_position as solar_position

RADIANCES: tuple[str, ...]
SUN_BY_ANGLES: tuple[str, ...]
SUN_BY_PLACE: tuple[str, ...]
INT_RANGE: tuple[int, int]

_Number = float | np.floating[Any] | np.integer[Any]
# None (the sky alone), (elevation, azimuth) in degrees, or a dict of elevation and
# azimuth or of latitude, day and hour.
_Sun = tuple[_Number, _Number] | dict[str, _Number] | None

class LightResult:
    time: float
    options: dict[str, Any]
    plot: dict[str, Any]
    canopy: dict[str, Any]
    arrays: dict[str, dict[str, NDArray[Any]]]
    def __init__(self, lit: Any, options: dict[str, Any]) -> None: ...
    # pandas.DataFrames (pandas is imported when one is first asked for).
    @property
    def faces(self) -> Any: ...
    @property
    def elements(self) -> Any: ...
    @property
    def plants(self) -> Any: ...
    @property
    def leaf_ranks(self) -> Any: ...
    @property
    def leaves(self) -> Any: ...

def light(
    run: GrowResult,
    time: _Number | None = None,
    sun: _Sun = None,
    sky: int = ...,
    radiance: str = "overcast",
    direct_share: _Number = 0.5,
    scattering: int = 0,
    ray_density: _Number | None = None,
    periodic: bool | np.bool_ = True,
    seed: int = 1,
    threads: int = 0,
    reflectance: _Number = ...,
    transmittance: _Number = ...,
) -> LightResult: ...
