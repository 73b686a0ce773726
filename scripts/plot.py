#!/usr/bin/python3
"""Figures of a headless run, from the runner's series and phylogeny CSVs.

usage: plot.py [SERIES.csv] [PHYLOGENY.csv] [-o PREFIX] [--format png|svg]

A series gives PREFIX-series.FORMAT: population, species and the food pool
over in-game time, births, deaths and culls per interval, and the mean traits.
A phylogeny gives PREFIX-phylogeny.FORMAT: lineages through time and the tree
of every cell, coloured by species; cells whose death a loaded dump did not
keep are counted apart as unknown. Each file is told apart by its header, so
the two may come in either order. PREFIX defaults to the first file's path
without its extension.
"""
import argparse
import csv
import io
import os
import re
import sys

import matplotlib
import matplotlib.ticker

matplotlib.use("Agg")  # files only: no display needed
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib.collections import LineCollection  # noqa: E402

TICKS_PER_HOUR = 18000
TRAITS = ("vision", "hearing", "smell", "speed")
ALIVE, DEAD, UNKNOWN = "alive", "dead", "unknown"
UNKNOWN_COLOUR = "0.82"  # light grey: neither a species nor alive


def fail(path, row, what):
    sys.exit(f"plot: {path} row {row}: {what}")


class Table:
    """A CSV file's header and rows, each row as wide as the header. Rows are
    numbered as a spreadsheet shows them: the header is row 1."""

    def __init__(self, path):
        self.path = path
        try:
            with open(path, "rb") as f:
                raw = f.read()
        except OSError as e:
            sys.exit(f"plot: cannot read {path}: {e.strerror or e}")
        try:
            text = raw.decode("utf-8")
        except UnicodeDecodeError as e:
            fail(path, raw.count(b"\n", 0, e.start) + 1, f"byte 0x{raw[e.start]:02x} is not text")
        if not text:
            fail(path, 1, "no header: the file is empty")
        reader = csv.reader(io.StringIO(text, newline=""), strict=True)
        try:
            self.header = next(reader)
            self.rows = list(reader)
        except csv.Error as e:
            fail(path, reader.line_num, e)
        # The runner ends every row with a line end: a file without one was cut.
        if not text.endswith("\n"):
            fail(path, reader.line_num, "cut short: the file ends inside this row")
        for name in self.header:
            if self.header.count(name) > 1:
                fail(path, 1, f"column {name} appears twice")
        if not self.rows:
            fail(path, 2, "no rows after the header")
        for number, row in enumerate(self.rows, 2):
            if len(row) != len(self.header):
                fail(path, number, f"{len(row)} fields where the header has {len(self.header)}")

    def column(self, name):
        """(row number, text) of every row in the named column."""
        if name not in self.header:
            fail(self.path, 1, f"no column {name}")
        index = self.header.index(name)
        return [(number, row[index]) for number, row in enumerate(self.rows, 2)]


def quoted(text):
    return repr(text if len(text) <= 24 else text[:24] + "...")


NUMBER = re.compile(r"-?[0-9]+(\.[0-9]+)?")


def numeric(table, name, may_be_empty=False):
    """The column as floats; an empty field, where allowed, is NaN."""
    values = []
    for number, text in table.column(name):
        if text == "" and may_be_empty:
            values.append(np.nan)
        elif not NUMBER.fullmatch(text):
            fail(table.path, number, f"{name} is {quoted(text)}, not a number")
        elif not np.isfinite(float(text)):
            fail(table.path, number, f"{name} {quoted(text)} is too large")
        else:
            values.append(float(text))
    return np.array(values)


def whole(path, number, name, text):
    # Eighteen digits hold every id and tick a run can reach and stay in int64.
    if not text.isascii() or not text.isdigit():
        fail(path, number, f"{name} is {quoted(text)}, not a whole number")
    if len(text) > 18:
        fail(path, number, f"{name} {quoted(text)} is too large")
    return int(text)


def save(fig, out):
    try:
        fig.savefig(out, dpi=110)
    except OSError as e:
        sys.exit(f"plot: cannot write {out}: {e.strerror or e}")
    plt.close(fig)


SERIES_COUNTS = ("tick", "population", "food_pool", "species_founded", "species_alive", "births",
                 "deaths", "culls")


def plot_series(table, out):
    col = {name: numeric(table, name) for name in SERIES_COUNTS}
    # Means are empty while no cell lives.
    col.update({f"{t}_mean": numeric(table, f"{t}_mean", may_be_empty=True) for t in TRAITS})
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
    save(fig, out)


def read_phylogeny(table):
    """Every cell's parent (a row index, -1 for none), birth tick, death tick
    (NaN unless DEAD), species and fate."""
    path = table.path
    index_of = {}
    for i, (number, text) in enumerate(table.column("id")):
        cell = whole(path, number, "id", text)
        if cell in index_of:
            fail(path, number, f"id {cell} is also on row {index_of[cell] + 2}")
        index_of[cell] = i
    parent = []
    for i, (number, text) in enumerate(table.column("ancestor_list")):
        if text == "[none]":
            parent.append(-1)
            continue
        if not (text.startswith("[") and text.endswith("]")):
            fail(path, number, f"ancestor_list is {quoted(text)}, not [none] or [ID]")
        # A parent without a record of its own stands for none.
        p = index_of.get(whole(path, number, "ancestor_list", text[1:-1]), -1)
        if p >= i:
            fail(path, number, f"the parent {text} comes on row {p + 2}, after its child")
        parent.append(p)
    origin = [whole(path, number, "origin_time", text)
              for number, text in table.column("origin_time")]
    death, fate = [], []
    for (number, text), born in zip(table.column("destruction_time"), origin):
        # Empty: gone before the dump this run was loaded from, which keeps no
        # death ticks.
        if text in ("none", ""):
            death.append(np.nan)
            fate.append(ALIVE if text == "none" else UNKNOWN)
            continue
        death.append(whole(path, number, "destruction_time", text))
        fate.append(DEAD)
        if death[-1] < born:
            fail(path, number, f"destruction_time {text} is before origin_time {born}")
    species = [whole(path, number, "species", text) for number, text in table.column("species")]
    return (np.array(parent, dtype=np.int64), np.array(origin, dtype=float), np.array(death),
            np.array(species, dtype=np.int64), np.array(fate))


