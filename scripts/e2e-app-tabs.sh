#!/usr/bin/env bash
# End-to-end test of the documents' tab strip of the program's main window, on a virtual X
# display with a window manager and real X input.
#
#   scripts/e2e-app-tabs.sh path/to/kelvora
#
# With a private home the program opens three files; its tab strip under the documents' area
# shows a tab for each (their labels are read off a screen grab: the strip's words wider than
# an icon). The last opened document is the active one (the window's title names it). A click
# on the first tab makes its document active and the keys typed then go into it: its tab's
# picture shows it modified, and saved with Ctrl+S (the file compared) unmodified again.
# "Перейти на строку" (Ctrl+G) goes to a typed line; its line box, a pick field, steps back
# through the earlier lines with Up and chooses one from its list (Alt+Down, Down, Return);
# its absolute position, a spin field, steps from a typed 1 to 2 with Up (marks typed at each
# place, read from the saved file). Ctrl+Tab goes to the next tab, Ctrl+Shift+Tab twice back round to the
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
# The script waits for the program to be idle some twenty times: 0.3 s without processor time
# is enough to know it handled its input.
E2E_IDLE_MS=300

start_display
private_home
for name in one two three; do printf '%s\n' "$name" >"$WORK/site/$name.txt"; done
for ((i = 2; i <= 30; i++)); do printf 'line %d\n' "$i"; done >>"$WORK/site/one.txt"
cp "$WORK/site/one.txt" "$WORK/one.orig"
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

# ---- typing goes into the chosen document; its tab's picture shows it modified ----------------
# The first tab's picture: the strip left of its label (the icon and the gap before it).
icon_shot() {
  local x w
  read -r x w <<<"${LABELS[0]}"
  X xwd -silent -id "$WID" -out "$1" && ICON=($((x - 16)) "${STRIP[1]}" 16 "${STRIP[3]}")
}
icon_changed() { icon_shot "$WORK/icon.xwd" && [ "$(python3 "$E2E_HERE/xwd-pixels.py" same "$1" "$WORK/icon.xwd" "${ICON[@]}")" -gt 10 ]; }
wait_idle "$APP_PID"
icon_shot "$WORK/icon-saved.xwd"
X xdotool key ctrl+End
X xdotool type --delay 40 'x'
wait_for 'icon_changed "$WORK/icon-saved.xwd"' 50 && pass "the typed document's tab shows it modified" ||
  fail "the first tab's picture did not change after typing"
wait_idle "$APP_PID"
X xdotool key ctrl+s
{ cat "$WORK/one.orig"; printf 'x'; } >"$WORK/expected"
wait_for 'cmp -s "$WORK/site/one.txt" "$WORK/expected"' 50 && pass "the chosen document takes the typing" ||
  fail "one.txt after typing and Ctrl+S: $(od -c "$WORK/site/one.txt" | head -n 2)"
wait_for '! icon_changed "$WORK/icon-saved.xwd"' 50 && pass "saved, its tab shows it unmodified again" ||
  fail "the first tab's picture still differs from the saved one's after Ctrl+S"
[ "$(cat "$WORK/site/two.txt")" = two ] && [ "$(cat "$WORK/site/three.txt")" = three ] ||
  fail "another document took the typing"

# ---- "Перейти на строку": a typed line, the line box's history, the absolute position's spin ----
# go_to [spin] KEYS...: Ctrl+G, KEYS in the dialog (the line box has the keys; "spin": its
# absolute position's spin field, clicked first: the dialog's origin is its frame's top left,
# under a title bar of 21 pixels), then the dialog gone and the document taking the keys.
go_to() {
  X xdotool key ctrl+g
  DWID=$(dialog "Перейти на строку")
  [ -n "$DWID" ] || { fail "Ctrl+G opened no \"Перейти на строку\""; return 1; }
  wait_for "[ \"\$(X xdotool getactivewindow 2>/dev/null)\" = '$DWID' ]" 50 || focus "$DWID"
  wait_idle "$APP_PID"
  if [ "$1" = spin ]; then
    shift
    X xdotool mousemove --window "$DWID" 220 128 click 1
  fi
  X xdotool key --delay 80 "$@"
  wait_for '[ -z "$(window_titled "Перейти на строку")" ] && [ "$(X xdotool getactivewindow 2>/dev/null)" = "$WID" ]' 50 ||
    { fail "\"Перейти на строку\" stayed after $*"; return 1; }
  wait_idle "$APP_PID"
}
go_to End shift+Home 1 1 Return && X xdotool type --delay 40 'G'
go_to End shift+Home 3 Return && X xdotool type --delay 40 'H'
# The box holds "3"; Up steps back to the line before it in the history, "11".
go_to Up Return && X xdotool type --delay 40 'U'
# "11" again; its list (Alt+Down) has "3" below it.
go_to alt+Down Down Return Return && X xdotool type --delay 40 'D'
# The absolute position 1 typed and stepped up to 2: after "on".
go_to spin End shift+Home 1 Up Return && X xdotool type --delay 40 'A'
wait_idle "$APP_PID"
X xdotool key ctrl+s
sed -e '1s/^on/onA/' -e '3s/^/DH/' -e '11s/^/UG/' "$WORK/expected" >"$WORK/expected-go"
wait_for 'cmp -s "$WORK/site/one.txt" "$WORK/expected-go"' 50 &&
  pass "Ctrl+G went to a typed line, to lines chosen from its box's history by Up and from its list, and to a spun absolute position" ||
  fail "one.txt after the go-tos: $(diff "$WORK/site/one.txt" "$WORK/expected-go" | head -n 8 | tr '\n' '|')"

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
cmp -s "$WORK/site/one.txt" "$WORK/expected-go" || fail "one.txt changed at the close"

e2e_finish
