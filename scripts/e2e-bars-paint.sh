#!/usr/bin/env bash
# End-to-end test of the host's status bar, on a virtual X display with a window manager
# (openbox) and real X input.
#
#   scripts/e2e-bars-paint.sh path/to/program
#
# Typing moves the caret panel; Insert flips INS/OVR; Caps Lock toggled while another
# program has the focus lights CAPS (the lock state comes from the X server, not from the
# keys this program sees); hovering over the menu bar, and selecting a menu item, put
# their hints into the hint panel; dragging the size grip in the bar's corner resizes the
# window. Every wait is for a
# condition with a deadline. Exits 77 (skipped) when a tool it needs is missing.
set -uo pipefail

KELVORA=${1:?usage: e2e-bars-paint.sh path/to/program}
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-bars-paint
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool xprop xwininfo xwd python3 openbox xmessage

# The status bar's last report: "statusbar operation=[..] caret=[..] insert=[..] ...
# caps=C num=N rect=L,T,R,B style=S".
sb() { grep '^statusbar ' "$WORK/out" | tail -n 1; }
panel() { sb | sed -n "s/.* $1=\[\([^]]*\)\].*/\1/p"; }
field() { sb | tr ' ' '\n' | grep "^$1=" | cut -d= -f2; }
win_size() { xwininfo -id "$WID" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}'; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

start_display
[ "$HAVE_WM" = 1 ] || die "the status bar checks need the window manager"
printf 'hello\n' >"$WORK/doc.txt"
start_app "$WORK/out" "$WORK/err" "$WORK/doc.txt"
WID=$(wait_window "Kelvora.*")
[ -n "$WID" ] || die "no visible Kelvora window"
focus "$WID"
wait_for '[ -n "$(sb)" ]' 50 || die "no status bar report"
pass "the status bar reports: $(sb)"

# ---- typing moves the caret panel --------------------------------------------------------------
X xdotool key ctrl+Home
wait_for '[ "$(panel caret)" = "Ln 1, Col 1" ]' 50 || fail "caret panel at the start: $(sb)"
X xdotool type --delay 40 'ab'
wait_for '[ "$(panel caret)" = "Ln 1, Col 3" ]' 50 && pass "typing moved the caret panel to $(panel caret)" ||
  fail "caret panel after typing: $(sb)"
wait_for '[ "$(panel modified)" = "Modified" ]' 50 && pass "the modified panel shows" || fail "modified: $(sb)"

# ---- Insert flips INS/OVR ----------------------------------------------------------------------
[ "$(panel insert)" = INS ] || fail "insert mode at the start: $(sb)"
X xdotool key Insert
wait_for '[ "$(panel insert)" = OVR ]' 50 && pass "Insert switched to OVR" || fail "after Insert: $(sb)"
X xdotool key Insert
wait_for '[ "$(panel insert)" = INS ]' 50 && pass "Insert switched back to INS" || fail "after Insert again: $(sb)"

# ---- Caps Lock toggled in another program lights CAPS -------------------------------------------
[ "$(field caps)" = 0 ] || fail "Caps Lock on at the start: $(sb)"
xmessage -geometry "200x80+600+500" "other" >/dev/null 2>&1 &
APP_PIDS+=("$!")
OTHER=$(wait_window "xmessage")
if [ -z "$OTHER" ]; then
  fail "no other window to focus"
else
  focus "$OTHER"
  T0=$(now_ms)
  X xdotool key Caps_Lock
  if wait_for '[ "$(field caps)" = 1 ]' 50; then
    T1=$(now_ms)
    # What shows the lock state is read from the server is that CAPS lit while the other
    # program still had the focus: how soon it lit is the machine's load as much as ours
    # (a one-second limit failed at 1084 ms on a busy machine), so the time is only told.
    if [ "$(X xdotool getactivewindow 2>/dev/null)" = "$OTHER" ]; then
      pass "Caps Lock toggled in another program lit CAPS while that program kept the focus (after $((T1 - T0)) ms)"
    else
      fail "CAPS lit, but the other program no longer has the focus: the keys may have reached us"
    fi
  else
    fail "CAPS not lit after Caps Lock in another program: $(sb)"
  fi
  X xdotool key Caps_Lock
  wait_for '[ "$(field caps)" = 0 ]' 50 && pass "and went off again" || fail "CAPS after the second Caps Lock: $(sb)"
  X xdotool windowkill "$OTHER" >/dev/null 2>&1
