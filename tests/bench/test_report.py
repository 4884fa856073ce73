"""bench/report's spreads, its goals and its check of one run's figures against another's."""

import json
import pathlib
import subprocess
import sys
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


@pytest.mark.parametrize("values, pattern, runs, text", [
    ([1.2, 1.0, 1.5, 1.1, 1.3], "%.2f", 5, "1.20 (1.00–1.50)"),  # the runs' own lowest and highest, not widened
    ([2.0, 2.0, 2.0], "%.1f", 3, "2.0 (2.0–2.0)"),
    ([-0.5, 0.25, 1.0], "%.2f", 3, "0.25 (-0.50–1.00)"),
    ([3.0, 4.0], "%.1f", 7, "3.5 (3.0–4.0, 2 runs)"),          # a figure of fewer runs than the page says so
    ([5.0], "%.1f", 1, "5.0"),
])
def test_spread_states_median_and_lowest_highest(values, pattern, runs, text):
    assert report.spread_text(values, pattern, runs) == text


@pytest.mark.parametrize("values, ratio", [
    ([1.0, 1.2, 1.3], 1.3),
    ([2.0], None),         # one run has no spread
    ([-1.0, 1.0], None),   # nor a figure that is not positive
])
def test_high_over_low(values, ratio):
    got = report.high_over_low(values)
    assert got == (None if ratio is None else pytest.approx(ratio))


def test_spread_summary_names_the_figures_wider_than_the_goal():
    figures = {"time a / b": {"values": [1.0, 1.1]}, "time c / d": {"values": [1.0, 2.0]},
               "grow 1 peak": {"values": [100.0, 140.0]}, "instructions a": {"exact": "12"}}
    median, timed, wide = report.spread_summary(figures)
    assert (median, timed) == (pytest.approx(1.55), 2)  # the two time ratios
    assert [k for _, k in wide] == ["time c / d", "grow 1 peak"]  # widest first, any machine-bound figure


def ranged(median, low, high, pattern="%.2f"):
    return {"pattern": pattern, "median": median, "low": low, "high": high, "values": [low, median, high]}


def compared(tmp_path, stated, again, machines=("m", "m")):
    old, new = tmp_path / "old.json", tmp_path / "new.json"
    old.write_text(json.dumps({"machine": machines[0], "figures": stated}))
    new.write_text(json.dumps({"machine": machines[1], "figures": again}))
    return report.compare(old, new)


@pytest.mark.parametrize("stated, again, status, said", [
    (ranged(2.0, 1.8, 2.2), ranged(2.1, 2.0, 2.2), 0, "1 of 1 figures"),
    (ranged(2.0, 1.8, 2.2), ranged(2.3, 2.2, 2.4), 1, "outside: f: 2.30, outside 1.80–2.20"),
    (ranged(2.0, 1.8, 2.2), ranged(2.204, 2.2, 2.21), 0, "1 of 1"),  # as printed, 2.20 is inside
    ({"exact": "1,234"}, {"exact": "1,234"}, 0, "1 of 1 figures"),
    ({"exact": "1,234"}, {"exact": "1,235"}, 1, "outside: f: 1,235, the page states 1,234"),
])
def test_compare_on_the_same_machine(tmp_path, capsys, stated, again, status, said):
    assert compared(tmp_path, {"f": stated}, {"f": again}) == status
    assert said in capsys.readouterr().out


def test_compare_names_a_figure_of_one_run_and_does_not_hold_it(tmp_path, capsys):
    once = {"pattern": "%.2f", "median": 2.0, "low": 2.0, "high": 2.0, "values": [2.0]}
    assert compared(tmp_path, {"f": once}, {"f": ranged(3.0, 2.9, 3.1)}) == 0
    out = capsys.readouterr().out
    assert "measured in one run, so with no spread to compare against (1): f" in out and "0 of 0 figures" in out


