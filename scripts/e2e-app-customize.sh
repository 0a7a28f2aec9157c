#!/usr/bin/env bash
# End-to-end test of customizing the main window's toolbars, on a virtual X display with a
# window manager and real X input.
#
#   scripts/e2e-app-customize.sh path/to/kelvora
#
# With a private home the program starts maximized; "Правка" is dragged by its grip to the left
# dock. A right click beside the toolbars opens
# the toolbars popup; its last entry, "&Настройка...", opens the Customize dialog
# ("Настройка", in Russian like the whole interface). On its Toolbars page "&Создать..." makes a
# toolbar (floating, titled with the name typed), "П&ереименовать..." renames it and "&Удалить"
# deletes it after its question. A click on its tab shows the Commands
# page, one on the fourth category ("Общие", "Файл", "Правка", "Поиск" ...) lists the find
# commands, one on the first of them ("Поиск текста...") selects it. That row is dragged with the mouse onto the standard toolbar, after its last
# button: the toolbar grows by a button. The next command is clicked, pressed again at once
# (a double click to the list) and dragged after the new button: the toolbar grows again.
# The dialog is closed, the program too; started
# again without files, "Файл" > "Файлы" (the recent files) reopens the document, the toolbar
# still has the button, "Правка" is still docked at the left, and a click on the new button
# opens the find dialog ("Поиск текста"). The dialog opened again: a click on Close selects it
# (its black focus frame), Close dragged onto "Правка" leaves its group's separator in place,
# and "&Сброс..." puts "Стандартная" back as the program made it. For that restart
# the stored style of the toolbars and of the status bar is set to Office11: the top dock and the
# status bar show the scheme's light colours; the menu "Вид" is a drop-down menu and the
# editor's context menu a popup menu to the desktop; a menu's shadow is 2 pixels of the button
# shadow colour without a compositor, and 4 pixels blended over what is behind under xcompmgr.
#
# The window is all one X window: what it shows is read from screen grabs (xwd, and Xvfb's
# frame buffer under the compositor). Every wait
# is for a condition with a deadline. Exits 77 (skipped) when a tool is missing.
set -uo pipefail

KELVORA=$(realpath "${1:?usage: e2e-app-customize.sh path/to/kelvora}")
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-app-customize
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool python3 openbox xprop xwd xwininfo xcompmgr

# The screen as shown is Xvfb's frame buffer: under a compositing manager xwd reads each
# window's own pixels back, opaque.
mkdir -p "$WORK/fb"
E2E_XVFB_ARGS="-fbdir $WORK/fb"
start_display
[ "$HAVE_WM" = 1 ] || die "no window manager: the dialog's activation cannot be checked"
private_home

PIX="$E2E_HERE/xwd-pixels.py"
PY=$(python3 -c 'import sys; print(sys.executable)')
GRAB_N=0
grab() {
  GRAB_N=$((GRAB_N + 1))
  SHOT="$WORK/shot$GRAB_N.xwd"
  X xwd -silent -root -out "$SHOT"
}
fail() {
  echo "$E2E_NAME: FAIL: $*" >&2
  FAILED=1
  [ -n "${SHOT:-}" ] && [ -n "${KEEP_E2E:-}" ] && "$PY" "$PIX" png "$SHOT" "${SHOT%.xwd}.png" 2>/dev/null
  return 0
}

# The toolbars' row of the maximized 1024x768 window, below the menu bar: the standard
# toolbar from the left, then "Правка" (until it is dragged to the left dock), then the empty dock.
TOOLBAR_ROW=(0 48 1010 20)
DOCK_EMPTY=(900 57)
EDIT_GRIP=(154 59)        # the grip of "Правка", right of the standard toolbar
LEFT_DOCK=(8 200 28 360)  # the left toolbar dock low beside the panels (their list is empty there)
HIGHLIGHT=0A246A   # the system's selection colour: a selected row of a list
# Places in the Customize dialog (its window's coordinates): the Commands page's tab, the
# fourth category ("Поиск") and the first row of the command list.
COMMANDS_TAB=(175 40)
# The Toolbars page's buttons (the page the dialog opens on): "&Создать...", "П&ереименовать..."
# and "&Удалить".
NEW_BUTTON=(299 82)
RENAME_BUTTON=(299 111)
DELETE_BUTTON=(299 140)
SEARCH_CATEGORY=(60 128)
FIRST_COMMAND=(240 83)

