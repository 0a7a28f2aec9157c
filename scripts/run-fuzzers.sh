#!/usr/bin/env bash
# Runs every fuzz target in DIR for SECONDS each, on a scratch copy of its seed corpus.
# Fails on the first crash, leak or hang a target finds.
set -euo pipefail
dir=$1; seconds=$2
root="$(cd "$(dirname "$0")/.." && pwd)"
shopt -s nullglob
for bin in "$dir"/fuzz_*; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin")
  work=$(mktemp -d)
  [ -d "$root/fuzz/corpus/$name" ] && cp -r "$root/fuzz/corpus/$name/." "$work/"
  echo "fuzz: $name for ${seconds}s"
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
        -artifact_prefix="$work/" "$work" >"$work.log" 2>&1; then
    tail -n 60 "$work.log"
    echo "fuzz: $name FAILED (artifacts in $work)" >&2
    exit 1
  fi
  rm -rf "$work" "$work.log"
done
