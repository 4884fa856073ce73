"""A client of pemlo as a user writes one, checked by mypy --strict against the package's stubs.

Each line marked `# type: ignore[...]` is a use the stubs must refuse: mypy runs with
--warn-unused-ignores, so a stub that lets one through fails the check.
"""

import pathlib

import numpy as np
from numpy.typing import NDArray

import pemlo


def parameters(path: pathlib.Path) -> pemlo.Params:
    params = pemlo.read(path)
    params.set_table("bendAngle", [0, 20, 60], degrees=[0, 45, 90])
    params.bendAngle = (np.array([0.0, 10.0]), [0.1, 0.2])
    params.bendZoneCenter = 0.4
    params.leafMinCategory = np.int64(2)
    table: pemlo.Table = params.torsionAngle
    ages: NDArray[np.float32] = table.ages
    assert ages.dtype == np.float32
    report: pemlo.ReadReport = params.report
    line: int | None = report.line
    assert line is None or line > 0
    return params.copy()


def laws(params: pemlo.Params) -> float:
    angles: NDArray[np.float32] = params.bending(np.linspace(0, 1, 5), 0.1, 1.0, 20.0)
    one: float = params.torsion(0.5, 0.1, 1.0, 20.0)
    looked_up: float = params.table("bendAngle", 10.0)
    shrunk: NDArray[np.float64] = params.shrink("length", [1.0, 2.0], 3.0)
    return float(angles.sum()) + one + looked_up + float(shrunk[0])


def findings(params: pemlo.Params) -> list[str]:
    return [f["message"] for f in pemlo.check(params) if f["level"] == "error"]


def run(params: pemlo.Params, folder: pathlib.Path) -> str:
    result: pemlo.GrowResult = pemlo.grow(params, times=[20, 35.0], plants=2)
    written: list[str] = pemlo.write_outputs(result, folder, ["svg", "csv"])
    lit: pemlo.LightResult = pemlo.light(result, sun=(60, 180))
    elevation, azimuth = pemlo.solar_position(45.0, 172, 12.0)
    return pemlo.write_glb(result, folder / "plant.glb") + written[0] + str(lit.canopy) + str(elevation + azimuth)


def calibration(midribs: pathlib.Path) -> pemlo.Params:
    one: pemlo.FitResult = pemlo.fit(midribs, knot_count=3)
    by_group: dict[str, pemlo.FitResult] = pemlo.fit(midribs, group_by="cultivar")
    return by_group["a"].params if by_group else one.params


def errors() -> None:
    try:
        pemlo.read("missing.param")
    except pemlo.PemloError as error:
        base: Exception = error
        assert base
    assert issubclass(pemlo.ParameterFileError, pemlo.PemloError)


def refused(params: pemlo.Params) -> None:
    pemlo.read(3)  # type: ignore[arg-type]
    params.bendZoneCenter = "0.4"  # type: ignore[assignment]
    params.leafMinCategory = 1.5  # type: ignore[assignment]
    pemlo.grow(params, plants="2")  # type: ignore[arg-type]
    pemlo.fit("midribs.csv", drawing="curved")  # type: ignore[call-overload]
    result: pemlo.FitResult = pemlo.fit("midribs.csv", group_by="cultivar")  # type: ignore[assignment]
    params.no_such_field  # type: ignore[attr-defined]
    pemlo.light(pemlo.grow(params), periodic="yes")  # type: ignore[arg-type]
    assert result