dark_in() { grab && "$PY" "$PIX" darkcount "$SHOT" "$@"; }
on_left() { [ "$(dark_in "${LEFT_DOCK[@]}")" -gt 100 ]; }
# The right end "X" of the dark pixels (pictures, grips) of the toolbars' row in a fresh
# grab: it moves right by a button when a toolbar gains one.
toolbars_end() {
  grab && xwd_python "$SHOT" "${TOOLBAR_ROW[@]}" <<'PY'
import sys
img = xp.XwdImage(sys.argv[2])
x0, y0, w, h = map(int, sys.argv[3:7])
end = max((x for x in range(x0, x0 + w) for y in range(y0, y0 + h) if xp.dark(img.pixel(x, y))), default=-1)
print(end)
PY
}
# The screen centre "X Y" of the selected row of the Customize dialog's command list (the
# selected rows in the right part of the dialog $1); fails while there is none.
selected_command() {
  local x y
  read -r x y _ < <(X xdotool getwindowgeometry --shell "$1" | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} END{print x, y}')
  X xwd -silent -id "$1" -out "$WORK/dialog.xwd" || return 1
  xwd_python "$WORK/dialog.xwd" "$x" "$y" "$HIGHLIGHT" <<'PY'
import sys
img = xp.XwdImage(sys.argv[2])
ox, oy, colour = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5], 16)
# The command list starts about 150 pixels into the dialog, right of the categories.
pts = [(x, y) for y in range(img.height) for x in range(160, img.width) if img.pixel(x, y) == colour]
if len(pts) < 200:
    sys.exit(1)
xs = [p[0] for p in pts]
ys = [p[1] for p in pts]
print(ox + (min(xs) + max(xs)) // 2, oy + (min(ys) + max(ys)) // 2)
PY
}

printf '<p>find me</p>\n' >"$WORK/site/page.html"

# ---- first start: the Customize dialog from the toolbars popup ---------------------------------
start_main_window "$WORK/site/page.html"
wait_for '[ "$(X xdotool getwindowgeometry --shell "$WID" | grep -c "^WIDTH=1024")" = 1 ]' 50 ||
  note "the first start is not maximized"
# "Правка" (the second toolbar) dragged by its grip to the left dock: the start after the
# restart below shows it there again.
wait_for '[ "$(toolbars_end)" -gt 300 ]' 100 || die "no toolbars seen"
drag_grip "${EDIT_GRIP[@]}" 3 384 on_left
wait_for on_left 50 && pass "\"Правка\" dragged to the left dock" || fail "after the drag of \"Правка\" to the left: $(dark_in "${LEFT_DOCK[@]}") dark pixels there"
wait_idle "$APP_PID"
END_BEFORE=""
wait_for 'END_BEFORE=$(toolbars_end); [ "$END_BEFORE" -gt 100 ] && [ "$END_BEFORE" -lt 200 ]' 100 ||
  die "the standard toolbar alone on the row should end near 150: $END_BEFORE"

X xdotool mousemove "${DOCK_EMPTY[@]}" click 3
wait_for menu_open 50 || die "a right click beside the toolbars opened no popup"
# Its last entry: Up from none selected.
X xdotool key Up Return
DLG=$(dialog "Настройка")
[ -n "$DLG" ] && pass "the toolbars popup's \"&Настройка...\" opened the dialog \"Настройка\"" ||
  die "no dialog \"Настройка\" (and no \"Customize\": $(window_titled Customize))"
focus "$DLG"
wait_idle "$APP_PID"

