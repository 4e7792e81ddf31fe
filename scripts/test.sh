#!/usr/bin/env bash
# The whole test suite: installs what is missing, builds, and runs every test twice,
# plainly and under AddressSanitizer and UndefinedBehaviorSanitizer (unit, whole-program
# and end-to-end tests; the end-to-end ones start private Xvfb servers), then runs each
# fuzz target for a few seconds. Every part runs even when an earlier one fails; the end
# names every failed and skipped test and gives one line of totals. Exit status: 0 only
# when nothing failed.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
"$top/scripts/install-deps.sh" || exit 1

jobs=$(nproc)
total=0
failed=0
skipped=0
failures=()
skips=()

# The names in one of ctest's closing lists ("The following tests FAILED:" or "... did not
# run:"), one "  12 - name (Failed)" line each, of those whose state matches.
ctest_list() {
  local heading=$1 state=$2 log=$3
  sed -n "/^$heading/,/^\$/{s/^[[:space:]]*[0-9]* - \(.*\) ($state)\$/\1/p}" "$log"
}

# A step that failed before any test could run counts as one failed test.
step_failed() {
  total=$((total + 1))
  failed=$((failed + 1))
  failures+=("$1")
}

run_suite() {
  local name=$1 dir=$2
  shift 2
  echo "== $name =="
  if ! cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@" >/dev/null; then
    step_failed "$name: the configure step"
    return
  fi
  if ! cmake --build "$dir" -j "$jobs"; then
    step_failed "$name: the build"
    return
  fi
  local log=$dir/ctest.log
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600 2>&1 | tee "$log"
  local line
  line=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$line" ]; then
    step_failed "$name: ctest ended without its totals"
    return
  fi
  local n f s
  n=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  f=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$line")
  mapfile -t s < <(ctest_list 'The following tests did not run:' Skipped "$log")
  total=$((total + n))
  failed=$((failed + f))
  skipped=$((skipped + ${#s[@]}))
  local t
  while IFS= read -r t; do
    [ -n "$t" ] && failures+=("$name: $t")
  done < <(ctest_list 'The following tests FAILED:' '[^)]*' "$log")
  for t in "${s[@]}"; do
    skips+=("$name: $t")
  done
}

run_fuzz() {
  echo "== fuzzing (short runs) =="
  mkdir -p "$top/build-fuzz"
  local log=$top/build-fuzz/run.log
  "$top/scripts/fuzz.sh" 10 2>&1 | tee "$log"
  local status=${PIPESTATUS[0]}
  local ran bad
  ran=$(grep -c '^== .*: [0-9]*s from' "$log")
  bad=$(grep -E '^[A-Za-z0-9_]+ FAILED;' "$log" | cut -d' ' -f1)
  total=$((total + ran))
  if [ -n "$bad" ]; then
    while IFS= read -r t; do
      failed=$((failed + 1))
      failures+=("fuzzing: $t")
    done <<<"$bad"
  elif [ "$status" -ne 0 ]; then
    step_failed "fuzzing: scripts/fuzz.sh stopped before its targets ran (exit $status)"
  fi
}

run_suite "plain build" build
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite "sanitizer build (ASan + UBSan)" build-sanitize -DKEL_SANITIZE=ON
run_fuzz

echo
for f in "${failures[@]}"; do
  echo "FAILED  $f"
done
for s in "${skips[@]}"; do
  echo "SKIPPED $s"
done
echo "suite: $((total - failed - skipped)) passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
