#!/usr/bin/env python3
"""Draws the web app's icon: a round pop-it toy (three rows of bubbles, googly eyes) on the
game's night blue, as palette PNGs of the given sizes.

usage: make_icon.py OUT_DIR SIZE...   (writes OUT_DIR/icon-SIZE.png)
"""
import os
import struct
import sys
import zlib

# The palette: background, toy, bubble, bubble shine, eye white, pupil.
PALETTE = [(0x1B, 0x1F, 0x3A), (0xFF, 0x9A, 0x4D), (0xF0, 0x6E, 0x2A), (0xFF, 0xC8, 0x96),
           (0xFF, 0xFF, 0xFF), (0x20, 0x20, 0x28)]


def draw(size):
    """Rows of palette indices, drawn in a unit square scaled to `size`."""
    shapes = []  # (index, cx, cy, r), later ones on top
    shapes.append((1, 0.5, 0.55, 0.38))
    for y in (0.5, 0.63, 0.76):
        for x in (0.37, 0.5, 0.63):
            shapes.append((2, x, y, 0.055))
            shapes.append((3, x - 0.016, y - 0.016, 0.016))
    for x in (0.4, 0.6):
        shapes.append((4, x, 0.3, 0.075))
        shapes.append((5, x + 0.01, 0.31, 0.035))
    rows = []
    for py in range(size):
        y = (py + 0.5) / size
        row = bytearray(size)
        for px in range(size):
            x = (px + 0.5) / size
            colour = 0
            for index, cx, cy, r in shapes:
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    colour = index
            row[px] = colour
        rows.append(bytes(row))
    return rows


def png(rows, size):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(
            ">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 3, 0, 0, 0)) +
            chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    out = sys.argv[1]
    for size in map(int, sys.argv[2:]):
        path = os.path.join(out, "icon-%d.png" % size)
        with open(path, "wb") as f:
            f.write(png(draw(size), size))


if __name__ == "__main__":
    main()
