#!/usr/bin/env bash
# Builds the test build (Debug, AddressSanitizer + UBSan) and runs every test: unit, interop, java, e2e.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
. tools/env.sh
cmake --preset test >/dev/null
cmake --build --preset test -j "$QN_JOBS"
ctest --preset test -j "$QN_JOBS" "$@"
# The fuzz targets (clang build), each for a short bounded time over its corpus; any finding fails.
bash tools/fuzz.sh --seconds "${QN_FUZZ_SECONDS:-25}"
