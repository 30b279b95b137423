#!/usr/bin/env python3
"""Writes the two built-in logos into a folder, drawn here so that they need no image tool:

    tools/gen_logo_png.py resources/png

421-stdlogo.png, the small logo (web pages, the [LOGO...] print marker): 100 x 100 pixels, a
blue disc holding a white eighth note. 420-biglogo.png, the large one (the [BIGLOGO...]
marker): 320 x 100 pixels, the same disc beside a staff with a few notes. Both are RGBA with a
transparent background, as a school's own logo is after upload (100 pixels high, white made
transparent). Edges are smoothed by drawing at four times the size and averaging.
"""
import math
import os
import struct
import sys
import zlib

SCALE = 4
BLUE = (30, 96, 170)
DARK = (40, 48, 64)
WHITE = (255, 255, 255)


class Canvas:
    def __init__(self, width, height):
        self.w, self.h = width * SCALE, height * SCALE
        self.px = [[None] * self.w for _ in range(self.h)]  # None is transparent

    def fill(self, inside, colour, box):
        x0, y0, x1, y1 = (int(v * SCALE) for v in box)
        for y in range(max(0, y0), min(self.h, y1 + 1)):
            for x in range(max(0, x0), min(self.w, x1 + 1)):
                if inside((x + .5) / SCALE, (y + .5) / SCALE):
                    self.px[y][x] = colour

    def disc(self, cx, cy, r, colour):
        self.fill(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour, (cx - r, cy - r, cx + r, cy + r))

    def ellipse(self, cx, cy, rx, ry, tilt, colour):
        c, s = math.cos(tilt), math.sin(tilt)

        def inside(x, y):
            dx, dy = x - cx, y - cy
            u, v = dx * c + dy * s, -dx * s + dy * c
            return (u / rx) ** 2 + (v / ry) ** 2 <= 1
        r = max(rx, ry)
        self.fill(inside, colour, (cx - r, cy - r, cx + r, cy + r))

    def rect(self, x0, y0, x1, y1, colour):
        self.fill(lambda x, y: x0 <= x <= x1 and y0 <= y <= y1, colour, (x0, y0, x1, y1))

    def note(self, x, y, size, colour, flag=True):
        """An eighth note whose head is centred at (x, y); size is the head's width."""
        self.ellipse(x, y, size * .55, size * .38, -.35, colour)
        stem_x = x + size * .48
        self.rect(stem_x - size * .09, y - size * 2.6, stem_x + size * .09, y, colour)
        if flag:
            top = y - size * 2.6
            self.fill(lambda px, py: stem_x <= px <= stem_x + size * .75 and
                      top <= py <= top + size * 1.2 and
                      abs((px - stem_x) - (py - top) * .62) <= size * .22, colour,
                      (stem_x, top, stem_x + size, top + size * 1.3))

    def png(self):
        rows = bytearray()
        w, h = self.w // SCALE, self.h // SCALE
        for y in range(h):
            rows.append(0)
            for x in range(w):
                r = g = b = a = 0
                for sy in range(SCALE):
                    for sx in range(SCALE):
                        p = self.px[y * SCALE + sy][x * SCALE + sx]
                        if p is not None:
                            r, g, b, a = r + p[0], g + p[1], b + p[2], a + 1
                # colour is the mean of the covered samples, alpha their share
                rows += bytes((r // a, g // a, b // a, a * 255 // (SCALE * SCALE))) if a else bytes(4)

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def emblem(canvas, cx, cy):
    canvas.disc(cx, cy, 48, BLUE)
    canvas.note(cx - 8, cy + 20, 20, WHITE)


def small():
    canvas = Canvas(100, 100)
    emblem(canvas, 50, 50)
    return canvas.png()


def big():
    canvas = Canvas(320, 100)
    emblem(canvas, 50, 50)
    for line in range(5):  # the staff
        y = 30 + line * 10
        canvas.rect(112, y - 1, 314, y + 1, DARK)
    canvas.rect(112, 29, 115, 71, DARK)
    canvas.rect(311, 29, 314, 71, DARK)
    for i, (x, y) in enumerate(((140, 65), (175, 55), (210, 60), (245, 45), (280, 50))):
        canvas.note(x, y, 11, DARK, flag=i % 2 == 0)
    return canvas.png()


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    for name, data in (("420-biglogo.png", big()), ("421-stdlogo.png", small())):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
