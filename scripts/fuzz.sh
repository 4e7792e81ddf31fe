#!/usr/bin/env bash
# Fuzzing, in its own clang configuration (build-fuzz): builds every libFuzzer target
# with AddressSanitizer and UndefinedBehaviorSanitizer, makes each target's seed corpus,
# and runs each target for the given number of seconds (default 10) from its seeds.
# Fails on any crash, sanitizer report, leak or hang; the input that did it is left in
# build-fuzz/artifacts/.
#
#   scripts/fuzz.sh [seconds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
seconds=${1:-10}
case "$seconds" in
  '' | *[!0-9]*)
    echo "usage: scripts/fuzz.sh [seconds]" >&2
    exit 2
    ;;
esac

"$top/scripts/install-deps.sh"
build=$top/build-fuzz
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEL_FUZZ=ON -DKEL_SANITIZE=ON \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  >/dev/null

# name of the target, then the program that writes its seeds into a folder.
# The movie target exists once the streaming service and the movie maker are built.
targets=(image_copy_fuzzer:image_copy_seeds)
known=$(cmake --build "$build" --target help)
if [[ $known == *movie_fuzzer* ]]; then
  targets+=(movie_fuzzer:movie_seeds)
fi
build_list=()
for t in "${targets[@]}"; do
  build_list+=("${t%%:*}" "${t##*:}")
done
cmake --build "$build" -j "$(nproc)" --target "${build_list[@]}" >"$build/build.log" 2>&1 ||
  { tail -60 "$build/build.log"; exit 1; }

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/artifacts"
failed=0
for t in "${targets[@]}"; do
  name=${t%%:*}
  seeder=${t##*:}
  seeds=$build/seeds/$name
  corpus=$build/corpus/$name
  rm -rf "$seeds"
  mkdir -p "$seeds" "$corpus"
  "$build/tests/fuzz/$seeder" "$seeds"
  log=$build/$name.log
  echo "== $name: ${seconds}s from $(ls "$seeds" | wc -l) seeds"
  # libFuzzer's own clock ends the run; the outer limit only catches a target that
  # stops answering altogether.
  if timeout $((seconds + 300)) "$build/tests/fuzz/$name" -max_total_time="$seconds" -timeout=30 \
    -rss_limit_mb=4096 -artifact_prefix="$build/artifacts/$name-" -print_final_stats=1 \
    "$corpus" "$seeds" >"$log" 2>&1; then
    grep -E '^(Done|stat::number_of_executed_units)' "$log" | tail -1
  else
    failed=1
    echo "$name FAILED; the end of its log ($log):"
    tail -40 "$log"
  fi
done
exit $failed