def test_compare_on_another_machine_names_the_timed_figures_and_holds_the_exact_ones(tmp_path, capsys):
    stated = {"time a / b": ranged(2.0, 1.8, 2.2), "instructions a": {"exact": "12"}}
    # A time far outside its spread is the other machine's, not a failure ...
    assert compared(tmp_path, stated, {"time a / b": ranged(5.0, 4.0, 6.0), "instructions a": {"exact": "12"}},
                    ("m", "n")) == 0
    out = capsys.readouterr().out
    assert "machine-bound, not compared on another machine (1): time a / b" in out
    assert "1 of 1 figures" in out and "the only ones compared" in out
    # ... while an instruction count that moved is one.
    assert compared(tmp_path, stated, {"instructions a": {"exact": "13"}}, ("m", "n")) == 1
    assert "outside: instructions a: 13, the page states 12" in capsys.readouterr().out


def test_compare_names_figures_not_measured_again(tmp_path, capsys):
    old, new = tmp_path / "old.json", tmp_path / "new.json"
    old.write_text(json.dumps({"machine": "m", "figures": {"f": {"exact": "1"}, "g": {"exact": "2"}}}))
    new.write_text(json.dumps({"machine": "n", "figures": {"f": {"exact": "1"}}}))
    assert report.compare(old, new) == 1
    out = capsys.readouterr().out
    assert "not measured again: g" in out and "measured on another machine" in out


@pytest.mark.parametrize("instructions, times, verdict", [
    (3.5, [2.0, 2.5], "met (instructions)"),       # slower in time on this machine: the instructions judge
    (2.5, [3.5, 3.6], "**missed** (instructions)"),
])
def test_dispatch_goals_are_judged_on_instructions(instructions, times, verdict):
    report.STATED.clear()
    counts = {f"dispatch/{k}/{o}/1": c for o in ("all", "owner")
              for k, c in (("signals2", 100.0 * instructions), ("channel", 100.0))}
    runs = [{"times": {}, "rates": {}, "pairs": {f"dispatch/signals2/{o}/1 / dispatch/channel/{o}/1": t
                                                 for o in ("all", "owner")}} for t in times]
    row = next(r for r in report.goal_table(report.Figures(runs, counts), 15).splitlines()
               if "Signals2" in r and "| 1 |" in r)
    assert row.rstrip(" |").endswith(verdict), row


def test_fit_is_given_as_evaluations_their_cost_and_scaling_without_seconds():
    report.STATED.clear()
    fits = [{"BM_Objective": {"seconds": 0.01, "leaves": 571}, "BM_ObjectiveAsBefore": {"seconds": 0.05},
             "whole/BM_Objective": {"seconds": 0.002, "leaves": 121},
             "whole/BM_LawSearch/1": {"seconds": 3.0 * scale, "evaluations": 1000, "objective": 1.5, "leaves": 121},
             "whole/BM_LawSearch/0": {"seconds": 0.3 * scale, "evaluations": 1000, "objective": 1.5},
             "whole/BM_LawSearchAsBefore/1": {"seconds": 9.0, "evaluations": 4000, "objective": 1.6}}
            for scale in (1.0, 1.1)]
    table = report.fit_table(fits, {"cores": 15})
    assert "on 121 leaves" in table and "| 1000 |" in table  # the evaluations, exactly
    assert "| 4000 |" in table and "(goal: at most 0.5) | 0.250 |" in table  # against the search before
    assert "| 1.600 |" in table
    assert "| 0.200 (0.200–0.200) |" in table         # one evaluation against as before, on the 571 leaves
    assert "| 1.58 (1.50–1.65) |" in table            # time over 1000 evaluations of 2 ms on the fit's leaves
    assert "| 10.00 (10.00–10.00) |" in table          # one thread over 15
    assert " s " not in table and "seconds" not in table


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


@pytest.mark.parametrize("args, said", [
    (["--no-build", "--build", "{tmp}", "--tiny", "--out", "{tmp}/p.md"], "no bench build in {tmp}"),
    (["--from-raw", "{tmp}/absent.json", "--out", "{tmp}/p.md"], "cannot read the measurements {tmp}/absent.json"),
])
def test_without_a_build_or_measurements_it_says_so_in_one_line(tmp_path, args, said):
    fill = lambda text: text.replace("{tmp}", str(tmp_path))
    done = subprocess.run([sys.executable, str(REPORT), *map(fill, args)], capture_output=True, text=True)
    assert done.returncode == 1 and done.stdout == ""
    assert done.stderr.count("\n") == 1 and done.stderr.startswith("bench/report: " + fill(said)), done.stderr
