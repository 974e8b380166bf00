#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz": clang, AddressSanitizer + UBSan) and runs each for a bounded
# time over its committed corpus (fuzz/corpus/<target>/, replayed first) and a scratch corpus
# (build/fuzz/corpus/<target>/, kept between runs: the inputs that added coverage and ran clean).
# Any crash, leak, sanitizer report, time-out or allocation above the limits fails the run; the input is
# left in build/fuzz/findings/<target>/.
#
#   tools/fuzz.sh                      every target for 25 s (what tools/test.sh runs)
#   tools/fuzz.sh --minutes 10         every target for 10 minutes
#   tools/fuzz.sh --seconds 60 pdu     one target
#   tools/fuzz.sh --jobs 3 ...         up to 3 targets at once (default: 2)
#   tools/fuzz.sh --no-build ...       run what is built
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=25
jobs=2
build=1
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --minutes) seconds=$(( $2 * 60 )); shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --no-build) build=0; shift ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/fuzz_*.cpp; do
    t=$(basename "$f" .cpp); targets+=("${t#fuzz_}")
  done
fi

if [ "$build" -eq 1 ]; then
  bash tools/setup.sh
  . tools/env.sh
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "${QN_JOBS}"
fi

out=build/fuzz
# Memory limits: no reader may allocate more than its input plus a fixed bound. The inputs are at most
# max_len bytes, so one allocation above malloc_limit_mb is a length taken from the input unchecked (the
# largest allocation the readers make from a claim is the 16 MiB start buffer of a network element whose
# message length is still unknown). Each target also aborts when the heap it holds at once exceeds
# 8 x the input + 20 MiB (fuzz/FuzzEntry.h). The quarantine is kept small so that the RSS limit measures
# the readers, not freed memory.
export ASAN_OPTIONS="quarantine_size_mb=16:detect_leaks=1:allocator_may_return_null=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
# The third-party leaks the test build ignores too (fontconfig's, once per process, for the renderer's text).
export LSAN_OPTIONS="suppressions=$PWD/cmake/lsan-suppressions.txt:${LSAN_OPTIONS:-}"

max_len_of() {
  case "$1" in
    part10|dataset|render*|gsps|cadsr) echo 32768 ;;
    *) echo 16384 ;;
  esac
}

# The renderer's, the detector's and the CAD exporter's targets run each input in well under a second: a
# few seconds is a hang.
timeout_of() {
  case "$1" in
    render*|lut|overlay|edges|gsps|tergum*|cadsr) echo 5 ;;
    *) echo 10 ;;
  esac
}

run_one() {
  local t=$1 bin=$out/bin/fuzz_$1
  local scratch=$out/corpus/$t findings=$out/findings/$t log=$out/logs/$t.log
  mkdir -p "$scratch" "$findings" "$out/logs"
  local dict=()
  [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
  # The targets that read files keep them in a scratch folder below TMPDIR; removed after the run.
  local scratch_tmp=$out/scratch/$t
  rm -rf "$scratch_tmp"; mkdir -p "$scratch_tmp"
  if TMPDIR=$PWD/$scratch_tmp "$bin" -max_total_time="$seconds" -timeout="$(timeout_of "$t")" -rss_limit_mb=512 -malloc_limit_mb=20 \
       -max_len="$(max_len_of "$t")" -print_final_stats=1 -artifact_prefix="$findings/" "${dict[@]}" \
       "$scratch" "fuzz/corpus/$t" >"$log" 2>&1; then
    rm -rf "$scratch_tmp"
    echo "fuzz $t: ok ($(grep -ao 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs," \
         "$(grep -aE '^#[0-9]+' "$log" | tail -n1 | grep -oE 'cov: [0-9]+ ft: [0-9]+'))"
  else
    echo "fuzz $t: FAILED, input in $findings/, log $log"
    grep -aE 'ERROR|SUMMARY|runtime error|ALLOCATION BOUND|Test unit written' "$log" | head -n 20
    return 1
  fi
}

# Each target's outcome goes to a file: a long run forks thousands of processes, and once the process ids
# wrap, the shell may have dropped a finished job's status before `wait` asks for it.
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
for t in "${targets[@]}"; do
  ( if run_one "$t"; then echo ok >"$results/$t"; else echo failed >"$results/$t"; fi ) &
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
done
wait
status=0
for t in "${targets[@]}"; do
  [ "$(cat "$results/$t" 2>/dev/null)" = ok ] || status=1
done
exit $status
