#!/usr/bin/env python3
"""What the example parameter file does to a leaf, drawn with the plug-in's own code.

Reads examples/pemlo.param, plots the bending and torsion rates along a leaf and
the leaf's midrib at a few axis ages, grows the demo plant with the plug-in
loaded as the host loads it, and draws its side view. Writes one PNG:

    PYTHONPATH=build/default/python python3 examples/python/example.py [--out pemlo-example.png]
"""

import argparse
import pathlib

import matplotlib

matplotlib.use("Agg")  # files only, no display needed
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import pemlo  # noqa: E402

HERE = pathlib.Path(__file__).resolve().parent
EXAMPLE = HERE.parent / "pemlo.param"

AGES = (10.0, 25.0, 40.0, 60.0)
LEAF_LENGTH = 18.0
ELEMENTS = 60
KIND_COLOURS = {0: "saddlebrown", 1: "darkgoldenrod", 2: "forestgreen"}


def leaf_angles(params, law, age):
    """Each element's angle on a leaf of LEAF_LENGTH cut into ELEMENTS, as the host places them."""
    element = np.float32(LEAF_LENGTH / ELEMENTS)
    positions = np.arange(ELEMENTS, dtype=np.float32) * element
    return positions, element, getattr(params, law)(positions, element, LEAF_LENGTH, age)


def midrib(params, age, insertion=np.radians(35.0)):
    """The midrib in its bending plane: each element turned down by its bending angle from the one before."""
    _, element, bends = leaf_angles(params, "bending", age)
    # The leaf leaves the stem `insertion` away from the vertical and bends toward the ground.
    heading = insertion + np.concatenate([[0.0], np.cumsum(bends.astype(np.float64))[:-1]])
    x = np.concatenate([[0.0], np.cumsum(element * np.sin(heading))])
    z = np.concatenate([[0.0], np.cumsum(element * np.cos(heading))])
    return x, z


def draw(params_path, out):
    params = pemlo.read(params_path)
    figure = plt.figure(figsize=(15, 9))
    grid = figure.add_gridspec(2, 3)
    bend_axes, twist_axes, rib_axes = (figure.add_subplot(grid[0, i]) for i in range(3))
    plant_axes = figure.add_subplot(grid[1, :])
    figure.suptitle(f"Pemlo: {pathlib.Path(params_path).name}")

    for age in AGES:
        for axes, law in ((bend_axes, "bending"), (twist_axes, "torsion")):
            positions, element, angles = leaf_angles(params, law, age)
            axes.plot(positions / LEAF_LENGTH, np.degrees(angles / element), label=f"age {age:g}")
        x, z = midrib(params, age)
        rib_axes.plot(x, z, label=f"age {age:g}")
    bend_axes.set(title="Bending rate along the leaf", xlabel="position / leaf length", ylabel="degrees per unit length")
    twist_axes.set(title="Torsion rate along the leaf", xlabel="position / leaf length", ylabel="degrees per unit length")
    rib_axes.set(title=f"Midrib of a leaf {LEAF_LENGTH:g} long", xlabel="x", ylabel="z", aspect="equal")
    for axes in (bend_axes, twist_axes, rib_axes):
        axes.legend()
        axes.grid(alpha=0.3)

    grown = pemlo.grow(params, times=[35, 70])  # the parameters in memory: no file written
    e = grown.elements
    tips = e["position"] + e["main"] * e["length"][:, None]
    offset = {t: i * 45.0 for i, t in enumerate(grown.times)}
    for i in range(len(grown)):
        dx = offset[e["time"][i]]
        plant_axes.plot([e["position"][i, 0] + dx, tips[i, 0] + dx], [e["position"][i, 2], tips[i, 2]],
                        color=KIND_COLOURS[int(e["kind"][i])], linewidth=0.6 + 1.5 * e["diameter"][i],
                        solid_capstyle="round")
    for t, dx in offset.items():
        top = float(np.max(tips[e["time"] == t, 2]))
        plant_axes.annotate(f"t = {t:g}", (dx, top), xytext=(0, 8), textcoords="offset points", ha="center")
    plant_axes.set(title="Demo plant, side view", xlabel="x", ylabel="z", aspect="equal")
    plant_axes.margins(y=0.12)
    figure.tight_layout()
    figure.savefig(out, dpi=110)
    plt.close(figure)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--params", default=str(EXAMPLE), help="parameter file (default: the shipped example)")
    parser.add_argument("--out", default="pemlo-example.png", help="figure to write (default: %(default)s)")
    args = parser.parse_args()
    print("wrote", draw(args.params, args.out))


if __name__ == "__main__":
    main()
