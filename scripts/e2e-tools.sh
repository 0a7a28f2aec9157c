#!/usr/bin/env bash
# End-to-end test of the text tools of the menu "Сервис" in the program, on a virtual X
# display with a window manager and real X input.
#
#   scripts/e2e-tools.sh path/to/kelvora
#
# Russian text is selected and transliterated; "ghbdtn" is retyped as "привет"; a Russian
# line is recoded to KOI8-R (the saved bytes are iconv's) and back (the saved bytes are
# the original ones), the conversion double-clicked in the recode window; a line is put in
# upper case through the case window (Enter takes its first way); each in a run of the
# program on that file alone. Each result is saved with Ctrl+S and compared byte for byte.
# The menu is opened with the mouse on its caption, found in the menu bar's pixels, and its
# commands chosen with the keyboard: the tools on the selection are in its first item, the
# submenu "Выделенный текст" (a submenu opened with Right has its first item chosen).
# Every wait is for a condition with a deadline. Exits 77 (skipped) when a tool is missing.
set -uo pipefail

KELVORA=$(realpath "${1:?usage: e2e-tools.sh path/to/kelvora}")
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-tools
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool python3 openbox xprop xwd iconv

start_display

private_home
# A UTF-8 system, whatever the caller's locale: a file of ASCII alone saves what is typed
# into it in the locale's encoding, the Windows-1251 files stay Windows-1251.
export LC_ALL=C.UTF-8
cp1251() { printf '%s' "$1" | iconv -f utf-8 -t cp1251; }
cp1251 $'Щука и объявление\n' >"$WORK/site/translit.txt"
printf 'ghbdtn\n' >"$WORK/site/layout.txt"
printf 'upper <p>\n' >"$WORK/site/case.txt"
cp1251 $'Ёжик, привет!\n' >"$WORK/site/recode.txt"
ORIGINAL=$(od -An -tx1 "$WORK/site/recode.txt" | tr -d ' \n')

hex() { od -An -tx1 | tr -d ' \n'; }
# True when the file holds exactly the bytes given in hexadecimal.
holds() { [ "$(hex <"$1")" = "$2" ]; }
# The centre of the caption "Сервис" (the fifth of the menu bar) in the window's coordinates.
tools_caption() { menu_caption "$WID" 6; }
shown_windows() { X xdotool search --onlyvisible --class kelvora 2>/dev/null | wc -l; }
# Opens "Сервис" and chooses with the keyboard: KEYS are xdotool key names.
tools_menu() {
  focus "$WID"
  local before
  before=$(shown_windows)
  X xdotool mousemove --window "$WID" "$MX" "$MY" click 1
  # The popup is one more window of the program's class; it takes the keys once shown.
  wait_for '[ "$(shown_windows)" -gt "$before" ]' 50 || fail "the menu \"Сервис\" did not drop down"
  X xdotool key --delay 80 "$@"
  wait_for '[ "$(shown_windows)" -le "$before" ]' 50 || fail "the menu stayed after a choice"
}
# Selects the first line of the active document (without its line break) and runs KEYS.
select_first_line_and() {
  focus "$WID"
  X xdotool key ctrl+Home shift+End
  tools_menu "$@"
}
save_active() { focus "$WID"; X xdotool key ctrl+s; }
# The active window, once it is another than the main one; empty when none came.
other_active() {
  local w=""
  wait_for 'w=$(X xdotool getactivewindow 2>/dev/null); [ -n "$w" ] && [ "$w" != "$WID" ]' 50
  [ "$w" != "$WID" ] && echo "$w"
}
main_active() { wait_for '[ "$(X xdotool getactivewindow 2>/dev/null)" = "$WID" ]' 50; }
# Selects the first line, chooses a command of "Выделенный текст" that opens a dialog (KEYS
# lead to it) and leaves the dialog's window, the active one, in DWID.
open_dialog() {
  local title=$1
  shift
  focus "$WID"
  X xdotool key ctrl+Home shift+End
  focus "$WID"
  X xdotool mousemove --window "$WID" "$MX" "$MY" click 1
  wait_idle "$APP_PID"  # the click handled: a fixed pause can be too short on a busy machine
  X xdotool key --delay 80 "$@"
  DWID=$(other_active)
  [ -n "$DWID" ] || fail "the window \"$title\" did not open"
}
# Double-clicks the option at (X, Y) of the dialog's client area (CW by CH pixels; the
# active window may be the window manager's frame around it), which closes it with OK.
double_click_option() {
  local x=$1 y=$2 cw=$3 ch=$4 w h side
  read -r w h < <(X xdotool getwindowgeometry "$DWID" | awk '/Geometry/ { split($2, a, "x"); print a[1], a[2] }')
  side=$(((w - cw) / 2))
  X xdotool mousemove --window "$DWID" "$((x + side))" "$((y + h - ch - side))" click --repeat 2 --delay 80 1
  main_active || fail "the window stayed after a double click"
}

