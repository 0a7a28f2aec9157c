#!/usr/bin/env bash
# End-to-end test of the completion list in the program's main window, on a virtual X display
# with a window manager (openbox) and real X input.
#
#   scripts/e2e-app-completion.sh path/to/kelvora
#
# With a private home the program opens a text file; on a new last line " al" and Ctrl+Space
# open the completion list: a mapped override-redirect window of its own right below the caret
# (where the selection from the caret to the line's start ends), while the X focus stays with
# the main window. Enter puts its first entry ("alarm()") in, the list goes, Ctrl+S saves and
# the file is compared. In a second list a letter typed narrows it to one entry (its other rows
# go blank) and Enter puts that one in. A third list is closed with Escape (its window
# unmapped) and the keys go to the document again. All the while the window manager's active window
# (_NET_ACTIVE_WINDOW) stays the main window: the list takes the keys inside the program only.
# Every wait is for a condition with a deadline. Exits 77 (skipped) when a tool is missing.
set -uo pipefail

KELVORA=$(realpath "${1:?usage: e2e-app-completion.sh path/to/kelvora}")
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-app-completion
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool xprop xwininfo xwd python3 openbox
PY=$(python3 -c 'import sys; print(sys.executable)')
PIX="$E2E_HERE/xwd-pixels.py"

start_display
[ "$HAVE_WM" = 1 ] || die "no window manager: _NET_ACTIVE_WINDOW cannot be checked"
private_home
DOC="$WORK/site/words.txt"
printf 'alpha beta\nalphabet gamma\nalpine\n' >"$DOC"
start_main_window "$DOC"

# The window manager's active window, as the root window says it (hex id), and every change
# of it from now on.
active_window() { X xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | awk '{print $NF}'; }
ACTIVE0=$(active_window)
[ "$((ACTIVE0))" = "$WID" ] || fail "the program's window is not the active one: $ACTIVE0 (window $WID)"
xprop -root -spy _NET_ACTIVE_WINDOW >"$WORK/active.log" 2>/dev/null &
APP_PIDS+=("$!")
wait_for '[ -s "$WORK/active.log" ]' 50 || fail "xprop -spy reported nothing"
x_focus() { X xdotool getwindowfocus 2>/dev/null; }
# The mapped override-redirect window of the program taller than a line (the list); empty
# when none.
list_window() {
  local id info
  for id in $(X xwininfo -root -children 2>/dev/null | awk '/"kelvora"/ { print $1 }'); do
    info=$(X xwininfo -id "$id" 2>/dev/null) || continue
    [[ $info == *"Map State: IsViewable"* ]] && [[ $info == *"Override Redirect State: yes"* ]] &&
      awk '/^ *Height:/ { exit !($NF > 40) }' <<<"$info" && { echo "$id"; return 0; }
  done
  return 0
}
unmapped() { X xwininfo -id "$1" 2>/dev/null | grep -q "Map State: IsUnMapped"; }
# The document's text on the screen, right of its gutter (the program's first window on a
# fresh home): the only place the selection's colour shows.
EDIT_TEXT=(262 97 570 295)
# How many dark pixels the list window $1 shows below its first row (the other entries' text;
# the rows are 14 pixels high, the scroll bar at the right edge is left out).
list_ink() {
  local w h
  read -r w h < <(X xwininfo -id "$1" | awk '/^ *Width:/ {w = $NF} /^ *Height:/ {print w, $NF}')
  X xwd -silent -id "$1" -out "$WORK/list.xwd" && "$PY" "$PIX" darkcount "$WORK/list.xwd" 2 18 $((w - 24)) $((h - 20))
}

# ---- Ctrl+Space at the end of " al" -----------------------------------------------------------
[ -z "$(list_window)" ] || fail "a list shows before Ctrl+Space"
X xdotool key ctrl+End
X xdotool type --delay 40 ' al'
wait_idle "$APP_PID"
# Where the caret is on the screen: the selection from it back to the line's start ends at
# the caret and is as tall as the line.
X xdotool key shift+Home
wait_idle "$APP_PID"
X xwd -silent -root -out "$WORK/caret.xwd"
read -r SX SY SW SH < <("$PY" "$PIX" box "$WORK/caret.xwd" 0A246A "${EDIT_TEXT[@]}")
X xdotool key End
wait_idle "$APP_PID"
X xdotool key ctrl+space
LIST=""
wait_for 'LIST=$(list_window); [ -n "$LIST" ]' 50 && pass "Ctrl+Space opened the list, a mapped override-redirect window" ||
  die "Ctrl+Space opened no list window"
