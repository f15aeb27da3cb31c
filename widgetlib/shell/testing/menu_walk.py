#!/usr/bin/env python3
"""The menus a "vad:menu" section of a resource document makes, walked with xml.etree.

Usage: menu_walk.py FILE SECTION bar|pane [BOUND_VERB...]

Prints one line per entry, indented by two blanks per level, as the menu tests dump the built
widgets: titles and cascades with their captions, commands with caption, verb, small icon,
default and autohide marks, help, tip and whether they update themselves; the shell window's
tool-bars cascade as "toolbars"; separators. A separator goes in only after an entry of its own
level that was not a separator, into a pane that already holds an entry."""
import re
import sys
import xml.etree.ElementTree as ET

NS = "{urn:quelmar:page}"
MENU, ITEM, ICON = NS + "menu", NS + "item", NS + "icon"


# Blanks written as character references stand for themselves; literal ones are folded.
KEPT = {"\ue000": "\t", "\ue001": "\n", "\ue002": "\r", "\ue003": " "}


def attr(element, name, default=""):
    # The program's XML reader folds the literal blanks of attribute values: runs become one
    # blank and none stays at either end.
    value = element.get(name)
    if value is None:
        return default
    value = " ".join(value.split())
    for mark, blank in KEPT.items():
        value = value.replace(mark, blank)
    return value


def parse(path):
    with open(path, encoding="utf-8") as file:
        text = file.read()
    for mark, blank in KEPT.items():
        code = ord(blank)
        text = re.sub("&#(0*%d|x0*%x);" % (code, code), mark, text, flags=re.IGNORECASE)
    return ET.fromstring(text)


def caption(text):
    # The toolkit shows the first tab-separated part, mnemonic marks removed.
    return re.sub("&(.)", r"\1", text.split("\t")[0])


def title(element):
    if "title" in element.attrib:
        return attr(element, "title")
    child = element.find("title")
    if child is None:
        return ""
    # The element's own text pieces, not those of elements inside it.
    return (child.text or "") + "".join(inner.tail or "" for inner in child)


def small_icon(element):
    for child in element.findall(ICON):
        if child.get("type") == "small":
            return child.get("href", "")
    return ""


def flags(element):
    text = re.sub("[ \t]", "", element.get("flags", ""))
    return set(text.split(",")) if text else set()


def standard(pane, name, bar):
    if name == "toolbar":
        if not bar:
            pane.append(["toolbars"])
        return True
    return name == "iconview"


def fill(element, pane, bar, bound):
    after_separator = True
    for child in element:
        if child.tag == MENU:
            if "standard" in child.attrib:
                if not standard(pane, child.get("standard"), bar):
                    continue
                into, into_bar = pane, bar
            else:
                into, into_bar = [], False
                if bar:
                    pane.append(["title|" + caption(title(child)), into])
                else:
                    pane.append(["cascade|%s|%s" % (caption(title(child)), small_icon(child)), into])
            fill(child, into, into_bar, bound)
            after_separator = False
        elif child.tag == ITEM:
            if "standard" in child.attrib:
                standard(pane, child.get("standard"), bar)
            elif not bar:
                f = flags(child)
                verb = child.get("verb", "")
                help_text = attr(child, "help")
                tip = attr(child, "tip", help_text)
                self_update = "no_browser" not in f and verb not in bound
                pane.append(["command|%s|%s|%s|%s|%s|%s|%s|%s" % (
                    caption(title(child)), verb, small_icon(child),
                    "default" if "default" in f else "",
                    "autohide" if "autohide" in f else "",
                    help_text, tip, "self" if self_update else "")])
            after_separator = False
        elif child.tag == "separator":
            if not after_separator:
                if not bar and pane:
                    pane.append(["separator"])
                after_separator = True


def dump(pane, depth, out):
    for entry in pane:
        out.append("  " * depth + entry[0])
        if len(entry) > 1:
            dump(entry[1], depth + 1, out)


def main():
    path, section, kind = sys.argv[1:4]
    bound = set(sys.argv[4:])
    root = parse(path)
    for element in root.findall(MENU):
        if element.get("name") == section:
            pane = []
            fill(element, pane, kind == "bar", bound)
            out = []
            dump(pane, 0, out)
            for line in out:
                print(line)
            return
    sys.exit("no section " + section)


main()
