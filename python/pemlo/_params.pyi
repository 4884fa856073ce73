# Types of reading, writing and checking parameter files.
from typing import TypedDict, type_check_only

from ._pemlo import Params, _Path

class ParameterFileWarning(UserWarning): ...

@type_check_only
class _Finding(TypedDict):
    level: str
    entry: int | None
    field: str | None
    label: str | None
    line: int | None
    column: int | None
    message: str

def read(path: _Path) -> Params: ...
def parse(text: str | bytes, name: str = "") -> Params: ...
def check(path: _Path | Params, plant: _Path | None = None) -> list[_Finding]: ...
