#!/usr/bin/env python3
"""Varies two parameters of a parameter file over a grid, grows the stand for each, and tabulates the figures.

Runs on this machine's cores (concurrent.futures) by default, or on a Dask cluster
given its scheduler's address:

    PYTHONPATH=build/default/python python3 examples/python/sweep.py \\
        --vary bendZoneShare=0.3,0.5,0.7,0.9 --vary torsionPeak=0.3:0.9:4 --out sweep.csv
    ... --scheduler tcp://scheduler:8786      # the same on a cluster

Start the cluster's workers with one thread each and as many worker processes
as points should run at once:

    dask scheduler                                          # prints its address
    PYTHONPATH=build/default/python dask worker tcp://scheduler:8786 --nthreads 1 --nworkers 4

A worker's second thread gains nothing: a point holds the interpreter lock while
it grows, and the plug-in's host clock is one per process. The sweep says so
when the scheduler's workers have more than one thread.

Each point reads the base file's text, sets the two fields (single precision,
as the plug-in holds them) and grows the stand with the plug-in loaded as the
host loads it, reading the parameters from memory: no file is written. Workers
get the base file's text, so they need `pemlo` importable but not the file
itself. After the table, the sweep says which figure each varied field moves
most (torsionPeak, say, moves the twist at mid-leaf and the leaves' inclination,
not the total twist of a leaf, which torsionAngle alone sets).
"""

import argparse
import concurrent.futures
import csv
import itertools
import multiprocessing
import pathlib
import sys
import warnings

import numpy as np

import pemlo

EXAMPLE = pathlib.Path(__file__).resolve().parent.parent / "pemlo.param"


