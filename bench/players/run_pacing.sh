#!/usr/bin/env bash
# The pacing benchmark: movies like the players benchmark's (made once, kept in the same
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
# The players benchmark's codecs, sizes and rates, 4 s each, with a 15 Hz tone: its period
# (67 ms) is longer than any offset between picture and sound to be measured.
movie_spec() {
  case $1 in
    cinepak) echo "--codec cinepak --size 640x480 --fps 25 --frames 100 --audio adpcm_ima_wav --rate 22050 --channels 1" ;;
    msvideo1) echo "--codec msvideo1 --size 320x240 --fps 15 --frames 60 --audio pcm_u8 --rate 22050 --channels 1" ;;
    mjpeg) echo "--codec mjpeg --size 640x480 --fps 30 --frames 120 --audio pcm_s16le --rate 44100 --channels 2" ;;
    *) echo "run_pacing.sh: unknown movie $1" >&2; exit 2 ;;
  esac
}
tone=15
mkdir -p "$build/movies"
pids=()
for m in $movies; do
  opts="$(movie_spec "$m") --tone $tone"
  file=$build/movies/pacing-$m-$(echo "$opts" | tr -c 'a-zA-Z0-9\n' '_' | tr -s '_').avi
  if [ ! -s "$file" ]; then
    echo "making $m movie (once; kept in $build/movies)"
    # shellcheck disable=SC2086
    "$build/tools/kel_make_movie" "$file.part" $opts && mv "$file.part" "$file" &
    pids+=($!)
  fi
done
for p in "${pids[@]}"; do wait "$p"; done

out=$build/bench/pacing-run
mkdir -p "$out"
: >"$out/results.txt"
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
for m in $movies; do
  opts="$(movie_spec "$m") --tone $tone"
  file=$build/movies/pacing-$m-$(echo "$opts" | tr -c 'a-zA-Z0-9\n' '_' | tr -s '_').avi
  XDG_RUNTIME_DIR=$runtime SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} \
    "$build/bench/players/pacing_bench" --movie "$file" --tone-hz "$tone" --seconds "$seconds" \
    --label "$m" |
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
  printf "stream'\''s run; picture-sound: the frame'\''s start time minus where the listener is in the\n"
  printf "soundtrack (its time at the first frame the device took, read off the tone, plus the\n"
  printf "frames taken since less those still queued in the device); interval: |time between two\n"
  printf "returns - time between their frames|; loop stall: frame 1 of a new playback after the\n"
  printf "last frame of the one before, beyond two frame periods.\n"
}' "$out/results.txt"
