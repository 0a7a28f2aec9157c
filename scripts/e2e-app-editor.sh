#!/usr/bin/env bash
# End-to-end test of the program's document window as a text editor among other X programs,
# on a virtual X display with a window manager and real X input.
#
#   scripts/e2e-app-editor.sh path/to/kelvora
#
# One start of the program with a file of CR LF breaks. English text is typed, Russian text
# put on the X clipboard by xclip is pasted, and each mode of selection (line, column,
# normal) is copied back out to xclip. Characters that need the X layout (Ё € „ “ ” through
# spare keys) are typed, and one Windows-1251 cannot hold is refused; the German layout
# types its own letters. The window is minimized and restored through the window manager
# and takes keys again; undo and redo. Every step is saved with Ctrl+S and the file's bytes
# compared (Windows-1251, CR LF kept).
# Then pastes from other X programs into the same document: xclip at the first Ctrl+V, also
# right after the program copied text of its own; owners of scripts/x-clipboard-owner.py:
# one that answers slowly, one that never answers (a message within the time limit, or
# Escape ends the wait; the document takes keys afterwards), bytes that are not UTF-8 (read
# as Windows-1251), 20 MB and 100 MB in pieces (INCR), pieces coming slowly and pieces
# without end (refused with a message at the size limit). Each paste asks the owner once
# (the clipboard history's own reading of a new clipboard is counted apart). The caret's
# place after a paste is read from the saved file: a mark typed there. Closing the saved
# document asks nothing. Every wait is for a condition with a deadline. Exits 77 (skipped)
# when a tool is missing.
set -uo pipefail

KELVORA=$(realpath "${1:?usage: e2e-app-editor.sh path/to/kelvora}")
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-app-editor
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool xclip python3 openbox xprop xwininfo setxkbmap iconv

start_display
[ "$HAVE_WM" = 1 ] || die "no window manager: minimizing and restoring cannot be checked"
private_home
DOC="$WORK/site/page.html"
# A Windows-1251 file (its second line Russian): a file of ASCII alone would be saved in the
# locale's encoding.
printf 'alpha beta\r\nгамма delta\r\nepsilon\r\n' | iconv -f utf-8 -t cp1251 >"$DOC"

# The X clipboard's text as it is: X programs get LF line breaks from the program.
clip_out() { X xclip -selection clipboard -o 2>/dev/null; }
# clip_is FORMAT: the X clipboard holds the text printf makes of FORMAT (byte for byte).
clip_is() { [ "$(clip_out | od -An -c | tr -s ' ')" = "$(printf "$1" | od -An -c | tr -s ' ')" ]; }
# saved_is FORMAT: Ctrl+S writes the document, which then holds the Windows-1251 bytes of
# the text printf makes of FORMAT (UTF-8 here).
saved_is() {
  printf "$1" | iconv -f utf-8 -t cp1251 >"$WORK/want" || die "the expected text has no Windows-1251 form"
  X xdotool key ctrl+s
  wait_for 'cmp -s "$DOC" "$WORK/want"' 50
}
saved_text() { od -c "$DOC" | head -n "${1:-4}"; }

start_main_window "$DOC"
wait_for '[[ "$(X xdotool getwindowname "$WID")" == *"[page.html]"* ]]' 100 || die "page.html is not the active document"

# ---- English typed at the start of the first line --------------------------------------------
X xdotool key ctrl+Home
X xdotool type --delay 40 'Hello '
saved_is 'Hello alpha beta\r\nгамма delta\r\nepsilon\r\n' && pass "typed English text" || fail "typing: $(saved_text)"

# ---- Russian text from another X client ------------------------------------------------------
printf 'Привет ' | X xclip -selection clipboard -i
wait_for 'clip_is "Привет "' 50 || fail "xclip did not take the clipboard"
# Ctrl+V at once, before the program may have heard that the clipboard changed hands: the
# paste must still get xclip's text (it got nothing now and then on a loaded machine).
X xdotool key ctrl+v
saved_is 'Hello Привет alpha beta\r\nгамма delta\r\nepsilon\r\n' && pass "pasted Russian text copied by xclip" ||
  fail "paste from xclip: $(saved_text)"

