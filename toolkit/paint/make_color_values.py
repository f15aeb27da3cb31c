#!/usr/bin/env python3
"""Writes fx_color_values.inc, the colours of the colour-name table, from the X Window System
colour database (rgb.txt of Debian's x11-common) and the names in resources/messages.txt.

The table has 658 entries in the order of the catalog messages that hold their names (sorted by
case-folded name): the 657 names of rgb.txt written without blanks (Debian's own "DebianRed" left
out) with the database's red, green and blue and alpha 255, and "None", transparent (0).

    make_color_values.py [rgb.txt] [messages.txt] > fx_color_values.inc
"""
import re
import sys

# The messages that hold the names, in table order.
RANGES = [(60, 75), (197, 220), (411, 441), (546, 605), (916, 922), (930, 1151), (1172, 1181),
          (1220, 1229), (1231, 1235), (1320, 1382), (1442, 1476), (1518, 1525), (1618, 1638),
          (1912, 1950), (2047, 2061), (2125, 2177), (2223, 2242), (2312, 2317), (2385, 2391),
          (2393, 2398)]


def fail(text):
    sys.exit("make_color_values.py: " + text)


def database(path):
    colours = {}
    for line in open(path, encoding="ascii"):
        if line.startswith("!") or not line.strip():
            continue
        red, green, blue, name = line.split(None, 3)
        name = name.strip()
        if name == "DebianRed":
            continue
        key = name.replace(" ", "").casefold()
        value = (int(red), int(green), int(blue), 255)
        if colours.setdefault(key, value) != value:
            fail("two colours for " + key)
    return colours


def messages(path):
    texts = {}
    for line in open(path, encoding="utf-8"):
        match = re.match(r'(\d+)\t"(.*)"$', line.rstrip("\n"))
        if match:
            texts[int(match.group(1))] = match.group(2)
    return texts


def main():
    rgb = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/X11/rgb.txt"
    catalog = sys.argv[2] if len(sys.argv) > 2 else "resources/messages.txt"
    colours = database(rgb)
    texts = messages(catalog)
    numbers = [n for low, high in RANGES for n in range(low, high + 1)]
    names = [texts.get(n) for n in numbers]
    if len(numbers) != 658 or None in names:
        fail("the catalog lacks colour names")
    if names != sorted(names, key=str.casefold):
        fail("the colour names are not in case-folded order")
    if sorted(n.casefold() for n in names if n != "None") != sorted(colours):
        fail("the catalog's names are not the database's")
    print("// The colours of the colour-name table, in table order: the catalog message that")
    print("// holds the name, then red, green, blue and alpha. Made by make_color_values.py from")
    print("// rgb.txt of x11-common and resources/messages.txt; do not edit.")
    for number, name in zip(numbers, names):
        red, green, blue, alpha = (0, 0, 0, 0) if name == "None" else colours[name.casefold()]
        print("{%d, %d, %d, %d, %d},  // %s" % (number, red, green, blue, alpha, name))


main()
