#!/usr/bin/env bash
# Prints the players benchmark's tables from its raw lines (one key=value line per movie and
# player, as run_players.sh writes them), with our player's goals judged against the others
# (a "baseline" row is another build of our player: judged against, never counted as another).
#   players_table.sh results.txt
set -euo pipefail
awk '
function field(line, key,    n, i, kv) {
  n = split(line, kv, " ")
  for (i = 1; i <= n; ++i) if (index(kv[i], key "=") == 1) return substr(kv[i], length(key) + 2)
  return ""
}
function num(v) { return v == "" || v == "nan" || v == "-nan" ? "-" : v }
function judge(ok) { return ok ? "met" : "NOT met" }
{
  m = field($0, "movie"); p = field($0, "player")
  if (field($0, "screen") != "") m = m " on " field($0, "screen")
  if (!(m in seen)) { seen[m] = 1; order[++nm] = m }
  key = m SUBSEP p
  players[m] = players[m] " " p
  cpu[key] = field($0, "cpu"); xcpu[key] = field($0, "xserver_cpu")
  rss[key] = field($0, "maxrss_kb") / 1024
  first[key] = field($0, "first_frame_ms"); stall[key] = field($0, "stall_ms")
  stalls[key] = field($0, "stalls")
  passes[key] = field($0, "complete_passes"); missing[key] = field($0, "missing")
  err[key] = field($0, "frame_err_p99_ms"); quit[key] = field($0, "quit_ms")
  how[key] = field($0, "quit_by"); ex[key] = field($0, "exit"); fps[m] = field($0, "fps")
  frames[m] = field($0, "frames")
}
END {
  for (i = 1; i <= nm; ++i) {
    m = order[i]
    printf "\n%s: %s frames at %s fps\n", m, frames[m], fps[m]
    printf "%-9s %8s %8s %9s %9s %10s %-22s %9s %9s %-14s %s\n", "player", "CPU s/s", "X s/s",
      "peak MiB", "first ms", "stall ms", "frames (passes)", "err p99", "quit ms", "quit by", "exit"
    np = split(players[m], list, " ")
    bestCpu = ""; bestCpuName = ""; leastRss = ""; leastRssName = ""
    for (j = 1; j <= np; ++j) {
      p = list[j]; k = m SUBSEP p
      framesCol = (passes[k] == "" ? "-" : (missing[k] == 0 ? "all" : missing[k] " missing")) \
        " (" passes[k] ")"
      printf "%-9s %8s %8s %9.1f %9s %10s %-22s %9s %9s %-14s %s\n", p, num(cpu[k]), num(xcpu[k]),
        rss[k], num(first[k]), num(stall[k]), framesCol, num(err[k]), num(quit[k]), how[k], ex[k]
      if (p != "kel_demo" && p != "baseline") {
        if (cpu[k] != "nan" && (bestCpu == "" || cpu[k] + 0 < bestCpu + 0)) { bestCpu = cpu[k]; bestCpuName = p }
        if (leastRss == "" || rss[k] < leastRss) { leastRss = rss[k]; leastRssName = p }
      }
    }
    k = m SUBSEP "kel_demo"
    if (!((k) in cpu)) continue
    printf "goals for kel_demo:\n"
    if (bestCpu != "")
      printf "  CPU <= 0.7 x best other (%s %.3f -> %.3f): %.3f, %s\n", bestCpuName, bestCpu,
        0.7 * bestCpu, cpu[k], judge(cpu[k] != "nan" && cpu[k] + 0 <= 0.7 * bestCpu)
    b = m SUBSEP "baseline"
    if ((b in cpu) && cpu[b] != "nan" && cpu[b] + 0 > 0)
      printf "  CPU <= 0.5 x baseline (%.3f -> %.3f): %.3f (%.2f x), %s\n", cpu[b], 0.5 * cpu[b],
        cpu[k], cpu[k] / cpu[b], judge(cpu[k] != "nan" && cpu[k] + 0 <= 0.5 * cpu[b])
    if (leastRss != "")
      printf "  peak RSS <= smallest other (%s %.1f MiB): %.1f MiB, %s\n", leastRssName, leastRss,
        rss[k], judge(rss[k] <= leastRss)
    printf "  first frame <= 100 ms: %s ms, %s\n", num(first[k]),
      judge(first[k] != "nan" && first[k] + 0 <= 100)
    printf "  every frame of every pass: %s complete passes, %s missing, %s\n", passes[k],
      missing[k], judge(passes[k] > 0 && missing[k] == 0)
    absStall = stall[k] + 0; if (absStall < 0) absStall = -absStall
    printf "  loop stall within 5 ms of 0: %s ms (each loop: %s), %s\n", num(stall[k]), stalls[k],
      judge(stall[k] != "nan" && absStall <= 5)
    printf "  button release to end <= 150 ms: %s ms (exit %s), %s\n", num(quit[k]), ex[k],
      judge(quit[k] != "nan" && quit[k] + 0 <= 150 && ex[k] == "0")
  }
  printf "\nCPU s/s: the player'\''s user+sys CPU seconds per second from 1 s after its first frame\n"
  printf "to the quit input; X s/s: the X server'\''s over the same time. stall: how much longer the\n"
  printf "last frame and frame 0 held the screen than two frame periods, worst loop. err p99: how\n"
  printf "far frame changes within a pass strayed from the frame period. quit: from the quit input\n"
  printf "(our player: a released button; the others have no quit on a click) to the process end.\n"
}' "$1"