# ---- the Toolbars page: a toolbar made, renamed and deleted ----------------------------------
# "&Создать..." proposes a name in "Создание панели инструментов"; the typed one replaces it,
# and the new toolbar floats in a window of its own titled so. "П&ереименовать..." asks again in
# "Переименование панели инструментов" for the toolbar just made (the list's selected row);
# "&Удалить" takes it after its question.
name_toolbar() {
  local title=$1 name=$2 w=""
  wait_for 'w=$(window_titled "$title") && [ -n "$w" ]' 50 || return 1
  focus "$w"
  X xdotool type --delay 30 "$name"
  X xdotool key Return
}
X xdotool mousemove --window "$DLG" "${NEW_BUTTON[@]}" click 1
if name_toolbar "Создание панели инструментов" Mine && wait_for '[ -n "$(window_titled Mine)" ]' 50; then
  pass "\"&Создать...\" made a floating toolbar named Mine"
else
  fail "no toolbar Mine after \"&Создать...\""
fi
focus "$DLG"
X xdotool mousemove --window "$DLG" "${RENAME_BUTTON[@]}" click 1
if name_toolbar "Переименование панели инструментов" Ours &&
  wait_for '[ -n "$(window_titled Ours)" ] && [ -z "$(window_titled Mine)" ]' 50; then
  pass "\"П&ереименовать...\" renamed it Ours"
else
  fail "after \"П&ереименовать...\": Ours $(window_titled Ours), Mine $(window_titled Mine)"
fi
focus "$DLG"
X xdotool mousemove --window "$DLG" "${DELETE_BUTTON[@]}" click 1
Q=""
if wait_for 'Q=$(X xdotool getactivewindow 2>/dev/null) && [ "$Q" != "$DLG" ]' 50; then
  X xdotool key Return
  wait_for '[ -z "$(window_titled Ours)" ]' 50 && pass "\"&Удалить\" took the toolbar after its question" ||
    fail "the toolbar Ours stayed after \"&Удалить\""
else
  fail "\"&Удалить\" asked nothing"
fi
focus "$DLG"
wait_idle "$APP_PID"

# ---- a command dragged from the Commands page onto the standard toolbar -----------------------
X xdotool mousemove --window "$DLG" "${COMMANDS_TAB[@]}" click 1
wait_idle "$APP_PID"
X xdotool mousemove --window "$DLG" "${SEARCH_CATEGORY[@]}" click 1
wait_idle "$APP_PID"
# The first command's row on the screen: pressed there, the list selects it and the drag
# detection starts.
read -r RX RY < <(X xdotool getwindowgeometry --shell "$DLG" |
  awk -F= -v x="${FIRST_COMMAND[0]}" -v y="${FIRST_COMMAND[1]}" '/^X=/{ox=$2} /^Y=/{oy=$2} END{print ox + x, oy + y}')
# Dropped on the right half of the standard toolbar's last button, the command goes after it.
DROP_X=140
DROP_Y=57
# Each step taken before the next: the press starts the drag detection, the first moves
# leave it and start the customizing drag, whose loop then follows the pointer.
X xdotool mousemove "$RX" "$RY" mousedown 1
wait_idle "$APP_PID"
X xdotool mousemove "$((RX + 10))" "$((RY + 10))"
wait_idle "$APP_PID"
X xdotool mousemove "$((RX + 40))" "$RY"
wait_idle "$APP_PID"
X xdotool mousemove "$DROP_X" "$DROP_Y"
wait_idle "$APP_PID"
X xdotool mousemove "$((DROP_X + 1))" "$DROP_Y"
wait_idle "$APP_PID"
X xdotool mouseup 1
ROW=""
wait_for 'ROW=$(selected_command "$DLG"); [ -n "$ROW" ]' 50 || fail "the pressed command is not selected in the list"
wait_idle "$APP_PID"
END_AFTER=""
wait_for 'END_AFTER=$(toolbars_end); [ "$END_AFTER" -ge $((END_BEFORE + 16)) ]' 50 &&
  pass "the command dragged onto the standard toolbar made it a button longer ($END_BEFORE -> $END_AFTER)" ||
  fail "the toolbars did not grow: they end at $END_AFTER, before at $END_BEFORE"

