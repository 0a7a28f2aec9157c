#!/usr/bin/env bash
# End-to-end test of the program's document window as a text editor among other X programs,
# on a virtual X display with a window manager and real X input.
#
#   scripts/e2e-app-editor.sh path/to/kelvora
#
# One start of the program with a file of CR LF breaks. First the mouse, read off the screen
# (the text area found in a grab, the status bar's caret panel compared as word shapes): a
# click in line 2 puts the caret there (its bar shows; the panel reads what the keys to that
# place give; a character typed lands there and moves the rest of the line on screen), with
# 40 lines pasted the scroll bar's down arrow scrolls one line and a notch of the wheel three,
# and "Справка" > "О программе..." clicked shows the About box, closed by a click on its OK.
# Then English text is typed, Russian text put on the X clipboard by xclip is pasted, and
# each mode of selection (line, column, normal) is copied back out to xclip. Characters that
# need the X layout (Ё € „ “ ” through spare keys) are typed, and one Windows-1251 cannot hold
# is refused; the German layout types its own letters. The window is minimized and restored
# through the window manager and takes keys again; undo and redo. Every step is saved with
# Ctrl+S and the file's bytes compared (Windows-1251, CR LF kept).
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
e2e_init Xvfb xdotool xclip python3 openbox xprop xwininfo setxkbmap iconv xwd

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

# ==== the mouse in the document, read off the screen ===========================================
# The window is all one X window: the document's text area is found in a screen grab (the
# largest white area with a numbered gutter at its left), the status bar's caret panel is at
# its place in the maximized 1024x768 window. Texts are compared as the shapes of their words.
PIX="$E2E_HERE/xwd-pixels.py"
TXT="$E2E_HERE/xwd-text.py"
SHOT_N=0
# shot: the whole screen into $SHOT, one of two files in turn (the one before stays); kept
# NAME: a copy of $SHOT that later shots leave alone, its path.
shot() {
  SHOT_N=$((SHOT_N + 1))
  SHOT="$WORK/shot$((SHOT_N % 2)).xwd"
  X xwd -silent -root -out "$SHOT"
}
kept() { cp "$SHOT" "$WORK/$1.xwd" && echo "$WORK/$1.xwd"; }
# text_area: "LEFT TOP RIGHT BOTTOM PITCH" of the document's text area in $SHOT (screen
# pixels; PITCH is the line height, from the gutter's line numbers). Fails when there is none.
text_area() {
  xwd_python "$SHOT" <<'PY'
import sys
img = xt.Pixels(xt.xp.XwdImage(sys.argv[2]))
WHITE = 0xFFFFFF
def extent(x, y):
    top = bottom = y
    while top > 0 and img.pixel(x, top - 1) == WHITE:
        top -= 1
    while bottom + 1 < img.height and img.pixel(x, bottom + 1) == WHITE:
        bottom += 1
    return top, bottom
# Runs of white at least 200 wide with room for a gutter at their left, on every 4th row;
# the one whose column near its right end is white the longest way makes the largest area.
best, seen = None, set()
for y in range(0, img.height, 4):
    start = None
    for x, p in enumerate(img.row(y) + [0]):
        if p == WHITE and start is None:
            start = x
        elif p != WHITE and start is not None:
            if x - start >= 200 and start >= 20 and (start, x) not in seen:
                seen.add((start, x))
                top, bottom = extent(x - 3, y)
                if best is None or (x - start) * (bottom - top) > best[0]:
                    best = ((x - start) * (bottom - top), start, x - 1, top, bottom)
            start = None
if best is None:
    sys.exit(1)
_, left, right, top, bottom = best
numbers = xt.bands([any(r) for r in xt.ink_mask(img, left - 12, top, 10, bottom - top + 1)])
if len(numbers) < 2:
    sys.exit(1)
print(left, top, right, bottom, numbers[1][0] - numbers[0][0])
PY
}
# row_top N: the top of the N-th (from 1) line shown.
row_top() { echo $((ED_T + ($1 - 1) * PITCH)); }
# same_rows A B FROM COUNT SHIFT: COUNT lines from line FROM of grab A show as the lines
# SHIFT lines further on in grab B (the text area only, the gutter left out).
same_rows() {
  python3 "$PIX" same "$1" "$2" "$ED_L" "$(row_top "$3")" $((ED_R - ED_L)) $(($4 * PITCH)) 0 $(($5 * PITCH)) >/dev/null
}
# The status bar's caret panel (its words' shapes) in a fresh grab.
SB_CARET=(150 747 130 14)
caret_panel() { shot && python3 "$TXT" words "$SHOT" "${SB_CARET[@]}" | awk '{ printf "%s ", $3 }'; }

