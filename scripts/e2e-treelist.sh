#!/usr/bin/env bash
# End-to-end test of the tree list in the host's "Справочники" panel, on a virtual X
# display with real X input and a window manager.
#
#   scripts/e2e-treelist.sh path/to/the/host
#
# The panel shows the reference tables sorted (the host's report of the roots and the top
# rows, and the panel's pixels); its focused row changes colours when F6 moves the focus
# into the panel and back to the editor; dragging its scroll bar's thumb to the bottom
# shows the last row; typing the start of an entry in the panel focuses it, a double click
# inserts it at the editor's caret and another entry dragged onto the document lands where
# it is dropped, which the saved file's bytes show. Every wait is for a condition with a deadline. Exits 77 (skipped)
# when a tool it needs is missing.
set -uo pipefail

KELVORA=${1:?usage: e2e-treelist.sh path/to/the/host}
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-treelist
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
PIXELS="python3 $E2E_HERE/xwd-pixels.py"
e2e_init Xvfb xdotool xwd python3

last_ref() { grep '^reference count=' "$WORK/out" | tail -n 1; }
geo() { grep '^geometry ' "$WORK/out" | tail -n 1 | tr ' ' '\n' | grep "^$1=" | head -n 1 | cut -d= -f2-; }
inserted() { grep -c '^reference inserted=' "$WORK/out"; }
field() { last_ref | tr ' ' '\n' | grep "^$1=" | head -n 1 | cut -d= -f2-; }
# The screen's pixel at X Y (the whole screen: report coordinates are screen coordinates).
pixel() {
  X xwd -silent -root -out "$WORK/screen.xwd" || die "xwd could not capture the screen"
  $PIXELS pixel "$WORK/screen.xwd" "$1" "$2"
}

DOC="$WORK/ref.txt"
printf 'first\nsecond\n' >"$DOC"
start_display
start_app "$WORK/out" "$WORK/err" --reference "$DOC"
wait_for '[ -n "$(last_ref)" ] && [ "$(field count)" -gt 100 ]' 150 ||
  die "the program did not report its reference panel: $(last_ref)"
WID=$(wait_window "Kelvora.*")
[ -n "$WID" ] || die "no visible Kelvora window"
focus "$WID"

# ---- sorted entries ------------------------------------------------------------------------------
[ "$(field roots)" = "CSS|HTML|JS|PHP" ] && pass "the roots are sorted: $(field roots)" ||
  fail "roots: $(field roots)"
IFS='|' read -r R0 R1 R2 <<<"$(field rows)"
[ "$R0" = "CSS" ] && [ -n "$R1" ] && [ -n "$R2" ] && pass "the top rows: $R0, $R1, $R2" || fail "top rows: $(field rows)"

# ---- the focused row's colours follow the focus ------------------------------------------------
IFS=, read -r FX FY <<<"$(field frow)"
[ "$FX" -ge 0 ] || die "the focused row is not on screen: $(last_ref)"
wait_for '[ "$(pixel "$FX" "$FY")" = FFFFFF ]' 50 && pass "unfocused, the selected row shows no selection" ||
  fail "unfocused row colour: $(pixel "$FX" "$FY")"
# The first row's text is drawn: ink left of the row's middle, a plain background at its end.
IFS=, read -r BL BT BR BB <<<"$(field bar)"
WHITE=$($PIXELS count "$WORK/screen.xwd" $((BL - 190)) $((FY - 5)) 60 10 FFFFFF)
END=$($PIXELS count "$WORK/screen.xwd" $((BL - 40)) $((FY - 5)) 30 10 FFFFFF)
[ "$WHITE" -lt 590 ] && [ "$END" = 300 ] && pass "the first row's text is on the screen ($((600 - WHITE)) inked pixels)" ||
  fail "first row: $((600 - WHITE)) inked pixels at its text, $((300 - END)) at its end"
X xdotool key F6
wait_for '[ "$(field focused)" = 1 ]' 50 || fail "F6 did not move the focus into the panel: $(last_ref)"
wait_for 'P=$(pixel "$FX" "$FY"); [ "$P" != FFFFFF ] && [ "$P" != 000000 ]' 50 &&
  pass "focused, the row shows the highlight colour ($P)" || fail "focused row colour: $(pixel "$FX" "$FY")"
