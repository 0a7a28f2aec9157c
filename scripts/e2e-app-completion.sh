#!/usr/bin/env bash
# End-to-end test of the completion list in the program's main window, on a virtual X display
# with a window manager (openbox) and real X input.
#
#   scripts/e2e-app-completion.sh path/to/kelvora
#
# With a private home the program opens a text file; on a new last line " al" and Ctrl+Space
# open the completion list: a mapped override-redirect window of its own, while the X focus
# stays with the main window. Enter puts its first entry ("alarm()") in, the list goes, Ctrl+S
# saves and the file is compared. A second list is closed with Escape (its window unmapped) and
# the keys go to the document again. All the while the window manager's active window
# (_NET_ACTIVE_WINDOW) stays the main window: the list takes the keys inside the program only.
# Every wait is for a condition with a deadline. Exits 77 (skipped) when a tool is missing.
set -uo pipefail

KELVORA=$(realpath "${1:?usage: e2e-app-completion.sh path/to/kelvora}")
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-app-completion
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool xprop xwininfo python3 openbox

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

# ---- Ctrl+Space at the end of " al" -----------------------------------------------------------
[ -z "$(list_window)" ] || fail "a list shows before Ctrl+Space"
X xdotool key ctrl+End
X xdotool type --delay 40 ' al'
wait_idle "$APP_PID"
X xdotool key ctrl+space
LIST=""
wait_for 'LIST=$(list_window); [ -n "$LIST" ]' 50 && pass "Ctrl+Space opened the list, a mapped override-redirect window" ||
  die "Ctrl+Space opened no list window"
[ "$(x_focus)" = "$WID" ] && pass "the X focus stays with the main window" || fail "X focus on $(x_focus)"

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

# ---- Escape closes a list -------------------------------------------------------------------------
# (The caret stands between the accepted function's parentheses: End leaves them.)
X xdotool key End
X xdotool type --delay 40 ' al'
wait_idle "$APP_PID"
X xdotool key ctrl+space
LIST=""
wait_for 'LIST=$(list_window); [ -n "$LIST" ]' 50 || fail "the second Ctrl+Space opened no list"
wait_idle "$APP_PID"
X xdotool key Escape
[ -n "$LIST" ] && { wait_for 'unmapped "$LIST"' 50 && pass "Escape closed the list: its window is unmapped" ||
  fail "the list window is still shown after Escape"; }
wait_idle "$APP_PID"
X xdotool type --delay 40 'x'
wait_idle "$APP_PID"
X xdotool key ctrl+s
printf 'alpha beta\nalphabet gamma\nalpine\n alarm() alx' >"$WORK/expected"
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
