#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server, which goes when the command ends.
#   run_under_xvfb.sh [--screen WIDTHxHEIGHTxDEPTH] [--openbox] [--] command [arguments]
# The server picks a free display number itself, so runs may go side by side. With
# --openbox the openbox window manager runs on it too, up before the command starts. The
# command sees DISPLAY and XVFB_PID. On the way out each gets SIGTERM, then SIGKILL after a
# moment's grace (Xvfb now and then does not act on SIGTERM). Exit status: the command's;
# 77 when no X server could be started (CTest's SKIP_RETURN_CODE), 1 when openbox did not.
set -euo pipefail

screen=1024x768x24
openbox=no
while [ $# -gt 0 ]; do
  case $1 in
    --screen) screen=$2; shift 2 ;;
    --openbox) openbox=yes; shift ;;
    --) shift; break ;;
    *) break ;;
  esac
done
if [ $# -eq 0 ]; then
  echo "usage: run_under_xvfb.sh [--screen WxHxD] [--openbox] [--] command [arguments]" >&2
  exit 2
fi
if ! command -v Xvfb >/dev/null; then
  echo "run_under_xvfb: Xvfb is not installed" >&2
  exit 77
fi

work=$(mktemp -d)
xvfb_pid=
wm_pid=
stop() {
  local pid=$1
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
cleanup() {
  for pid in $wm_pid $xvfb_pid; do
    stop "$pid"
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Xvfb writes its display number to the descriptor once it takes connections.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 200); do
  if grep -q '[0-9]' "$work/display" 2>/dev/null; then
    break
  fi
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    break
  fi
  sleep 0.1
done
number=$(tr -dc '0-9' <"$work/display")
if [ -z "$number" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
  echo "run_under_xvfb: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 77
fi
export DISPLAY=":$number" XVFB_PID=$xvfb_pid

if [ "$openbox" = yes ]; then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  # The window manager is up once it has claimed the screen.
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
  if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    echo "run_under_xvfb: openbox did not start:" >&2
    cat "$work/openbox.log" >&2
    exit 1
  fi
fi

status=0
"$@" || status=$?
exit "$status"
