#!/usr/bin/env bash
# Sorts a generated file of mixed Latin and Cyrillic (Windows-1251) lines with the string
# list (bench/strings_sort: load, case-insensitive sort, safe save) and with `sort -f`
# (byte order after folding ASCII case) on the same file in the same run, and prints the
# time ratio strings_sort / sort on its last line. The orders differ (the string list
# sorts by the Russian alphabet); the line counts must agree.
#
#   bench/compare_sort.sh [STRINGS_SORT_BINARY] [LINES]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../build/bench/strings_sort}
lines=${2:-1000000}
file=/tmp/klv_compare_sort_${lines}.txt

if [[ ! -x $bin ]]; then
  echo "compare_sort: no strings_sort program at $bin (build the target strings_sort)" >&2
  exit 1
fi

if [[ ! -f $file ]]; then
  python3 "$here/make_sort_lines.py" "$file" "$lines" 7
fi

out_klv=$(mktemp /tmp/klv_sort_klv.XXXXXX)
out_peer=$(mktemp /tmp/klv_sort_peer.XXXXXX)
trap 'rm -f "$out_klv" "$out_peer"' EXIT

t0=$(date +%s%N)
"$bin" "$file" "$out_klv" >/dev/null
t1=$(date +%s%N)
LC_ALL=C sort -f "$file" -o "$out_peer"
t2=$(date +%s%N)

klv_ms=$(( (t1 - t0) / 1000000 ))
peer_ms=$(( (t2 - t1) / 1000000 ))
klv_lines=$(wc -l < "$out_klv")
peer_lines=$(wc -l < "$out_peer")
if [[ $klv_lines != "$peer_lines" ]]; then
  echo "compare_sort: line counts differ: strings_sort $klv_lines, sort $peer_lines" >&2
  exit 1
fi
echo "lines: $klv_lines"
echo "strings_sort: ${klv_ms} ms"
echo "sort -f:      ${peer_ms} ms"
python3 -c "print('ratio strings_sort/sort: %.2f' % ($klv_ms / max($peer_ms, 1)))"
