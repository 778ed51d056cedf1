#!/usr/bin/env python3
"""Writes the viewer's pictures of the install folder: the list background tile
and the About box logo (24-bit BMP files)."""
import struct
import sys


def write_bmp(path, width, height, pixel):
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        line += b"\0" * (row - width * 3)
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def tile(x, y):
    # A pale blue and white weave.
    if (x // 8 + y // 8) % 2 == 0:
        return (246, 249, 255)
    return (255, 255, 255)


FONT = {
    "L": ["1....", "1....", "1....", "1....", "1....", "1....", "11111"],
    "I": ["11111", "..1..", "..1..", "..1..", "..1..", "..1..", "11111"],
    "S": [".1111", "1....", "1....", ".111.", "....1", "....1", "1111."],
    "T": ["11111", "..1..", "..1..", "..1..", "..1..", "..1..", "..1.."],
    "A": [".111.", "1...1", "1...1", "11111", "1...1", "1...1", "1...1"],
    "R": ["1111.", "1...1", "1...1", "1111.", "1.1..", "1..1.", "1...1"],
}
WORD = "LISTARA"
SCALE = 3


def logo(x, y):
    # An emblem of three bars, then the name; white is the transparent colour.
    if x < 27:
        bar = x // 9
        if x % 9 < 7 and y >= 27 - (bar + 1) * 9:
            return (40 + bar * 40, 90 + bar * 30, 200)
        return (255, 255, 255)
    gx, gy = (x - 33) // SCALE, (y - 3) // SCALE
    if gx < 0 or gy < 0 or gy >= 7:
        return (255, 255, 255)
    letter, col = divmod(gx, 6)
    if letter >= len(WORD) or col >= 5:
        return (255, 255, 255)
    return (30, 60, 140) if FONT[WORD[letter]][gy][col] == "1" else (255, 255, 255)


def main(folder, logo_name):
    write_bmp(folder + "/blue_whi.bmp", 64, 64, tile)
    width = 33 + len(WORD) * 6 * SCALE
    write_bmp(folder + "/" + logo_name, width, 27, logo)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
