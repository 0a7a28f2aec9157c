#!/usr/bin/env bash
# End-to-end test of the extended data editors in the editors gallery (bench/), on a
# virtual X display with real X input and a window manager.
#
#   scripts/e2e-editors2.sh path/to/editors_gallery
#
# The date field: Alt+Down opens the calendar on 10 February 2004, Page Down, Right and
# Enter choose 11 March 2004. The calculator field: Alt+Down, typing 12+3= and Enter
# leave 15. The same calendar keys on the date cell in the container. Every wait is for a
# condition with a deadline. Exits 77 (skipped) when a tool it needs is missing.
set -uo pipefail

GALLERY=${1:?usage: e2e-editors2.sh path/to/editors_gallery}
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-editors2
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool python3

start_display

KLV_BACKEND=x11 "$GALLERY" >"$WORK/out" 2>"$WORK/err" &
APP_PID=$!
APP_PIDS+=("$APP_PID")
wait_for 'grep -q "^field ccheck " "$WORK/out"' 150 || die "the gallery did not report its fields"
WID=$(wait_window "Editors gallery")
[ -n "$WID" ] || die "no visible gallery window"
focus "$WID"

# The middle of a field (from the newest report).
field_point() {
  local line
  read -r -a line < <(grep "^field $1 " "$WORK/out" | tail -n 1)
  echo "$(((line[2] + line[4]) / 2)) $(((line[3] + line[5]) / 2))"
}
# The left part of a field, away from its drop-down button.
field_text_point() {
  local line
  read -r -a line < <(grep "^field $1 " "$WORK/out" | tail -n 1)
  echo "$((line[2] + 20)) $(((line[3] + line[5]) / 2))"
}
last_value() { grep "^value $1 " "$WORK/out" | tail -n 1 | cut -d' ' -f3-; }

# ---- the date field: Alt+Down, Page Down, Right, Enter ------------------------------------------
read -r PX PY < <(field_text_point date)
X xdotool mousemove "$PX" "$PY" click 1
X xdotool key alt+Down
X xdotool key Next Right Return
wait_for '[ "$(last_value date)" = "11.03.2004" ]' 50 && pass "the calendar chose 11.03.2004 in the date field" ||
  fail "date field: '$(last_value date)'"

# ---- the calculator: Alt+Down, 12+3=, Enter ------------------------------------------------------
read -r PX PY < <(field_text_point calc)
X xdotool mousemove "$PX" "$PY" click 1
X xdotool key alt+Down
X xdotool type --delay 60 '12+3='
X xdotool key Return
wait_for '[ "$(last_value calc)" = "15" ]' 50 && pass "the calculator left 15 in its field" ||
  fail "calculator field: '$(last_value calc)'"

# ---- the date cell in the container: the same keys ------------------------------------------------
read -r PX PY < <(field_text_point cdate)
X xdotool mousemove "$PX" "$PY" click 1
X xdotool key alt+Down
X xdotool key Next Next Left Return
wait_for '[ "$(last_value cdate)" = "09.04.2004" ]' 50 && pass "the in-place date editor chose 09.04.2004" ||
  fail "date cell: '$(last_value cdate)'"

close_and_wait "$WID" "$APP_PID"
APP_PID=""
e2e_finish
