#!/usr/bin/env bash
# Runs the fuzz targets in DIR (all, or those named) for SECONDS each, on a scratch copy
# of each target's corpus. Fails on the first crash, leak or hang a target finds; keep the
# input it names in fuzz/corpus/<target>/ once the fault is fixed, so that every ./test
# replays it.
#   run-fuzzers.sh DIR SECONDS [TARGET...]
set -euo pipefail
dir=$1; seconds=$2; shift 2
root="$(cd "$(dirname "$0")/.." && pwd)"
shopt -s nullglob
targets=()
if [ $# -gt 0 ]; then
  for name in "$@"; do targets+=("$dir/$name"); done
else
  targets=("$dir"/fuzz_*)
fi
for bin in "${targets[@]}"; do
  name=$(basename "$bin")
  [ -x "$bin" ] || { echo "fuzz: no target $name in $dir" >&2; exit 2; }
  work=$(mktemp -d)
  [ -d "$root/fuzz/corpus/$name" ] && cp -r "$root/fuzz/corpus/$name/." "$work/"
  echo "fuzz: $name for ${seconds}s"
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
        -artifact_prefix="$work/" "$work" >"$work.log" 2>&1; then
    tail -n 60 "$work.log"
    echo "fuzz: $name FAILED (artifacts in $work; keep the input in fuzz/corpus/$name/ with the fix)" >&2
    exit 1
  fi
  rm -rf "$work" "$work.log"
done
