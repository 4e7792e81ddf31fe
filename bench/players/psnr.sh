#!/usr/bin/env bash
# The picture quality benchmark: one known frame of a Cinepak movie with detail in its
# pictures (kel_make_movie --picture detailed) as each player shows it full screen, against a high-quality enlargement of the same decoded frame (FFmpeg's
# Lanczos scaler, in planar RGB), as PSNR over the picture's rectangle.
#   psnr.sh BUILD_DIR [--screens "1024x768 1920x1080"] [--frame N] [--players "kel_demo ffplay"]
# The screenshots and references are left in BUILD_DIR/bench/psnr-run/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
shift
screens="1024x768 1920x1080"
frame=60
players="kel_demo ffplay"
while [ $# -gt 0 ]; do
  case $1 in
    --screens) screens=$2; shift 2 ;;
    --frame) frame=$2; shift 2 ;;
    --players) players=$2; shift 2 ;;
    *) echo "psnr.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

# The movie, made once and kept in BUILD_DIR/movies.
movie=$build/movies/psnr-cinepak-detailed.avi
if [ ! -s "$movie" ]; then
  mkdir -p "$build/movies"
  echo "making the detailed Cinepak movie (once; kept as $movie)"
  "$build/tools/kel_make_movie" "$movie.part" --codec cinepak --size 640x480 --fps 25 \
    --frames 125 --audio adpcm_ima_wav --rate 22050 --channels 1 --picture detailed
  mv "$movie.part" "$movie"
fi
out=$build/bench/psnr-run
mkdir -p "$out"
rm -f "$out"/*.ppm "$out/results.txt"
stage=$(mktemp -d)
runtime=$(mktemp -d)  # our player's single-instance lock, away from any other copy
trap 'rm -rf "$stage" "$runtime"' EXIT
cp "$movie" "$stage/kel_demo.avi"

# The picture's rectangle on a desktop: the largest 4:3 one centred (the movie and our
# player's mode are both 640 x 480).
viewport() {
  local dw=$1 dh=$2 vw vh
  if [ $((dw * 480)) -gt $((dh * 640)) ]; then
    vh=$dh; vw=$((dh * 640 / 480))
  else
    vw=$dw; vh=$((dw * 480 / 640))
  fi
  echo "$vw $vh $(((dw - vw) / 2)) $(((dh - vh) / 2))"
}

shoot() {
  for p in $players; do
    case $p in
      kel_demo) cmd=(env XDG_RUNTIME_DIR="$runtime" "$build/app/kel_demo") ;;
      ffplay) cmd=(ffplay -hide_banner -loglevel error -fs -loop 0 kel_demo.avi) ;;
      *) echo "psnr.sh: unknown player $p" >&2; exit 2 ;;
    esac
    (cd "$stage" && exec env SDL_AUDIODRIVER=dummy "${cmd[@]}") >"$out/$p-$desk.stderr" 2>&1 &
    pid=$!
    status=0
    "$build/bench/players/frame_shot" --movie 640x480 --fit 640x480 --frame "$frame" \
      --out "$out/$p-$desk.ppm" --seconds 30 || status=$?
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [ $status -eq 0 ] || echo "psnr.sh: no shot of frame $frame from $p on $desk" >&2
    sleep 1
  done
}
export -f shoot
export players build out stage runtime frame

echo "load average before the run: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
for desk in $screens; do
  export desk
  read -r vw vh vx vy <<<"$(viewport "${desk%x*}" "${desk#*x}")"
  ffmpeg -v error -y -i "$movie" \
    -vf "select=eq(n\,$frame),format=gbrp,scale=$vw:$vh:flags=lanczos,format=rgb24" \
    -frames:v 1 "$out/reference-$desk.ppm"
  "$here/x_session.sh" --screen "${desk}x24" bash -c shoot
  for p in $players; do
    shot=$out/$p-$desk.ppm
    value=-
    if [ -s "$shot" ]; then
      value=$(ffmpeg -v info -nostats -i "$shot" -i "$out/reference-$desk.ppm" -lavfi \
        "[0:v]crop=$vw:$vh:$vx:$vy,format=gbrp[a];[1:v]format=gbrp[b];[a][b]psnr" -f null - 2>&1 |
        sed -n 's/.*PSNR .*average:\([0-9.inf]*\).*/\1/p' | tail -n 1)
    fi
    echo "screen=$desk player=$p frame=$frame psnr_db=${value:--}" | tee -a "$out/results.txt"
  done
done

echo
awk '
function field(line, key,    n, i, kv) {
  n = split(line, kv, " ")
  for (i = 1; i <= n; ++i) if (index(kv[i], key "=") == 1) return substr(kv[i], length(key) + 2)
  return ""
}
{
  s = field($0, "screen"); p = field($0, "player")
  if (!(s in seen)) { seen[s] = 1; order[++ns] = s }
  db[s SUBSEP p] = field($0, "psnr_db"); frame = field($0, "frame")
}
END {
  printf "frame %s against a Lanczos enlargement, PSNR in dB over the picture (higher is closer)\n", frame
  printf "%-10s %10s %10s   %s\n", "desktop", "kel_demo", "ffplay", "goal: kel_demo >= ffplay"
  for (i = 1; i <= ns; ++i) {
    s = order[i]; a = db[s SUBSEP "kel_demo"]; b = db[s SUBSEP "ffplay"]
    verdict = (a == "" || b == "" || a == "-" || b == "-") ? "-" : (a + 0 >= b + 0 ? "met" : "NOT met")
    printf "%-10s %10s %10s   %s\n", s, a == "" ? "-" : a, b == "" ? "-" : b, verdict
  }
}' "$out/results.txt"
