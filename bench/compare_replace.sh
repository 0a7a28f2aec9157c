#!/usr/bin/env bash
# Replaces every "wp-content" by "static-files" in a generated 100 MB HTML file with the
# edit control's replace-all (multi-language highlighter attached, bench/edit_bigtext)
# and with `sed`, on the same file in the same run; checks that both give the same text
# and that one undo restores the file, and prints the time ratio on its last line.
#
#   bench/compare_replace.sh [EDIT_BIGTEXT_BINARY] [SIZE_MB]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../build/bench/edit_bigtext}
size_mb=${2:-100}
dir=$(mktemp -d /tmp/klv_compare_replace.XXXXXX)
trap 'rm -rf "$dir"' EXIT
file=$dir/in.html

if [[ ! -x $bin ]]; then
  echo "compare_replace: no edit_bigtext program at $bin (build the target edit_bigtext)" >&2
  exit 1
fi
"$bin" --generate "$size_mb" "$file"
cat "$file" > /dev/null  # page cache

best_sed=
for _ in 1 2 3; do
  t0=$EPOCHREALTIME
  sed -e 's/wp-content/static-files/g' "$file" > "$dir/sed.html"
  t1=$EPOCHREALTIME
  t=$(echo "($t1 - $t0) * 1000" | bc -l)
  if [[ -z $best_sed ]] || (( $(echo "$t < $best_sed" | bc -l) )); then best_sed=$t; fi
done

best_ours= best_undo=
for i in 1 2 3; do
  out=$("$bin" --replace "$file" wp-content static-files "$dir/ours.html")
  echo "run $i: $out"
  ms=$(echo "$out" | sed -n 's/.*replace_all_ms=\([0-9.]*\).*/\1/p')
  undo=$(echo "$out" | sed -n 's/.*undo_ms=\([0-9.]*\).*/\1/p')
  if [[ -z $best_ours ]] || (( $(echo "$ms < $best_ours" | bc -l) )); then best_ours=$ms best_undo=$undo; fi
done

same=yes
cmp -s "$dir/sed.html" "$dir/ours.html" || same=NO
printf 'size_mb=%d sed_ms=%.1f same_text_as_sed=%s\n' "$size_mb" "$best_sed" "$same"
printf 'replace_all_ms=%.1f undo_ms=%.1f undo_over_replace=%.2f\n' "$best_ours" "$best_undo" \
  "$(echo "$best_undo / $best_ours" | bc -l)"
printf 'ratio replace_all/sed: %.2f\n' "$(echo "$best_ours / $best_sed" | bc -l)"
