#!/usr/bin/python3
"""Reads every sheet that the whole-program tests kept with LibreOffice headless, which no one
here wrote, and checks it against the sheet of the export: the header line in row 1, the 500
rows from row 2, rows 502 to 504 empty and the sums of columns A and B in row 505."""

import csv
import os
import subprocess
import sys
import tempfile

folder = sys.argv[1]
# Each of these is kept by e2e_test: a missing one is a failure too.
expected_files = ["press.htm", "readback_inner.htm", "readback_outer.htm",
                  "datatext_inner.htm", "datatext_outer.htm"]

# The sheet as the export leaves it, cell texts as LibreOffice shows them.
sheet = [["Code", "Number"]]
sheet += [[str(i * 2), str(i * 3), str(i * 4)] for i in range(1, 501)]
sheet += [[], [], []]
sheet.append([str(sum(i * 2 for i in range(1, 501))), str(sum(i * 3 for i in range(1, 501)))])


def to_rows(path, work):
    # The web query import reads the document's style classes as the application's own import
    # does; a profile of its own keeps one conversion from waiting for another.
    profile = tempfile.mkdtemp(prefix="profile_", dir=work)
    out = tempfile.mkdtemp(prefix="csv_", dir=work)
    subprocess.run(["soffice", "--headless", "--norestore", "--nologo",
                    f"-env:UserInstallation=file://{profile}", "--infilter=calc_HTML_WebQuery",
                    "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1", "--outdir", out, path],
                   check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=300)
    with open(os.path.join(out, os.path.splitext(os.path.basename(path))[0] + ".csv"),
              encoding="utf-8", newline="") as f:
        rows = list(csv.reader(f))
    # Trailing empty cells and rows say nothing about the content.
    for r in rows:
        while r and r[-1] == "":
            r.pop()
    while rows and not rows[-1]:
        rows.pop()
    return rows


failures = []
with tempfile.TemporaryDirectory() as work:
    for name in expected_files:
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            failures.append(f"{name}: not kept")
            continue
        rows = to_rows(path, work)
        if rows != sheet:
            diff = next((i for i in range(max(len(rows), len(sheet)))
                         if i >= len(rows) or i >= len(sheet) or rows[i] != sheet[i]), None)
            failures.append(f"{name}: {len(rows)} rows; row {diff + 1} is "
                            f"{rows[diff] if diff < len(rows) else None}, expected "
                            f"{sheet[diff] if diff < len(sheet) else None}")

for f in failures:
    print(f)
print(f"{len(expected_files) - len(failures)} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
