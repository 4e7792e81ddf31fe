#!/usr/bin/env bash
# The players benchmark: three movies made with kel_make_movie, each played by kel_demo and
# by three other players one after another under one X session, each for the same wall
# time, and one table per movie with the goals judged.
#   run_players.sh BUILD_DIR [--seconds S] [--players "kel_demo ffplay mpv vlc"]
#                            [--movies "cinepak msvideo1 mjpeg"]
#                            [--screens "1024x768 1920x1080 3840x2160"]
#                            [--baseline BUILD_DIR] [--rounds N]
# --rounds N plays every player N times per movie, the players taking turns (one round after
# another), and the table gives each figure's median over the rounds.
# --baseline adds the player "baseline": BUILD_DIR/app/kel_demo (another build of our player,
# e.g. an older commit), played like ours in the same session.
# Raw lines (key=value per run) and every log are left in BUILD_DIR/bench/players-run/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
shift
seconds=25
players="kel_demo ffplay mpv vlc"
movies="cinepak msvideo1 mjpeg"
screens="1024x768 1920x1080 3840x2160"
baseline=
rounds=1
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --players) players=$2; shift 2 ;;
    --movies) movies=$2; shift 2 ;;
    --screens) screens=$2; shift 2 ;;
    --baseline) baseline=$(cd "$2" && pwd); shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    *) echo "run_players.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
case $rounds in
  '' | *[!0-9]* | 0) echo "run_players.sh: --rounds takes a whole number from 1" >&2; exit 2 ;;
esac

tools=$build/bench/players
out=$build/bench/players-run
cache=$build/movies
mkdir -p "$out" "$cache"
if [ -n "$baseline" ]; then
  [ -x "$baseline/app/kel_demo" ] || { echo "run_players.sh: no $baseline/app/kel_demo" >&2; exit 2; }
  players="$players baseline"
fi
rm -f "$out"/*.frames "$out"/*.stderr "$out/results.txt"

# name: kel_make_movie options | picture size | frames | fps
movie_spec() {
  case $1 in
    cinepak) echo "--codec cinepak --size 640x480 --fps 25 --frames 250 --audio adpcm_ima_wav --rate 22050 --channels 1|640x480|250|25" ;;
    msvideo1) echo "--codec msvideo1 --size 320x240 --fps 15 --frames 150 --audio pcm_u8 --rate 22050 --channels 1|320x240|150|15" ;;
    mjpeg) echo "--codec mjpeg --size 640x480 --fps 30 --frames 300 --audio pcm_s16le --rate 44100 --channels 2|640x480|300|30" ;;
    *) echo "run_players.sh: unknown movie $1" >&2; exit 2 ;;
  esac
}

# The movies, made once and kept: the cache name carries the options. Cinepak encodes
# slowly, so all are made side by side.
pids=()
for m in $movies; do
  IFS='|' read -r opts _ _ _ <<<"$(movie_spec "$m")"
  file=$cache/$m-$(echo "$opts" | tr -c 'a-zA-Z0-9\n' '_' | tr -s '_').avi
  if [ ! -s "$file" ]; then
    echo "making $m movie (once; kept in $cache)"
    # shellcheck disable=SC2086
    "$build/tools/kel_make_movie" "$file.part" $opts && mv "$file.part" "$file" &
    pids+=($!)
  fi
done
for p in "${pids[@]}"; do wait "$p"; done
[ -n "$players" ] || exit 0

# VLC will not run as root: it plays as a system user of its own.
bench_user=kelbench
if [ "$(id -u)" -eq 0 ] && ! id "$bench_user" >/dev/null 2>&1; then
  useradd --system --create-home --home-dir "/var/lib/$bench_user" --shell /usr/sbin/nologin \
    "$bench_user"
fi

# Every player reads the movies from one world-readable folder.
stage=$(mktemp -d)
chmod 755 "$stage"
runtime=$(mktemp -d)  # our player's single-instance lock, away from any other copy
cleanup() { rm -rf "$stage" "$runtime"; }
trap cleanup EXIT

session() {
  for m in $movies; do
    IFS='|' read -r opts size frames fps <<<"$(movie_spec "$m")"
    file=$cache/$m-$(echo "$opts" | tr -c 'a-zA-Z0-9\n' '_' | tr -s '_').avi
    mkdir -p "$stage/$m"
    cp "$file" "$stage/$m/kel_demo.avi"
    chmod -R a+rX "$stage/$m"
    for round in $(seq "$rounds"); do
      for p in $players; do
        fit=$size
        quit=key:q
        env=(env SDL_AUDIODRIVER=dummy)
        case $p in
          kel_demo | baseline)
            fit=640x480  # the virtual mode, letterboxed; the movie is stretched over it
            quit=button
            env+=(XDG_RUNTIME_DIR="$runtime")
            cmd=("$build/app/kel_demo")
            [ "$p" = kel_demo ] || cmd=("$baseline/app/kel_demo")
            ;;
          ffplay) cmd=(ffplay -hide_banner -loglevel error -fs -loop 0 kel_demo.avi) ;;
          mpv) cmd=(mpv --really-quiet --fs --loop-file=inf --vo=x11 --ao=null kel_demo.avi) ;;
          vlc)
            quit=key:ctrl+q
            if [ "$(id -u)" -eq 0 ]; then
              env=(setpriv "--reuid=$bench_user" "--regid=$bench_user" --init-groups
                env "HOME=/var/lib/$bench_user")
            fi
            cmd=(cvlc --quiet --fullscreen --loop --vout=xcb_x11 --aout=adummy
              --no-video-title-show kel_demo.avi)
            ;;
          *) echo "run_players.sh: unknown player $p" >&2; exit 2 ;;
        esac
        line=$("$tools/player_run" --sampler "$tools/screen_sampler" --movie "$size" --fit "$fit" \
          --frames "$frames" --fps "$fps" --seconds "$seconds" --log "$out/$m-$p-$screen-$round" \
          --quit "$quit" --xserver-pid "$XVFB_PID" --dir "$stage/$m" -- "${env[@]}" "${cmd[@]}")
        echo "movie=$m player=$p screen=$screen round=$round fps=$fps frames=$frames quit_by=$quit $line" | tee -a "$out/results.txt"
        sleep 1  # let the server settle between players
      done
    done
  done
}

export -f session movie_spec
export movies players seconds rounds tools out cache stage runtime build bench_user baseline
echo "load average before the run: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
for screen in $screens; do
  export screen
  "$here/x_session.sh" --screen "${screen}x24" bash -c session
done
echo
"$here/players_table.sh" "$out/results.txt"
