#!/usr/bin/env bash
# Builds the player, makes a sample movie in demo/ and plays it there, full screen on the
# current display ($DISPLAY). Click a mouse button to quit.
#   scripts/demo.sh            build, make demo/kel_demo.avi if missing, play
#   scripts/demo.sh --xvfb     the same inside a virtual X server (for machines without one)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
"$top/scripts/install-deps.sh"

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build -j "$(nproc)" --target kel_demo kel_make_movie

mkdir -p demo
if [ ! -f demo/kel_demo.avi ]; then
  ./build/tools/kel_make_movie demo/kel_demo.avi --codec msvideo1 --size 640x480 --fps 25 \
    --frames 250 --audio adpcm_ima_wav --rate 22050 --channels 2 --tone 440
fi

cd demo
if [ "${1:-}" = "--xvfb" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$top/build/app/kel_demo"
fi
exec "$top/build/app/kel_demo"
