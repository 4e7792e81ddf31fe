#!/usr/bin/env bash
# The release benchmark: kel_demo on the real host under Xvfb, a released mouse button sent
# through XTest while the movie shows a frame that stays long (or a 25 fps and a 15 fps
# movie for comparison), and the time from the release to the end of the process.
#   run_release.sh BUILD_DIR [--player PATH] [--runs N]
# Movies are made with BUILD_DIR's kel_make_movie; the player is BUILD_DIR/app/kel_demo
# unless --player names another build's. Raw lines are left in BUILD_DIR/bench/release-run/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
shift
player=$build/app/kel_demo
runs=5
while [ $# -gt 0 ]; do
  case $1 in
    --player) player=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "run_release.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

# name: kel_make_movie options | frames | fps. The release comes 3.3 s after the start:
# within the first gap of the slideshows and within the held frame.
movie_spec() {
  case $1 in
    slideshow-0.1fps) echo "--codec cinepak --size 640x480 --fps 0.1 --frames 3 --audio pcm_s16le --rate 22050|3|0.1" ;;
    slideshow-1fps) echo "--codec cinepak --size 640x480 --fps 1 --frames 10 --audio pcm_s16le --rate 22050|10|1" ;;
    held-frame) echo "--codec cinepak --size 640x480 --fps 25 --frames 100 --hold 20:150 --audio pcm_s16le --rate 22050|100|25" ;;
    25fps) echo "--codec cinepak --size 640x480 --fps 25 --frames 250 --audio pcm_s16le --rate 22050|250|25" ;;
    15fps) echo "--codec msvideo1 --size 320x240 --fps 15 --frames 150 --audio pcm_u8 --rate 22050|150|15" ;;
    *) echo "run_release.sh: unknown movie $1" >&2; exit 2 ;;
  esac
}
movies=${KEL_RELEASE_MOVIES:-"slideshow-0.1fps slideshow-1fps held-frame 25fps 15fps"}

tools=$build/bench/players
out=$build/bench/release-run
cache=$build/movies
mkdir -p "$out" "$cache"
: >"$out/results.txt"
for m in $movies; do
  IFS='|' read -r opts _ _ <<<"$(movie_spec "$m")"
  file=$cache/release-$m.avi
  if [ ! -s "$file" ]; then
    echo "making $m movie (once; kept in $cache)"
    # shellcheck disable=SC2086
    "$build/tools/kel_make_movie" "$file.part" $opts && mv "$file.part" "$file"
  fi
done

runtime=$(mktemp -d)
stage=$(mktemp -d)
trap 'rm -rf "$runtime" "$stage"' EXIT
session() {
  for m in $movies; do
    IFS='|' read -r _ frames fps <<<"$(movie_spec "$m")"
    mkdir -p "$stage/$m"
    ln -sf "$cache/release-$m.avi" "$stage/$m/kel_demo.avi"
    for r in $(seq "$runs"); do
      line=$("$tools/player_run" --sampler "$tools/screen_sampler" --movie 640x480 --fit 640x480 \
        --frames "$frames" --fps "$fps" --seconds 3.3 --log "$out/$m-$r" --quit button \
        --dir "$stage/$m" -- env SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$runtime" "$player")
      echo "movie=$m run=$r $line" | tee -a "$out/results.txt"
      sleep 0.5
    done
  done
}
export -f session movie_spec
export movies runs tools out cache stage runtime player
"$here/x_session.sh" --screen 1024x768x24 bash -c session

awk '
function field(line, key,    n, i, kv) {
  n = split(line, kv, " ")
  for (i = 1; i <= n; ++i) if (index(kv[i], key "=") == 1) return substr(kv[i], length(key) + 2)
  return ""
}
{
  m = field($0, "movie"); q = field($0, "quit_ms") + 0
  if (!(m in count)) order[++n] = m
  v[m, ++count[m]] = q
  if (q > worst[m]) worst[m] = q
  if (field($0, "exit") != "0") bad[m]++
}
END {
  printf "\n%-17s %5s %10s %10s %s\n", "movie", "runs", "median ms", "max ms", "exit not 0"
  for (k = 1; k <= n; ++k) {
    m = order[k]; c = count[m]
    for (i = 1; i <= c; ++i) for (j = i + 1; j <= c; ++j)
      if (v[m, j] < v[m, i]) { t = v[m, i]; v[m, i] = v[m, j]; v[m, j] = t }
    med = c % 2 ? v[m, (c + 1) / 2] : (v[m, c / 2] + v[m, c / 2 + 1]) / 2
    printf "%-17s %5d %10.1f %10.1f %d\n", m, c, med, worst[m], bad[m] + 0
  }
  printf "\nFrom the released button (XTest) to the end of the process. Goal: 150 ms.\n"
}' "$out/results.txt"
