#!/usr/bin/env python3
"""The plain text of pages of tables, rows, cells and paragraphs, by a walk over
xml.etree.ElementTree: a table or paragraph starts on a new line, a row's own text is left
out, a cell ends with a blank, a paragraph and a row with a line feed; the result is trimmed of
line feeds and blanks at both ends.

    plain_text.py < pages.json     a JSON list of markup strings in, a JSON list of texts out
"""
import json
import sys
import xml.etree.ElementTree as ET


def walk(element, out):
    tag = element.tag
    if tag in ("table", "p") and (not out or not out[-1].endswith("\n")):
        out.append("\n")
    own = tag != "tr"
    if own and element.text:
        out.append(element.text)
    for child in element:
        walk(child, out)
        if own and child.tail:
            out.append(child.tail)
    if tag == "td":
        out.append(" ")
    elif tag in ("p", "tr"):
        out.append("\n")


def plain(markup):
    out = []
    walk(ET.fromstring("<page>" + markup + "</page>"), out)
    return "".join(out).strip("\n ")


print(json.dumps([plain(m) for m in json.load(sys.stdin)]))