# ---- the next command dragged by a click, then a press soon after it on the chosen row --------
# The second press comes within the double-click time, so the list gets it as a double
# click; it must start the drag all the same.
R2Y=$((RY + 22))
DROP2_X=$((DROP_X + 20))
X xdotool mousemove "$RX" "$R2Y" click 1 mousedown 1
wait_idle "$APP_PID"
X xdotool mousemove "$((RX + 10))" "$((R2Y + 10))"
wait_idle "$APP_PID"
X xdotool mousemove "$((RX + 40))" "$R2Y"
wait_idle "$APP_PID"
X xdotool mousemove "$DROP2_X" "$DROP_Y"
wait_idle "$APP_PID"
X xdotool mousemove "$((DROP2_X + 1))" "$DROP_Y"
wait_idle "$APP_PID"
X xdotool mouseup 1
wait_idle "$APP_PID"
END_SECOND=""
wait_for 'END_SECOND=$(toolbars_end); [ "$END_SECOND" -ge $((END_AFTER + 16)) ]' 50 &&
  pass "a command clicked, then pressed again and dragged, joined the toolbar too ($END_AFTER -> $END_SECOND)" ||
  fail "the drag after a click on the command added nothing: the toolbars end at $END_SECOND, before at $END_AFTER"

focus "$DLG"
X xdotool key Escape
wait_for '[ -z "$(window_titled "Настройка")" ]' 50 || fail "Escape did not close the dialog"
wait_idle "$APP_PID"
# The document closed first (Ctrl+F4): the next start, without files, opens none by itself.
focus "$WID"
X xdotool key ctrl+F4
wait_for '[ "$(X xdotool getwindowname "$WID")" = Kelvora ]' 50 || fail "Ctrl+F4 left: $(X xdotool getwindowname "$WID")"
wait_idle "$APP_PID"
close_and_wait "$WID" "$APP_PID"

# ---- after a restart: the button is there and runs its command --------------------------------
# The stored style of the toolbars and of the status bar set to Office11 (as the interface
# dialog stores it) for the restart: its colours and the menus' shadows are checked below.
"$PY" - "$XDG_CONFIG_HOME/kelvora/HKEY_CURRENT_USER.reg" <<'PY' || die "no stored style to change"
import re, sys
path = sys.argv[1]
text = open(path, encoding="latin-1").read()
head = "[HKEY_CURRENT_USER\\Software\\Varmund\\KLV\\Style]\n"
start = text.index(head) + len(head)
end = text.index("\n[", start) if "\n[" in text[start:] else len(text)
body = text[start:end]
for name, value in (("ToolbarsStyle", 4), ("StatusStyle", 3)):
    body, n = re.subn(r'"%s"=dword:[0-9a-f]+' % name, '"%s"=dword:%08x' % (name, value), body)
    if n != 1:
        sys.exit(1)
open(path, "w", encoding="latin-1").write(text[:start] + body + text[end:])
PY
# The shown override-redirect windows (menus, their shadow parts, hints), one a line:
# "id left top width height depth type" (type: the _NET_WM_WINDOW_TYPE atom, or none).
popups() {
  local id info type
  for id in $(X xwininfo -root -children 2>/dev/null | awk '$1 ~ /^0x/ { print $1 }'); do
    info=$(X xwininfo -id "$id" 2>/dev/null) || continue
    [[ $info == *"Map State: IsViewable"* ]] || continue
    [[ $info == *"Override Redirect State: yes"* ]] || continue
    type=$(X xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | sed -n 's/.*= //p')
    awk -v id="$id" -v type="${type:-none}" '
      /Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
      /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } /^ *Depth:/ { d = $NF }
      END { print id, x, y, w, h, d, type }' <<<"$info"
  done
}
# Started again without files: "Файл" > "Файлы" (the recent files) reopens the document.
start_main_window
TITLE0=$(X xdotool getwindowname "$WID")
# (A new empty document at most: the one closed is not opened by itself.)
[ "$TITLE0" != "Kelvora - [page.html]" ] || fail "started without files, the window shows the document closed before"
FILE_CAPTION=(33 34)
RECENT_ENTRY=(57 247)   # "Файлы" in the "Файл" menu
X xdotool mousemove "${FILE_CAPTION[@]}" click 1
wait_for '[ "$(popups | awk '"'"'$4 > 20 && $5 > 20'"'"' | wc -l)" -ge 1 ]' 50 || fail "a click on \"Файл\" opened no menu"
X xdotool mousemove "${RECENT_ENTRY[@]}"
X xdotool mousemove "$((RECENT_ENTRY[0] + 1))" "${RECENT_ENTRY[1]}"
SUB=""
wait_for 'SUB=$(popups | awk '"'"'$4 > 20 && $5 > 10 && $2 > 150'"'"' | tail -n 1); [ -n "$SUB" ]' 50 ||
  fail "hovering over \"Файлы\" opened no list of recent files: $(popups | tr '\n' ';')"
