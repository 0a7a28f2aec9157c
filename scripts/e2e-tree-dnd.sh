#!/usr/bin/env bash
# End-to-end test of drag and drop between two programs (XDND) on a virtual X display,
# with real X input.
#
#   scripts/e2e-tree-dnd.sh path/to/klv_tree_dnd_demo
#
# Starts two tree programs side by side, drags a node of the left one with the mouse
# (button down, moves, button up) onto the right one and checks that the right one took
# its text as a new node; then drags back the other way, and once onto a plain X program
# (scripts/x-dnd-target.py) that asks for the text and the HTML. Every wait is for a
# condition with a deadline. Exits 77 (skipped) when a tool it needs is missing.
set -uo pipefail

DEMO=${1:?usage: e2e-tree-dnd.sh path/to/klv_tree_dnd_demo}
E2E_NAME=e2e-tree-dnd
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
. "$E2E_HERE/e2e-lib.sh"
# shellcheck source=e2e-tree-demo.sh
. "$E2E_HERE/e2e-tree-demo.sh"
e2e_init Xvfb xdotool python3
[ -x "$DEMO" ] || die "$DEMO is not an executable"

# No window manager: the windows stay where the programs put them.
E2E_NO_WM=1 start_display

start_demo left 20 40 alpha beta
start_demo right 400 40 gamma
# The names of the reports for die/e2e_finish.
cp /dev/null "$WORK/out"; cp /dev/null "$WORK/err"


geometry left
LX=$((L + 30)) LY=$((T + ROW + ROW / 2))  # on "beta"
geometry right
RX=$((L + 60)) RY=$((T + 100))
drag_to "$LX" "$LY" "$RX" "$RY" "$WORK/right.err"
if wait_for "grep -q '^dropped beta$' '$WORK/right.out'" 100; then
  pass "the right program took the dragged node's text"
else
  fail "no drop reached the right program: $(nodes right)"
fi
wait_for "[ \"\$(nodes right)\" = 'nodes gamma,beta' ]" 50 && pass "its tree got a node: $(nodes right)" ||
  fail "the right tree holds $(nodes right)"
[ "$(nodes left)" = "nodes alpha,beta" ] && ! grep -q '^dropped' "$WORK/left.out" &&
  pass "the source kept its nodes (a copy)" || fail "the left tree changed: $(nodes left)"

# And back: the right program's first node onto the left one.
geometry right
FX=$((L + 30)) FY=$((T + ROW / 2))  # on "gamma"
geometry left
drag_to "$FX" "$FY" $((L + 60)) $((T + 120)) "$WORK/left.err"
if wait_for "grep -q '^dropped gamma$' '$WORK/left.out'" 100; then
  pass "the left program took a node dragged from the right one"
else
  fail "no drop reached the left program: $(nodes left)"
fi

# A drop target of another kind (a plain X program): it gets the text and the HTML form.
python3 "$E2E_HERE/x-dnd-target.py" 400 300 >"$WORK/foreign.out" 2>"$WORK/foreign.err" &
APP_PIDS+=("$!")
wait_for "grep -q '^ready' '$WORK/foreign.out'" 100 || die "the foreign target did not start: $(cat "$WORK/foreign.err")"
# "beta" again, pressed a few pixels off the first press: the same point within the
# double-click time would be a double click, which starts no drag.
geometry left
drag_to $((L + 30)) $((T + ROW + ROW / 2 - 5)) 480 370 "$WORK/foreign.out"
if wait_for "grep -q '^text ' '$WORK/foreign.out'" 100; then
  grep -q '^types .*text/plain;charset=utf-8.*text/html' "$WORK/foreign.out" &&
    pass "the drag offered text and HTML" || fail "offered: $(grep '^types' "$WORK/foreign.out")"
  grep -q '^text beta' "$WORK/foreign.out" && pass "the foreign program got the text" ||
    fail "text: $(grep '^text' "$WORK/foreign.out")"
  grep -q '^html .*<html.*beta' "$WORK/foreign.out" && pass "the foreign program got the HTML" ||
    fail "html: $(grep '^html' "$WORK/foreign.out")"
else
  fail "no drop reached the foreign program: $(cat "$WORK/foreign.out" "$WORK/foreign.err")"
fi

if [ "$FAILED" != 0 ]; then
  for n in left right; do echo "--- $n output"; cat "$WORK/$n.out"; echo "--- $n errors"; tail -n 20 "$WORK/$n.err"; done
fi
e2e_finish
