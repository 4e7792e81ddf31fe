#!/usr/bin/env bash
# Benchmarks, never part of the test command's pass or fail.
#
#   scripts/bench.sh images [benchmark flags...]
#
# images: CDib::Paste and CDib::TransferRect for every converted depth pair, keyed and
# unkeyed, at 640x480 and 800x600, beside memcpy of the same bytes and pixman's copy of
# the same pair. Builds a Release tree in build-bench, runs the benchmark and prints one
# table (MP/s, ratios, goals met or not).
#
#   scripts/bench.sh frames [benchmark flags...]
#
# frames: FrameScaler::Draw of a 640x480 frame per frame format into a 32-bit and a 16-bit
# surface, beside libswscale's conversion of the same frame; one table of microseconds.
#
#   scripts/bench.sh picture [benchmark flags...]
#
# picture: the 640x480 primary enlarged into the letterbox of a 1024x768, 1920x1080 and
# 3840x2160 desktop by the SDL host's scaler (each of its paths) beside libyuv's bilinear
# scale; microseconds of CPU per picture.
#
# The full console output and a JSON copy are left in build-bench/bench/. Extra flags go to
# the benchmark (e.g. --benchmark_filter='32<-8').
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

what=${1:-}

# ---- players, pacing, release and picture quality: bench/players/ (see bench/players/README.md) ----
#   scripts/bench.sh players [--seconds S] [--players "..."] [--movies "..."]
#   scripts/bench.sh pacing [--seconds S]
#   scripts/bench.sh release [--runs N] [--player PATH]
#   scripts/bench.sh psnr [--screens "..."] [--frame N]
case "$what" in
  players | pacing | psnr | release)
    shift
    exec "$top/bench/players/bench_players.sh" "$what" "$@"
    ;;
esac
# ---- end of players, pacing and picture quality ----

case "$what" in
  images) shift; target=image_bench; table='/^MP\/s/' ;;
  frames) shift; target=frame_bench; table='/^frame->surface/' ;;
  picture) shift; target=picture_bench; table='/^Benchmark/' ;;
  *)
    echo "usage: scripts/bench.sh images|frames|picture [benchmark flags...]" >&2
    exit 2
    ;;
esac

"$top/scripts/install-deps.sh"
build=build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKEL_BUILD_BENCH=ON -DKEL_BUILD_TESTS=OFF \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
  >/dev/null
cmake --build "$build" -j "$(nproc)" --target "$target" >/dev/null

out="$build/bench/$target"
echo "load average before the run: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
# Medians of interleaved repetitions: other work on the machine moves single runs a lot.
"$out" --benchmark_min_time=0.1 --benchmark_repetitions=7 \
  --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=true \
  --benchmark_out="$out.json" --benchmark_out_format=json --benchmark_color=false "$@" \
  >"$out.txt" 2>&1 || { cat "$out.txt"; exit 1; }
# The picture table keeps only the medians.
if [ "$target" = picture_bench ]; then
  sed -n "$table,\$p" "$out.txt" | grep -v -E '_(mean|stddev|cv) '
else
  sed -n "$table,\$p" "$out.txt"
fi
