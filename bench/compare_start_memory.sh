#!/usr/bin/env bash
# The program's start beside its peers (gvim, geany, mousepad: whichever are installed),
# each opening the same small PHP file (34 KB) on one private Xvfb, in turn, RUNS times:
# the first settled picture (from the start until the screen first stays the same for
# 100 ms, read with xwd every 20 ms) and the memory once the program has used no
# processor time for a second (resident and proportional set sizes from smaps_rollup).
# Each run has a fresh home. The display offers no GLX: the GTK peers would otherwise
# load a software OpenGL (tens of megabytes) that a desktop's hardware driver does not
# cost them.
#
#   bench/compare_start_memory.sh path/to/kelvora [RUNS]
# Per program the medians; last line: rss_ratio_to_lightest=R (kelvora's resident size /
# the smallest peer's; at most 1 is the goal) picture_ratio_to_fastest=P (the fastest
# peer's first picture / kelvora's; at least 1.4 is the goal) peers=N
set -uo pipefail

kelvora=$(realpath "${1:?usage: compare_start_memory.sh path/to/kelvora [RUNS]}")
runs=${2:-3}
for tool in Xvfb xwd md5sum; do
  command -v "$tool" >/dev/null || { echo "compare_start_memory: $tool is not installed" >&2; exit 1; }
done
work=$(mktemp -d)
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -extension GLX 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n 1 "$work/display")"
unset XAUTHORITY

python3 - "$work/small.php" <<'PY'
import sys
out, i = [], 0
while sum(map(len, out)) < 34 * 1024:
    out.append('<?php\n/**\n * Item %d\n */\nclass Item%d {\n    private $name = "item%d";\n'
               '    public function getName() { return $this->name; }\n'
               '    public function render($rows) {\n        foreach ($rows as $r) { echo "<tr><td>" . '
               'htmlspecialchars($r) . "</td></tr>"; }\n    }\n}\n?>\n<div class="item">%d</div>\n' % (i, i, i, i))
    i += 1
open(sys.argv[1], 'w').write(''.join(out))
PY

now_ms() { echo $((${EPOCHREALTIME//[.,]/} / 1000)); }
# The screen's pixels alone (the last 1024 x 768 x 4 bytes): xwd's header varies from
# one read to the next.
screen() { xwd -root -silent 2>/dev/null | tail -c $((1024 * 768 * 4)) | md5sum; }
blank=$(screen)

# one NAME COMMAND...: prints "NAME picture_ms rss_kb pss_kb" for one start.
one() {
  local name=$1 home pid t0 last="" since=0 shot t picture="" cpu lastcpu="" idle=0
  shift
  home=$(mktemp -d "$work/home.XXXX")
  mkdir -p "$home/run" && chmod 700 "$home/run"
  t0=$(now_ms)
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
    XDG_RUNTIME_DIR=$home/run KLV_BACKEND=x11 "$@" "$work/small.php" >/dev/null 2>&1 &
  pid=$!
  while (($(now_ms) - t0 < 20000)); do
    shot=$(screen)
    t=$(now_ms)
    if [ "$shot" != "$blank" ] && [ "$shot" = "$last" ]; then
      ((t - since >= 100)) && { picture=$((since - t0)); break; }
    else
      last=$shot
      since=$t
    fi
    sleep 0.02
  done
  # Settled in memory: no processor time for a second.
  while (($(now_ms) - t0 < 40000)); do
    cpu=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null) || break
    if [ "$cpu" = "$lastcpu" ]; then ((++idle >= 10)) && break; else idle=0; lastcpu=$cpu; fi
    sleep 0.1
  done
  echo "$name ${picture:-0} $(awk '/^Rss:/ {r=$2} /^Pss:/ {p=$2} END {print r, p}' "/proc/$pid/smaps_rollup")"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  for _ in $(seq 50); do [ "$(screen)" = "$blank" ] && break; sleep 0.05; done
  rm -rf "$home"
}

programs=("kelvora $kelvora")
command -v gvim >/dev/null && programs+=("gvim gvim -f")
command -v geany >/dev/null && programs+=("geany geany")
command -v mousepad >/dev/null && programs+=("mousepad mousepad")
for ((i = 0; i < runs; i++)); do
  for p in "${programs[@]}"; do
    # shellcheck disable=SC2086
    one $p >>"$work/runs"
  done
done

python3 - "$work/runs" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    name, pic, rss, pss = line.split()
    rows.setdefault(name, []).append((int(pic), int(rss), int(pss)))
med = {n: tuple(statistics.median(r[i] for r in v) for i in range(3)) for n, v in rows.items()}
for n, (pic, rss, pss) in med.items():
    print("%-9s first picture %6.0f ms  rss %6.1f MB  pss %6.1f MB  runs %d" % (n, pic, rss / 1024, pss / 1024, len(rows[n])))
peers = [n for n in med if n != "kelvora"]
if not peers:
    print("no peers installed: nothing to compare")
    sys.exit(0)
k = med["kelvora"]
lightest = min(med[n][1] for n in peers)
fastest = min(med[n][0] for n in peers)
print("rss_ratio_to_lightest=%.2f picture_ratio_to_fastest=%.2f peers=%d" % (k[1] / lightest, fastest / max(k[0], 1), len(peers)))
PY
