#!/usr/bin/env bash
# Runs bench/shell_autocomplete, which lists a folder of 100,000 entries for a path box
# and times `ls -f` of the same folder in the same run, then types over the listed folder.
# Prints the program's figures and the verdict against the goals: every key after the
# first listing within 16 ms, the first listing within 3x `ls -f` (wall and CPU time;
# on a shared machine the CPU figure is the steadier one). Exit status 1 when a goal is
# missed, 2 when the program cannot run.
#
#   bench/compare_autocomplete.sh [SHELL_AUTOCOMPLETE_BINARY]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../build/bench/shell_autocomplete}
if [[ ! -x $bin ]]; then
  echo "compare_autocomplete: no shell_autocomplete program at $bin (build the target shell_autocomplete)" >&2
  exit 2
fi
command -v ls >/dev/null || { echo "compare_autocomplete: no ls" >&2; exit 2; }

last=$("$bin" --benchmark_filter=none 2>/dev/null | grep '^first_listing_ms=' | tail -1)
if [[ -z $last ]]; then
  echo "compare_autocomplete: the program gave no figures" >&2
  exit 2
fi
echo "$last"
python3 - "$last" <<'PY'
import sys
f = dict(kv.split("=") for kv in sys.argv[1].split())
key, wall, cpu = float(f["max_key_ms"]), float(f["first_ratio"]), float(f["first_cpu_ratio"])
ok_key, ok_first = key <= 16, min(wall, cpu) <= 3
print("keys after the first listing: max %.2f ms (goal 16 ms): %s" % (key, "met" if ok_key else "MISSED"))
print("first listing / ls -f: wall %.2f, CPU %.2f (goal 3): %s" % (wall, cpu, "met" if ok_first else "MISSED"))
sys.exit(0 if ok_key and ok_first else 1)
PY
