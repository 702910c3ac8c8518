#!/usr/bin/env python3
"""Writes the painting filter's brush dab of the resource library.

8834.png: 48 x 32, a dark brush dab on white, stored as RGB: an ellipse
          leaning 20 degrees with bristle streaks along its long axis and a
          ragged rim. Only its dark pixels (blue below 200) shape a stroke.

Run from this folder: python3 make_painting_brush.py
"""
import math
import struct
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, width, height, pixel):
    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


W, H = 48, 32
ANGLE = math.radians(20)


def hash01(a, b):
    # A small integer hash: the same dab on every run.
    n = (a * 374761393 + b * 668265263) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return (n ^ (n >> 16)) / 0xFFFFFFFF


def dab(x, y):
    dx, dy = x + 0.5 - W / 2, y + 0.5 - H / 2
    u = dx * math.cos(ANGLE) + dy * math.sin(ANGLE)      # along the stroke
    v = -dx * math.sin(ANGLE) + dy * math.cos(ANGLE)     # across it
    r = (u / 22.0) ** 2 + (v / 11.0) ** 2
    rim = 0.8 + 0.25 * hash01(int(u) + 50, 7)            # ragged end of each bristle row
    if r > rim:
        return (255, 255, 255)
    bristle = int(v + 20)
    if hash01(bristle, 3) < 0.18:                        # a dry bristle leaves a streak
        return (230, 230, 230)
    shade = int(30 + 60 * hash01(bristle, 11) + 40 * r)
    return (shade, shade, shade)


write_png("8834.png", W, H, dab)