if [ -n "$SUB" ]; then
  read -r _ SUBX SUBY _ _ _ _ <<<"$SUB"
  # Its first entry: the document of the run before.
  X xdotool mousemove "$((SUBX + 40))" "$((SUBY + 10))"
  X xdotool mousemove "$((SUBX + 41))" "$((SUBY + 11))" click 1
  wait_for '[ "$(X xdotool getwindowname "$WID")" = "Kelvora - [page.html]" ]' 50 &&
    pass "the recent files' first entry opened the document of the run before" ||
    fail "after the recent files' first entry the window shows: $(X xdotool getwindowname "$WID")"
fi
wait_idle "$APP_PID"
END_AGAIN=""
wait_for 'END_AGAIN=$(toolbars_end); [ "$END_AGAIN" -ge $((END_BEFORE + 16)) ]' 100 &&
  pass "after a restart the toolbars still end at $END_AGAIN" ||
  fail "after a restart the toolbars end at $END_AGAIN, as before the drag ($END_BEFORE)"
wait_for on_left 50 && pass "after a restart \"Правка\" is docked at the left again" ||
  fail "after a restart nothing is docked at the left: $(dark_in "${LEFT_DOCK[@]}") dark pixels there"
# The new button stands just right of the old last button.
X xdotool mousemove "$((DROP_X + 14))" "$DROP_Y" click 1
FIND=$(dialog "Поиск текста")
if [ -n "$FIND" ]; then
  pass "a click on the new button opened \"Поиск текста\""
  focus "$FIND"
  X xdotool key Escape
  wait_for '[ -z "$(window_titled "Поиск текста")" ]' 50 || fail "Escape did not close the find dialog"
else
  fail "a click on the new button opened no \"Поиск текста\""
fi

