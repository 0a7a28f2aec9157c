#!/usr/bin/env bash
# End-to-end test of two comparisons in the program's main window, on a virtual X display
# with a window manager and real X input: the print preview against the printout, and the
# document comparison.
#
#   scripts/e2e-app-compare.sh path/to/kelvora
#
# A document of 100 lines of different lengths (every seventh empty) is printed with Ctrl+P
# into a PDF file and shown in "Файл" > "Просмотр...". The preview's page and the PDF's page,
# rasterized by pdftoppm to the size the preview gives the page, must agree line for line:
# every row of text (its top, bottom and both ends, the header's and footer's rules and
# texts included) has a match in the other within two pixels of height and six of width.
# That is loose enough for two font rasterizers, and fails for a line more or less on the
# page, a moved margin, a missing header or a line of other length. The same for the last
# page after "К последней странице"; the status panel's "Страница N из M" reads as words of
# glyphs: on the last page N has the glyph of M, on the first another.
#
# Two documents with some equal lines are compared through "Сервис" > "Сравнение файлов..."
# (Enter: the default button "Сравнить"), the dialog keeps the keys while the documents are
# laid out under it; the two windows are tiled side by side and the
# green marks stand on exactly the equal lines of each (read from the screen: the gutter's
# numbered lines and the colour at the end of each), and the dialog's result reads
# "Одинаковых строк: 2 из 5". A second pair, the same two lines in the other order, gives
# "2 из 2" with every line marked. The result texts are only painted, so they are read
# as words of glyphs: the first result's count of equal lines has the same glyph as both
# numbers of the second, and its line count another one. Exits 77 (skipped) when a tool is
# missing.
set -uo pipefail

KELVORA=$(realpath "${1:?usage: e2e-app-compare.sh path/to/kelvora}")
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-app-compare
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool python3 openbox xprop xwd setxkbmap pdfinfo pdftoppm

start_display
[ "$HAVE_WM" = 1 ] || die "no window manager: the dialogs' activation cannot be checked"
private_home
TEXT="$E2E_HERE/xwd-text.py"
GREEN=00D500

# The first pair: the shorter document (walked) repeats "alpha", which the other has once;
# "Alpha" and "beta " differ by case and a trailing blank and match nothing. Equal lines:
# 1 and 2 of the shorter, 1 and 4 of the longer. No final line break: no empty last line.
printf 'alpha\nbeta\nalpha' >"$WORK/site/b.txt"
printf 'alpha\ngamma\nAlpha\nbeta\nbeta ' >"$WORK/site/c.txt"
# The second pair (opened later, named so its keys sort first and last): every line equal,
# in another order.
printf 'one\ntwo' >"$WORK/site/a.txt"
printf 'two\none' >"$WORK/site/d.txt"

for i in $(seq 1 100); do
  if [ $((i % 7)) = 0 ]; then echo; else printf 'line %d %.*s\n' $i $((i * 13 % 50)) abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz; fi
done >"$WORK/site/doc.txt"
PDF="$WORK/site/doc.pdf"

shown_windows() { X xdotool search --onlyvisible --class kelvora 2>/dev/null | wc -l; }

# Opens the comparison dialog by the menu "Сервис" (its eleventh item); its window in DWID.
open_compare() {
  local before
  DWID=""
  focus "$WID"
  before=$(shown_windows)
  X xdotool mousemove --window "$WID" "$MX" "$MY" click 1
  wait_for '[ "$(shown_windows)" -gt "$before" ]' 50 || { fail "the menu \"Сервис\" did not drop down"; return 1; }
  X xdotool key --delay 60 Down Down Down Down Down Down Down Down Down Down Down Return
  DWID=$(dialog "Сравнение файлов")
  [ -n "$DWID" ] || { fail "no window titled \"Сравнение файлов\""; return 1; }
  wait_for '[ "$(X xdotool getactivewindow 2>/dev/null)" = "$DWID" ]' 50 || focus "$DWID"
}

# Runs the comparison (Enter) in the open dialog and leaves its result's words in the file
# $1: the result is the green label under "Анализ".
compare_into() {
  local box="" out=$1
  X xdotool key Return
  wait_idle "$APP_PID"
  # The label is green from the start; its text is what changes.
  wait_for 'X xwd -silent -id "$DWID" -out "$WORK/dialog.xwd" &&
    box=$(python3 "$E2E_HERE/xwd-pixels.py" box "$WORK/dialog.xwd" $GREEN) &&
    python3 "$TEXT" words "$WORK/dialog.xwd" $box >"$out" && [ "$(wc -l <"$out")" -ge 5 ]' 100 ||
    fail "the result label shows no result ($(wc -l <"$out") words)"
}

