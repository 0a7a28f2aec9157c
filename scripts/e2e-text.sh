#!/usr/bin/env bash
# End-to-end test of text at the program's edge with Linux, on a virtual X display with a
# window manager and real X input.
#
#   scripts/e2e-text.sh path/to/kelvora
#
# A UTF-8 PHP file with Russian text gets "Жук" typed at its end and is saved: the file is
# UTF-8 throughout, its first line byte for byte the same. Text copied by xclip that holds
# characters Windows-1251 lacks ("日本") is asked about at Ctrl+V: No leaves the document
# and the file as they were, Yes puts "??" in. A second start with "日本_index.php" hands the
# file to the first copy, which opens it and comes to the front; a key typed and Ctrl+S
# write the file under its real name. A start with a file that does not exist says
# so in a message box, and so does the first copy when a second hands over a missing file
# with one that is there (it goes on with that one). Every wait is for a condition with a
# deadline. Exits 77 (skipped) when a tool is missing.
set -uo pipefail

KELVORA=$(realpath "${1:?usage: e2e-text.sh path/to/kelvora}")
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-text
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool xclip python3 openbox xprop setxkbmap

start_display
[ "$HAVE_WM" = 1 ] || die "no window manager"
private_home
export LANG=C.UTF-8 LC_ALL=C.UTF-8

RU="$WORK/site/ru.php"
JP="$WORK/site/日本_index.php"
printf '<?php echo "Привет, мир"; ?>\n' >"$RU"
printf '<?php\n' >"$JP"

bytes_are() { [ "$(od -An -tx1 "$1")" = "$(printf "$2" | od -An -tx1)" ]; }
other_window() { X xdotool search --onlyvisible --name "." 2>/dev/null | grep -vx "$WID" | tail -n 1; }
# answer KEYSYM: the question that came up (Russian: "&Да", "&Нет") gets the key of the
# Russian layout, and goes.
answer() {
  local ask=""
  wait_for 'ask=$(other_window); [ -n "$ask" ]' 100 || { fail "no question came up"; return 1; }
  focus "$ask"
  russian_key "$1"
  wait_for '[ -z "$(other_window)" ]' 50 || fail "the question stayed"
  us_layout
  focus "$WID"
}

cd "$WORK/site" || die "no site folder"
start_main_window "$RU"

# ---- Cyrillic typed into a UTF-8 file -------------------------------------------------------
X xdotool key ctrl+End
# Typed on the Russian layout, as a user types it: on the US one xdotool binds each letter
# to a spare key for the moment and undoes that at its end, and a program still behind
# with its keys (a loaded machine) then finds the last one bound to nothing. The layout
# goes back once the program took the keys.
X setxkbmap -layout ru
X xdotool type --delay 60 "Жук"
wait_idle "$APP_PID"
us_layout
X xdotool key ctrl+s
wait_for 'bytes_are "$RU" "<?php echo \"Привет, мир\"; ?>\nЖук"' 100 &&
  pass "\"Жук\" typed into the UTF-8 file is saved as UTF-8" || fail "ru.php holds: $(od -An -tx1 "$RU" | tail -n 2)"

# ---- a paste of characters Windows-1251 lacks: asked, No and then Yes ----------------------------
printf '日本' | X xclip -selection clipboard -i >/dev/null 2>&1
X xdotool key ctrl+v
answer Cyrillic_en
X xdotool key ctrl+s
wait_idle "$APP_PID"
bytes_are "$RU" "<?php echo \"Привет, мир\"; ?>\nЖук" && pass "No left the document and its file as they were" ||
  fail "after No ru.php holds: $(od -An -tx1 "$RU" | tail -n 2)"
X xdotool key ctrl+v
answer Cyrillic_de
X xdotool key ctrl+s
wait_for 'bytes_are "$RU" "<?php echo \"Привет, мир\"; ?>\nЖук??"' 100 &&
  pass "Yes put \"??\" in, with the user's word" || fail "after Yes ru.php holds: $(od -An -tx1 "$RU" | tail -n 2)"

# ---- 日本_index.php handed over by a second copy ----------------------------------------------------
# Minimized first: the first copy comes back to the front once it has opened the file.
X xdotool windowminimize "$WID"
wait_for '[ "$(X xdotool getactivewindow 2>/dev/null)" != "$WID" ]' 50 || note "the minimized window stayed active"
KLV_BACKEND=x11 "$KELVORA" "日本_index.php" >>"$WORK/out2" 2>>"$WORK/err2"
STATUS=$?
[ "$STATUS" = 0 ] && pass "the second copy handed its file over and ended" || fail "the second copy ended with $STATUS"
wait_for '[ "$(X xdotool getactivewindow 2>/dev/null)" = "$WID" ]' 100 &&
  pass "the first copy took 日本_index.php and came to the front" || fail "the first copy was not activated"
wait_idle "$APP_PID"
X xdotool key ctrl+Home
X xdotool type "x"
X xdotool key ctrl+s
wait_for 'bytes_are "$JP" "x<?php\n"' 100 && pass "the file is saved under its real name" ||
  fail "日本_index.php holds: $(od -An -c "$JP")"
[ "$(find "$WORK/site" -maxdepth 1 -type f | wc -l)" = 2 ] || fail "other files appeared: $(ls "$WORK/site")"

# ---- a second copy hands over a file that is not there with one that is ------------------------
KLV_BACKEND=x11 "$KELVORA" "missing.php" "ru.php" >>"$WORK/out2" 2>>"$WORK/err2"
STATUS=$?
[ "$STATUS" = 0 ] && pass "the second copy handed both files over and ended without waiting for the message" ||
  fail "the second copy ended with $STATUS"
answer Return && pass "the handed-over file that is not there is said in a message box"
wait_for '[[ "$(X xdotool getwindowname "$WID" 2>/dev/null)" == *"[ru.php]"* ]]' 100 &&
  pass "the first copy went on with the file that is there" || fail "ru.php did not come forward: $(X xdotool getwindowname "$WID")"
close_and_wait "$WID" "$APP_PID"

# ---- a file that is not there: said in a message box ----------------------------------------------
KLV_BACKEND=x11 "$KELVORA" "$WORK/site/missing.php" >>"$WORK/out" 2>>"$WORK/err" &
APP_PID=$!
APP_PIDS+=("$APP_PID")
SAID=""
wait_for 'SAID=$(window_titled "Предупреждение"); [ -n "$SAID" ]' 150 && pass "a missing file is said in a message box" ||
  fail "no message box for the missing file"
if [ -n "$SAID" ]; then
  focus "$SAID"
  X xdotool key Return
fi
WID=$(wait_window "Kelvora.*")
[ -n "$WID" ] && pass "the program goes on after the message" || fail "no main window after the message"
[ -n "$WID" ] && close_and_wait "$WID" "$APP_PID"

e2e_finish
