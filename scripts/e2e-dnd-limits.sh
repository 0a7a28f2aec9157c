#!/usr/bin/env bash
# End-to-end test of what a drop from another program may bring (XDND), on a virtual X
# display with real X input, against honest and hostile peers (scripts/x-dnd-peer.py).
#
#   scripts/e2e-dnd-limits.sh path/to/klv_tree_dnd_demo
#
# A drag out to a target that never answers ends however it ends (a drop that gets no
# answer, Escape, the target going away) and the next drag works; a forged
# SelectionNotify with no drag in progress inserts nothing; a source that never hands its
# data over is given up with a message; a 17 MB drop comes whole, in pieces; one larger
# than the limit is refused with a message, not cut.
# Every wait is for a condition with a deadline. Exits 77 (skipped) when a tool it needs
# is missing.
set -uo pipefail

DEMO=${1:?usage: e2e-dnd-limits.sh path/to/klv_tree_dnd_demo}
E2E_NAME=e2e-dnd-limits
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
# shellcheck source=e2e-tree-demo.sh
. "$E2E_HERE/e2e-tree-demo.sh"
e2e_init Xvfb xdotool python3
[ -x "$DEMO" ] || die "$DEMO is not an executable"

# No window manager: the windows stay where the programs put them.
E2E_NO_WM=1 start_display

start_demo left 20 40 alpha beta
cp /dev/null "$WORK/out"
cp /dev/null "$WORK/err"
LEFT_WIN=$(windows_named "Kelvora Drag left" | head -n 1)
[ -n "$LEFT_WIN" ] || die "no window of the left program"

dropped() { grep -c '^dropped ' "$WORK/$1.out"; }
# peer NAME ARGS...: runs scripts/x-dnd-peer.py in the background, report in $WORK/NAME.
peer() {
  local name=$1
  shift
  : >"$WORK/$name"
  python3 "$E2E_HERE/x-dnd-peer.py" "$@" >"$WORK/$name" 2>"$WORK/$name.err" &
  APP_PIDS+=("$!")
}
geometry left
DROP_X=$((L + 60)) DROP_Y=$((T + 3 * ROW))  # well inside: no auto-scroll
# close_box: a message box over the left program says why a drop was refused; Enter closes it.
close_box() {
  local box=""
  wait_for 'box=$(windows_named "Kelvora Drag left" | grep -vx "$LEFT_WIN" | tail -n 1); [ -n "$box" ]' 100 ||
    { fail "no message box for the refused drop"; return; }
  pass "the refusal was said in a message box"
  X xdotool windowfocus "$box" key Return >/dev/null 2>&1
  wait_for '[ -z "$(windows_named "Kelvora Drag left" | grep -vx "$LEFT_WIN")" ]' 50 || fail "the message box stayed"
}

# ---- drags out to a target that never answers, ended each way; the next drag works ------------
start_demo right 400 40 gamma
geometry right
RX=$((L + 60)) RY=$((T + 100))
geometry left
peer dead dead 400 300
DEAD_PID=${APP_PIDS[-1]}
wait_for "grep -q '^ready' '$WORK/dead'" 100 || die "the silent target did not start: $(cat "$WORK/dead.err")"
got() { grep -c "^got $1" "$WORK/dead"; }
# out_to_silent: button down on "alpha", moves out onto the silent target (it is told).
out_to_silent() {
  local seen
  seen=$(got position)
  X xdotool mousemove $((L + 30)) $((T + ROW / 2))
  X xdotool mousedown 1
  X xdotool mousemove $((L + 40)) $((T + ROW / 2))
  X xdotool mousemove 300 250
  X xdotool mousemove 480 370
  X xdotool mousemove 483 373
  wait_for "[ \$(got position) -gt $seen ]" 100 || fail "the silent target saw no drag: $(cat "$WORK/dead")"
}
# next_drag_works N WHAT: "beta" dragged onto the right program arrives there (the Nth time).
next_drag_works() {
  drag_beta
  # Known flaw, open: on an idle machine the first drag after drops into the tree can be
  # lost (the drag never starts). It is said here and tried once more, so the checks after
  # it still run; a second loss fails.
  if ! wait_for "[ \$(grep -c '^dropped beta$' '$WORK/right.out') = $1 ]" 100; then
    echo "$E2E_NAME: note: $2: the first drag was lost (known flaw), trying once more"
    drag_beta
  fi
  wait_for "[ \$(grep -c '^dropped beta$' '$WORK/right.out') = $1 ]" 100 && pass "$2: the next drag worked" ||
    fail "$2: the next drag was lost: $(nodes right)"
}
drag_beta() {
  X xdotool mousemove $((L + 30)) $((T + ROW + ROW / 2))
  X xdotool mousedown 1
  X xdotool mousemove $((L + 40)) $((T + ROW + ROW / 2))
  X xdotool mousemove 300 100
  X xdotool mousemove "$RX" "$RY"
  X xdotool mousemove $((RX + 3)) $((RY + 3))
  X xdotool mouseup 1
}
# Released over it: no answer within the time limit, the target is left.
out_to_silent
left=$(got leave)
X xdotool mouseup 1
wait_for "[ \$(got leave) -gt $left ]" 100 && pass "a drop on a silent target ended in a leave" ||
  fail "the silent target was not left after the drop: $(cat "$WORK/dead")"
