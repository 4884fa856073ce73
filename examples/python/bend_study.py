#!/usr/bin/env python3
"""What the bending does to light: scales a parameter file's bend angles and moves its torsion peak, grows a
stand of the demo plant and of the maize for each, traces the light over it, and plots the canopy's
intercepted fraction, its extinction coefficient K and each leaf rank's share of the light against them.

    PYTHONPATH=build/default/python python3 examples/python/bend_study.py --plot docs/images/bend-study.png
    ... --scheduler tcp://scheduler:8786      # the same on a Dask cluster

Runs on Dask, as the sweep example does: a local cluster of one process per core
(one thread each: the plug-in's host clock is one per process) unless a
scheduler's address is given. Each point reads its parameter file's text, scales
every value of its bend_angle table (the scale 1 is the file as it is), sets its
torsion_peak, grows the stand to one time with the parameters read from memory,
and lights it under the overcast sky as pemlo.light does by default. Workers get
the texts, so they need `pemlo` importable but not the files.

For each point the table (--out) gives the stand's leaf area index, mean tilt and
fitted ellipsoidal chi; the intercepted fraction the tracer finds for the leaves
and the one Beer's law gives with the canopy's own G and leaf area index under
the same sky; both as an effective extinction coefficient K = -ln(1 - f) / LAI;
and each leaf rank's share of the light the leaves intercept.
"""

import argparse
import csv
import math
import os
import pathlib
import sys
import warnings

import numpy as np

import pemlo

EXAMPLES = pathlib.Path(__file__).resolve().parent.parent

# The two stands: a parameter file and plant file (None: the built-in demo plant), the time grown to.
STANDS = {
    "demo": {"params": EXAMPLES / "pemlo.param", "plant": None, "time": 70.0},
    "maize": {"params": EXAMPLES / "maize.param", "plant": EXAMPLES / "maize-plant.json", "time": 90.0},
}
BEND_SCALES = [0.0, 0.25, 0.5, 0.75, 1.0, 1.25, 1.5]
TORSION_PEAKS = [0.2, 0.5, 0.8]


def study_point(stand, params_text, plant_text, time, plants, bend_scale, torsion_peak, sky):
    """One point: the stand's parameters with the bend angles scaled and the torsion peak set, grown and lit."""
    params = pemlo.parse(params_text, f"{stand}.param")
    bend = params.bendAngle
    params.bendAngle = pemlo.Table(bend.ages, bend.values * np.float32(bend_scale))
    params.torsionPeak = torsion_peak
    plant = None
    if plant_text is not None:
        # The plant file through a file of this process's own: a worker need not see the example folder.
        import tempfile

        with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
            f.write(plant_text)
        plant = f.name
    try:
        with warnings.catch_warnings():
            # A scale of 0 or 1.5 may take the leaves past what the tables' knots were meant for.
            warnings.simplefilter("ignore")
            grown = pemlo.grow(params, plant=plant, times=[time], plants=plants)
    finally:
        if plant is not None:
            os.unlink(plant)
    lit = pemlo.light(grown, sky=sky, threads=1)
    canopy = grown.canopy(light=lit)[-1]
    beer = canopy["beer_law"]
    lai = canopy["leaf_area_index"]
    ranks = lit.arrays["leaf_ranks"]
    leaves = float(np.sum(ranks["intercepted"]))
    row = {
        "stand": stand,
        "bend_scale": bend_scale,
        "torsion_peak": torsion_peak,
        "time": time,
        "leaf_area_index": lai,
        "mean_tilt_deg": canopy["mean_tilt_deg"],
        "chi": canopy["chi"],
        "intercepted_traced": beer["traced_leaves"],
        "intercepted_beer": beer["beer_faces_k"],
        "k_traced": -math.log1p(-beer["traced_leaves"]) / lai,
        "k_beer": -math.log1p(-beer["beer_faces_k"]) / lai,
    }
    for rank, share in zip(ranks["rank"], ranks["intercepted"]):
        row[f"rank_{int(rank)}_share"] = float(share) / leaves if leaves > 0 else 0.0
    return row


class ClusterError(Exception):
    """The cluster cannot be started or reached, or its workers cannot grow a point."""


