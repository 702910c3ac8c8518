#!/usr/bin/env python3
"""Writes the two pattern-brush textures of the resource library.

8832.png: light transparency checkerboard, 16 x 16, squares of 8 x 8,
          white (255) and light grey (204), stored as RGBA.
8844.png: dark transparency checkerboard, 16 x 16, squares of 8 x 8,
          grey 51 and grey 102, stored as RGB (no alpha channel).

Run from this folder: python3 make_pattern_bitmaps.py
"""
import struct
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, width, height, channels, pixel):
    colour_type = 6 if channels == 4 else 2
    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def checker(a, b, square):
    return lambda x, y: a if ((x // square) + (y // square)) % 2 == 0 else b


light = checker(255, 204, 8)
dark = checker(51, 102, 8)
write_png("8832.png", 16, 16, 4, lambda x, y: (light(x, y),) * 3 + (255,))
write_png("8844.png", 16, 16, 3, lambda x, y: (dark(x, y),) * 3)
