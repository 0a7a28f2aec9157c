#!/usr/bin/env bash
# End-to-end test of the documents' tab strip of the program's main window, on a virtual X
# display with a window manager and real X input.
#
#   scripts/e2e-app-tabs.sh path/to/kelvora
#
# With a private home the program opens three files; its tab strip under the documents' area
# shows a tab for each (their labels are read off a screen grab: the strip's words wider than
# an icon). The last opened document is the active one (the window's title names it). A click
# on the first tab makes its document active and the keys typed then go into it (saved with
# Ctrl+S and compared); Ctrl+Tab goes to the next tab, Ctrl+Shift+Tab twice back round to the
# last one, and a click on the middle tab chooses that. A key typed into it changes it: closing
# the window asks about it alone, "Нет" ends the program and the file is left as it was.
# Every wait is for a condition with a deadline. Exits 77 (skipped) when a tool is missing.
set -uo pipefail

KELVORA=$(realpath "${1:?usage: e2e-app-tabs.sh path/to/kelvora}")
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-app-tabs
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool python3 openbox xprop xwd setxkbmap

start_display
private_home
for name in one two three; do printf '%s\n' "$name" >"$WORK/site/$name.txt"; done
start_main_window "$WORK/site/one.txt" "$WORK/site/two.txt" "$WORK/site/three.txt"

title() { X xdotool getwindowname "$WID" 2>/dev/null; }
active_is() { [ "$(title)" = "Kelvora - [$1.txt]" ]; }

# The tab strip of the maximized 1024x768 window: the band above the hint panel. Its words
# are the tabs' icons (10 pixels wide), the separators (2) and the labels; the labels' "X
# WIDTH" left to right.
STRIP=(0 603 1024 14)
tab_labels() {
  X xwd -silent -id "$WID" -out "$WORK/strip.xwd" || return 1
  python3 "$E2E_HERE/xwd-text.py" words "$WORK/strip.xwd" "${STRIP[@]}" | awk '$2 >= 20 { print $1, $2 }'
}
LABELS=()
wait_for 'mapfile -t LABELS < <(tab_labels); [ "${#LABELS[@]}" = 3 ]' 50 &&
  pass "three documents give three tabs" || die "tab labels on the strip: ${LABELS[*]}"
# The middle of tab I (from 0) on the screen.
tab_point() {
  local x w
  read -r x w <<<"${LABELS[$1]}"
  echo "$((x + w / 2)) $((STRIP[1] + STRIP[3] / 2))"
}
active_is three && pass "the last opened document is active" || fail "the title after the start: $(title)"

# ---- a click on the first tab ----------------------------------------------------------------
read -r PX PY < <(tab_point 0)
X xdotool mousemove "$PX" "$PY" click 1
wait_for 'active_is one' 50 && pass "clicking the first tab activated its document" ||
  fail "after the click on the first tab: $(title)"

# ---- typing goes into the chosen document ------------------------------------------------------
wait_idle "$APP_PID"
X xdotool key ctrl+End
X xdotool type --delay 40 'x'
wait_idle "$APP_PID"
X xdotool key ctrl+s
printf 'one\nx' >"$WORK/expected"
wait_for 'cmp -s "$WORK/site/one.txt" "$WORK/expected"' 50 && pass "the chosen document takes the typing" ||
  fail "one.txt after typing and Ctrl+S: $(od -c "$WORK/site/one.txt" | head -n 2)"
[ "$(cat "$WORK/site/two.txt")" = two ] && [ "$(cat "$WORK/site/three.txt")" = three ] ||
  fail "another document took the typing"

# ---- Ctrl+Tab and Ctrl+Shift+Tab -------------------------------------------------------------
X xdotool key ctrl+Tab
wait_for 'active_is two' 50 && pass "Ctrl+Tab went to the next tab" || fail "after Ctrl+Tab: $(title)"
wait_idle "$APP_PID"
X xdotool key ctrl+shift+Tab
wait_for 'active_is one' 50 || fail "after Ctrl+Shift+Tab once: $(title)"
wait_idle "$APP_PID"
X xdotool key ctrl+shift+Tab
wait_for 'active_is three' 50 && pass "Ctrl+Shift+Tab went back round to the last tab" ||
  fail "after Ctrl+Shift+Tab twice: $(title)"

# ---- a click on the middle tab -----------------------------------------------------------------
# The labels are read again: the active tab may be drawn wider or moved.
wait_for 'mapfile -t LABELS < <(tab_labels); [ "${#LABELS[@]}" = 3 ]' 50 || fail "tab labels now: ${LABELS[*]}"
read -r PX PY < <(tab_point 1)
X xdotool mousemove "$PX" "$PY" click 1
wait_for 'active_is two' 50 && pass "clicking the middle tab activated its document" ||
  fail "after the click on the middle tab: $(title)"

# ---- closing: the middle document was changed, so the program asks; the test answers No ---------
wait_idle "$APP_PID"
X xdotool key ctrl+End
X xdotool type --delay 40 'y'
wait_idle "$APP_PID"
python3 "$E2E_HERE/x-close-window.py" "$WID" || fail "could not send the close request"
ASK=""
if wait_for 'ASK=$(X xdotool getactivewindow 2>/dev/null); [ -n "$ASK" ] && [ "$ASK" != "$WID" ]' 100; then
  pass "closing asks about the changed document"
  focus "$ASK"
  # "&Нет" on the Russian layout.
  russian_key Cyrillic_en
else
  fail "no question about the changed document"
fi
if wait_for '! kill -0 "$APP_PID" 2>/dev/null' 100; then
  us_layout
  wait "$APP_PID"
  STATUS=$?
  [ "$STATUS" = 0 ] && pass "\"Нет\" to the one question ended the program" || fail "the program ended with status $STATUS"
else
  us_layout
  fail "the program still runs 10 s after \"Нет\" (another question: $(X xdotool getactivewindow getwindowname 2>/dev/null))"
fi
APP_PID=""
[ "$(cat "$WORK/site/two.txt")" = two ] && pass "\"Нет\" left the changed file as it was" ||
  fail "two.txt now: $(od -c "$WORK/site/two.txt" | head -n 2)"
cmp -s "$WORK/site/one.txt" "$WORK/expected" || fail "one.txt changed at the close"

e2e_finish
