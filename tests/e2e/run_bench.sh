#!/usr/bin/env bash
# Builds and runs the whole program's benchmarks under Wine in an Xvfb of their own, with the
# server registered and a Spanish session as tools/run has it. Prints the figures.
# An argument picks one: start, press or rows.
source "$(dirname "$0")/../../tools/lib.sh"
ensure_packages
build_all
trap 'stop_session; stop_xvfb' EXIT
start_xvfb
ensure_prefix
export LANG=es_ES.UTF-8 LC_ALL=es_ES.UTF-8 2>/dev/null
start_session
register_server
"$WINE" "$BUILD/x86_64/tests/e2e/demo_bench.exe" "$@" </dev/null
