#!/usr/bin/env bash
# Loads a generated 100 MB HTML file with the line buffer (bench/buffer_load) and
# counts its lines with `wc -l`, on the same file in the same run, and prints the
# time ratio load / wc, the peak resident size of a whole buffer_load process (one
# load and the multi-language highlighter's scan of every line, by /usr/bin/time) over
# the file size, and the throughput ratio buffer_load / wc on its last line.
#
# It also times the first load of a fresh process (buffer_load --loads FILE 1, which pays
# for the fresh pages the later loads of one process find kept) against a `wc -l` run just
# before it, five pairs in turn, and prints the median of the pairs' ratios.
#
# Given a second buffer_load (OTHER, e.g. one built from another branch), it is run on the
# same file in the same run too, and a last line sets the two side by side.
#
#   bench/compare_load.sh [BUFFER_LOAD_BINARY] [SIZE_MB] [OTHER_BUFFER_LOAD_BINARY]
# The file is made once in /tmp (KLV_BENCH_DIR overrides).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../build/bench/buffer_load}
size_mb=${2:-100}
other=${3:-}
file=${KLV_BENCH_DIR:-/tmp}/klv_compare_load_${size_mb}mb.html

if [[ ! -x $bin ]]; then
  echo "compare_load: no buffer_load program at $bin (build the target buffer_load)" >&2
  exit 1
fi

if [[ ! -f $file || $(stat -c %s "$file") -lt $((size_mb * 1000000)) ]]; then
  python3 - "$file" "$size_mb" <<'PY'
import random, sys
path, size = sys.argv[1], int(sys.argv[2]) * 1000000
rnd = random.Random(1)
words = ("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor "
         "incididunt ut labore et dolore magna aliqua").split()
tags = ["div", "span", "p", "li", "td", "a", "em", "strong"]
out, n, total = [], 0, 0
with open(path + ".tmp", "w", newline="\n") as f:
    f.write("<!DOCTYPE html>\n<html>\n<head><title>Load test</title></head>\n<body>\n")
    while total < size:
        depth = rnd.randint(1, 6)
        tag = rnd.choice(tags)
        kind = rnd.random()
        if kind < 0.15:
            line = "\t" * depth + "<%s class=\"c%d\">" % (tag, n % 97)
        elif kind < 0.30:
            line = "\t" * depth + "</%s>" % tag
        elif kind < 0.35:
            line = ""
        else:
            text = " ".join(rnd.choice(words) for _ in range(rnd.randint(2, 12)))
            line = "  " * depth + "<%s id=\"n%d\">%s</%s>" % (tag, n, text, tag)
        out.append(line)
        total += len(line) + 1
        n += 1
        if len(out) >= 10000:
            f.write("\n".join(out) + "\n")
            out = []
    f.write("\n".join(out) + "\n</body>\n</html>\n")
import os
os.replace(path + ".tmp", path)
PY
fi

bytes=$(stat -c %s "$file")
cat "$file" > /dev/null  # page cache

best_wc() {
  local best= t t0 t1
  for _ in 1 2 3 4 5; do
    t0=$EPOCHREALTIME
    wc -l "$file" > /dev/null
    t1=$EPOCHREALTIME
    t=$(echo "$t1 - $t0" | bc -l)
    if [[ -z $best ]] || (( $(echo "$t < $best" | bc -l) )); then best=$t; fi
  done
  echo "$best"
}

# Prints the load's best time in ms, the peak RSS of a load and scan process in kB and
# the best time of a watched load (every line reported, as in the edit control) in ms.
measure() {
  local b=$1 out load_ms watched_ms peak_kb=0
  out=$("$b" "$file" 5)
  echo "$out" >&2
  load_ms=$(echo "$out" | sed -n 's/^load: \([0-9.]*\) ms.*/\1/p')
  watched_ms=$(echo "$out" | sed -n 's/^watched load: \([0-9.]*\) ms.*/\1/p')
  if [[ -x /usr/bin/time ]]; then peak_kb=$(/usr/bin/time -f %M "$b" "$file" 1 2>&1 >/dev/null | tail -1); fi
  echo "$load_ms $peak_kb ${watched_ms:-0}"
}

