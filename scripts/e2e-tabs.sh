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

SKIP=77
KELVORA=${1:?usage: e2e-tabs.sh path/to/kelvora}
HERE=$(cd "$(dirname "$0")" && pwd)

for tool in Xvfb xdotool python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "e2e-tabs: $tool is not installed; skipped (scripts/install-deps.sh installs it)"
    exit $SKIP
  fi
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kelvora-e2e-tabs.XXXXXX")
XVFB_PID=""
APP_PID=""
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  [ -n "$APP_PID" ] && wait "$APP_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && wait "$XVFB_PID" 2>/dev/null
  if [ -n "${KEEP_E2E:-}" ]; then echo "e2e-tabs: files kept in $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM

FAILED=0
fail() { echo "e2e-tabs: FAIL: $*" >&2; FAILED=1; }
pass() { echo "e2e-tabs: ok: $*"; }
die() {
  echo "e2e-tabs: FAIL: $*" >&2
  echo "--- program output"; cat "$WORK/out" 2>/dev/null
  echo "--- program errors"; tail -n 30 "$WORK/err" 2>/dev/null
  exit 1
}
wait_for() {
  local cond=$1 tenths=$2 i
  for ((i = 0; i < tenths; i++)); do
    eval "$cond" && return 0
    sleep 0.1
  done
  return 1
}
X() { timeout 10 "$@"; }
# The last document the program reported active ("active INDEX NAME").
last_active() { grep '^active ' "$WORK/out" | tail -n 1 | cut -d' ' -f2-; }
last_edit() { grep '^edit ' "$WORK/out" | tail -n 1; }

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB_PID=$!
wait_for '[ -s "$WORK/display" ]' 100 || die "Xvfb did not start: $(tail -n 5 "$WORK/xvfb.log")"
export DISPLAY=":$(head -n 1 "$WORK/display")"
unset XAUTHORITY

for name in one two three; do printf '%s\n' "$name" >"$WORK/$name.txt"; done

KLV_BACKEND=x11 "$KELVORA" --report "$WORK/one.txt" "$WORK/two.txt" "$WORK/three.txt" >"$WORK/out" 2>"$WORK/err" &
APP_PID=$!
wait_for 'grep -q "^tabs " "$WORK/out"' 150 || die "the program did not report its tabs"
WID=$(X xdotool search --sync --onlyvisible --name '^Kelvora' | head -n 1)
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

X xdotool windowfocus --sync "$WID" >/dev/null 2>&1 || X xdotool windowfocus "$WID"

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
python3 "$HERE/x-close-window.py" "$WID" || fail "could not send the close request"
if wait_for 'X xdotool search --onlyvisible --name "^Kelvora$" 2>/dev/null | grep -vx "$WID" | grep -q .' 50; then
  X xdotool key n
fi
if wait_for '! kill -0 "$APP_PID" 2>/dev/null' 100; then
  wait "$APP_PID"
  APP_PID=""
else
  fail "the program still runs 10 s after the close request"
fi

if [ $FAILED != 0 ]; then
  echo "--- program output"; cat "$WORK/out"
  echo "--- program errors"; tail -n 30 "$WORK/err"
  exit 1
fi
echo "e2e-tabs: all checks passed"
