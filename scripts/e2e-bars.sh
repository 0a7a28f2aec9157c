#!/usr/bin/env bash
# End-to-end test of the host's toolbars, on a virtual X display with a window manager
# (openbox) and real X input.
#
#   scripts/e2e-bars.sh path/to/kelvora
#
# Clicks Save on the Standard toolbar (the bytes reach the disk), hovers over a button
# (its raised edge is on the screen), drags the toolbar to the left dock and then off the
# docks (a new X window: a utility window transient for the form), sizes it (in whole
# buttons), clicks its Cut and types (the text reaches the editor: the toolbar never took
# the focus), raises another X client over the form (it covers the toolbar too),
# double-clicks its caption (docked again), closes it and brings it back from the View
# menu. Every wait is for a condition with a deadline. Exits 77 (skipped) when a tool it
# needs is missing.
set -uo pipefail

KELVORA=${1:?usage: e2e-bars.sh path/to/kelvora}
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-bars
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool xprop xwininfo xwd python3 openbox xmessage

# The toolbars' last report: "bars standard=SIDE,SHOWN[,L,T,R,B] mode=... save=X,Y cut=X,Y
# grip=X,Y close=X,Y".
bars() { grep '^bars ' "$WORK/out" | tail -n 1; }
field() { bars | tr ' ' '\n' | grep "^$1=" | cut -d= -f2; }
side() { field standard | cut -d, -f1; }
shown() { field standard | cut -d, -f2; }
xy() { field "$1" | tr ',' ' '; }
last_edit() { grep '^edit ' "$WORK/out" | tail -n 1; }

start_display
[ "$HAVE_WM" = 1 ] || die "the toolbar checks need the window manager"
printf 'hello\n' >"$WORK/doc.txt"
start_app "$WORK/out" "$WORK/err" "$WORK/doc.txt"
WID=$(wait_window "Kelvora.*")
[ -n "$WID" ] || die "no visible Kelvora window"
focus "$WID"
wait_for '[ "$(side)" = 2 ] && [ "$(field save)" != "-" ]' 50 || die "no Standard toolbar at the top: $(bars)"
pass "the Standard toolbar is docked at the top"

# ---- Save: the bytes reach the disk ------------------------------------------------------------
X xdotool key ctrl+End
X xdotool type --delay 40 'x'
wait_for 'last_edit | grep -q "x$"' 50 || fail "typing before saving: $(last_edit)"
read -r SX SY < <(xy save)
X xdotool mousemove "$SX" "$SY" click 1
wait_for 'grep -q "x" "$WORK/doc.txt"' 50 && pass "Save on the toolbar wrote the file" ||
  fail "the file after Save: $(od -c "$WORK/doc.txt" | head -n 2)"

# ---- hover: the button under the mouse is drawn raised ------------------------------------------
read -r CX CY < <(xy cut)
X xdotool mousemove "$CX" "$((CY + 1))"
X xdotool mousemove "$CX" "$CY"
# The raised edge: the button's top-left pixel (11 left, 10 up from its middle) is white.
hot() {
  X xwd -root -silent >"$WORK/screen.xwd" 2>/dev/null &&
    [ "$(python3 "$E2E_HERE/xwd-pixels.py" pixel "$WORK/screen.xwd" "$((CX - 11))" "$((CY - 11))" | tr A-F a-f)" = ffffff ]
}
wait_for hot 50 && pass "hovering raises the button" ||
  fail "no raised edge under the mouse: $(python3 "$E2E_HERE/xwd-pixels.py" pixel "$WORK/screen.xwd" "$((CX - 11))" "$((CY - 11))")"

# ---- drag to the left dock -----------------------------------------------------------------------
read -r FL FT FR FB < <(xwininfo -id "$WID" | awk '/Absolute upper-left X/{l=$4} /Absolute upper-left Y/{t=$4} /Width:/{w=$2} /Height:/{h=$2} END{print l, t, l+w, t+h}')
read -r GX GY < <(xy grip)
drag_grip "$GX" "$GY" "$((FL + 5))" "$(((FT + FB) / 2))" '[ "$(side)" = 1 ]'
wait_for '[ "$(side)" = 1 ]' 50 && pass "dragged to the left dock" || fail "after the drag to the left: $(bars)"

# ---- off the docks: a floating window of its own -------------------------------------------------
read -r GX GY < <(xy grip)
drag_grip "$GX" "$GY" "$(((FL + FR) / 2))" "$(((FT + FB) / 2))"
wait_for '[ "$(side)" = 0 ]' 50 && pass "dragged off the docks: floating" || fail "after the drag off the docks: $(bars)"
TB=$(wait_window "Standard")
if [ -z "$TB" ]; then
  fail "no X window for the floating toolbar"
