#!/usr/bin/env bash
# End-to-end test of the edit control on a real file, on a virtual X display with real X
# input and a window manager (openbox, when installed).
#
#   scripts/e2e-editor.sh path/to/kelvora
#
# Opens a file with CR LF breaks, types English text, pastes Russian text put on the X
# clipboard by another client (xclip), selects in each mode (line, column, normal) and
# copies back out to xclip, types characters that need the X layout (Ё € „ “ ” through
# xdotool) and one Windows-1251 cannot hold, switches the keyboard layout where the X
# server allows it, minimizes and restores through the window manager, undoes and redoes,
# replaces all through Edit > Replace..., saves with Ctrl+S and compares the saved bytes;
# closing the saved document asks nothing. Exits 77 (skipped) when a tool it needs is
# missing. Everything it starts is stopped on exit.
set -uo pipefail

KELVORA=${1:?usage: e2e-editor.sh path/to/kelvora}
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-editor
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool xclip python3

# The X clipboard's text as it is: X programs get LF line breaks from us.
clip_out() { X xclip -selection clipboard -o 2>/dev/null; }
# clip_is FORMAT: the X clipboard holds the text printf makes of FORMAT (byte for byte).
clip_is() { [ "$(clip_out | od -An -c | tr -s ' ')" = "$(printf "$1" | od -An -c | tr -s ' ')" ]; }
last_edit() { last_report edit; }

start_display
DOC="$WORK/page.html"
printf 'alpha beta\r\ngamma delta\r\nepsilon\r\n' >"$DOC"

start_app "$WORK/out" "$WORK/err" "$DOC"
WID=$(wait_window Kelvora)
[ -n "$WID" ] || die "no visible window titled Kelvora"
read -r FRAME TEXT LINE MARGIN < <(grep -m1 '^geometry ' "$WORK/out" |
  sed -E 's/^geometry frame=([^ ]+) text=([^ ]+) down=[^ ]+ line=([0-9]+) char=[0-9]+ margin=([0-9]+).*/\1 \2 \3 \4/')
IFS=, read -r FL FT FR FB <<<"$FRAME"
IFS=, read -r TL TT TR TB <<<"$TEXT"
# Window-relative: a window manager places the window where it likes.
TL=$((TL - FL)); TT=$((TT - FT))
focus "$WID"

# ---- English typed at the start of the first line --------------------------------------------
X xdotool mousemove --window "$WID" $((TL + MARGIN + 1)) $((TT + LINE / 2)) click 1
X xdotool type --delay 40 'Hello '
wait_for 'last_edit | grep -q "^edit 0: Hello alpha beta$"' 50 && pass "typed English text" ||
  fail "typing: $(last_edit)"

# ---- Russian text from another X client ------------------------------------------------------
printf 'Привет ' | X xclip -selection clipboard -i
wait_for 'clip_is "Привет "' 50 || fail "xclip did not take the clipboard"
X xdotool key ctrl+v
wait_for 'last_edit | grep -q "^edit 0: Hello Привет alpha beta$"' 50 &&
  pass "pasted Russian text copied by xclip" || fail "paste from xclip: $(last_edit)"

# ---- line mode: two whole lines --------------------------------------------------------------
X xdotool key ctrl+Home ctrl+shift+l shift+Down ctrl+c
wait_for "clip_is 'Hello Привет alpha beta\\ngamma delta\\n'" 50 &&
  pass "line selection copied out to xclip" || fail "line selection on the clipboard: $(clip_out | od -c | head -n 3)"

# ---- column mode: a block of five columns over two lines --------------------------------------
X xdotool key ctrl+shift+c ctrl+Home Down shift+Right shift+Right shift+Right shift+Right shift+Right shift+Down ctrl+c
wait_for "clip_is 'gamma\\nepsil'" 50 && pass "column selection copied out" ||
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
wait_for 'last_edit | grep -q "^edit 3: Ё€„“”Z$"' 50 &&
  pass "xdotool typed Ё € „ “ ” and the unrepresentable ö was refused" ||
  fail "typing Ё€„“”öZ: $(last_edit)"
X xdotool key BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
wait_for 'last_edit | grep -q "^edit 3: $"' 50 || fail "deleting the typed characters: $(last_edit)"

