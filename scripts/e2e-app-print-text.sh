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
# every one embedded. Then "Файл" > "Просмотр..." opens the modal window "Предварительный
# просмотр", active (its title read back with xdotool), on "Страница 1 из 2" (the status
# panel read off a screen grab as words of glyphs); PgDn shows another page (the grab differs
# above the status bar) numbered with the count's glyph, PgDn again leaves the grab as it
# was, and PgUp, End and Home each bring back the very grab of the page they name; Esc
# closes the window. Every wait is for a condition with a deadline. Exits 77 (skipped) when a
# tool is missing.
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

# ---- "Файл" > "Просмотр...": the two pages, paged with the keys, Esc closes -------------------
TEXT="$E2E_HERE/xwd-text.py"
wait_idle "$APP_PID"
open_preview
wait_for '[ "$(X xdotool getactivewindow 2>/dev/null)" = "$PWID" ]' 50 &&
  [ "$(X xdotool getwindowname "$(X xdotool getactivewindow)")" = "Предварительный просмотр" ] &&
  pass "\"Файл\" > \"Просмотр...\" opened the modal window Предварительный просмотр, active" ||
  fail "the preview is not the active window"
# The preview window's image in $WORK/$1.xwd. The mouse rests on the page: no hint over the
# status bar, no button lit.
X xdotool mousemove --window "$PWID" 100 400
wait_idle "$APP_PID"
grab() { X xwd -silent -id "$PWID" -out "$WORK/$1.xwd"; }
# The words of status panel 0 of the image $1 ("Страница N из M" is only painted: four
# words read as glyphs), one a line in $WORK/$1.words.
read_status() {
  local h
  h=$(X xwininfo -id "$PWID" | awk '/^ *Height:/ {print $2}')
  python3 "$TEXT" words "$WORK/$1.xwd" 8 "$((h - 18))" 170 14 | awk '{print $3}' >"$WORK/$1.words"
}
word() { sed -n "$2p" "$WORK/$1.words"; }
# Whether the images $1 and $2 differ above the status bar (its 24 pixel rows are the file's
# last; xwd's header gives the bytes of a row, big-endian, at byte 48).
differ_above_status() {
  local row size
  row=$(od -An -tu1 -j48 -N4 "$WORK/$1.xwd" | awk '{print (($1 * 256 + $2) * 256 + $3) * 256 + $4}')
  size=$(stat -c %s "$WORK/$1.xwd")
  ! cmp -s -n "$((size - 24 * row))" "$WORK/$1.xwd" "$WORK/$2.xwd"
}
wait_for 'grab first && read_status first && [ "$(wc -l <"$WORK/first.words")" = 4 ]' 100 ||
  fail "the status panel does not read \"Страница N из M\": $(wc -l <"$WORK/first.words") words"
[ "$(word first 2)" != "$(word first 4)" ] && pass "the preview opens on Страница 1 из 2" ||
  fail "the preview opened on the last page"
X xdotool key Next
wait_for 'grab second && differ_above_status first second' 50 && read_status second &&
  [ "$(word second 2)" = "$(word second 4)" ] && [ "$(word second 3)" = "$(word first 3)" ] &&
  pass "PgDn: another page, Страница 2 из 2" || fail "PgDn did not show the second page"
# key NAME KEY PAGE: after KEY the preview's image is the one of PAGE ("first" or "second"),
# the page and its status panel as they were.
n=0
key() {
  local key_page=$3
  n=$((n + 1))
  X xdotool key "$2"
  wait_for 'grab k$n && cmp -s "$WORK/k$n.xwd" "$WORK/$key_page.xwd"' 50 &&
    pass "$1: the $3 page again" || fail "$1 did not show the $3 page"
}
# The page that stays is grabbed once the key is handled.
X xdotool key Next
wait_idle "$APP_PID"
grab stay && cmp -s "$WORK/stay.xwd" "$WORK/second.xwd" && pass "PgDn on the last page stays there" ||
  fail "PgDn on the last page changed the preview"
key PgUp Prior first
key End End second
key Home Home first
X xdotool key Escape
wait_for '[ -z "$(window_titled "Предварительный просмотр")" ]' 50 && pass "Esc closed the preview" ||
  fail "the preview stayed open after Esc"

focus "$WID"
wait_idle "$APP_PID"
close_and_wait "$WID" "$APP_PID"
e2e_finish