# Starts the program on one file (it becomes the active document) and finds the menu.
start_on() {
  KLV_BACKEND=x11 "$KELVORA" "$1" >>"$WORK/out" 2>>"$WORK/err" &
  APP_PID=$!
  APP_PIDS+=("$APP_PID")
  WID=$(wait_window "Kelvora.*")
  [ -n "$WID" ] || die "no visible Kelvora window"
  focus "$WID"
  POS=""
  wait_for 'POS=$(tools_caption); [ -n "$POS" ]' 100 || die "the menu bar's captions were not found"
  read -r MX MY <<<"$POS"
}

# ---- transliteration: the first item --------------------------------------------------------
start_on "$WORK/site/translit.txt"
pass "the menu bar shows \"Сервис\" at $MX,$MY"
select_first_line_and Down Right Down Return
save_active
TRANSLIT=$(printf "SHuka i ob'yavlenie\n" | hex)
wait_for 'holds "$WORK/site/translit.txt" "$TRANSLIT"' 100 &&
  pass "Russian text transliterated and saved" ||
  fail "translit.txt holds: $(od -c "$WORK/site/translit.txt" | head -n 2)"
close_and_wait "$WID" "$APP_PID"

# ---- the Russian layout: the second item ------------------------------------------------------
start_on "$WORK/site/layout.txt"
select_first_line_and Down Right Down Down Return
save_active
PRIVET=$(printf 'привет\n' | hex)
wait_for 'holds "$WORK/site/layout.txt" "$PRIVET"' 100 &&
  pass "\"ghbdtn\" retyped as \"привет\" and saved" ||
  fail "layout.txt holds: $(od -c "$WORK/site/layout.txt" | head -n 2)"
close_and_wait "$WID" "$APP_PID"

# ---- recoding to KOI8-R and back: the first item of the submenu, its window ---------------------
# The options stand 22 pixels apart from y 34: "Из Ansi в Koi8R" first, "Из Koi8R в Ansi" third.
start_on "$WORK/site/recode.txt"
TITLE=$(printf 'Перекодировка')
open_dialog "$TITLE" Down Right Return
double_click_option 40 42 330 330
save_active
KOI=$(cp1251 $'Ёжик, привет!\n' | iconv -f cp1251 -t koi8-r | hex)
wait_for 'holds "$WORK/site/recode.txt" "$KOI"' 100 &&
  pass "recoded to KOI8-R: the saved bytes are iconv's" ||
  fail "recode.txt holds: $(od -An -tx1 "$WORK/site/recode.txt" | head -n 2), iconv: $KOI"
open_dialog "$TITLE" Down Right Return
double_click_option 40 86 330 330
save_active
wait_for 'holds "$WORK/site/recode.txt" "$ORIGINAL"' 100 &&
  pass "recoded back to Windows-1251: the original bytes" ||
  fail "recode.txt holds: $(od -An -tx1 "$WORK/site/recode.txt" | head -n 2), was $ORIGINAL"
close_and_wait "$WID" "$APP_PID"

# ---- upper case: the fifth item of the submenu, its window opened on "В ВЕРХНИЙ РЕГИСТР" ---------
start_on "$WORK/site/case.txt"
TITLE=$(printf 'Изменить регистр')
open_dialog "$TITLE" Down Right Down Down Down Down Return
X xdotool key Return
main_active || fail "the case window stayed after Enter"
save_active
UPPER=$(printf 'UPPER <P>\n' | hex)
wait_for 'holds "$WORK/site/case.txt" "$UPPER"' 100 &&
  pass "the line put in upper case through the case window" ||
  fail "case.txt holds: $(od -c "$WORK/site/case.txt" | head -n 2)"

close_and_wait "$WID" "$APP_PID"
e2e_finish
