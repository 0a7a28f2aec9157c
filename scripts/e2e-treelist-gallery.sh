#!/usr/bin/env bash
# End-to-end test of the tree list's column kinds in the tree list gallery (bench/), on a
# virtual X display with real X input and a window manager.
#
#   scripts/e2e-treelist-gallery.sh path/to/treelist_gallery
#
# The check cell of the second node: a click opens its editor and toggles it, Enter stores
# True. The date cell of the first node: a click opens its editor, Alt+Down the calendar
# on 10 February 2004, Page Down, Right and Enter choose 11 March 2004, Enter stores it.
# The spin cell of the first node: a press on its up button opens the editor and steps 5
# to 6, another steps it to 7, Enter stores it. The gallery's report of the node texts
# shows each change and nothing else. Every wait is for a condition with a deadline.
# Exits 77 (skipped) when a tool it needs is missing.
set -uo pipefail

GALLERY=${1:?usage: e2e-treelist-gallery.sh path/to/treelist_gallery}
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-treelist-gallery
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool python3

start_display
KLV_BACKEND=x11 "$GALLERY" >"$WORK/out" 2>"$WORK/err" &
APP_PID=$!
APP_PIDS+=("$APP_PID")
wait_for 'grep -q "^cell 2 wrapper " "$WORK/out"' 150 || die "the gallery did not report its cells"
WID=$(wait_window "Tree list gallery")
[ -n "$WID" ] || die "no visible gallery window"
focus "$WID"

# A cell's rectangle, LEFT TOP RIGHT BOTTOM (from the newest report).
cell() {
  local line
  read -r -a line < <(grep "^cell $1 $2 " "$WORK/out" | tail -n 1)
  echo "${line[3]} ${line[4]} ${line[5]} ${line[6]}"
}
# The newest editing state: "editing NODE COLUMN TEXT" or "idle".
state() { grep -E '^(editing|idle)' "$WORK/out" | tail -n 1; }
# The newest texts of a node, as the gallery reports them.
node() { grep "^node $1 " "$WORK/out" | tail -n 1; }

NODE0_START=$(node 0)
NODE1_START=$(node 1)
[ "$NODE0_START" = 'node 0 first|two\nlines|a|10.02.2004|b1|True|1|5|apple|12|example.org|10:30:00|12,5|<150 bytes>|m1|<9 bytes>|False' ] ||
  note "first node starts as: $NODE0_START"

# ---- the check cell: a click opens the editor and toggles it, Enter stores it ------------------
read -r L T R B < <(cell 1 check)
X xdotool mousemove $(((L + R) / 2)) $(((T + B) / 2)) click 1
wait_for '[ "$(state)" = "editing 1 check 1" ]' 50 || fail "the click did not check the box: '$(state)'"
X xdotool key Return
wait_for '[ "$(state)" = idle ]' 50 || fail "Enter did not close the check editor: '$(state)'"
EXPECT1=${NODE1_START/|False|/|True|}
wait_for '[ "$(node 1)" = "$EXPECT1" ]' 50 && pass "a click toggled the check cell and Enter stored True" ||
  fail "second node: '$(node 1)'"

# ---- the date cell: its calendar by the keyboard ---------------------------------------------
read -r L T R B < <(cell 0 date)
X xdotool mousemove $((L + 20)) $(((T + B) / 2)) click 1
wait_for '[ "$(state)" = "editing 0 date 10.02.2004" ]' 50 || fail "the date cell's editor did not open: '$(state)'"
X xdotool key alt+Down
X xdotool key Next Right Return
wait_for '[ "$(state)" = "editing 0 date 11.03.2004" ]' 50 || fail "the calendar did not choose: '$(state)'"
X xdotool key Return
EXPECT0=${NODE0_START/|10.02.2004|/|11.03.2004|}
wait_for '[ "$(node 0)" = "$EXPECT0" ]' 50 && pass "the calendar chose 11.03.2004 and Enter stored it" ||
  fail "first node: '$(node 0)'"

# ---- the spin cell: its up button -----------------------------------------------------------
read -r L T R B < <(cell 0 spin)
UY=$((T + 4))
X xdotool mousemove $((R - 5)) "$UY" click 1
wait_for '[ "$(state)" = "editing 0 spin 6" ]' 50 || fail "the press on the up button did not open the editor and step to 6: '$(state)'"
# A little to the side, so the two clicks are no double click.
X xdotool mousemove $((R - 11)) "$UY" click 1
wait_for '[ "$(state)" = "editing 0 spin 7" ]' 50 || fail "the up button did not step to 7: '$(state)'"
X xdotool key Return
EXPECT0=${EXPECT0/|5|apple|/|7|apple|}
wait_for '[ "$(node 0)" = "$EXPECT0" ]' 50 && pass "the spin buttons stepped to 7 and Enter stored it" ||
  fail "first node: '$(node 0)'"

# Nothing else changed: the third node is as it started, and each node was reported once
# at the start and once per stored edit.
[ "$(grep -c '^node 2 ' "$WORK/out")" = 1 ] && [ "$(grep -c '^node 1 ' "$WORK/out")" = 2 ] &&
  [ "$(grep -c '^node 0 ' "$WORK/out")" = 3 ] && pass "the gallery reported exactly the three edits" ||
  fail "node reports: $(grep -c '^node ' "$WORK/out") lines: $(grep '^node ' "$WORK/out" | tr '\n' ';')"

close_and_wait "$WID" "$APP_PID"
APP_PID=""
e2e_finish
