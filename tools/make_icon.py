#!/usr/bin/env python3
"""Draws res/orvanta.png (128 x 128), the raster form of res/orvanta.svg, for window icons
where no SVG reader is available. Run it again after changing the design."""
import math, struct, zlib, os

N, S = 128, 4  # size and supersampling per axis

def inside(x, y):
    """Colour (r, g, b, a) of the design at point (x, y), or None outside it."""
    dx, dy = x - 64, y - 64
    d = math.hypot(dx, dy)
    col = None
    if d <= 60:
        col = (0x1d, 0x4e, 0x6b, 255)
    if 52 <= d <= 56 and (math.degrees(math.atan2(dy, dx)) % 16) < 10:
        col = (0x7f, 0xc4, 0xe8, 255)
    # screen with frame
    if 22 <= x <= 106 and 30 <= y <= 92:
        col = (0xd8, 0xe6, 0xee, 255)
        if 26 <= x <= 102 and 34 <= y <= 88:
            col = (0x0b, 0x1a, 0x24, 255)
    # prompt chevron: segments (36,50)-(48,60) and (48,60)-(36,70), 6 px wide
    for (ax, ay, bx, by) in ((36, 50, 48, 60), (48, 60, 36, 70)):
        t = max(0, min(1, ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)))
        if math.hypot(x - (ax + t * (bx - ax)), y - (ay + t * (by - ay))) <= 3:
            col = (0x6f, 0xe0, 0x7a, 255)
    if 54 <= x <= 76 and 66 <= y <= 72:
        col = (0x6f, 0xe0, 0x7a, 255)
    # stand
    if (50 <= x <= 78 and 92 <= y <= 96) or (40 <= x <= 88 and 96 <= y <= 102):
        col = (0xd8, 0xe6, 0xee, 255)
    return col

rows = []
for py in range(N):
    row = bytearray([0])
    for px in range(N):
        acc = [0, 0, 0, 0]
        for sy in range(S):
            for sx in range(S):
                c = inside(px + (sx + .5) / S, py + (sy + .5) / S)
                if c:
                    for i in range(3):
                        acc[i] += c[i] * c[3]
                    acc[3] += c[3]
        a = acc[3]
        row += bytes([acc[0] // a, acc[1] // a, acc[2] // a, a // (S * S)] if a else [0, 0, 0, 0])
    rows.append(bytes(row))

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)

png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", N, N, 8, 6, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", "orvanta.png")
open(out, "wb").write(png)
