#!/usr/bin/env bash
# Lists the tracked C++ files that differ from .clang-format and fails when there is one.
#   check-format.sh          check every tracked C++ file (several at once)
#   check-format.sh FILE...  check only these
# Needs clang-format 14 (scripts/install-deps.sh installs it): another version formats
# some constructs differently, so its verdict would not be the tree's. Without it the check
# is skipped (exit 77, which CTest shows as skipped). To format a file: clang-format-14 -i FILE.
set -euo pipefail
cd "$(dirname "$0")/.."

format=""
for c in "${KLV_CLANG_FORMAT:-}" clang-format-14 clang-format; do
  [ -n "$c" ] && command -v "$c" >/dev/null || continue
  if "$c" --version | grep -qE 'version 14\.'; then format=$c; break; fi
done
if [ -z "$format" ]; then
  echo "check-format: clang-format 14 not found (scripts/install-deps.sh installs it); not checked" >&2
  exit 77
fi

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.inc')
fi
[ ${#files[@]} -gt 0 ] || exit 0

# --dry-run -Werror reports each differing place as "FILE:LINE:COL: error: ..."; one per
# file is enough to name it.
differ=$(printf '%s\0' "${files[@]}" |
  xargs -0 -n 16 -P "$(nproc)" "$format" --style=file --dry-run -Werror --ferror-limit=1 2>&1 |
  sed -nE 's/^(.+):[0-9]+:[0-9]+: error: .*/\1/p' | sort -u || true)
if [ -n "$differ" ]; then
  echo "check-format: $(wc -l <<<"$differ") of ${#files[@]} files differ from .clang-format (format with: $format -i FILE):"
  echo "$differ"
  exit 1
fi
echo "check-format: ${#files[@]} files, all formatted"
