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

[ $MAKE = no ] || python3 - "$TREE" "$FILES" "$MB" <<'PY'
import os, random, sys
root, files, mb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rnd = random.Random(20261213)
# Four big files hold a fifth of it (a generated page, a dump, a log): whole blocks of them
# are searched, not only the start of many small ones.
big = [mb * 1024 * 1024 // 20] * 4
size = (mb * 1024 * 1024 - sum(big)) // files
words_ru = "привет мир документ строка поиск файл текст редактор функция значение".split()
html = ['<div class="row"><a href="/page{n}.html">link {n}</a></div>', '<p id="p{n}">text of the page {n}</p>',
        '<script>document.getElementById("x{n}").value = {n};</script>', '<td class="cell">{n}</td>']
php = ['$value{n} = strlen($name) + {n};', 'function f{n}($a) {{ return $a * {n}; }}', 'echo "<b>" . $row[{n}] . "</b>";',
       'if ($x{n} == null) {{ $x{n} = array(); }}']
def text_block(kind, target):
    out, n, total = [], 0, 0
    while total < target:
        n += 1
        if kind == 0:
            line = rnd.choice(html).format(n=n)
        elif kind == 1:
            line = rnd.choice(php).format(n=n)
        else:
            line = " ".join(rnd.choice(words_ru) for _ in range(rnd.randint(4, 12)))
        if rnd.random() < 0.02:
            line += " klvNeedle" + ("klvNeedle" if rnd.random() < 0.3 else "")
        out.append(line)
        total += len(line) + 1
    data = "\n".join(out) + "\n"
    return data.encode("cp1251")
for i in range(files):
    d = os.path.join(root, "d%02d" % (i % 40), "s%02d" % (i % 7))
    os.makedirs(d, exist_ok=True)
    kind = i % 3
    name = os.path.join(d, "f%05d.%s" % (i, ("html", "php", "txt")[kind]))
    body = text_block(kind, size)
    if i % 50 == 0:
        body = b"\x00\x01BIN klvNeedle\x00" + body  # binary: left out by both
        name = name[:-4] + ".bin"
    with open(name, "wb") as f:
        f.write(body)
for i, b in enumerate(big):
    with open(os.path.join(root, "big%d.%s" % (i, ("html", "php")[i % 2])), "wb") as f:
        f.write(text_block(i % 2, b))
PY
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
