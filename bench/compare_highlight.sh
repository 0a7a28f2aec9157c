#!/usr/bin/env bash
# Scans one generated mixed HTML document (HTML with CSS, JavaScript and PHP blocks and
# Russian text in Windows-1251) with our HTML highlighter, our multi-language
# highlighter and, on the same file in the same run, GNU source-highlight (HTML
# language definition, output to /dev/null), and prints the throughputs side by side.
#   bench/compare_highlight.sh [BUILD_DIR] [MEGABYTES]
# The last line: html_MBps=X multi_MBps=Y ratio_vs_source_highlight=Z (Z = X over
# source-highlight's MB/s).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=${1:-$root/build}
mb=${2:-20}
bin="$build/bench/highlight_scan"
[ -x "$bin" ] || { echo "compare_highlight: $bin not built (target highlight_scan)" >&2; exit 2; }
command -v source-highlight >/dev/null || { echo "compare_highlight: source-highlight not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
text="$work/mixed.html"
python3 "$root/bench/make_highlight_text.py" "$text" "$mb"
bytes=$(stat -c %s "$text")

field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
html=$("$bin" "$text" html)
multi=$("$bin" "$text" multi)
echo "$html"
echo "$multi"
html_mbps=$(echo "$html" | field MBps)
multi_mbps=$(echo "$multi" | field MBps)

start=$(date +%s.%N)
source-highlight --src-lang=html --out-format=esc --input="$text" --output=/dev/null
end=$(date +%s.%N)
sh_mbps=$(awk -v b="$bytes" -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", b / 1e6 / (e - s) }')
echo "source-highlight bytes=$bytes seconds=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", e - s }') MBps=$sh_mbps"

ratio=$(awk -v h="$html_mbps" -v s="$sh_mbps" 'BEGIN { printf "%.0f", h / s }')
echo "html_MBps=$html_mbps multi_MBps=$multi_mbps ratio_vs_source_highlight=$ratio"
