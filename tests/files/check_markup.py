#!/usr/bin/python3
"""Reads the hostile sample page back with Python's own HTML parser, which no one here wrote, and
checks that the texts the sheet was given (cell texts, font names, number formats, the sheet
name) made no element, attribute or style rule of their own, and that each comes back whole
where it was put."""

import html
import re
import sys
from html.parser import HTMLParser

from readercheck import Checks

folder = sys.argv[1]
check = Checks("markup")

# The same texts as hostileSheet() in files_samples.cpp, row by row.
HOSTILE = [
    "Arial;}</style><script>alert('font')</script><style>x{",
    "</style><script>alert(1)</script>",
    "\"><img src=x onerror=alert(2)>",
    "'><b x='",
    "--><!--",
    "\\\";}td{color:red}x{",
    "</td></tr></table><p>",
]
SHEET_NAME = "<b>a'\"&--></b>"

ATTRIBUTES = {"xmlns:o", "xmlns:x", "xmlns", "http-equiv", "content", "name", "link", "vlink", "x:str", "border",
              "cellpadding", "cellspacing", "width", "style", "class", "height", "align", "x:num", "x:fmla", "x:err"}


class Page(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags = []
        self.attributes = set()
        self.style = ""
        self.comments = []
        self.cells = []
        self.open = []

    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        self.attributes.update(name for name, _ in attrs)
        if tag == "td":
            self.cells.append("")
        self.open.append(tag)

    def handle_startendtag(self, tag, attrs):
        self.tags.append(tag)
        self.attributes.update(name for name, _ in attrs)

    def handle_endtag(self, tag):
        if self.open and self.open[-1] == tag:
            self.open.pop()

    def handle_data(self, data):
        if self.open and self.open[-1] == "style":
            self.style += data
        elif self.open and self.open[-1] == "td":
            self.cells[-1] += data

    def handle_comment(self, data):
        self.comments.append(data)


def css_rules(text):
    """The rules of a style sheet as (selector, [(property, value)]), values with their CSS
    strings and escapes read back; a brace or semicolon inside a string belongs to it."""
    rules, selector, declarations, token, value = [], "", [], "", None
    i, n = 0, len(text)
    in_block = False
    while i < n:
        c = text[i]
        if c in "\"'":
            quote, i = c, i + 1
            while i < n and text[i] != quote:
                if text[i] == "\\":
                    m = re.match(r"\\([0-9a-fA-F]{1,6})[ \t\n]?", text[i:])
                    if m:
                        token += chr(int(m.group(1), 16))
                        i += len(m.group(0))
                        continue
                    token += text[i + 1] if i + 1 < n else ""
                    i += 2
                    continue
                token += text[i]
                i += 1
            i += 1
            continue
        if c == "\\" and i + 1 < n:
            token += text[i + 1]
            i += 2
            continue
        if not in_block and c == "{":
            selector, token, in_block = token.strip(), "", True
        elif in_block and c == ":" and value is None:
            value, token = token.strip(), ""
        elif in_block and c in ";}":
            if value is not None:
                declarations.append((value, token.strip()))
            value, token = None, ""
            if c == "}":
                rules.append((selector, declarations))
                selector, declarations, in_block = "", [], False
        else:
            token += c
        i += 1
    return rules


with open(f"{folder}/hostile.htm", encoding="cp1252") as f:
    page = Page()
    page.feed(f.read())
    page.close()

rows = len(HOSTILE)
check("elements", sorted(set(page.tags)), sorted({"html", "head", "meta", "style", "body", "table", "col", "tr", "td"}))
check("element counts", [page.tags.count(t) for t in ("style", "table", "col", "tr", "td")], [1, 1, 3, rows, 3 * rows])
check("attributes beyond the writer's own", sorted(page.attributes - ATTRIBUTES), [])
check("cells", page.cells, [t for text in HOSTILE for t in (text, "font", "format")])

check("comments (the worksheet's island only)", len(page.comments), 1)
island = page.comments[0] if page.comments else ""
check("island frame", (island.startswith("[if gte mso 9]><xml>"), island.endswith("</xml><![endif]")), (True, True))
names = re.findall(r"<x:Name>(.*?)</x:Name>", island)
check("sheet name", [html.unescape(n) for n in names], [SHEET_NAME])

style = page.style.strip()
check("style sheet frame", (style.startswith("<!--"), style.endswith("-->")), (True, True))
rules = css_rules(style[4:-3])
selectors = [s for s, _ in rules]
check("style rules", [s for s in selectors if not re.fullmatch(r"table|tr|col|br|td|\.style0|\.xl\d+", s)], [])
check("style rule count", len(rules), 6 + 2 * rows)
fonts = [v for _, decl in rules for p, v in decl if p == "font-family"]
formats = [v for _, decl in rules for p, v in decl if p == "mso-number-format"]
check("font names", sorted(fonts), sorted(["Arial"] + HOSTILE))
check("number formats", sorted(formats), sorted(["General"] + HOSTILE))

check.finish()
