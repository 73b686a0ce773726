#!/usr/bin/env python3
"""Asserts that rendered frames show cells: enough pixels in the body colour of
some species (the engine's from_hsv(hue, 0.65, 0.82)), not only the background.

    check_frames.py FRAMES_DIR

Reads the PNG frames the engine wrote there (8-bit RGB or RGBA, not
interlaced) with the standard library alone."""

import colorsys
import itertools
import pathlib
import struct
import sys
import zlib

SPECIES_CHECKED = range(1, 33)
TOLERANCE = 8          # per channel, of 255: blending and rounding
MIN_CELL_PIXELS = 40   # a few small cells
FRAMES_SKIPPED = 2     # the first frames may precede the world's first draw
FRAMES_APART = 9       # decoding in pure Python is slow: a sample of the frames


def species_colour(species):
    hue = ((species * 0x9E3779B1) % 360) / 360.0
    return tuple(round(c * 255) for c in colorsys.hsv_to_rgb(hue, 0.65, 0.82))


def png_chunks(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    at = 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        yield kind, data[at + 8:at + 8 + length]
        at += 12 + length


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def sub_row(raw, channels):
    line = bytearray(raw)
    for c in range(channels):
        line[c::channels] = bytes(itertools.accumulate(raw[c::channels], lambda a, b: (a + b) & 0xFF))
    return line


def up_row(raw, previous):
    return bytearray((a + b) & 0xFF for a, b in zip(raw, previous))


def predicted_row(raw, previous, channels, predictor):
    line = bytearray(raw)
    for i in range(len(line)):
        left = line[i - channels] if i >= channels else 0
        corner = previous[i - channels] if i >= channels else 0
        line[i] = (line[i] + predictor(left, previous[i], corner)) & 0xFF
    return line


def unfilter(data, width, channels):
    stride = width * channels
    previous = bytearray(stride)
    for at in range(0, len(data), stride + 1):
        kind, raw = data[at], data[at + 1:at + 1 + stride]
        if kind == 0:
            line = bytearray(raw)
        elif kind == 1:
            line = sub_row(raw, channels)
        elif kind == 2:
            line = up_row(raw, previous)
        elif kind == 3:
            line = predicted_row(raw, previous, channels, lambda a, b, c: (a + b) // 2)
        else:
            line = predicted_row(raw, previous, channels, paeth)
        yield line
        previous = line


def read_rows(path):
    header, compressed = None, b""
    for kind, body in png_chunks(path.read_bytes()):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
    width, _, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in (2, 6) or interlace != 0:
        raise ValueError(f"{path.name}: unsupported PNG layout {header}")
    channels = 3 if colour_type == 2 else 4
    for line in unfilter(zlib.decompress(compressed), width, channels):
        yield zip(line[0::channels], line[1::channels], line[2::channels])


def near_colours(colours):
    span = range(-TOLERANCE, TOLERANCE + 1)
    return {(r + dr, g + dg, b + db) for r, g, b in colours for dr in span for dg in span for db in span}


def cell_pixels(path, accepted):
    return sum(1 for row in read_rows(path) for pixel in row if pixel in accepted)


def main():
    folder = pathlib.Path(sys.argv[1])
    frames = sorted(folder.glob("frame*.png"))[FRAMES_SKIPPED::FRAMES_APART]
    if not frames:
        sys.exit(f"check_frames: no frames in {folder}")
    accepted = near_colours({species_colour(s) for s in SPECIES_CHECKED})
    failed = False
    for frame in frames:
        count = cell_pixels(frame, accepted)
        print(f"check_frames: {frame.name}: {count} pixels in a species colour")
        if count < MIN_CELL_PIXELS:
            print(f"check_frames: {frame.name}: fewer than {MIN_CELL_PIXELS}: no cells shown")
            failed = True
    print(f"check_frames: {len(frames)} frames checked in {folder}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
