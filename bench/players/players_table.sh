#!/usr/bin/env bash
# Prints the players benchmark's tables from its raw lines (one key=value line per movie,
# player and round, as run_players.sh writes them), with our player's goals judged against
# the others (a "baseline" row is another build of our player: judged against, never counted
# as another). Over several rounds a row gives the median CPU, first frame and err p99, and
# the worst of the rest: the highest peak memory, the stall furthest from 0, the slowest
# quit, every missing frame and any failed exit.
#   players_table.sh results.txt
set -euo pipefail
awk '
function field(line, key,    n, i, kv) {
  n = split(line, kv, " ")
  for (i = 1; i <= n; ++i) if (index(kv[i], key "=") == 1) return substr(kv[i], length(key) + 2)
  return ""
}
function num(v) { return v == "" || v == "nan" || v == "-nan" ? "-" : v }
function known(v) { return v != "" && v != "nan" && v != "-nan" }
# Adds v to the space-separated list in lists[k].
function add(lists, k, v) { lists[k] = (k in lists) ? lists[k] " " v : v }
# The median, as written (the mean of the middle two, to as many decimals, for an even count).
function median(list,    n, v, i, j, t, d) {
  n = 0
  split(list, all, " ")
  for (i in all) if (known(all[i])) v[++n] = all[i]
  if (n == 0) return "nan"
  for (i = 2; i <= n; ++i)
    for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
  if (n % 2) return v[(n + 1) / 2]
  d = index(v[n / 2], ".") ? length(v[n / 2]) - index(v[n / 2], ".") : 0
  return sprintf("%." d "f", (v[n / 2] + v[n / 2 + 1]) / 2)
}
# The value furthest from 0 (by=abs) or the largest.
function worst(list, by,    n, i, w, a, b) {
  split(list, all, " ")
  w = "nan"
  for (i in all) {
    if (!known(all[i])) continue
    a = all[i] + 0; b = w + 0
    if (by == "abs") { if (a < 0) a = -a; if (b < 0) b = -b }
    if (w == "nan" || a > b) w = all[i]
  }
  return w
}
function judge(ok) { return ok ? "met" : "NOT met" }
{
  m = field($0, "movie"); p = field($0, "player")
  if (field($0, "screen") != "") m = m " on " field($0, "screen")
  if (!(m in seen)) { seen[m] = 1; order[++nm] = m }
  key = m SUBSEP p
  if (!(key in runs)) players[m] = players[m] " " p
  ++runs[key]; if (runs[key] > rounds) rounds = runs[key]
  add(cpus, key, field($0, "cpu")); add(xcpus, key, field($0, "xserver_cpu"))
  add(rsss, key, field($0, "maxrss_kb") / 1024)
  add(firsts, key, field($0, "first_frame_ms")); add(stallss, key, field($0, "stall_ms"))
  stalls[key] = (key in stalls) ? stalls[key] "," field($0, "stalls") : field($0, "stalls")
  passes[key] += field($0, "complete_passes"); missing[key] += field($0, "missing")
  add(errs, key, field($0, "frame_err_p99_ms")); add(quits, key, field($0, "quit_ms"))
  how[key] = field($0, "quit_by"); fps[m] = field($0, "fps"); frames[m] = field($0, "frames")
  e = field($0, "exit"); if (!(key in ex) || e != "0") ex[key] = e
}
END {
  for (key in runs) {
    cpu[key] = median(cpus[key]); xcpu[key] = median(xcpus[key]); rss[key] = worst(rsss[key])
    first[key] = median(firsts[key]); stall[key] = worst(stallss[key], "abs")
    err[key] = median(errs[key]); quit[key] = worst(quits[key])
  }
  if (rounds > 1)
    printf "\n%d rounds: medians of CPU, first frame and err p99; the worst of the rest\n", rounds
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
