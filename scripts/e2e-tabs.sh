#!/usr/bin/env bash
# End-to-end test of the documents' tab strip, on a virtual X display with real X input.
#
#   scripts/e2e-tabs.sh path/to/kelvora
#
# Opens three files; the host shows them as tabs of its tab control. Clicks the first
# tab and checks that its document became active, then walks the tabs with Ctrl+Tab and
# Ctrl+Shift+Tab, and types into the document a tab click chose. Every wait is for a
# condition with a deadline. Exits 77 (skipped) when a tool it needs is missing.
set -uo pipefail

KELVORA=${1:?usage: e2e-tabs.sh path/to/kelvora}
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-tabs
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool python3

# The last document the program reported active ("active INDEX NAME").
last_active() { grep '^active ' "$WORK/out" | tail -n 1 | cut -d' ' -f2-; }
last_edit() { grep '^edit ' "$WORK/out" | tail -n 1; }

# The tab rectangles the program reports are in screen coordinates of a window placed
# where the program asks, so no window manager moves it.
E2E_NO_WM=1 start_display

for name in one two three; do printf '%s\n' "$name" >"$WORK/$name.txt"; done

KLV_BACKEND=x11 "$KELVORA" --report "$WORK/one.txt" "$WORK/two.txt" "$WORK/three.txt" >"$WORK/out" 2>"$WORK/err" &
APP_PID=$!
APP_PIDS+=("$APP_PID")
wait_for 'grep -q "^tabs " "$WORK/out"' 150 || die "the program did not report its tabs"
# Titled "Kelvora - " and the active document.
WID=$(wait_window "Kelvora - .*")
[ -n "$WID" ] || die "no visible Kelvora window"
read -r -a TABS < <(grep -m1 '^tabs ' "$WORK/out")
[ "${TABS[1]}" = 3 ] && pass "three documents give three tabs" || fail "tab count: ${TABS[*]}"
[ "$(last_active)" = "2 $WORK/three.txt" ] || fail "the last opened document is not active: $(last_active)"

# The middle of tab I on the screen.
tab_point() {
  local r=${TABS[$(($1 + 2))]} l t rr b
  IFS=, read -r l t rr b <<<"$r"
  echo "$(((l + rr) / 2)) $(((t + b) / 2))"
}

focus "$WID"

# ---- a click on the first tab ----------------------------------------------------------------
read -r PX PY < <(tab_point 0)
X xdotool mousemove "$PX" "$PY" click 1
wait_for '[ "$(last_active)" = "0 $WORK/one.txt" ]' 50 && pass "clicking the first tab activated its document" ||
  fail "after the click on the first tab: $(last_active)"

# ---- typing goes into the chosen document ------------------------------------------------------
X xdotool key ctrl+End
X xdotool type --delay 40 'x'
wait_for 'last_edit | grep -q "^edit 1: x$"' 50 && pass "the chosen document takes the typing" ||
  fail "typing after the tab click: $(last_edit)"

# ---- Ctrl+Tab and Ctrl+Shift+Tab -------------------------------------------------------------
X xdotool key ctrl+Tab
wait_for '[ "$(last_active)" = "1 $WORK/two.txt" ]' 50 && pass "Ctrl+Tab went to the next tab" ||
  fail "after Ctrl+Tab: $(last_active)"
X xdotool key ctrl+shift+Tab ctrl+shift+Tab
wait_for '[ "$(last_active)" = "2 $WORK/three.txt" ]' 50 && pass "Ctrl+Shift+Tab went back round to the last tab" ||
  fail "after Ctrl+Shift+Tab twice: $(last_active)"

# ---- a click on the middle tab -----------------------------------------------------------------
read -r PX PY < <(tab_point 1)
X xdotool mousemove "$PX" "$PY" click 1
wait_for '[ "$(last_active)" = "1 $WORK/two.txt" ]' 50 && pass "clicking the middle tab activated its document" ||
  fail "after the click on the middle tab: $(last_active)"

# ---- closing: the first document was changed, so the program asks; the test answers No ------------
python3 "$E2E_HERE/x-close-window.py" "$WID" || fail "could not send the close request"
ASK=""
if wait_for 'ASK=$(X xdotool search --onlyvisible --name "^Kelvora$" 2>/dev/null | grep -vx "$WID" | tail -n 1); [ -n "$ASK" ]' 50; then
  focus "$ASK"
  X xdotool key n
else
  fail "no question about the changed document"
fi
if wait_for '! kill -0 "$APP_PID" 2>/dev/null' 100; then
  wait "$APP_PID"
  APP_PID=""
else
  fail "the program still runs 10 s after the close request"
fi

e2e_finish
