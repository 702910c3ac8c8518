#!/usr/bin/env python3
"""Writes the colour looks of the photo effect ("PNG" resources 8844 to 8864).

Each look is a 16 x 16 x 16 colour table laid out as a 64 x 64 RGB picture:
the 16 slices of blue side by side as 16 x 16 tiles on a 4 x 4 grid (slice s
in tile row s // 4, tile column s % 4), red along x and green along y inside
a tile, rows top down. The photo effect reads a pixel's colour from it with
trilinear interpolation.

Run from this folder: python3 make_photo_effect_looks.py
"""
import math
import struct
import zlib

N = 16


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


def clamp(v):
    return min(1.0, max(0.0, v))


def luma(r, g, b):
    return 0.299 * r + 0.587 * g + 0.114 * b


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def contrast(v, k):
    # An S curve about mid-grey: k > 0 more contrast, k < 0 less.
    s = v - 0.5
    return clamp(0.5 + s * (1 + k) - 4 * k * s * s * s)


def toned(l, dark, light):
    # A grey level carried between a dark and a light colour.
    return mix(dark, light, l)


def saturate(c, k):
    y = luma(*c)
    return tuple(y + (x - y) * k for x in c)


LOOKS = {
    # 8844 .. 8864, in resource id order.
    8844: lambda r, g, b: (luma(r, g, b),) * 3,                                         # mono
    8845: lambda r, g, b: toned(luma(r, g, b), (0.16, 0.09, 0.04), (1.0, 0.93, 0.78)),  # sepia
    8846: lambda r, g, b: toned(luma(r, g, b), (0.02, 0.10, 0.26), (0.86, 0.95, 1.0)),  # cyanotype
    8847: lambda r, g, b: (r * 1.08 + 0.02, g * 1.0 + 0.01, b * 0.86),                  # warm
    8848: lambda r, g, b: (r * 0.88, g * 0.99 + 0.01, b * 1.08 + 0.03),                 # cool
    8849: lambda r, g, b: saturate(tuple(0.12 + 0.76 * x for x in (r, g, b)), 0.7),     # faded
    8850: lambda r, g, b: mix(saturate((contrast(r, -0.15) + 0.05, contrast(g, -0.1), contrast(b, -0.2) * 0.85), 0.75),
                             (0.95, 0.85, 0.65), 0.12),                                 # vintage
    8851: lambda r, g, b: (contrast(r, 0.35), contrast(g, 0.15) * 1.04, 0.12 + b * 0.7),  # cross process
    8852: lambda r, g, b: mix((r, g, b), (0.0, 0.45, 0.55) if luma(r, g, b) < 0.5 else (1.0, 0.6, 0.3),
                              0.22 * abs(luma(r, g, b) - 0.5) * 2),                     # teal and orange
    8853: lambda r, g, b: (contrast(r, 0.5), contrast(g, 0.5), contrast(b, 0.5)),      # high contrast
    8854: lambda r, g, b: saturate(tuple(0.2 + 0.75 * x for x in (r, g, b)), 0.55),     # soft pastel
    8855: lambda r, g, b: (r * 1.1 + 0.04, g * 0.98 + 0.03, b * 0.72),                  # golden hour
    8856: lambda r, g, b: toned(luma(r, g, b) * 0.85, (0.0, 0.02, 0.08), (0.7, 0.8, 1.0)),  # moonlight
    8857: lambda r, g, b: mix((r, g, b), (contrast(luma(r, g, b), 0.4),) * 3, 0.55),    # bleach bypass
    8858: lambda r, g, b: tuple(0.08 + 0.86 * contrast(x, 0.1) for x in (r, g, b)),     # matte
    8859: lambda r, g, b: saturate((contrast(r, 0.2), contrast(g, 0.2), contrast(b, 0.2)), 1.45),  # vivid
    8860: lambda r, g, b: (r * 1.06 + 0.03, g * 0.95 + 0.02, b * 0.7),                  # autumn
    8861: lambda r, g, b: (r * 0.97, g * 1.07 + 0.02, b * 0.95 + 0.02),                 # spring
    8862: lambda r, g, b: toned(contrast(luma(r, g, b), 0.15), (0.08, 0.04, 0.10), (0.97, 0.94, 0.96)),  # selenium
    8863: lambda r, g, b: (clamp(g * 1.1 + 0.05), clamp(r * 0.9), clamp(b * 0.9 + 0.05)),  # false infrared
    8864: lambda r, g, b: (contrast(luma(r, g, b), 0.7),) * 3,                           # noir
}


def main():
    side = 4 * N
    for rid, look in LOOKS.items():
        def pixel(x, y, look=look):
            tile = (y // N) * 4 + x // N
            r, g, b = (x % N) / (N - 1), (y % N) / (N - 1), tile / (N - 1)
            return tuple(int(round(clamp(v) * 255)) for v in look(r, g, b))
        write_png(f"{rid}.png", side, side, pixel)


if __name__ == "__main__":
    main()
