#!/usr/bin/env bash
# The whole test suite: installs what is missing, builds, and runs every test twice,
# plainly and under AddressSanitizer and UndefinedBehaviorSanitizer (unit, whole-program
# and end-to-end tests; the end-to-end ones start private Xvfb servers), then runs each
# fuzz target for a few seconds. Ends with one line of totals.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
"$top/scripts/install-deps.sh"

jobs=$(nproc)
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600 | tee "$dir/ctest.log"
  local line
  line=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$dir/ctest.log" | tail -n 1)
  total=$((total + $(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")))
  failed=$((failed + $(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$line")))
}
total=0
failed=0

echo "== plain build =="
run_suite build
echo "== sanitizer build (ASan + UBSan) =="
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite build-sanitize -DKEL_SANITIZE=ON
echo "== fuzzing (short runs) =="
"$top/scripts/fuzz.sh" 10
echo "suite: $((total - failed)) passed, $failed failed"
