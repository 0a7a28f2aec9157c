#!/usr/bin/env bash
# The program's start beside its peers (gvim, geany, mousepad: whichever are installed),
# each opening the same small PHP file (34 KB) on one private Xvfb, in turn, RUNS times:
# the first settled picture (from the exec to the last change of the screen before it
# stays the same for 100 ms: bench/start_picture_probe.cpp, built here, is told of every
# drawing by the X server and reads the screen after each, at about a millisecond a read)
# and the memory once the program has used no processor time for a second (resident and
# proportional set sizes from smaps_rollup). Also the first map of a window and the first
# drawing, and how long the probe's reads of the screen took.
# Each run has a fresh home. The display offers no GLX: the GTK peers would otherwise
# load a software OpenGL (tens of megabytes) that a desktop's hardware driver does not
# cost them.
#
#   bench/compare_start_memory.sh path/to/kelvora [RUNS]
# Per program the medians; KLV_START_LOG=1 writes each start's maps and drawings to
# standard error. Last line: rss_ratio_to_lightest=R (kelvora's resident size /
# the smallest peer's; at most 1 is the goal) picture_ratio_to_fastest=P (the fastest
# peer's first picture / kelvora's; at least 1.4 is the goal) peers=N
set -uo pipefail

kelvora=$(realpath "${1:?usage: compare_start_memory.sh path/to/kelvora [RUNS]}")
runs=${2:-3}
CMP_NAME=compare_start_memory
# shellcheck source=bench/compare_lib.sh
source "$(dirname "$0")/compare_lib.sh"
cmp_init Xvfb c++ python3
work=$CMP_WORK
probe=$(cmp_probe start_picture_probe.cpp -lXdamage -lXfixes -lXext -lX11)
cmp_display
cmp_php_file "$work/small.php" $((34 * 1024))

# one NAME COMMAND...: prints "NAME picture_ms rss_kb pss_kb map_ms first_draw_ms grab_ms"
# for one start.
one() {
  local name=$1 home pid probe_pid t0 line="" cpu lastcpu="" idle=0 log=()
  shift
  [ -n "${KLV_START_LOG:-}" ] && log=(--log) && echo "-- $name" >&2
  home=$(cmp_home)
  rm -f "$work/probe.out" "$work/pid"
  t0=$(cmp_now_ms)
  cmp_in_home "$home" \
    "$probe" --timeout-ms 20000 --pid-file "$work/pid" "${log[@]}" -- "$@" "$work/small.php" >"$work/probe.out" &
  probe_pid=$!
  while (($(cmp_now_ms) - t0 < 25000)); do
    line=$(head -n 1 "$work/probe.out" 2>/dev/null)
    [ -n "$line" ] && break
    sleep 0.02
  done
  pid=$(cat "$work/pid" 2>/dev/null)
  # Settled in memory: no processor time for a second.
  while [ -n "$pid" ] && (($(cmp_now_ms) - t0 < 40000)); do
    cpu=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null) || break
    if [ "$cpu" = "$lastcpu" ]; then ((++idle >= 10)) && break; else idle=0; lastcpu=$cpu; fi
    sleep 0.1
  done
  # Not settled within the time: 0, as before, so that the medians show it.
  local picture=0 map=0 draw=0 grab=0
  [[ $line =~ settled=1 ]] && [[ $line =~ picture_ms=([0-9.]+) ]] && picture=${BASH_REMATCH[1]}
  [[ $line =~ map_ms=([0-9.]+) ]] && map=${BASH_REMATCH[1]}
  [[ $line =~ first_draw_ms=([0-9.]+) ]] && draw=${BASH_REMATCH[1]}
  [[ $line =~ grab_ms=([0-9.]+) ]] && grab=${BASH_REMATCH[1]}
  echo "$name $picture $(awk '/^Rss:/ {r=$2} /^Pss:/ {p=$2} END {print r+0, p+0}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0 0) $map $draw $grab"
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  wait "$probe_pid" 2>/dev/null
  rm -rf "$home"
}

programs=("kelvora $kelvora")
command -v gvim >/dev/null && programs+=("gvim gvim -f")
command -v geany >/dev/null && programs+=("geany geany")
command -v mousepad >/dev/null && programs+=("mousepad mousepad")
for ((i = 0; i < runs; i++)); do
  for p in "${programs[@]}"; do
    # shellcheck disable=SC2086
    one $p >>"$work/runs"
  done
done

python3 - "$work/runs" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    name, *figures = line.split()
    rows.setdefault(name, []).append(tuple(float(f) for f in figures))
med = {n: tuple(statistics.median(r[i] for r in v) for i in range(6)) for n, v in rows.items()}
for n, (pic, rss, pss, mapped, drawn, grab) in med.items():
    print("%-9s first picture %6.1f ms  rss %6.1f MB  pss %6.1f MB  (mapped %5.1f ms, first drawing %5.1f ms, "
          "a read of the screen %.2f ms)  runs %d"
          % (n, pic, rss / 1024, pss / 1024, mapped, drawn, grab, len(rows[n])))
peers = [n for n in med if n != "kelvora"]
if not peers:
    print("no peers installed: nothing to compare")
    sys.exit(0)
k = med["kelvora"]
lightest = min(med[n][1] for n in peers)
fastest = min(med[n][0] for n in peers)
print("rss_ratio_to_lightest=%.2f picture_ratio_to_fastest=%.2f peers=%d" % (k[1] / lightest, fastest / max(k[0], 1), len(peers)))
PY
