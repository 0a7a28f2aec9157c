#!/usr/bin/env bash
# End-to-end test of what a drop from another program may bring (XDND), on a virtual X
# display with real X input, against honest and hostile peers (scripts/x-dnd-peer.py).
#
#   scripts/e2e-dnd-limits.sh path/to/klv_tree_dnd_demo
#
# A forged SelectionNotify with no drag in progress inserts nothing; a 17 MB drop comes
# whole, in pieces; one larger than the limit is refused with a message, not cut; after
# a drag out to a target that never answers, the next drag inside the program works.
# Every wait is for a condition with a deadline. Exits 77 (skipped) when a tool it needs
# is missing.
set -uo pipefail

DEMO=${1:?usage: e2e-dnd-limits.sh path/to/klv_tree_dnd_demo}
E2E_NAME=e2e-dnd-limits
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool python3
[ -x "$DEMO" ] || die "$DEMO is not an executable"

# No window manager: the windows stay where the programs put them.
E2E_NO_WM=1 start_display

start_demo() {  # NAME LEFT TOP WORD...: reports in $WORK/NAME.out
  local name=$1
  KLV_BACKEND=x11 "$DEMO" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err" &
  APP_PIDS+=("$!")
  wait_for "grep -q '^geometry ' '$WORK/$name.out'" 150 || die "$name did not report its geometry"
}
start_demo left 20 40 alpha beta
cp /dev/null "$WORK/out"
cp /dev/null "$WORK/err"
LEFT_WIN=$(windows_named "Kelvora Drag left" | head -n 1)
[ -n "$LEFT_WIN" ] || die "no window of the left program"

geometry() {  # NAME: sets L T R B ROW of the tree's client area
  read -r CLIENT ROW < <(grep -m1 '^geometry ' "$WORK/$1.out" | sed -E 's/^geometry client=([^ ]+) row=([0-9]+).*/\1 \2/')
  IFS=, read -r L T R B <<<"$CLIENT"
}
nodes() { grep '^nodes ' "$WORK/$1.out" | tail -n 1; }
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
DROP_X=$((L + 60)) DROP_Y=$((T + 120))

# ---- a drag out to a target that never answers, then a drag inside the program ------------------
peer dead dead 400 300
wait_for "grep -q '^ready' '$WORK/dead'" 100 || die "the dead target did not start: $(cat "$WORK/dead.err")"
drag() {  # FROM-X FROM-Y TO-X TO-Y: button down, a few moves on the way, button up.
  X xdotool mousemove "$1" "$2"
  X xdotool mousedown 1
  X xdotool mousemove $(($1 + 10)) "$2"
  X xdotool mousemove $((($1 + $3) / 2)) $((($2 + $4) / 2))
  X xdotool mousemove "$3" "$4"
  X xdotool mousemove $(($3 + 3)) $(($4 + 3))
  X xdotool mouseup 1
}
drag $((L + 30)) $((T + ROW / 2)) 480 370
wait_for "grep -q '^got position' '$WORK/dead'" 100 && pass "the drag went out to the silent target" ||
  fail "the silent target saw no drag: $(cat "$WORK/dead")"
wait_for "grep -q '^got leave' '$WORK/dead'" 100 && pass "the drag left the silent target" ||
  fail "the silent target was not left: $(cat "$WORK/dead")"
# To another program of ours.
start_demo right 400 40 gamma
geometry right
RX=$((L + 60)) RY=$((T + 100))
geometry left
drag $((L + 30)) $((T + ROW + ROW / 2)) "$RX" "$RY"
wait_for "grep -q '^dropped beta$' '$WORK/right.out'" 100 && pass "a drag to another program after it worked" ||
  fail "the drag to another program was lost: $(nodes right)"
# Inside the program: "alpha" onto the free space of its own tree.
before=$(nodes left)
drag $((L + 30)) $((T + ROW / 2)) "$DROP_X" "$DROP_Y"
wait_for "[ \"\$(nodes left)\" != '$before' ]" 100 && pass "a drag inside the program after it worked: $(nodes left)" ||
  fail "the drag inside the program was lost: $(nodes left)"

# ---- a forged answer with no drag in progress ----------------------------------------------
peer forge forge "$LEFT_WIN" forged
wait_for "grep -q '^sent' '$WORK/forge'" 100 || fail "the forger did not send: $(cat "$WORK/forge.err")"
# An honest small drop afterwards: once it is in, the forged answer had its turn before.
peer small drag "$LEFT_WIN" "$DROP_X" "$DROP_Y" 300
if wait_for "grep -q '^finished accepted=1' '$WORK/small'" 100; then
  [ "$(dropped left)" = 3 ] && ! grep -q '^dropped forged' "$WORK/left.out" &&
    pass "a forged SelectionNotify inserted nothing; an honest drop after it came whole" ||
    fail "after the forged answer: $(grep '^dropped' "$WORK/left.out" | head -n 5)"
else
  fail "the small drop did not finish: $(cat "$WORK/small" "$WORK/small.err")"
fi

# ---- 17 MB: whole, in pieces ------------------------------------------------------------------
before=$(dropped left)
peer big drag "$LEFT_WIN" "$DROP_X" "$DROP_Y" 17000000
if wait_for "grep -q '^finished accepted=1' '$WORK/big'" 600; then
  got=$(($(dropped left) - before))
  [ "$got" = 170000 ] && grep -q '^dropped dropped line 00169999 ' "$WORK/left.out" &&
    pass "a 17 MB drop came whole: 170000 lines" || fail "17 MB drop: $got lines; $(tail -n 1 "$WORK/big")"
else
  fail "the 17 MB drop did not finish: $(cat "$WORK/big" "$WORK/big.err")"
fi

# ---- larger than the limit: refused with a message ---------------------------------------------
before=$(dropped left)
peer huge drag "$LEFT_WIN" "$DROP_X" "$DROP_Y" 300000000
if wait_for "grep -q '^finished accepted=0' '$WORK/huge'" 300; then
  [ "$(dropped left)" = "$before" ] && pass "a drop over 256 MB was refused whole" ||
    fail "a drop over 256 MB inserted $(($(dropped left) - before)) lines"
  box=$(windows_named "Kelvora Drag left" | grep -vx "$LEFT_WIN" | tail -n 1)
  if [ -n "$box" ]; then
    pass "the refusal was said in a message box"
    X xdotool windowfocus "$box" key Return >/dev/null 2>&1
    wait_for '[ -z "$(windows_named "Kelvora Drag left" | grep -vx "$LEFT_WIN")" ]' 50 || fail "the message box stayed"
  else
    fail "no message box for the refused drop"
  fi
else
  fail "the oversized drop did not end: $(cat "$WORK/huge" "$WORK/huge.err")"
fi

if [ "$FAILED" != 0 ]; then
  for n in left right; do echo "--- $n errors"; tail -n 20 "$WORK/$n.err" 2>/dev/null; done
fi
e2e_finish
