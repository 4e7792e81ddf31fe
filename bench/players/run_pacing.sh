#!/usr/bin/env bash
# The pacing benchmark: each of the players benchmark's movies (made once, in the same
# cache) played through the streaming service on the real host (SDL's dummy audio driver
# unless SDL_AUDIODRIVER says otherwise), then one table with the goals judged.
#   run_pacing.sh BUILD_DIR [--seconds S] [--movies "cinepak msvideo1 mjpeg"]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
shift
seconds=15
movies="cinepak msvideo1 mjpeg"
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --movies) movies=$2; shift 2 ;;
    *) echo "run_pacing.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
# The movies are the players benchmark's; making them is its job.
"$here/run_players.sh" "$build" --movies "$movies" --players "" >/dev/null

out=$build/bench/pacing-run
mkdir -p "$out"
: >"$out/results.txt"
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
for m in $movies; do
  file=$(ls "$build/movies/$m"-*.avi | head -1)
  XDG_RUNTIME_DIR=$runtime SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} \
    "$build/bench/players/pacing_bench" --movie "$file" --seconds "$seconds" --label "$m" |
    tee -a "$out/results.txt"
done

awk '
function field(line, key,    n, i, kv) {
  n = split(line, kv, " ")
  for (i = 1; i <= n; ++i) if (index(kv[i], key "=") == 1) return substr(kv[i], length(key) + 2)
  return ""
}
function judge(ok) { return ok ? "met" : "NOT met" }
function abs(x) { return x < 0 ? -x : x }
BEGIN {
  printf "\n%-9s %6s %6s | %-20s | %-20s | %-20s | %-14s | %s\n", "movie", "frames", "passes",
    "late p50/p99/max", "wall late p50/p99/max", "picture-sound p50/p99/max", "interval p99",
    "loop stall max"
}
{
  m = field($0, "movie")
  printf "%-9s %6s %6s | %6.2f %6.2f %6.2f | %6.2f %6.2f %6.2f | %6.2f %6.2f %6.2f     | %14.2f | %.2f\n", m,
    field($0, "frames"), field($0, "passes"), field($0, "late_p50"), field($0, "late_p99"),
    field($0, "late_absmax"), field($0, "wall_late_p50"), field($0, "wall_late_p99"),
    field($0, "wall_late_absmax"), field($0, "av_p50"), field($0, "av_p99"),
    field($0, "av_absmax"), field($0, "interval_err_p99"), field($0, "loop_stall_absmax")
  goals = goals sprintf("  %s: Update returns within 2 ms of the presentation time at p99: %.2f ms, %s; picture within 20 ms of the sound: worst %.2f ms, %s\n",
    m, field($0, "late_p99"), judge(abs(field($0, "late_p99")) <= 2), field($0, "av_absmax"),
    judge(abs(field($0, "av_absmax")) <= 20))
}
END {
  printf "goals:\n%s", goals
  printf "\nAll in ms. late: the stream clock at the return of Update minus the frame'\''s start time\n"
  printf "(GetSampleTimes); wall late: the same on the host'\''s monotonic clock counted from the\n"
  printf "stream'\''s run; picture-sound: the frame'\''s start time minus the soundtrack heard so far\n"
  printf "(frames the device took from it less those still queued); interval: |time between two\n"
  printf "returns - time between their frames|; loop stall: frame 1 of a new playback after the\n"
  printf "last frame of the one before, beyond two frame periods.\n"
}' "$out/results.txt"
