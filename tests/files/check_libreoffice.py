#!/usr/bin/python3
"""Converts the sample files to CSV with LibreOffice headless, which no one here wrote, and
checks that the web page and the workbook give the same cells, with the values the writer was
asked to store. Each conversion runs with a profile of its own."""

import csv
import os
import shutil
import subprocess
import sys
import tempfile

from readercheck import Checks

folder = sys.argv[1]
check = Checks("libreoffice")


# The web query import reads the document's style classes (number formats, "&nbsp;" as an
# empty cell) as the application's own import does; without a filter a web page would open
# in Writer.
WEB_QUERY = "calc_HTML_WebQuery"
# The plain HTML import keeps a line break inside its cell, which the web query import does not.
PLAIN_HTML = "HTML (StarCalc)"


def to_csv(path, work, html_filter=WEB_QUERY):
    profile = tempfile.mkdtemp(prefix="profile_", dir=work)
    out = tempfile.mkdtemp(prefix="csv_", dir=work)
    cmd = ["soffice", "--headless", "--norestore", "--nologo", f"-env:UserInstallation=file://{profile}"]
    if path.endswith(".htm"):
        cmd.append(f"--infilter={html_filter}")
    cmd += ["--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1", "--outdir", out, path]
    subprocess.run(cmd, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=300)
    name = os.path.splitext(os.path.basename(path))[0] + ".csv"
    with open(os.path.join(out, name), encoding="utf-8", newline="") as f:
        rows = list(csv.reader(f))
    # trailing empty cells and rows say nothing about the content
    rows = [[c for c in r] for r in rows]
    for r in rows:
        while r and r[-1] == "":
            r.pop()
    while rows and not rows[-1]:
        rows.pop()
    return rows


def export_rows(sums):
    rows = [["Code", "Number"]]
    rows += [[str(i * 2), str(i * 3), str(i * 4)] for i in range(1, 501)]
    rows += [[], [], []]
    rows.append(sums)
    return rows


work = tempfile.mkdtemp(prefix="files_lo_")
try:
    expected = {
        "export": export_rows(["250500", "375750"]),
        "export_unknown": export_rows(["#NAME?", "#NAME?"]),
    }
    for name, rows in expected.items():
        for ext in (".htm", ".xls"):
            got = to_csv(f"{folder}/{name}{ext}", work)
            check(f"{name}{ext} rows", len(got), len(rows))
            bad = [(i + 1, g, e) for i, (g, e) in enumerate(zip(got, rows)) if g != e]
            check(f"{name}{ext} cells (row, got, expected)", bad[:5], [])
    # Cells as shown: number formats applied, texts as they are.
    features = [
        ["<script>alert(1)</script>", "", "1", "", "bold", "A\u00f1o 2024 \u2013 \u20ac5"],
        ["1,234.50", "", "", "", "two\nlines"],
        ["15/03/23"],
        ["007"],
        ["#NAME?"],
        ["4"],
        ["", "", "", "tall"],
    ]
    check("features.xls cells", to_csv(f"{folder}/features.xls", work), features)
    # The web query import starts a new row at a line break inside a cell: "two", then "lines"
    # below it. Everything else reads as in the workbook.
    split = features[:1] + [["1,234.50", "", "", "", "two"], ["", "", "", "", "lines"]] + features[2:]
    check("features.htm cells", to_csv(f"{folder}/features.htm", work), split)
    plain = to_csv(f"{folder}/features.htm", work, PLAIN_HTML)
    check("features.htm line break kept in its cell", plain[1][4] if len(plain) > 1 and len(plain[1]) > 4 else None,
          "two\nlines")
finally:
    shutil.rmtree(work, ignore_errors=True)

check.finish()
