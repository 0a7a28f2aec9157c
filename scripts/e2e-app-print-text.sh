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
# просмотр" (its title read back with xdotool) on "Страница 1 из 2"; PgDn shows page 2 (the
# status panel's number now has the glyph of the count, the page's rows of ink differ), PgDn
# again stays there, PgUp, End and Home show the page each names again (the status panel
# read off screen grabs as words of glyphs), and Esc closes the window. Every wait is for a
# condition with a deadline. Exits 77 (skipped) when a tool is missing.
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
shown_windows() { X xdotool search --onlyvisible --class kelvora 2>/dev/null | wc -l; }
focus "$WID"
wait_idle "$APP_PID"
POS=""
wait_for 'POS=$(menu_caption "$WID" 1); [ -n "$POS" ]' 100 || die "the menu bar's captions were not found"
read -r FX FY <<<"$POS"
BEFORE=$(shown_windows)
X xdotool mousemove --window "$WID" "$FX" "$FY" click 1
wait_for '[ "$(shown_windows)" -gt "$BEFORE" ]' 50 || fail "the menu \"Файл\" did not drop down"
# "Прос&мотр...": its accelerator on a Russian keyboard.
X setxkbmap -layout ru
X xdotool key Cyrillic_em
PWID=$(dialog "Предварительный просмотр")
X setxkbmap -layout us
[ -n "$PWID" ] || die "\"Файл\" > \"Просмотр...\" opened no window titled Предварительный просмотр"
wait_for '[ "$(X xdotool getactivewindow 2>/dev/null)" = "$PWID" ]' 50 &&
  [ "$(X xdotool getwindowname "$(X xdotool getactivewindow)")" = "Предварительный просмотр" ] &&
  pass "\"Файл\" > \"Просмотр...\" opened the modal window Предварительный просмотр, active" ||
  fail "the preview is not the active window"
# The page the preview shows, in $WORK/$1.state: the words of its status panel 0 ("Страница
# N из M" is only painted: four words read as glyphs).
H=""
snap() {
  X xwd -silent -id "$PWID" -out "$WORK/$1.xwd" || return 1
  [ -n "$H" ] || read -r _ H < <(python3 "$E2E_HERE/xwd-pixels.py" size "$WORK/$1.xwd")
  python3 "$TEXT" words "$WORK/$1.xwd" 8 "$((H - 18))" 170 14 | awk '{print $3}' >"$WORK/$1.state"
}
# The rows of ink on the white page of the snap $1.
ink() {
  local box
  box=$(python3 "$TEXT" pagebox "$WORK/$1.xwd") || return 1
  # shellcheck disable=SC2086
  python3 "$TEXT" inkrows "$WORK/$1.xwd" $box | paste -sd' '
}
# The mouse rests on the page: no hint over the status bar.
X xdotool mousemove --window "$PWID" 100 400
wait_idle "$APP_PID"
# word SNAP N: the N-th word's glyphs.
word() { sed -n "$2p" "$WORK/$1.state"; }
wait_for 'snap first && [ "$(wc -l <"$WORK/first.state")" = 4 ]' 100 ||
  fail "the status panel does not read \"Страница N из M\": $(wc -l <"$WORK/first.state") words"
[ "$(word first 2)" != "$(word first 4)" ] && pass "the preview opens on Страница 1 из 2" ||
  fail "the preview opened on the last page"
# key NAME KEY SAME: KEY in the preview shows the page of the snap SAME ("first" or "second"),
# or with SAME "new" the last page (its number is the page count), its lines not the first's.
n=0
key() {
  local name=$1 k=$2 same=$3
  n=$((n + 1))
  X xdotool key "$k"
  if [ "$same" = new ]; then
    wait_for 'snap second && ! cmp -s "$WORK/first.state" "$WORK/second.state"' 50 &&
      [ "$(word second 2)" = "$(word second 4)" ] && [ "$(word second 3)" = "$(word first 3)" ] &&
      [ "$(ink second)" != "$(ink first)" ] &&
      pass "$name: Страница 2 из 2, another page" || fail "$name did not show the second page"
  else
    # The page that stays is read once the key is handled.
    [ "$same" = second ] && [ "$k" = Next ] && wait_idle "$APP_PID"
    wait_for 'snap k$n && cmp -s "$WORK/k$n.state" "$WORK/$same.state"' 50 &&
      pass "$name: the $same page again" || fail "$name did not show the $same page"
  fi
}
key PgDn Next new
key "PgDn on the last page" Next second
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
