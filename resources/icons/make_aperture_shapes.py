#!/usr/bin/env python3
"""Writes the 21 aperture shapes of the lens blur (bitmaps 8207 .. 8227).

Each is a 255 x 255 grey PNG: the aperture white (255) on black (0), two
levels only, touching the bitmap's edges so that the shape's width is the
kernel's width. A pixel is white when at least half of its 4 x 4 sub-samples
fall inside the shape. Shapes are listed in the order of the filter's Type
(0 .. 20), each with the bitmap id that Type loads:

  0 triangle  1 square  2 pentagon  3 hexagon  4 heptagon  5 octagon
  6 nine blades  7 ten blades  8 circle (the default)  9 six curved blades
  10 eight curved blades  11 ring  12 five-point star  13 six-point star
  14 heart  15 diamond  16 cross  17 crescent  18 upright oval
  19 cat's eye  20 flower

Run from this folder: python3 make_aperture_shapes.py
"""
import math
import struct
import zlib

SIZE = 255
SUB = 4

# Type -> bitmap id.
IDS = [8207, 8211, 8212, 8213, 8214, 8215, 8216, 8217, 8218, 8209, 8223,
       8222, 8219, 8221, 8220, 8208, 8226, 8210, 8225, 8224, 8227]


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_grey_png(path, rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 0, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# Shapes take (x, y) in -1 .. 1 with y upward and answer whether the point
# lies inside.

def fitted(points):
    """The outline moved and scaled (evenly) to touch the frame."""
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    cx, cy = (min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2
    half = max(max(xs) - min(xs), max(ys) - min(ys)) / 2
    outline = [((px - cx) / half, (py - cy) / half) for px, py in points]
    return lambda x, y: point_in_polygon(outline, x, y)


def polygon(blades):
    """A regular polygon: a vertex at the top for an odd count of blades, a
    flat top for an even count (the square stands upright)."""
    start = math.pi / 2 + (math.pi / blades if blades % 2 == 0 else 0.0)
    return fitted([(math.cos(start + 2 * math.pi * k / blades), math.sin(start + 2 * math.pi * k / blades))
                   for k in range(blades)])


def curved(blades):
    """Blades bent outward: the intersection of large discs."""
    radius = 2.4
    centres = [(-(radius - 0.93) * math.cos(a), -(radius - 0.93) * math.sin(a))
               for a in (math.pi / 2 + math.pi / blades + 2 * math.pi * k / blades for k in range(blades))]

    def inside(x, y):
        return all((x - cx) ** 2 + (y - cy) ** 2 <= radius * radius for cx, cy in centres)
    return inside


def circle(x, y):
    return x * x + y * y <= 1.0


def ring(x, y):
    r = x * x + y * y
    return 0.36 <= r <= 1.0


def point_in_polygon(points, x, y):
    inside = False
    n = len(points)
    for i in range(n):
        x1, y1 = points[i]
        x2, y2 = points[(i + 1) % n]
        if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
            inside = not inside
    return inside


def star(points, inner):
    outline = []
    for k in range(2 * points):
        r = 1.0 if k % 2 == 0 else inner
        a = math.pi / 2 + math.pi * k / points
        outline.append((r * math.cos(a), r * math.sin(a)))
    return fitted(outline)


def heart(x, y):
    X, Y = x * 1.14, y * 1.16 + 0.14
    return (X * X + Y * Y - 1) ** 3 - X * X * Y ** 3 <= 0


def diamond(x, y):
    return abs(x) + abs(y) <= 1.0


def cross(x, y):
    return abs(x) <= 0.32 or abs(y) <= 0.32


def crescent(x, y):
    return x * x + y * y <= 1.0 and (x - 0.45) ** 2 + (y - 0.2) ** 2 > 0.72


def oval(x, y):
    return (x / 0.62) ** 2 + y * y <= 1.0


def cats_eye(x, y):
    d, r = 0.634, 1.184
    return (x + d) ** 2 + y * y <= r * r and (x - d) ** 2 + y * y <= r * r


def flower(x, y):
    r = math.hypot(x, y)
    return r <= 0.84 + 0.16 * math.cos(9 * math.atan2(y, x) - math.pi / 2)


SHAPES = [polygon(3), polygon(4), polygon(5), polygon(6), polygon(7), polygon(8), polygon(9),
          polygon(10), circle, curved(6), curved(8), ring, star(5, 0.45), star(6, 0.55), heart,
          diamond, cross, crescent, oval, cats_eye, flower]


def render(shape):
    rows = []
    half = SIZE / 2.0
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            hits = 0
            for sy in range(SUB):
                for sx in range(SUB):
                    x = (px + (sx + 0.5) / SUB - half) / half
                    y = (half - (py + (sy + 0.5) / SUB)) / half
                    hits += 1 if shape(x, y) else 0
            row.append(255 if 2 * hits >= SUB * SUB else 0)
        rows.append(row)
    return rows


if __name__ == "__main__":
    assert len(SHAPES) == len(IDS) == 21
    for shape, ident in zip(SHAPES, IDS):
        write_grey_png("%d.png" % ident, render(shape))
