#!/usr/bin/env bash
# End-to-end test of a pick list in one of the program's dialogs, on a virtual X display
# with a window manager and real X input.
#
#   scripts/e2e-app-droplist.sh path/to/kelvora
#
# With two documents open, "Сервис" > "Сравнение файлов..." shows the dialog whose first
# field picks one of them. F4 in that field drops its list down (one more window of the
# program shows). A click on an empty part of the dialog closes it; the field keeps its
# text and the dialog stays. F4 opens the list again, and another program's window is
# activated: the list closes too, and nothing of it stays above the other window. Exits 77
# (skipped) when a tool is missing.
set -uo pipefail

KELVORA=$(realpath "${1:?usage: e2e-app-droplist.sh path/to/kelvora}")
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-app-droplist
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool python3 openbox xprop xwd

start_display
[ "$HAVE_WM" = 1 ] || die "no window manager: the activation of another window cannot be checked"
private_home
printf 'one\ntwo\n' >"$WORK/site/a.txt"
printf 'three\nfour\n' >"$WORK/site/b.txt"

# The program's shown windows (its main window, dialogs and popups).
shown_windows() { X xdotool search --onlyvisible --class kelvora 2>/dev/null | wc -l; }

start_main_window "$WORK/site/a.txt" "$WORK/site/b.txt"
POS=""
wait_for 'POS=$(menu_caption "$WID" 6); [ -n "$POS" ]' 100 || die "the menu bar's captions were not found"
read -r MX MY <<<"$POS"

# "Сервис" (the sixth caption), its eleventh item.
before=$(shown_windows)
X xdotool mousemove --window "$WID" "$MX" "$MY" click 1
wait_for '[ "$(shown_windows)" -gt "$before" ]' 50 || die "the menu \"Сервис\" did not drop down"
X xdotool key --delay 60 Down Down Down Down Down Down Down Down Down Down Down Return
DWID=$(dialog "Сравнение файлов")
[ -n "$DWID" ] || die "no window titled \"Сравнение файлов\""
wait_for '[ "$(X xdotool getactivewindow 2>/dev/null)" = "$DWID" ]' 50 || focus "$DWID"
wait_idle "$APP_PID"

# The dialog's window holds the frame the program draws: its client area (420 x 224) lies
# inside the border and below the caption. CX, CY: a client point's offset in the window.
read -r DW DH < <(X xdotool getwindowgeometry --shell "$DWID" | awk -F= '/^WIDTH=/{w=$2}/^HEIGHT=/{h=$2}END{print w, h}')
CX=$(((DW - 420) / 2))
CY=$((DH - 224 - CX))
((CX >= 0 && CY >= 0)) || die "the dialog is ${DW}x${DH}, smaller than its client area"

# drop_down: the first field (at 12,30, 366 x 21) clicked into, then F4; true once the list shows.
drop_down() {
  local before
  before=$(shown_windows)
  X xdotool mousemove --window "$DWID" $((CX + 100)) $((CY + 40)) click 1
  wait_idle "$APP_PID"
  X xdotool key F4
  wait_for '[ "$(shown_windows)" -gt "$before" ]' 50 && CLOSED=$before
}

CLOSED=0
if drop_down; then
  pass "F4 in the dialog's pick field drops its list down"
  # The dialog's top right corner holds nothing (the labels end at 372, the buttons start
  # lower down).
  X xdotool mousemove --window "$DWID" $((CX + 405)) $((CY + 12)) click 1
  wait_for '[ "$(shown_windows)" -le "$CLOSED" ]' 50 && pass "a click on the dialog's empty area closed the list" ||
    fail "the list stayed open after a click on the dialog's empty area"
  [ -n "$(window_titled "Сравнение файлов")" ] && pass "the dialog stays" || fail "the click closed the dialog"
else
  fail "F4 in the dialog's pick field showed no list"
fi

python3 "$E2E_HERE/x-plain-window.py" "peer window" 600 450 >"$WORK/peer.out" 2>&1 &
PEER_PID=$!
APP_PIDS+=("$PEER_PID")
wait_for 'grep -q ready "$WORK/peer.out"' 50 || die "the other program's window did not show"
PEER=$(dialog "peer window")
[ -n "$PEER" ] || die "the other program's window has no title"
focus "$DWID"
wait_idle "$APP_PID"

if drop_down; then
  focus "$PEER"
  wait_for '[ "$(shown_windows)" -le "$CLOSED" ]' 50 && pass "activating another program's window closed the list" ||
    fail "the list stayed open over another program's window"
else
  fail "F4 showed no list the second time"
fi

kill "$PEER_PID" 2>/dev/null
focus "$DWID"
X xdotool key Escape
wait_for '[ -z "$(window_titled "Сравнение файлов")" ]' 50 || fail "Escape did not close the dialog"
wait_idle "$APP_PID"
close_and_wait "$WID" "$APP_PID"
e2e_finish
