#!/usr/bin/env bash
# Makes a five-frame movie in a folder of its own, then runs whole_run there under memcheck.
#   valgrind_run.sh VALGRIND KEL_MAKE_MOVIE WHOLE_RUN
set -euo pipefail
valgrind=$1
make_movie=$2
whole_run=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$make_movie" "$dir/kel_demo.avi" --codec rawvideo --size 64x48 --fps 25 --frames 5 \
  --audio pcm_s16le --rate 48000 --channels 2
cd "$dir"
exec "$valgrind" --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
  --show-leak-kinds=definite --num-callers=30 "$whole_run"