def life_ends(parent, origin, death, fate):
    """The last tick the phylogeny knows, and the earliest and the latest tick
    each life can have ended: its death, that last tick for the living."""
    dead = fate == DEAD
    end = max(death[dead].max() if dead.any() else 0, origin.max())
    known = np.where(fate == ALIVE, end, death)
    # A cell of unknown fate lived at least to its last child's birth, and
    # died before the dump: before the first death the run recorded.
    has_parent = parent >= 0
    lived_to = origin.copy()
    np.maximum.at(lived_to, parent[has_parent], origin[has_parent])
    died_by = np.maximum(lived_to, death[dead].min() if dead.any() else end)
    unknown = fate == UNKNOWN
    return end, np.where(unknown, lived_to, known), np.where(unknown, died_by, known)


def through_time(starts, stops, times):
    """Lives under way after each of the times' events."""
    return (np.searchsorted(np.sort(starts), times, side="right") -
            np.searchsorted(np.sort(stops), times, side="right"))


def plot_phylogeny(table, out):
    parent, origin, death, species, fate = read_phylogeny(table)
    n = len(parent)
    alive = fate == ALIVE
    unknown = fate == UNKNOWN
    end, earliest, latest = life_ends(parent, origin, death, fate)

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

    def lines(starts, stops, times=None):
        """Hours and lines under way, at every start and stop or at the given
        times, and at the end."""
        if times is None:
            times = np.unique(np.concatenate([starts, stops]))
        counts = through_time(starts, stops, times)
        return hours(np.append(times, end)), np.append(counts, counts[-1] if len(counts) else 0)

    t, count = lines(origin, earliest[~alive])
    (cells_alive,) = ltt.step(t, count, where="post", label="cells alive")
    if unknown.any():
        # Between the fewest and the most cells alive that the unknown deaths allow.
        times = np.unique(np.concatenate([origin, earliest[~alive], latest[unknown]]))
        t, fewest = lines(origin, earliest[~alive], times)
        _, most = lines(origin, latest[~alive], times)
        ltt.fill_between(t, fewest, most, step="post", color=cells_alive.get_color(), alpha=0.2, linewidth=0,
                         label=f"unknown: {unknown.sum()} cells died before the dump")
    keep = on_survivor_line & ~alive
    t, count = lines(origin[on_survivor_line], line_end[keep])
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
    lives = np.stack([np.column_stack([hours(origin), row]),
                      np.column_stack([hours(earliest), row])], 1)
    links = np.stack([np.column_stack([hours(origin), row[np.where(has_parent, parent, 0)]]),
                      np.column_stack([hours(origin), row])], 1)[has_parent]
    width = 0.6 if n < 2000 else 0.3
    tree.add_collection(LineCollection(links, colors=colours[has_parent], linewidths=width * 0.6,
                                       alpha=0.6))
    tree.add_collection(LineCollection(lives, colors=colours, linewidths=width))
    founded = np.unique(species)
    title = f"Every cell ({n}), coloured by species ({len(founded)})"
    handles = [plt.Line2D([], [], color=plt.get_cmap("tab10")((s - 1) % 10), label=f"species {s}")
               for s in founded[:10]]
    if unknown.any():
        # From the last tick a cell is known to have lived to the latest it can have died.
        unknown_ends = np.stack([np.column_stack([hours(earliest), row]),
                                 np.column_stack([hours(latest), row])], 1)[unknown]
        tree.add_collection(LineCollection(unknown_ends, colors=UNKNOWN_COLOUR, linewidths=width))
        title += f"; {unknown.sum()} died at unknown ticks"
        handles.append(plt.Line2D([], [], color=UNKNOWN_COLOUR,
                                  label="unknown: died before the dump"))
    tree.set_xlim(0, hours(end) * 1.01 if end > 0 else 1)
    tree.set_ylim(n, -1)
    tree.set_yticks([])
    tree.set_xlabel("in-game hours")
    tree.set_title(title)
    tree.legend(handles=handles, fontsize="x-small", loc="lower left", ncol=2)
    save(fig, out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("files", nargs="+", metavar="CSV", help="a series and/or a phylogeny CSV")
    parser.add_argument("-o", "--output", metavar="PREFIX")
    parser.add_argument("--format", choices=("png", "svg"), default="png")
    args = parser.parse_args()
    prefix = args.output or os.path.splitext(args.files[0])[0]
    for path in args.files:
        table = Table(path)
        if table.header[:2] == ["tick", "day"]:
            out = f"{prefix}-series.{args.format}"
            plot_series(table, out)
        elif table.header[:2] == ["id", "ancestor_list"]:
            out = f"{prefix}-phylogeny.{args.format}"
            plot_phylogeny(table, out)
        else:
            sys.exit(f"plot: {path} is neither a series nor a phylogeny CSV")
        print(f"plot: {out}", file=sys.stderr)


if __name__ == "__main__":
    main()
