#!/usr/bin/env bash
# End-to-end test of the program's explorer panel ("Проводник") on a virtual X display with a
# window manager and real X input, in a private home.
#
#   scripts/e2e-app-explorer.sh path/to/kelvora
#
# The panel's tree is read off screen grabs of the maximized 1024x768 window: its rows stand
# 17 pixels apart from the top of the panel, and a row is shown when its band holds ink (the
# expander, the tree's lines, the icon and the name). The desktop lists four rows (Desktop,
# Home, Computer, Trash); Home opens on its one folder "proj" (the private home's other
# folders are hidden) and proj on a.html and c.html. A double click on a.html opens it (the
# window's title names it). A file made by a shell shows as a new row, a rename by the shell
# changes that row's name (its bitmap) and a deletion takes it away (the times are told).
# F2 in the tree renames a.html to b.html on disk; renaming b.html onto c.html overwrites
# nothing; a slow second click on b.html renames it to d.html. "Отображать скрытые файлы в свитке проводника" ticked in "Параметры..." lists the
# tree anew: Home then shows its hidden folders (.cache, .config, .local) and proj its .dotted, and
# after a new start Home still shows them. The rename of the open a.html in the tree is the
# program's own doing: no question about it comes up later (the program is activated again
# when the options close), which would hold the window. Every wait is for a condition with a
# deadline. At the end what the mouse shows is read off screen grabs: the selection rectangle
# while selecting, the image under a drag (cancelled by Escape) and the panning marker of a
# middle click. E2E_STACKS=1 prints the program's stacks at a failed check. Exits 77 (skipped)
# when a tool is missing.
set -uo pipefail

KELVORA=$(realpath "${1:?usage: e2e-app-explorer.sh path/to/kelvora}")
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-app-explorer
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool python3 openbox xprop xwd

start_display
private_home
mkdir -p "$HOME/proj"
printf '<p>a</p>\n' >"$HOME/proj/a.html"
printf 'keep\n' >"$HOME/proj/c.html"
printf 'hidden\n' >"$HOME/proj/.dotted"
seconds_since() { echo $((($(date +%s%N) - $1) / 1000000)); }
# E2E_STACKS=1: when a check of the tree fails, the program's threads' stacks (gdb) are
# printed before it is ended: a program that stopped answering shows where it waits.
stacks() {
  [ -n "${E2E_STACKS:-}" ] && command -v gdb >/dev/null 2>&1 || return 0
  echo "--- stacks of the program ($APP_PID): $*"
  timeout 120 gdb -p "$APP_PID" -batch -ex 'thread apply all bt' 2>&1 | grep -E '^(Thread|#)'
}
eval "$(declare -f fail | sed '1s/^fail/e2e_fail/')"
fail() { stacks "$*"; e2e_fail "$@"; }
start_main_window
title() { X xdotool getwindowname "$WID" 2>/dev/null; }

# The tree read off the screen, and clicks on its rows.
# shellcheck source=e2e-app-explorer-lib.sh
. "$E2E_HERE/e2e-app-explorer-lib.sh"

show_explorer
wait_for '[ "$(row_count)" = 4 ]' 100 && pass "the desktop lists four rows: Desktop, Home, Computer, Trash" ||
  die "the explorer shows $(row_count) rows"

# ---- expand Home and proj, open a file by a double click -----------------------------------
open_row 1 5 && pass "Home opens on its one shown folder" || fail "after opening Home: $(row_count) rows"
wait_idle "$APP_PID"
open_row 2 7 && pass "proj opens on its two files (its hidden file is not shown)" || fail "after opening proj: $(row_count) rows"
wait_idle "$APP_PID"
click_row 3 2
wait_for '[ "$(title)" = "Kelvora - [a.html]" ]' 50 && pass "a double click opens a.html" ||
  fail "a.html was not opened: $(title)"
wait_idle "$APP_PID"
mapfile -t ROWS0 < <(rows)

# ---- changes made by a shell ------------------------------------------------------------------
T0=$(date +%s%N)
touch "$HOME/proj/new.txt"
# How soon a change shows is the machine's load as much as ours: the time is told, and noted
# when over 3 s.
if wait_for '[ "$(row_count)" = 8 ]' 50; then
  T=$(seconds_since "$T0")
  pass "a new file shows in $T ms"
  ((T <= 3000)) || note "new.txt took $T ms (over 3 s: a busy machine?)"
else
  fail "new.txt did not show: $(row_count) rows"
fi
mapfile -t ROWS1 < <(rows)
NEW_SIG=${ROWS1[5]:-}
T0=$(date +%s%N)
mv "$HOME/proj/new.txt" "$HOME/proj/moved.txt"
moved_shown() { local r; mapfile -t r < <(rows); [ "${#r[@]}" = 8 ] && [ "${r[5]}" != "$NEW_SIG" ]; }
wait_for 'moved_shown' 50 && pass "a rename shows in $(seconds_since "$T0") ms" ||
  fail "the rename did not show"
