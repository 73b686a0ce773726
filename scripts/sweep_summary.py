#!/usr/bin/python3
"""Sums up a sweep: one row per seed from its series, phylogeny and stderr.

usage: sweep_summary.py SWEEP_DIR SEED...   (writes SWEEP_DIR/summary.csv)
"""
import csv
import os
import re
import sys

COLUMNS = ["seed", "final_population", "species_founded", "first_speciation_tick",
           "max_generation", "ticks_per_second", "exit_status"]
SPEED = re.compile(r"tavimor-sim: \d+ ticks in [0-9.]+ s, (\d+) ticks per second")


def read_rows(path):
    try:
        with open(path, newline="") as f:
            return list(csv.DictReader(f))
    except FileNotFoundError:
        return []


def summarise(run_dir, seed):
    row = dict.fromkeys(COLUMNS, "")
    row["seed"] = seed
    series = read_rows(os.path.join(run_dir, "series.csv"))
    if series:
        row["final_population"] = series[-1]["population"]
        row["species_founded"] = series[-1]["species_founded"]
    records = read_rows(os.path.join(run_dir, "phylogeny.csv"))
    if records:
        # A species founded in a tick is first held by a cell born in it; the
        # founders' species are there from the start.
        at_start = {r["species"] for r in records if r["ancestor_list"] == "[none]"}
        later = [int(r["origin_time"]) for r in records if r["species"] not in at_start]
        row["first_speciation_tick"] = min(later) if later else ""
        row["max_generation"] = max(int(r["generation"]) for r in records)
    try:
        with open(os.path.join(run_dir, "stderr.txt")) as f:
            speed = SPEED.search(f.read())
        row["ticks_per_second"] = speed.group(1) if speed else ""
        with open(os.path.join(run_dir, "status")) as f:
            row["exit_status"] = f.read().strip()
    except FileNotFoundError:
        pass
    return row


def main():
    sweep, seeds = sys.argv[1], sys.argv[2:]
    rows = [summarise(os.path.join(sweep, f"seed-{s}"), s) for s in seeds]
    path = os.path.join(sweep, "summary.csv")
    with open(path, "w", newline="") as f:
        writer = csv.DictWriter(f, COLUMNS)  # RFC 4180 line ends
        writer.writeheader()
        writer.writerows(rows)
    failed = [r["seed"] for r in rows if r["exit_status"] != "0"]
    print(f"sweep: summary in {path}", file=sys.stderr)
    if failed:
        print(f"sweep: runs failed for seeds {' '.join(failed)}; see their stderr.txt",
              file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