# The text area, and the left ends of the two words of line 2 ("гамма delta").
found_text() {
  shot && GEO=$(text_area) && read -r ED_L ED_T ED_R ED_B PITCH <<<"$GEO" &&
    read -r X_GAMMA X_DELTA < <(python3 "$TXT" words "$SHOT" "$ED_L" "$(row_top 2)" $((ED_R - ED_L)) "$PITCH" |
      awk '{ printf "%s ", $1 } END { print "" }') && [ -n "$X_DELTA" ]
}
wait_for found_text 100 || die "no text area with a numbered gutter showing \"гамма delta\" on its line 2: ${GEO:-}"
[ "$PITCH" -ge 8 ] && [ $(((ED_B - ED_T) / PITCH)) -ge 13 ] || die "text area $GEO: too few lines shown"
CHAR_W=$(((X_DELTA - X_GAMMA) / 6))
PANEL_START=""
wait_for 'PANEL_START=$(caret_panel); [ -n "$PANEL_START" ]' 50 || fail "no text in the status bar's caret panel"

# ---- a click puts the caret before "delta"; the caret panel follows it -------------------------
# Just left of the "d": the nearest place between two characters is before it.
X xdotool mousemove $((X_DELTA - 2)) $(($(row_top 2) + PITCH / 2)) click 1
wait_for '[ "$(caret_panel)" != "$PANEL_START" ]' 50 && pass "the caret panel changed with the click" ||
  fail "the caret panel after the click: still $PANEL_START"
PANEL_CLICK=$(caret_panel)
# The caret, a bar a line high less two pixels, one pixel below the line's top, blinks just
# left of the "d" (where only the space before it is).
# (One process looks at the four columns: a poll slower than the blink could keep missing it.)
caret_shown() {
  shot && xwd_python "$SHOT" $((X_DELTA - 4)) $(($(row_top 2) + 1)) $((PITCH - 2)) <<'PY'
import sys
img = xp.XwdImage(sys.argv[2])
x0, y0, h = map(int, sys.argv[3:6])
sys.exit(0 if any(all(xp.dark(img.pixel(x, y0 + j)) for j in range(h)) for x in range(x0, x0 + 4)) else 1)
PY
}
wait_for caret_shown 50 && pass "the caret shows where the click put it" || fail "no caret left of \"delta\" after the click"
BEFORE=$(kept clicked)
X xdotool type --delay 40 'X'
saved_is 'alpha beta\r\nгамма Xdelta\r\nepsilon\r\n' && pass "the click put the caret before \"delta\"" ||
  fail "typing after the click: $(saved_text)"
# On screen "delta" moved right by a character; the lines above and below are as they were.
delta_moved() {
  shot && python3 "$PIX" same "$BEFORE" "$SHOT" "$X_DELTA" "$(row_top 2)" $((ED_R - X_DELTA - CHAR_W - 2)) "$PITCH" "$CHAR_W" 0 >/dev/null
}
wait_for delta_moved 50 && pass "the typed character shows, \"delta\" moved one character on" ||
  fail "\"delta\" is not one character ($CHAR_W pixels) further right on the screen"
same_rows "$BEFORE" "$SHOT" 1 1 0 && same_rows "$BEFORE" "$SHOT" 3 2 0 && pass "the lines above and below look the same" ||
  fail "typing on line 2 changed what lines 1 or 3 show"