T0=$(date +%s%N)
rm "$HOME/proj/moved.txt"
rows_back() { local r; mapfile -t r < <(rows); [ "${r[*]}" = "${ROWS0[*]}" ]; }
wait_for 'rows_back' 50 && pass "a deletion shows in $(seconds_since "$T0") ms" || fail "moved.txt stays: $(row_count) rows"

# ---- rename in the tree, and onto an existing name ----------------------------------------------
focus "$WID"
# Each key after F2 waits until the program has handled the one before (the in-place editor
# made, the name tried): a fixed pause can be too short on a busy machine.
rename_row() {
  click_row "$1" || return 1
  wait_idle "$APP_PID"
  X xdotool key F2
  wait_idle "$APP_PID"
  X xdotool key ctrl+a type "$2"
  wait_idle "$APP_PID"
  X xdotool key Return
  wait_idle "$APP_PID"
}
rename_row 3 b.html
wait_for '[ -f "$HOME/proj/b.html" ] && [ ! -f "$HOME/proj/a.html" ]' 50 && pass "F2 renames a.html to b.html" ||
  fail "the rename in the tree did not happen"
wait_for '! rows_back && [ "$(row_count)" = 7 ]' 30 && pass "the tree shows the new name" || fail "the tree shows the old name"
rename_row 3 c.html
# A refusal (a message box) or the in-place editor still open: Escape closes either.
X xdotool key Escape
wait_for '[ "$(X xdotool getactivewindow 2>/dev/null)" = "$WID" ]' 50 ||
  { X xdotool key Escape; fail "the main window is not active again after the refused rename"; }
wait_idle "$APP_PID"
wait_for '[ "$(cat "$HOME/proj/c.html")" = keep ] && [ -f "$HOME/proj/b.html" ]' 30 &&
  pass "renaming onto c.html overwrote nothing" || fail "c.html or b.html changed"

# ---- rename by a slow second click ----------------------------------------------------------------
# c.html is clicked first, so the click on b.html only selects it; a second click after the
# double-click time arms the rename, and the editor opens with the name selected once the
# edit delay (1 s) has passed.
focus "$WID"
wait_idle "$APP_PID"
click_row 4 || fail "c.html is not shown"
wait_idle "$APP_PID"
e2e_pause 1
click_row 3 || fail "b.html is not shown"
wait_idle "$APP_PID"
e2e_pause 1
click_row 3
wait_idle "$APP_PID"
e2e_pause 1.5
wait_idle "$APP_PID"
X xdotool type d.html
wait_idle "$APP_PID"
X xdotool key Return
wait_idle "$APP_PID"
wait_for '[ -f "$HOME/proj/d.html" ] && [ ! -f "$HOME/proj/b.html" ]' 50 &&
  pass "a slow second click on b.html renames it to d.html" ||
  fail "the slow second click did not rename b.html: $(ls "$HOME/proj" | tr '\n' ' ')"

# ---- hidden files from the options, kept across a restart ----------------------------------------
focus "$WID"
wait_idle "$APP_PID"
# "Вид" > "Параметры...", the page "Другое", the box "Отображать скрытые файлы в свитке
# проводника", OK (places in the dialog's window).
X xdotool mousemove 153 34 click 1
wait_for 'menu_open' 50 || die "the View menu did not open"
wait_idle "$APP_PID"
X xdotool mousemove 170 276 click 1
DLG=$(dialog "Параметры приложения")
[ -n "$DLG" ] || die "\"Параметры...\" showed no dialog"
focus "$DLG"
click_in_dialog() { X xdotool mousemove --window "$DLG" "$1" "$2" click 1; wait_idle "$APP_PID"; }
click_in_dialog 309 41
click_in_dialog 37 230
click_in_dialog 248 390
wait_for '[ -z "$(window_titled "Параметры приложения")" ]' 50 || fail "OK did not close the options"
wait_idle "$APP_PID"
[ -z "$(window_titled "Подтверждение")" ] || fail "a question holds the window after the options closed"
# The tree is listed anew, collapsed to the desktop; opened again, Home shows its hidden
# folders (.cache, .config and .local beside proj) and proj its .dotted.
wait_for '[ "$(row_count)" = 4 ]' 50 || fail "the tree after the option: $(row_count) rows"
focus "$WID"
wait_idle "$APP_PID"
open_row 1 8 && pass "the option shows Home's hidden folders" ||
  fail "Home opens on $(($(row_count) - 4)) rows"
wait_idle "$APP_PID"
open_row 5 11 && pass "the option shows proj's hidden file" ||
  fail "proj opens on $(($(row_count) - 8)) rows"
wait_idle "$APP_PID"
close_and_wait "$WID" "$APP_PID"

start_main_window
X xdotool mousemove 40 583 click 1
wait_idle "$APP_PID"
wait_for '[ "$(row_count)" = 4 ]' 100 || die "after the restart the explorer shows $(row_count) rows"
open_row 1 8 && pass "hidden files are still shown after a restart: Home lists its hidden folders" ||
  fail "hidden files were not kept: Home opens on $(($(row_count) - 4)) rows"

