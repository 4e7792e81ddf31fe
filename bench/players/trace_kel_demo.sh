#!/usr/bin/env bash
# Where kel_demo's time goes from start to first frame, around the loop and from the button
# to its end: uprobes on the program's own functions, recorded by perf on CLOCK_MONOTONIC
# while player_run plays the movie, printed as one timeline beside the frames the screen
# sampler saw. Needs root (uprobes) and a RelWithDebInfo or Release build with symbols.
#   trace_kel_demo.sh BUILD_DIR MOVIE.avi WxH FRAMES FPS [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
movie=$(realpath "$2")
size=$3
frames=$4
fps=$5
seconds=${6:-3}
demo=$build/app/kel_demo
tools=$build/bench/players

work=$(mktemp -d)
cleanup() {
  perf probe -q -d 'probe_kel_demo:*' 2>/dev/null || true
  perf probe -q -d 'probe_libkel_amstream:*' 2>/dev/null || true
  perf probe -q -d 'probe_libSDL2:*' 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
perf probe -q -d 'probe_kel_demo:*' 2>/dev/null || true

# Short name = mangled symbol; each gets an entry probe and a return probe.
probes=(
  main=main
  initinstance=_ZN8CDemoApp12InitInstanceEv
  video_ready=_ZN8platform4host7SdlHost10VideoReadyEv
  engine_start=_ZN12CMediaEngineC2EP6HWND__iiii
  set_mode=_Z14DisplaySetModeiiiii
  screen_create=_ZN8platform4host3sdl6Screen6CreateEv
  sound_open=_ZN14CSoundChannels4OpenEP6HWND__iP12IDirectSound
  play_movie=_ZN10CDemoFrame9PlayMovieEv
  pump=_ZN10CDemoFrame19PumpPendingMessagesEv
  present=_ZN8platform4host7SdlHost7PresentEPKjiii
  button_up=_ZN10CDemoFrame11OnLButtonUpEj6CPoint
  on_close=_ZN10CDemoFrame7OnCloseEv
  engine_stop=_ZN12CMediaEngineD2Ev
  screen_leave=_ZN8platform4host3sdl6Screen5LeaveEv
  frame_close=_ZN9CFrameWnd7OnCloseEv
  host_gone=_ZN8platform4host7SdlHostD2Ev
)
for p in "${probes[@]}"; do
  name=${p%%=*}
  sym=${p#*=}
  perf probe -q --no-demangle -x "$demo" -a "${name}=${sym}"
  perf probe -q --no-demangle -x "$demo" -a "${name}_ret=${sym}%return"
done

# The streaming service's, in the module the player loads (the build tree's own).
module=$(find "$build" -name libkel_amstream.so -print -quit)
for p in open_file=_ZN8platform8amstream16MultiMediaStream8OpenFileEPKDsj \
  set_state=_ZN8platform8amstream16MultiMediaStream8SetStateE12STREAM_STATE \
  update=_ZN8platform8amstream12StreamSample6UpdateEjPvPFvmEm; do
  perf probe -q --no-demangle -x "$module" -a "${p%%=*}=${p#*=}"
  perf probe -q --no-demangle -x "$module" -a "${p%%=*}_ret=${p#*=}%return"
done

# SDL's own entry points, as the program calls them.
sdl=$(ldd "$demo" | awk '/libSDL2/ { print $3 }')
for sym in SDL_InitSubSystem SDL_CreateWindow SDL_ShowWindow SDL_DestroyWindow SDL_CreateRenderer \
  SDL_OpenAudioDevice SDL_CloseAudioDevice SDL_Quit; do
  perf probe -q -x "$sdl" -a "${sym}" 2>/dev/null || true
  perf probe -q -x "$sdl" -a "${sym}_ret=${sym}%return" 2>/dev/null || true
done

mkdir -p "$work/run" "$work/xdg"
chmod 700 "$work/xdg"
ln -s "$movie" "$work/run/kel_demo.avi"
"$here/x_session.sh" --screen "${TRACE_SCREEN:-1024x768}x24" env XDG_RUNTIME_DIR="$work/xdg" SDL_AUDIODRIVER=dummy \
  "$tools/player_run" --sampler "$tools/screen_sampler" --movie "$size" --fit 640x480 \
  --frames "$frames" --fps "$fps" --seconds "$seconds" --log "$work/run/trace" --quit button \
  --dir "$work/run" -- \
  perf record -q -k CLOCK_MONOTONIC -o "$work/perf.data" -e 'probe_kel_demo:*' -e 'probe_libkel_amstream:*' -e 'probe_libSDL2:*' \
  -e sched:sched_process_exec -e sched:sched_process_exit -- "$demo" \
  >"$work/result.txt"
cat "$work/result.txt"

# One timeline in milliseconds from the exec: probes, and the sampler's first sighting of
# each frame (lines marked "screen").
perf script -i "$work/perf.data" -F time,event 2>/dev/null |
  awk '{ t = $1; sub(":", "", t); e = $2; sub("probe_kel_demo:", "", e); sub("probe_libkel_amstream:", "", e); sub("probe_libSDL2:", "", e); sub(":$", "", e);
         sub("sched:sched_process_", "", e); printf "%.3f %s\n", t * 1000, e }' >"$work/probes.txt"
awk '$1 !~ /^#/ { printf "%.3f screen %s\n", $1 / 1000, $2 }' "$work/run/trace.frames" \
  >"$work/screen.txt"
t0=$(awk '$2 == "exec" { print $1; exit }' "$work/probes.txt")
sort -n "$work/probes.txt" "$work/screen.txt" |
  awk -v t0="$t0" '{ printf "%10.2f  %s %s\n", $1 - t0, $2, $3 }' >"${TRACE_OUT:-/dev/stdout}"
