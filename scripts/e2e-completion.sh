#!/usr/bin/env bash
# End-to-end test of the completion list, on a virtual X display with a window manager
# and real X input.
#
#   scripts/e2e-completion.sh path/to/kelvora
#
# Opens a file and, on its last line, types the start of a word and Ctrl+Space: the list
# of the document's words must appear as an override-redirect window right below the
# caret (the program reports where it put it and where the caret is; the X server is
# asked what it shows). Typing narrows the list, Enter puts the one word left in, Ctrl+S
# saves and the file is compared. A second list is closed with Escape. All the while the
# window manager's active window (_NET_ACTIVE_WINDOW) must stay the program's window and
# the X focus with it: the list takes the keys inside the program only. Every wait is for
# a condition with a deadline. Exits 77 (skipped) when a tool it needs is missing.
set -uo pipefail

KELVORA=${1:?usage: e2e-completion.sh path/to/kelvora}
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-completion
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool xprop xwininfo python3

start_display
[ "$HAVE_WM" = 1 ] || note "no window manager: _NET_ACTIVE_WINDOW is not checked"

DOC="$WORK/words.txt"
printf 'alpha beta\nalphabet gamma\nalpine\n' >"$DOC"
start_app "$WORK/out" "$WORK/err" "$DOC"
WID=$(wait_window Kelvora)
[ -n "$WID" ] || die "no visible Kelvora window"
focus "$WID"

# The window manager's active window, as the root window says it (hex id), and every
# change of it from now on.
active_window() { X xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | awk '{print $NF}'; }
if [ "$HAVE_WM" = 1 ]; then
  ACTIVE0=$(active_window)
  [ "$((ACTIVE0))" = "$WID" ] || fail "the program's window is not the active one: $ACTIVE0 (window $WID)"
  xprop -root -spy _NET_ACTIVE_WINDOW >"$WORK/active.log" 2>/dev/null &
  SPY_PID=$!
  APP_PIDS+=("$SPY_PID")
  wait_for '[ -s "$WORK/active.log" ]' 50 || fail "xprop -spy reported nothing"
fi
x_focus() { X xdotool getwindowfocus 2>/dev/null; }

# The list window the program reported last: "completion shown N items at X,Y size WxH
# caret CX,CY line_height LH".
read_shown() {
  read -r _ _ ITEMS _ _ POS _ SIZE _ CARET _ LH < <(last_report completion | grep ' shown ')
  IFS=, read -r LX LY <<<"$POS"
  IFS=x read -r LW LH_ <<<"$SIZE"
  IFS=, read -r CX CY <<<"$CARET"
}
# The X window at that geometry, as xwininfo lists the root's children ("WxH+X+Y").
list_window() {
  X xwininfo -root -children 2>/dev/null | awk -v g=" ${LW}x${LH_}+${LX}+${LY} " 'index($0, g) {print $1}' | tail -n 1
}
shown_count() { grep -c '^completion shown ' "$WORK/out"; }

# ---- Ctrl+Space at the end of " al" -----------------------------------------------------------
X xdotool key ctrl+End
X xdotool type --delay 40 ' al'
wait_for 'last_report edit | grep -q "^edit 3:  al$"' 50 || fail "typing: $(last_report edit)"
X xdotool key ctrl+space
wait_for '[ "$(shown_count)" = 1 ]' 50 || die "Ctrl+Space opened no list"
read_shown
[ "$ITEMS" = 6 ] && pass "the list holds the document's six words" || fail "items: $ITEMS"
# Right below the caret: its left edge at the caret, its top one line lower.
[ "$LX" = "$CX" ] && [ "$LY" = "$((CY + LH))" ] && pass "the list opened right below the caret" ||
  fail "list at $LX,$LY, caret at $CX,$CY (line height $LH)"
