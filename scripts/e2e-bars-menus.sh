#!/usr/bin/env bash
# End-to-end test of what the host's command bars do that the program does not show: the
# editor's context menu opened from the keyboard (Shift+F10) and the Find box on a toolbar, on
# a virtual X display with a window manager (openbox) and real X input. (The menu bar by the
# mouse and the keys, the hint, floating and docking are checked in the program:
# e2e-app-bars.sh, e2e-app-customize.sh.)
#
#   scripts/e2e-bars-menus.sh path/to/kelvora
#
# Opens the editor's context menu with Shift+F10 and closes it with Esc; finds text with the
# Find box (Enter finds the next one; a text that is nowhere is reported). Every wait is for a
# condition with a deadline. Exits 77 (skipped) when a tool it needs is missing.
set -uo pipefail

KELVORA=${1:?usage: e2e-bars-menus.sh path/to/kelvora}
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-bars-menus
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool xprop xwininfo python3 openbox

# The toolbars' last report: "bars ... popup=0|1 ... main=File:X,Y|Edit:X,Y|...".
bars() { grep '^bars ' "$OUT" | tail -n 1; }
field() { bars | tr ' ' '\n' | grep "^$1=" | cut -d= -f2; }
caption_xy() { field main | tr '|' '\n' | grep "^$1:" | cut -d: -f2 | tr ',' ' '; }

start_display
[ "$HAVE_WM" = 1 ] || die "the checks need the window manager"
printf 'hello\nLine 5 here\n' >"$WORK/doc.txt"
OUT="$WORK/out"
start_app "$OUT" "$WORK/err" "$WORK/doc.txt"
WID=$(wait_window "Kelvora.*")
[ -n "$WID" ] || die "no visible Kelvora window"
focus "$WID"
wait_for '[ -n "$(caption_xy File)" ] && [ "$(field save)" != "-" ]' 50 || die "no main menu bar: $(bars)"
focus "$WID"

# ---- Shift+F10: the editor's context menu at the caret --------------------------------------------
X xdotool key shift+F10
wait_for '[ "$(field popup)" = 1 ]' 50 && pass "Shift+F10 opened the editor's context menu" ||
  fail "no context menu after Shift+F10: $(bars)"
X xdotool key Escape
wait_for '[ "$(field popup)" = 0 ]' 50 && pass "Esc closed it" || fail "the context menu stayed: $(bars)"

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

close_and_wait "$WID" "$APP_PID"
e2e_finish
