#!/usr/bin/env bash
# End-to-end test of pasting text other X programs hold, on a virtual X display with real
# X input and a window manager (openbox, when installed).
#
#   scripts/e2e-clipboard.sh path/to/kelvora
#
# The editor pastes what xclip took the clipboard with, at the first Ctrl+V, also right
# after it copied text of its own; then what owners of scripts/x-clipboard-owner.py give:
# one that answers slowly, one that never answers (a message within the time limit, or
# Escape ends the wait; the editor types afterwards), 20 MB and 100 MB in pieces (INCR), pieces
# coming slowly, an owner that sends pieces without end (refused with a message at the
# size limit), and bytes that are not UTF-8 (read as Windows-1251). Each paste asks the
# owner once. Every wait is for a condition with a deadline. Exits 77 (skipped) when a
# tool it needs is missing. Everything it starts is stopped on exit.
set -uo pipefail

KELVORA=${1:?usage: e2e-clipboard.sh path/to/kelvora}
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-clipboard
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool xclip python3

last_edit() { last_report edit; }
errors() { grep -c '^error ' "$WORK/out"; }

start_display
DOC="$WORK/page.txt"
printf 'alpha\r\n' >"$DOC"
start_app "$WORK/out" "$WORK/err" "$DOC"
WID=$(windows_named Kelvora | head -n 1)
[ -n "$WID" ] || die "no visible window titled Kelvora"
focus "$WID"

# new_line: the caret on a new empty last line.
new_line() {
  local before
  before=$(grep -c '^edit ' "$WORK/out")
  X xdotool key ctrl+End Return
  wait_for "[ \$(grep -c '^edit ' '$WORK/out') -gt $before ] && last_edit | grep -q '^edit [0-9]*: \$'" 50 ||
    fail "no new line: $(last_edit)"
}
# owner NAME KIND ARGS...: starts an owner of the clipboard (report in $WORK/NAME) and
# waits until it holds the clipboard.
owner() {
  local name=$1
  shift
  : >"$WORK/$name"
  python3 "$E2E_HERE/x-clipboard-owner.py" "$@" >"$WORK/$name" 2>"$WORK/$name.err" &
  APP_PIDS+=("$!")
  wait_for "grep -q '^ready' '$WORK/$name'" 100 || die "the clipboard owner $name did not start: $(cat "$WORK/$name.err")"
}
requests() { grep -c '^request UTF8_STRING' "$WORK/$1"; }
# pasted_in_pieces NAME WHAT LINES COL SECONDS OWNER-ARGS...: on a new line, pastes what an
# owner NAME offers; the caret must end LINES lines further down at column COL. Sets
# LINES_BEFORE, the line count before the paste.
pasted_in_pieces() {
  local name=$1 what=$2 lines=$3 col=$4 seconds=$5 want
  shift 5
  new_line
  LINES_BEFORE=$(last_edit | sed -E 's/^edit ([0-9]+):.*/\1/')
  owner "$name" "$@"
  X xdotool key ctrl+v
  want=$((LINES_BEFORE + 1 + lines))
  if wait_for "last_report status | grep -q '^status Line: $want  Col: $col '" $((seconds * 10)); then
    pass "$what"
  else
    fail "$what: $(last_report status) (want line $want), owner: $(tail -n 2 "$WORK/$name")"
  fi
}
# The message box an error opened (a second window titled Kelvora) is closed with Enter.
close_message() {
  local box
  box=$(windows_named Kelvora | grep -vx "$WID" | tail -n 1)
  [ -n "$box" ] || { fail "no message box is shown"; return; }
  focus "$box"
  X xdotool key Return
  wait_for '[ -z "$(windows_named Kelvora | grep -vx "$WID")" ]' 50 || fail "the message box stayed open"
  focus "$WID"
}
# types_again: the editor takes keys after what went before.
types_again() {
  X xdotool type --delay 40 'ok'
  wait_for 'last_edit | grep -q "^edit [0-9]*: ok$"' 50 && pass "$1: the editor types afterwards" ||
    fail "$1: typing afterwards: $(last_edit)"
}

# ---- xclip, first Ctrl+V, right after the editor copied text of its own ----------------------
for word in one two three; do
  X xdotool key ctrl+Home shift+End ctrl+c
  wait_for '[ "$(X xclip -selection clipboard -o 2>/dev/null)" = alpha ]' 50 || fail "the editor did not copy"
  new_line
  printf '%s' "$word" | X xclip -selection clipboard -i
  wait_for "[ \"\$(X xclip -selection clipboard -o 2>/dev/null)\" = '$word' ]" 50 || fail "xclip did not take the clipboard"
  X xdotool key ctrl+v
  wait_for "last_edit | grep -q '^edit [0-9]*: $word\$'" 50 && pass "the first Ctrl+V pasted '$word' from xclip" ||
    fail "paste from xclip: $(last_edit)"