LIST=""
wait_for 'LIST=$(list_window); [ -n "$LIST" ]' 50 || fail "no X window at ${LW}x${LH_}+${LX}+${LY}"
if [ -n "$LIST" ]; then
  INFO=$(X xwininfo -id "$LIST" 2>/dev/null)
  grep -q 'Override Redirect State: yes' <<<"$INFO" && grep -q 'Map State: IsViewable' <<<"$INFO" &&
    pass "the list is a mapped override-redirect window at the reported place" ||
    fail "the list window: $(grep -E 'Override|Map State' <<<"$INFO" | tr '\n' ' ')"
fi
[ "$(x_focus)" = "$WID" ] && pass "the X focus stays with the program's window" || fail "X focus on $(x_focus)"

# ---- typing narrows the list; Enter accepts the one word left --------------------------------------
X xdotool type --delay 60 'phab'
wait_for 'last_report edit | grep -q "^edit 3:  alphab$"' 50 || fail "typing into the open list: $(last_report edit)"
[ -n "$LIST" ] && { X xwininfo -id "$LIST" 2>/dev/null | grep -q 'Map State: IsViewable' || fail "the list closed while typing"; }
X xdotool key Return
wait_for 'last_report completion | grep -q "^completion accepted alphabet$"' 50 &&
  pass "typing narrowed the list to one word and Enter put it in" || fail "after Enter: $(last_report completion)"
[ -n "$LIST" ] && { wait_for 'X xwininfo -id "$LIST" 2>/dev/null | grep -q "Map State: IsUnMapped"' 50 ||
  fail "the list window is still shown after Enter"; }
X xdotool key ctrl+s
wait_for 'grep -q "^saved " "$WORK/out"' 50 || fail "Ctrl+S did not save"
printf 'alpha beta\nalphabet gamma\nalpine\n alphabet' >"$WORK/expected"
wait_for 'cmp -s "$DOC" "$WORK/expected"' 50 && pass "the saved document holds the accepted word" ||
  fail "saved: $(od -c "$DOC" | head -n 5)"

# ---- Escape closes a list -------------------------------------------------------------------------
X xdotool type --delay 40 ' g'
X xdotool key ctrl+space
wait_for '[ "$(shown_count)" = 2 ]' 50 || fail "the second Ctrl+Space opened no list"
read_shown
LIST=""
wait_for 'LIST=$(list_window); [ -n "$LIST" ]' 50 || fail "no X window for the second list"
X xdotool key Escape
wait_for 'last_report completion | grep -q "^completion closed$"' 50 && pass "Escape closed the list" ||
  fail "after Escape: $(last_report completion)"
[ -n "$LIST" ] && { wait_for 'X xwininfo -id "$LIST" 2>/dev/null | grep -q "Map State: IsUnMapped"' 50 &&
  pass "the list window is unmapped after Escape" || fail "the list window is still shown after Escape"; }
X xdotool type --delay 40 'x'
wait_for 'last_report edit | grep -q "^edit 3:  alphabet gx$"' 50 && pass "the keys go to the document again" ||
  fail "typing after Escape: $(last_report edit)"

# ---- the window manager's active window never changed ----------------------------------------------
if [ "$HAVE_WM" = 1 ]; then
  [ "$(active_window)" = "$ACTIVE0" ] || fail "active window now $(active_window), was $ACTIVE0"
  CHANGES=$(awk '{print $NF}' "$WORK/active.log" | sort -u)
  [ "$CHANGES" = "$ACTIVE0" ] && pass "_NET_ACTIVE_WINDOW stayed the program's window throughout" ||
    fail "_NET_ACTIVE_WINDOW took the values: $(echo $CHANGES)"
fi

# Saved, so closing asks nothing.
X xdotool key ctrl+s
wait_for '[ "$(grep -c "^saved " "$WORK/out")" = 2 ]' 50 || fail "the second Ctrl+S did not save"
close_and_wait "$WID" "$APP_PID"
e2e_finish