# ---- switching the X keyboard layout -----------------------------------------------------------
if command -v setxkbmap >/dev/null && X setxkbmap -layout us,de 2>/dev/null &&
   X xprop -root _XKB_RULES_NAMES 2>/dev/null | grep -q '"us,de"'; then
  # German: the key that prints z on a German keyboard is where the US y is.
  X setxkbmap -layout de
  X xdotool type --delay 60 'zy'
  wait_for 'last_edit | grep -q "^edit 3: zy$"' 50 && pass "typed on the German layout" ||
    fail "typing on the German layout: $(last_edit)"
  X xdotool key BackSpace BackSpace
  X setxkbmap -layout us
else
  note "setxkbmap could not give this X server the layouts us,de; the layout switch is" \
    "covered by the x11 keyboard tests (platform/backend/x11/x11_input_test.cpp) only"
fi

# ---- minimize and restore through the window manager -------------------------------------------
if [ "$HAVE_WM" = 1 ]; then
  iconic() { X xprop -id "$WID" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'; }
  viewable() { X xwininfo -id "$WID" 2>/dev/null | grep -q 'Map State: IsViewable'; }
  X xdotool windowminimize "$WID"
  wait_for 'iconic' 50 && pass "minimized: the window manager keeps it iconic" ||
    fail "the window did not become iconic"
  X xdotool windowactivate "$WID" >/dev/null 2>&1
  wait_for 'viewable' 50 && pass "restored through the window manager" ||
    fail "the window did not come back"
  focus "$WID"
  X xdotool type --delay 40 'R'
  wait_for 'last_edit | grep -q "^edit 3: R$"' 50 && pass "typing works after the restore" ||
    fail "typing after the restore: $(last_edit)"
  X xdotool key BackSpace
  wait_for 'last_edit | grep -q "^edit 3: $"' 50 || fail "deleting R: $(last_edit)"
else
  note "no window manager: minimize and restore are not tried"
fi

# ---- undo and redo ---------------------------------------------------------------------------
X xdotool key ctrl+Home Down Down End
X xdotool type --delay 40 '!'
wait_for 'last_edit | grep -q "^edit 2: epsilon!$"' 50 || fail "typing at the end of line 3: $(last_edit)"
X xdotool key ctrl+z
wait_for 'last_report status | grep -q "^status Line: 3  Col: 8 "' 50 || fail "undo: $(last_report status)"
X xdotool key ctrl+shift+z
wait_for 'last_report status | grep -q "^status Line: 3  Col: 9 "' 50 || fail "redo: $(last_report status)"

# ---- replace all: every a becomes 4 -----------------------------------------------------------
X xdotool key ctrl+r
DLG=$(wait_window Replace)
if [ -n "$DLG" ]; then
  focus "$DLG"
  X xdotool type --delay 40 'a'
  X xdotool key Tab
  X xdotool type --delay 40 '4'
  X xdotool key Return
  wait_for 'grep -q "^replaced 6$" "$WORK/out"' 50 && pass "replace all replaced 6" ||
    fail "replace all: $(grep '^replaced' "$WORK/out" | tail -n 1)"
else
  fail "Edit > Replace... showed no dialog"
fi
wait_for '[ -z "$(windows_named Replace)" ]' 50 || fail "the Replace dialog stayed open"
focus "$WID"

# ---- save, and compare the bytes --------------------------------------------------------------
X xdotool key ctrl+s
wait_for 'grep -q "^saved " "$WORK/out"' 50 || fail "Ctrl+S did not save"
EXPECTED="$WORK/expected"
python3 - "$EXPECTED" <<'PY'
import sys
text = "Hello Привет 4lph4 bet4\r\ng4mm4 delt4\r\nepsilon!\r\n"
open(sys.argv[1], "wb").write(text.encode("cp1251"))
PY
if cmp -s "$DOC" "$EXPECTED"; then
  pass "saved bytes are exact (Windows-1251, CR LF kept)"
else
  fail "saved bytes differ: $(od -c "$DOC" | head -n 5)"
fi

# ---- closing the saved document asks nothing ----------------------------------------------------
close_and_wait "$WID" "$APP_PID"
e2e_finish