# ---- Customize again: the selected command's frame, a group's first command moved, Reset ---------
# The standard toolbar now: New (with its arrow), Open, Save, Save all | Close, and the two find
# commands added above. While customizing, a click on Close selects it: its two nested
# one-pixel frames in the window-text colour (black) run down both its sides. Dragged onto
# "Правка" at the left, Close takes nothing else along: its group's separator stays before the
# first find command, so the toolbar is one button shorter and not a separator more. Reset
# ("&Сброс..." on the Toolbars page, for "Стандартная", the list's second row after the main
# menu) puts the toolbar back as the program made it: Close in its place, the find commands gone.
CLOSE_BUTTON=(132 59)
CLOSE_AREA=(120 46 26 26)      # left top width height of Close's button with its frame
TOOLBAR_LIST_FIRST=(60 79)     # the Toolbars page's list: the text of its first row
RESET_BUTTON=(299 169)
SEPARATOR_AREA=(106 48 12 20)  # from Save all's right edge over the group's separator
# The columns of the area "left top width height" holding 16 or more black pixels one under
# another.
black_columns() {
  grab && xwd_python "$SHOT" "$@" <<'PY'
import sys
img = xp.XwdImage(sys.argv[2])
x0, y0, w, h = map(int, sys.argv[3:7])
n = 0
for x in range(x0, x0 + w):
    run = best = 0
    for y in range(y0, y0 + h):
        run = run + 1 if img.pixel(x, y) == 0 else 0
        best = max(best, run)
    n += best >= 16
print(n)
PY
}
# The pixels of the area "left top width height", one string.
pixels_of() {
  grab && xwd_python "$SHOT" "$@" <<'PY'
import sys
img = xp.XwdImage(sys.argv[2])
x0, y0, w, h = map(int, sys.argv[3:7])
print("".join("%06x" % img.pixel(x, y) for y in range(y0, y0 + h) for x in range(x0, x0 + w)))
PY
}
# The pixels of the area "left top width height" that are clearly red (Close's cross).
red_in() {
  grab && xwd_python "$SHOT" "$@" <<'PY'
import sys
img = xp.XwdImage(sys.argv[2])
x0, y0, w, h = map(int, sys.argv[3:7])
print(sum(1 for x in range(x0, x0 + w) for y in range(y0, y0 + h)
          if (lambda p: (p >> 16 & 255) > 150 and (p >> 8 & 255) < 90 and (p & 255) < 90)(img.pixel(x, y))))
PY
}
focus "$WID"
[ "$(red_in "${CLOSE_AREA[@]}")" -gt 5 ] || fail "Close's red cross is not where the script expects it"
[ "$(black_columns "${CLOSE_AREA[@]}")" = 0 ] || fail "a black frame before customizing"
X xdotool mousemove "${DOCK_EMPTY[@]}" click 3
wait_for menu_open 50 || die "a right click beside the toolbars opened no popup (second time)"
X xdotool key Up Return
DLG=$(dialog "Настройка")
[ -n "$DLG" ] || die "no dialog \"Настройка\" the second time"
wait_idle "$APP_PID"
X xdotool mousemove "${CLOSE_BUTTON[@]}" click 1
wait_idle "$APP_PID"
FRAMED=""
wait_for 'FRAMED=$(black_columns "${CLOSE_AREA[@]}"); [ "$FRAMED" -ge 4 ]' 50 &&
  pass "while customizing, the clicked command is framed: $FRAMED black columns down its sides" ||
  fail "the selected command shows no focus frame: $FRAMED black columns"
END_GROUPED=$(toolbars_end)
SEPARATOR_BEFORE=$(pixels_of "${SEPARATOR_AREA[@]}")
LEFT_BEFORE=$(dark_in "${LEFT_DOCK[@]}")
X xdotool mousemove "${CLOSE_BUTTON[@]}" mousedown 1
wait_idle "$APP_PID"
X xdotool mousemove "$((CLOSE_BUTTON[0] + 10))" "$((CLOSE_BUTTON[1] + 10))"
wait_idle "$APP_PID"
X xdotool mousemove 60 300
wait_idle "$APP_PID"
X xdotool mousemove 21 462
wait_idle "$APP_PID"
X xdotool mousemove 21 463
wait_idle "$APP_PID"
X xdotool mouseup 1
wait_idle "$APP_PID"
END_MOVED=""
wait_for 'END_MOVED=$(toolbars_end); [ "$END_MOVED" -lt "$END_GROUPED" ]' 50 || true
SHRANK=$((END_GROUPED - END_MOVED))
[ "$SHRANK" -ge 20 ] && [ "$SHRANK" -le 26 ] &&
  pass "Close moved to \"Правка\": the toolbar is one button shorter ($END_GROUPED -> $END_MOVED), its separator kept" ||
  fail "after Close was moved away the toolbar ends at $END_MOVED, before at $END_GROUPED (a button is about 23)"
[ "$(pixels_of "${SEPARATOR_AREA[@]}")" = "$SEPARATOR_BEFORE" ] &&
  pass "the separator after Save all shows as before, now before the first find command" ||
  fail "the pixels after Save all changed: the group's separator went with Close"
[ "$(dark_in "${LEFT_DOCK[@]}")" -gt "$LEFT_BEFORE" ] && pass "and \"Правка\" got it" ||
  fail "\"Правка\" did not grow: $(dark_in "${LEFT_DOCK[@]}") dark pixels, before $LEFT_BEFORE"