else
  pass "the floating toolbar is an X window of its own"
  xprop -id "$TB" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_UTILITY && pass "it is a utility window" ||
    fail "its type: $(xprop -id "$TB" _NET_WM_WINDOW_TYPE)"
  xprop -id "$TB" WM_TRANSIENT_FOR | grep -qi "$(printf '0x%x' "$WID")" && pass "it is transient for the form" ||
    fail "transient for: $(xprop -id "$TB" WM_TRANSIENT_FOR), the form is $(printf '0x%x' "$WID")"
  xprop -id "$TB" WM_HINTS | grep -qi "input.*false" && pass "it never takes the focus (input false)" ||
    fail "its hints: $(xprop -id "$TB" WM_HINTS)"
fi

# ---- sizing in whole buttons ----------------------------------------------------------------------
tb_rect() { field standard | cut -d, -f3-6 | tr ',' ' '; }
read -r L T R B < <(tb_rect)
X xdotool mousemove "$((R - 1))" "$(((T + B) / 2))" mousedown 1
X xdotool mousemove "$((R - 40))" "$(((T + B) / 2))"
X xdotool mousemove "$((R - 41))" "$(((T + B) / 2))"
X xdotool mouseup 1
narrower() { read -r l t r b < <(tb_rect); [ "$((r - l))" -lt "$((R - L))" ]; }
if wait_for narrower 50; then
  read -r L2 T2 R2 B2 < <(tb_rect)
  # In item steps: the edge does not stay where the mouse let it go, and the buttons that
  # no longer fit went onto another line.
  [ "$R2" != "$((R - 41))" ] && [ "$((B2 - T2))" -gt "$((B - T))" ] &&
    pass "sizing went in item steps, onto more lines" || fail "sized to $((R2 - L2))x$((B2 - T2)) from $((R - L))x$((B - T))"
else
  fail "the toolbar did not get narrower: $(bars)"
fi

# ---- its Cut, then typing: the text reaches the editor --------------------------------------------
X xdotool key ctrl+a
read -r CX CY < <(xy cut)
X xdotool mousemove "$CX" "$CY" click 1
X xdotool type --delay 40 'q'
wait_for 'last_edit | grep -q "^edit 0: q$"' 50 && pass "Cut on the floating toolbar, then typing reached the editor" ||
  fail "after Cut and typing: $(last_edit)"

# ---- another program over the form covers the toolbar too -----------------------------------------
read -r L T R B < <(tb_rect)
xmessage -geometry "600x500+$((FL - 20))+$((FT - 20))" -bg '#00ff00' "over" >/dev/null 2>&1 &
APP_PIDS+=("$!")
OTHER=$(wait_window "xmessage")
covered() {
  X xwd -root -silent >"$WORK/screen.xwd" 2>/dev/null &&
    [ "$(python3 "$E2E_HERE/xwd-pixels.py" pixel "$WORK/screen.xwd" "$((L + 10))" "$((B - 5))" | tr A-F a-f)" = 00ff00 ]
}
[ -n "$OTHER" ] && wait_for covered 50 && pass "another program raised over the form covers the toolbar" ||
  fail "the toolbar stays above another program: pixel $(python3 "$E2E_HERE/xwd-pixels.py" pixel "$WORK/screen.xwd" "$((L + 10))" "$((B - 5))")"
[ -n "$OTHER" ] && X xdotool windowkill "$OTHER" >/dev/null 2>&1
focus "$WID"

# ---- a double click on its caption docks it again -------------------------------------------------
read -r GX GY < <(xy grip)
X xdotool mousemove "$GX" "$GY" click --repeat 2 --delay 80 1
wait_for '[ "$(side)" = 1 ]' 50 && pass "a double click on the caption docked it again (left)" ||
  fail "after the double click: $(bars)"

# ---- close it (float it, its close button), bring it back from View -------------------------------
read -r GX GY < <(xy grip)
X xdotool mousemove "$GX" "$GY" click --repeat 2 --delay 80 1
wait_for '[ "$(side)" = 0 ] && [ "$(field close)" != "-" ]' 50 || fail "a double click on the drag handle: $(bars)"
read -r XX XY < <(xy close)
X xdotool mousemove "$XX" "$XY" click 1
wait_for '[ "$(shown)" = 0 ]' 50 && pass "its close button hid it" || fail "after the close button: $(bars)"
focus "$WID"
X xdotool key alt+v
# Opened by the keyboard: its first entry, "Standard toolbar", is selected.
X xdotool key Return
wait_for '[ "$(shown)" = 1 ]' 50 && pass "View brought it back" || fail "after View > Standard toolbar: $(bars)"

# ---- closing: the text was changed, so the program asks; the test answers No --------------------
python3 "$E2E_HERE/x-close-window.py" "$WID" || fail "could not send the close request"
ASK=""
if wait_for 'ASK=$(X xdotool search --onlyvisible --name "^Kelvora$" 2>/dev/null | grep -vx "$WID" | tail -n 1); [ -n "$ASK" ]' 50; then
  focus "$ASK"
  X xdotool key n
else
  fail "no question about the changed document"
fi
if wait_for '! kill -0 "$APP_PID" 2>/dev/null' 100; then
  wait "$APP_PID"
  APP_PID=""
  pass "the program ended"
else
  fail "the program still runs 10 s after the close request"
fi
e2e_finish
