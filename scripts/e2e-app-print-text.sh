#!/usr/bin/env bash
# End-to-end test of printing English and Russian text from the program's main window, on a
# virtual X display with a window manager and real X input.
#
#   scripts/e2e-app-print-text.sh path/to/kelvora
#
# With a private home the program opens a fixture of English and Russian lines (an HTML file
# in Windows-1251, two pages) and prints it with Ctrl+P into a PDF file (the print dialog's
# last device). The PDF is read back: pdftotext -layout gives every line, English and
# Russian, the header's document name (its path is too long to show whole), date and time,
# the footer's "Kelvora" and "Страница N из 2"; pdfinfo two A4 pages; pdffonts its fonts,
# every one embedded. Every wait is for a condition with a deadline. Exits 77 (skipped) when
# a tool is missing.
set -uo pipefail

KELVORA=$(realpath "${1:?usage: e2e-app-print-text.sh path/to/kelvora}")
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-app-print-text
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool python3 openbox xprop iconv pdftotext pdfinfo pdffonts

start_display
[ "$HAVE_WM" = 1 ] || die "no window manager: the dialogs' activation cannot be checked"
private_home

# ---- the fixture: 80 lines, English and Russian, two pages --------------------------------------
FIX="$WORK/site/fixture.html"
{
  echo "<html><body>"
  for i in $(seq 1 39); do echo "<p class=\"en\">English line $i: the quick brown fox &amp; the lazy dog</p>"; done
  for i in $(seq 1 39); do echo "<p>Русская строка $i: съешь же ещё этих мягких французских булок</p>"; done
  echo "</body></html>"
} >"$WORK/fixture.utf8"
iconv -f UTF-8 -t CP1251 "$WORK/fixture.utf8" >"$FIX" || die "iconv could not write the fixture"
PDF="$WORK/site/fixture.pdf"

start_main_window "$FIX"
open_print || die "Ctrl+P opened no window titled Печать"
print_into "$PDF"
wait_for '[ -z "$(window_titled "Печать")" ]' 100 || fail "the print dialog stayed open"
wait_for '[ -s "$PDF" ]' 150 || die "no PDF file was written"
# Written whole: pdfinfo reads it.
wait_for 'pdfinfo "$PDF" >"$WORK/pdfinfo.txt" 2>&1' 50 || die "pdfinfo could not read the PDF"

# The path is longer than the header shows whole: the document's name stands for it.
check_printed_pdf "$PDF" "$WORK/fixture.utf8" -E '^ *fixture\.html '

grep -qE '^Pages: +2$' "$WORK/pdfinfo.txt" && pass "the PDF has two pages" ||
  fail "pages: $(grep '^Pages' "$WORK/pdfinfo.txt")"
grep -qE '^Page size: +595\.[0-9]+ x 841\.[0-9]+ pts \(A4\)' "$WORK/pdfinfo.txt" && pass "the pages are A4" ||
  fail "size: $(grep '^Page size' "$WORK/pdfinfo.txt")"

pdffonts "$PDF" >"$WORK/pdffonts.txt" 2>&1 || die "pdffonts could not read the PDF"
# name type encoding emb sub uni object ID: every font row says "yes" under emb.
fonts=$(tail -n +3 "$WORK/pdffonts.txt" | wc -l)
unembedded=$(tail -n +3 "$WORK/pdffonts.txt" | awk '{ if ($(NF-4) != "yes") print }' | wc -l)
[ "$fonts" -gt 0 ] && [ "$unembedded" = 0 ] && pass "all $fonts fonts of the PDF are embedded" ||
  { fail "fonts not embedded:"; cat "$WORK/pdffonts.txt"; }

focus "$WID"
wait_idle "$APP_PID"
close_and_wait "$WID" "$APP_PID"
e2e_finish
