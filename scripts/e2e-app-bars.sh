#!/usr/bin/env bash
# End-to-end test of the main window's toolbars, on a virtual X display with a window manager
# (openbox) and real X input.
#
#   scripts/e2e-app-bars.sh path/to/kelvora
#
# With a private home the program starts maximized with a document. The main menu bar: a click
# on "Файл" opens its menu (its caption drawn sunken), hovering selects its first entry, Esc Esc
# leaves the bar; Alt alone and F10 select "Файл" (drawn raised), Right goes to "Правка", Down
# opens its menu on the first entry and goes to the next, Esc closes one level at a time, Return
# and Alt+Ф open "Файл" on its first entry; Return on "Справка"'s "О программе..." shows the
# About box. The status bar's hint panel shows the hint of the entry hovered or highlighted by
# the keys, and is empty once the menu closed. A right click in the document opens the editor's
# context menu; the hint of a toolbar button shows after its pause, and in the hint panel while
# the mouse rests there. The status bar: typing changes the caret panel and
# shows the modified mark, Insert flips the insert panel and back, Caps Lock pressed while
# another program has the focus lights CAPS. A click on "Стандартная"'s
# Save writes the typed text to the disk; hovering over "Правка"'s Cut draws the button raised.
# In a window 400 pixels wide "Правка" shows its mark; its "&Добавить или удалить кнопки" hides
# the toolbar's first button and shows it again.
# "Стандартная" is dragged by its grip to the left edge (docked there, upright) and from there
# off the docks: a window of its own, a utility window transient for the main window that never
# takes the focus. Its right edge dragged 41 pixels left sizes it in whole buttons, onto more
# lines. Its Save writes the file, and what is typed after the click still reaches the document
# (the toolbar never took the focus). Another program raised over the main window covers the
# floating toolbar too; activated, it hides the toolbar, which comes back with the main window. A double click on its caption docks it again at the left; a double click
# on the grip floats it, its close button hides it, and the toolbars popup (a right click beside
# the toolbars) brings it back. Last, out of the maximized state, dragging the status bar's size
# grip makes the window larger.
#
# The window is all one X window: what it shows is read from screen grabs (xwd) at places of
# the maximized 1024x768 window. Every wait is for a condition with a deadline. Exits 77
# (skipped) when a tool is missing.
set -uo pipefail

KELVORA=$(realpath "${1:?usage: e2e-app-bars.sh path/to/kelvora}")
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-app-bars
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool xprop xwininfo xwd python3 openbox xmessage setxkbmap

start_display
[ "$HAVE_WM" = 1 ] || die "the toolbar checks need the window manager"
private_home
DOC="$WORK/site/doc.txt"
printf 'hello\n' >"$DOC"

PIX="$E2E_HERE/xwd-pixels.py"
PY=$(python3 -c 'import sys; print(sys.executable)')
grab() { X xwd -silent -root -out "$WORK/screen.xwd"; }
pixel() { grab && "$PY" "$PIX" pixel "$WORK/screen.xwd" "$1" "$2" | tr A-F a-f; }
dark_in() { grab && "$PY" "$PIX" darkcount "$WORK/screen.xwd" "$@"; }

# Places in the maximized window (screen coordinates).
STD_GRIP=(12 59)          # the grip of "Стандартная", first on the toolbars' row
STD_SAVE=(83 59)          # its Save
STD_SAVE_ROW=(75 51 16 16) # where Save's picture is while the toolbar is docked at the top
EDIT_CUT=(222 59)         # "Правка"'s Cut
LEFT_DOCK=(8 200 28 360)  # the left toolbar dock low beside the panels (their list is empty there)
DOCK_EMPTY=(900 57)       # the empty end of the toolbars' row
# Save's middle and the caption in the floating toolbar (from its window's top left corner).
FLOAT_SAVE=(71 31)
FLOAT_CAPTION=(30 10)