next_drag_works 1 "after a drop on a silent target"
# Escape over it.
out_to_silent
left=$(got leave)
X xdotool key Escape
X xdotool mouseup 1
wait_for "[ \$(got leave) -gt $left ]" 100 && pass "Escape over a silent target ended in a leave" ||
  fail "the silent target was not left after Escape: $(cat "$WORK/dead")"
next_drag_works 2 "after Escape"
# The target goes away under the drag.
out_to_silent
kill "$DEAD_PID"
wait_for "! kill -0 $DEAD_PID 2>/dev/null" 100 || fail "the silent target did not end"
X xdotool mousemove 490 380
X xdotool mouseup 1
next_drag_works 3 "after the target vanished"
# ---- a forged answer with no drag in progress ----------------------------------------------
# An honest small drop first (it leaves its position behind), then the forged answer,
# then another honest drop: once that one is in, the forged answer had its turn.
# One line each: the tree keeps showing its first rows.
peer small1 drag "$LEFT_WIN" "$DROP_X" "$DROP_Y" 1000
wait_for "grep -q '^finished accepted=1' '$WORK/small1'" 100 || fail "a small drop did not finish: $(cat "$WORK/small1")"
peer forge forge "$LEFT_WIN" forged
wait_for "grep -q '^sent' '$WORK/forge'" 100 || fail "the forger did not send: $(cat "$WORK/forge.err")"
peer small2 drag "$LEFT_WIN" "$DROP_X" "$DROP_Y" 1000
if wait_for "grep -q '^finished accepted=1' '$WORK/small2'" 100; then
  [ "$(dropped left)" = 2 ] && ! grep -q '^dropped forged' "$WORK/left.out" &&
    pass "a forged SelectionNotify inserted nothing; honest drops around it came whole" ||
    fail "around the forged answer: $(grep '^dropped' "$WORK/left.out" | head -n 8)"
else
  fail "the small drop did not finish: $(cat "$WORK/small2" "$WORK/small2.err")"
fi

next_drag_works 4 "after drops into it"
# ---- a source that never hands its data over: a message, and the next drag works ------------
peer mute mute "$LEFT_WIN" "$DROP_X" "$DROP_Y" 1000
if wait_for "grep -q '^finished accepted=0' '$WORK/mute'" 100; then
  pass "a drop whose source never hands the data over was given up"
  close_box
else
  fail "the drop from a mute source did not end: $(cat "$WORK/mute")"
fi
next_drag_works 5 "after a mute source"

# Inside the program: "alpha" onto the free space of its own tree.
before=$(nodes left)
X xdotool mousemove $((L + 30)) $((T + ROW / 2))
X xdotool mousedown 1
X xdotool mousemove $((L + 40)) $((T + ROW / 2))
X xdotool mousemove "$DROP_X" "$DROP_Y"
X xdotool mousemove $((DROP_X + 3)) $((DROP_Y + 3))
X xdotool mouseup 1
wait_for "[ \"\$(nodes left)\" != '$before' ]" 100 && pass "a drag inside the program works after all of them: $(nodes left)" ||
  fail "the drag inside the program was lost: $(nodes left)"

# ---- 17 MB: whole, in pieces ------------------------------------------------------------------
before=$(dropped left)
peer big drag "$LEFT_WIN" "$DROP_X" "$DROP_Y" 17000000
if wait_for "grep -q '^finished accepted=1' '$WORK/big'" 600; then
  got=$(($(dropped left) - before))
  [ "$got" = 17000 ] && grep -q '^dropped dropped line 00016999 ' "$WORK/left.out" &&
    pass "a 17 MB drop came whole: 17000 lines of 1000 bytes" || fail "17 MB drop: $got lines; $(tail -n 1 "$WORK/big")"
else
  fail "the 17 MB drop did not finish: $(cat "$WORK/big" "$WORK/big.err")"
fi

# ---- larger than the limit: refused with a message ---------------------------------------------
before=$(dropped left)
peer huge drag "$LEFT_WIN" "$DROP_X" "$DROP_Y" 300000000
if wait_for "grep -q '^finished accepted=0' '$WORK/huge'" 300; then
  [ "$(dropped left)" = "$before" ] && pass "a drop over 256 MB was refused whole" ||
    fail "a drop over 256 MB inserted $(($(dropped left) - before)) lines"
  close_box
else
  fail "the oversized drop did not end: $(cat "$WORK/huge" "$WORK/huge.err")"
fi

if [ "$FAILED" != 0 ]; then
  for n in left right; do echo "--- $n errors"; tail -n 20 "$WORK/$n.err" 2>/dev/null; done
fi
e2e_finish
