#!/usr/bin/env bash
# End-to-end test of the program's one copy per user, its auto-save and recovery, and its
# close questions, on a virtual X display with a window manager and real X input.
#
#   scripts/e2e-app.sh path/to/kelvora
#
# Starts the program with two files. A second copy started from another folder with a
# relative path, and one with an unquoted path holding a blank, hand their files to the
# first (which comes out of its minimized state and is activated) and end. Each handed
# file is edited and saved, and its bytes compared; a file dropped from a file manager
# (XDND) opens too. Then two documents are changed, their auto-save copies awaited, and the
# program killed (SIGKILL): the next start shows its restore notice and the texts come
# back modified (saved and compared). Last, the close questions: Cancel keeps the program,
# then Yes saves one document and No leaves the other as it was, and the copies are gone.
# A SIGTERM at the end makes a last auto-save tick: the newest text is copied and kept; so
# does the display's going away.
# Every wait is for a condition with a deadline. Exits 77 (skipped) when a tool is missing.
set -uo pipefail

KELVORA=$(realpath "${1:?usage: e2e-app.sh path/to/kelvora}")
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-app
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool python3 openbox xprop xmessage setxkbmap

start_display
[ "$HAVE_WM" = 1 ] || die "no window manager: activation cannot be checked"

# A private home: registry, data folder (with its copies), the single-instance folder.
private_home
mkdir -p "$WORK/other"
SAVE_DIR="$XDG_DATA_HOME/kelvora/KLV_Main/KLV_Save"
printf 'one\n' >"$WORK/site/one.html"
printf 'two\n' >"$WORK/site/two.html"
printf 'rel\n' >"$WORK/other/rel.txt"
printf 'three\n' >"$WORK/other/my three.txt"
printf 'drop\n' >"$WORK/site/drop.txt"

bytes_are() { [ "$(od -An -c "$1")" = "$(printf "$2" | od -An -c)" ]; }
# Types TEXT at the start of the active document and saves it with Ctrl+S.
edit_and_save() {
  X xdotool key ctrl+Home
  X xdotool type --delay 30 "$1"
  X xdotool key ctrl+s
}
# A visible window other than the main one (a question or a notice); empty when none.
other_window() { X xdotool search --onlyvisible --name "." 2>/dev/null | grep -vx "$WID" | tail -n 1; }
start_main() {
  KLV_BACKEND=x11 "$KELVORA" "$@" >>"$WORK/out" 2>>"$WORK/err" &
  APP_PID=$!
  APP_PIDS+=("$APP_PID")
}

# ---- a first run, closed at once: the settings it writes then get a one-second auto-save ----------
start_main
WID=$(wait_window "Kelvora.*")
[ -n "$WID" ] || die "no visible Kelvora window at the first run"
close_and_wait "$WID" "$APP_PID"
short_autosave

# ---- start with two files -------------------------------------------------------------------
start_main "$WORK/site/one.html" "$WORK/site/two.html"
WID=$(wait_window "Kelvora.*")
[ -n "$WID" ] || die "no visible Kelvora window"
wait_for '[ -S "$XDG_RUNTIME_DIR/kelvora/display_${DISPLAY//[^0-9.]/_}.sock" ] || ls "$XDG_RUNTIME_DIR"/kelvora/*.sock >/dev/null 2>&1' 100 &&
  pass "the first copy listens in the private runtime folder" || fail "no socket in $XDG_RUNTIME_DIR/kelvora"
focus "$WID"
edit_and_save "A"
wait_for 'bytes_are "$WORK/site/two.html" "Atwo\n"' 100 && pass "the last file of two is edited and saved byte for byte" ||
  fail "two.html holds: $(od -c "$WORK/site/two.html" | head -n 2)"

# ---- a second copy from another folder with a relative path -----------------------------------
X xdotool windowminimize "$WID"
wait_for '[ "$(X xdotool getactivewindow 2>/dev/null)" != "$WID" ]' 50 || note "the minimized window stayed active"
(cd "$WORK/other" && KLV_BACKEND=x11 "$KELVORA" rel.txt >>"$WORK/out2" 2>>"$WORK/err2")
STATUS=$?
[ "$STATUS" = 0 ] && pass "the second copy ended at once" || fail "the second copy ended with $STATUS"
wait_for '[ "$(X xdotool getactivewindow 2>/dev/null)" = "$WID" ]' 100 &&
  pass "the first copy came back from minimized and was activated" || fail "the first copy was not activated"
