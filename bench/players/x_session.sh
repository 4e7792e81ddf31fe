#!/usr/bin/env bash
# Runs a command in a private X session: Xvfb at 1024x768x24 with the openbox window
# manager, both gone when the command ends (tests/support/run_under_xvfb.sh). The command
# sees DISPLAY and XVFB_PID.
#   x_session.sh [--screen WxHxD] command [arguments]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

screen=1024x768x24
if [ "${1:-}" = --screen ]; then
  screen=$2
  shift 2
fi
[ $# -gt 0 ] || { echo "usage: x_session.sh [--screen WxHxD] command [args]" >&2; exit 2; }

exec "$here/../../tests/support/run_under_xvfb.sh" --screen "$screen" --openbox -- "$@"
