#!/usr/bin/env bash
# scripts/bench.sh players|pacing|psnr|release: installs what these benchmarks need (the
# project's packages and bench/players/packages.txt), builds a Release tree in build-bench (or
# $KEL_BENCH_BUILD) and runs the benchmark.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
what=$1
shift

"$top/scripts/install-deps.sh"
mapfile -t wanted < <(grep -v '^\s*#' "$here/packages.txt" | sed '/^\s*$/d')
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Install them with:"
    echo "  sudo apt-get install -y ${missing[*]}"
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

build=${KEL_BENCH_BUILD:-$top/build-bench}
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKEL_BUILD_BENCH=ON \
  -DKEL_BUILD_TESTS=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
case $what in
  players)
    cmake --build "$build" -j "$(nproc)" --target kel_demo kel_make_movie screen_sampler \
      player_run >/dev/null
    exec "$here/run_players.sh" "$build" "$@"
    ;;
  pacing)
    cmake --build "$build" -j "$(nproc)" --target kel_make_movie pacing_bench >/dev/null
    # The real host needs a display: the movies play in a private X session.
    exec "$here/x_session.sh" "$here/run_pacing.sh" "$build" "$@"
    ;;
  psnr)
    cmake --build "$build" -j "$(nproc)" --target kel_demo kel_make_movie frame_shot >/dev/null
    exec "$here/psnr.sh" "$build" "$@"
    ;;
  release)
    cmake --build "$build" -j "$(nproc)" --target kel_demo kel_make_movie screen_sampler \
      player_run >/dev/null
    exec "$here/run_release.sh" "$build" "$@"
    ;;
esac
