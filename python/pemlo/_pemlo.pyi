# Types of the extension module: the plug-in's parameters, their tables and pemlo's errors.
import os
from typing import Any, ClassVar, Literal, NamedTuple, overload, type_check_only

import numpy as np
from numpy.typing import ArrayLike, NDArray

_Path = str | bytes | os.PathLike[str] | os.PathLike[bytes]
_Float = float | np.floating[Any] | np.integer[Any]
_Whole = int | np.integer[Any]
# What a table field takes: a Table, (ages, values) or an array of shape (n, 2).
_TableValue = Table | tuple[ArrayLike, ArrayLike] | ArrayLike

VERSION: str
BUILT_PLUGIN: str
EXAMPLE_PARAMS: str
FIELDS: tuple[str, ...]
GEOM_LENGTH: int
GEOM_DIAMETER: int
FORMATS: tuple[tuple[str, tuple[str, ...], str], ...]
MAX_ELEMENT_ROWS: int
DEFAULT_TIMES: tuple[float, ...]
DEFAULT_SKY_DIRECTIONS: int
DEFAULT_REFLECTANCE: float
DEFAULT_TRANSMITTANCE: float
GAP_ZENITH_ANGLES: list[float]

class PemloError(Exception): ...
class PluginError(PemloError, RuntimeError): ...
class ParameterFileError(PemloError, ValueError): ...
class PlantFileError(PemloError, ValueError): ...
class GeometryError(PemloError, ArithmeticError): ...
class OutputError(PemloError, OSError): ...
class LightError(PemloError, ValueError): ...
class FitDataError(PemloError, ValueError): ...

class Table(NamedTuple):
    ages: NDArray[np.float32]
    values: NDArray[np.float32]

class ReadReport(NamedTuple):
    stop: str
    entry: int
    field: str | None
    line: int | None
    word: str
    message: str
    entries_read: int

# A table field: read as a Table, assigned a Table, (ages, values) or an (n, 2) array.
@type_check_only
class _TableField:
    @overload
    def __get__(self, instance: None, owner: type[Any]) -> _TableField: ...
    @overload
    def __get__(self, instance: Params, owner: type[Any]) -> Table: ...
    def __set__(self, instance: Params, value: _TableValue) -> None: ...

class Params:
    def __init__(self) -> None: ...
    @property
    def path(self) -> str: ...
    @property
    def report(self) -> ReadReport: ...
    @property
    def labels(self) -> tuple[str, ...]: ...
    def copy(self) -> Params: ...
    def __copy__(self) -> Params: ...
    def __deepcopy__(self, memo: object, /) -> Params: ...
    def __eq__(self, other: object) -> bool: ...
    __hash__: ClassVar[None]  # type: ignore[assignment]
    def __getstate__(self) -> tuple[Any, ...]: ...
    def __setstate__(self, state: tuple[Any, ...], /) -> None: ...
    # The fields, in the file's order: categories (int), numbers (float) and tables.
    leafMaxCategory: _Whole
    leafMinCategory: _Whole
    bendZoneCenter: _Float
    bendZoneShare: _Float
    bendAngle: _TableField
    bendZoneLength: _TableField
    torsionAngle: _TableField
    torsionStart: _Float
    torsionPeak: _Float
    tillerMaxCategory: _Whole
    tillerMinCategory: _Whole
    tillerAngle: _TableField
    tillerValue: _TableField
    shrinkStart: _Float
    shrinkDuration: _Float
    diamShrinkRatio: _Float
    lengthShrinkRatio: _Float
    # The laws and look-ups: a number for numbers, an array (float32) where any argument is one.
    @overload
    def bending(self, position: float, elem_length: float, axis_length: float, age: float) -> float: ...  # type: ignore[misc]
    @overload
    def bending(
        self, position: ArrayLike, elem_length: ArrayLike, axis_length: ArrayLike, age: ArrayLike
    ) -> NDArray[np.float32]: ...
    @overload
    def torsion(self, position: float, elem_length: float, axis_length: float, age: float) -> float: ...  # type: ignore[misc]
    @overload
    def torsion(
        self, position: ArrayLike, elem_length: ArrayLike, axis_length: ArrayLike, age: ArrayLike
    ) -> NDArray[np.float32]: ...
    @overload
    def table(self, name: str, ages: float) -> float: ...  # type: ignore[misc]
    @overload
    def table(self, name: str, ages: ArrayLike) -> NDArray[np.float32]: ...
    @overload
    def shrink(self, kind: Literal["length", "diameter"] | int, age: float, value: float) -> float: ...  # type: ignore[misc]
    @overload
    def shrink(self, kind: Literal["length", "diameter"] | int, age: ArrayLike, value: ArrayLike) -> NDArray[np.float64]: ...
    def set_table(
        self,
        name: str,
        ages: ArrayLike,
        values: ArrayLike | None = None,
        *,
        degrees: ArrayLike | None = None,
        radians: ArrayLike | None = None,
    ) -> None: ...
    def to_dict(self) -> dict[str, NDArray[Any]]: ...
    # Added by the package's Python layer.
    def text(self) -> str: ...
    def write(self, path: _Path) -> None: ...
    def as_dict(self) -> dict[str, int | float | Table]: ...
    def midrib(
        self,
        ages: ArrayLike,
        elements: int = 30,
        insertion: float = 50.0,
        length: float = 1.0,
        *,
        from_axis: float | None = None,
    ) -> NDArray[np.float64]: ...

def solar_position(latitude: float, day: float, hour: float) -> tuple[float, float]: ...
