#!/usr/bin/env bash
# End-to-end test of the host's main menu bar, context menu, hints and stored toolbar
# layout, on a virtual X display with a window manager (openbox) and real X input.
#
#   scripts/e2e-bars-menus.sh path/to/kelvora
#
# Opens menus by a click on a caption, moves between them by hovering, walks them with
# the keys (Alt, the arrows, Return, Esc, F10, Alt with a letter); saves with Ctrl+S in the
# editor; opens the editor's context menu with Shift+F10; waits for a toolbar button's
# hint (about a second); finds text with the Find box; floats the Standard toolbar and
# activates another X client (the toolbar hides, and comes back with the form); docks it on
# the left and starts the program again (it is still there). Every wait is for a condition
# with a deadline. Exits 77 (skipped) when a tool it needs is missing.
set -uo pipefail

KELVORA=${1:?usage: e2e-bars-menus.sh path/to/kelvora}
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-bars-menus
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool xprop xwininfo python3 openbox xmessage

# The stored layout goes to a home of the test's own.
export HOME="$WORK/home"
export XDG_CONFIG_HOME="$HOME/.config"
mkdir -p "$XDG_CONFIG_HOME"

# The toolbars' last report: "bars standard=SIDE,SHOWN[,L,T,R,B] ... menu=OPEN sel=SELECTED
# popup=0|1 hint=0|1 find=X,Y main=File:X,Y|Edit:X,Y|...".
bars() { grep '^bars ' "$OUT" | tail -n 1; }
field() { bars | tr ' ' '\n' | grep "^$1=" | cut -d= -f2; }
side() { field standard | cut -d, -f1; }
xy() { field "$1" | tr ',' ' '; }
caption_xy() { field main | tr '|' '\n' | grep "^$1:" | cut -d: -f2 | tr ',' ' '; }
menu_is() { [ "$(field menu)" = "$1" ] && [ "$(field sel)" = "$2" ]; }
expect_menu() { # OPEN SELECTED WHAT
  wait_for "menu_is '$1' '$2'" 50 && pass "$3" || fail "$3: menu=$(field menu) sel=$(field sel)"
}
ms() { echo $(($(date +%s%N) / 1000000)); }

start_display
[ "$HAVE_WM" = 1 ] || die "the menu checks need the window manager"
printf 'hello\nLine 5 here\n' >"$WORK/doc.txt"
OUT="$WORK/out"
start_app "$OUT" "$WORK/err" "$WORK/doc.txt"
WID=$(wait_window "Kelvora.*")
[ -n "$WID" ] || die "no visible Kelvora window"
focus "$WID"
wait_for '[ -n "$(caption_xy File)" ] && [ "$(field save)" != "-" ]' 50 || die "no main menu bar: $(bars)"
pass "the main menu bar shows File, Edit, View and Documents: $(field main)"

# ---- menus by click and by hovering ------------------------------------------------------------
read -r X1 Y1 < <(caption_xy File)
X xdotool mousemove "$X1" "$Y1" click 1
expect_menu File - "a click on File opens its menu"
# Hovering over the open menu's first entry (below the caption) selects it.
X xdotool mousemove "$X1" "$((Y1 + 20))"
X xdotool mousemove "$((X1 + 1))" "$((Y1 + 21))"
wait_for '[ "$(field menu)" = File ] && [ "$(field sel)" = About... ]' 50 && pass "hovering selects About... in the open menu" ||
  fail "hovering over the File menu: menu=$(field menu) sel=$(field sel)"
X xdotool key Escape
X xdotool key Escape
wait_for '[ "$(field menu)" = - ] && [ "$(field sel)" = - ]' 50 && pass "Esc closed the menu, Esc again left the bar" ||
  fail "after Esc Esc: menu=$(field menu) sel=$(field sel)"

# ---- menus by the keyboard ---------------------------------------------------------------------
X xdotool mousemove "$X1" "$((Y1 + 200))"
focus "$WID"
X xdotool key alt
expect_menu - File "Alt alone selects File on the menu bar"
X xdotool key Right
expect_menu - Edit "Right goes to Edit"
X xdotool key Down
expect_menu Edit Cut "Down opens Edit on its first entry"
X xdotool key Down
expect_menu Edit Copy "Down goes to the next entry"
X xdotool key Escape
expect_menu - Edit "Esc closes one level: Edit stays selected on the bar"
X xdotool key Escape
expect_menu - - "Esc again leaves the menu bar"
X xdotool key F10
expect_menu - File "F10 selects File"
X xdotool key Return
expect_menu File About... "Return opens File on its first entry"
X xdotool key Escape Escape
wait_for 'menu_is - -' 50 || fail "the menus stayed: $(bars)"
X xdotool key alt+f
expect_menu File About... "Alt+F opens File on About"
X xdotool key Return
ABOUT=""
if wait_for 'ABOUT=$(windows_named "About Kelvora" | head -n 1); [ -n "$ABOUT" ]' 50; then
  pass "Return on About... showed the About box"
  focus "$ABOUT"
  X xdotool key Return
  wait_for 'grep -q "^about 1$" "$OUT"' 50 && pass "OK closed it" || fail "the About box: $(grep '^about' "$OUT" | tail -n 1)"
else
  fail "no About box"
fi
focus "$WID"

