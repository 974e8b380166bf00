#!/usr/bin/env bash
# Builds the container tests without sanitizers (preset "memcheck", build/memcheck) and runs them under
# valgrind: a read of an uninitialised byte (one written into a data set and then compared or saved), an
# invalid access or a definite leak fails the run. Not part of tools/test.sh: the libraries are compiled a
# second time. Extra arguments go to the test program (e.g. --gtest_filter=PresentationModulesTest.*).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
. tools/env.sh
cmake --preset memcheck >/dev/null
cmake --build --preset memcheck -j "$QN_JOBS"
valgrind --quiet --error-exitcode=1 --track-origins=yes --leak-check=full --errors-for-leak-kinds=definite \
  build/memcheck/bin/modulon_tests --gtest_brief=1 "$@"