# The first load of a fresh process against a `wc -l` just before it: the median of five
# pairs' ratios, and of their times in ms.
first_loads() {
  local b=$1 ratios=() loads=() wcs=() t0 t1 w l
  for _ in 1 2 3 4 5; do
    t0=$EPOCHREALTIME
    wc -l "$file" > /dev/null
    t1=$EPOCHREALTIME
    w=$(echo "($t1 - $t0) * 1000" | bc -l)
    l=$("$b" --loads "$file" 1 2>/dev/null | sed -n 's/^load 1: \([0-9.]*\) ms.*/\1/p' || true)
    if [[ -z $l ]]; then echo "0 0 0"; return; fi  # a buffer_load without --loads
    ratios+=("$(echo "$l / $w" | bc -l)")
    loads+=("$l")
    wcs+=("$w")
  done
  median() { printf '%s\n' "$@" | sort -g | sed -n 3p; }
  echo "$(median "${ratios[@]}") $(median "${loads[@]}") $(median "${wcs[@]}")"
}

wc_s=$(best_wc)
read -r load_ms peak_kb watched_ms < <(measure "$bin")
if [[ -n $other ]]; then
  read -r other_ms other_kb other_watched_ms < <(measure "$other")
  wc_s2=$(best_wc)  # wc again after both, the better of the two counts
  if (( $(echo "$wc_s2 < $wc_s" | bc -l) )); then wc_s=$wc_s2; fi
fi
read -r first_ratio first_ms first_wc_ms < <(first_loads "$bin")
if [[ -n $other ]]; then read -r other_first_ratio other_first_ms other_first_wc_ms < <(first_loads "$other"); fi
wc_lines=$(wc -l < "$file")
wc_ms=$(echo "$wc_s * 1000" | bc -l)
wc_mbs=$(echo "$bytes / 1000000 / $wc_s" | bc -l)
load_mbs=$(echo "$bytes / 1000 / $load_ms" | bc -l)
printf 'wc -l: %d lines, %.1f ms, %.1f MB/s (best of 5)\n' "$wc_lines" "$wc_ms" "$wc_mbs"
printf 'time ratio load/wc: %.2f\n' "$(echo "$load_ms / $wc_ms" | bc -l)"
if [[ $watched_ms != 0 ]]; then
  printf 'time ratio watched load/wc: %.2f\n' "$(echo "$watched_ms / $wc_ms" | bc -l)"
fi
if [[ $peak_kb != 0 ]]; then
  printf 'peak RSS of a load and scan process: %.1f MB, %.2f x the file size\n' \
    "$(echo "$peak_kb * 1024 / 1000000" | bc -l)" "$(echo "$peak_kb * 1024 / $bytes" | bc -l)"
fi
printf 'ratio buffer_load/wc throughput: %.3f\n' "$(echo "$load_mbs / $wc_mbs" | bc -l)"
printf 'first load of a fresh process/wc: %.2f (medians of 5 pairs: load %.1f ms, wc -l %.1f ms)\n' \
  "$first_ratio" "$first_ms" "$first_wc_ms"
if [[ -n $other ]]; then
  ratio() { if [[ $1 == 0 ]]; then echo 0; else echo "$1 / $wc_ms" | bc -l; fi; }
  printf '%d MB side by side, wc -l %.1f ms:\n' "$size_mb" "$wc_ms"
  printf '  this:  load %.1f ms = %.2f x wc, watched %.1f ms = %.2f x wc, peak RSS %.2f x file\n' \
    "$load_ms" "$(ratio "$load_ms")" "$watched_ms" "$(ratio "$watched_ms")" "$(echo "$peak_kb * 1024 / $bytes" | bc -l)"
  printf '  other: load %.1f ms = %.2f x wc, watched %.1f ms = %.2f x wc, peak RSS %.2f x file\n' \
    "$other_ms" "$(ratio "$other_ms")" "$other_watched_ms" "$(ratio "$other_watched_ms")" \
    "$(echo "$other_kb * 1024 / $bytes" | bc -l)"
  printf '  first load of a fresh process/wc: this %.2f (%.1f ms), other %.2f (%.1f ms)\n' \
    "$first_ratio" "$first_ms" "$other_first_ratio" "$other_first_ms"
fi