on_left() { [ "$(dark_in "${LEFT_DOCK[@]}")" -gt 100 ]; }
# Texts are compared as the shapes of their words.
TXT="$E2E_HERE/xwd-text.py"
panel_words() { grab && "$PY" "$TXT" words "$WORK/screen.xwd" "$@" | awk '{ printf "%s ", $3 }'; }
# The status bar's hint panel, right of the fixed panels up to the file's encoding (the
# modified panel before it is empty until the status bar checks type): text shows in it
# while a menu entry is highlighted or the mouse rests on a button.
SB_HINT=(350 749 615 10)
hint_shown() { [ "$(dark_in "${SB_HINT[@]}")" -gt 20 ]; }
# The top "Y" of the toolbar docked at the left: its grip is the first thing drawn in the dock.
left_top() {
  grab && xwd_python "$WORK/screen.xwd" "${LEFT_DOCK[@]}" <<'PY'
import sys
img = xp.XwdImage(sys.argv[2])
x0, y0, w, h = map(int, sys.argv[3:7])
for y in range(y0, y0 + h):
    if any(img.pixel(x, y) != 0xD4D0C8 for x in range(x0, x0 + w)):
        print(y)
        sys.exit(0)
sys.exit(1)
PY
}
floating() { window_titled "Стандартная"; }
# "L T W H" of window $1.
rect() {
  X xwininfo -id "$1" | awk '/Absolute upper-left X/{l=$4} /Absolute upper-left Y/{t=$4} /Width:/{w=$2} /Height:/{h=$2} END{print l, t, w, h}'
}
has() { grep -q "$1" "$DOC"; }

start_main_window "$DOC"
wait_for '[ "$(X xdotool getwindowgeometry --shell "$WID" | grep -c "^WIDTH=1024")" = 1 ]' 50 ||
  note "the first start is not maximized"
wait_for '[ "$(dark_in "${STD_SAVE_ROW[@]}")" -gt 20 ]' 100 || die "no Save on the toolbars' row"
pass "\"Стандартная\" is docked at the top"