def study(stands=tuple(STANDS), bend_scales=BEND_SCALES, torsion_peaks=TORSION_PEAKS, plants=9, sky=46,
          scheduler=None, workers=None, connect_timeout=30):
    """Every point of the grid for each stand, one dict a point, stand by stand in grid order.

    With `scheduler` (a Dask scheduler's address, or a distributed Client or cluster
    with one) the points run there; else on a local Dask cluster of `workers`
    processes (default: one per core, at most one per point), one thread each.
    """
    try:
        from distributed import Client, LocalCluster
    except ImportError as error:
        raise ClusterError(f"the study runs on Dask's distributed package (Debian: python3-distributed): {error}")
    points = []
    for name in stands:
        s = STANDS[name]
        params_text = pathlib.Path(s["params"]).read_text()
        plant_text = pathlib.Path(s["plant"]).read_text() if s["plant"] else None
        for scale in bend_scales:
            for peak in torsion_peaks:
                points.append((name, params_text, plant_text, s["time"], plants, float(scale), float(peak), sky))
    cluster = None
    try:
        if scheduler is None:
            count = min(workers or os.cpu_count() or 1, len(points))
            cluster = LocalCluster(n_workers=count, threads_per_worker=1, processes=True,
                                   dashboard_address=None)
            client = Client(cluster)
        else:
            client = Client(scheduler, timeout=connect_timeout)
    except OSError as error:
        if cluster is not None:
            cluster.close()
        raise ClusterError(f"no Dask scheduler answers at {scheduler}: {error}") from error
    try:
        futures = [client.submit(study_point, *p, pure=False) for p in points]
        try:
            return client.gather(futures)
        except ImportError as error:
            raise ClusterError(f"a worker cannot import what a point needs ({error}); start the workers "
                               "where `import pemlo` works (PYTHONPATH=build/default/python)") from error
    finally:
        # The client first, so that it does not wait for the cluster it would reconnect to.
        client.close()
        if cluster is not None:
            cluster.close()