def plant_figures(grown):
    """The figures of one grown stand at its last time: pemlo-grow's summary counts, leaf area and mean leaf
    inclination (area-weighted), the stand's size, and how far its leaves bend and twist on average (each
    leaf's elements' angles added up, and the twist accumulated up to the middle of the leaf)."""
    last_summary = grown.summary["times"][-1]
    kinds = ("main_stem", "tiller", "leaf")
    figures = {f"{kind}_axes": last_summary["axes"][kind] for kind in kinds}
    figures.update({f"{kind}_elements": last_summary["elements"][kind] for kind in kinds})
    figures["leaves_below_ground"] = last_summary["leaves_below_ground"]

    e = grown.elements
    last = e["time"] == grown.times[-1]
    tips = e["position"] + e["main"] * e["length"][:, None]
    leaf = last & (e["kind"] == 2)
    leaf_ids = np.unique(np.stack([e["plant"][leaf], e["axis"][leaf]], axis=1), axis=0)
    bends = [np.degrees(e["bend"][leaf & (e["plant"] == p) & (e["axis"] == a)].sum()) for p, a in leaf_ids]
    twists = [np.degrees(e["twist"][leaf & (e["plant"] == p) & (e["axis"] == a)].sum()) for p, a in leaf_ids]
    # The element table as elements.csv holds it: each leaf's twist accumulated up to its middle element.
    table = grown.to_pandas()
    leaves = table[(table["time"] == grown.times[-1]) & (table["kind"] == 2)]
    mid_twists = [group["torsion_sum_deg"].iloc[len(group) // 2]
                  for _, group in leaves.sort_values("element").groupby(["plant", "axis"])]
    base = {int(e["plant"][i]): e["position"][i, :2] for i in np.flatnonzero(last & (e["kind"] == 0) & (e["element"] == 0))}
    reach = np.linalg.norm(tips[last, :2] - np.array([base[int(p)] for p in e["plant"][last]]), axis=1)
    figures.update({
        "height": float(np.max(tips[last, 2])),
        "reach": float(np.max(reach)),
        "mean_leaf_bend_deg": float(np.mean(bends)) if bends else 0.0,
        "mean_leaf_twist_deg": float(np.mean(twists)) if twists else 0.0,
        "mean_mid_leaf_twist_deg": float(np.mean(mid_twists)) if mid_twists else 0.0,
        "leaf_area_per_plant": last_summary["leaf_area_per_plant"],
        "mean_leaf_inclination_deg": last_summary["leaf_inclination"]["mean_deg"],
    })
    return figures


def grow_point(base_text, point, times, plants):
    """One point of the grid: the base file with `point`'s fields set, grown; its values and figures."""
    params = pemlo.parse(base_text, "base.param")
    for name, value in point.items():
        setattr(params, name, value)
    with warnings.catch_warnings():
        # A varied field may leave, say, no leaf in range: the table shows what grew.
        warnings.simplefilter("ignore", pemlo.GrowWarning)
        grown = pemlo.grow(params, times=times, plants=plants)
    return {**point, **plant_figures(grown)}


def strongest_effects(rows, names):
    """For each varied field, the figure it moves most: (field, figure, smallest, largest), or a None figure.

    A figure's move along one field is its range over that field's values with the
    other field held, averaged over the other field's values, relative to the
    figure's own size over the whole grid.
    """
    figures = [key for key in rows[0] if key not in names]
    effects = []
    for name in names:
        held = [n for n in names if n != name]
        groups = {}
        for row in rows:
            groups.setdefault(tuple(row[n] for n in held), []).append(row)
        best = (None, 0.0, 0.0, 0.0)
        for figure in figures:
            values = np.array([r[figure] for r in rows], dtype=float)
            scale = np.max(np.abs(values))
            if not scale > 0:
                continue
            moves = [np.ptp([r[figure] for r in group]) for group in groups.values()]
            move = float(np.mean(moves)) / scale
            if move > best[1] + 1e-9:
                group = max(groups.values(), key=lambda g: np.ptp([r[figure] for r in g]))
                best = (figure, move, min(r[figure] for r in group), max(r[figure] for r in group))
        effects.append((name, best[0], best[2], best[3]))
    return effects


def check_fields(grid):
    if len(grid) != 2:
        raise ValueError(f"a sweep varies two parameters, not {len(grid)}")
    for name in grid:
        if name not in pemlo.FIELDS or not isinstance(getattr(pemlo.Params(), name), (int, float)):
            scalars = [n for n in pemlo.FIELDS if isinstance(getattr(pemlo.Params(), n), (int, float))]
            raise ValueError(f"'{name}' is not a single-valued parameter; these are: {', '.join(scalars)}")


def sweep(params_path, grid, times=(70.0,), plants=4, scheduler=None, workers=None):
    """Grows the stand at every point of the grid {name: values, name: values}; one dict per point, in grid order.

    With `scheduler` (a Dask scheduler's address, or a distributed Client or
    cluster object with one), the points run on that cluster; else on a pool of
    `workers` processes on this machine (default: one per core).
    """
    check_fields(grid)
    base_text = pathlib.Path(params_path).read_text()
    names = list(grid)
    points = [dict(zip(names, values)) for values in itertools.product(*(grid[n] for n in names))]
    times = list(times)
    if scheduler is None:
        # Processes, not threads: the host's clock is one per process. Started fresh rather than forked,
        # since a fork of a process that runs threads (a notebook's, a cluster client's) can hang on a lock
        # one of them held.
        spawn = multiprocessing.get_context("spawn")
        with concurrent.futures.ProcessPoolExecutor(max_workers=workers, mp_context=spawn) as pool:
            futures = [pool.submit(grow_point, base_text, p, times, plants) for p in points]
            return [f.result() for f in futures]
    return sweep_on_cluster(scheduler, base_text, points, times, plants)


class ClusterError(Exception):
    """The cluster cannot be reached, or its workers cannot grow a point."""


def sweep_on_cluster(scheduler, base_text, points, times, plants):
    try:
        from distributed import Client
    except ImportError as error:
        raise ClusterError(f"--scheduler needs Dask's distributed package (Debian: python3-distributed): {error}") from error
    try:
        client = Client(scheduler)
    except OSError as error:
        raise ClusterError(f"no Dask scheduler answers at {scheduler}: {error}") from error
    with client:
        note = thread_note(client.scheduler_info().get("workers", {}))
        if note:
            print(f"sweep: note: {note}", file=sys.stderr)
        futures = [client.submit(grow_point, base_text, p, times, plants, pure=False) for p in points]
        try:
            return client.gather(futures)
        except ImportError as error:
            raise ClusterError(f"a worker of {scheduler} cannot import what a point needs ({error}); "
                               "start the workers where `import pemlo` works (PYTHONPATH=build/default/python)") from error


def thread_note(workers):
    """What to say of a cluster whose workers ({address: info with "nthreads"}) run more than one thread, else
    None: points in threads of one process run one at a time."""
    threaded = sorted(address for address, info in workers.items() if info.get("nthreads", 1) > 1)
    if not threaded:
        return None
    most = max(workers[address]["nthreads"] for address in threaded)
    return (f"{len(threaded)} of the {len(workers)} workers run up to {most} threads, which grow one point at a "
            "time (a point holds the interpreter lock, and the host clock is one per process); start workers "
            "with `dask worker --nthreads 1 --nworkers N` for N points at once")


def parse_values(text):
    """'0.3,0.5,0.9' or 'start:stop:count'."""
    if text.count(":") == 2:
        start, stop, count = text.split(":")
        return [float(v) for v in np.linspace(float(start), float(stop), int(count))]
    return [float(v) if any(c in v for c in ".eE") else int(v) for v in text.split(",")]


def write_table(rows, out):
    writer = csv.DictWriter(out, fieldnames=list(rows[0]))
    writer.writeheader()
    writer.writerows(rows)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--params", default=str(EXAMPLE), help="base parameter file (default: the shipped example)")
    parser.add_argument("--vary", action="append", required=True, metavar="FIELD=VALUES",
                        help="a field and its values, '0.3,0.6' or 'start:stop:count'; give it twice")
    parser.add_argument("--time", action="append", type=float, help="clock time to grow to (default: 70)")
    parser.add_argument("--plants", type=int, default=4, help="plants in the stand (default: %(default)s)")
    parser.add_argument("--workers", type=int, help="processes on this machine (default: one per core)")
    parser.add_argument("--scheduler", help="address of a Dask scheduler to run the points on (start its workers "
                        "with --nthreads 1 --nworkers N)")
    parser.add_argument("--out", default="sweep.csv", help="CSV file for the table (default: %(default)s)")
    args = parser.parse_args(argv)
    try:
        grid = {}
        for item in args.vary:
            name, _, values = item.partition("=")
            grid[name] = parse_values(values)
        rows = sweep(args.params, grid, times=args.time or [70.0], plants=args.plants,
                     scheduler=args.scheduler, workers=args.workers)
    except (ValueError, OSError, ClusterError, pemlo.PemloError) as error:
        print(f"sweep: {error}", file=sys.stderr)
        return 2
    with open(args.out, "w", newline="") as out:
        write_table(rows, out)
    print(f"sweep: wrote {len(rows)} rows to {args.out}")
    for name, figure, low, high in strongest_effects(rows, list(grid)):
        if figure is None:
            print(f"sweep: {name} changes none of the figures")
        else:
            print(f"sweep: {name} moves {figure} most, from {low:.4g} to {high:.4g}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