[ "$(red_in "${CLOSE_AREA[@]}")" -le 5 ] || fail "Close's cross still shows in its old place"
focus "$DLG"
X xdotool mousemove --window "$DLG" "${TOOLBAR_LIST_FIRST[@]}" click 1
X xdotool key Down
wait_idle "$APP_PID"
X xdotool mousemove --window "$DLG" "${RESET_BUTTON[@]}" click 1
Q=""
if wait_for 'Q=$(X xdotool getactivewindow 2>/dev/null) && [ "$Q" != "$DLG" ]' 50; then
  X xdotool key Return
  wait_idle "$APP_PID"
  END_RESET=""
  wait_for 'END_RESET=$(toolbars_end); [ "$END_RESET" -lt "$END_MOVED" ]' 50 || true
  RED=$(red_in "${CLOSE_AREA[@]}")
  [ "$RED" -gt 5 ] && [ "$((END_MOVED - END_RESET))" -ge 20 ] && [ "$((END_MOVED - END_RESET))" -le 26 ] &&
    pass "\"&Сброс...\" put \"Стандартная\" back: Close in its place, the find commands gone ($END_MOVED -> $END_RESET)" ||
    fail "after \"&Сброс...\": the toolbar ends at $END_RESET (before $END_MOVED), $RED red pixels where Close belongs"
else
  fail "\"&Сброс...\" asked nothing"
fi
focus "$DLG"
X xdotool key Escape
wait_for '[ -z "$(window_titled "Настройка")" ]' 50 || fail "Escape did not close the dialog the second time"
wait_idle "$APP_PID"

# ---- Office11: the colours of the dock and the status bar, the menus' shadows --------------------
# With the classic colours: the top dock runs from the button face to MixColors(face, window,
# 20) = F6F6F4 at its right end, and the status bar's top row is the toolbar gradient's light
# colour MixColors(face, window, 22) = F6F5F3.
fbgrab() { cp "$WORK/fb/Xvfb_screen0" "$WORK/screen.xwd" 2>/dev/null; }
px() { "$PY" "$PIX" pixel "$WORK/screen.xwd" "$1" "$2" | tr a-f A-F; }
DOCK_END=(1016 57)
STATUS_TOP=(512 744)
office11() { fbgrab && [ "$(px "${DOCK_END[@]}")" = F6F6F4 ] && [ "$(px "${STATUS_TOP[@]}")" = F6F5F3 ]; }
X xdotool mousemove 600 400
wait_for office11 50 && pass "Office11: the dock's light end F6F6F4 and the status bar's top row F6F5F3" ||
  fail "Office11 pixels: dock $(px "${DOCK_END[@]}"), status bar top $(px "${STATUS_TOP[@]}")"

BTNSHADOW=808080
# The open menu: the one shown popup of some size (shadow parts are a few pixels thin).
menu_window() { popups | awk '$4 > 20 && $5 > 20' | tail -n 1; }
# The shadow part along the menu's right edge: "id left top width height depth type".
right_shadow() { popups | awk -v r="$(($1 + $3))" -v t="$2" '$2 == r && $3 > t && $4 <= 4'; }
# True when every channel of $1 (RRGGBB) is below that of $2.
darker() { "$PY" -c 'import sys; a, b = (bytes.fromhex(s) for s in sys.argv[1:3]); sys.exit(0 if all(x < y for x, y in zip(a, b)) else 1)' "$1" "$2"; }
# Opens "Вид" by a click on its caption; sets MENU ("id left top width height depth type").
VIEW_CAPTION=(153 34)
open_view() {
  MENU=""
  focus "$WID"
  X xdotool mousemove "${VIEW_CAPTION[@]}" click 1
  wait_for 'MENU=$(menu_window); [ -n "$MENU" ]' 50
}
close_menus() {
  X xdotool key Escape Escape
  wait_for '[ -z "$(menu_window)" ]' 50 || fail "a menu stayed open: $(popups | tr '\n' ';')"
  X xdotool mousemove 600 400
}

open_view || die "a click on \"Вид\" opened no menu"
read -r _ MX MY MW MH _ MTYPE <<<"$MENU"
[ "$MTYPE" = _NET_WM_WINDOW_TYPE_DROPDOWN_MENU ] && pass "the menu \"Вид\" is a drop-down menu to the desktop" ||
  fail "the menu's window type: $MTYPE"