X xdotool key F6
wait_for '[ "$(field focused)" = 0 ]' 50 || fail "F6 did not move the focus back to the editor: $(last_ref)"
wait_for '[ "$(pixel "$FX" "$FY")" = FFFFFF ]' 50 && pass "back in the editor, the row is plain again" ||
  fail "row colour after leaving: $(pixel "$FX" "$FY")"

# ---- the scroll bar's thumb dragged to the bottom shows the last row ---------------------------
IFS=, read -r BL BT BR BB <<<"$(field bar)"
[ "$(field last)" = 0 ] || fail "the last row is on screen before scrolling: $(last_ref)"
ARROW=$(((BR - BL)))
TX=$(((BL + BR) / 2))
X xdotool mousemove "$TX" $((BT + ARROW + 3)) mousedown 1
X xdotool mousemove "$TX" $((BT + (BB - BT) / 2))
X xdotool mousemove "$TX" $((BB + 40))
X xdotool mouseup 1
wait_for '[ "$(field last)" = 1 ]' 50 && pass "dragging the thumb down shows the last row (top $(field top) of $(field count))" ||
  fail "after the drag: $(last_ref)"
[ $(($(field top) + $(field page))) -ge "$(field count)" ] || fail "the rows do not end at the last one: $(last_ref)"
X xwd -silent -id "$WID" -out "$WORK/end.xwd" && $PIXELS png "$WORK/end.xwd" "$WORK/end.png" >/dev/null 2>&1

# ---- typing an entry's start, a double click and a drag insert entries into the document -------
X xdotool key F6
wait_for '[ "$(field focused)" = 1 ]' 50 || fail "F6 did not move the focus into the panel: $(last_ref)"
X xdotool type --delay 60 strre
wait_for '[ "$(field ftext)" = "strrev()" ]' 50 && pass "typing \"strre\" focuses $(field ftext)" ||
  fail "after typing: $(last_ref)"
T1=$(field ftext)
IFS=, read -r FX FY <<<"$(field frow)"
X xdotool mousemove $((FX - 14)) "$FY" click --repeat 2 --delay 80 1
wait_for '[ "$(inserted)" -ge 1 ]' 50 && pass "a double click inserts $(grep '^reference inserted=' "$WORK/out" | tail -n 1)" ||
  fail "the double click inserted nothing"
X xdotool key Down
wait_for '[ "$(field ftext)" != "$T1" ]' 50 || fail "Down did not move the focus: $(last_ref)"
T2=$(field ftext)
IFS=, read -r FX FY <<<"$(field frow)"
IFS=, read -r TL TT TR TB <<<"$(geo text)"
LINE=$(geo line)
DX=$((TL + $(geo margin) + 1))
DY=$((TT + LINE + LINE / 2))
X xdotool mousemove $((FX - 14)) "$FY" mousedown 1
X xdotool mousemove $((FX - 24)) "$FY"
X xdotool mousemove $((FX - 60)) "$FY"
X xdotool mousemove $(((FX + DX) / 2)) $(((FY + DY) / 2))
X xdotool mousemove "$DX" "$DY"
wait_idle "$APP_PID"  # the move handled (the drop place shown), however busy the machine
X xdotool mousemove "$DX" "$DY" mouseup 1
wait_for '[ "$(inserted)" -ge 2 ]' 50 && pass "a dragged entry is dropped: $(grep '^reference inserted=' "$WORK/out" | tail -n 1)" ||
  fail "the drag inserted nothing"
X xdotool key ctrl+s
wait_for 'grep -q "^saved " "$WORK/out"' 100 || fail "Ctrl+S did not save"
printf '%sfirst\n%ssecond\n' "$T1" "$T2" >"$WORK/expected.txt"
cmp -s "$DOC" "$WORK/expected.txt" && pass "the saved bytes hold both entries where they were put" ||
  fail "saved: $(od -c "$DOC" | head -n 4 | tr '\n' ' ')"

close_and_wait "$WID" "$APP_PID"
e2e_finish
