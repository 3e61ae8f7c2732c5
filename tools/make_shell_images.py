#!/usr/bin/env python3
"""Draws the shell's own pictures as PNG files: the loading notice's
hour-glass (32 x 32) and the splash screen's picture (640 x 480).

    python3 tools/make_shell_images.py [out-folder]   (default app/shell/images)

Plain Python: the PNG chunks are written by hand with zlib.
"""
import math
import os
import struct
import sys
import zlib


def write_png(path, width, height, pixels):
    """pixels: list of rows, each a list of (r, g, b, a)."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def hourglass():
    w = h = 32
    clear = (0, 0, 0, 0)
    frame = (90, 60, 30, 255)
    glass = (200, 225, 240, 255)
    sand = (225, 180, 60, 255)
    px = [[clear] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            if y < 3 or y >= 29:
                if 4 <= x < 28:
                    px[y][x] = frame
                continue
            # Half-width of the glass at this height: wide at the ends, narrow
            # in the middle.
            t = abs(y - 15.5) / 12.5
            half = 1.5 + 9.5 * t
            if abs(x - 15.5) <= half:
                edge = abs(x - 15.5) > half - 1.2
                top = y < 16
                filled = (top and y > 9) or (not top and y > 22)
                px[y][x] = frame if edge else (sand if filled else glass)
    # A thin stream of sand through the neck.
    for y in range(15, 23):
        px[y][15] = px[y][16] = sand
    return w, h, px


FONT = {
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
}


def splash():
    w, h = 640, 480
    px = [[(0, 0, 0, 255)] * w for _ in range(h)]
    # A faint grid.
    for y in range(h):
        for x in range(w):
            if x % 40 == 0 or y % 40 == 0:
                px[y][x] = (22, 28, 36, 255)
    # Three phases of a sine wave across the lower half.
    phases = [(230, 60, 50), (240, 200, 40), (60, 140, 240)]
    for k, colour in enumerate(phases):
        prev = None
        for x in range(w):
            y = int(330 + 70 * math.sin(2 * math.pi * (x / 213.0) - k * 2 * math.pi / 3))
            lo, hi = (y, y) if prev is None else (min(prev, y), max(prev, y))
            for yy in range(lo - 1, hi + 2):
                if 0 <= yy < h:
                    px[yy][x] = colour + (255,)
            prev = y
    # The product name in block letters.
    word = "KESTRUM"
    scale = 10
    gap = 2 * scale
    total = len(word) * 5 * scale + (len(word) - 1) * gap
    x0 = (w - total) // 2
    y0 = 90
    for i, ch in enumerate(word):
        glyph = FONT[ch]
        for gy, line in enumerate(glyph):
            for gx, bit in enumerate(line):
                if bit != "1":
                    continue
                for dy in range(scale):
                    for dx in range(scale):
                        x = x0 + i * (5 * scale + gap) + gx * scale + dx
                        y = y0 + gy * scale + dy
                        shade = 200 + int(55 * dy / scale)
                        px[y][x] = (shade, shade, shade, 255)
    return w, h, px


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "app", "shell", "images")
    os.makedirs(out, exist_ok=True)
    for name, (w, h, px) in (("hourglass.png", hourglass()), ("splash.png", splash())):
        write_png(os.path.join(out, name), w, h, px)


if __name__ == "__main__":
    main()
