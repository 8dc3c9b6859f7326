#!/usr/bin/python3
"""Benchmark of the file writers: a save of a generated sheet of 3 columns in HTML (up to
100,000 rows) and in BIFF8 (up to 65,536 rows), at three sizes to show that time and memory
grow linearly with the rows; side by side, LibreOffice headless converting the same rows from
CSV into the same format. Prints figures and ratios of this one run; asserts nothing.

Run it through tests/files/bench_save.sh, which sets up Wine as tools/test does."""

import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

bench_exe, wine = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp(prefix="files_bench_")
# One profile for every LibreOffice run, made by a first run that is not counted: a new
# profile costs seconds and would swamp the conversion.
profile = f"{work}/profile"
MB = 1024 * 1024


def run(cmd):
    """Wall time and peak resident memory of a command and the processes it waited for."""
    start = time.monotonic()
    proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    out = proc.stdout.read()
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        raise SystemExit(f"failed: {' '.join(cmd)}")
    return time.monotonic() - start, usage.ru_maxrss * 1024, out.decode()


def ours(fmt, rows):
    ext = "htm" if fmt == 44 else "xls"
    path = f"{work}/ours_{rows}.{ext}"
    wall, rss, out = run([wine, bench_exe, "Z:" + path, str(fmt), str(rows)])
    _, _, seconds, before, after, size = out.split()
    return {"save": float(seconds), "wall": wall, "extra": int(after) - int(before), "rss": rss, "size": int(size)}


def libreoffice(fmt, rows):
    csv_path = f"{work}/rows_{rows}.csv"
    with open(csv_path, "w") as f:
        f.write("Code,Number\n")
        for i in range(1, rows):
            f.write(f"{i * 2},{i * 3},{i * 4}\n")
    target = "html:HTML (StarCalc)" if fmt == 44 else "xls:MS Excel 97"
    wall, rss, _ = run(["soffice", "--headless", "--norestore", "--nologo", f"-env:UserInstallation=file://{profile}",
                        "--convert-to", target, "--outdir", f"{work}/lo", csv_path])
    return {"wall": wall, "rss": rss}


try:
    libreoffice(44, 2)
    startup = {fmt: min(libreoffice(fmt, 2)["wall"] for _ in range(3)) for fmt in (44, -4143)}
    print(f"LibreOffice start-up with a 2-row conversion: {startup[44]:.2f} s to HTML, {startup[-4143]:.2f} s to BIFF8\n")
    for fmt, sizes in ((44, (25000, 50000, 100000)), (-4143, (16384, 32768, 65536))):
        name = "HTML (44)" if fmt == 44 else "BIFF8 (-4143)"
        print(f"{name}")
        print(f"{'rows':>8} {'save s':>8} {'us/row':>7} {'writer MB':>9} {'file MB':>8} {'wine s':>7} {'wine MB':>8}"
              f" {'LO s':>7} {'LO MB':>7} {'LO/save':>8} {'LO-start/save':>13} {'LO/wine':>8}")
        for rows in sizes:
            o = ours(fmt, rows)
            lo = libreoffice(fmt, rows)
            print(f"{rows:>8} {o['save']:>8.3f} {o['save'] / rows * 1e6:>7.2f} {o['extra'] / MB:>9.1f}"
                  f" {o['size'] / MB:>8.1f} {o['wall']:>7.2f} {o['rss'] / MB:>8.1f} {lo['wall']:>7.2f}"
                  f" {lo['rss'] / MB:>7.1f} {lo['wall'] / o['save']:>8.1f} {(lo['wall'] - startup[fmt]) / o['save']:>13.1f}"
                  f" {lo['wall'] / o['wall']:>8.1f}")
        print()
    print("save s: the save alone, inside the process; writer MB: the process's peak working set above its peak")
    print("before it; wine s / MB: the whole process under Wine, start-up included; LO: LibreOffice headless")
    print("converting the same rows from CSV, start-up included (LO-start: less its start-up).")
finally:
    shutil.rmtree(work, ignore_errors=True)