# Closes the dialog ("Отмена", by Escape in the dialog).
close_compare() {
  focus "$DWID"
  X xdotool key Escape
  wait_for '[ -z "$(window_titled "Сравнение файлов")" ]' 50 || fail "Escape did not close the dialog"
  wait_idle "$APP_PID"
}

# The marks on the screen: "LINES MARKED" per edit control with green lines, left to right.
marks_on_screen() {
  X xwd -silent -root -out "$WORK/screen.xwd" || return 1
  python3 "$TEXT" marks "$WORK/screen.xwd" $GREEN | awk '{print $2, $3}'
}
# Passes when the edit controls show exactly the marks given, in any order of the windows.
expect_marks() {
  local want=$1 what=$2 got=""
  if wait_for 'got=$(marks_on_screen | sort | paste -sd";"); [ "$got" = "$want" ]' 50; then
    pass "$what: marks on the lines $want (lines, marked)"
  else
    [ -n "${KEEP_E2E:-}" ] && python3 "$E2E_HERE/xwd-pixels.py" png "$WORK/screen.xwd" "$WORK/marks.png"
    fail "$what: the marks are '$got', not '$want' (lines, marked per window)"
  fi
}
# Gives the files to the running program (a second start hands them over and ends).
hand_over() {
  KLV_BACKEND=x11 timeout "$E2E_MIN_WAIT" "$KELVORA" "$@" >>"$WORK/out2" 2>>"$WORK/err2" && return 0
  [ -n "${KEEP_E2E:-}" ] && X xwd -silent -root -out "$WORK/handover.xwd" &&
    python3 "$E2E_HERE/xwd-pixels.py" png "$WORK/handover.xwd" "$WORK/handover.png"
  die "handing $* to the running program did not end"
}
word() { sed -n "$2p" "$1" | awk '{print $3}'; }

# The preview window's image in $WORK/$1.xwd, and the words of its status panel 0 in
# $WORK/$1.words. The mouse is moved off the toolbar first: no hint over the page.
snap_preview() {
  X xdotool mousemove --window "$PWID" 100 400
  wait_idle "$APP_PID"
  X xwd -silent -id "$PWID" -out "$WORK/$1.xwd" || return 1
  local w h
  read -r w h < <(python3 "$E2E_HERE/xwd-pixels.py" size "$WORK/$1.xwd")
  python3 "$TEXT" words "$WORK/$1.xwd" 8 "$((h - 18))" 170 14 >"$WORK/$1.words"
}
# Passes when the preview image $1 shows the PDF's page $2.
same_page() {
  local box
  box=$(python3 "$TEXT" pagebox "$WORK/$1.xwd") || { fail "no page found in the preview ($1)"; return 1; }
  read -r _ _ BW BH <<<"$box"
  pdftoppm -f "$2" -l "$2" -gray -scale-to-x "$BW" -scale-to-y "$BH" "$PDF" "$WORK/page$2" &&
    python3 "$TEXT" samepage "$WORK/$1.xwd" $box "$WORK/page$2"-*.pgm >"$WORK/$1-page$2.txt"
}

start_main_window "$WORK/site/doc.txt"

# ---- the printout and the preview ------------------------------------------------------------------
open_print || die "Ctrl+P opened no window titled Печать"
print_into "$PDF"
wait_for '[ -s "$PDF" ]' 150 || die "no PDF file was written"
PAGES=$(pdfinfo "$PDF" 2>/dev/null | awk '/^Pages:/{print $2}')
[ "${PAGES:-0}" = 2 ] && pass "the document printed on 2 pages" || fail "the PDF has ${PAGES:-no} pages, not 2"
# "Файл" > "Прос&мотр...".
open_preview
pass "\"Файл\" > \"Просмотр...\" opened the preview"
wait_for 'snap_preview first && [ "$(wc -l <"$WORK/first.words")" = 4 ]' 100 ||
  fail "the status panel does not read \"Страница N из M\": $(wc -l <"$WORK/first.words") words"
same_page first 1 && pass "the preview's first page agrees with the printout's ($(head -n 1 "$WORK/first-page1.txt"))" ||
  fail "the preview's first page differs from the printout's: $(paste -sd';' "$WORK/first-page1.txt")"
# "К последней странице": the fourth button of the toolbar, the fourth word "К" on its row.
read -r LX < <(python3 "$TEXT" words "$WORK/first.xwd" 17 28 580 14 |
  awk 'NR == 1 {k = $3} $3 == k {n++; if (n == 4) print $1 + 3}')