# ---- the main menu bar by the mouse and by the keys ----------------------------------------------
# A caption selected on the bar is drawn raised (white above, grey below), one whose menu is
# open sunken; the rows just above and below the captions' text tell which.
CAP_TOP=25
CAP_BOTTOM=43
CAP_FILE=33   # "Файл", the first caption
CAP_EDIT=74   # "Правка", the second
cap_state() {
  grab || return 1
  local top bottom
  top=$("$PY" "$PIX" pixel "$WORK/screen.xwd" "$1" "$CAP_TOP" | tr A-F a-f)
  bottom=$("$PY" "$PIX" pixel "$WORK/screen.xwd" "$1" "$CAP_BOTTOM" | tr A-F a-f)
  case "$top/$bottom" in
    ffffff/808080) echo raised ;;
    808080/ffffff) echo sunken ;;
    *) echo flat ;;
  esac
}
# "L T W H" of the shown menu (a mapped override-redirect window larger than a hint), and of
# a shown hint (one a line high); empty when there is none.
shown_popup() { # MINH MAXH
  local id info
  for id in $(X xwininfo -root -children 2>/dev/null | awk '$1 ~ /^0x/ { print $1 }'); do
    info=$(X xwininfo -id "$id" 2>/dev/null) || continue
    [[ $info == *"Map State: IsViewable"* ]] && [[ $info == *"Override Redirect State: yes"* ]] || continue
    awk -v lo="$1" -v hi="$2" '/Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
      /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF }
      END { if (w > 40 && h >= lo && h <= hi) print x, y, w, h; else exit 1 }' <<<"$info" && return 0
  done
  return 0
}
shown_menu() { shown_popup 61 2000; }
shown_hint() { shown_popup 8 40; }
# The open menu's left edge and the top of its selected entry (the selection colour's first
# row, from the menu's top): "LEFT ROW", or "LEFT -" with none selected; empty when no menu.
menu_sel() {
  local m
  m=$(shown_menu)
  [ -n "$m" ] || return 0
  grab || return 1
  # shellcheck disable=SC2086
  xwd_python "$WORK/screen.xwd" $m <<'PY'
import sys
img = xp.XwdImage(sys.argv[2])
x0, y0, w, h = map(int, sys.argv[3:7])
row = next((y - y0 for y in range(y0, y0 + h) if sum(img.pixel(x, y) == 0x0A246A for x in range(x0, x0 + w)) > w // 2), "-")
print(x0, row)
PY
}
# menu_is LEFT_MIN LEFT_MAX ROW_MIN ROW_MAX: a menu shows whose left edge is within the first
# pair, its selected entry's top within the second.
menu_is() {
  local l r
  read -r l r < <(menu_sel)
  [ -n "$l" ] && [ "$r" != - ] && ((l >= $1 && l <= $2 && r >= $3 && r <= $4))
}
FIRST_ROW="0 8"    # the first entry's selection starts at the menu's top
SECOND_ROW="15 30" # the second's an entry lower
FILE_MENU="0 30"   # "Файл"'s menu opens at the window's left
EDIT_MENU="40 80"  # "Правка"'s under its caption

X xdotool mousemove "$CAP_FILE" 34 click 1
wait_for '[ -n "$(shown_menu)" ] && [ "$(cap_state $CAP_FILE)" = sunken ]' 50 && pass "a click on \"Файл\" opens its menu" ||
  fail "after a click on \"Файл\": menu $(shown_menu), caption $(cap_state $CAP_FILE)"
# Hovering over the open menu's first entry selects it.
X xdotool mousemove "$CAP_FILE" 56
X xdotool mousemove "$((CAP_FILE + 1))" 57
wait_for "menu_is $FILE_MENU $FIRST_ROW" 50 && pass "hovering selects the first entry of the open menu" ||
  fail "hovering over the \"Файл\" menu: $(menu_sel)"
wait_for hint_shown 50 && pass "the hovered entry's hint shows in the status bar's hint panel" ||
  fail "the hint panel with \"Файл\"'s first entry hovered: $(dark_in "${SB_HINT[@]}") dark pixels"
X xdotool mousemove 600 500
X xdotool key Escape
X xdotool key Escape
wait_for '[ -z "$(shown_menu)" ] && [ "$(cap_state $CAP_FILE)" = flat ]' 50 && pass "Esc closed the menu, Esc again left the bar" ||
  fail "after Esc Esc: menu $(shown_menu), caption $(cap_state $CAP_FILE)"
wait_for '! hint_shown' 50 && pass "the hint panel is empty again" ||
  fail "the hint panel after the menu closed: $(dark_in "${SB_HINT[@]}") dark pixels"

focus "$WID"
X xdotool key alt
wait_for '[ "$(cap_state $CAP_FILE)" = raised ] && [ -z "$(shown_menu)" ]' 50 && pass "Alt alone selects \"Файл\" on the menu bar" ||
  fail "after Alt: \"Файл\" $(cap_state $CAP_FILE), menu $(shown_menu)"
X xdotool key Right
wait_for '[ "$(cap_state $CAP_EDIT)" = raised ] && [ "$(cap_state $CAP_FILE)" = flat ]' 50 && pass "Right goes to \"Правка\"" ||
  fail "after Right: \"Правка\" $(cap_state $CAP_EDIT), \"Файл\" $(cap_state $CAP_FILE)"
X xdotool key Down
wait_for "menu_is $EDIT_MENU $FIRST_ROW" 50 && pass "Down opens \"Правка\" on its first entry" || fail "after Down: $(menu_sel)"
# The entry the keys highlight shows its hint too, the mouse away from the menu.
HINT1=""
wait_for 'hint_shown && HINT1=$(panel_words "${SB_HINT[@]}") && [ -n "$HINT1" ]' 50 &&
  pass "the highlighted entry's hint shows in the hint panel" || fail "no hint for \"Правка\"'s first entry"
X xdotool key Down
wait_for "menu_is $EDIT_MENU $SECOND_ROW" 50 && pass "Down goes to the next entry" || fail "after Down again: $(menu_sel)"
wait_for 'hint_shown && [ "$(panel_words "${SB_HINT[@]}")" != "$HINT1" ]' 50 && pass "and the hint panel shows the next entry's hint" ||
  fail "the hint panel after Down: $(panel_words "${SB_HINT[@]}") (the first entry's: $HINT1)"
X xdotool key Escape
wait_for '[ -z "$(shown_menu)" ] && [ "$(cap_state $CAP_EDIT)" = raised ]' 50 &&
  pass "Esc closes one level: \"Правка\" stays selected on the bar" || fail "after Esc: menu $(shown_menu), \"Правка\" $(cap_state $CAP_EDIT)"
X xdotool key Escape
wait_for '[ "$(cap_state $CAP_EDIT)" = flat ]' 50 && pass "Esc again leaves the menu bar" || fail "after Esc again: \"Правка\" $(cap_state $CAP_EDIT)"
wait_for '! hint_shown' 50 || fail "the hint panel after the menu closed: $(panel_words "${SB_HINT[@]}")"
X xdotool key F10
wait_for '[ "$(cap_state $CAP_FILE)" = raised ]' 50 && pass "F10 selects \"Файл\"" || fail "after F10: \"Файл\" $(cap_state $CAP_FILE)"
X xdotool key Return
wait_for "menu_is $FILE_MENU $FIRST_ROW" 50 && pass "Return opens \"Файл\" on its first entry" || fail "after Return: $(menu_sel)"
X xdotool key Escape Escape
wait_for '[ -z "$(shown_menu)" ] && [ "$(cap_state $CAP_FILE)" = flat ]' 50 || fail "the menus stayed: $(menu_sel)"
# "&Файл"'s access key is "ф", on the key of "a" in the Russian layout.
russian_key alt+Cyrillic_ef
wait_for "menu_is $FILE_MENU $FIRST_ROW" 50 && pass "Alt+Ф opens \"Файл\" on its first entry" || fail "after Alt+Ф: $(menu_sel)"
us_layout
X xdotool key Escape Escape
wait_for '[ -z "$(shown_menu)" ]' 50 || fail "the menus stayed: $(menu_sel)"

# Return on a menu's entry runs its command: F10, Left round to "Справка", Down onto its first
# entry "О программе...", Return shows the About box (its light blue face in the middle of the
# screen); Return closes it.
ABOUT_FACE=(288 270 448 228)
about_shown() { grab && [ "$("$PY" "$PIX" count "$WORK/screen.xwd" "${ABOUT_FACE[@]}" DAE7F4)" -gt 50000 ]; }
X xdotool key F10 Left Down
wait_for '[ -n "$(shown_menu)" ]' 50 || fail "F10 Left Down opened no menu"
X xdotool key Return
if wait_for about_shown 50; then
  pass "Return on \"О программе...\" showed the About box"
  wait_idle "$APP_PID"
  X xdotool key Return
  wait_for '! about_shown' 50 && pass "Return closed it" || fail "the About box stayed after Return"
else
  fail "no About box after Return on \"Справка\"'s first entry"
fi
focus "$WID"

# ---- a right click in the document: the editor's context menu ------------------------------------
X xdotool mousemove 500 300 click 3
wait_for '[ -n "$(shown_menu)" ]' 50 && pass "a right click in the document opened the editor's context menu" ||
  fail "no context menu after a right click in the document"
X xdotool key Escape
wait_for '[ -z "$(shown_menu)" ]' 50 && pass "Esc closed it" || fail "the context menu stayed: $(shown_menu)"
focus "$WID"

# ---- a toolbar button's hint after its pause ------------------------------------------------------
# The pointer starts off the bars with no hint shown; the time runs from before it enters the
# button (the pause starts as it enters, and on a busy machine the tool that moved it may
# return long after). The pause is half a second.
CX=${EDIT_CUT[0]} CY=${EDIT_CUT[1]}
X xdotool mousemove "$CX" "$((CY + 300))"
wait_for '[ -z "$(shown_hint)" ]' 50 || fail "a hint showed before the pointer reached the bar: $(shown_hint)"
wait_idle "$APP_PID"
T0=${EPOCHREALTIME//[.,]/}
X xdotool mousemove "$((CX + 1))" "$CY"
X xdotool mousemove "$CX" "$CY"
if wait_for '[ -n "$(shown_hint)" ]' 50; then
  DT=$(((${EPOCHREALTIME//[.,]/} - T0) / 1000))
  [ "$DT" -ge 400 ] && pass "the hint over Cut showed after ${DT} ms" || fail "the hint showed after only ${DT} ms"
else
  fail "no hint over Cut"
fi
wait_for hint_shown 50 && pass "the mouse resting on Cut: its hint shows in the status bar's hint panel" ||
  fail "the hint panel with the mouse on Cut: $(dark_in "${SB_HINT[@]}") dark pixels"
X xdotool mousemove 600 500
wait_for '[ -z "$(shown_hint)" ]' 50 || fail "the hint stayed with the pointer away"
wait_for '! hint_shown' 50 && pass "the pointer away: the hint panel is empty" ||
  fail "the hint panel with the pointer away: $(panel_words "${SB_HINT[@]}")"

# ---- the status bar: caret, modified, insert mode, Caps Lock -------------------------------------
# Its panels along the bottom of the maximized window: the keyboard states (CAPS greyed while
# the lock is off), the caret's position, insert or overwrite, the modified mark (empty while
# the document is as saved). Texts are compared as the shapes of their words.
SB_CAPS=(6 749 32 10)
SB_CARET=(150 747 130 14)
SB_INSERT=(284 747 50 14)
SB_MODIFIED=(338 749 85 10)
focus "$WID"
X xdotool key ctrl+Home
wait_idle "$APP_PID"
CARET0=$(panel_words "${SB_CARET[@]}")
INSERT0=$(panel_words "${SB_INSERT[@]}")
[ -n "$CARET0" ] && [ -n "$INSERT0" ] || fail "no caret or insert panel text: [$CARET0] [$INSERT0]"
[ "$(dark_in "${SB_MODIFIED[@]}")" = 0 ] || fail "the modified panel shows before any change"
X xdotool type --delay 40 'ab'
wait_for '[ "$(panel_words "${SB_CARET[@]}")" != "$CARET0" ]' 50 && pass "typing changed the caret panel" ||
  fail "the caret panel after typing: still $CARET0"
wait_for '[ "$(dark_in "${SB_MODIFIED[@]}")" -gt 20 ]' 50 && pass "the modified panel shows" ||
  fail "the modified panel after typing: $(dark_in "${SB_MODIFIED[@]}") dark pixels"
X xdotool key ctrl+Home
wait_for '[ "$(panel_words "${SB_CARET[@]}")" = "$CARET0" ]' 50 && pass "back at the start the caret panel reads as it did" ||
  fail "the caret panel at the start again: $(panel_words "${SB_CARET[@]}"), was $CARET0"
X xdotool key Insert
wait_for '[ "$(panel_words "${SB_INSERT[@]}")" != "$INSERT0" ]' 50 && pass "Insert switched the insert panel to overwrite" ||
  fail "the insert panel after Insert: still $INSERT0"
X xdotool key Insert
wait_for '[ "$(panel_words "${SB_INSERT[@]}")" = "$INSERT0" ]' 50 && pass "Insert again switched it back" ||
  fail "the insert panel after Insert again: $(panel_words "${SB_INSERT[@]}"), was $INSERT0"
# Caps Lock toggled while another program has the focus lights CAPS: the lock state is read
# from the X server, not from the keys this program sees.
caps_lit() { [ "$(dark_in "${SB_CAPS[@]}")" -gt 20 ]; }
caps_lit && fail "CAPS is lit at the start"
xmessage -geometry "200x80+600+300" "other" >/dev/null 2>&1 &
APP_PIDS+=("$!")
OTHER=$(wait_window "xmessage")
if [ -n "$OTHER" ]; then
  focus "$OTHER"
  X xdotool key Caps_Lock
  if wait_for caps_lit 50; then
    [ "$(X xdotool getactivewindow 2>/dev/null)" = "$OTHER" ] &&
      pass "Caps Lock toggled in another program lit CAPS while that program kept the focus" ||
      fail "CAPS lit, but the other program no longer has the focus: the keys may have reached us"
  else
    fail "CAPS not lit after Caps Lock in another program"
  fi
  X xdotool key Caps_Lock
  wait_for '! caps_lit' 50 && pass "and went off again" || fail "CAPS still lit after the second Caps Lock"
  X xdotool windowkill "$OTHER" >/dev/null 2>&1
else
  fail "no other window to focus"
fi
focus "$WID"
wait_idle "$APP_PID"

# ---- Save: the bytes reach the disk ------------------------------------------------------------
X xdotool key ctrl+End
X xdotool type --delay 40 'x'
wait_idle "$APP_PID"
X xdotool mousemove "${STD_SAVE[@]}" click 1
wait_for 'has x' 50 && pass "Save on the toolbar wrote the file" ||
  fail "the file after Save: $(od -c "$DOC" | head -n 2)"

# ---- hover: the button under the mouse is drawn raised ------------------------------------------
CX=${EDIT_CUT[0]} CY=${EDIT_CUT[1]}
# The raised edge: the button's top left pixel (10 left, 11 up from its middle) turns white.
[ "$(pixel $((CX - 10)) $((CY - 11)))" != ffffff ] || fail "Cut is drawn raised before the mouse came"
X xdotool mousemove "$CX" "$((CY + 1))"
X xdotool mousemove "$CX" "$CY"
wait_for '[ "$(pixel $((CX - 10)) $((CY - 11)))" = ffffff ]' 50 && pass "hovering raises the button" ||
  fail "no raised edge under the mouse: $(pixel $((CX - 10)) $((CY - 11)))"
X xdotool mousemove 600 500

# ---- a narrow window: the toolbar's mark -------------------------------------------------------
# A double click on the window manager's title bar restores the window; made 400 pixels wide,
# "Правка" (second on the toolbars' row) no longer fits and shows its mark at the row's right end. The mark opens the
# quick customizing window, whose last entry "&Добавить или удалить кнопки" lists the toolbar's
# buttons, each ticked while shown: Return on the first hides that button (the tick goes, the
# toolbars' row changes), Return again shows it (ticked, the row as it was). A double click on
# the title bar maximizes the window again.
focus "$WID"
wait_idle "$APP_PID"
X xdotool mousemove 500 10 click --repeat 2 --delay 80 1
wait_for 'read -r _ _ W0 _ < <(rect "$WID"); [ "$W0" -lt 1000 ]' 50 ||
  die "a double click on the title bar did not restore the window: $(rect "$WID")"
wait_idle "$APP_PID"
X xdotool windowsize "$WID" 400 500
wait_for 'read -r _ _ W0 _ < <(rect "$WID"); [ "$W0" = 400 ]' 50 || fail "the window did not get narrow: $(rect "$WID")"
wait_idle "$APP_PID"
MARK=(390 54)  # the classic style's mark: the chevrons at the top of the bar's right end
TOOLBARS_ROW=(0 48 370 20)  # left of the mark, which is drawn pressed while its window is open
grab && cp "$WORK/screen.xwd" "$WORK/row0.xwd"
# "L T" of the rightmost shown menu (the list of buttons, right of the quick window; a menu is
# taller than a hint, two entries at least).
rightmost_menu() {
  local id info
  for id in $(X xwininfo -root -children 2>/dev/null | awk '$1 ~ /^0x/ { print $1 }'); do
    info=$(X xwininfo -id "$id" 2>/dev/null) || continue
    [[ $info == *"Map State: IsViewable"* ]] && [[ $info == *"Override Redirect State: yes"* ]] || continue
    awk '/Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF } /^ *Width:/ { w = $NF }
      /^ *Height:/ { h = $NF } END { if (w > 40 && h > 40) print x, y }' <<<"$info"
  done | sort -n | tail -n 1
}
X xdotool mousemove "${MARK[@]}" click 1
Q0=""
wait_for 'Q0=$(rightmost_menu) && [ -n "$Q0" ]' 50 || fail "a click on \"Правка\"'s mark opened nothing"
X xdotool key Up Right
LIST=""
wait_for 'LIST=$(rightmost_menu) && [ -n "$LIST" ] && [ "$LIST" != "$Q0" ]' 50 ||
  fail "Up Right in the quick customizing window opened no list of buttons"
read -r SL ST <<<"${LIST:-0 0}"
# The first entry's tick, in the list's check column.
ticked() { [ "$(dark_in $((SL + 3)) $((ST + 3)) 16 16)" -gt 5 ]; }
row_as_before() { grab && "$PY" "$PIX" same "$WORK/row0.xwd" "$WORK/screen.xwd" "${TOOLBARS_ROW[@]}" >/dev/null; }
wait_for ticked 50 && pass "the mark's last entry lists the toolbar's buttons, the first ticked" ||
  fail "the first button in the list is not ticked"
X xdotool key Return
wait_for '! ticked && ! row_as_before' 50 && pass "Return hid the first button: its tick went and the toolbar changed" ||
  fail "after Return in the list: ticked $(ticked && echo yes), row as before $(row_as_before && echo yes)"
X xdotool key Return
wait_for 'ticked && row_as_before' 50 && pass "Return again showed it again" ||
  fail "after Return again: ticked $(ticked && echo yes), row as before $(row_as_before && echo yes)"
X xdotool key Escape Escape Escape
wait_for '[ -z "$(rightmost_menu)" ]' 50 || fail "the quick customizing windows stayed open"
focus "$WID"
wait_idle "$APP_PID"
# The caption's maximize button makes it maximized again: the first click after the quick
# customizing windows closed is the window manager's (the program holds no pointer grab then).
maximized() { [ "$(X xdotool getwindowgeometry --shell "$WID" | grep -c "^WIDTH=1024")" = 1 ]; }
X xdotool mousemove 367 12 click 1
wait_for maximized 50 ||
  die "the first click on the maximize button did not maximize the window again: $(rect "$WID")"
wait_idle "$APP_PID"
X xdotool mousemove 600 500


# ---- drag to the left dock -----------------------------------------------------------------------
on_left && fail "something is docked at the left from the start"
wait_idle "$APP_PID"
drag_grip "${STD_GRIP[@]}" 3 384 on_left
wait_for 'on_left && [ "$(dark_in "${STD_SAVE_ROW[@]}")" -lt 5 ]' 50 && pass "dragged to the left dock" ||
  fail "after the drag to the left: $(dark_in "${LEFT_DOCK[@]}") dark pixels at the left"

# ---- off the docks: a floating window of its own -------------------------------------------------
wait_idle "$APP_PID"
TOP=$(left_top) || die "no toolbar grip at the left"
drag_grip 22 "$((TOP + 4))" 500 400
TB=""
if wait_for 'TB=$(floating); [ -n "$TB" ] && ! on_left' 50; then
  pass "dragged off the docks: floating in an X window of its own"
  xprop -id "$TB" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_UTILITY && pass "it is a utility window" ||
    fail "its type: $(xprop -id "$TB" _NET_WM_WINDOW_TYPE)"
  xprop -id "$TB" WM_TRANSIENT_FOR | grep -qi "$(printf '0x%x' "$WID")" && pass "it is transient for the main window" ||
    fail "transient for: $(xprop -id "$TB" WM_TRANSIENT_FOR), the main window is $(printf '0x%x' "$WID")"
  xprop -id "$TB" WM_HINTS | grep -qi "input.*false" && pass "it never takes the focus (input false)" ||
    fail "its hints: $(xprop -id "$TB" WM_HINTS)"
else
  die "the toolbar dragged off the docks has no window of its own"
fi

# ---- sizing in whole buttons ----------------------------------------------------------------------
read -r L T W H < <(rect "$TB")
R=$((L + W))
X xdotool mousemove "$((R - 1))" "$((T + H / 2))" mousedown 1
X xdotool mousemove "$((R - 40))" "$((T + H / 2))"
X xdotool mousemove "$((R - 41))" "$((T + H / 2))"
X xdotool mouseup 1
narrower() { read -r _ _ w _ < <(rect "$TB"); [ "$w" -lt "$W" ]; }
if wait_for narrower 50; then
  read -r L2 T2 W2 H2 < <(rect "$TB")
  # In item steps: the edge does not stay where the mouse let it go, and the buttons that no
  # longer fit went onto another line.
  [ "$W2" != "$((W - 41))" ] && [ "$H2" -gt "$H" ] && pass "sizing went in item steps, onto more lines" ||
    fail "sized to ${W2}x$H2 from ${W}x$H"
else
  fail "the toolbar did not get narrower: $(rect "$TB")"
fi

# ---- its Save, then typing: the text reaches the document -------------------------------------------
read -r L T W H < <(rect "$TB")
focus "$WID"
X xdotool type --delay 40 'y'
wait_idle "$APP_PID"
X xdotool mousemove "$((L + FLOAT_SAVE[0]))" "$((T + FLOAT_SAVE[1]))" click 1
wait_for 'has xy' 50 && pass "Save on the floating toolbar wrote the file" ||
  fail "the file after the floating Save: $(od -c "$DOC" | head -n 2)"
X xdotool type --delay 40 'q'
wait_idle "$APP_PID"
X xdotool key ctrl+s
wait_for 'has xyq' 50 && pass "typing after the click reached the document: the toolbar took no focus" ||
  fail "the file after typing and Ctrl+S: $(od -c "$DOC" | head -n 2)"

# ---- another program over the main window covers the toolbar too ----------------------------------
xmessage -geometry "600x500+$((L - 100))+$((T - 100))" -bg '#00ff00' "over" >/dev/null 2>&1 &
APP_PIDS+=("$!")
OTHER=$(wait_window "xmessage")
[ -n "$OTHER" ] && wait_for '[ "$(pixel $((L + 10)) $((T + H - 5)))" = 00ff00 ]' 50 &&
  pass "another program raised over the main window covers the toolbar" ||
  fail "the toolbar stays above another program: pixel $(pixel $((L + 10)) $((T + H - 5)))"
# Another program active hides the floating toolbar; the main window active again shows it.
if [ -n "$OTHER" ]; then
  focus "$OTHER"
  wait_for '[ -z "$(floating)" ]' 50 && pass "another program activated: the floating toolbar hid" ||
    fail "the floating toolbar stayed shown while another program was active"
  X xdotool windowkill "$OTHER" >/dev/null 2>&1
fi
focus "$WID"
wait_for '[ -n "$(floating)" ]' 50 && pass "the main window active again: the floating toolbar is back" ||
  fail "the floating toolbar did not come back with the main window"
wait_idle "$APP_PID"

# ---- a double click on its caption docks it again -------------------------------------------------
X xdotool mousemove "$((L + FLOAT_CAPTION[0]))" "$((T + FLOAT_CAPTION[1]))" click --repeat 2 --delay 80 1
wait_for '[ -z "$(floating)" ] && on_left' 50 && pass "a double click on the caption docked it again (left)" ||
  fail "after the double click: floating ${TB:-none}, $(dark_in "${LEFT_DOCK[@]}") dark pixels at the left"

# ---- close it (float it, its close button), bring it back from the toolbars popup ------------------
wait_idle "$APP_PID"
TOP=$(left_top) || die "no toolbar grip at the left"
X xdotool mousemove 22 "$((TOP + 4))" click --repeat 2 --delay 80 1
wait_for 'TB=$(floating); [ -n "$TB" ]' 50 || die "a double click on the grip did not float it"
wait_idle "$APP_PID"
read -r L T W H < <(rect "$TB")
X xdotool mousemove "$((L + W - 13))" "$((T + 10))" click 1
wait_for '[ -z "$(floating)" ] && ! on_left && [ "$(dark_in "${STD_SAVE_ROW[@]}")" -lt 5 ]' 50 &&
  pass "its close button hid it" || fail "after the close button: floating $(floating), docked at the left: $(on_left && echo yes)"
focus "$WID"
wait_idle "$APP_PID"
X xdotool mousemove "${DOCK_EMPTY[@]}" click 3
wait_for menu_open 50 || fail "a right click beside the toolbars opened no popup"
# Its first entry, "Стандартная": Down from none selected.
X xdotool key Down Return
wait_for '[ -n "$(floating)" ] || on_left' 50 && pass "the toolbars popup brought it back" ||
  fail "after the toolbars popup's \"Стандартная\" it is still hidden"

# ---- the status bar's size grip resizes the window -------------------------------------------------
# Out of the maximized state (a double click on the window manager's title bar) the status bar
# has a size grip in its right corner; dragging it makes the window larger.
focus "$WID"
wait_idle "$APP_PID"
X xdotool mousemove 500 10 click --repeat 2 --delay 80 1
W0="" H0=""
if wait_for 'read -r _ _ W0 H0 < <(rect "$WID"); [ "$W0" -lt 1000 ]' 50; then
  wait_idle "$APP_PID"
  read -r L T W0 H0 < <(rect "$WID")
  R=$((L + W0)) B=$((T + H0))
  X xdotool mousemove "$((R - 4))" "$((B - 4))" mousedown 1
  X xdotool mousemove "$((R + 20))" "$((B + 10))"
  X xdotool mousemove "$((R + 60))" "$((B + 40))"
  X xdotool mousemove "$((R + 61))" "$((B + 41))"
  X xdotool mouseup 1
  bigger() { read -r _ _ w h < <(rect "$WID"); [ "$w" -gt "$((W0 + 30))" ] && [ "$h" -gt "$((H0 + 20))" ]; }
  wait_for bigger 50 && pass "dragging the status bar's size grip resized the window from ${W0}x${H0} to $(rect "$WID" | awk '{ print $3 "x" $4 }')" ||
    fail "the window after the grip drag: $(rect "$WID"), was ${W0}x${H0}"
else
  fail "a double click on the title bar did not restore the window: $(rect "$WID")"
fi

focus "$WID"
wait_idle "$APP_PID"
close_and_wait "$WID" "$APP_PID"
e2e_finish
