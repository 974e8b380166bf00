#!/usr/bin/env bash
# Builds the tests that use shared objects from several threads at once with ThreadSanitizer (preset
# "tsan", build/tsan) and runs them once; any data race fails the run. Not part of tools/test.sh: the
# thread-sanitized build compiles the libraries a second time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
. tools/env.sh
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$QN_JOBS"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build/tsan/bin/rastro_thread_tests
