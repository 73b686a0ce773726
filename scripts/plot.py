#!/usr/bin/python3
"""Figures of a headless run, from the runner's series and phylogeny CSVs.

usage: plot.py [SERIES.csv] [PHYLOGENY.csv] [-o PREFIX] [--format png|svg]

A series gives PREFIX-series.FORMAT: population, species and the food pool
over in-game time, births, deaths and culls per interval, and the mean traits.
A phylogeny gives PREFIX-phylogeny.FORMAT: lineages through time and the tree
of every cell, coloured by species. Each file is told apart by its header, so
the two may come in either order. PREFIX defaults to the first file's path
without its extension.
"""
import argparse
import csv
import os
import sys

import matplotlib
import matplotlib.ticker

matplotlib.use("Agg")  # files only: no display needed
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib.collections import LineCollection  # noqa: E402

TICKS_PER_HOUR = 18000
TRAITS = ("vision", "hearing", "smell", "speed")
MODES = ("cilia", "flagella", "amoeboid", "no_locomotion")


def read_columns(path):
    try:
        with open(path, newline="") as f:
            reader = csv.reader(f)
            header = next(reader, None)
            rows = list(reader)
    except (OSError, UnicodeDecodeError, csv.Error) as e:
        sys.exit(f"plot: cannot read {path}: {e}")
    if header is None:
        sys.exit(f"plot: {path} is empty")
    return header, rows


def numeric(rows, index, missing=np.nan):
    return np.array([float(r[index]) if r[index] not in ("", "none") else missing for r in rows])


def plot_series(header, rows, out):
    col = {name: numeric(rows, i) for i, name in enumerate(header)}
    hours = col["tick"] / TICKS_PER_HOUR
    fig, axes = plt.subplots(2, 2, figsize=(12, 7.5), constrained_layout=True)

    ax = axes[0][0]
    ax.plot(hours, col["population"], label="population", color="tab:blue")
    ax.set_ylabel("cells")
    ax.set_title("Population and food")
    food = ax.twinx()
    food.plot(hours, col["food_pool"], label="food pool (of 1000)", color="tab:green")
    food.set_ylabel("food pool (of 1000)")
    food.set_ylim(0, 1050)
    ax.legend(handles=ax.get_lines() + food.get_lines(), loc="upper left", fontsize="small")

    ax = axes[0][1]
    ax.step(hours, col["species_founded"], where="post", label="founded")
    ax.step(hours, col["species_alive"], where="post", label="alive")
    ax.set_ylabel("species")
    ax.yaxis.set_major_locator(matplotlib.ticker.MaxNLocator(integer=True))
    ax.set_title("Species")
    ax.legend(fontsize="small")

    ax = axes[1][0]
    width = np.diff(hours, prepend=hours[0])
    for name, colour in (("births", "tab:blue"), ("deaths", "tab:red"), ("culls", "tab:orange")):
        ax.plot(hours, col[name], label=name, color=colour, drawstyle="steps-pre")
    ax.set_ylabel("cells per interval")
    ax.set_title(f"Births, deaths and culls per {int(round(np.median(width[1:]) * 60)) if len(width) > 1 else 0} in-game minutes")
    ax.legend(fontsize="small")

    ax = axes[1][1]
    for trait in TRAITS:
        ax.plot(hours, col[f"{trait}_mean"], label=trait)
    ax.set_ylabel("mean trait (of 1000)")
    ax.set_title("Mean traits of the living cells")
    ax.set_ylim(0, 1050)
    ax.legend(fontsize="small", loc="lower left")

    for ax in axes.flat:
        ax.set_xlabel("in-game hours")
        ax.grid(alpha=0.3)
    fig.savefig(out, dpi=110)
    plt.close(fig)


