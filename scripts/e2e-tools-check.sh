#!/usr/bin/env bash
# End-to-end test of the syntax check (F8) in the program, on a virtual X display with a
# window manager and real X input.
#
#   scripts/e2e-tools-check.sh path/to/kelvora
#
# A PHP file with an error on line 3: F8 paints line 3 as the error line and puts the caret
# there (a letter typed then and saved stands at the start of line 3). A Perl file whose
# BEGIN block loops: while "perl -c" runs, the window takes keys, repaints and saves; the
# interpreter is gone once the time limit (10 s) is over, and a check after it works.
# Every wait is for a condition with a deadline. Exits 77 (skipped) when a tool is missing.
set -uo pipefail

KELVORA=$(realpath "${1:?usage: e2e-tools-check.sh path/to/kelvora}")
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-tools-check
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool python3 openbox xprop xwd pgrep
[ -x /usr/bin/php ] || { echo "$E2E_NAME: /usr/bin/php is not installed; skipped (apt-get install php-cli)"; exit $SKIP; }
[ -x /usr/bin/perl ] || { echo "$E2E_NAME: /usr/bin/perl is not installed; skipped"; exit $SKIP; }

start_display
[ "$HAVE_WM" = 1 ] || die "no window manager"

private_home
printf '<?php\n$a = 1;\n$b = ;\necho $a;\n' >"$WORK/site/check.php"
printf 'BEGIN { 1 while 1 }\nprint "never";\n' >"$WORK/site/loop.pl"

start_main() {
  KLV_BACKEND=x11 "$KELVORA" "$@" >>"$WORK/out" 2>>"$WORK/err" &
  APP_PID=$!
  APP_PIDS+=("$APP_PID")
}
snap() { X xwd -silent -id "$WID" -out "$1"; }
# Pixels of the window painted as the error line's background (dark red).
error_pixels() {
  snap "$WORK/shot.xwd" || { echo 0; return; }
  read -r W H < <(python3 "$E2E_HERE/xwd-pixels.py" size "$WORK/shot.xwd")
  python3 "$E2E_HERE/xwd-pixels.py" count "$WORK/shot.xwd" 0 0 "$W" "$H" 800000
}
line_of() { sed -n "$2p" "$1"; }
perl_running() { pgrep -u "$(id -u)" -f "perl -c $WORK/site/loop.pl" >/dev/null; }

# ---- PHP: the error line and the caret -------------------------------------------------------
start_main "$WORK/site/check.php"
WID=$(wait_window "Kelvora.*")
[ -n "$WID" ] || die "no visible Kelvora window"
focus "$WID"
[ "$(error_pixels)" -lt 50 ] || fail "an error line is painted before any check"
X xdotool key F8
wait_for '[ "$(error_pixels)" -gt 200 ]' 100 && pass "F8 on the PHP file painted an error line" ||
  fail "no error line after F8 ($(error_pixels) dark red pixels)"
X xdotool type --delay 30 "Z"
X xdotool key ctrl+s
wait_for '[ "$(line_of "$WORK/site/check.php" 3)" = "Z\$b = ;" ]' 100 &&
  pass "the caret stood at the start of line 3" || fail "check.php holds: $(cat "$WORK/site/check.php")"

# ---- Perl: a BEGIN block that never ends ---------------------------------------------------
(cd "$WORK/site" && KLV_BACKEND=x11 "$KELVORA" loop.pl >>"$WORK/out2" 2>>"$WORK/err2")
wait_for '[ "$(X xdotool getactivewindow 2>/dev/null)" = "$WID" ]' 100 || note "not activated by the hand-off"
focus "$WID"
X xdotool key F8
STARTED=$(date +%s)
wait_for perl_running 100 && pass "perl -c runs the BEGIN block" || fail "no perl process for loop.pl"
snap "$WORK/before.xwd"
X xdotool key ctrl+Home
X xdotool type --delay 30 "#Q"
X xdotool key ctrl+s
wait_for '[ "$(line_of "$WORK/site/loop.pl" 1)" = "#QBEGIN { 1 while 1 }" ]' 80 &&
  pass "the window took keys and saved while the interpreter ran" || fail "loop.pl holds: $(cat "$WORK/site/loop.pl")"
snap "$WORK/after.xwd"
read -r W H < <(python3 "$E2E_HERE/xwd-pixels.py" size "$WORK/after.xwd")
if python3 "$E2E_HERE/xwd-pixels.py" same "$WORK/before.xwd" "$WORK/after.xwd" 0 0 "$W" "$H" >/dev/null; then
  fail "the window did not repaint while the interpreter ran"
else
  pass "the window repainted the typed text while the interpreter ran"
fi
perl_running && pass "the interpreter still ran after the edit" || note "the interpreter ended early"
wait_for '! perl_running' 200 && pass "the interpreter was stopped" || fail "perl still runs after the limit"
ELAPSED=$(($(date +%s) - STARTED))
[ "$ELAPSED" -ge 9 ] && pass "stopped after the time limit (${ELAPSED} s)" || fail "stopped after ${ELAPSED} s, before the limit"

# ---- a check after the limit works again --------------------------------------------------
X xdotool key ctrl+F6  # back to check.php
# Typing cleared its error line; "Z$b = ;" is still an error on line 3.
wait_for '[ "$(error_pixels)" -lt 50 ]' 50 || fail "the old error line stayed after an edit"
X xdotool key F8
wait_for '[ "$(error_pixels)" -gt 200 ]' 100 && pass "a check after the stopped one paints its error line" ||
  fail "no error line after the second check"

close_and_wait "$WID" "$APP_PID"
e2e_finish