fi
focus "$WID"

# ---- the menu bar's hint reaches the hint panel --------------------------------------------------
# Beside the File menu's caption, on the menu bar (the geometry report's file=L,T,R,B).
read -r ML MT MR MB < <(last_report geometry | tr ' ' '\n' | grep '^file=' | cut -d= -f2 | tr ',' ' ')
X xdotool mousemove "$((MR + 200))" "$(((MT + MB) / 2))"
X xdotool mousemove "$((MR + 201))" "$(((MT + MB) / 2 + 1))"
wait_for 'panel hint | grep -q "The menus"' 50 && pass "hovering over the menu bar showed its hint: $(panel hint)" ||
  fail "hint panel: $(sb)"

# A menu item's hint while it is selected; gone when the menu closes.
X xdotool key alt+f
# Opened by the keyboard: its first entry, About, is selected.
wait_for 'panel hint | grep -q "version"' 50 && pass "the selected menu item's hint shows: $(panel hint)" ||
  fail "hint panel with the File menu open: $(sb)"
X xdotool key Escape
wait_for '[ -z "$(panel hint)" ]' 50 && pass "and goes when the menu closes" || fail "hint after closing the menu: $(sb)"
X xdotool key Escape

# ---- dragging the size grip resizes the window ----------------------------------------------------
read -r W0 H0 < <(win_size)
read -r L T R B < <(field rect | tr ',' ' ')
X xdotool mousemove "$((R - 4))" "$((B - 4))" mousedown 1
X xdotool mousemove "$((R + 20))" "$((B + 10))"
X xdotool mousemove "$((R + 60))" "$((B + 40))"
X xdotool mousemove "$((R + 61))" "$((B + 41))"
X xdotool mouseup 1
bigger() { read -r w h < <(win_size); [ "$w" -gt "$((W0 + 30))" ] && [ "$h" -gt "$((H0 + 20))" ]; }
wait_for bigger 50 && pass "dragging the size grip resized the window from ${W0}x${H0} to $(win_size | tr ' ' x)" ||
  fail "window after the grip drag: $(win_size | tr ' ' x), was ${W0}x${H0}; $(sb)"
wait_for '[ "$(field rect | cut -d, -f3)" -gt "$R" ]' 50 && pass "the status bar followed the new width" ||
  fail "status bar after the resize: $(sb)"

# ---- Office11: the docked toolbar and the status bar take the scheme's colours ---------------------
bars() { grep '^bars ' "$WORK/out" | tail -n 1; }
bfield() { bars | tr ' ' '\n' | grep "^$1=" | cut -d= -f2; }
focus "$WID"
X xdotool key alt+v
# From the first entry down to Style, Right opens it on its first entry, down to Office11.
X xdotool key Down Down Right Down Down Down Down Return
wait_for '[ "$(bfield style)" = 4 ]' 50 || fail "View > Style > Office11: $(bars)"
wait_for '[ "$(field style)" = 3 ]' 50 && pass "the status bar follows the toolbars into Office11" ||
  fail "status bar style with Office11 toolbars: $(sb)"
# With the classic colours: the top dock runs from the button face to
# MixColors(face, window, 20) = F6F6F4 at its right end, and the status bar's top row is
# the toolbar gradient's light colour MixColors(face, window, 22) = F6F5F3.
read -r L T R B < <(field rect | tr ',' ' ')
read -r DL DT DR DB < <(bfield standard | cut -d, -f3-6 | tr ',' ' ')
px() { python3 "$E2E_HERE/xwd-pixels.py" pixel "$WORK/office11.xwd" "$1" "$2" | tr a-f A-F; }
office11() {
  X xwd -root -silent >"$WORK/office11.xwd" 2>/dev/null &&
    [ "$(px "$((R - 2))" "$(((DT + DB) / 2))")" = F6F6F4 ] && [ "$(px "$(((L + R) / 2))" "$T")" = F6F5F3 ]
}
wait_for office11 50 && pass "Office11: the dock's light end F6F6F4 and the status bar's top row F6F5F3" ||
  fail "Office11 pixels: dock $(px "$((R - 2))" "$(((DT + DB) / 2))"), status bar top $(px "$(((L + R) / 2))" "$T")"

e2e_finish
