#!/usr/bin/env python3
"""Seeds of the rich-text page targets.

    make_page_seeds.py <seed root> <source tree>

page_markup: every message text of resources/messages.txt that holds a tag, its arguments
filled with sample values, and the builder's edge cases, each as UTF-16LE. page_element: the
page fixtures of the layout's tests and a few small pages."""
import os
import re
import sys

root, source = sys.argv[1], sys.argv[2]
markup_dir = os.path.join(root, "page_markup")
element_dir = os.path.join(root, "page_element")
os.makedirs(markup_dir, exist_ok=True)
os.makedirs(element_dir, exist_ok=True)

ESCAPES = {"n": "\n", "t": "\t", '"': '"', "\\": "\\"}


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            if n == "u":
                out.append(chr(int(text[i + 2:i + 6], 16)))
                i += 6
                continue
            out.append(ESCAPES.get(n, n))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


SAMPLES = ["Disk 1", "C:", "42", "\\\\server\\share", "NTFS"]


def fill(text):
    return re.sub(r"\{(\d+)[^{}]*\}", lambda m: SAMPLES[int(m.group(1)) % len(SAMPLES)], text)


def write(directory, name, data):
    with open(os.path.join(directory, name), "wb") as out:
        out.write(data)


def utf16(text):
    # Lone surrogates of a test text pass as they are.
    return text.encode("utf-16-le", "surrogatepass")


with open(os.path.join(source, "resources", "messages.txt"), encoding="utf-8") as messages:
    for line in messages:
        m = re.match(r'^(\d+)\t"(.*)"$', line.rstrip("\n"))
        if m and "<" in m.group(2):
            write(markup_dir, "message_" + m.group(1), utf16(fill(unescape(m.group(2)))))

CASES = [
    "a<b>b</b>c", "<table><tr>x\n<td>\ny</td>\nz</tr></table>", "<html>a\nb</html>",
    "<b title='x>y'>q</b>", "\uf800<\uf800b", "a<b c", "a<b<i>c",
    "<tooltip name='t'>Hello<b>x</b></tooltip>after",
    "<table><tr><td colspan=3>a</td><td>b</td></tr></table>",
    "<table><tr><td rowspan=2>a</td><td>b</td></tr><tr><td>c</td></tr></table>",
    "word1 word2", "<br>x<br/>y<br></br>z<endl/>w", "<center><right>x</right>y</center>",
    "<indent value=4>a<indent value=10>b</indent>c</indent>", "<a verb=go style=flat>x</a>",
    "<tag map=TEXT_MENU_VIEW/><tag map=NO_SUCH/>", "a</td>b</td>c<b>d</b>", "x\ty\tz",
    "<nowrap>a b</nowrap> c", "<p id=one>para</p>\nnext",
    "<style class=table name=X font-color='#ffffff'/><table class=X><tr><td class=X>a</td></tr></table>",
    "<a tooltip=#t>x</a><tooltip name='t'>T</tooltip><a tooltip=#t>y</a>",
    "<anchor id=top>a</anchor><a href=u>l<b>k</b></a>", "<img src=x.png/><icon src=y.png overlay=z.png/>",
    "<control standard=button title=Go verb=go/>", "<separator type=sunken width=50%/><vpad height=2/>",
    "<p bgcolor=#6375D6 font-color=basecolor gradient=vertical bgimage-hover=h.png>p</p>",
    "<div><table width=100% height=100% cellpadding=8px><tr visible=false><td>x</td></tr></table></div>",
    "a\uf805b", "<a><a>x</a></a>", "<style name=A baseclass=B/><style name=B baseclass=A/><td class=A>x</td>",
]
for index, case in enumerate(CASES):
    write(markup_dir, "case_%02d" % index, utf16(case))

fixtures = os.path.join(source, "widgetlib", "FXQTextLayout", "testdata")
for name in sorted(os.listdir(fixtures)):
    if name.endswith(".xml"):
        with open(os.path.join(fixtures, name), "rb") as page:
            write(element_dir, name, page.read())
PAGES = [
    "<vad:text><td id='a'> <b>A</b> B </td><tr id='b'><td>x</td></tr><td id='c'>c</td></vad:text>",
    "<vad:text><table><tr id='r'><td rowspan='3'>a</td></tr><tr><td>b</td></tr></table>"
    "<tr id='r2'><td colspan='2'>new</td></tr></vad:text>",
    "<vad:text><tooltip name='t'>tip</tooltip><a tooltip='#t' id='x'>a</a><p id='p'>q</p>"
    "<nosuch>gone</nosuch> tail<div id='d'/></vad:text>",
]
for index, page in enumerate(PAGES):
    write(element_dir, "page_%d.xml" % index, page.encode("utf-8"))
