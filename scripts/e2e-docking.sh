#!/usr/bin/env bash
# End-to-end test of the dock panels, on a virtual X display with a window manager and
# real X input.
#
#   scripts/e2e-docking.sh path/to/kelvora
#
# Drags the "Подсказка" panel by its caption to the right edge, onto the panels on the
# left (a new tab; a click switches tabs), and away from every zone (a floating utility
# window, transient for the main window); a double click on the floating window's caption
# docks it back. Esc in the middle of a drag changes nothing, and the selection is drawn
# on top (pixels). Minimizing the main window hides the floating window, restoring shows
# it. Closing and starting again gives the same arrangement. Checks by the program's
# reports ("dock" lines) and by pixels. Every wait is for a condition with a deadline.
# Exits 77 (skipped) when a tool it needs is missing.
set -uo pipefail

KELVORA=${1:?usage: e2e-docking.sh path/to/kelvora}
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-docking
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool xprop xwd python3

# The program's registry (its stored layouts) lives in the work folder.
export XDG_CONFIG_HOME="$WORK/config"

# The panel's last report line ("dock NAME site=... ..."), and one of its fields.
dock_line() { grep "^dock $1 " "${2:-$WORK/out}" | tail -n 1; }
# (Read by the shell: the restart's comparison alone asks for eight fields.)
field() {
  local words w v
  read -r -a words <<<"$(dock_line "$1" "${3:-$WORK/out}")"
  for w in "${words[@]}"; do
    [[ $w == "$2="* ]] || continue
    v=${w#*=}
    echo "${v%%=*}"
  done
}
reports() { grep -c '^docks end' "${1:-$WORK/out}"; }
# The middle of a rectangle "L,T,R,B".
middle() {
  local l t r b
  IFS=, read -r l t r b <<<"$1"
  echo "$(((l + r) / 2)) $(((t + b) / 2))"
}
# A drag with the left button: press at (X1,Y1), move in steps to (X2,Y2); release unless
# told to hold.
drag() {
  local x1=$1 y1=$2 x2=$3 y2=$4 hold=${5:-} i
  X xdotool mousemove "$x1" "$y1" sleep 0.1 mousedown 1
  for i in 1 2 3 4 5 6 7 8; do
    X xdotool mousemove "$((x1 + (x2 - x1) * i / 8))" "$((y1 + (y2 - y1) * i / 8))" sleep 0.05
  done
  [ -n "$hold" ] || X xdotool mouseup 1
}
# Waits for a report after N, returns the count now.
wait_report_after() { wait_for "[ \$(reports) -gt $1 ]" 50; }

# The window manager keeps floating windows above their form and iconifies them with it.
start_display
[ "$HAVE_WM" = 1 ] || note "no window manager: minimize and restore are the program's own"

printf '<p>docking</p>\n' >"$WORK/page.html"
start_app "$WORK/out" "$WORK/err" "$WORK/page.html"
wait_for '[ "$(reports)" -ge 1 ]' 100 || die "no dock report"
MAIN=$(wait_window "Kelvora")
[ -n "$MAIN" ] || die "no Kelvora window"
focus "$MAIN"
[ "$(field dpDescriptionHint site)" = dsBottom ] && pass "the hint panel starts at the bottom" ||
  fail "first arrangement: $(dock_line dpDescriptionHint)"
read -r -a GEO < <(grep -m1 '^geometry ' "$WORK/out")
IFS=, read -r FL FT FR FB <<<"${GEO[1]#frame=}"
# The right edge of the form's client area: the editor's scroll bar ends there.
IFS=, read -r _ _ CR _ <<<"${GEO[3]#down=}"
# The window manager may have placed the window after the program reported: the first
# report's points move with the window.
# Placed is when two looks in a row find it in the same place.
PREV="" NOW=""
wait_for 'NOW=$(X xdotool getwindowgeometry --shell "$MAIN" | tr "\n" " "); [ "$NOW" = "$PREV" ] || { PREV=$NOW; false; }' 50
eval "$(X xdotool getwindowgeometry --shell "$MAIN")"
DX=$((X - FL)) DY=$((Y - FT))
# The program has seen the move when the pointer over its caption is on its caption.
X xdotool mousemove "$((CR + DX - 100))" "$((FT + DY + 120))"
FT=$((FT + DY)) FB=$((FB + DY))
EDGE=$((CR + DX - 6))

# ---- Esc in the middle of a drag changes nothing; the selection is drawn on top ----------
read -r CX CY < <(middle "$(field dpDescriptionHint caption)")
CX=$((CX + DX)) CY=$((CY + DY))
N=$(reports)
drag "$CX" "$CY" "$EDGE" "$(((FT + FB) / 2))" hold
# The floating frame or the zone's selection: an override-redirect window above all.
wait_for 'X xwininfo -root -children 2>/dev/null | grep -q "has no name.*[0-9]x[0-9]"' 30 || true
X xwd -root -silent -out "$WORK/during.xwd" 2>/dev/null
X xdotool key Escape
X xdotool mouseup 1
X xwd -root -silent -out "$WORK/after.xwd" 2>/dev/null
if python3 "$E2E_HERE/xwd-pixels.py" same "$WORK/during.xwd" "$WORK/after.xwd" "$((EDGE - 40))" "$((FT + 30))" 46 \
  "$((FB - FT - 60))" >/dev/null; then
  fail "no selection was shown at the right edge during the drag"
else
  pass "the drag showed its selection on the screen"
fi
wait_idle "$APP_PID"  # whatever the Esc would change is done
[ "$(reports)" = "$N" ] && [ "$(field dpDescriptionHint site)" = dsBottom ] &&
  pass "Esc in the middle of a drag changed nothing" || fail "after Esc: $(dock_line dpDescriptionHint)"

# ---- to the right edge ------------------------------------------------------------------------
N=$(reports)
drag "$CX" "$CY" "$EDGE" "$(((FT + FB) / 2))"
wait_for '[ "$(field dpDescriptionHint site)" = dsRight ]' 50 && pass "dragged to the right edge" ||
  fail "after the drag to the right edge: $(dock_line dpDescriptionHint)"

# ---- pinned to its hide bar: out while the pointer is on it, back when it leaves ----------
wait_report_after "$N"
slid() { grep -c "^slid dpDescriptionHint $1\$" "$WORK/out"; }
IFS=, read -r L T R B <<<"$(field dpDescriptionHint caption)"
N=$(reports)
OUT=$(slid out) BACK=$(slid back)
X xdotool mousemove "$((R - 24))" "$(((T + B) / 2))" click 1
wait_for '[ "$(field dpDescriptionHint autohide)" = 1 ]' 50 && pass "the pin button auto-hid the panel" ||
  fail "after the pin button: $(dock_line dpDescriptionHint)"
X xdotool mousemove "$((FL + DX + 300))" "$((FT + 60))"
wait_for '[ "$(slid back)" -gt '"$BACK"' ]' 50 && pass "it slid back when the pointer left it" ||
  fail "it did not slide back"
read -r BX BY < <(middle "$(field dpDescriptionHint button)")
OUT=$(slid out) BACK=$(slid back) N=$(reports)
X xdotool mousemove "$BX" "$BY"
wait_for '[ "$(slid out)" -gt '"$OUT"' ]' 50 && pass "pointing at its hide-bar button slid it out" ||
  fail "it did not slide out over its button at $BX,$BY"
wait_report_after "$N"
# Out, its caption shows the pin again: a click docks it back. (The count is taken before the
# click: the wait below is for the whole of the report the click brings, which the
# condition may see before its end.)
IFS=, read -r L T R B <<<"$(field dpDescriptionHint caption)"
N=$(reports)
X xdotool mousemove "$((R - 24))" "$(((T + B) / 2))" click 1
wait_for '[ "$(field dpDescriptionHint autohide)" = 0 ] && [ "$(field dpDescriptionHint site)" = dsRight ]' 50 &&
  pass "unpinned, it is docked at the right edge again" || fail "after unpinning: $(dock_line dpDescriptionHint)"

# ---- onto the panels on the left: a new tab; a click on another tab switches ---------------
wait_report_after "$N"
read -r CX CY < <(middle "$(field dpDescriptionHint caption)")
read -r LX LY < <(middle "$(field dpFilesList tab)")
N=$(reports)
drag "$CX" "$CY" "$LX" "$((LY - 60))"
wait_for '[ "$(field dpDescriptionHint site)" = dsLeft ] && [ "$(field dpDescriptionHint parent)" = TkdTabContainerDockSite ]' 50 &&
  pass "dropped onto the left panels as a tab" || fail "after the drop onto the panels: $(dock_line dpDescriptionHint)"
wait_report_after "$N"
# The strip shows the new tab first: one step back brings the tab before it, where the
# new one starts now.
OTHER=dpFilesList
IFS=, read -r HL HT HR HB <<<"$(field dpDescriptionHint tab)"
IFS=, read -r OL _ OR _ <<<"$(field "$OTHER" tab)"
if [ -n "$(field dpDescriptionHint back)" ] && [ "$OL" -lt "$HL" ]; then
  read -r SX SY < <(middle "$(field dpDescriptionHint back)")
  X xdotool mousemove "$SX" "$SY" click 1
  TX=$((HL + (OR - OL) / 2)) TY=$(((HT + HB) / 2))
else
  read -r TX TY < <(middle "$(field "$OTHER" tab)")
fi
if [ -n "$TX" ]; then
  X xdotool mousemove "$TX" "$TY" click 1
  wait_for '[ "$(field "$OTHER" active)" = 1 ] && [ "$(field dpDescriptionHint active)" = 0 ]' 50 &&
    pass "a click on another tab switched to it" || fail "after the tab click: $(dock_line "$OTHER")"
else
  fail "no other tab shown in the strip: $(grep '^dock ' "$WORK/out" | tail -n 7 | tr '\n' '|')"
fi

# ---- away from every zone: a floating utility window, transient for the main window ------
read -r HX HY < <(middle "$(field dpDescriptionHint tab)")
N=$(reports)
drag "$HX" "$HY" 820 600
wait_for '[ "$(field dpDescriptionHint site)" = float ]' 50 && pass "dropped away from every zone: floating" ||
  fail "after the drop away: $(dock_line dpDescriptionHint)"
# The shown window titled with the panel's caption (named as the window manager reads it).
float_window() { window_titled "Подсказка"; }
FLOAT=""
wait_for 'FLOAT=$(float_window); [ -n "$FLOAT" ]' 50
if [ -n "$FLOAT" ]; then
  X xprop -id "$FLOAT" _NET_WM_WINDOW_TYPE | grep -q UTILITY && pass "the floating window is a utility window" ||
    fail "floating window type: $(X xprop -id "$FLOAT" _NET_WM_WINDOW_TYPE)"
  X xprop -id "$FLOAT" WM_TRANSIENT_FOR | grep -q "window id" && pass "transient for the main window" ||
    fail "the floating window is not transient for its form"
else
  fail "no floating window titled with the panel's caption"
fi

# ---- a double click on its caption docks it back --------------------------------------------
wait_report_after "$N"
N=$(reports)
read -r -a WIN < <(dock_line dpDescriptionHint | tr ' ' '\n' | grep '^window=' | cut -d= -f2 | tr ',' ' ')
# Where the window is now (the window manager shows it again where it likes).
if [ -n "$FLOAT" ] && eval "$(X xdotool getwindowgeometry --shell "$FLOAT")"; then
  WIN=("$X" "$Y" "$((X + WIDTH))" "$((Y + HEIGHT))")
fi
if [ "${#WIN[@]}" = 4 ]; then
  X xdotool mousemove "$((WIN[0] + 30))" "$((WIN[1] + 8))" click --repeat 2 --delay 80 1
  wait_for '[ "$(field dpDescriptionHint site)" = dsLeft ]' 50 && pass "a double click on the caption docked it back" ||
    fail "after the double click: $(dock_line dpDescriptionHint)"
else
  fail "no floating window rectangle reported"
fi

# ---- minimize and restore: the floating window goes and comes with its form -------------
# Floated once more, away from every zone, from its tab.
wait_report_after "$N"
read -r HX HY < <(middle "$(field dpDescriptionHint tab)")
N=$(reports)
drag "$HX" "$HY" 820 600
wait_for '[ "$(field dpDescriptionHint site)" = float ]' 50 || fail "not floating again: $(dock_line dpDescriptionHint)"
FLOAT=""
wait_for 'FLOAT=$(float_window); [ -n "$FLOAT" ]' 50
if [ -n "$FLOAT" ]; then
  X xdotool windowminimize "$MAIN"
  wait_for '[ -z "$(float_window)" ]' 50 &&
    pass "minimizing the main window hid the floating window" || fail "the floating window stayed with the form minimized"
  X xdotool windowactivate "$MAIN" 2>/dev/null || X xdotool windowmap "$MAIN"
  wait_for '[ -n "$(float_window)" ]' 50 &&
    pass "restoring it showed the floating window again" || fail "the floating window did not come back"
fi

# ---- close, start again: the same arrangement --------------------------------------------------
wait_idle "$APP_PID"
BEFORE=$(for p in dpCodeExplorer dpFilesManager dpFilesList dpDescriptionHint; do echo "$p $(field $p site) $(field $p parent)"; done)
close_and_wait "$MAIN" "$APP_PID"
start_app "$WORK/out2" "$WORK/err2" "$WORK/page.html"
wait_for '[ "$(reports "$WORK/out2")" -ge 1 ]' 100 || die "no dock report after the restart"
AFTER=$(for p in dpCodeExplorer dpFilesManager dpFilesList dpDescriptionHint; do echo "$p $(field $p site "$WORK/out2") $(field $p parent "$WORK/out2")"; done)
[ "$BEFORE" = "$AFTER" ] && pass "the restart shows the same arrangement" ||
  fail "arrangement before the restart: $BEFORE; after: $AFTER"
MAIN=$(wait_window "Kelvora")
[ -n "$MAIN" ] && close_and_wait "$MAIN" "$APP_PID"

e2e_finish
