#!/usr/bin/env python3
"""Judges an engine log: the one rule of what a broken load or run prints, for
every in-engine and editor test.

    judge_log.py [--name NAME] [--project DIR] [--expected FILE]
                 [--engine-own LOG [--engine-own-project DIR]] LOG

A failure line is an ERROR or WARNING line, a script error, a crash, a library
that did not load, objects leaked at exit, or a failed editor check. LOG passes
when each of its failure lines is either
  - listed in the expected FILE (the errors the hostile-call tests provoke),
    where every listed line must appear exactly as often as it is listed, or
  - also a failure line of the engine-own LOG: a run of the same engine
    without the addon (its project folder given with --engine-own-project), or
    a list of lines this engine build prints on its own.
Lines are compared without colours, with the project folder written PROJECT,
and with an "at:" line's source location left out (it moves with every edit).
Each unexpected line, and each expected one seen too few or too many times, is
printed after NAME; the exit status is 1 when there is any.
"""

import argparse
import collections
import re
import sys

FAILURE_PREFIXES = ("ERROR:", "WARNING:")
FAILURE_TEXTS = (
    "SCRIPT ERROR:",
    "handle_crash",
    "Program crashed",
    "Can't open dynamic library",
    "Error loading extension",
    "GDExtension entry point",
    "ObjectDB instances leaked at exit",
    "tavimor: the engine has no",
    "editor check failed",
)

COLOUR = re.compile(r"\x1b\[[0-9;]*m")
AT_LOCATION = re.compile(r"^(\s*at: .*?) \([^()]*:[0-9]+\)$")


def is_failure(line):
    return line.startswith(FAILURE_PREFIXES) or any(text in line for text in FAILURE_TEXTS)


def clean_lines(path, project):
    with open(path, encoding="utf-8", errors="replace") as log:
        for raw in log:
            line = COLOUR.sub("", raw.rstrip("\n"))
            if project:
                line = line.replace(project, "PROJECT")
            yield AT_LOCATION.sub(r"\1", line)


def problems(log, project, expected, engine_own, engine_own_project):
    wanted = collections.Counter()
    if expected:
        wanted.update(line for line in clean_lines(expected, None) if line)
    allowed = set()
    if engine_own:
        allowed = {line for line in clean_lines(engine_own, engine_own_project) if is_failure(line)}
    seen = collections.Counter()
    found = []
    for line in clean_lines(log, project):
        if line in wanted:
            seen[line] += 1
        elif is_failure(line) and line not in allowed:
            found.append(f"failure line: {line}")
    for line, times in wanted.items():
        if seen[line] != times:
            found.append(f"expected {times} time(s), seen {seen[line]}: {line}")
    return found


def main():
    parser = argparse.ArgumentParser(description="Judges an engine log.")
    parser.add_argument("log")
    parser.add_argument("--name", default="judge_log")
    parser.add_argument("--project")
    parser.add_argument("--expected")
    parser.add_argument("--engine-own")
    parser.add_argument("--engine-own-project")
    args = parser.parse_args()
    found = problems(args.log, args.project, args.expected, args.engine_own,
                     args.engine_own_project)
    for problem in found:
        print(f"{args.name}: {problem}", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
