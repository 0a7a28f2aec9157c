#!/usr/bin/env bash
# End-to-end test of the demo form on a virtual X display, with real X input and a window
# manager (openbox, when installed).
#
#   scripts/e2e-demo.sh path/to/kelvora
#
# Starts Xvfb on a free display, runs the program with the x11 backend, clicks into the
# text, types with xdotool, clicks the scroll bar's down arrow and turns the wheel, opens
# the About box from the menu bar and closes it, and checks the window's pixels (taken
# with xwd) and the text, status line and dialog result the demo reports; copies text to
# a second instance; at the end asks the windows to close as a window manager would and
# expects the programs to end. Every wait is for a condition (a report, pixels, a window)
# with a deadline. Exits 77 (skipped) when a tool it needs is missing. Everything it
# starts is stopped on exit.
set -uo pipefail

KELVORA=${1:?usage: e2e-demo.sh path/to/kelvora}
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-demo
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool xwd python3
if [ ! -x "$KELVORA" ]; then
  echo "e2e-demo: $KELVORA is not an executable" >&2
  exit 1
fi
PIXELS="python3 $E2E_HERE/xwd-pixels.py"

start_display

# ---- the program ------------------------------------------------------------------------
start_app "$WORK/out" "$WORK/err"
WID=$(wait_window Kelvora)
[ -n "$WID" ] || die "no visible window titled Kelvora"

# geometry frame=l,t,r,b text=l,t,r,b down=l,t,r,b line=H char=W margin=M file=l,t,r,b status=T
# (screen pixels as the program placed itself; file is the File caption of the menu bar,
# status the status line's top). Everything below is relative to the window: a window
# manager places it where it likes.
read -r FRAME TEXT DOWN LINE CHAR MARGIN FILEM STATUS_TOP < <(grep -m1 '^geometry ' "$WORK/out" |
  sed -E 's/^geometry frame=([^ ]+) text=([^ ]+) down=([^ ]+) line=([0-9]+) char=([0-9]+) margin=([0-9]+) file=([^ ]+) status=([0-9]+).*/\1 \2 \3 \4 \5 \6 \7 \8/')
IFS=, read -r FL FT FR FB <<<"$FRAME"
IFS=, read -r ML MT MR MB <<<"$FILEM"
IFS=, read -r TL TT TR TB <<<"$TEXT"
IFS=, read -r DL DT DR DB <<<"$DOWN"
[ "$LINE" -gt 0 ] && [ "$CHAR" -gt 0 ] && [ "${MB:-0}" -gt "${MT:-0}" ] || die "bad geometry: $(grep -m1 '^geometry ' "$WORK/out")"
# Text area in window coordinates (also the window image's).
TX=$((TL - FL)); TY=$((TT - FT)); TW=$((TR - TL)); TH=$((TB - TT))
ROWS=$((TH / LINE))
[ "$ROWS" -ge 8 ] || die "the text area shows only $ROWS lines"
# The menu bar is above the text, the status line below it.
[ "$MB" -le "$TT" ] || die "the menu bar is not above the text (file=$FILEM text=$TEXT)"
SY=$((STATUS_TOP - FT + 3))  # the status line's text, in window coordinates
[ "$STATUS_TOP" -ge "$TB" ] && [ $((FB - STATUS_TOP)) -gt 12 ] ||
  die "no room for a status line below the text (text=$TEXT status=$STATUS_TOP frame=$FRAME)"
# click WID X Y [BUTTON]: a click at window coordinates.
click() { X xdotool mousemove --window "$1" "$2" "$3" click "${4:-1}"; }

shot() { X xwd -silent -id "$WID" -out "$WORK/$1.xwd" || die "xwd could not capture the window"; }
# Lines FROM..FROM+COUNT-1 of image A against lines FROM+SHIFT.. of image B (text area only).
same_lines() {
  $PIXELS same "$WORK/$1.xwd" "$WORK/$2.xwd" "$TX" $((TY + $3 * LINE)) "$TW" $(($4 * LINE)) \
    0 $(($5 * LINE)) >/dev/null
}
last_edit() { grep '^edit ' "$WORK/out" | tail -n 1; }
last_status() { grep '^status ' "$WORK/out" | tail -n 1; }

# ---- focus, first picture -----------------------------------------------------------------
focus "$WID"
# Painted and still: two pictures agree below the caret's line.
painted() { shot start; shot start2; $PIXELS same "$WORK/start.xwd" "$WORK/start2.xwd" "$TX" $((TY + LINE)) "$TW" $((8 * LINE)) >/dev/null && [ "$($PIXELS count "$WORK/start.xwd" "$TX" $((TY + LINE)) "$TW" $((8 * LINE)) FFFFFF)" -lt $((TW * 8 * LINE)) ]; }
wait_for painted 50 || die "the window shows no settled text"

# ---- a click puts the caret at the start of line 1, typing inserts there -------------------
click "$WID" $((TX + MARGIN + 1)) $((TY + LINE / 2))
X xdotool type --delay 40 'abc'
wait_for 'last_edit | grep -q "^edit 0: abcKelvora"' 50 ||
  fail "typed text did not arrive: $(last_edit)"
# The picture follows the report: wait until the first line has changed on screen.
first_line_changed() { shot typed; ! $PIXELS same "$WORK/start.xwd" "$WORK/typed.xwd" "$TX" "$TY" "$TW" "$LINE" >/dev/null; }
wait_for first_line_changed 50 && pass "typing changed the first line" ||
  fail "the first line looks the same after typing"