edit_and_save "R"
wait_for 'bytes_are "$WORK/other/rel.txt" "Rrel\n"' 100 && pass "the relative path opened the file of the second copy's folder" ||
  fail "rel.txt holds: $(od -c "$WORK/other/rel.txt" | head -n 2)"

# ---- an unquoted path holding a blank, while another program was just used ----------------------
xmessage -title "Another program" "another program" >/dev/null 2>&1 &
OTHER_PID=$!
APP_PIDS+=("$OTHER_PID")
OTHER=$(wait_window "Another program")
[ -n "$OTHER" ] || die "xmessage did not show"
focus "$OTHER"
X xdotool mousemove --window "$OTHER" 4 4 click 1  # the user's latest action is there
(cd "$WORK/other" && KLV_BACKEND=x11 "$KELVORA" my three.txt >>"$WORK/out2" 2>>"$WORK/err2") ||
  fail "the second copy with an unquoted path failed"
wait_for '[ "$(X xdotool getactivewindow 2>/dev/null)" = "$WID" ]' 100 &&
  pass "the first copy was activated over the program used last" || fail "not active after the second hand-off"
kill "$OTHER_PID"
wait_for '[ -z "$(window_titled "Another program")" ]' 50 || fail "xmessage stayed"
edit_and_save "T"
wait_for 'bytes_are "$WORK/other/my three.txt" "Tthree\n"' 100 && pass "an unquoted path with a blank opened that file" ||
  fail "'my three.txt' holds: $(od -c "$WORK/other/my three.txt" | head -n 2)"

# ---- a file dropped from a file manager ------------------------------------------------------------
read -r WX WY WW WH < <(X xdotool getwindowgeometry --shell "$WID" | awk -F= '/^X=/{x=$2}/^Y=/{y=$2}/^WIDTH=/{w=$2}/^HEIGHT=/{h=$2}END{print x, y, w, h}')
python3 "$E2E_HERE/x-dnd-peer.py" files "$WID" $((WX + WW / 2)) $((WY + WH / 2)) "$WORK/site/drop.txt" >"$WORK/dnd" 2>&1 ||
  fail "the drag failed: $(cat "$WORK/dnd")"
focus "$WID"
edit_and_save "D"
wait_for 'bytes_are "$WORK/site/drop.txt" "Ddrop\n"' 100 && pass "a dropped file opened" ||
  fail "drop.txt holds: $(od -c "$WORK/site/drop.txt" | head -n 2)"

