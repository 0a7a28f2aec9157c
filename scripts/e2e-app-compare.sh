#!/usr/bin/env bash
# End-to-end test of the document comparison in the program's main window, on a virtual X
# display with a window manager and real X input.
#
#   scripts/e2e-app-compare.sh path/to/kelvora
#
# Two documents with some equal lines are compared through "Сервис" > "Сравнение файлов..."
# (Enter: the default button "Сравнить"): the two windows are tiled side by side and the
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
e2e_init Xvfb xdotool python3 openbox xprop xwd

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
word() { sed -n "$2p" "$1" | awk '{print $3}'; }

KLV_BACKEND=x11 "$KELVORA" "$WORK/site/b.txt" "$WORK/site/c.txt" >>"$WORK/out" 2>>"$WORK/err" &
APP_PID=$!
APP_PIDS+=("$APP_PID")
WID=$(wait_window "Kelvora.*")
[ -n "$WID" ] || die "no visible Kelvora window"
focus "$WID"
POS=""
wait_for 'POS=$(menu_caption "$WID" 6); [ -n "$POS" ]' 100 || die "the menu bar's captions were not found"
read -r MX MY <<<"$POS"
wait_idle "$APP_PID"

# ---- the first pair ---------------------------------------------------------------------------------
[ -z "$(marks_on_screen)" ] || fail "green marks show before any comparison"
open_compare || die "the comparison dialog did not open"
pass "\"Сервис\" > \"Сравнение файлов...\" opened the dialog"
compare_into "$WORK/first.words"
# The dialog keeps the keys: the layout of the documents under it does not take them away.
[ "$(X xdotool getactivewindow 2>/dev/null)" = "$DWID" ] && pass "the dialog stays active after the comparison" ||
  fail "the dialog lost the activation to $(X xdotool getactivewindow 2>/dev/null)"
close_compare
# The shorter document (3 lines) has its lines 1 and 2 marked, the longer (5 lines) 1 and 4.
expect_marks "3 1,2;5 1,4" "two documents with two equal lines"

# ---- the second pair, opened beside them (the running program takes them) ----------------------------
KLV_BACKEND=x11 "$KELVORA" "$WORK/site/a.txt" "$WORK/site/d.txt" >>"$WORK/out2" 2>>"$WORK/err2"
wait_idle "$APP_PID"
open_compare || die "the comparison dialog did not open the second time"
compare_into "$WORK/second.words"
close_compare
expect_marks "2 1,2;2 1,2" "the same lines in another order (the first pair's marks cleared)"

# ---- the result texts ---------------------------------------------------------------------------------
# "Одинаковых строк: N из M" is five words; the two results share the first, second and
# fourth. The second's N and M are both 2, as is the first's N; the first's M (5) differs.
if [ "$(wc -l <"$WORK/first.words")" = 5 ] && [ "$(wc -l <"$WORK/second.words")" = 5 ]; then
  same_words=1
  for n in 1 2 4; do [ "$(word "$WORK/first.words" $n)" = "$(word "$WORK/second.words" $n)" ] || same_words=0; done
  [ $same_words = 1 ] && pass "both results read \"Одинаковых строк: _ из _\"" || fail "the results' words differ"
  TWO=$(word "$WORK/second.words" 3)
  [ "$(word "$WORK/second.words" 5)" = "$TWO" ] && [ "$(word "$WORK/first.words" 3)" = "$TWO" ] &&
    [ "$(word "$WORK/first.words" 5)" != "$TWO" ] &&
    pass "the results read \"2 из 5\" and \"2 из 2\" (the same glyph for each 2, another for 5)" ||
    fail "the results' numbers do not read 2 из 5 and 2 из 2: $(paste -sd' ' "$WORK/first.words") / $(paste -sd' ' "$WORK/second.words")"
else
  fail "the results are not five words: $(wc -l <"$WORK/first.words") and $(wc -l <"$WORK/second.words")"
fi

# Nothing was written: the compared documents are unchanged on the disk.
[ "$(cat "$WORK/site/b.txt")" = "$(printf 'alpha\nbeta\nalpha')" ] && [ "$(cat "$WORK/site/d.txt")" = "$(printf 'two\none')" ] &&
  pass "the compared files are unchanged" || fail "a compared file changed"

close_and_wait "$WID" "$APP_PID"
e2e_finish
