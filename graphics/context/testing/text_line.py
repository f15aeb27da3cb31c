#!/usr/bin/env python3
"""The expected picture of a line of text in one face of the bitmap font container, made from
the source fonts themselves: the glyphs' bits as pcf2bdf prints them, placed in the face's line
as the font compiler places them, at the pen positions their DWIDTH gives.

  text_line.py LIST FONT_DIR FACE_ID CODES OUT.png --size W H --pen X Y
               --colours CANVAS FOREGROUND BACKGROUND [--opaque]

CODES is a comma-separated list of hexadecimal codes. The glyphs' ink is the foreground colour;
opaque text also fills the line box from the first pen position to the last with the background
colour, and each glyph's box where it has no ink. Colours are RRGGBB.
"""

import argparse
import shlex
import struct
import subprocess
import sys
import zlib


def parse_codes(text):
    return [int(c, 16) for c in text.split(",") if c]


def parse_number(text):
    return int(text, 0)


def read_face(list_path, face_id):
    """The face's line height, ascent, default code and sources [(file, [(first, last)])]."""
    face = None
    with open(list_path, encoding="utf-8") as f:
        for line in f:
            words = shlex.split(line, comments=True)
            if not words:
                continue
            if words[0] == "face":
                if face is not None:
                    break
                if int(words[1], 0) != face_id:
                    continue
                keys = dict(zip(words[3::2], words[4::2]))
                face = {
                    "height": parse_number(keys["height"]),
                    "ascent": parse_number(keys["ascent"]),
                    "default": parse_number(keys["default"]),
                    "sources": [],
                }
            elif words[0] == "from" and face is not None:
                ranges = []
                for r in words[2:]:
                    first, _, last = r.partition("-")
                    ranges.append((parse_number(first), parse_number(last or first)))
                face["sources"].append((words[1], ranges))
    if face is None:
        sys.exit("no face %d in %s" % (face_id, list_path))
    return face


def read_bdf(path):
    """code -> (xoff, top, advance, width, rows of booleans) of every glyph of the font."""
    text = subprocess.run(["pcf2bdf", path], check=True, capture_output=True,
                          text=True).stdout
    glyphs = {}
    code = None
    rows = None
    for line in text.splitlines():
        words = line.split()
        if not words:
            continue
        if words[0] == "ENCODING":
            code = int(words[1])
        elif words[0] == "DWIDTH":
            advance = int(words[1])
        elif words[0] == "BBX":
            width, height, xoff, yoff = map(int, words[1:5])
        elif words[0] == "BITMAP":
            rows = []
        elif words[0] == "ENDCHAR":
            if code is not None and code >= 0:
                glyphs[code] = [xoff, yoff + height, advance, width, rows]
            rows = None
        elif rows is not None:
            bits = int(words[0], 16)
            digits = len(words[0]) * 4
            rows.append([(bits >> (digits - 1 - x)) & 1 == 1 for x in range(width)])
    return glyphs


def row_to_remove(rows, from_top):
    """The row whose loss shows least at one end: a blank end row; else the blank row nearest
    to that end with ink on both sides; else the row nearest to it that repeats its neighbour;
    else the end row."""
    n = len(rows)
    end = 0 if from_top else n - 1

    def row(i):
        return i if from_top else n - 1 - i

    if not any(rows[end]):
        return end
    far = max(i for i in range(n) if any(rows[row(i)]))
    for i in range(1, far):
        if not any(rows[row(i)]):
            return row(i)
    for i in range(n - 1):
        if rows[row(i)] == rows[row(i + 1)]:
            return row(i)
    return end


def place(glyph, height, ascent):
    """The glyph moved into the line: right to the pen, rows given up above and below the line,
    blank rows added above a glyph wholly below the baseline."""
    left, top, advance, width, rows = glyph
    rows = [list(r) for r in rows]
    left = max(left, 0)
    while rows and top > ascent:
        del rows[row_to_remove(rows, True)]
        top -= 1
    while rows and len(rows) - top > height - ascent:
        del rows[row_to_remove(rows, False)]
    if top < 0:
        rows = [[False] * width for _ in range(-top)] + rows
        top = 0
    return left, top, advance, width, rows


def colour(text):
    return bytes.fromhex(text)


def write_png(path, width, height, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\0" + bytes(pixels[y * width * 3:(y + 1) * width * 3])
                   for y in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw)))
        f.write(chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("list")
    parser.add_argument("font_dir")
    parser.add_argument("face", type=int)
    parser.add_argument("codes", type=parse_codes)
    parser.add_argument("out")
    parser.add_argument("--size", nargs=2, type=int, required=True)
    parser.add_argument("--pen", nargs=2, type=int, required=True)
    parser.add_argument("--colours", nargs=3, type=colour, required=True)
    parser.add_argument("--opaque", action="store_true")
    args = parser.parse_args()

    face = read_face(args.list, args.face)
    fonts = {}

    def glyph_of(code):
        for path, ranges in face["sources"]:
            if any(first <= code <= last for first, last in ranges):
                if path not in fonts:
                    fonts[path] = read_bdf(args.font_dir + "/" + path)
                return fonts[path][code]
        return None

    width, height = args.size
    canvas, foreground, background = args.colours
    pixels = bytearray(canvas * (width * height))

    def paint(x, y, value):
        if 0 <= x < width and 0 <= y < height:
            pixels[3 * (y * width + x):3 * (y * width + x) + 3] = value

    pen, baseline = args.pen
    line_top = baseline - face["ascent"]
    placed = []
    for code in args.codes:
        glyph = glyph_of(code)
        if glyph is None:
            glyph = glyph_of(face["default"])
        left, top, advance, gwidth, rows = place(glyph, face["height"], face["ascent"])
        placed.append((pen + left, baseline - top, gwidth, rows))
        pen += advance
    if args.opaque:
        for y in range(line_top, line_top + face["height"]):
            for x in range(args.pen[0], pen):
                paint(x, y, background)
    # Glyph by glyph, in order: an opaque glyph's box covers what earlier glyphs left there.
    for x1, y1, gwidth, rows in placed:
        for r, row in enumerate(rows):
            for c, bit in enumerate(row):
                if bit:
                    paint(x1 + c, y1 + r, foreground)
                elif args.opaque:
                    paint(x1 + c, y1 + r, background)
    write_png(args.out, width, height, pixels)


if __name__ == "__main__":
    main()
