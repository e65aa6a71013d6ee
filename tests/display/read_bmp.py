#!/usr/bin/env python3
"""Reads a BMP file with nothing but the standard library and checks its headers.

Usage: read_bmp.py FILE OUT
Prints "width height bitcount compression offset" and writes the pixels to OUT as packed
red, green, blue bytes, top line first. Exits 1 with a message on anything malformed."""
import struct
import sys


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def main():
    data = open(sys.argv[1], "rb").read()
    if len(data) < 54 or data[:2] != b"BM":
        fail("not a BMP file")
    file_size, _, _, offset = struct.unpack_from("<IHHI", data, 2)
    if file_size != len(data):
        fail("file size field %d, file %d" % (file_size, len(data)))
    (size, width, height, planes, bits, compression, image_size, _, _, used, _) = struct.unpack_from(
        "<IiiHHIIiiII", data, 14)
    if size != 40 or planes != 1 or bits not in (24, 32) or compression not in (0, 3):
        fail("unexpected header %r" % ((size, planes, bits, compression),))
    masks = 12 if compression == 3 else 0
    if offset != 14 + 40 + masks + 4 * used:
        fail("pixel data offset %d" % offset)
    shifts = (16, 8, 0)
    if compression == 3:
        red, green, blue = struct.unpack_from("<III", data, 54)
        shifts = tuple((m & -m).bit_length() - 1 for m in (red, green, blue))
    stride = (width * bits // 8 + 3) & ~3
    bottom_up = height > 0
    height = abs(height)
    if offset + stride * height > len(data):
        fail("pixel data cut short")
    out = bytearray()
    for line in range(height):
        row = (height - 1 - line) if bottom_up else line
        base = offset + row * stride
        for x in range(width):
            if bits == 24:
                b, g, r = data[base + 3 * x:base + 3 * x + 3]
            else:
                (p,) = struct.unpack_from("<I", data, base + 4 * x)
                r, g, b = ((p >> s) & 0xFF for s in shifts)
            out += bytes((r, g, b))
    open(sys.argv[2], "wb").write(out)
    print(width, height, bits, compression, offset)


main()
