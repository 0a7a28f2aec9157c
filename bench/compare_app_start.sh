#!/usr/bin/env bash
# Two builds' starts side by side: runs two app_start programs (bench/app_start.cpp built
# against two versions of the main window, e.g. this tree's and an older commit's built
# in a worktree of its own) in turn, A B A B ..., each run printing the medians of its own
# starts, and prints for each figure (empty start, reopening 100 documents, first start
# of a new installation) the median over the runs of each program and the median of the
# pairs' ratios A / B; then the same for the main thread's processor time of those starts
# where both programs print it. Builds nothing.
#
#   bench/compare_app_start.sh APP_START_A APP_START_B [PAIRS]
# Last line: empty_ratio=R reopen_ratio=S first_ratio=T [empty_cpu_ratio=... ] pairs=N
set -euo pipefail

a=${1:?usage: compare_app_start.sh APP_START_A APP_START_B [PAIRS]}
b=${2:?usage: compare_app_start.sh APP_START_A APP_START_B [PAIRS]}
pairs=${3:-5}
for bin in "$a" "$b"; do
  if [[ ! -x $bin ]]; then
    echo "compare_app_start: no program at $bin (build the target app_start)" >&2
    exit 1
  fi
done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
run() {  # run BINARY LABEL: its figures' line, the Google Benchmark runs left out
  local line
  line=$(cd "$out" && "$1" --benchmark_filter='^$' 2>/dev/null | grep '^empty_start_s=' | tail -1)
  if [[ -z $line ]]; then
    echo "compare_app_start: $1 printed no figures" >&2
    exit 1
  fi
  echo "$2 $line" >>"$out/runs"
}
for ((i = 0; i < pairs; i++)); do
  run "$a" A
  run "$b" B
done

python3 - "$out/runs" "$a" "$b" <<'PY'
import re, statistics, sys
runs = {"A": [], "B": []}
for line in open(sys.argv[1]):
    who, rest = line.split(" ", 1)
    runs[who].append({k: float(v) for k, v in re.findall(r"(\w+)=([\d.]+)", rest)})
figures = [("empty", "empty_start_s"), ("reopen", "reopen_100_s"), ("first", "first_start_s"),
           ("empty_cpu", "empty_cpu_s"), ("reopen_cpu", "reopen_cpu_s"), ("first_cpu", "first_cpu_s")]
print("A: %s\nB: %s" % (sys.argv[2], sys.argv[3]))
last = []
for name, key in figures:
    if not all(key in r for r in runs["A"] + runs["B"]):
        continue  # a program that does not measure it
    ma = statistics.median(r[key] for r in runs["A"])
    mb = statistics.median(r[key] for r in runs["B"])
    ratio = statistics.median(x[key] / y[key] for x, y in zip(runs["A"], runs["B"]))
    print("%-10s A %.1f ms  B %.1f ms  A/B %.2f" % (name, ma * 1000, mb * 1000, ratio))
    last.append("%s_ratio=%.2f" % (name, ratio))
print(" ".join(last + ["pairs=%d" % len(runs["B"])]))
PY