def plot_phylogeny(header, rows, out):
    col = {name: i for i, name in enumerate(header)}
    n = len(rows)
    ids = np.array([int(r[col["id"]]) for r in rows], dtype=np.int64)
    index_of = {cell: i for i, cell in enumerate(ids)}
    parent = np.array([index_of.get(int(r[col["ancestor_list"]][1:-1]), -1)
                       if r[col["ancestor_list"]] != "[none]" else -1 for r in rows], dtype=np.int64)
    origin = numeric(rows, col["origin_time"])
    death = numeric(rows, col["destruction_time"])
    species = np.array([int(r[col["species"]]) for r in rows], dtype=np.int64)
    alive = np.isnan(death)
    end = max(np.nanmax(death) if (~alive).any() else 0, origin.max() if n else 0)
    death = np.where(alive, end, death)

    # Lineages of the survivors: a cell's line runs from its birth to its own
    # end if it survives, else to the birth of its last child with survivors.
    on_survivor_line = alive.copy()
    line_end = np.where(alive, end, -1.0)
    for i in range(n - 1, -1, -1):  # children come after their parents
        p = parent[i]
        if on_survivor_line[i] and p >= 0:
            on_survivor_line[p] = True
            line_end[p] = max(line_end[p], origin[i])

    fig, (ltt, tree) = plt.subplots(1, 2, figsize=(13, 6), constrained_layout=True,
                                    gridspec_kw={"width_ratios": [1, 1.6]})
    hours = lambda ticks: np.asarray(ticks) / TICKS_PER_HOUR  # noqa: E731

    def through_time(starts, stops):
        """Lines alive after each tick's events; stops of None run to the end."""
        times = np.unique(np.concatenate([starts, stops]))
        changes = np.zeros(len(times))
        np.add.at(changes, np.searchsorted(times, starts), 1)
        np.add.at(changes, np.searchsorted(times, stops), -1)
        counts = np.cumsum(changes)
        return hours(np.append(times, end)), np.append(counts, counts[-1] if len(counts) else 0)

    t, count = through_time(origin, death[~alive])
    ltt.step(t, count, where="post", label="cells alive")
    keep = on_survivor_line & ~alive
    t, count = through_time(origin[on_survivor_line], line_end[keep])
    ltt.step(t, count, where="post", label="lineages of the survivors")
    ltt.set_yscale("log")
    ltt.set_xlabel("in-game hours")
    ltt.set_ylabel("lineages")
    ltt.set_title("Lineages through time")
    ltt.legend(fontsize="small")
    ltt.grid(alpha=0.3)

    # The tree: every cell a horizontal line over its life, in depth-first
    # order, joined to its parent by a vertical line at its birth.
    children = [[] for _ in range(n)]
    roots = []
    for i in range(n):
        (children[parent[i]] if parent[i] >= 0 else roots).append(i)
    row = np.empty(n)
    stack = list(reversed(roots))
    next_row = 0
    while stack:
        i = stack.pop()
        row[i] = next_row
        next_row += 1
        stack.extend(reversed(children[i]))
    has_parent = parent >= 0
    colours = plt.get_cmap("tab10")((species - 1) % 10)
    lives = np.stack([np.column_stack([hours(origin), row]), np.column_stack([hours(death), row])], 1)
    links = np.stack([np.column_stack([hours(origin), row[np.where(has_parent, parent, 0)]]),
                      np.column_stack([hours(origin), row])], 1)[has_parent]
    width = 0.6 if n < 2000 else 0.3
    tree.add_collection(LineCollection(links, colors=colours[has_parent], linewidths=width * 0.6,
                                       alpha=0.6))
    tree.add_collection(LineCollection(lives, colors=colours, linewidths=width))
    tree.set_xlim(0, hours(end) * 1.01 if end > 0 else 1)
    tree.set_ylim(n, -1)
    tree.set_yticks([])
    tree.set_xlabel("in-game hours")
    founded = np.unique(species)
    tree.set_title(f"Every cell ({n}), coloured by species ({len(founded)})")
    shown = founded[:10]
    tree.legend(handles=[plt.Line2D([], [], color=plt.get_cmap("tab10")((s - 1) % 10), label=f"species {s}")
                         for s in shown], fontsize="x-small", loc="lower left", ncol=2)
    fig.savefig(out, dpi=110)
    plt.close(fig)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("files", nargs="+", metavar="CSV", help="a series and/or a phylogeny CSV")
    parser.add_argument("-o", "--output", metavar="PREFIX")
    parser.add_argument("--format", choices=("png", "svg"), default="png")
    args = parser.parse_args()
    prefix = args.output or os.path.splitext(args.files[0])[0]
    for path in args.files:
        header, rows = read_columns(path)
        if header[:2] == ["tick", "day"]:
            out = f"{prefix}-series.{args.format}"
            plot_series(header, rows, out)
        elif header[:2] == ["id", "ancestor_list"]:
            out = f"{prefix}-phylogeny.{args.format}"
            plot_phylogeny(header, rows, out)
        else:
            sys.exit(f"plot: {path} is neither a series nor a phylogeny CSV")
        print(f"plot: {out}", file=sys.stderr)


if __name__ == "__main__":
    main()
