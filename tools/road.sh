#!/usr/bin/env bash
# Builds the release build and runs the system's main road end to end.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
. tools/env.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$QN_JOBS"
work=build/release/road-work
rm -rf "$work" && mkdir -p "$work"
build/release/bin/Mainroad "$work"