# ---- what the mouse shows: the selection rectangle, the drag image, the panning marker ----------
# Read off grabs of the whole screen (the drag image and the panning marker are windows of
# their own above the main window): the pixels of a box that differ from a grab before.
grab_screen() { X xwd -silent -root -out "$WORK/$1.xwd"; }
# changed BEFORE AFTER X Y W H: how many pixels of the box differ between the two grabs.
changed() {
  xwd_python "$WORK/$1.xwd" "$WORK/$2.xwd" "$3" "$4" "$5" "$6" <<'PY'
import sys
a = xt.Pixels(xt.xp.XwdImage(sys.argv[2]))
b = xt.Pixels(xt.xp.XwdImage(sys.argv[3]))
x, y, w, h = map(int, sys.argv[4:8])
print(sum(a.pixel(i, j) != b.pixel(i, j) for j in range(y, y + h) for i in range(x, x + w)))
PY
}
# changed_now BEFORE X Y W H: the same against a fresh grab.
changed_now() { grab_screen now && changed "$1" now "$2" "$3" "$4" "$5"; }
focus "$WID"
wait_idle "$APP_PID"
# The rows end at 95 + 17 x 8; below them the tree is empty. A press there and a drag up and
# right draws the selection rectangle from the press to the mouse while the button is held
# (its dotted frame alone changes about 200 pixels), and nothing of it stays after the release.
grab_screen before_band
X xdotool mousemove 40 430 mousedown 1
X xdotool mousemove 70 410 mousemove 120 370 mousemove 150 340
wait_idle "$APP_PID"
wait_for '[ "$(changed_now before_band 40 340 111 91)" -ge 150 ]' 50 &&
  pass "the selection rectangle shows while selecting with the mouse" ||
  fail "no selection rectangle while selecting: $(changed_now before_band 40 340 111 91) pixels changed"
X xdotool mouseup 1
wait_idle "$APP_PID"
wait_for '[ "$(changed_now before_band 40 340 111 91)" -le 5 ]' 50 && pass "the rectangle goes with the release" ||
  fail "the rectangle stays after the release"

# A press on proj's name and a move with the button held drag it: its picture, faded at the
# edges, follows the pointer over the empty part of the tree. Escape cancels the drag, the
# picture goes and proj stays where it is.
read -r PX PY < <(row_point 5) || fail "proj is not shown"
grab_screen before_drag
X xdotool mousemove "$PX" "$PY" mousedown 1
wait_idle "$APP_PID"
# One move at a time: the display merges moves that queue up, and the drag starts with the
# first one past the threshold and follows the later ones.
for at in "$((PX + 6)) $((PY + 6))" "90 380" "100 400"; do
  X xdotool mousemove ${at% *} ${at#* }
  wait_idle "$APP_PID"
done
wait_for '[ "$(changed_now before_drag 60 390 80 20)" -ge 30 ]' 50 &&
  pass "the dragged row's image shows under the pointer" ||
  fail "no image under the drag: $(changed_now before_drag 60 390 80 20) pixels changed near the pointer;" \
    "$(changed_now before_drag 0 0 1024 768) on the screen"
X xdotool key Escape
X xdotool mouseup 1
wait_idle "$APP_PID"
wait_for '[ "$(changed_now before_drag 60 390 80 20)" -le 5 ]' 50 && pass "the image goes when the drag ends" ||
  fail "the drag image stays after the drag"
[ -d "$HOME/proj" ] && [ -f "$HOME/proj/c.html" ] || fail "the cancelled drag moved proj"

# Panning needs a tree taller than its panel: proj opened on 40 more files. A middle click
# shows the panning marker at the click, a second one ends panning and takes it away.
for i in $(seq -w 1 40); do : >"$HOME/proj/f$i.txt"; done
# proj is still the focused row after the drag: a click on it now would be a slow second
# click (a rename). Home is clicked first.
click_row 1
wait_idle "$APP_PID"
e2e_pause 1
open_row 5 27 || fail "proj did not open on its files: $(row_count) rows"
wait_idle "$APP_PID"
grab_screen before_pan
X xdotool mousemove 100 300 click 2
wait_idle "$APP_PID"
wait_for '[ "$(changed_now before_pan 84 284 32 32)" -ge 40 ]' 50 && pass "a middle click shows the panning marker" ||
  fail "no panning marker: $(changed_now before_pan 84 284 32 32) pixels changed"
X xdotool click 2
wait_idle "$APP_PID"
wait_for '[ "$(changed_now before_pan 84 284 32 32)" -le 5 ]' 50 && pass "a second middle click ends panning" ||
  fail "the panning marker stays"

focus "$WID"
wait_idle "$APP_PID"
close_and_wait "$WID" "$APP_PID"
e2e_finish
