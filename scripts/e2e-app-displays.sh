#!/usr/bin/env bash
# End-to-end test of two running copies of the program on two displays (the one-copy
# hand-off is per display, so both run) sharing one registry and data folder: each owns its
# auto-save copies. The first copy's changed document gets its copy (private: 0600 in a
# 0700 folder); a second copy started on the other display offers none of the first's live
# documents for recovery, and its normal end leaves the first's copies alone. Then the
# first copy is killed (SIGKILL): the next start on its display shows the restore notice
# and its text comes back (saved and compared).
#
#   scripts/e2e-app-displays.sh path/to/kelvora
#
# Every wait is for a condition with a deadline. Exits 77 (skipped) when a tool is missing.
set -uo pipefail

KELVORA=$(realpath "${1:?usage: e2e-app-displays.sh path/to/kelvora}")
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-app-displays
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool python3

# No window manager on either display: the same conditions on both.
E2E_NO_WM=1 start_display
D1=$DISPLAY
Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp -noreset -ardelay 30000 4>"$WORK/display2" \
  2>"$WORK/xvfb2.log" &
APP_PIDS+=("$!")
wait_for '[ -s "$WORK/display2" ]' 100 || die "the second Xvfb did not start: $(tail -n 5 "$WORK/xvfb2.log")"
D2=":$(head -n 1 "$WORK/display2")"

private_home
SAVE_DIR="$XDG_DATA_HOME/kelvora/KLV_Main/KLV_Save"
printf 'first\n' >"$WORK/site/first.txt"
printf 'second\n' >"$WORK/site/second.txt"
bytes_are() { [ "$(od -An -c "$1")" = "$(printf "$2" | od -An -c)" ]; }
copy_of() { grep -lx "$1" "$SAVE_DIR"/* 2>/dev/null | head -n 1; }
# start_on DISPLAY ARGS...: a copy of the program on that display; sets APP_PID.
start_on() {
  local display=$1
  shift
  DISPLAY=$display KLV_BACKEND=x11 "$KELVORA" "$@" >>"$WORK/out" 2>>"$WORK/err" &
  APP_PID=$!
  APP_PIDS+=("$APP_PID")
}

# ---- a first run, closed at once: the settings it writes then get a one-second auto-save ----------
start_on "$D1"
WID=$(wait_window "Kelvora.*")
[ -n "$WID" ] || die "no visible Kelvora window at the first run"
close_and_wait "$WID" "$APP_PID"
short_autosave

# ---- the first copy, with a change ------------------------------------------------------------------
start_on "$D1" "$WORK/site/first.txt"
FIRST_PID=$APP_PID
WID1=$(wait_window "Kelvora.*")
[ -n "$WID1" ] || die "no window of the first copy"
focus "$WID1"
wait_idle "$FIRST_PID"
X xdotool key ctrl+Home
X xdotool type --delay 30 "mine-"
wait_for '[ -n "$(copy_of "mine-first")" ]' 150 && pass "the first copy's change has its auto-save copy" ||
  die "no copy: $(ls -la "$SAVE_DIR" 2>&1)"
COPY1=$(copy_of "mine-first")
[ "$(stat -c %a "$SAVE_DIR")" = 700 ] && [ "$(stat -c %a "$COPY1")" = 600 ] &&
  pass "the copy and its folder are private" ||
  fail "modes: folder $(stat -c %a "$SAVE_DIR"), copy $(stat -c %a "$COPY1")"

# ---- a second copy on the other display -------------------------------------------------------------
start_on "$D2" "$WORK/site/second.txt"
SECOND_PID=$APP_PID
WID2=$(DISPLAY=$D2 wait_window "Kelvora.*")
[ -n "$WID2" ] || die "no window of the second copy on $D2 (handed off to the first?)"
DISPLAY=$D2 wait_idle "$SECOND_PID"
[ -z "$(DISPLAY=$D2 window_titled "Восставновление файлов")" ] &&
  pass "the second copy offers none of the first's live documents" ||
  fail "the second copy offered a recovery of the first's documents"
[ -z "$(DISPLAY=$D2 windows_named "Kelvora.*" | grep -vx "$WID2")" ] || fail "the second copy shows another window"
DISPLAY=$D2 close_and_wait "$WID2" "$SECOND_PID"
[ -f "$COPY1" ] && pass "the second copy's normal end left the first's copy" || fail "the first's copy is gone"
kill -0 "$FIRST_PID" 2>/dev/null || fail "the first copy ended"

# ---- the first copy is killed: its text comes back ------------------------------------------------
kill -9 "$FIRST_PID"
wait "$FIRST_PID" 2>/dev/null
start_on "$D1"
accept_restore_notice && pass "the next start shows the restore notice" || die "no restore notice after the kill"
X xdotool key ctrl+shift+s # save all: only modified documents are written
wait_for 'bytes_are "$WORK/site/first.txt" "mine-first\n"' 100 && pass "the first copy's text came back and was saved" ||
  fail "first.txt holds: $(od -c "$WORK/site/first.txt" | head -n 2)"
bytes_are "$WORK/site/second.txt" "second\n" || fail "second.txt changed"
close_and_wait "$WID" "$APP_PID"
[ -z "$(ls -A "$SAVE_DIR" 2>/dev/null)" ] && pass "a normal end deleted every copy" || fail "copies left: $(ls "$SAVE_DIR")"

e2e_finish
