#!/usr/bin/env bash
# End-to-end test of the host's customizable bars on a virtual X display with a window
# manager (openbox) and real X input.
#
#   scripts/e2e-bars-extra.sh path/to/kelvora
#
# Opens Customize from View > the toolbars list by the keys, drags a command from the dialog
# onto the Standard toolbar and closes the dialog; types a font name into the Format toolbar's
# font box; View > Style > Office11 sets the status bar's style with the toolbars'. (Customize
# from a toolbars popup, a toolbar made, renamed and deleted there, a command dragged onto a
# toolbar and the recent files reopening a document are checked in the program:
# e2e-app-customize.sh; a button hidden through a toolbar's mark and the hints in the status
# bar's hint panel in e2e-app-bars.sh.) Every wait is for a condition with a deadline. Exits 77
# (skipped) when a tool it needs is missing.
set -uo pipefail

KELVORA=${1:?usage: e2e-bars-extra.sh path/to/kelvora}
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-bars-extra
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool xprop xwininfo python3 openbox

# The toolbars' last report: "bars ... sel=SELECTED ... cust=0|1 tb=A|B|C fmtn=N stdvis=N
# mark=X,Y fmt=X,Y font=NAME cpage=N cmd=X,Y" (the Customize dialog's page, -1 while it is
# closed, and its first command's row).
bars() { grep '^bars ' "$OUT" | tail -n 1; }
field() {
  local words w v
  read -r -a words <<<"$(bars)"
  for w in "${words[@]}"; do
    [[ $w == "$1="* ]] || continue
    v=${w#*=}
    echo "${v%%=*}"
  done
}
xy() { field "$1" | tr ',' ' '; }
# select_entry NAME KEY: presses KEY (at most 15 times) until the open menu's selected
# entry matches NAME (a shell pattern: a long path is shown shortened).
select_entry() {
  local i prev
  prev=$(field sel)
  for ((i = 0; i < 15; i++)); do
    [[ "$prev" == $1 ]] && return 0
    X xdotool key "$2"
    # The next key goes only once the report (every 100 ms) shows this one moved the
    # selection: another entry selected ("-" is a menu just shown with none yet, reported
    # before the key reached it). A loaded program that is slow to take a key is waited
    # for, never sent a second key that would carry the selection past the entry.
    wait_for "SEL=\$(field sel); [ -n \"\$SEL\" ] && [ \"\$SEL\" != - ] && [ \"\$SEL\" != \"\$prev\" ]" 50 ||
      return 1
    prev=$(field sel)
  done
  return 1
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

# The Commands page: a command dragged from its list onto the Standard toolbar becomes a
# link there.
focus "$DLG"
wait_idle "$APP_PID"
X xdotool key ctrl+Tab
wait_for '[ "$(field cpage)" = 1 ] && [ "$(field cmd)" != - ]' 50 || fail "Ctrl+Tab did not show the commands: $(bars)"
V0=$(field stdvis)
read -r CX CY < <(xy cmd)
read -r SX SY < <(xy save)
X xdotool mousemove "$CX" "$CY" mousedown 1
X xdotool mousemove "$((CX + 10))" "$((CY + 10))"
X xdotool mousemove "$((SX + 4))" "$SY"
wait_idle "$APP_PID"  # the move handled (the bar under the pointer found), however busy the machine
X xdotool mousemove "$((SX + 5))" "$SY"
X xdotool mouseup 1
wait_for '[ "$(field stdvis)" = $((V0 + 1)) ]' 50 && pass "a command dragged from the dialog became a link on the Standard toolbar" ||
  fail "the Standard toolbar's visible commands: $(field stdvis) (was $V0)"

python3 "$E2E_HERE/x-close-window.py" "$DLG" || fail "could not close the dialog"
wait_for '[ "$(field cust)" = 0 ]' 50 && pass "closing the dialog ended customizing" || fail "still customizing: $(bars)"
focus "$WID"

# ---- a font name typed into the Format toolbar's font box ----------------------------------------
FONT="DejaVu Serif"
[ "$(field font)" = DejaVu_Serif ] && FONT="Liberation Mono"
# A click puts the keys into the box (its item is then the bar's selected one); the keys
# go only there, never into the document.
read -r FX FY < <(xy fmt)
X xdotool mousemove "$FX" "$FY" click 1
if wait_for '[ "$(field sel)" = Font ]' 50; then
  X xdotool key ctrl+a
  X xdotool type --delay 30 "$FONT"
  X xdotool key Return
  wait_for '[ "$(field font)" = "${FONT// /_}" ]' 50 && pass "the typed font name went to the editor: $(field font)" ||
    fail "the editor's font after typing $FONT: $(field font)"
else
  fail "a click on the font box did not start editing it: $(bars)"
fi
focus "$WID"

# ---- Office11: the status bar follows the toolbars ------------------------------------------------
# The status bar's last report: "statusbar ... style=S".
sbfield() { grep '^statusbar ' "$OUT" | tail -n 1 | tr ' ' '\n' | grep "^$1=" | cut -d= -f2; }
X xdotool key alt+v
wait_for '[ "$(field menu)" = View ]' 50 || fail "Alt+V did not open View: $(bars)"
# Down to Style, Right opens it on its first entry, down to Office11.
select_entry Style Down || fail "no Style in View: sel=$(field sel)"
X xdotool key Right
select_entry Office11 Down || fail "no Office11 in View > Style: sel=$(field sel)"
X xdotool key Return
wait_for '[ "$(field style)" = 4 ]' 50 || fail "View > Style > Office11: $(bars)"
wait_for '[ "$(sbfield style)" = 3 ]' 50 && pass "the status bar follows the toolbars into Office11" ||
  fail "status bar style with Office11 toolbars: $(grep '^statusbar ' "$OUT" | tail -n 1)"
focus "$WID"
close_and_wait "$WID" "$APP_PID"

e2e_finish
