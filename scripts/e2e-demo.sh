#!/usr/bin/env bash
# End-to-end test of the demo form on a virtual X display, with real X input.
#
#   scripts/e2e-demo.sh path/to/kelvora
#
# Starts Xvfb on a free display, runs the program with the x11 backend, clicks into the
# text, types with xdotool, clicks the scroll bar's down arrow and turns the wheel, opens
# the About box from the menu bar and closes it, and checks the window's pixels (taken
# with xwd) and the text, status line and dialog result the demo reports; at the end
# asks the window to close as a window manager would and expects the program to end. Exits 77
# (skipped) when a tool it needs is missing. Everything it starts is stopped on exit.
set -uo pipefail

SKIP=77
KELVORA=${1:?usage: e2e-demo.sh path/to/kelvora}
HERE=$(cd "$(dirname "$0")" && pwd)
PIXELS="python3 $HERE/xwd-pixels.py"

for tool in Xvfb xdotool xwd python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "e2e-demo: $tool is not installed; skipped (scripts/install-deps.sh installs it)"
    exit $SKIP
  fi
done
if [ ! -x "$KELVORA" ]; then
  echo "e2e-demo: $KELVORA is not an executable" >&2
  exit 1
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kelvora-e2e.XXXXXX")
XVFB_PID=""
APP_PID=""
APP2_PID=""
cleanup() {
  [ -n "$APP2_PID" ] && kill "$APP2_PID" 2>/dev/null
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  [ -n "$APP_PID" ] && wait "$APP_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && wait "$XVFB_PID" 2>/dev/null
  if [ -n "${KEEP_E2E:-}" ]; then echo "e2e-demo: files kept in $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM

FAILED=0
fail() { echo "e2e-demo: FAIL: $*" >&2; FAILED=1; }
pass() { echo "e2e-demo: ok: $*"; }
die() {
  echo "e2e-demo: FAIL: $*" >&2
  echo "--- program output"; cat "$WORK/out" 2>/dev/null
  echo "--- program errors"; tail -n 30 "$WORK/err" 2>/dev/null
  exit 1
}
# Waits (up to $2 tenths of a second) until the command $1 succeeds.
wait_for() {
  local cond=$1 tenths=$2 i
  for ((i = 0; i < tenths; i++)); do
    eval "$cond" && return 0
    sleep 0.1
  done
  return 1
}
X() { timeout 10 "$@"; }

# ---- the display ------------------------------------------------------------------------
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB_PID=$!
wait_for '[ -s "$WORK/display" ]' 100 || die "Xvfb did not start: $(tail -n 5 "$WORK/xvfb.log")"
export DISPLAY=":$(head -n 1 "$WORK/display")"
unset XAUTHORITY

# ---- the program ------------------------------------------------------------------------
KLV_BACKEND=x11 "$KELVORA" --report >"$WORK/out" 2>"$WORK/err" &
APP_PID=$!
wait_for 'grep -q "^geometry " "$WORK/out"' 150 || die "the demo did not report its geometry"
WID=$(X xdotool search --sync --onlyvisible --name '^Kelvora$' | head -n 1)
[ -n "$WID" ] || die "no visible window titled Kelvora"

# geometry frame=l,t,r,b text=l,t,r,b down=l,t,r,b line=H char=W margin=M file=l,t,r,b status=T
# (screen pixels; file is the File caption of the menu bar, status the status line's top)
read -r FRAME TEXT DOWN LINE CHAR MARGIN FILEM STATUS_TOP < <(grep -m1 '^geometry ' "$WORK/out" |
  sed -E 's/^geometry frame=([^ ]+) text=([^ ]+) down=([^ ]+) line=([0-9]+) char=([0-9]+) margin=([0-9]+) file=([^ ]+) status=([0-9]+).*/\1 \2 \3 \4 \5 \6 \7 \8/')
IFS=, read -r FL FT FR FB <<<"$FRAME"
IFS=, read -r ML MT MR MB <<<"$FILEM"
IFS=, read -r TL TT TR TB <<<"$TEXT"
IFS=, read -r DL DT DR DB <<<"$DOWN"
[ "$LINE" -gt 0 ] && [ "$CHAR" -gt 0 ] && [ "${MB:-0}" -gt "${MT:-0}" ] || die "bad geometry: $(grep -m1 '^geometry ' "$WORK/out")"
# Text area in window-image coordinates.
TX=$((TL - FL)); TY=$((TT - FT)); TW=$((TR - TL)); TH=$((TB - TT))
ROWS=$((TH / LINE))
[ "$ROWS" -ge 8 ] || die "the text area shows only $ROWS lines"
# The menu bar is above the text, the status line below it.
[ "$MB" -le "$TT" ] || die "the menu bar is not above the text (file=$FILEM text=$TEXT)"
SY=$((STATUS_TOP - FT + 3))  # the status line's text, in window-image coordinates
[ "$STATUS_TOP" -ge "$TB" ] && [ $((FB - STATUS_TOP)) -gt 12 ] ||
  die "no room for a status line below the text (text=$TEXT status=$STATUS_TOP frame=$FRAME)"

shot() { X xwd -silent -id "$WID" -out "$WORK/$1.xwd" || die "xwd could not capture the window"; }
# Lines FROM..FROM+COUNT-1 of image A against lines FROM+SHIFT.. of image B (text area only).
same_lines() {
  $PIXELS same "$WORK/$1.xwd" "$WORK/$2.xwd" "$TX" $((TY + $3 * LINE)) "$TW" $(($4 * LINE)) \
    0 $(($5 * LINE)) >/dev/null
}
last_edit() { grep '^edit ' "$WORK/out" | tail -n 1; }
last_status() { grep '^status ' "$WORK/out" | tail -n 1; }

# ---- focus, first picture -----------------------------------------------------------------
X xdotool windowfocus --sync "$WID" >/dev/null 2>&1 || X xdotool windowfocus "$WID"
sleep 0.3
shot start

# ---- a click puts the caret at the start of line 1, typing inserts there -------------------
X xdotool mousemove $((TL + MARGIN + 1)) $((TT + LINE / 2)) click 1
sleep 0.2
X xdotool type --delay 40 'abc'
wait_for 'last_edit | grep -q "^edit 0: abcKelvora"' 50 ||
  fail "typed text did not arrive: $(last_edit)"
sleep 0.2
shot typed
if $PIXELS same "$WORK/start.xwd" "$WORK/typed.xwd" "$TX" "$TY" "$TW" "$LINE" >/dev/null; then
  fail "the first line looks the same after typing"
else
  pass "typing changed the first line"
fi
same_lines start typed 4 4 0 && pass "lines below are untouched" ||
  fail "typing changed lines it should not have"
# The status line follows the caret: line 1, column 4, and its pixels changed.
last_status | grep -q '^status Line: 1  Col: 4 ' && pass "the status line shows the caret" ||
  fail "status line after typing: $(last_status)"
if $PIXELS same "$WORK/start.xwd" "$WORK/typed.xwd" "$TX" "$SY" "$TW" 12 >/dev/null; then
  fail "the status line looks the same after the caret moved"
else
  pass "the status line was redrawn"
fi

# The caret blinks: among a few pictures one shows it, after the third character (a bar
# one line less two pixels high, one pixel below the row's top).
CARET_X=$((TX + MARGIN + 3 * CHAR))
seen=0
for i in 1 2 3 4 5 6; do
  shot caret
  if $PIXELS darkcolumn "$WORK/caret.xwd" "$CARET_X" $((TY + 1)) $((LINE - 2)); then seen=1; break; fi
  sleep 0.15
done
[ $seen = 1 ] && pass "caret shown after the third character" ||
  fail "no caret at x=$CARET_X in the first line"

# Backspace deletes the character before the caret.
X xdotool key BackSpace
wait_for 'last_edit | grep -q "^edit 0: abKelvora"' 50 &&
  pass "Backspace deleted a character" || fail "Backspace: $(last_edit)"

# ---- the scroll bar's down arrow scrolls by one line ---------------------------------------
shot before_scroll
X xdotool mousemove $(((DL + DR) / 2)) $(((DT + DB) / 2)) click 1
sleep 0.4
shot scrolled
same_lines before_scroll scrolled 2 5 -1 && pass "the down arrow scrolled one line" ||
  fail "the view did not scroll by exactly one line after clicking the down arrow"

# ---- the wheel scrolls three lines ------------------------------------------------------------
X xdotool mousemove $((TL + TW / 2)) $((TT + TH / 2)) click 5
sleep 0.4
shot wheeled
same_lines scrolled wheeled 4 4 -3 && pass "the wheel scrolled three lines" ||
  fail "the view did not scroll by three lines after one wheel notch"

# ---- the menu bar opens the modal About box; its OK button (Return) closes it ------------
X xdotool mousemove $(((ML + MR) / 2)) $(((MT + MB) / 2)) click 1
sleep 0.3
X xdotool key Down Return
ABOUT=$(X xdotool search --sync --onlyvisible --name '^About Kelvora$' 2>/dev/null | head -n 1)
if [ -n "$ABOUT" ]; then
  pass "File > About... showed the About box"
  X xdotool windowfocus --sync "$ABOUT" >/dev/null 2>&1 || true
  X xdotool key Return
  wait_for 'grep -q "^about 1$" "$WORK/out"' 50 && pass "OK closed the About box with mrOk" ||
    fail "the About box did not end with mrOk: $(grep '^about' "$WORK/out" | tail -n 1)"
else
  fail "no About box after File > About..."
fi
X xdotool windowfocus --sync "$WID" >/dev/null 2>&1 || X xdotool windowfocus "$WID"
sleep 0.2

# ---- the clipboard carries text from one program to another --------------------------------
# This instance copies its Russian line; a second one pastes it at the start of its text.
RUSSIAN='Русский текст: съешь же ещё этих мягких французских булок.'
X xdotool key ctrl+Home Down Home shift+End ctrl+c
sleep 0.3
KLV_BACKEND=x11 "$KELVORA" --report >"$WORK/out2" 2>"$WORK/err2" &
APP2_PID=$!
wait_for 'grep -q "^geometry " "$WORK/out2"' 150 || die "the second demo did not start"
WID2=""
for w in $(X xdotool search --sync --onlyvisible --name '^Kelvora$'); do
  [ "$w" != "$WID" ] && WID2=$w
done
[ -n "$WID2" ] || die "no window of the second demo"
X xdotool windowfocus --sync "$WID2" >/dev/null 2>&1 || X xdotool windowfocus "$WID2"
X xdotool mousemove $((TL + MARGIN + 1)) $((TT + LINE / 2)) click 1
sleep 0.2
X xdotool key ctrl+v
if wait_for 'grep -qF "edit 0: ${RUSSIAN}Kelvora:" "$WORK/out2"' 50; then
  pass "text copied in one program pasted into another (Cyrillic included)"
else
  fail "paste in the second program: $(grep '^edit' "$WORK/out2" | tail -n 1)"
fi

# ---- the window manager's close request ends the program normally -------------------------
# Both documents are undone back to their saved state first, so closing asks nothing.
X xdotool key ctrl+z ctrl+z ctrl+z ctrl+z
X xdotool windowfocus --sync "$WID" >/dev/null 2>&1 || X xdotool windowfocus "$WID"
X xdotool key ctrl+z ctrl+z ctrl+z ctrl+z
sleep 0.3
close_and_wait() {  # window id, pid variable name
  local wid=$1 var=$2 pid=${!2} status
  python3 "$HERE/x-close-window.py" "$wid" || { fail "could not send the close request"; return; }
  if wait_for '! kill -0 "$pid" 2>/dev/null' 100; then
    wait "$pid"
    status=$?
    printf -v "$var" ''
    [ "$status" = 0 ] && pass "closing the window ended the program" ||
      fail "the program ended with status $status after the close request"
  else
    fail "the program still runs 10 s after the close request"
  fi
}
close_and_wait "$WID2" APP2_PID
close_and_wait "$WID" APP_PID

if [ $FAILED != 0 ]; then
  echo "--- program output"; cat "$WORK/out"
  echo "--- program errors"; tail -n 30 "$WORK/err"
  exit 1
fi
echo "e2e-demo: all checks passed"
