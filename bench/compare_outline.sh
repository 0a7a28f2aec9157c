#!/usr/bin/env bash
# Two builds of the program side by side on a big PHP file, each as a user runs it: on a
# private Xvfb, `kelvora FILE`, the processor time of the whole process until it stays idle
# (no tick for 3 s) and its peak resident size; then ten letters typed at the end of the
# document (Ctrl+End first) and the processor time until idle again. The file is generated:
# variables, functions, classes and members of distinct names (about 4 findings per 180
# bytes). A run that does not settle within LIMIT seconds is reported as such.
#
#   bench/compare_outline.sh KELVORA_A KELVORA_B SIZE_MB [LIMIT]
# One line per program: open_cpu_s=... type_cpu_s=... peak_mb=... settled=0|1; last line
# open_cpu_ratio=A/B type_cpu_ratio=A/B peak_ratio=A/B
set -euo pipefail

a=${1:?usage: compare_outline.sh KELVORA_A KELVORA_B SIZE_MB [LIMIT]}
b=${2:?usage: compare_outline.sh KELVORA_A KELVORA_B SIZE_MB [LIMIT]}
mb=${3:?usage: compare_outline.sh KELVORA_A KELVORA_B SIZE_MB [LIMIT]}
limit=${4:-120}
for tool in Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { echo "compare_outline: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb=""
app=""
cleanup() {
  [[ -n $app ]] && kill "$app" 2>/dev/null || true
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

python3 - "$work/outline.php" "$mb" <<'PY'
import sys
path, mb = sys.argv[1], int(sys.argv[2])
want, size, i = mb << 20, 0, 0
with open(path, "wb") as f:
    f.write(b"<?php\r\n")
    while size < want:
        n = str(i)
        block = ("$value%s = compute%s($input);\r\nfunction compute%s($arg) {\r\n  return $arg + 1; // see page%s.php\r\n}\r\n"
                 "class Holder%s {\r\n  var $item%s;\r\n  function get%s() { return $this->item%s; }\r\n}\r\n") % ((n,) * 8)
        f.write(block.encode())
        size += len(block)
        i += 1
PY

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$work/display")"

cpu() {  # processor seconds of process $1 (all its threads)
  awk -v hz="$(getconf CLK_TCK)" '{ print ($14 + $15) / hz }' "/proc/$1/stat"
}
# Waits until process $1 spends no processor time for 3 s, at most $limit s; prints 1 when
# it settled, 0 when not.
settle() {
  local last now quiet=0 waited=0
  last=$(cpu "$1")
  while ((waited < limit * 2)); do
    sleep 0.5
    waited=$((waited + 1))
    now=$(cpu "$1")
    if [[ $now == "$last" ]]; then
      quiet=$((quiet + 1))
      ((quiet >= 6)) && { echo 1; return; }
    else
      quiet=0
      last=$now
    fi
  done
  echo 0
}

run() {  # run BINARY LABEL
  local home="$work/home-$2" settled typed open_cpu type_cpu peak wid
  mkdir -p "$home/.config" "$home/run"
  chmod 700 "$home/run"
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
    XDG_RUNTIME_DIR=$home/run KLV_BACKEND=x11 "$1" "$work/outline.php" >/dev/null 2>&1 &
  app=$!
  settled=$(settle "$app")
  open_cpu=$(cpu "$app")
  wid=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | tail -n 1 || true)
  [[ -n $wid ]] && xdotool windowfocus --sync "$wid" 2>/dev/null || true
  xdotool key ctrl+End
  sleep 1
  local before
  before=$(cpu "$app")
  xdotool type --delay 100 'typedname1'
  typed=$(settle "$app")
  type_cpu=$(awk -v a="$(cpu "$app")" -v b="$before" 'BEGIN { print a - b }')
  peak=$(awk '/^VmHWM:/ { print $2 / 1024 }' "/proc/$app/status")
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
  echo "$2 open_cpu_s=$open_cpu type_cpu_s=$type_cpu peak_mb=$peak settled=$settled typed_settled=$typed" |
    tee -a "$work/runs"
}
run "$a" A
run "$b" B
python3 - "$work/runs" <<'PY'
import sys
rows = {}
for line in open(sys.argv[1]):
    label, *pairs = line.split()
    rows[label] = {k: float(v) for k, v in (p.split("=") for p in pairs)}
A, B = rows["A"], rows["B"]
r = lambda k: A[k] / B[k] if B[k] else float("inf")
print("open_cpu_ratio=%.2f type_cpu_ratio=%.2f peak_ratio=%.2f" % (r("open_cpu_s"), r("type_cpu_s"), r("peak_mb")))
PY
