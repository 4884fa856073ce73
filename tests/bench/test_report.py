"""bench/report's ranges and its check of one run's figures against another's."""

import json
import pathlib
import types

import pytest

REPORT = pathlib.Path(__file__).resolve().parents[2] / "bench" / "report"


def load_report():
    """The command as a module (its file has no .py suffix), without running its main()."""
    module = types.ModuleType("bench_report")
    module.__file__ = str(REPORT)
    exec(compile(REPORT.read_text(), str(REPORT), "exec"), module.__dict__)
    return module


report = load_report()


@pytest.mark.parametrize("values, low, high", [
    ([1.0, 1.5, 2.0], 0.5, 4.0),          # pushed out by the factor between lowest and highest
    ([-1.0, 0.0, 1.0], -3.0, 3.0),        # by the distance, where a value is not positive
    ([2.0, 2.0, 2.0], 1.96, 2.04),        # never narrower than 2 % either side of the median
    ([5.0], 4.9, 5.1),
])
def test_stated_range(values, low, high):
    got = report.stated_range(values)
    assert got == pytest.approx((low, high)), f"range of {values}"


def ranged(median, low, high, pattern="%.2f"):
    return {"pattern": pattern, "median": median, "low": low, "high": high, "values": [median]}


@pytest.mark.parametrize("stated, again, status, said", [
    (ranged(2.0, 1.8, 2.2), ranged(2.1, 2.0, 2.2), 0, "1 of 1 figures"),
    (ranged(2.0, 1.8, 2.2), ranged(2.3, 2.2, 2.4), 1, "outside: f: 2.30, outside 1.80-2.20"),
    (ranged(2.0, 1.8, 2.2), ranged(2.204, 2.2, 2.21), 0, "1 of 1"),  # as printed, 2.20 is inside
    ({"exact": "1,234"}, {"exact": "1,234"}, 0, "1 of 1 figures"),
    ({"exact": "1,234"}, {"exact": "1,235"}, 1, "outside: f: 1,235, the page states 1,234"),
])
def test_compare(tmp_path, capsys, stated, again, status, said):
    old, new = tmp_path / "old.json", tmp_path / "new.json"
    old.write_text(json.dumps({"machine": "m", "figures": {"f": stated}}))
    new.write_text(json.dumps({"machine": "m", "figures": {"f": again}}))
    assert report.compare(old, new) == status
    assert said in capsys.readouterr().out


def test_compare_names_figures_not_measured_again(tmp_path, capsys):
    old, new = tmp_path / "old.json", tmp_path / "new.json"
    old.write_text(json.dumps({"machine": "m", "figures": {"f": {"exact": "1"}, "g": {"exact": "2"}}}))
    new.write_text(json.dumps({"machine": "n", "figures": {"f": {"exact": "1"}}}))
    assert report.compare(old, new) == 1
    out = capsys.readouterr().out
    assert "not measured again: g" in out and "measured on another machine" in out


@pytest.mark.parametrize("ys, exponent", [
    ([3.0 * x ** 1.5 for x in (1e4, 1e5, 1e6)], 1.5),  # a power law gives its exponent
    ([7.0, 7.0, 7.0], 0.0),                            # a constant grows with none
])
def test_slope(ys, exponent):
    assert report.slope([1e4, 1e5, 1e6], ys) == pytest.approx(exponent, abs=1e-12)


def light_raw(ratio, peak, dense_intercepted):
    """Light measurements of one run: the floor, the stand on one and on every core, two stands of the scale."""
    stand = {"plants": 20, "faces": 35500, "rays": 1000, "density": 22.2, "build_s": 0.02}
    scale = [{"plants": n, "faces": 1775 * n, "build_s": 0.01 * n, "trace_s": 0.1 * n, "peak": p}
             for n, p in ((6, 20.0), (564, peak))]
    return {"density": {"faces": 35500, "factor": 16, "density": 22.2, "rays": 1000, "dense_rays": 16000,
                        "intercepted": 0.07, "dense_intercepted": dense_intercepted},
            "runs": [{"floor": {"plants": 20, "faces": 35500, "directions": 6, "rays": 100, "segments": 130,
                                "ratio": ratio, "tracer_s": 1.0, "floor_s": ratio},
                      "one": {**stand, "trace_s": 6.0}, "all": {**stand, "trace_s": 0.5}, "scale": scale}]}


@pytest.mark.parametrize("ratio, peak, dense, verdicts", [
    (0.80, 400.0, 0.0701, ["met in every run", "met in every run", "met (the same on every run)"]),
    (0.70, 2100.0, 0.0720, ["**missed**", "**missed**", "**missed**"]),
])
def test_light_goals(ratio, peak, dense, verdicts):
    report.STATED.clear()
    tables = report.light_tables(light_raw(ratio, peak, dense), {"cores": 15})
    rows = tables["light_goals"].splitlines()[2:]
    assert [row.rsplit("|", 2)[1].strip() for row in rows] == verdicts, tables["light_goals"]
    assert "exponent" in tables["light_scale"] and "1.00 |" in tables["light_scale"]  # trace time linear in faces
