#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server, which goes when the command ends.
#   run_under_xvfb.sh [--screen WIDTHxHEIGHTxDEPTH] [--] command [arguments]
# The server picks a free display number itself, so runs may go side by side. Exit status:
# the command's; 77 when no X server could be started (CTest's SKIP_RETURN_CODE).
set -euo pipefail

screen=1024x768x24
while [ $# -gt 0 ]; do
  case $1 in
    --screen) screen=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
if [ $# -eq 0 ]; then
  echo "usage: run_under_xvfb.sh [--screen WxHxD] [--] command [arguments]" >&2
  exit 2
fi
if ! command -v Xvfb >/dev/null; then
  echo "run_under_xvfb: Xvfb is not installed" >&2
  exit 77
fi

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    # Xvfb now and then does not act on SIGTERM: a moment's grace, then SIGKILL.
    kill "$xvfb_pid" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.05
    done
    kill -9 "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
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

status=0
DISPLAY=":$number" "$@" || status=$?
exit "$status"
