#!/usr/bin/env python3
"""Compares the pixels of two 8-bit RGB or RGBA PNG files (non-interlaced),
whatever their compression: prints the count of differing pixels and the
largest difference of a channel, and exits 0 when they are equal, or when
no channel differs by more than --tolerance levels and the differing
pixels are at most --max-pixels in number and fewer than --max-fraction of
all pixels (each bound only when given).  Exits 1 otherwise, 2 on a file
it cannot read."""
import argparse
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG file")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError(path + ": only 8-bit RGB or RGBA, not interlaced")
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, bpp, b"".join(rows)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("first")
    parser.add_argument("second")
    parser.add_argument("--tolerance", type=int, default=0)
    parser.add_argument("--max-pixels", type=int, default=None)
    parser.add_argument("--max-fraction", type=float, default=None)
    args = parser.parse_args()
    try:
        w1, h1, b1, p1 = read_png(args.first)
        w2, h2, b2, p2 = read_png(args.second)
    except (OSError, ValueError, zlib.error, struct.error, TypeError) as error:
        print(error)
        return 2
    if (w1, h1, b1) != (w2, h2, b2):
        print("sizes differ: %dx%dx%d and %dx%dx%d" % (w1, h1, b1, w2, h2, b2))
        return 1
    differing, largest = 0, 0
    for i in range(0, len(p1), b1):
        d = max(abs(p1[i + c] - p2[i + c]) for c in range(b1))
        if d:
            differing += 1
            largest = max(largest, d)
    total = w1 * h1
    print("%d of %d pixels differ (%.3f %%), by at most %d"
          % (differing, total, 100.0 * differing / total if total else 0.0, largest))
    within = largest <= args.tolerance
    if args.max_pixels is not None:
        within = within and differing <= args.max_pixels
    if args.max_fraction is not None:
        within = within and differing < args.max_fraction * total
    return 0 if differing == 0 or within else 1


if __name__ == "__main__":
    sys.exit(main())
