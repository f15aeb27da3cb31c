#!/usr/bin/env python3
"""Walks a page of the resource XML with xml.etree.ElementTree the way the layout's element road
reads it, and prints the page text (as JSON) and the element tree (one line, id:kind[start,end)).

    page_walk.py FILE PAGE_ID             the walk of the page
    page_walk.py FILE PAGE_ID ID XML      the document with the element of ID replaced by XML

PICTURES in the environment names, comma-separated, the pictures the program's archive holds:
an "img", "image" or "icon" element naming one of them stands in the text as a primitive.
"""
import os
import json
import re
import sys
import xml.etree.ElementTree as ET

NS = "urn:quelmar:page"
ROOT = "{%s}text" % NS

KINDS = {"p": 0x81, "table": 0x2, "row": 0x4, "tr": 0x4, "column": 0x8, "col": 0x8, "td": 0x8,
         "div": 0x100000, "separator": 0, "hr": 0, "vpad": 0}
INLINE = {"text", "vad:text", "left", "right", "center", "width", "justify", "center_y",
          "nowrap", "nobr", "br", "endl", "\\n", "tag"}
OTHER = {"bold", "b", "italic", "i", "underline", "u", "shadow", "indent", "tabpoint", "tab",
         "textcolor", "background", "backcolor", "foreground", "backimage", "bgimage", "font",
         "link", "a", "hotkey", "anchor", "image", "img", "icon", "waterimage", "control", "html",
         "style"}
KNOWN = INLINE | OTHER | set(KINDS)
PICTURES = set(filter(None, os.environ.get("PICTURES", "").split(",")))


def fold(text):
    """The XML reader's blanks: every run of white space is one blank, none follows a start tag
    and none comes before an end tag."""
    return re.sub(r"[ \t\n\r]+", " ", text or "")


def name_of(element):
    return "vad:text" if element.tag == ROOT else element.tag


class Walk:
    def __init__(self):
        self.text = ""
        self.counter = 1
        self.root = {"id": 1, "kind": 0, "start": 0, "end": 0, "children": []}
        self.current = self.root

    def element(self, element):
        name = name_of(element)
        block = None
        if name in KINDS:
            self.counter += 1
            block = {"id": self.counter, "kind": KINDS[name], "start": len(self.text), "end": 0,
                     "children": [], "parent": self.current}
            self.current["children"].append(block)
            self.current = block
        if name in ("separator", "hr"):
            self.primitive()
        children = list(element)
        pending = fold(element.text).lstrip(" ")
        if not children:
            pending = pending.rstrip(" ")
        for index, child in enumerate(children):
            child_name = name_of(child)
            if child_name == "tooltip":
                continue
            if child_name not in KNOWN:
                self.text += "<" + child_name + ">"
                continue
            trim = child_name not in INLINE
            if trim and pending.startswith(" "):
                pending = pending[1:]
            self.text += pending
            self.element(child)
            pending = fold(child.tail)
            if index == len(children) - 1:
                pending = pending.rstrip(" ")
            if trim and pending.endswith(" "):
                pending = pending[:-1]
        self.text += pending
        if name in ("br", "endl", "\\n"):
            self.text += "\n"
        end = len(self.text)
        if name == "vpad":
            # The pad's element ends after its marker, before the soft break that follows.
            self.primitive()
            end = len(self.text) - 1
        if block is not None:
            block["end"] = end
            self.current = block["parent"]
        if name == "p":
            self.primitive()
        if name in ("img", "image", "icon") and element.get("src") in PICTURES:
            self.primitive()

    def primitive(self):
        # A primitive's marker stands between soft breaks; the first is left out after a break.
        if not self.text or self.text[-1] not in "\n\u2028":
            self.text += "\u2028"
        self.text += "\uf805\u2028"


def dump(block):
    out = "%d:%x[%d,%d)" % (block["id"], block["kind"], block["start"], block["end"])
    if block["children"]:
        out += "{" + " ".join(dump(child) for child in block["children"]) + "}"
    return out


def find_page(document, page_id):
    for page in document.iter(ROOT):
        if page.get("id") == page_id:
            return page
    sys.exit("no page " + page_id)


def main():
    ET.register_namespace("vad", NS)
    document = ET.parse(sys.argv[1])
    page = find_page(document, sys.argv[2])
    if len(sys.argv) == 5:
        replacement = ET.fromstring(sys.argv[4])
        for parent in page.iter():
            for index, child in enumerate(list(parent)):
                if child.get("id") == sys.argv[3]:
                    replacement.tail = child.tail
                    parent.remove(child)
                    parent.insert(index, replacement)
                    sys.stdout.write(ET.tostring(document.getroot(), encoding="unicode"))
                    return
        sys.exit("no element " + sys.argv[3])
    walk = Walk()
    walk.element(page)
    walk.root["end"] = len(walk.text)
    print(json.dumps(walk.text))
    print(dump(walk.root))


main()
