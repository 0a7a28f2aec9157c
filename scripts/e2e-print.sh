#!/usr/bin/env bash
# End-to-end test of the component host's printing, on a virtual X display with a window
# manager and real X input.
#
#   scripts/e2e-print.sh path/to/kelvora
#
# Only what the host shows and the program does not: its File menu's own "Печать в PDF",
# which writes the PDF beside the document with no print dialog. Opens a fixture of English
# and Russian lines (Windows-1251), prints it so and reads the PDF back: pdftotext -layout
# gives its lines and the header and footer texts, pdfinfo its pages and A4 size, pdffonts
# its fonts, all embedded. (The print preview, paged with the keys and closed with Esc, is
# checked in the program: scripts/e2e-app-print-text.sh.) Every wait is for a condition
# with a deadline. Exits 77 (skipped) when a tool it needs is missing.
set -uo pipefail

KELVORA=${1:?usage: e2e-print.sh path/to/kelvora}
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-print
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool python3 iconv pdftotext pdfinfo pdffonts

start_display

# ---- the fixture: 80 lines, English and Russian, two pages --------------------------------------
FIX="$WORK/fixture.html"
{
  echo "<html><body>"
  for i in $(seq 1 39); do echo "<p class=\"en\">English line $i: the quick brown fox &amp; the lazy dog</p>"; done
  for i in $(seq 1 39); do echo "<p>Русская строка $i: съешь же ещё этих мягких французских булок</p>"; done
  echo "</body></html>"
} >"$WORK/fixture.utf8"
iconv -f UTF-8 -t CP1251 "$WORK/fixture.utf8" >"$FIX" || die "iconv could not write the fixture"

start_app "$WORK/out" "$WORK/err" "$FIX"
WID=$(wait_window "Kelvora")
[ -n "$WID" ] || die "no visible Kelvora window"
focus "$WID"

# File is the first menu: About, Save, Close, "Печать в PDF", "Предварительный просмотр", Exit.
# Opened by the keyboard, the menu has About selected: N is the item's place from 1.
file_item() {
  X xdotool key alt+f
  local i
  for ((i = 1; i < $1; ++i)); do X xdotool key Down; done
  X xdotool key Return
}

# ---- File > "Печать в PDF" --------------------------------------------------------------------
PDF="$FIX.pdf"
file_item 4
wait_for 'grep -q "^printed " "$WORK/out"' 100 || die "no PDF was printed: $(tail -n 3 "$WORK/out")"
[ "$(last_report printed)" = "printed $PDF pages=2" ] && pass "File > Печать в PDF wrote the PDF beside the document" ||
  fail "printed: $(last_report printed)"
[ -s "$PDF" ] || die "the PDF $PDF is missing"

check_printed_pdf "$PDF" "$WORK/fixture.utf8" -F "$FIX"

pdfinfo "$PDF" >"$WORK/pdfinfo.txt" 2>&1 || die "pdfinfo could not read the PDF"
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

close_and_wait "$WID" "$APP_PID"
e2e_finish
