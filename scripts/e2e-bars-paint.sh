#!/usr/bin/env bash
# End-to-end test of what the host's status bar shows that the program does not: hints in
# the hint panel and the status bar's style following the toolbars'; on a virtual X display
# with a window manager (openbox) and real X input. (The caret, modified, insert and Caps Lock
# panels and the size grip are checked in the program, e2e-app-bars.sh, the Office11 colours
# in e2e-app-customize.sh.)
#
#   scripts/e2e-bars-paint.sh path/to/program
#
# Hovering over the menu bar, and selecting a menu item, put their hints into the hint panel;
# View > Style > Office11 sets the status bar's style too. Every wait is for a condition
# with a deadline. Exits 77 (skipped) when a tool it needs is missing.
set -uo pipefail

KELVORA=${1:?usage: e2e-bars-paint.sh path/to/program}
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-bars-paint
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool xprop xwininfo python3 openbox

# The status bar's last report: "statusbar operation=[..] caret=[..] insert=[..] ...
# caps=C num=N rect=L,T,R,B style=S".
sb() { grep '^statusbar ' "$WORK/out" | tail -n 1; }
panel() { sb | sed -n "s/.* $1=\[\([^]]*\)\].*/\1/p"; }
field() { sb | tr ' ' '\n' | grep "^$1=" | cut -d= -f2; }

start_display
[ "$HAVE_WM" = 1 ] || die "the status bar checks need the window manager"
printf 'hello\n' >"$WORK/doc.txt"
start_app "$WORK/out" "$WORK/err" "$WORK/doc.txt"
WID=$(wait_window "Kelvora.*")
[ -n "$WID" ] || die "no visible Kelvora window"
focus "$WID"
wait_for '[ -n "$(sb)" ]' 50 || die "no status bar report"
pass "the status bar reports: $(sb)"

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

# ---- Office11: the status bar follows the toolbars ------------------------------------------------
bars() { grep '^bars ' "$WORK/out" | tail -n 1; }
bfield() { bars | tr ' ' '\n' | grep "^$1=" | cut -d= -f2; }
focus "$WID"
X xdotool key alt+v
# From the first entry down to Style, Right opens it on its first entry, down to Office11.
X xdotool key Down Down Right Down Down Down Down Return
wait_for '[ "$(bfield style)" = 4 ]' 50 || fail "View > Style > Office11: $(bars)"
wait_for '[ "$(field style)" = 3 ]' 50 && pass "the status bar follows the toolbars into Office11" ||
  fail "status bar style with Office11 toolbars: $(sb)"

e2e_finish
