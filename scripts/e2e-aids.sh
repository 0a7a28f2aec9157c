#!/usr/bin/env bash
# End-to-end test of the editing aids in the host, on a virtual X display with real X
# input and a window manager (openbox, when installed).
#
#   scripts/e2e-aids.sh path/to/kelvora
#
# In a PHP document with a variable, a function and a class: the scanner reports its
# entries; "$" and Ctrl+Space offer the document's variables first; accepting "strlen"
# leaves "strlen()" with the caret inside and the hint for "strlen" open; F1 on "strlen"
# shows its syntax line; "<table" and a blank open the tag's attributes after the delay;
# a new variable typed into the document is found by the next scan. Exits 77 (skipped)
# when a tool it needs is missing.
set -uo pipefail

KELVORA=${1:?usage: e2e-aids.sh path/to/kelvora}
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-aids
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool python3

count() { grep -c "^$1" "$WORK/out"; }
entries() { last_report explorer | sed -E 's/^explorer entries ([0-9]+)$/\1/'; }

start_display
DOC="$WORK/doc.php"
printf '<?php\n$greeting = "hi";\nfunction shout($text) { return $text; }\nclass Box { var $size; }\n?>\n' >"$DOC"

start_app "$WORK/out" "$WORK/err" "$DOC"
WID=$(wait_window ".*Kelvora.*")
[ -n "$WID" ] || die "no visible Kelvora window"
focus "$WID"

wait_for '[ -n "$(last_report explorer)" ]' 100 || die "the scanner reported no entries"
FIRST=$(entries)
[ "$FIRST" -ge 5 ] && pass "the scanner found $FIRST entries" || fail "the scanner found $FIRST entries"

X xdotool key ctrl+End Return
# ---- "$" and Ctrl+Space: the document's variables first ---------------------------------------------
before=$(count "aids shown")
X xdotool type --delay 40 '$'
X xdotool key ctrl+space
wait_for '[ "$(count "aids shown")" -gt "$before" ]' 80 || fail "Ctrl+Space opened no list"
last_report "aids shown" | grep -q ' first \$greeting ' && pass "the document's variables come first" ||
  fail "the list after \"\$\": $(last_report "aids shown")"
X xdotool key Escape BackSpace

# ---- accepting strlen: "strlen()" with the caret inside, and the hint ---------------------------------
before=$(count "aids shown")
X xdotool type --delay 40 'strle'
X xdotool key ctrl+space
wait_for '[ "$(count "aids shown")" -gt "$before" ]' 80 || fail "Ctrl+Space after strle opened no list"
X xdotool key Return
wait_for 'last_report "aids accepted" | grep -q "^aids accepted strlen() line strlen() caret 8$"' 80 &&
  pass "accepting strlen left strlen() with the caret inside" ||
  fail "after accepting: $(last_report "aids accepted")"
wait_for 'last_report "hint shown" | grep -q "string str"' 80 && pass "the hint for strlen opened" ||
  fail "the hint: $(last_report "hint shown")"
X xdotool key Escape

# ---- F1 on strlen ------------------------------------------------------------------------------------
X xdotool key Home F1
wait_for 'last_report describe | grep -q "^describe strlen: .*strlen(string str)"' 80 &&
  pass "F1 showed the syntax of strlen" || fail "F1: $(last_report describe)"
X xdotool key End Return

# ---- "<table" and a blank: the tag's attributes after the delay -------------------------------------
before=$(count "aids shown")
X xdotool type --delay 40 '<table '
wait_for '[ "$(count "aids shown")" -gt "$before" ]' 100 &&
  last_report "aids shown" | grep -q ' tag=table ' && pass "a blank after <table opened the list" ||
  fail "after <table and a blank: $(last_report "aids shown")"
X xdotool key Escape

# ---- editing: the next scan finds the new variable ---------------------------------------------------
X xdotool key Return
X xdotool type --delay 40 '$fresh = 1;'
wait_for '[ "$(entries)" -gt "$FIRST" ]' 100 && pass "the scan found the new variable ($(entries) entries)" ||
  fail "entries after editing: $(entries) (were $FIRST)"

# Saved, so that closing asks nothing; closing stops the scanner's thread.
before=$(count saved)
X xdotool key ctrl+s
wait_for '[ "$(count saved)" -gt "$before" ]' 50 || fail "Ctrl+S did not save"
close_and_wait "$WID" "$APP_PID"
e2e_finish
