#!/usr/bin/env bash
# Lists the installed font families with the font-name combo (bench/bars_extra: its first
# fill of the run and the median of later fills, with the family count) and with
# `fc-list : family` (median wall time of several runs) in the same run, and prints the
# ratios; then bars_extra's own figures: shortening a 4,000-character path beside a
# 400-character one and a File menu of ten 500-character recent names beside short ones.
# Goals: fill within 2x of fc-list, shorten_ratio at most 10, menu_ratio within 2. The
# last line is
#   fill_vs_fclist=A first_fill_vs_fclist=B shorten_ratio=S menu_ratio=M
#
#   bench/compare_bars_extra.sh [BARS_EXTRA_BINARY]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../build/bench/bars_extra}

if [[ ! -x $bin ]]; then
  echo "compare_bars_extra: no bars_extra program at $bin (build the target bars_extra)" >&2
  exit 1
fi
if ! command -v fc-list >/dev/null; then
  echo "compare_bars_extra: fc-list is not installed (fontconfig)" >&2
  exit 1
fi

out=$(KLV_BACKEND=${KLV_BACKEND:-headless} "$bin" --benchmark_filter='^$' 2>/dev/null)
line=$(printf '%s\n' "$out" | grep '^fill_ms=')
first=$(printf '%s\n' "$out" | grep '^fill_first_ms=' | sed 's/.*=//')

# fc-list a few times, the median wall time: it starts, reads its cache and prints.
times=()
for _ in 1 2 3 4 5 6 7; do
  t0=$(date +%s%N)
  fc-list : family >/dev/null
  t1=$(date +%s%N)
  times+=($(( (t1 - t0) / 1000 )))
done
peer_us=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 4p)
peer_families=$(fc-list : family | tr ',' '\n' | sort -u | wc -l)

python3 - "$line" "$first" "$peer_us" "$peer_families" <<'PY'
import sys
fields = dict(kv.split('=') for kv in sys.argv[1].split())
first = float(sys.argv[2])
peer_ms = int(sys.argv[3]) / 1000.0
print('font families: combo %s, fc-list %s (every name of a family)' % (fields['families'], sys.argv[4]))
print('combo fill: first %.3f ms, later %.3f ms; fc-list : family %.3f ms' % (first, float(fields['fill_ms']), peer_ms))
print('shorten 4000/400: %s   menu long/short: %s' % (fields['shorten_ratio'], fields['menu_ratio']))
print('fill_vs_fclist=%.2f first_fill_vs_fclist=%.2f shorten_ratio=%s menu_ratio=%s'
      % (float(fields['fill_ms']) / peer_ms, first / peer_ms, fields['shorten_ratio'], fields['menu_ratio']))
PY
