#!/usr/bin/env python3
"""Reads markup documents separated by NUL bytes from stdin and prints, one JSON line per
document, the character data that Python's html.parser reports (convert_charrefs off), as hex of
its UTF-8, a tab, and the data offsets of the start and end tags of b, i, u and their long names
as JSON. The end of a paragraph adds the page's pad primitive: its marker U+F805 between soft
breaks U+2028, the first left out after a break."""
import json
import sys
from html.parser import HTMLParser


class Spans(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=False)
        self.text = ""
        names = ("b", "i", "u", "bold", "italic", "underline")
        self.open = {name: [] for name in names}
        self.spans = {name: [] for name in names}

    def handle_data(self, data):
        self.text += data

    def handle_starttag(self, tag, attrs):
        if tag in self.open:
            self.open[tag].append(len(self.text))

    def handle_endtag(self, tag):
        if tag == "p":
            if not self.text or self.text[-1] not in "\n\u2028":
                self.text += "\u2028"
            self.text += "\uf805\u2028"
        if tag in self.open and self.open[tag]:
            self.spans[tag].append([self.open[tag].pop(), len(self.text)])


# Every document ends with a NUL; the piece after the last one is empty.
for document in sys.stdin.read().split("\0")[:-1]:
    parser = Spans()
    parser.feed(document)
    parser.close()
    print(parser.text.encode("utf-8").hex() + "\t" + json.dumps(parser.spans))