if [ -n "$LX" ]; then
  X xdotool mousemove --window "$PWID" "$LX" 35 click 1
  wait_for 'snap_preview last && ! cmp -s "$WORK/first.words" "$WORK/last.words"' 100 ||
    fail "\"К последней странице\" did not change the page"
  same_page last "$PAGES" && pass "the preview's last page agrees with the printout's page $PAGES" ||
    fail "the preview's last page differs from the printout's page $PAGES: $(paste -sd';' "$WORK/last-page$PAGES.txt")"
  # The check tells pages apart: the last page is not the printout's first.
  same_page last 1 && fail "the preview's last page matches the printout's first page too" ||
    pass "the last page does not match the printout's first page"
  w() { sed -n "$2p" "$WORK/$1.words" | awk '{print $3}'; }
  [ "$(wc -l <"$WORK/last.words")" = 4 ] && [ "$(w last 2)" = "$(w last 4)" ] && [ "$(w first 4)" = "$(w last 4)" ] &&
    [ "$(w first 2)" != "$(w first 4)" ] &&
    pass "the status reads \"Страница 1 из M\" then \"Страница M из M\"" ||
    fail "the status panel's numbers: $(paste -sd' ' "$WORK/first.words") / $(paste -sd' ' "$WORK/last.words")"
else
  fail "the toolbar's \"К последней странице\" was not found"
fi
[ -n "${KEEP_E2E:-}" ] && python3 "$E2E_HERE/xwd-pixels.py" png "$WORK/last.xwd" "$WORK/last.png"
python3 "$E2E_HERE/x-close-window.py" "$PWID"
wait_for '[ -z "$(window_titled "Предварительный просмотр")" ]' 50 || fail "the preview did not close"
focus "$WID"
X xdotool key ctrl+F4
wait_idle "$APP_PID"

# The documents to compare, given to the running program.
hand_over "$WORK/site/b.txt" "$WORK/site/c.txt"
wait_idle "$APP_PID"
POS=""
wait_for 'POS=$(menu_caption "$WID" 6); [ -n "$POS" ]' 100 || die "the menu bar's captions were not found"
read -r MX MY <<<"$POS"

# ---- the first pair ---------------------------------------------------------------------------------
[ -z "$(marks_on_screen)" ] || fail "green marks show before any comparison"
open_compare || die "the comparison dialog did not open"
pass "\"Сервис\" > \"Сравнение файлов...\" opened the dialog"
compare_into "$WORK/cmp1.words"
# The dialog keeps the keys: the layout of the documents under it does not take them away.
[ "$(X xdotool getactivewindow 2>/dev/null)" = "$DWID" ] && pass "the dialog stays active after the comparison" ||
  fail "the dialog lost the activation to $(X xdotool getactivewindow 2>/dev/null)"
close_compare
# The shorter document (3 lines) has its lines 1 and 2 marked, the longer (5 lines) 1 and 4.
expect_marks "3 1,2;5 1,4" "two documents with two equal lines"

# ---- the second pair, opened beside them (the running program takes them) ----------------------------
hand_over "$WORK/site/a.txt" "$WORK/site/d.txt"
wait_idle "$APP_PID"
open_compare || die "the comparison dialog did not open the second time"
compare_into "$WORK/cmp2.words"
close_compare
expect_marks "2 1,2;2 1,2" "the same lines in another order (the first pair's marks cleared)"

# ---- the result texts ---------------------------------------------------------------------------------
# "Одинаковых строк: N из M" is five words; the two results share the first, second and
# fourth. The second's N and M are both 2, as is the first's N; the first's M (5) differs.
if [ "$(wc -l <"$WORK/cmp1.words")" = 5 ] && [ "$(wc -l <"$WORK/cmp2.words")" = 5 ]; then
  same_words=1
  for n in 1 2 4; do [ "$(word "$WORK/cmp1.words" $n)" = "$(word "$WORK/cmp2.words" $n)" ] || same_words=0; done
  [ $same_words = 1 ] && pass "both results read \"Одинаковых строк: _ из _\"" || fail "the results' words differ"
  TWO=$(word "$WORK/cmp2.words" 3)
  [ "$(word "$WORK/cmp2.words" 5)" = "$TWO" ] && [ "$(word "$WORK/cmp1.words" 3)" = "$TWO" ] &&
    [ "$(word "$WORK/cmp1.words" 5)" != "$TWO" ] &&
    pass "the results read \"2 из 5\" and \"2 из 2\" (the same glyph for each 2, another for 5)" ||
    fail "the results' numbers do not read 2 из 5 and 2 из 2: $(paste -sd' ' "$WORK/cmp1.words") / $(paste -sd' ' "$WORK/cmp2.words")"
else
  fail "the results are not five words: $(wc -l <"$WORK/cmp1.words") and $(wc -l <"$WORK/cmp2.words")"
fi

# Nothing was written: the compared documents are unchanged on the disk.
[ "$(cat "$WORK/site/b.txt")" = "$(printf 'alpha\nbeta\nalpha')" ] && [ "$(cat "$WORK/site/d.txt")" = "$(printf 'two\none')" ] &&
  pass "the compared files are unchanged" || fail "a compared file changed"

close_and_wait "$WID" "$APP_PID"
e2e_finish
