#!/usr/bin/env bash
# Fifty copies of the real program started at once on one X server: exactly one plays and
# keeps running, every other ends with 0 at once without making a window. After the one
# playing is killed with SIGKILL, a new start plays, and a released button ends it with 0.
# Run with DISPLAY set (run_under_xvfb.sh).
#   single_instance_test.sh KEL_DEMO KEL_MAKE_MOVIE
set -euo pipefail
demo=$1
make_movie=$2
copies=50

work=$(mktemp -d)
xev_pid=
pids=()
cleanup() {
  for p in "${pids[@]}" $xev_pid; do
    kill -9 "$p" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

mkdir -p "$work/run" "$work/runtime"
chmod 700 "$work/runtime"
"$make_movie" "$work/run/kel_demo.avi" --codec rawvideo --size 64x48 --fps 25 --frames 50 \
  --audio pcm_s16le --rate 48000 --channels 2
# A lock folder of the test's own, so that no other copy running on this machine counts.
export XDG_RUNTIME_DIR=$work/runtime SDL_AUDIODRIVER=dummy

# Every top-level window made on the server, as the server reports it.
xev -root -event substructure >"$work/xev.log" 2>&1 &
xev_pid=$!
created() { grep -c '^CreateNotify' "$work/xev.log" || true; }
# It listens once it reports a window made after its start: a throwaway xev's own.
for _ in $(seq 30); do
  timeout 1 xev -geometry 1x1 >/dev/null 2>&1 || true
  [ "$(created)" -gt 0 ] && break
done
[ "$(created)" -gt 0 ] || fail "xev does not report the windows made on the server"

running() {
  local n=0
  for p in "${pids[@]}"; do
    if kill -0 "$p" 2>/dev/null; then n=$((n + 1)); fi
  done
  echo "$n"
}

# A window titled kel_Demo whose program is PID, within SECONDS.
window_of() {
  local pid=$1 seconds=$2 w
  for _ in $(seq $((seconds * 10))); do
    for w in $(xdotool search --name '^kel_Demo$' 2>/dev/null); do
      if xprop -id "$w" _NET_WM_PID 2>/dev/null | grep -q "= $pid\$"; then
        echo "$w"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

# The movie on the screen: the middle of the screen is not black, and it changes (waited
# for up to twenty seconds: a busy machine plays slowly).
pixel() { import -window root -crop 1x1+512+600 txt:- 2>/dev/null | tail -1 | awk '{ print $3 }'; }
playing() {
  local first= now
  for _ in $(seq 100); do
    now=$(pixel)
    if [ -n "$now" ] && [ "$now" != "#000000" ]; then
      [ -n "$first" ] && [ "$now" != "$first" ] && return 0
      first=$now
    fi
    sleep 0.2
  done
  return 1
}

cd "$work/run"
before=$(created)
for _ in $(seq $copies); do
  "$demo" &
  pids+=($!)
done

# Those that lose end at once; give a loaded machine (or a sanitizer build) some time.
for _ in $(seq 300); do
  [ "$(running)" -le 1 ] && break
  sleep 0.1
done
[ "$(running)" -eq 1 ] || fail "$(running) copies still running, not one"
winner=
for p in "${pids[@]}"; do
  if kill -0 "$p" 2>/dev/null; then
    winner=$p
  else
    status=0
    wait "$p" || status=$?
    [ "$status" -eq 0 ] || fail "a second copy ended with $status"
  fi
done
window_of "$winner" 20 >/dev/null || fail "the copy that won has no window"
playing || fail "the copy that won does not show the movie"
sleep 1
kill -0 "$winner" 2>/dev/null || fail "the copy that won stopped"
burst=$(($(created) - before))

kill -9 "$winner"
wait "$winner" 2>/dev/null || true
pids=()

# The lock went with the killed process: a new start plays.
before=$(created)
"$demo" &
pids=($!)
window_of "${pids[0]}" 20 >/dev/null || fail "a start after the kill has no window"
playing || fail "a start after the kill does not show the movie"
sleep 1
alone=$(($(created) - before))
[ "$burst" -eq "$alone" ] ||
  fail "$copies starts made $burst windows; one start alone makes $alone"

xdotool mousemove 512 384 click 1
for _ in $(seq 100); do
  kill -0 "${pids[0]}" 2>/dev/null || break
  sleep 0.1
done
kill -0 "${pids[0]}" 2>/dev/null && fail "a released button did not end the program"
status=0
wait "${pids[0]}" || status=$?
pids=()
[ "$status" -eq 0 ] || fail "the program ended with $status after the button"
echo "one of $copies played; the others ended with 0 and made no window ($burst windows," \
  "as one start alone makes); a start after SIGKILL played"
