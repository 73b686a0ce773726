#!/usr/bin/env python3
"""Reads a short run's series, phylogeny and Newick with the field's own
readers (csv, pandas, Biopython's Phylo) and checks that they tell one story:
the same cells, parents, births and deaths as the runner's trace; and draws
them with scripts/plot.py.

usage: analysis_readers_test.py TAVIMOR_SIM WORK_DIR
"""
import csv
import importlib.util
import io
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np

SIM = sys.argv[1] if len(sys.argv) > 1 else "build/bin/tavimor-sim"
WORK = sys.argv[2] if len(sys.argv) > 2 else "build/analysis-readers"
# 400 founders fed by a negative hazard divide against the cap, which culls;
# once the hazard is lifted most starve: births, deaths and culls in one run.
FOUNDING_ARGS = ["--founders", "400", "--hazard", "-400", "--hazard-at", "1500:0"]
LENGTH_ARGS = ["--ticks", "8000", "--every", "1000"]
RUN_ARGS = [*FOUNDING_ARGS, *LENGTH_ARGS]
# Most cells have starved by then, so a run loaded from a dump of this tick
# knows few of the deaths in its phylogeny.
DUMP_TICK = 3000
PLOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../scripts/plot.py")


def last_trace_line(trace):
    return dict(field.split("=") for field in trace.splitlines()[-1].split())


def run_once():
    os.makedirs(WORK, exist_ok=True)
    paths = {k: os.path.join(WORK, f"{os.getpid()}.{k}") for k in ("series", "phylogeny", "newick")}
    trace = subprocess.run([SIM, *RUN_ARGS, "--series", paths["series"], "--phylogeny",
                            paths["phylogeny"], "--newick", paths["newick"]],
                           check=True, capture_output=True, text=True).stdout
    last = last_trace_line(trace)
    texts = {}
    for key, path in paths.items():
        with open(path, "rb") as f:
            texts[key] = f.read()
        os.remove(path)
    return last, texts


def run_resumed():
    """The same run loaded from its dump at DUMP_TICK: its final trace line,
    and its series and phylogeny files."""
    os.makedirs(WORK, exist_ok=True)
    dump, series, phylogeny = (os.path.join(WORK, f"{os.getpid()}.resumed.{k}")
                               for k in ("json", "series", "phylogeny"))
    subprocess.run([SIM, *FOUNDING_ARGS, "--ticks", str(DUMP_TICK), "--dump", dump], check=True,
                   capture_output=True)
    trace = subprocess.run([SIM, "--load", dump, *LENGTH_ARGS, "--series", series, "--phylogeny",
                            phylogeny], check=True, capture_output=True, text=True).stdout
    os.remove(dump)
    return last_trace_line(trace), series, phylogeny


def load_plot():
    spec = importlib.util.spec_from_file_location("plot", PLOT)
    plot = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(plot)
    return plot


LAST, FILES = run_once()
PLOT_MODULE = load_plot()


def plot_exit(*args):
    """What plot.py's main exits with in this process (None if it returns)."""
    argv = sys.argv
    sys.argv = [PLOT, *args]
    try:
        PLOT_MODULE.main()
    except SystemExit as e:
        return e.code
    finally:
        sys.argv = argv
    return None


def rows(key):
    return list(csv.DictReader(io.StringIO(FILES[key].decode("ascii"), newline="")))


