#!/usr/bin/env bash
# End-to-end test of the program's customizable bars on a virtual X display with a window
# manager (openbox) and real X input.
#
#   scripts/e2e-bars-extra.sh path/to/kelvora
#
# Opens Customize from View > the toolbars list by the keys and closes the dialog; shrinks
# the window and hides a button of the Standard toolbar through its mark's "&Add
# or Remove Buttons"; starts the program again without files and reopens the file from
# File's recent list. Every wait is for a condition with a deadline. Exits 77 (skipped)
# when a tool it needs is missing.
set -uo pipefail

KELVORA=${1:?usage: e2e-bars-extra.sh path/to/kelvora}
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-bars-extra
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool xprop xwininfo python3 openbox

# The toolbars' last report: "bars ... sel=SELECTED ... cust=0|1 tb=A|B|C fmtn=N stdvis=N
# mark=X,Y fmt=X,Y font=NAME".
bars() { grep '^bars ' "$OUT" | tail -n 1; }
field() { bars | tr ' ' '\n' | grep "^$1=" | cut -d= -f2; }
xy() { field "$1" | tr ',' ' '; }
# select_entry NAME KEY: presses KEY (at most 15 times) until the open menu's selected
# entry matches NAME (a shell pattern: a long path is shown shortened).
select_entry() {
  local i j
  for i in $(seq 15); do
    # The report comes every 100 ms: a second for the selection to show.
    for j in $(seq 10); do
      [[ "$(field sel)" == $1 ]] && return 0
      sleep 0.1
    done
    X xdotool key "$2"
  done
  wait_for "[[ \"\$(field sel)\" == $1 ]]" 50
}

start_display
[ "$HAVE_WM" = 1 ] || die "the dialog and menu checks need the window manager"
printf 'hello world\nLine 2 here\n' >"$WORK/doc.txt"
OUT="$WORK/out"
start_app "$OUT" "$WORK/err" "$WORK/doc.txt"
WID=$(wait_window "Kelvora.*")
[ -n "$WID" ] || die "no visible Kelvora window"
focus "$WID"
wait_for '[ "$(field fmt)" != "" ] && [ "$(field fmt)" != - ]' 50 || die "no Format toolbar in the report: $(bars)"
pass "the Format toolbar is shown"

# ---- Customize from View > the toolbars list ------------------------------------------------------
X xdotool key alt+v
wait_for '[ "$(field menu)" = View ]' 50 || fail "Alt+V did not open View: $(bars)"
# The toolbars list is one of View's entries: Down until it is selected, Right opens it,
# Up until its Customize... entry.
select_entry 'Панели_инструментов' Down || fail "no toolbars list in View: sel=$(field sel)"
X xdotool key Right
select_entry Customize... Up || fail "the toolbars list's Customize... entry: sel=$(field sel)"
X xdotool key Return
DLG=""
if wait_for '[ "$(field cust)" = 1 ] && DLG=$(windows_named Customize | tail -n 1) && [ -n "$DLG" ]' 50; then
  pass "the toolbars list's Customize... opened the Customize dialog"
else
  die "no Customize dialog: $(bars)"
fi

python3 "$E2E_HERE/x-close-window.py" "$DLG" || fail "could not close the dialog"
wait_for '[ "$(field cust)" = 0 ]' 50 && pass "closing the dialog ended customizing" || fail "still customizing: $(bars)"
focus "$WID"

# ---- a narrow window: the mark's Add or Remove Buttons hides a button -----------------------------
X xdotool windowsize "$WID" 260 400
wait_for '[ "$(field mark)" != - ]' 50 || fail "no mark after shrinking: $(bars)"
V0=$(field stdvis)
read -r MX MY < <(xy mark)
X xdotool mousemove "$MX" "$MY" click 1
X xdotool key Up
wait_for '[ "$(field sel)" = Add_or_Remove_Buttons ]' 50 && pass "the mark's window ends with Add or Remove Buttons" ||
  fail "the mark's window: sel=$(field sel)"
X xdotool key Right
X xdotool key Return
wait_for '[ "$(field stdvis)" = $((V0 - 1)) ]' 50 && pass "a button of the Standard toolbar was hidden through it" ||
  fail "the Standard toolbar's visible commands: $(field stdvis) (was $V0)"
X xdotool key Escape Escape Escape
focus "$WID"
close_and_wait "$WID" "$APP_PID"

# ---- another run without files: the recent list reopens the file ----------------------------------
OUT="$WORK/out2"
start_app "$OUT" "$WORK/err2"
WID=$(wait_window "Kelvora.*")
[ -n "$WID" ] || die "no Kelvora window after the restart"
focus "$WID"
wait_for '[ -n "$(field tb)" ]' 50 || fail "no report after the restart"
X xdotool key alt+f
wait_for '[ "$(field menu)" = File ]' 50 || fail "Alt+F did not open File: $(bars)"
# Its entry shows the path, shortened to 300 pixels when long ("1_/tmp/k.../doc.txt").
RECENT="1_*/doc.txt"
select_entry "$RECENT" Up && pass "File lists the recent file: $(field sel)" || fail "File's recent list: sel=$(field sel)"
X xdotool key Return
wait_for 'grep -q "^active .*doc.txt$" "$OUT"' 50 && pass "choosing it opened the file again" ||
  fail "no document opened from the recent list: $(grep '^active' "$OUT" | tail -n 1)"
close_and_wait "$WID" "$APP_PID"
e2e_finish
