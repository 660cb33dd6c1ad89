#!/usr/bin/env python3
"""Draws the page's icons (192 and 512 pixels square) into the folder given:
a red coupe over a chequered line on the game's dark backdrop. The standard
library only: shapes are sampled four by four per pixel and written as PNG."""
import pathlib
import struct
import sys
import zlib

BACKDROP = (13, 15, 20)
ROAD = (52, 56, 66)
RED = (224, 40, 40)
GLASS = (24, 28, 40)
TYRE = (20, 20, 22)
RIM = (150, 156, 168)
WHITE = (236, 240, 246)


def inside_polygon(x, y, points):
    hit = False
    j = len(points) - 1
    for i, (xi, yi) in enumerate(points):
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def colour_at(x, y):
    """The icon's colour at (x, y) in units of the icon (0..1 both ways)."""
    # Rounded corners: a maskable icon is cut by the launcher anyway.
    r = 0.18
    cx, cy = min(max(x, r), 1 - r), min(max(y, r), 1 - r)
    if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
        return None
    for wx in (0.32, 0.70):
        d = ((x - wx) ** 2 + (y - 0.63) ** 2) ** 0.5
        if d < 0.045:
            return RIM
        if d < 0.085:
            return TYRE
    body = [(0.14, 0.64), (0.15, 0.53), (0.30, 0.50), (0.40, 0.39), (0.62, 0.39), (0.74, 0.50),
            (0.86, 0.53), (0.87, 0.64)]
    glass = [(0.33, 0.50), (0.42, 0.42), (0.52, 0.42), (0.52, 0.50)]
    glass2 = [(0.55, 0.50), (0.55, 0.42), (0.61, 0.42), (0.69, 0.50)]
    if inside_polygon(x, y, glass) or inside_polygon(x, y, glass2):
        return GLASS
    if inside_polygon(x, y, body):
        return RED
    if 0.72 < y < 0.84:
        # The chequered start line across the road.
        return WHITE if (int(x / 0.06) + int((y - 0.72) / 0.06)) % 2 == 0 else ROAD
    if y >= 0.69:
        return ROAD
    return BACKDROP


def draw(size):
    rows = []
    n = 3
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(n):
                for sx in range(n):
                    c = colour_at((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size)
                    if c is not None:
                        acc[0] += c[0]
                        acc[1] += c[1]
                        acc[2] += c[2]
                        acc[3] += 255
            covered = acc[3] / 255
            if covered:
                row += bytes([round(acc[0] / covered), round(acc[1] / covered), round(acc[2] / covered),
                              round(acc[3] / (n * n))])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return b"".join(rows)


def png(size, pixels):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b"")


out = pathlib.Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)
for size in (192, 512):
    (out / ("icon-%d.png" % size)).write_bytes(png(size, draw(size)))