def plot(rows, path):
    """The figure: a row per stand; the intercepted fraction, K and the ranks' shares against the bend scale."""
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    stands = list(dict.fromkeys(r["stand"] for r in rows))
    peaks = sorted({r["torsion_peak"] for r in rows})
    fig, axes = plt.subplots(len(stands), 3, figsize=(13, 3.6 * len(stands)), squeeze=False)
    colours = plt.cm.viridis(np.linspace(0.0, 0.85, len(peaks)))
    for i, stand in enumerate(stands):
        mine = [r for r in rows if r["stand"] == stand]
        lai = np.mean([r["leaf_area_index"] for r in mine])
        intercepted, extinction, shares = axes[i]
        for peak, colour in zip(peaks, colours):
            line = sorted((r for r in mine if r["torsion_peak"] == peak), key=lambda r: r["bend_scale"])
            scale = [r["bend_scale"] for r in line]
            intercepted.plot(scale, [r["intercepted_traced"] for r in line], "o-", color=colour,
                             label=f"traced, torsion peak {peak:g}")
            intercepted.plot(scale, [r["intercepted_beer"] for r in line], "--", color=colour,
                             label=f"Beer's law, torsion peak {peak:g}")
            extinction.plot(scale, [r["k_traced"] for r in line], "o-", color=colour)
            extinction.plot(scale, [r["k_beer"] for r in line], "--", color=colour)
        intercepted.set_title(f"{stand}: light the leaves intercept (LAI {lai:.3g})")
        intercepted.set_ylabel("fraction of the light entering the plot")
        extinction.set_title(f"{stand}: K = -ln(1 - intercepted) / LAI")
        extinction.set_ylabel("extinction coefficient K")
        # The ranks' shares at the middle torsion peak.
        middle = peaks[len(peaks) // 2]
        line = sorted((r for r in mine if r["torsion_peak"] == middle), key=lambda r: r["bend_scale"])
        ranks = sorted({int(k.split("_")[1]) for r in line for k in r if k.startswith("rank_")})
        rank_colours = plt.cm.plasma(np.linspace(0.0, 0.9, len(ranks)))
        for rank, colour in zip(ranks, rank_colours):
            shares.plot([r["bend_scale"] for r in line], [r.get(f"rank_{rank}_share", 0.0) for r in line],
                        "-", color=colour, label=f"rank {rank}" if rank in (ranks[0], ranks[-1]) or
                        rank % 4 == 0 else None)
        shares.set_title(f"{stand}: each leaf rank's share, torsion peak {middle:g}")
        shares.set_ylabel("share of the leaves' light")
        shares.legend(fontsize="x-small", ncol=2)
        for ax in axes[i]:
            ax.set_xlabel("bend angle scale (1: the parameter file's table)")
            ax.grid(alpha=0.3)
    axes[0][0].legend(fontsize="x-small")
    fig.tight_layout()
    pathlib.Path(path).parent.mkdir(parents=True, exist_ok=True)
    fig.savefig(path, dpi=90)
    plt.close(fig)


def parse_values(text):
    """'0,0.5,1.5' or 'start:stop:count'."""
    if text.count(":") == 2:
        start, stop, count = text.split(":")
        return [float(v) for v in np.linspace(float(start), float(stop), int(count))]
    return [float(v) for v in text.split(",")]


def write_table(rows, path):
    names = list(dict.fromkeys(k for r in rows for k in r))
    with open(path, "w", newline="") as out:
        writer = csv.DictWriter(out, fieldnames=names, restval="")
        writer.writeheader()
        writer.writerows(rows)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bend-scales", type=parse_values, default=BEND_SCALES, metavar="VALUES",
                        help="scales of the bend angles, '0,1,1.5' or 'start:stop:count' (default: 0 to 1.5 by 0.25)")
    parser.add_argument("--torsion-peaks", type=parse_values, default=TORSION_PEAKS, metavar="VALUES",
                        help="torsion peaks, fractions of the leaf (default: 0.2,0.5,0.8)")
    parser.add_argument("--stand", action="append", choices=list(STANDS),
                        help="the stands to grow (default: both)")
    parser.add_argument("--plants", type=int, default=9, help="plants in each stand (default: %(default)s)")
    parser.add_argument("--sky", type=int, default=46, help="directions of the overcast sky (default: %(default)s)")
    parser.add_argument("--workers", type=int, help="local Dask worker processes (default: one per core)")
    parser.add_argument("--scheduler", help="address of a Dask scheduler to run the points on")
    parser.add_argument("--connect-timeout", type=float, default=30,
                        help="seconds to wait for the scheduler to answer (default: %(default)s)")
    parser.add_argument("--out", default="bend-study.csv", help="CSV file for the table (default: %(default)s)")
    parser.add_argument("--plot", default="bend-study.png", help="PNG file for the figure (default: %(default)s)")
    args = parser.parse_args(argv)
    try:
        rows = study(args.stand or list(STANDS), args.bend_scales, args.torsion_peaks, args.plants, args.sky,
                     args.scheduler, args.workers, args.connect_timeout)
    except (ValueError, OSError, ClusterError, pemlo.PluginError) as error:
        print(f"bend_study: {error}", file=sys.stderr)
        return 2
    write_table(rows, args.out)
    plot(rows, args.plot)
    print(f"bend_study: wrote {len(rows)} rows to {args.out} and the figure to {args.plot}")
    for stand in dict.fromkeys(r["stand"] for r in rows):
        mine = [r for r in rows if r["stand"] == stand]
        low = min(mine, key=lambda r: r["intercepted_traced"])
        high = max(mine, key=lambda r: r["intercepted_traced"])
        gap = max(abs(r["intercepted_beer"] - r["intercepted_traced"]) / r["intercepted_traced"] for r in mine)
        print(f"bend_study: {stand}: the leaves intercept {low['intercepted_traced']:.4f} (bend scale "
              f"{low['bend_scale']:g}, torsion peak {low['torsion_peak']:g}) to {high['intercepted_traced']:.4f} "
              f"(bend scale {high['bend_scale']:g}, torsion peak {high['torsion_peak']:g}); Beer's law is off the "
              f"tracer by up to {100 * gap:.0f} %")
    return 0


if __name__ == "__main__":
    sys.exit(main())