class Csv(unittest.TestCase):
    def test_both_files_are_rfc4180_with_a_header(self):
        for key in ("series", "phylogeny"):
            text = FILES[key].decode("ascii")
            self.assertTrue(text.endswith("\r\n"), key)
            self.assertNotIn("\n", text.replace("\r\n", ""), key)
            width = {len(line.split(",")) for line in text.split("\r\n")[:-1]}
            self.assertEqual(len(width), 1, key)
        self.assertEqual(FILES["phylogeny"].split(b"\r\n")[0],
                         b"id,ancestor_list,origin_time,destruction_time,species,generation")

    def test_phylogeny_follows_the_parent_chain_and_the_deaths(self):
        records = rows("phylogeny")
        self.assertEqual(len(records), int(LAST["ancestry"]))
        by_id = {}
        for r in records:
            ancestor = r["ancestor_list"]
            self.assertRegex(ancestor, r"^\[(none|\d+)\]$")
            if ancestor == "[none]":
                self.assertEqual((r["origin_time"], r["generation"]), ("0", "0"))
            else:
                parent = by_id[int(ancestor[1:-1])]  # parents come first
                self.assertEqual(int(r["generation"]), int(parent["generation"]) + 1)
                self.assertGreater(int(r["origin_time"]), int(parent["origin_time"]))
            if r["destruction_time"] != "none":
                self.assertGreaterEqual(int(r["destruction_time"]), int(r["origin_time"]))
            by_id[int(r["id"])] = r
        alive = [r for r in records if r["destruction_time"] == "none"]
        self.assertEqual(len(alive), int(LAST["population"]))
        self.assertEqual(max(int(r["generation"]) for r in alive), int(LAST["max_generation"]))
        series = rows("series")
        gone = sum(int(s["deaths"]) + int(s["culls"]) for s in series)
        self.assertEqual(len(records) - len(alive), gone)
        self.assertGreater(sum(int(s["culls"]) for s in series), 0)
        self.assertEqual(sum(int(s["births"]) for s in series), len(records) - 400)

    def test_pandas_reads_both_without_options(self):
        try:
            import pandas
        except ImportError:
            self.skipTest("python3-pandas is not installed")
        series = pandas.read_csv(io.BytesIO(FILES["series"]))
        self.assertEqual(list(series["tick"]), list(range(0, 8001, 1000)))
        self.assertEqual(series["population"].iloc[-1], int(LAST["population"]))
        for column in ("energy_mean", "speed_mean", "vision_max", "births", "cilia"):
            self.assertTrue(pandas.api.types.is_numeric_dtype(series[column]), column)
        phylogeny = pandas.read_csv(io.BytesIO(FILES["phylogeny"]))
        self.assertEqual(len(phylogeny), int(LAST["ancestry"]))
        self.assertTrue(pandas.api.types.is_integer_dtype(phylogeny["generation"]))


class Newick(unittest.TestCase):
    def test_biopython_reads_the_same_tree(self):
        from Bio import Phylo
        tree = Phylo.read(io.StringIO(FILES["newick"].decode("ascii")), "newick")
        records = {int(r["id"]): r for r in rows("phylogeny")}
        seen = set()
        for parent in tree.find_clades():
            for child in parent.clades:
                cell = int(child.name[1:])
                record = records[cell]
                seen.add(cell)
                if parent is tree.root:
                    self.assertEqual(record["ancestor_list"], "[none]")
                    self.assertEqual(child.branch_length, 0)
                else:
                    parent_cell = int(parent.name[1:])
                    self.assertEqual(record["ancestor_list"], f"[{parent_cell}]")
                    self.assertEqual(child.branch_length, int(record["origin_time"]) -
                                     int(records[parent_cell]["origin_time"]))
        self.assertEqual(seen, set(records))


class Plots(unittest.TestCase):
    def test_plot_draws_both_files_in_either_order_and_format(self):
        with tempfile.TemporaryDirectory(dir=WORK) as tmp:
            inputs = []
            for key in ("phylogeny", "series"):
                inputs.append(os.path.join(tmp, f"{key}.csv"))
                with open(inputs[-1], "wb") as f:
                    f.write(FILES[key])
            for fmt, magic in (("png", b"\x89PNG"), ("svg", b"<?xml")):
                prefix = os.path.join(tmp, fmt)
                subprocess.run([sys.executable, PLOT, *inputs, "-o", prefix, "--format", fmt],
                               check=True, capture_output=True)
                for figure in ("series", "phylogeny"):
                    with open(f"{prefix}-{figure}.{fmt}", "rb") as f:
                        self.assertEqual(f.read(len(magic)), magic, (fmt, figure))
            wrong = subprocess.run([sys.executable, PLOT, os.path.join(tmp, "nothing.csv")],
                                   capture_output=True, text=True)
            self.assertNotEqual(wrong.returncode, 0)
            self.assertEqual(len(wrong.stderr.strip().splitlines()), 1, wrong.stderr)

    def test_cells_gone_before_a_loaded_dump_count_as_unknown_not_alive(self):
        last, series, phylogeny = run_resumed()
        plot = PLOT_MODULE
        with tempfile.TemporaryDirectory(dir=WORK) as tmp:
            straight = os.path.join(tmp, "straight.csv")
            with open(straight, "wb") as f:
                f.write(FILES["phylogeny"])
            _, origin, death, _, fate = plot.read_phylogeny(plot.Table(straight))
            ticks = np.arange(int(LAST["tick"]) + 1)
            alive = plot.through_time(origin, death[fate == plot.DEAD], ticks)

            parent, resumed_origin, resumed_death, _, resumed_fate = plot.read_phylogeny(
                plot.Table(phylogeny))
            self.assertGreater((resumed_fate == plot.UNKNOWN).sum(), int(last["population"]))
            _, earliest, latest = plot.life_ends(parent, resumed_origin, resumed_death,
                                                 resumed_fate)
            known = resumed_fate != plot.ALIVE
            fewest = plot.through_time(resumed_origin, earliest[known], ticks)
            most = plot.through_time(resumed_origin, latest[known], ticks)
            self.assertTrue((fewest <= alive).all() and (alive <= most).all())
            recorded = ticks >= resumed_death[resumed_fate == plot.DEAD].min()
            self.assertTrue((fewest[recorded] == alive[recorded]).all())
            self.assertTrue((most[recorded] == alive[recorded]).all())
            self.assertEqual(fewest[-1], int(last["population"]))

            prefix = os.path.join(tmp, "resumed")
            subprocess.run([sys.executable, PLOT, series, phylogeny, "-o", prefix], check=True,
                           capture_output=True)
            for figure in ("series", "phylogeny"):
                with open(f"{prefix}-{figure}.png", "rb") as f:
                    self.assertEqual(f.read(4), b"\x89PNG", figure)
        os.remove(series)
        os.remove(phylogeny)


