#!/usr/bin/env bash
# The first screen of a big PHP file given on the command line: one or two builds of the
# program (A B A B ...) on one private Xvfb, each started with the same generated file of
# SIZE_MB megabytes, RUNS times. Per start: the first map of a window, the first drawing
# and the settled picture (bench/start_picture_probe.cpp, built here: the moment of the
# screen's last change before it stays the same for QUIET_MS), and, from the program's own
# trace (KLV_START_TRACE=1), the milliseconds from its first traced step to each step, so
# the time can be laid out between reading the file, the window and its painting.
#
#   bench/compare_first_screen.sh SIZE_MB RUNS KELVORA_A [KELVORA_B]
# Environment: QUIET_MS (default 300: the caret blinks every half second), WATCH_MS (how long
# each start is watched; default 3 s + 60 ms per MB). Per program the medians of the first
# map, the first drawing and the main window's picture (the last change of the screen after
# the last window mapped, the splash being the first, before it stays the same for the
# quiet time: the document's first screen); last line:
#   size_mb=S a_window_ms=A [b_window_ms=B ratio=A/B] runs=N
set -uo pipefail

size=${1:?usage: compare_first_screen.sh SIZE_MB RUNS KELVORA_A [KELVORA_B]}
runs=${2:?usage: compare_first_screen.sh SIZE_MB RUNS KELVORA_A [KELVORA_B]}
a=$(realpath "${3:?usage: compare_first_screen.sh SIZE_MB RUNS KELVORA_A [KELVORA_B]}")
b=${4:+$(realpath "$4")}
quiet=${QUIET_MS:-300}
# The probe watches each start this long (it would settle on the splash otherwise); the
# pictures are then found in its log.
watch=${WATCH_MS:-$((3000 + size * 60))}
CMP_NAME=compare_first_screen
# shellcheck source=bench/compare_lib.sh
source "$(dirname "$0")/compare_lib.sh"
cmp_init Xvfb c++ python3
work=$CMP_WORK
probe=$(cmp_probe start_picture_probe.cpp -lXdamage -lXfixes -lXext -lX11)
cmp_php_file "$work/big.php" $((size << 20))
cmp_display

# one LABEL BINARY: appends "LABEL map_ms first_draw_ms picture_ms" and its trace.
one() {
  local label=$1 bin=$2 home line pid
  home=$(cmp_home)
  rm -f "$work/pid"
  KLV_START_TRACE=1 cmp_in_home "$home" \
    "$probe" --quiet-ms 600000 --timeout-ms "$watch" --pid-file "$work/pid" --log -- "$bin" "$work/big.php" \
    >"$work/probe.out" 2>"$work/trace" &
  local probe_pid=$!
  for _ in $(seq $((watch / 50 + 200))); do
    line=$(head -n 1 "$work/probe.out" 2>/dev/null)
    [ -n "$line" ] && break
    sleep 0.05
  done
  pid=$(cat "$work/pid" 2>/dev/null)
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  wait "$probe_pid" 2>/dev/null
  local map=0 draw=0 picture=0
  [[ $line =~ map_ms=([0-9.]+) ]] && map=${BASH_REMATCH[1]}
  [[ $line =~ first_draw_ms=([0-9.]+) ]] && draw=${BASH_REMATCH[1]}
  # The main window's picture: the last change of the screen after the last window mapped
  # (the splash is mapped first) before it stays the same for the quiet time.
  local window
  window=$(awk -v quiet="$quiet" '
    / mapped at / { m = $(NF - 1) + 0; last = ""; next }
    m != "" && /^drawn at .*: changed/ { t = $3 + 0; if (last == "" || t - last < quiet) last = t; else done = 1 }
    END { print (last == "" ? 0 : last) }' "$work/trace")
  echo "$label $map $draw $picture $window" >>"$work/runs"
  { echo "== $label"; awk '/^kelvora: [0-9.]+ ms/ { if (t0 == "") t0 = $2; $1 = ""; $2 = sprintf("%8.1f", $2 - t0); print }' "$work/trace"; } >>"$work/traces"
  rm -rf "$home"
}

for ((i = 0; i < runs; i++)); do
  one A "$a"
  [ -n "$b" ] && one B "$b"
done
[ -n "${KLV_FIRST_SCREEN_TRACE:-}" ] && cat "$work/traces" >&2
python3 - "$work/runs" "$size" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    who, *v = line.split()
    runs.setdefault(who, []).append([float(x) for x in v])
last = ["size_mb=%s" % sys.argv[2]]
for who in sorted(runs):
    med = [statistics.median(r[i] for r in runs[who]) for i in range(4)]
    print("%s map %.0f ms  first draw %.0f ms  main window's picture %.0f ms" % (who, med[0], med[1], med[3]))
    last.append("%s_window_ms=%.0f" % (who.lower(), med[3]))
if "A" in runs and "B" in runs:
    last.append("ratio=%.2f" % statistics.median(x[3] / y[3] for x, y in zip(runs["A"], runs["B"]) if y[3]))
print(" ".join(last + ["runs=%d" % len(runs["A"])]))
PY