SHADOW=""
wait_for 'SHADOW=$(right_shadow "$MX" "$MY" "$MW"); [ -n "$SHADOW" ]' 50 ||
  die "no shadow beside the menu: $(popups | tr '\n' ';')"
read -r _ SX SY SW SH _ _ <<<"$SHADOW"
[ "$SW" = 2 ] && pass "without a compositor the shadow is 2 pixels wide" || fail "shadow without a compositor: $SHADOW"
ROW=$((SY + SH / 2))
solid() {
  fbgrab && [ "$(px "$SX" "$ROW")" = "$BTNSHADOW" ] && [ "$(px "$((SX + 1))" "$ROW")" = "$BTNSHADOW" ] &&
    [ "$(px "$((SX + 2))" "$ROW")" != "$BTNSHADOW" ]
}
wait_for solid 50 && pass "and it is 2 pixels of the button-shadow colour $BTNSHADOW" ||
  fail "shadow pixels without a compositor: $(px "$SX" "$ROW") $(px "$((SX + 1))" "$ROW") then $(px "$((SX + 2))" "$ROW")"
close_menus

# The editor's context menu, by a right click in the document.
focus "$WID"
X xdotool mousemove 500 300 click 3
CTX=""
if wait_for 'CTX=$(menu_window); [ -n "$CTX" ]' 50; then
  [ "$(awk '{ print $7 }' <<<"$CTX")" = _NET_WM_WINDOW_TYPE_POPUP_MENU ] &&
    pass "the editor's context menu is a popup menu to the desktop" || fail "context menu's window: $CTX"
  close_menus
else
  fail "a right click in the document opened no context menu"
fi

# With xcompmgr: the program asks for the compositor each time a menu opens; reopen until its
# shadow is the translucent one.
xcompmgr >"$WORK/xcompmgr.log" 2>&1 &
APP_PIDS+=("$!")
translucent() {
  open_view || return 1
  read -r _ MX MY MW MH _ _ <<<"$MENU"
  SHADOW=$(right_shadow "$MX" "$MY" "$MW")
  [ "$(awk '{ print $4 }' <<<"$SHADOW")" = 4 ] && return 0
  close_menus
  return 1
}
if wait_for translucent 100; then
  read -r _ SX SY SW SH SDEPTH _ <<<"$SHADOW"
  [ "$SDEPTH" = 32 ] && pass "under xcompmgr the shadow is 4 pixels on a window with alpha (depth 32)" ||
    fail "shadow window under xcompmgr: $SHADOW"
  ROW=$((SY + SH / 2))
  # Behind the shadow: the background as it shows a little further right; darkest at the
  # menu's edge, fading outwards, neither black (alpha lost) nor the background (nothing drawn).
  blended() {
    fbgrab || return 1
    BG=$(px "$((SX + SW + 3))" "$ROW")
    local i p
    for i in 0 1 2 3; do
      p=$(px "$((SX + i))" "$ROW")
      [ "$p" != 000000 ] && [ "$p" != "$BG" ] && darker "$p" "$BG" || return 1
    done
    darker "$(px "$SX" "$ROW")" "$(px "$((SX + 3))" "$ROW")"
  }
  wait_for blended 50 &&
    pass "the 4-pixel shadow blends: $(px "$SX" "$ROW") $(px "$((SX + 1))" "$ROW") $(px "$((SX + 2))" "$ROW") $(px "$((SX + 3))" "$ROW") over $BG" ||
    fail "shadow pixels under xcompmgr: $(px "$SX" "$ROW") $(px "$((SX + 1))" "$ROW") $(px "$((SX + 2))" "$ROW") $(px "$((SX + 3))" "$ROW") over ${BG:-?}"
  close_menus
else
  fail "no 4-pixel shadow once xcompmgr runs: $(popups | tr '\n' ';'); $(cat "$WORK/xcompmgr.log")"
fi

close_and_wait "$WID" "$APP_PID"
e2e_finish