# ---- killed with changes: the copies, then recovery ------------------------------------------------
X xdotool key ctrl+Home
X xdotool type --delay 30 "unsaved-"
X xdotool key ctrl+shift+F6  # the document before: 'my three.txt'
X xdotool key ctrl+Home
X xdotool type --delay 30 "lost-"
copy_of() { grep -lx "$1" "$SAVE_DIR"/* 2>/dev/null | head -n 1; }
wait_for '[ -n "$(copy_of "unsaved-Ddrop")" ] && [ -n "$(copy_of "lost-Tthree")" ]' 150 &&
  pass "both changed documents have auto-save copies in the data folder" ||
  fail "copies: $(ls -la "$SAVE_DIR" 2>&1)"
if ls "$WORK/site" "$WORK/other" | grep -q '~'; then fail "a copy was written beside the user's files"; fi
kill -9 "$APP_PID"
wait "$APP_PID" 2>/dev/null
bytes_are "$WORK/site/drop.txt" "Ddrop\n" && pass "the kill left the saved file as it was" || fail "drop.txt changed by the kill"

start_main
accept_restore_notice && pass "the next start shows the restore notice" || die "no restore notice"
X xdotool key ctrl+shift+s  # save all: only modified documents are written
wait_for 'bytes_are "$WORK/site/drop.txt" "unsaved-Ddrop\n" && bytes_are "$WORK/other/my three.txt" "lost-Tthree\n"' 100 &&
  pass "the texts came back modified and were saved" ||
  fail "after recovery: drop.txt $(od -c "$WORK/site/drop.txt" | head -n 1), three $(od -c "$WORK/other/my three.txt" | head -n 1)"

# ---- the close questions: Cancel, then Yes and No ----------------------------------------------
X xdotool key ctrl+Home
X xdotool type --delay 30 "y1-"
X xdotool key ctrl+F6
X xdotool key ctrl+Home
X xdotool type --delay 30 "y2-"
DROP_BEFORE=$(od -c "$WORK/site/drop.txt")
THREE_BEFORE=$(od -c "$WORK/other/my three.txt")
python3 "$E2E_HERE/x-close-window.py" "$WID" || fail "could not send the close request"
ASK=""
wait_for 'ASK=$(other_window); [ -n "$ASK" ]' 100 || die "no close question"
focus "$ASK"
X xdotool key Escape
wait_for '[ -z "$(other_window)" ]' 100 || fail "the question stayed after Cancel"
kill -0 "$APP_PID" 2>/dev/null && pass "Cancel keeps the program running" || fail "the program ended after Cancel"

python3 "$E2E_HERE/x-close-window.py" "$WID" || fail "could not send the close request"
wait_for 'ASK=$(other_window); [ -n "$ASK" ]' 100 || die "no close question the second time"
# The questions are Russian: "&Да" and "&Нет" answer their letters.
focus "$ASK"
russian_key Cyrillic_de
wait_for 'ASK=$(other_window); [ -n "$ASK" ]' 100 || die "no second close question"
focus "$ASK"
X xdotool key Cyrillic_en
wait_for "! kill -0 $APP_PID 2>/dev/null" 100
ENDED=$?
us_layout
if [ $ENDED = 0 ]; then
  wait "$APP_PID"
  STATUS=$?
  [ "$STATUS" = 0 ] && pass "Да and Нет ended the program" || fail "the program ended with status $STATUS"
else
  fail "the program still runs after the questions"
fi
CHANGED=0
[ "$(od -c "$WORK/site/drop.txt")" != "$DROP_BEFORE" ] && CHANGED=$((CHANGED + 1))
[ "$(od -c "$WORK/other/my three.txt")" != "$THREE_BEFORE" ] && CHANGED=$((CHANGED + 1))
if [ "$CHANGED" = 1 ] && { grep -q '^y[12]-' "$WORK/site/drop.txt" || grep -q '^y[12]-' "$WORK/other/my three.txt"; }; then
  pass "Yes saved one document and No left the other as it was"
else
  fail "after Yes and No: drop.txt $(head -c 40 "$WORK/site/drop.txt"), three $(head -c 40 "$WORK/other/my three.txt")"
fi
[ -z "$(ls -A "$SAVE_DIR" 2>/dev/null)" ] && pass "a normal end deleted every copy" || fail "copies left: $(ls "$SAVE_DIR")"

# ---- the session ends (SIGTERM): a last tick, the copies kept ---------------------------------
start_main "$WORK/site/two.html"
WID=$(wait_window "Kelvora.*")
[ -n "$WID" ] || die "no window after the restart"
focus "$WID"
X xdotool key ctrl+Home
X xdotool type --delay 30 "last-"
kill -TERM "$APP_PID"
wait "$APP_PID"
STATUS=$?
[ "$STATUS" = 143 ] && pass "SIGTERM ended the program" || fail "after SIGTERM the status is $STATUS"
[ -n "$(copy_of "last-Atwo")" ] && pass "the newest text was copied before the end" ||
  fail "no copy of the newest text: $(ls -la "$SAVE_DIR" 2>&1)"

# ---- the display goes away: a last tick too ------------------------------------------------------
start_main
accept_restore_notice || die "no restore notice after SIGTERM"
X xdotool key ctrl+Home
X xdotool type --delay 30 "gone-"
sleep 1
wait_idle "$APP_PID"  # the keys reach the program (a busy one too) before its display goes
kill "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null
XVFB_PID=""
if wait_for "! kill -0 $APP_PID 2>/dev/null" 100; then
  wait "$APP_PID"
  STATUS=$?
  [ "$STATUS" = 1 ] && pass "losing the display ended the program" || fail "after the display went the status is $STATUS"
else
  fail "the program still runs without its display"
fi
[ -n "$(copy_of "gone-last-Atwo")" ] && pass "the newest text was copied when the display went" ||
  fail "no copy after the display went: $(ls -la "$SAVE_DIR" 2>&1)"

e2e_finish
