#!/usr/bin/env bash
# The find in files beside `grep -rFoI` on the same generated tree, in the same run:
# 20,000 files (about 200 MB) of HTML, PHP and Russian text in Windows-1251, one in fifty
# binary (a NUL near its start), in nested folders. Both search literals case sensitively
# (one of them in no file); the match counts must be equal. Prints the best of three runs of each and the ratio
# (goal: at most 3 x grep). The tree is made under /tmp and deleted afterwards.
#
#   bench/compare_find.sh path/to/find_in_files [files] [megabytes]
set -euo pipefail
BIN=$(realpath "${1:?usage: compare_find.sh path/to/find_in_files [files] [megabytes]}")
FILES=${2:-20000}
MB=${3:-200}
command -v grep >/dev/null || { echo "grep is missing"; exit 77; }
TREE=$(mktemp -d /tmp/klv-find-tree.XXXXXX)
trap 'rm -rf "$TREE"' EXIT

python3 - "$TREE" "$FILES" "$MB" <<'PY'
import os, random, sys
root, files, mb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rnd = random.Random(20261213)
size = mb * 1024 * 1024 // files
words_ru = "привет мир документ строка поиск файл текст редактор функция значение".split()
html = ['<div class="row"><a href="/page{n}.html">link {n}</a></div>', '<p id="p{n}">text of the page {n}</p>',
        '<script>document.getElementById("x{n}").value = {n};</script>', '<td class="cell">{n}</td>']
php = ['$value{n} = strlen($name) + {n};', 'function f{n}($a) {{ return $a * {n}; }}', 'echo "<b>" . $row[{n}] . "</b>";',
       'if ($x{n} == null) {{ $x{n} = array(); }}']
def text_block(kind, target):
    out, n = [], 0
    while sum(len(l) + 1 for l in out) < target:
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
PY
BYTES=$(du -sb "$TREE" | cut -f1)
echo "tree: $FILES files, $((BYTES / 1048576)) MB"
export LC_ALL=C
# A literal found often, one found everywhere, and one found nowhere (the whole tree is
# read and scanned for nothing: the engine's reading and scanning alone).
for LIT in klvNeedle 'class="' klvNowhere; do
  best_grep=999999
  for _ in 1 2 3; do
    t0=$(date +%s%N)
    GREP_COUNT=$( (grep -rFoI -- "$LIT" "$TREE" || [ $? = 1 ]) | wc -l)  # 1: no match
    t1=$(date +%s%N)
    ms=$(((t1 - t0) / 1000000))
    ((ms < best_grep)) && best_grep=$ms
  done
  OURS=$("$BIN" "$TREE" "$LIT" 3)
  OUR_COUNT=${OURS#matches=}
  OUR_COUNT=${OUR_COUNT%% *}
  OUR_S=${OURS##*seconds=}
  OUR_MS=$(python3 -c "print(int(float('$OUR_S') * 1000))")
  RATIO=$(python3 -c "print('%.2f' % ($OUR_MS / max($best_grep, 1)))")
  echo "literal '$LIT': find_in_files matches=$OUR_COUNT ${OUR_MS} ms, grep -rFoI matches=$GREP_COUNT ${best_grep} ms, ratio=$RATIO"
  [ "$OUR_COUNT" = "$GREP_COUNT" ] || { echo "match counts differ"; exit 1; }
done
