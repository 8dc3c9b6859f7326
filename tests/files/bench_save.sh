#!/usr/bin/env bash
# Runs the file writers' benchmark (not part of tools/test): builds if needed, then prints
# save times, peak memory and the ratio to LibreOffice for the same rows.
#   tests/files/bench_save.sh
source "$(dirname "$0")/../../tools/lib.sh"
ensure_packages
[ -f "$BUILD/x86_64/tests/files/files_bench.exe" ] || build_target x86_64
ensure_prefix
cleanup() { stop_session; }
trap cleanup EXIT
start_session
/usr/bin/python3 "$ROOT/tests/files/bench_save.py" "$BUILD/x86_64/tests/files/files_bench.exe" "$WINE"
