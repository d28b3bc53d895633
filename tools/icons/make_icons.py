#!/usr/bin/env python3
"""Draws the Quillora logo and writes the icon set under icons/.

The logo is a white "Q" on an indigo rounded tile; the letter's tail is a tapered quill
stroke. Everything is drawn from one description (LOGO below) at every size, so the set
stays consistent. Anti-aliasing is done by supersampling: pixels that an edge crosses are
sampled on a grid and averaged; pixels well inside or outside a shape are not subdivided.

Only the Python standard library is used, and the output is byte-for-byte reproducible
for a given zlib. Run from anywhere:  python3 tools/icons/make_icons.py [output-dir]
"""

import math
import os
import struct
import sys
import zlib

# --- the artwork, in unit coordinates (0..1, y down) -------------------------------------

TILE_MARGIN = 1.0 / 32.0
TILE_RADIUS = 0.22
TILE_TOP = (0x5B, 0x6C, 0xF2)  # gradient, top to bottom
TILE_BOTTOM = (0x37, 0x3A, 0xB8)
INK = (0xFF, 0xFF, 0xFF)

RING_CENTRE = (0.47, 0.46)
RING_RADIUS = 0.245  # middle of the stroke
RING_WIDTH = 0.115

TAIL_FROM = (0.55, 0.54)  # inside the bowl, so the tail crosses the ring
TAIL_TO = (0.845, 0.845)
TAIL_RADIUS_FROM = 0.052
TAIL_RADIUS_TO = 0.026


def tile_distance(x, y):
    """Signed distance to the rounded tile (negative inside)."""
    half = 0.5 - TILE_MARGIN
    qx = abs(x - 0.5) - (half - TILE_RADIUS)
    qy = abs(y - 0.5) - (half - TILE_RADIUS)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    inside = min(max(qx, qy), 0.0)
    return outside + inside - TILE_RADIUS


def ring_distance(x, y):
    d = math.hypot(x - RING_CENTRE[0], y - RING_CENTRE[1])
    return abs(d - RING_RADIUS) - RING_WIDTH / 2.0


def tail_distance(x, y):
    """Approximate distance to a stroke whose radius narrows from start to end."""
    ax, ay = TAIL_FROM
    bx, by = TAIL_TO
    dx, dy = bx - ax, by - ay
    t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
    t = min(max(t, 0.0), 1.0)
    radius = TAIL_RADIUS_FROM + (TAIL_RADIUS_TO - TAIL_RADIUS_FROM) * t
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy)) - radius


def ink_distance(x, y):
    return min(ring_distance(x, y), tail_distance(x, y))


def tile_colour(y):
    t = min(max((y - TILE_MARGIN) / (1.0 - 2.0 * TILE_MARGIN), 0.0), 1.0)
    return tuple(a + (b - a) * t for a, b in zip(TILE_TOP, TILE_BOTTOM))


def sample(x, y):
    """Premultiplied colour and coverage of one point: (r, g, b, a)."""
    if tile_distance(x, y) > 0.0:
        return (0.0, 0.0, 0.0, 0.0)
    colour = INK if ink_distance(x, y) <= 0.0 else tile_colour(y)
    return (colour[0], colour[1], colour[2], 1.0)


# --- rasterising ---------------------------------------------------------------------------


def render(size):
    """Straight RGBA bytes of the logo at size x size pixels."""
    grid = 8 if size <= 64 else 4
    pixel = 1.0 / size
    # A pixel lies wholly on one side of an edge when the edge is further than its half
    # diagonal; the tail's distance is approximate, so keep a generous safety factor.
    safe = 2.0 * pixel
    out = bytearray()
    for row in range(size):
        for col in range(size):
            cx, cy = (col + 0.5) * pixel, (row + 0.5) * pixel
            near_tile = abs(tile_distance(cx, cy)) < safe
            near_ink = abs(ink_distance(cx, cy)) < safe
            if near_tile or near_ink:
                r = g = b = a = 0.0
                for sy in range(grid):
                    for sx in range(grid):
                        s = sample((col + (sx + 0.5) / grid) * pixel, (row + (sy + 0.5) / grid) * pixel)
                        r, g, b, a = r + s[0], g + s[1], b + s[2], a + s[3]
                n = grid * grid
                r, g, b, a = r / n, g / n, b / n, a / n
            else:
                r, g, b, a = sample(cx, cy)
            if a <= 0.0:
                out += b"\0\0\0\0"
            else:
                out += bytes(
                    (
                        min(255, round(r / a)),
                        min(255, round(g / a)),
                        min(255, round(b / a)),
                        min(255, round(a * 255.0)),
                    )
                )
    return bytes(out)


# --- file formats ---------------------------------------------------------------------------


def png_chunk(kind, data):
    crc = zlib.crc32(kind + data) & 0xFFFFFFFF
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc)


def encode_png(size, rgba):
    """An 8-bit RGBA, non-interlaced PNG with exactly the IHDR, IDAT and IEND chunks."""
    stride = size * 4
    raw = b"".join(b"\0" + rgba[y * stride : (y + 1) * stride] for y in range(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + png_chunk(b"IHDR", header)
        + png_chunk(b"IDAT", zlib.compress(raw, 9))
        + png_chunk(b"IEND", b"")
    )


def encode_ico(pngs):
    """An icon file holding the given (size, png) pictures in the given order."""
    head = struct.pack("<HHH", 0, 1, len(pngs))
    offset = len(head) + 16 * len(pngs)
    entries, data = b"", b""
    for size, png in pngs:
        edge = 0 if size >= 256 else size  # a byte holds 1..255; 0 stands for 256
        entries += struct.pack("<BBBBHHII", edge, edge, 0, 0, 1, 32, len(png), offset)
        data += png
        offset += len(png)
    return head + entries + data


ICNS_TYPES = (
    (b"icp4", 16),
    (b"icp5", 32),
    (b"icp6", 64),
    (b"ic07", 128),
    (b"ic08", 256),
    (b"ic09", 512),
)


def encode_icns(png_for):
    body = b"".join(kind + struct.pack(">I", 8 + len(png_for(size))) + png_for(size)
                    for kind, size in ICNS_TYPES)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


ICO_SIZES = (32, 16, 24, 48, 64, 256)  # the first picture is also the window icon


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "icons")
    os.makedirs(out_dir, exist_ok=True)

    cache = {}

    def png_for(size):
        if size not in cache:
            cache[size] = encode_png(size, render(size))
        return cache[size]

    files = {
        "32x32.png": png_for(32),
        "128x128.png": png_for(128),
        "128x128@2x.png": png_for(256),
        "icon.icns": encode_icns(png_for),
        "icon.ico": encode_ico([(s, png_for(s)) for s in ICO_SIZES]),
    }
    for name, data in files.items():
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