[ "$(x_focus)" = "$WID" ] && pass "the X focus stays with the main window" || fail "X focus on $(x_focus)"
# Right below the caret: its left edge where the caret is, its top where the caret's line ends.
read -r LX LY < <(X xwininfo -id "$LIST" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {print x, $NF}')
[ -n "${SX:-}" ] && [ "$LX" = "$((SX + SW))" ] && [ "$LY" = "$((SY + SH))" ] && pass "the list opened right below the caret" ||
  fail "the list at $LX,$LY; the selection up to the caret at ${SX:-?},${SY:-?} size ${SW:-?}x${SH:-?}"

# ---- Enter accepts the selected entry ----------------------------------------------------------------
wait_idle "$APP_PID"
X xdotool key Return
wait_for 'unmapped "$LIST"' 50 && pass "the list window is unmapped after Enter" ||
  fail "the list window is still shown after Enter"
wait_idle "$APP_PID"
X xdotool key ctrl+s
printf 'alpha beta\nalphabet gamma\nalpine\n alarm()' >"$WORK/expected"
wait_for 'cmp -s "$DOC" "$WORK/expected"' 50 && pass "Enter put the first entry in: the saved document holds \"alarm()\"" ||
  fail "saved: $(od -c "$DOC" | tail -n 3)"

# ---- typing narrows the list; Enter accepts the one entry left ------------------------------------------
# (The caret stands between the accepted function's parentheses: End leaves them.)
# list_after_al WHICH: " al" typed at the line's end and Ctrl+Space; LIST is the list's window.
list_after_al() {
  X xdotool key End
  X xdotool type --delay 40 ' al'
  wait_idle "$APP_PID"
  X xdotool key ctrl+space
  LIST=""
  wait_for 'LIST=$(list_window); [ -n "$LIST" ]' 50 || fail "the $1 Ctrl+Space opened no list"
  wait_idle "$APP_PID"
}
list_after_al second
INK0=$(list_ink "$LIST")
X xdotool type --delay 60 'i'
wait_idle "$APP_PID"
INK1=$(list_ink "$LIST")
# " al" lists "alarm" and "ALIAS": " ali" leaves the second alone, in the first row.
[ -n "$(list_window)" ] && [ "$INK0" -gt 20 ] && [ "$INK1" = 0 ] && pass "typing narrowed the open list to one entry" ||
  fail "the list after typing: $( [ -n "$(list_window)" ] && echo shown || echo gone), below its first row $INK0 dark pixels then $INK1"
X xdotool key Return
wait_for 'unmapped "$LIST"' 50 || fail "the narrowed list is still shown after Enter"
wait_idle "$APP_PID"
X xdotool key ctrl+s
printf 'alpha beta\nalphabet gamma\nalpine\n alarm() ALIAS' >"$WORK/expected"
wait_for 'cmp -s "$DOC" "$WORK/expected"' 50 && pass "Enter put the one entry left in: the saved document holds \"ALIAS\"" ||
  fail "saved: $(od -c "$DOC" | tail -n 3)"

# ---- Escape closes a list -------------------------------------------------------------------------
list_after_al third
X xdotool key Escape
[ -n "$LIST" ] && { wait_for 'unmapped "$LIST"' 50 && pass "Escape closed the list: its window is unmapped" ||
  fail "the list window is still shown after Escape"; }
wait_idle "$APP_PID"
X xdotool type --delay 40 'x'
wait_idle "$APP_PID"
X xdotool key ctrl+s
printf 'alpha beta\nalphabet gamma\nalpine\n alarm() ALIAS alx' >"$WORK/expected"
wait_for 'cmp -s "$DOC" "$WORK/expected"' 50 && pass "the keys go to the document again" ||
  fail "saved after Escape and x: $(od -c "$DOC" | tail -n 3)"

# ---- the window manager's active window never changed ----------------------------------------------
[ "$(active_window)" = "$ACTIVE0" ] || fail "active window now $(active_window), was $ACTIVE0"
CHANGES=$(awk '{print $NF}' "$WORK/active.log" | sort -u)
[ "$CHANGES" = "$ACTIVE0" ] && pass "_NET_ACTIVE_WINDOW stayed the main window throughout" ||
  fail "_NET_ACTIVE_WINDOW took the values: $(echo $CHANGES)"

wait_idle "$APP_PID"
close_and_wait "$WID" "$APP_PID"
e2e_finish
