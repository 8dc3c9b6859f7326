#!/usr/bin/env bash
# Restarts the Wine session between tests: a server killed by a test leaves a stale COM
# registration behind until then. Every handle goes nowhere, so that no Wine process of the new
# session holds ctest's pipes.
source "$(dirname "$0")/../../tools/lib.sh"
stop_session
start_session </dev/null >/dev/null 2>&1
echo "the Wine session restarted"