def lines(key):
    return FILES[key].decode("ascii").split("\r\n")[:-1]


def joined(rows):
    return "".join(row + "\r\n" for row in rows)


def edited(key, row, column, value):
    """The file with one field changed; rows are numbered from the header's 1."""
    table = [line.split(",") for line in lines(key)]
    table[row - 1][table[0].index(column)] = value
    return joined(",".join(fields) for fields in table)


def without(key, column):
    table = [line.split(",") for line in lines(key)]
    k = table[0].index(column)
    return joined(",".join(fields[:k] + fields[k + 1:]) for fields in table)


def last_row(key):
    return len(lines(key))


# What a partial or damaged file gives: (name, the file's text, the row named, a
# word of what is wrong).
BAD_FILES = [
    ("empty", lambda: "", 1, "empty"),
    ("series header only", lambda: joined(lines("series")[:1]), 2, "no rows"),
    ("series cut inside a row", lambda: joined(lines("series")[:4]) + lines("series")[4][:9], 5,
     "cut short"),
    ("series short row", lambda: joined([*lines("series")[:2], lines("series")[2].rsplit(",", 1)[0],
                                         *lines("series")[3:]]), 3, "fields"),
    ("series missing column", lambda: without("series", "food_pool"), 1, "food_pool"),
    ("series non-number", lambda: edited("series", 4, "population", "12x"), 4, "population"),
    ("series number beyond a float", lambda: edited("series", 3, "population", "9" * 400), 3,
     "population"),
    ("series empty count", lambda: edited("series", 2, "births", ""), 2, "births"),
    ("series not text", lambda: edited("series", 3, "culls", "\xff"), 3, "text"),
    ("phylogeny header only", lambda: joined(lines("phylogeny")[:1]), 2, "no rows"),
    ("phylogeny cut inside a row", lambda: FILES["phylogeny"].decode("ascii")[:-3],
     last_row("phylogeny"), "cut short"),
    ("phylogeny missing column", lambda: without("phylogeny", "species"), 1, "species"),
    ("phylogeny non-number", lambda: edited("phylogeny", 5, "origin_time", "1.5"), 5,
     "origin_time"),
    ("phylogeny bad ancestor", lambda: edited("phylogeny", 6, "ancestor_list", "7"), 6,
     "ancestor_list"),
    ("phylogeny huge id", lambda: edited("phylogeny", 2, "id", "9" * 30), 2, "id"),
    ("phylogeny duplicate id",
     lambda: edited("phylogeny", 3, "id", lines("phylogeny")[1].split(",")[0]), 3, "id"),
    ("phylogeny parent after its child",
     lambda: edited("phylogeny", 2, "ancestor_list", f"[{lines('phylogeny')[-1].split(',')[0]}]"),
     2, "after its child"),
    ("phylogeny death before birth",
     lambda: edited("phylogeny", last_row("phylogeny"), "destruction_time", "0"),
     last_row("phylogeny"), "destruction_time"),
]


class PlotRefuses(unittest.TestCase):
    def test_each_bad_file_gives_one_line_naming_file_and_row(self):
        with tempfile.TemporaryDirectory(dir=WORK) as tmp:
            for name, text, row, what in BAD_FILES:
                with self.subTest(name):
                    path = os.path.join(tmp, name.replace(" ", "-") + ".csv")
                    with open(path, "wb") as f:
                        f.write(text().encode("latin-1"))
                    # A text exit is one printed line and status 1.
                    message = plot_exit(path, "-o", path)
                    self.assertIsInstance(message, str)
                    self.assertEqual(len(message.splitlines()), 1, message)
                    self.assertIn(f"{path} row {row}: ", message)
                    self.assertIn(what, message)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