X xdotool key BackSpace
saved_is 'alpha beta\r\nгамма delta\r\nepsilon\r\n' || fail "BackSpace after the click: $(saved_text)"
# The keys take the caret to the same place (line 2, column 7): the panel reads as after the click.
X xdotool key ctrl+Home
wait_for '[ "$(caret_panel)" = "$PANEL_START" ]' 50 || fail "the caret panel at the start: $(caret_panel), was $PANEL_START"
X xdotool key Down Right Right Right Right Right Right
wait_for '[ "$(caret_panel)" = "$PANEL_CLICK" ]' 50 && pass "the caret panel read the clicked place (line 2, column 7)" ||
  fail "the caret panel at line 2, column 7: $(caret_panel), after the click $PANEL_CLICK"

# ---- the scroll bar's down arrow scrolls one line, the wheel three ---------------------------
# 40 lines pasted at the end make the text longer than the window; they are undone after.
ROWS='alpha beta\r\nгамма delta\r\nepsilon\r\n'
for ((i = 1; i <= 40; i++)); do ROWS+="row $i of the pasted lines\r\n"; done
for ((i = 1; i <= 40; i++)); do echo "row $i of the pasted lines"; done | X xclip -selection clipboard -i
wait_for 'clip_out | grep -q "^row 40 "' 50 || fail "xclip did not take the clipboard"
X xdotool key ctrl+End ctrl+v
saved_is "$ROWS" || fail "pasting 40 lines: $(saved_text)"
X xdotool key ctrl+Home
# Settled: two grabs agree below the caret's line, which shows the first line's text.
settled() { shot && local a=$SHOT && shot && same_rows "$a" "$SHOT" 2 12 0; }
wait_idle "$APP_PID"
wait_for settled 50 || fail "the text area kept changing"
BEFORE=$(kept top)
# The arrow is the last square of the vertical scroll bar at the text area's right.
X xdotool mousemove $((ED_R + 8)) $((ED_B - 9)) click 1
scrolled() { shot && same_rows "$1" "$SHOT" $(($2 + 1)) 8 "-$2"; }
wait_for "scrolled $BEFORE 1" 50 && pass "the scroll bar's down arrow scrolled one line" ||
  fail "the view did not scroll by exactly one line after a click on the down arrow"
BEFORE=$(kept arrow)
X xdotool mousemove $(((ED_L + ED_R) / 2)) $(((ED_T + ED_B) / 2)) click 5
wait_for "scrolled $BEFORE 3" 50 && pass "a notch of the wheel scrolled three lines" ||
  fail "the view did not scroll by three lines after one notch of the wheel"

# ---- the About box opened and closed with the mouse ------------------------------------------
# "Справка" (the menu bar's seventh caption), its first entry "О программе...". The About box
# is a popup window of its own with a light blue face; its OK button at its bottom right.
wait_for 'POS=$(menu_caption "$WID" 7); [ -n "$POS" ]' 100 || die "the menu bar's captions were not found"
read -r x y <<<"$POS"
X xdotool mousemove --window "$WID" "$x" "$y" click 1
MENU=""
wait_for 'MENU=$(popup_rects 41 61 | head -n 1); [ -n "$MENU" ]' 50 || fail "a click on \"Справка\" opened no menu"
read -r x y _ <<<"$MENU"
X xdotool mousemove $((x + 40)) $((y + 10))
X xdotool mousemove $((x + 41)) $((y + 11)) click 1
about_box() {
  local l t w h
  while read -r l t w h; do
    shot && [ "$(python3 "$PIX" pixel "$SHOT" $((l + 10)) $((t + h / 2)))" = DAE7F4 ] && { echo "$l $t $w $h"; return 0; }
  done < <(popup_rects 300 150)
  return 1
}
ABOUT=""
if wait_for 'ABOUT=$(about_box)' 50; then
  pass "\"Справка\" > \"О программе...\" clicked showed the About box"
  read -r l t w h <<<"$ABOUT"
  X xdotool mousemove $((l + w - 56)) $((t + h - 24)) click 1
  wait_for '! about_box >/dev/null' 50 && pass "a click on its OK closed it" || fail "the About box stayed after a click on OK"
else
  fail "no About box after a click on \"О программе...\""
fi
focus "$WID"
X xdotool key ctrl+z
saved_is 'alpha beta\r\nгамма delta\r\nepsilon\r\n' || fail "undoing the pasted lines: $(saved_text)"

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
