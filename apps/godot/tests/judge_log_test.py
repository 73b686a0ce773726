#!/usr/bin/env python3
"""The engine-log judge on small logs, one case a row."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import judge_log  # noqa: E402

HOSTILE = "ERROR: CellWorldNode.step_once: takes 0 arguments, got 1"
HOSTILE_AT = "   at: CellWorldNode.step_once"
OWN = "WARNING: Could not set V-Sync mode."

# name, log lines, expected lines, engine-own lines, passes
CASES = [
    ("a clean log", ["Godot Engine v4", "285 passed, 0 failed"], None, None, True),
    ("an expected error as often as listed", [HOSTILE, HOSTILE], [HOSTILE, HOSTILE], None, True),
    ("an expected error too rarely", [HOSTILE], [HOSTILE, HOSTILE], None, False),
    ("an expected error too often", [HOSTILE, HOSTILE], [HOSTILE], None, False),
    ("an at: line matched without its source location",
     [HOSTILE, HOSTILE_AT + " (/src/cell_world_class.cpp:47)"], [HOSTILE, HOSTILE_AT], None, True),
    ("an at: line naming another function", [HOSTILE, "   at: CellWorldNode (/src/a.cpp:47)"],
     [HOSTILE, HOSTILE_AT], None, False),
    ("an unexpected error", ["ERROR: something else"], [HOSTILE], None, False),
    ("a coloured error", ["\x1b[1;31mERROR: broken\x1b[0m"], None, None, False),
    ("a warning", ["WARNING: odd"], None, None, False),
    ("a crash", ["Program crashed with signal 11"], None, None, False),
    ("a library that did not load", ["  Can't open dynamic library: x.so"], None, None, False),
    ("a leak", ["ObjectDB instances leaked at exit"], None, None, False),
    ("a failed editor check", ["editor check failed: help page"], None, None, False),
    ("the engine's own warning", [OWN, OWN], None, [OWN], True),
    ("the engine's own line in another project folder",
     ["ERROR: PROJECT_DIR/.godot missing"], None, ["ERROR: EMPTY_DIR/.godot missing"], True),
]


def write(folder, name, lines):
    if lines is None:
        return None
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as out:
        out.write("".join(line + "\n" for line in lines))
    return path


class JudgeLog(unittest.TestCase):
    def test_cases(self):
        for name, log, expected, own, passes in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                found = judge_log.problems(
                    write(folder, "log", log), "PROJECT_DIR", write(folder, "expected", expected),
                    write(folder, "own", own), "EMPTY_DIR")
                self.assertEqual(not found, passes, found)


if __name__ == "__main__":
    unittest.main()
