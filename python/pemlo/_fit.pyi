# Types of calibrating the bending law to measured midribs.
from collections.abc import Iterable, Mapping, Sequence
from typing import Any, Literal, overload

import numpy as np

from ._pemlo import FitDataError as FitDataError
from ._pemlo import Params, _Path

# A CSV file's path, a pandas DataFrame or a dict of equally long arrays.
_Table = _Path | Mapping[str, Any] | Any
_Number = float | np.floating[Any] | np.integer[Any]

class FitResult:
    text: str
    params: Params
    report: dict[str, Any]
    report_text: str
    plant_text: str | None
    group: str
    def __init__(
        self, data: bytes, report: str | bytes, report_text: str = "", plant_text: str | None = None, group: str = ""
    ) -> None: ...
    def write(self, path: _Path) -> None: ...
    def write_json(self, path: _Path) -> None: ...
    def write_plant(self, path: _Path) -> None: ...

@overload
def fit(
    midribs: _Table,
    leaves: _Table | None = None,
    base: _Path | Params | None = None,
    *,
    leaf_column: str = "leaf",
    age_column: str = "age",
    x_column: str = "x",
    y_column: str = "y",
    plant_columns: str | Sequence[str] | None = None,
    where: str | Sequence[str] | Mapping[str, Any] | None = None,
    group_by: None = None,
    knots: Iterable[_Number] | None = None,
    knot_count: int | None = None,
    test_fraction: float = 0.0,
    per_leaf: bool = False,
    elements: int = 30,
    smooth: float = 1.0,
    drawing: Literal["host", "plain"] = "host",
    starts: int = 8,
    threads: int = 0,
    seed: int = 1,
    evaluations: int = 10000,
    age_scale: _Number | None = None,
    age_offset: _Number | None = None,
    min_zone_elements: int = 3,
    max_element_turn: float = 30.0,
    fix: Mapping[str, _Number] | None = None,
    bounds: Mapping[str, tuple[_Number, _Number]] | None = None,
    loss: Literal["squared", "soft-l1"] | None = None,
    bootstrap: int = 0,
    validation_folds: int = 3,
    candidates: Iterable[int] = (2, 3, 5, 8),
    losses: Iterable[Literal["squared", "soft-l1"]] = ("squared", "soft-l1"),
    repeats: int = 1,
    monotone: str | Sequence[str] | None = None,
    shape_only: bool = False,
) -> FitResult: ...
@overload
def fit(
    midribs: _Table,
    leaves: _Table | None = None,
    base: _Path | Params | None = None,
    *,
    leaf_column: str = "leaf",
    age_column: str = "age",
    x_column: str = "x",
    y_column: str = "y",
    plant_columns: str | Sequence[str] | None = None,
    where: str | Sequence[str] | Mapping[str, Any] | None = None,
    group_by: str | Sequence[str],
    knots: Iterable[_Number] | None = None,
    knot_count: int | None = None,
    test_fraction: float = 0.0,
    per_leaf: bool = False,
    elements: int = 30,
    smooth: float = 1.0,
    drawing: Literal["host", "plain"] = "host",
    starts: int = 8,
    threads: int = 0,
    seed: int = 1,
    evaluations: int = 10000,
    age_scale: _Number | None = None,
    age_offset: _Number | None = None,
    min_zone_elements: int = 3,
    max_element_turn: float = 30.0,
    fix: Mapping[str, _Number] | None = None,
    bounds: Mapping[str, tuple[_Number, _Number]] | None = None,
    loss: Literal["squared", "soft-l1"] | None = None,
    bootstrap: int = 0,
    validation_folds: int = 3,
    candidates: Iterable[int] = (2, 3, 5, 8),
    losses: Iterable[Literal["squared", "soft-l1"]] = ("squared", "soft-l1"),
    repeats: int = 1,
    monotone: str | Sequence[str] | None = None,
    shape_only: bool = False,
) -> dict[str, FitResult]: ...