# ---- line mode: two whole lines --------------------------------------------------------------
X xdotool key ctrl+Home ctrl+shift+l shift+Down ctrl+c
wait_for "clip_is 'Hello Привет alpha beta\\nгамма delta\\n'" 50 &&
  pass "line selection copied out to xclip" || fail "line selection on the clipboard: $(clip_out | od -c | head -n 3)"

# ---- column mode: a block of five columns over two lines --------------------------------------
X xdotool key ctrl+shift+c ctrl+Home Down shift+Right shift+Right shift+Right shift+Right shift+Right shift+Down ctrl+c
wait_for "clip_is 'гамма\\nepsil'" 50 && pass "column selection copied out" ||
  fail "column selection on the clipboard: $(clip_out | od -c | head -n 3)"

# ---- normal mode: the rest of the first line --------------------------------------------------
X xdotool key ctrl+shift+n ctrl+Home shift+End ctrl+c
wait_for 'clip_is "Hello Привет alpha beta"' 50 && pass "normal selection copied out (Cyrillic included)" ||
  fail "normal selection on the clipboard: $(clip_out)"

# ---- characters that need the X layout, and one Windows-1251 cannot hold --------------------
# Spare keys carry the characters the layout lacks (bound for good first: xdotool's own
# binding lasts only the key press, and a loaded program may read the map after it is
# gone); the program takes the character X reports for the key. "ö" has no Windows-1251
# byte: refused (with a beep).
X python3 "$E2E_HERE/x-bind-keys.py" Cyrillic_IO EuroSign doublelowquotemark leftdoublequotemark \
  rightdoublequotemark odiaeresis || fail "could not bind spare keys"
X xdotool key ctrl+End
X xdotool type --delay 60 'Ё€„“”öZ'
saved_is 'Hello Привет alpha beta\r\nгамма delta\r\nepsilon\r\nЁ€„“”Z' &&
  pass "xdotool typed Ё € „ “ ” and the unrepresentable ö was refused" || fail "typing Ё€„“”öZ: $(saved_text)"
X xdotool key BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace

# ---- switching the X keyboard layout -----------------------------------------------------------
if X setxkbmap -layout us,de 2>/dev/null && X xprop -root _XKB_RULES_NAMES 2>/dev/null | grep -q '"us,de"'; then
  # German: the key that prints z on a German keyboard is where the US y is.
  X setxkbmap -layout de
  X xdotool type --delay 60 'zy'
  saved_is 'Hello Привет alpha beta\r\nгамма delta\r\nepsilon\r\nzy' && pass "typed on the German layout" ||
    fail "typing on the German layout: $(saved_text)"
  X xdotool key BackSpace BackSpace
  X setxkbmap -layout us
else
  note "setxkbmap could not give this X server the layouts us,de; the layout switch is" \
    "covered by the x11 keyboard tests (platform/backend/x11/x11_input_test.cpp) only"
fi
saved_is 'Hello Привет alpha beta\r\nгамма delta\r\nepsilon\r\n' || fail "deleting the typed characters: $(saved_text)"

