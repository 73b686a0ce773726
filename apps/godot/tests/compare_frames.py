#!/usr/bin/env python3
"""Compares rendered frames with reference frames, pixel by pixel.

    compare_frames.py REFERENCE_DIR FRAMES_DIR

Every reference PNG must have a frame of the same name and size. A pixel
differs when one of its channels is off by more than TOLERANCE (of 255); a
frame fails when more than DIFFERING_SHARE of its pixels differ. The two
allowances cover what a faithful picture may still change: the ambient
particles follow the engine's real-time clock, so two runs of one build place
them a few pixels apart, and thin outlines drawn as one-pixel quads instead of
the engine's line primitive may step to a neighbouring pixel. A missing layer,
a wrong radius or a wrong colour changes far more pixels than that."""

import pathlib
import sys

from check_frames import read_rows

TOLERANCE = 24
DIFFERING_SHARE = 0.01


def pixels(path):
    return [list(row) for row in read_rows(path)]


def compare(reference, frame):
    expected, actual = pixels(reference), pixels(frame)
    if len(expected) != len(actual) or len(expected[0]) != len(actual[0]):
        return None
    differing, worst = 0, 0
    for want_row, got_row in zip(expected, actual):
        for want, got in zip(want_row, got_row):
            off = max(abs(a - b) for a, b in zip(want, got))
            worst = max(worst, off)
            differing += off > TOLERANCE
    return differing, len(expected) * len(expected[0]), worst


def main():
    references, frames = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    names = sorted(p.name for p in references.glob("*.png"))
    if not names:
        sys.exit(f"compare_frames: no reference PNGs in {references}")
    failed = False
    for name in names:
        frame = frames / name
        if not frame.exists():
            print(f"compare_frames: {name}: not rendered")
            failed = True
            continue
        result = compare(references / name, frame)
        if result is None:
            print(f"compare_frames: {name}: size differs from the reference")
            failed = True
            continue
        differing, total, worst = result
        share = differing / total
        verdict = "ok" if share <= DIFFERING_SHARE else "DIFFERS"
        print(f"compare_frames: {name}: {differing} of {total} pixels off by more than "
              f"{TOLERANCE} ({share:.3%}, worst {worst}): {verdict}")
        failed |= share > DIFFERING_SHARE
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
