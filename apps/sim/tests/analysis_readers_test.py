#!/usr/bin/env python3
"""Reads a short run's series, phylogeny and Newick with the field's own
readers (csv, pandas, Biopython's Phylo) and checks that they tell one story:
the same cells, parents, births and deaths as the runner's trace; and draws
them with scripts/plot.py.

usage: analysis_readers_test.py TAVIMOR_SIM WORK_DIR
"""
import csv
import io
import os
import subprocess
import sys
import tempfile
import unittest

SIM = sys.argv[1] if len(sys.argv) > 1 else "build/bin/tavimor-sim"
WORK = sys.argv[2] if len(sys.argv) > 2 else "build/analysis-readers"
# 400 founders fed by a negative hazard divide against the cap, which culls;
# once the hazard is lifted most starve: births, deaths and culls in one run.
RUN_ARGS = ["--founders", "400", "--hazard", "-400", "--hazard-at", "1500:0", "--ticks", "8000",
            "--every", "1000"]


def run_once():
    os.makedirs(WORK, exist_ok=True)
    paths = {k: os.path.join(WORK, f"{os.getpid()}.{k}") for k in ("series", "phylogeny", "newick")}
    trace = subprocess.run([SIM, *RUN_ARGS, "--series", paths["series"], "--phylogeny",
                            paths["phylogeny"], "--newick", paths["newick"]],
                           check=True, capture_output=True, text=True).stdout
    last = dict(field.split("=") for field in trace.splitlines()[-1].split())
    texts = {}
    for key, path in paths.items():
        with open(path, "rb") as f:
            texts[key] = f.read()
        os.remove(path)
    return last, texts


LAST, FILES = run_once()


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
        plot = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../scripts/plot.py")
        with tempfile.TemporaryDirectory(dir=WORK) as tmp:
            inputs = []
            for key in ("phylogeny", "series"):
                inputs.append(os.path.join(tmp, f"{key}.csv"))
                with open(inputs[-1], "wb") as f:
                    f.write(FILES[key])
            for fmt, magic in (("png", b"\x89PNG"), ("svg", b"<?xml")):
                prefix = os.path.join(tmp, fmt)
                subprocess.run([sys.executable, plot, *inputs, "-o", prefix, "--format", fmt],
                               check=True, capture_output=True)
                for figure in ("series", "phylogeny"):
                    with open(f"{prefix}-{figure}.{fmt}", "rb") as f:
                        self.assertEqual(f.read(len(magic)), magic, (fmt, figure))
            wrong = subprocess.run([sys.executable, plot, os.path.join(tmp, "nothing.csv")],
                                   capture_output=True, text=True)
            self.assertNotEqual(wrong.returncode, 0)
            self.assertEqual(len(wrong.stderr.strip().splitlines()), 1, wrong.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