# ---- minimize and restore through the window manager -------------------------------------------
iconic() { X xprop -id "$WID" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'; }
viewable() { X xwininfo -id "$WID" 2>/dev/null | grep -q 'Map State: IsViewable'; }
X xdotool windowminimize "$WID"
wait_for 'iconic' 50 && pass "minimized: the window manager keeps it iconic" || fail "the window did not become iconic"
X xdotool windowactivate "$WID" >/dev/null 2>&1
wait_for 'viewable' 50 && pass "restored through the window manager" || fail "the window did not come back"
focus "$WID"
X xdotool type --delay 40 'R'
saved_is 'Hello Привет alpha beta\r\nгамма delta\r\nepsilon\r\nR' && pass "typing works after the restore" ||
  fail "typing after the restore: $(saved_text)"
X xdotool key BackSpace

# ---- undo and redo ---------------------------------------------------------------------------
X xdotool key ctrl+Home Down Down End
X xdotool type --delay 40 '!'
saved_is 'Hello Привет alpha beta\r\nгамма delta\r\nepsilon!\r\n' || fail "typing at the end of line 3: $(saved_text)"
X xdotool key ctrl+z
saved_is 'Hello Привет alpha beta\r\nгамма delta\r\nepsilon\r\n' && pass "undo took the typed character back" ||
  fail "undo: $(saved_text)"
X xdotool key ctrl+shift+z
saved_is 'Hello Привет alpha beta\r\nгамма delta\r\nepsilon!\r\n' &&
  pass "redo put it in again; saved bytes are exact (Windows-1251, CR LF kept)" || fail "redo: $(saved_text)"

# ==== pastes from other X programs, on new lines at the document's end =============================
TEXT='Hello Привет alpha beta\r\nгамма delta\r\nepsilon!\r\n'
# new_line: the caret on a new empty last line.
new_line() {
  X xdotool key ctrl+End Return
  TEXT+='\r\n'
}
requests() { grep -c '^request UTF8_STRING' "$WORK/$1"; }
# owner NAME KIND ARGS...: starts an owner of the clipboard (report in $WORK/NAME) and waits
# until it holds the clipboard and the program has asked it once for the clipboard history;
# ASKED is then the count of its requests, against which a paste's are counted.
owner() {
  local name=$1
  shift
  : >"$WORK/$name"
  python3 "$E2E_HERE/x-clipboard-owner.py" "$@" >"$WORK/$name" 2>"$WORK/$name.err" &
  OWNER_PID=$!
  APP_PIDS+=("$OWNER_PID")
  wait_for "grep -q '^ready' '$WORK/$name'" 100 || die "the clipboard owner $name did not start: $(cat "$WORK/$name.err")"
  wait_for "[ \$(requests $name) -ge 1 ]" 100 || fail "the clipboard history did not read the new clipboard of $name"
  ASKED=$(requests "$name")
}
# asked N NAME WHAT: the owner NAME was asked N times more than ASKED.
asked() {
  [ "$(requests "$2")" = $((ASKED + $1)) ] && pass "$3" || fail "$3: the owner was asked $(($(requests "$2") - ASKED)) more times"
}
# A message box of the program: a window other than the main one.
message_box() { X xdotool search --onlyvisible --name "." 2>/dev/null | grep -vx "$WID" | tail -n 1; }
# close_message: the message box an error opened is closed with Enter.
close_message() {
  local box
  box=$(message_box)
  [ -n "$box" ] || { fail "no message box is shown"; return; }
  focus "$box"
  X xdotool key Return
  wait_for '[ -z "$(message_box)" ]' 50 || fail "the message box stayed open"
  focus "$WID"
}
# types_again WHAT: the document takes keys after what went before ("ok" on the new line).
types_again() {
  X xdotool type --delay 40 'ok'
  TEXT+='ok'
  saved_is "$TEXT" && pass "$1: the document takes keys afterwards" || fail "$1: typing afterwards: $(saved_text 40 | tail -n 4)"
}
# pasted NAME WHAT BYTES SECONDS OWNER-ARGS...: on a new line, pastes what an owner NAME
# offers (BYTES bytes of the owner's 44-byte lines) and types the mark "Q" where the caret is
# then; saved, the file must hold the lines (CR LF breaks) with the mark right after their
# end. The program reads another program's text once, when the clipboard changes hands (the
# history's look): the paste asks nothing more. The paste and the mark are undone after.
pasted() {
  local name=$1 what=$2 n=$3 seconds=$4 size lines rem tail
  shift 4
  new_line
  size=$(($(stat -c %s "$DOC") + 2))
  owner "$name" "$@"
  X xdotool key ctrl+v
  X xdotool type Q
  X xdotool key ctrl+s
  lines=$((n / 44))
  rem=$((n % 44))
  tail=$(printf 'line %08d of the text offered in pieces' $lines | head -c $rem)Q
  wait_for "[ \$(stat -c %s '$DOC') = $((size + n + lines + 1)) ] && [ \"\$(tail -c $((rem + 1)) '$DOC')\" = '$tail' ]" $((seconds * 10)) &&
    pass "$what" || fail "$what: the saved file has $(stat -c %s "$DOC") bytes, not $((size + n + lines + 1)), and ends $(tail -c 40 "$DOC")"
  asked 0 "$name" "$what: the owner was asked once, not again by the paste"
  X xdotool key ctrl+z ctrl+z
  saved_is "$TEXT" || fail "$what: undo left $(stat -c %s "$DOC") bytes"
}

# ---- xclip, first Ctrl+V, right after the program copied text of its own ----------------------
for word in one two three; do
  X xdotool key ctrl+Home shift+End ctrl+c
  wait_for 'clip_is "Hello Привет alpha beta"' 50 || fail "the program did not copy"
  new_line
  TEXT+="$word"
  printf '%s' "$word" | X xclip -selection clipboard -i
  wait_for "clip_is '$word'" 50 || fail "xclip did not take the clipboard"
  wait_idle "$APP_PID"  # (a copy in the same second as the program's own is not in the history)
  X xdotool key ctrl+v
  saved_is "$TEXT" && pass "the first Ctrl+V pasted '$word' from xclip" || fail "paste from xclip: $(saved_text 20 | tail -n 4)"
done
[ -z "$(message_box)" ] || fail "a message box is shown after the pastes from xclip"

# ---- an owner that answers after 1.5 s ----------------------------------------------------
new_line
owner slow slow 1500 'slowly given'
X xdotool key ctrl+v
TEXT+='slowly given'
saved_is "$TEXT" && pass "pasted from an owner that answers slowly" || fail "slow owner: $(saved_text 20 | tail -n 4)"
asked 0 slow "the slow owner was asked once, not again by the paste"

# ---- an owner that never answers: a message within the limit; Escape ends the wait ------------
new_line
owner never never
X xdotool key ctrl+v
if wait_for '[ -n "$(message_box)" ]' 100; then
  pass "an owner that never answers: the paste failed with a message"
  close_message
else
  fail "no message for an owner that never answers"
fi
asked 1 never "a paste asked the silent owner once more"
types_again "after the silent owner"
new_line
ASKED=$(requests never)
X xdotool key ctrl+v
wait_for '[ "$(requests never)" = $((ASKED + 1)) ]' 50 || fail "the second paste did not ask the owner"
X xdotool key Escape
types_again "Escape while waiting"
[ -z "$(message_box)" ] && pass "Escape ended the wait without a message" || fail "Escape showed a message box"

# ---- invalid UTF-8: the Windows-1251 reading ----------------------------------------------
new_line
# "Привет" in Windows-1251, offered as UTF8_STRING.
owner cp1251 text cff0e8e2e5f2
X xdotool key ctrl+v
TEXT+='Привет'
saved_is "$TEXT" && pass "bytes that are not UTF-8 pasted as Windows-1251" || fail "invalid UTF-8: $(saved_text 40 | tail -n 4)"

# ---- 20 MB and 100 MB in pieces, pieces that come slowly --------------------------------------
# 100 MB in pieces of 1 MB: 1,526 of 64 KB, each a round trip through three processes, took
# longer than the minute and a half given on a busy machine.
pasted big "20 MB pasted from an owner that sends it in pieces" 20000000 60 incr 20000000
pasted huge "100 MB pasted from an owner that sends it in pieces" 100000000 180 incr 100000000 1048576
pasted pieces "pasted 8 pieces sent 0.3 s apart" $((8 * 65536)) 15 pieces 8 300
[ -z "$(message_box)" ] || fail "a message box is shown after the pastes in pieces"

# ---- pieces without end: refused at the size limit ----------------------------------------------
new_line
owner endless endless
X xdotool key ctrl+v
if wait_for '[ -n "$(message_box)" ]' 900; then
  pass "an owner sending without end: refused with a message at the size limit"
  close_message
  asked 0 endless "the endless owner was read once: the paste did not start again"
else
  fail "no message for an endless owner"
fi
types_again "after the endless owner"
RSS=$(awk '/VmHWM/ {print $2}' "/proc/$APP_PID/status" 2>/dev/null)
[ -n "$RSS" ] && note "the program's peak memory: $((RSS / 1024)) MB"
# Gone, it leaves nothing on the clipboard for the end to ask about.
kill "$OWNER_PID"

# ---- closing the saved document asks nothing ----------------------------------------------------
close_and_wait "$WID" "$APP_PID"
e2e_finish
