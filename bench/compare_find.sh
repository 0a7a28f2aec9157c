#!/usr/bin/env bash
# The find in files beside `grep -rFoI` on the same generated tree, in the same run:
# 20,000 files (about 200 MB, a fifth of it in four big files) of HTML, PHP and Russian
# text in Windows-1251, one in fifty binary (a NUL near its start), in nested folders. Both
# search literals case sensitively (one of them in no file); the match counts must be
# equal. Prints the best of five runs of each, made in turn, and the ratio (goal: at most
# 1.2 x grep), and for the literal found nowhere each file's cost (the tree's time over its
# files). KLV_FIND_BEFORE=path/to/another/find_in_files (an earlier build) is run in the same
# rounds, its time and ratio printed beside.
# Given the main window's benchmark too, it then lists the often found literal's tens of
# thousands of results through the main window beside the engine alone, on the same tree
# (goal: at most 1.2 x the engine). The tree is made under /tmp and deleted afterwards.
#
#   bench/compare_find.sh path/to/find_in_files [files] [megabytes] [path/to/aids_find_in_files_main]
set -euo pipefail
BIN=$(realpath "${1:?usage: compare_find.sh path/to/find_in_files [files] [megabytes]}")
FILES=${2:-20000}
MB=${3:-200}
WINDOW=${4:+$(realpath "$4")}
command -v grep >/dev/null || { echo "grep is missing"; exit 77; }
CMP_NAME=compare_find
# shellcheck source=bench/compare_lib.sh
source "$(dirname "$0")/compare_lib.sh"
# KLV_FIND_TREE=folder: the tree is made there once and kept, for runs one after another.
if [ -n "${KLV_FIND_TREE:-}" ]; then
  TREE=$KLV_FIND_TREE
  MAKE=$([ -e "$TREE/done" ] && echo no || echo yes)
  mkdir -p "$TREE"
else
  TREE=$(mktemp -d /tmp/klv-find-tree.XXXXXX)
  trap 'rm -rf "$TREE"' EXIT
  MAKE=yes
fi

[ $MAKE = no ] || cmp_small_tree "$TREE" "$FILES" "$MB"
[ $MAKE = no ] || [ -z "${KLV_FIND_TREE:-}" ] || : >"$TREE/done"
BYTES=$(du -sb "$TREE" | cut -f1)
FILES=$(find "$TREE" -type f | wc -l)
echo "tree: $FILES files, $((BYTES / 1048576)) MB"
export LC_ALL=C
# A literal found often, one found everywhere, and one found nowhere (the whole tree is
# read and scanned for nothing: the engine's reading and scanning alone).
ROUNDS=${KLV_FIND_ROUNDS:-5}
# KLV_FIND_LITERAL=text: one more literal (a tree made elsewhere has its own common words).
for LIT in klvNeedle 'class="' klvNowhere ${KLV_FIND_LITERAL:+"$KLV_FIND_LITERAL"}; do
  # Turn about, one run of each per round, so that the machine's load falls on both alike;
  # the best of each is compared.
  best_grep=999999
  best_ours=999999
  best_before=999999
  for _ in $(seq "$ROUNDS"); do
    if [ -n "${KLV_FIND_BEFORE:-}" ]; then
      BEFORE=$("$KLV_FIND_BEFORE" "$TREE" "$LIT" 1)
      BEFORE_COUNT=${BEFORE#matches=}
      BEFORE_COUNT=${BEFORE_COUNT%% *}
      ms=$(python3 -c "print(int(float('${BEFORE##*seconds=}') * 1000))")
      ((ms < best_before)) && best_before=$ms
    fi
    t0=$(date +%s%N)
    GREP_COUNT=$( (grep -rFoI -- "$LIT" "$TREE" || [ $? = 1 ]) | wc -l)  # 1: no match
    t1=$(date +%s%N)
    ms=$(((t1 - t0) / 1000000))
    ((ms < best_grep)) && best_grep=$ms
    OURS=$("$BIN" "$TREE" "$LIT" 1)
    OUR_COUNT=${OURS#matches=}
    OUR_COUNT=${OUR_COUNT%% *}
    OUR_S=${OURS##*seconds=}
    ms=$(python3 -c "print(int(float('$OUR_S') * 1000))")
    ((ms < best_ours)) && best_ours=$ms
  done
  RATIO=$(python3 -c "print('%.2f' % ($best_ours / max($best_grep, 1)))")
  echo "literal '$LIT': find_in_files matches=$OUR_COUNT ${best_ours} ms, grep -rFoI matches=$GREP_COUNT ${best_grep} ms, ratio=$RATIO (goal: at most 1.2)"
  [ "$OUR_COUNT" = "$GREP_COUNT" ] || { echo "match counts differ"; exit 1; }
  if [ -n "${KLV_FIND_BEFORE:-}" ]; then
    echo "  before: matches=$BEFORE_COUNT ${best_before} ms, ratio=$(python3 -c "print('%.2f' % ($best_before / max($best_grep, 1)))")"
  fi
  if [ "$LIT" = klvNowhere ]; then
    python3 -c "print('per file: find_in_files %.1f us, grep %.1f us' % ($best_ours * 1000 / $FILES, $best_grep * 1000 / $FILES))"
  fi
done

if [ -n "$WINDOW" ]; then
  # The list filled through the main window (headless: its own cost, not the display's),
  # medians of rounds made in turn with the engine alone.
  "$WINDOW" --tree="$TREE" --needle=klvNeedle --rounds=5 | tail -n 1
fi
