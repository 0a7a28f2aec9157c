#!/usr/bin/env bash
# Recodes 10 MB of Windows-1251 text to KOI8-R and to CP866 with our pair tables
# (codepage_convert --convert) and with the iconv program, in one run, each the best of
# five; checks that both give the same bytes and prints the time ratio ours/iconv.
#   bench/compare_codepage.sh [BUILD_DIR] [MEGABYTES]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=${1:-$root/build}
mb=${2:-10}
bin="$build/bench/codepage_convert"
[ -x "$bin" ] || { echo "compare_codepage: $bin not built (target codepage_convert)" >&2; exit 2; }
command -v iconv >/dev/null || { echo "compare_codepage: iconv not installed" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin" --make "$work/in.txt" "$mb"

best() {  # command... -> the fastest of five wall-clock runs, in seconds
  local b=999 t s e
  for _ in 1 2 3 4 5; do
    s=$(date +%s.%N); "$@"; e=$(date +%s.%N)
    t=$(echo "$e - $s" | bc -l)
    b=$(echo "if ($t < $b) $t else $b" | bc -l)
  done
  echo "$b"
}

printf '%-8s %10s %10s %8s %s\n' target ours_s iconv_s ratio bytes
for pair in "WIN:KOI KOI8-R" "WIN:ALT CP866"; do
  set -- $pair
  ours=$(best "$bin" --convert "$1" "$work/in.txt" "$work/ours.txt")
  theirs=$(best sh -c "iconv -f CP1251 -t $2 '$work/in.txt' > '$work/iconv.txt'")
  same=equal
  cmp -s "$work/ours.txt" "$work/iconv.txt" || same=DIFFER
  printf '%-8s %10.4f %10.4f %8.3f %s\n' "$2" "$ours" "$theirs" "$(echo "$ours / $theirs" | bc -l)" "$same"
  [ "$same" = equal ] || exit 1
done