done
[ "$(errors)" = 0 ] || fail "errors shown: $(grep '^error ' "$WORK/out")"

# ---- an owner that answers after 1.5 s ----------------------------------------------------
new_line
owner slow slow 1500 'slowly given'
X xdotool key ctrl+v
wait_for 'last_edit | grep -q "^edit [0-9]*: slowly given$"' 100 && pass "pasted from an owner that answers slowly" ||
  fail "slow owner: $(last_edit)"
[ "$(requests slow)" = 1 ] && pass "one paste asked the owner once" || fail "the owner was asked $(requests slow) times"

# ---- an owner that never answers: a message within the limit; Escape ends the wait ------------
new_line
owner never never
X xdotool key ctrl+v
if wait_for 'grep -q "^error Clipboard paste operation failed\. The program that holds the clipboard did not answer\.$" "$WORK/out"' 100; then
  pass "an owner that never answers: the paste failed with a message"
  close_message
else
  fail "no message for an owner that never answers: $(grep '^error' "$WORK/out")"
fi
[ "$(requests never)" = 1 ] || fail "the silent owner was asked $(requests never) times"
types_again "after the silent owner"
new_line
before=$(errors)
X xdotool key ctrl+v
wait_for '[ "$(requests never)" = 2 ]' 50 || fail "the second paste did not ask the owner"
X xdotool key Escape
types_again "Escape while waiting"
[ "$(errors)" = "$before" ] && pass "Escape ended the wait without a message" || fail "Escape showed: $(grep '^error' "$WORK/out" | tail -n 1)"

# ---- invalid UTF-8: the Windows-1251 reading ----------------------------------------------
new_line
# "Привет" in Windows-1251, offered as UTF8_STRING.
owner cp1251 text cff0e8e2e5f2
X xdotool key ctrl+v
wait_for 'last_edit | grep -q "^edit [0-9]*: Привет$"' 50 && pass "bytes that are not UTF-8 pasted as Windows-1251" ||
  fail "invalid UTF-8: $(last_edit)"

# ---- 20 MB in pieces -------------------------------------------------------------------------
# 20,000,000 bytes of 44-byte lines: 454,545 whole lines and 20 bytes of the next.
pasted_in_pieces big "20 MB pasted from an owner that sends it in pieces" 454545 21 60 incr 20000000
[ "$(requests big)" = 1 ] && pass "the 20 MB owner was asked once" || fail "the 20 MB owner was asked $(requests big) times"
X xdotool key ctrl+z
wait_for "last_report status | grep -q '^status Line: $((LINES_BEFORE + 1))  Col: 1 '" 300 || fail "undo of 20 MB: $(last_report status)"

# ---- 100 MB in pieces, read once ----------------------------------------------------------
# 100,000,000 bytes of 44-byte lines: 2,272,727 whole lines and 12 bytes of the next, in
# pieces of 1 MB: the many small pieces are the 20 MB paste's; 1,526 of 64 KB, each a round
# trip through three processes, took longer than the minute and a half given on a busy
# machine.
pasted_in_pieces huge "100 MB pasted from an owner that sends it in pieces" 2272727 13 180 incr 100000000 1048576
[ "$(requests huge)" = 1 ] && pass "the 100 MB owner was asked once" || fail "the 100 MB owner was asked $(requests huge) times"
X xdotool key ctrl+z
wait_for "last_report status | grep -q '^status Line: $((LINES_BEFORE + 1))  Col: 1 '" 600 || fail "undo of 100 MB: $(last_report status)"

# ---- pieces that come slowly ----------------------------------------------------------------
# 8 pieces of 65,536 bytes: 11,915 whole lines of 44 bytes and 28 bytes of the next.
pasted_in_pieces pieces "pasted 8 pieces sent 0.3 s apart" 11915 29 15 pieces 8 300
[ "$(errors)" = "$before" ] || fail "slow pieces showed: $(grep '^error' "$WORK/out" | tail -n 1)"

# ---- pieces without end: refused at the size limit ----------------------------------------------
new_line
owner endless endless
X xdotool key ctrl+v
if wait_for 'grep -q "^error Clipboard paste operation failed\. The clipboard text is larger than 256 MB\.$" "$WORK/out"' 900; then
  pass "an owner sending without end: refused with a message at the size limit"
  close_message
else
  fail "no message for an endless owner: $(grep '^error' "$WORK/out" | tail -n 1)"
fi
types_again "after the endless owner"
RSS=$(awk '/VmHWM/ {print $2}' "/proc/$APP_PID/status" 2>/dev/null)
[ -n "$RSS" ] && note "the program's peak memory: $((RSS / 1024)) MB"

X xdotool key ctrl+s
wait_for 'grep -q "^saved " "$WORK/out"' 100 || fail "Ctrl+S did not save"
close_and_wait "$WID" "$APP_PID"
e2e_finish
