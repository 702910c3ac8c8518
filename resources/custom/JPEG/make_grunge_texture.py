#!/usr/bin/env python3
"""Writes the grunge effect's dirt texture of the resource library.

8841.jpg: 512 x 512, light paper-grey dirt: value noise over four octaves,
          dark speckles, a few scratches and stains, encoded as a JPEG by
          cjpeg (libjpeg-turbo-progs) from a PPM written here. The grunge
          effect multiplies it over the picture, so it stays light (mostly
          170 .. 255) with darker marks.

Run from this folder: python3 make_grunge_texture.py
"""
import math
import os
import subprocess

W = H = 512


def hash01(x, y, seed):
    n = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return (n ^ (n >> 16)) / 0xFFFFFFFF


def value_noise(x, y, cell, seed):
    gx, gy = x / cell, y / cell
    ix, iy = int(gx), int(gy)
    fx, fy = gx - ix, gy - iy
    fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
    a, b = hash01(ix, iy, seed), hash01(ix + 1, iy, seed)
    c, d = hash01(ix, iy + 1, seed), hash01(ix + 1, iy + 1, seed)
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy


# Stains: soft dark discs; scratches: thin dark lines.
stains = [(hash01(i, 1, 9) * W, hash01(i, 2, 9) * H, 10 + 40 * hash01(i, 3, 9)) for i in range(14)]
scratches = [(hash01(i, 4, 9) * W, hash01(i, 5, 9) * H, hash01(i, 6, 9) * math.pi, 40 + 160 * hash01(i, 7, 9))
             for i in range(24)]


def pixel(x, y):
    v = 0.0
    for octave, cell in enumerate((96, 40, 14, 5)):
        v += value_noise(x, y, cell, octave + 1) * (0.5 ** octave)
    v /= 1.875
    level = 175 + 80 * v
    if hash01(x, y, 77) < 0.01:
        level -= 90 * hash01(x, y, 78)
    for sx, sy, r in stains:
        d = math.hypot(x - sx, y - sy)
        if d < r:
            level -= 35 * (1 - d / r) ** 2
    for sx, sy, a, length in scratches:
        dx, dy = x - sx, y - sy
        along = dx * math.cos(a) + dy * math.sin(a)
        across = -dx * math.sin(a) + dy * math.cos(a)
        if 0 <= along <= length and abs(across) < 0.8:
            level -= 60
    g = max(0, min(255, int(level)))
    return bytes((g, int(g * 0.97), int(g * 0.92)))


with open("8841.ppm", "wb") as f:
    f.write(b"P6\n%d %d\n255\n" % (W, H))
    for y in range(H):
        f.write(b"".join(pixel(x, y) for x in range(W)))
with open("8841.jpg", "wb") as out:
    subprocess.run(["cjpeg", "-quality", "88", "8841.ppm"], stdout=out, check=True)
os.remove("8841.ppm")