# ---- Ctrl+S in the editor saves -------------------------------------------------------------------
X xdotool key ctrl+End
X xdotool type --delay 40 'x'
wait_for 'grep -q "^edit .*x$" "$OUT"' 50 || fail "typing: $(last_report edit)"
X xdotool key ctrl+s
wait_for 'grep -qx "x" "$WORK/doc.txt"' 50 && pass "Ctrl+S in the editor saved the file" ||
  fail "after Ctrl+S: $(od -c "$WORK/doc.txt" | head -n 2)"

# ---- Shift+F10: the editor's context menu at the caret --------------------------------------------
X xdotool key shift+F10
wait_for '[ "$(field popup)" = 1 ]' 50 && pass "Shift+F10 opened the editor's context menu" ||
  fail "no context menu after Shift+F10: $(bars)"
X xdotool key Escape
wait_for '[ "$(field popup)" = 0 ]' 50 && pass "Esc closed it" || fail "the context menu stayed: $(bars)"

# ---- a toolbar button's hint after about a second -----------------------------------------------
# The pointer starts off the bars with no hint shown; the time runs from before it enters
# the button (the hint's pause starts as it enters, and on a busy machine the tool that
# moved it may return long after).
read -r CX CY < <(xy cut)
X xdotool mousemove "$CX" "$((CY + 300))"
wait_for '[ "$(field hint)" = 0 ]' 50 || fail "a hint showed before the pointer reached the bar: $(bars)"
wait_idle "$APP_PID"
T0=$(ms)
X xdotool mousemove "$((CX + 1))" "$CY"
X xdotool mousemove "$CX" "$CY"
if wait_for '[ "$(field hint)" = 1 ]' 50; then
  DT=$(($(ms) - T0))
  [ "$DT" -ge 700 ] && pass "the hint over Cut showed after ${DT} ms" || fail "the hint showed after only ${DT} ms"
else
  fail "no hint over Cut: $(bars)"
fi
X xdotool mousemove "$CX" "$((CY + 300))"

# ---- Find: Enter finds the next occurrence; nothing found is said --------------------------------
# Ctrl+F (Edit > Find) puts the keys into the Find box.
X xdotool key ctrl+f
X xdotool type --delay 40 'line 5'
X xdotool key Return
wait_for 'grep -q "^find found 2," "$OUT"' 50 && pass "Find found \"line 5\" on line 2" ||
  fail "Find: $(grep '^find' "$OUT" | tail -n 1)"
X xdotool key ctrl+a
X xdotool type --delay 40 'nowhere'
X xdotool key Return
wait_for 'grep -q "^find notfound" "$OUT"' 50 && pass "a text that is nowhere is reported" ||
  fail "Find of a missing text: $(grep '^find' "$OUT" | tail -n 1)"
X xdotool key Escape
focus "$WID"

# ---- float the Standard toolbar: another client activated hides it --------------------------------
read -r FL FT FR FB < <(xwininfo -id "$WID" | awk '/Absolute upper-left X/{l=$4} /Absolute upper-left Y/{t=$4} /Width:/{w=$2} /Height:/{h=$2} END{print l, t, l+w, t+h}')
read -r GX GY < <(xy grip)
drag_grip "$GX" "$GY" "$(((FL + FR) / 2))" "$(((FT + FB) / 2))"
wait_for '[ "$(side)" = 0 ]' 50 && pass "the Standard toolbar floats" || fail "after the drag off the docks: $(bars)"
TB=$(wait_window "Standard")
[ -n "$TB" ] || fail "no X window for the floating toolbar"
xmessage -geometry "200x100+0+0" "other" >/dev/null 2>&1 &
APP_PIDS+=("$!")
OTHER=$(wait_window "xmessage")
if [ -n "$OTHER" ] && [ -n "$TB" ]; then
  focus "$OTHER"
  wait_for '[ -z "$(windows_named Standard)" ]' 50 && pass "another client activated: the floating toolbar hid" ||
    fail "the floating toolbar stayed shown over another active client"
  focus "$WID"
  wait_for '[ -n "$(windows_named Standard)" ]' 50 && pass "the form active again: the toolbar is back" ||
    fail "the floating toolbar did not come back"
  X xdotool windowkill "$OTHER" >/dev/null 2>&1
fi
focus "$WID"

# ---- dock it on the left; after a restart it is still there -------------------------------------
read -r GX GY < <(xy grip)
drag_grip "$GX" "$GY" "$((FL + 5))" "$(((FT + FB) / 2))" '[ "$(side)" = 1 ]'
wait_for '[ "$(side)" = 1 ]' 50 && pass "dragged to the left dock" || fail "after the drag to the left: $(bars)"
close_and_wait "$WID" "$APP_PID"
OUT="$WORK/out2"
start_app "$OUT" "$WORK/err2" "$WORK/doc.txt"
WID=$(wait_window "Kelvora.*")
[ -n "$WID" ] || die "no Kelvora window after the restart"
wait_for '[ -n "$(field standard)" ]' 50 || fail "no report after the restart"
wait_for '[ "$(side)" = 1 ]' 50 && pass "after a restart the Standard toolbar is on the left again" ||
  fail "after the restart: $(bars)"
[ -n "$(caption_xy File)" ] && pass "and the main menu bar is whole" || fail "the main menu after the restart: $(bars)"
close_and_wait "$WID" "$APP_PID"
e2e_finish