same_lines start typed 4 4 0 && pass "lines below are untouched" ||
  fail "typing changed lines it should not have"
# The status line follows the caret: line 1, column 4, and its pixels changed.
wait_for 'last_status | grep -q "^status Line: 1  Col: 4 "' 50 && pass "the status line shows the caret" ||
  fail "status line after typing: $(last_status)"
status_changed() { shot typed; ! $PIXELS same "$WORK/start.xwd" "$WORK/typed.xwd" "$TX" "$SY" "$TW" 12 >/dev/null; }
wait_for status_changed 50 && pass "the status line was redrawn" ||
  fail "the status line looks the same after the caret moved"

# The caret blinks: wait until a picture shows it after the third character (a bar one
# line less two pixels high, one pixel below the row's top).
CARET_X=$((TX + MARGIN + 3 * CHAR))
caret_shown() { shot caret; $PIXELS darkcolumn "$WORK/caret.xwd" "$CARET_X" $((TY + 1)) $((LINE - 2)); }
wait_for caret_shown 50 && pass "caret shown after the third character" ||
  fail "no caret at x=$CARET_X in the first line"

# Backspace deletes the character before the caret.
X xdotool key BackSpace
wait_for 'last_edit | grep -q "^edit 0: abKelvora"' 50 &&
  pass "Backspace deleted a character" || fail "Backspace: $(last_edit)"

# ---- the scroll bar's down arrow scrolls by one line ---------------------------------------
# Wait for the Backspace to show, so that the picture before the scroll is settled.
settled() { shot before_scroll; shot before_scroll2; $PIXELS same "$WORK/before_scroll.xwd" "$WORK/before_scroll2.xwd" "$TX" $((TY + LINE)) "$TW" $((8 * LINE)) >/dev/null; }
wait_for settled 50 || fail "the text area kept changing"
click "$WID" $(((DL + DR) / 2 - FL)) $(((DT + DB) / 2 - FT))
scrolled_one() { shot scrolled; same_lines before_scroll scrolled 2 5 -1; }
wait_for scrolled_one 50 && pass "the down arrow scrolled one line" ||
  fail "the view did not scroll by exactly one line after clicking the down arrow"

# ---- the wheel scrolls three lines ------------------------------------------------------------
click "$WID" $((TX + TW / 2)) $((TY + TH / 2)) 5
scrolled_three() { shot wheeled; same_lines scrolled wheeled 4 4 -3; }
wait_for scrolled_three 50 && pass "the wheel scrolled three lines" ||
  fail "the view did not scroll by three lines after one wheel notch"

# ---- the menu bar opens the modal About box; its OK button (Return) closes it ------------
click "$WID" $(((ML + MR) / 2 - FL)) $(((MT + MB) / 2 - FT))
X xdotool key Down Return
ABOUT=""
wait_for 'ABOUT=$(windows_named "About Kelvora" | head -n 1); [ -n "$ABOUT" ]' 50
if [ -n "$ABOUT" ]; then
  pass "File > About... showed the About box"
  focus "$ABOUT"
  X xdotool key Return
  wait_for 'grep -q "^about 1$" "$WORK/out"' 50 && pass "OK closed the About box with mrOk" ||
    fail "the About box did not end with mrOk: $(grep '^about' "$WORK/out" | tail -n 1)"
else
  fail "no About box after File > About..."
fi
wait_for '[ -z "$(windows_named "About Kelvora")" ]' 50 || fail "the About box stayed open"
focus "$WID"

# ---- the clipboard carries text from one program to another --------------------------------
# This instance copies its Russian line; a second one pastes it at the start of its text.
RUSSIAN='Русский текст: съешь же ещё этих мягких французских булок.'
X xdotool key ctrl+Home Down Home shift+End ctrl+c
if command -v xclip >/dev/null 2>&1; then
  wait_for '[ "$(X xclip -selection clipboard -o 2>/dev/null)" = "$RUSSIAN" ]' 50 ||
    fail "the X clipboard does not hold the copied line: $(X xclip -selection clipboard -o 2>/dev/null)"
fi
start_app "$WORK/out2" "$WORK/err2"
APP2_PID=$APP_PID
APP_PID=${APP_PIDS[0]}
WID2=""
wait_for 'for w in $(windows_named Kelvora); do [ "$w" != "$WID" ] && WID2=$w; done; [ -n "$WID2" ]' 50 ||
  die "no window of the second demo"
focus "$WID2"
click "$WID2" $((TX + MARGIN + 1)) $((TY + LINE / 2))
X xdotool key ctrl+v
if wait_for 'grep -qF "edit 0: ${RUSSIAN}Kelvora:" "$WORK/out2"' 50; then
  pass "text copied in one program pasted into another (Cyrillic included)"
else
  fail "paste in the second program: $(grep '^edit' "$WORK/out2" | tail -n 1)"
fi

# ---- the window manager's close request ends the program normally -------------------------
# Both documents are undone back to their saved state first, so closing asks nothing.
X xdotool key ctrl+z ctrl+z ctrl+z ctrl+z
wait_for 'last_report status "$WORK/out2" | grep -qv "Modified"' 50 ||
  fail "undo in the second program: $(last_report status "$WORK/out2")"
focus "$WID"
X xdotool key ctrl+z ctrl+z ctrl+z ctrl+z
wait_for 'last_status | grep -qv "Modified"' 50 || fail "undo in the first program: $(last_status)"
close_and_wait "$WID2" "$APP2_PID"
close_and_wait "$WID" "$APP_PID"
e2e_finish
