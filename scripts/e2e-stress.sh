#!/usr/bin/env bash
# The end-to-end tests on a loaded machine: each test three times in a row on two cores
# that two processor burners also load, two tests at a time. Run it before every stop; a
# failure here is a bug like any other, chased in the program first.
#
#   scripts/e2e-stress.sh [BUILD_DIR] [REGEX]
#
# BUILD_DIR defaults to build/ (built already: ./test builds it), REGEX to ^e2e_.
# E2E_STRESS_REPEAT (3) runs per test, E2E_STRESS_CORES (0,1) the cores, E2E_STRESS_BURNERS
# (2) the burners. Prints each test's passes and failures, then every failure's FAIL lines
# and the full ctest log's path; exits 1 when any run failed.
set -uo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
regex=${2:-^e2e_}
repeat=${E2E_STRESS_REPEAT:-3}
cores=${E2E_STRESS_CORES:-0,1}
burners=${E2E_STRESS_BURNERS:-2}
[ -f "$build/CTestTestfile.cmake" ] || { echo "e2e-stress: no build in $build (run ./test first)" >&2; exit 2; }
command -v taskset >/dev/null || { echo "e2e-stress: taskset is missing (util-linux)" >&2; exit 2; }

pids=()
stop_burners() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
}
trap stop_burners EXIT
trap 'exit 1' INT TERM
for ((i = 0; i < burners; i++)); do
  taskset -c "$cores" bash -c 'while :; do :; done' &
  pids+=($!)
done

log=$(mktemp "${TMPDIR:-/tmp}/e2e-stress.XXXXXX.log")
start=$SECONDS
(cd "$build" && taskset -c "$cores" ctest -R "$regex" -j2 --repeat "until-fail:$repeat" --timeout 900 \
  --output-on-failure) >"$log" 2>&1
status=$?
stop_burners
pids=()

echo "==== end-to-end stress: each test up to $repeat times on cores $cores with $burners burners, $((SECONDS - start)) s"
# Every attempt prints "Test #N: name .... Passed|Failed|***Timeout ...": count them per test.
awk '
  match($0, /Test +#[0-9]+: [^ ]+ /) {
    split(substr($0, RSTART, RLENGTH), f, " "); name = f[3]
    if (!(name in seen)) { seen[name] = 1; order[n++] = name }
    if ($0 ~ /Passed/) pass[name]++; else fail[name]++
  }
  END {
    for (i = 0; i < n; i++) {
      t = order[i]
      printf "%-28s %d passed %d failed\n", t, pass[t] + 0, fail[t] + 0
      total_fail += fail[t]
    }
    printf "%d tests, %d failed runs\n", n, total_fail + 0
  }' "$log"
if [ $status != 0 ]; then
  echo "==== what the failed runs reported"
  grep -E 'FAIL|Failure|Assertion|Sanitizer|Timeout' "$log" | head -n 80
fi
echo "==== full log: $log"
exit $((status != 0))
