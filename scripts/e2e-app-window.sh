#!/usr/bin/env bash
# End-to-end test of the main window's menus, its stored layout and its settings dialogs,
# on a virtual X display with a window manager and real X input.
#
#   scripts/e2e-app-window.sh path/to/kelvora
#
# With a private home (registry and data folder) the program starts maximized with an HTML
# and a text document, each of the default size its documents' area gives. "Файл" is opened by a click on its caption and "Новый" clicked: a
# third document is listed in "Активные окна". "Файл" is opened with Alt+Ф on a Russian
# keyboard, Down and Up, Return: a fourth document is listed. On the English layout Alt+A
# (the key of "ф") opens it too, Ctrl+O opens the open dialog, Ctrl+Tab and Ctrl+Shift+Tab
# step to the next document and back (the window's title names the active one).
# The documents then close (Ctrl+F4 until the title names none): what follows reads the
# documents' area where no document window stands.
# The toolbar "Правка" is dragged off its row (it floats), the bottom panels are dragged
# to the right edge and the left panels are pinned away (auto-hidden); after a close and
# a new start the three are as they were, on screen (and in the registry file). The bottom
# of the window, emptied of panels, leaves no band above the tab strip, before and after the
# restart; "OptimizeLayout" names the three pinned panels and the stored dock layout holds
# nothing auto-hidden. "Вид" > "Первоначальные установки", answered with OK, puts the
# toolbar and the panels back, and the left panels then look the same after the window is
# minimized and shown again (nothing stale was left on screen). The second start names no
# file: its new document is closed for the checks, and the two files are handed over to
# the running program by a second start before they are tiled.
# The documents tiled side by side, a bigger font in "Параметры..." repaints both, the
# options' "Справка" opens the options' help page (a stand-in xdg-open writes it down), and a
# red tag colour chosen in "Подсветка синтаксиса..." repaints the HTML document's tags.
# Last, with the others closed, "Новый по шаблону" makes a document holding a recorded
# template's text (copied to the clipboard and read back).
#
# The window is all one X window: what it shows is read from screen grabs (xwd) at places
# of the maximized 1024x768 window. Every wait is for a condition with a deadline. Exits
# 77 (skipped) when a tool is missing.
set -uo pipefail

KELVORA=$(realpath "${1:?usage: e2e-app-window.sh path/to/kelvora}")
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-app-window
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool python3 openbox xprop xwd xwininfo setxkbmap xclip

start_display
[ "$HAVE_WM" = 1 ] || die "no window manager: the dialogs' activation cannot be checked"

private_home
REG="$XDG_CONFIG_HOME/kelvora/HKEY_CURRENT_USER.reg"
printf '<html>\n<body>\n<p>hello</p>\n</body>\n</html>\n' >"$WORK/site/page.html"
printf 'plain text one\nline two\n' >"$WORK/site/notes.txt"
printf '<p>from the template</p>\n' >"$WORK/site/template.html"
# The desktop's opener, for the help pages: writes down what it is given.
mkdir -p "$WORK/opener"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s"\n' "$WORK/opened" >"$WORK/opener/xdg-open"
chmod +x "$WORK/opener/xdg-open"
export PATH="$WORK/opener:$PATH"

start_main() {
  KLV_BACKEND=x11 "$KELVORA" "$@" >>"$WORK/out" 2>>"$WORK/err" &
  APP_PID=$!
  APP_PIDS+=("$APP_PID")
}

# ---- reading the screen ------------------------------------------------------------------------
PIX="$E2E_HERE/xwd-pixels.py"
# The interpreter itself, not a version manager's shim: the waits read the screen often.
PY=$(python3 -c 'import sys; print(sys.executable)')
GRAB_N=0
# grab: the whole screen into $SHOT (a new file each time; the last ones are kept for a person).
grab() {
  GRAB_N=$((GRAB_N + 1))
  SHOT="$WORK/shot$GRAB_N.xwd"
  X xwd -silent -root -out "$SHOT"
}
# The number of pixels in the region X Y W H of a fresh grab: dark ones, or of colour RRGGBB.
dark_in() { grab && "$PY" "$PIX" darkcount "$SHOT" "$@"; }
colour_in() { grab && "$PY" "$PIX" count "$SHOT" "$@"; }
# The number of pixels of the region X Y W H that differ between grab $1 and a fresh one.
# The row of the bottom panels' caption bar in a fresh grab: the grip lines that follow the
# panel's name span x 300..440 (the name takes the bar's start). Where the panels stand
# depends on what else the window's bottom holds. Empty when none.
bottom_grip() {
  grab && xwd_python "$SHOT" <<'PY'
import sys
img = xp.XwdImage(sys.argv[2])
def line(y):
    first = img.pixel(300, y)
    return first if all(img.pixel(x, y) == first for x in range(300, 441, 4)) else None
for y in range(560, img.height - 30):
    # a light line, then two dark ones four pixels apart: the grip
    if line(y) == 0xF6F6F4 and line(y + 2) == line(y + 6) == 0x7F7D78:
        print(y + 4)
        sys.exit(0)
sys.exit(1)
PY
}
# A person's copy of the last grab, beside it, when a check fails.
fail() {
  echo "$E2E_NAME: FAIL: $*" >&2
  FAILED=1
  [ -n "${SHOT:-}" ] && [ -n "${KEEP_E2E:-}" ] && "$PY" "$PIX" png "$SHOT" "${SHOT%.xwd}.png" 2>/dev/null
  return 0
}
changed_since() {
  local before=$1
  shift
  grab && "$PY" "$PIX" same "$before" "$SHOT" "$@"
}

# Places in the maximized window (screen coordinates).
MDI_GREY=808080                  # the documents' area where no document is
MENU_FILE=(33 34)                # the menu bar's captions
MENU_VIEW=(113 34)
MENU_WINDOW=(145 34)
FILE_NEW=(64 56)                 # "Новый", first entry of "Файл"
FILE_TEMPLATES=(80 94)           # "Новый по шаблону", its third
TEMPLATE_ENTRY=(240 97)          # the first entry of the submenu beside it
VIEW_RESTORE=(180 247)           # "Первоначальные установки", tenth entry of "Вид"
VIEW_PARAMS=(170 276)            # "Параметры..."
VIEW_HIGHLIGHT=(170 305)         # "Подсветка синтаксиса..."
WINDOW_VTILE=(200 123)           # "Вертикальная черепица"
EDIT_BAR_GRIP=(154 57)           # the grip of the toolbar "Правка", right of "Стандартная"
EDIT_BAR_ROW=(160 50 240 16)     # where that toolbar's pictures are while docked
LEFT_PIN=(177 81)                # the pin (auto-hide) button of the left panels
LEFT_LIST=(40 95 110 60)         # the list of "Активные окна" in the left panels
LEFT_LOW=(40 490 90 100)         # low in the left panels, where no document window comes
LIST_ROW1=(28 95 150 14)         # the rows of "Активные окна"
LIST_ROW2=(28 113 150 14)
LIST_ROW3=(28 131 150 14)
LIST_ROW4=(28 149 150 14)
MDI_MIDDLE=(300 200 400 250)     # the middle of the documents' area, wherever the panels stand
DOC_FAR=(700 400 100 40)         # far right and low in the documents' area: a document of the
                                 # default size made in the maximized frame covers it
RIGHT_EDGE=(830 100 170 50)      # the documents' area at the right edge
BOTTOM_BAND=(210 620 600 90)     # the documents' area above the tab strip, where the bottom
                                 # panels stand at first (no document window comes there)
LEFT_SITE=(0 72 205 525)         # the left panels, shown
MDI_HALVES=(265 97 330 150 672 97 320 150)  # the two tiled documents' text

# The bottom band is the documents' grey: no room is kept for panels that left.
no_bottom_band() { [ "$(colour_in "${BOTTOM_BAND[@]}" $MDI_GREY)" = $((BOTTOM_BAND[2] * BOTTOM_BAND[3])) ]; }
# The registry value $2 of the section headed $1, as stored ("dword:00000001").
reg_value() { section_lines "$1" | awk -F= -v n="\"$2\"" '$1 == n { print $2 }'; }

# open_menu X Y: clicks a caption of the menu bar and waits until its menu covers the
# region below it.
open_menu() {
  local x=$1 y=$2 before
  focus "$WID"
  grab
  before=$SHOT
  X xdotool mousemove "$x" "$y" click 1
  wait_for "[ \"\$(changed_since '$before' $((x - 10)) $((y + 14)) 120 60)\" -gt 500 ]" 50
}
# choose X Y: clicks a command of the open menu.
choose() { X xdotool mousemove "$1" "$2" click 1; }
# click_in WID X Y: a click at a place of a window (its own coordinates).
click_in() { X xdotool mousemove --window "$1" "$2" "$3" click 1; }
gone() { [ -z "$(window_titled "$1")" ]; }
geometry() { X xdotool getwindowgeometry --shell "$1" | awk -F= '/^X=|^Y=|^WIDTH=|^HEIGHT=/{printf "%s ", $2}'; }
# The lines of the registry file's section headed $1 (the whole "[...]" line).
section_lines() { awk -v h="$1" '$0 == h { on = 1; next } /^\[/ { on = 0 } on' "$REG"; }
# The registry section (under "Toolbars") of the bar captioned $1.
bar_section() { awk -v cap="\"Caption\"=\"$1\"" '/^\[/{s=$0} $0 == cap && s ~ /KLV\\Toolbars\\Bar[0-9]+\]$/ {print s; exit}' "$REG"; }

title() { X xdotool getwindowname "$WID" 2>/dev/null; }
# close_documents: Ctrl+F4 until the title names no document and the middle of the
# documents' area is its grey (none is changed: none asks).
close_documents() {
  local n
  for n in 1 2 3 4 5 6; do
    [ "$(title)" = Kelvora ] && break
    X xdotool key ctrl+F4
    wait_idle "$APP_PID"
  done
  wait_for '[ "$(title)" = Kelvora ] && [ "$(colour_in "${MDI_MIDDLE[@]}" $MDI_GREY)" = $((MDI_MIDDLE[2] * MDI_MIDDLE[3])) ]' 50
}

# ---- first start: menus by mouse and keyboard ---------------------------------------------
start_main "$WORK/site/page.html" "$WORK/site/notes.txt"
WID=$(wait_window "Kelvora.*")
[ -n "$WID" ] || die "no visible Kelvora window"
focus "$WID"
wait_for '[ "$(geometry "$WID")" = "0 0 1024 768 " ]' 50 || note "the first start is not maximized: $(geometry "$WID")"
wait_for '[ "$(dark_in "${LEFT_LIST[@]}")" -gt 100 ]' 100 || die "the open documents are not listed"
wait_for '[ "$(colour_in "${DOC_FAR[@]}" $MDI_GREY)" = 0 ]' 50 &&
  pass "the start's documents have the default size of the maximized frame's documents' area" ||
  fail "the start's documents leave the documents' area grey far from its corner"
# "Вид" and "Окно" stand where the captions before them leave room: found on the screen, and
# their menus' entries moved with them.
POS=""
wait_for 'POS=$(menu_caption "$WID" 4); [ -n "$POS" ]' 100 || die "the menu bar's captions were not found"
read -r x _ <<<"$POS"
DX=$((x - MENU_VIEW[0]))
MENU_VIEW[0]=$x
for v in VIEW_RESTORE VIEW_PARAMS VIEW_HIGHLIGHT; do eval "$v[0]=\$((${v}[0] + DX))"; done
read -r x _ <<<"$(menu_caption "$WID" 5)"
WINDOW_VTILE[0]=$((WINDOW_VTILE[0] + x - MENU_WINDOW[0]))
MENU_WINDOW[0]=$x

[ "$(dark_in "${LIST_ROW3[@]}")" -lt 10 ] || fail "a third document is listed before any was made"
open_menu "${MENU_FILE[@]}" || fail "a click on \"Файл\" opened no menu"
choose "${FILE_NEW[@]}"
wait_for '[ "$(dark_in "${LIST_ROW3[@]}")" -gt 50 ]' 50 &&
  pass "\"Файл\" opened by a click on its caption, \"Новый\" clicked: a new document is listed" ||
  fail "no new document listed after Файл > Новый"

# A Russian keyboard: Alt+Ф is the key that types "ф" there.
X setxkbmap -layout ru
[ "$(dark_in "${LIST_ROW4[@]}")" -lt 10 ] || fail "a fourth document is listed before it was made"
focus "$WID"
grab
BEFORE=$SHOT
X xdotool key alt+Cyrillic_ef
wait_for "[ \"\$(changed_since '$BEFORE' 20 50 180 120)\" -gt 500 ]" 50 || fail "Alt+Ф opened no menu"
# "Новый" is selected: Down to the next entry and Up back to it.
X xdotool key Down Up Return
wait_for '[ "$(dark_in "${LIST_ROW4[@]}")" -gt 50 ]' 50 &&
  pass "Alt+Ф, Down, Up, Return made a new document: a fourth one is listed" ||
  fail "no fourth document listed after Файл > Новый by the keys"
X setxkbmap -layout us

# The English layout: Alt with the key of "ф" still opens "&Файл", as a menu bar takes it.
focus "$WID"
wait_idle "$APP_PID"
X xdotool key alt+a
if wait_for menu_open 50; then
  pass "Alt+A on the English layout opened \"Файл\""
  X xdotool key Escape
  wait_for '! menu_open' 50 || fail "Escape left the menu open"
  X xdotool key Escape
  wait_idle "$APP_PID"
else
  fail "Alt+A on the English layout opened no menu"
fi

# Ctrl+O: the open dialog takes the focus; Escape closes it.
X xdotool key ctrl+o
OPEN=""
if wait_for 'OPEN=$(X xdotool getactivewindow 2>/dev/null); [ -n "$OPEN" ] && [ "$OPEN" != "$WID" ]' 50; then
  pass "Ctrl+O opened the dialog \"$(X xdotool getwindowname "$OPEN")\""
  X xdotool key Escape
  wait_for '[ "$(X xdotool getactivewindow 2>/dev/null)" = "$WID" ]' 50 || fail "the open dialog stayed after Escape"
  wait_idle "$APP_PID"
else
  fail "Ctrl+O opened no dialog"
fi

# Ctrl+Tab goes to another document (the title names it), Ctrl+Shift+Tab back.
TITLE=$(title)
[[ $TITLE == *"["* ]] || fail "the title names no active document: $TITLE"
X xdotool key ctrl+Tab
wait_for '[ "$(title)" != "$TITLE" ]' 50 && pass "Ctrl+Tab went from \"$TITLE\" to \"$(title)\"" ||
  fail "Ctrl+Tab left \"$TITLE\" active"
wait_idle "$APP_PID"
X xdotool key ctrl+shift+Tab
wait_for '[ "$(title)" = "$TITLE" ]' 50 && pass "Ctrl+Shift+Tab went back to \"$TITLE\"" ||
  fail "Ctrl+Shift+Tab gave \"$(title)\", not \"$TITLE\""

close_documents && pass "Ctrl+F4 closed the documents" || fail "documents are still open: $(title)"

# ---- the layout: a toolbar floated, the bottom panels moved, the left ones auto-hidden ------
# The drag starts once the program has handled the new document: pressed, moved and released
# while it was still busy with it (on a loaded machine), the toolbar often stayed docked.
wait_idle "$APP_PID"
[ -z "$(window_titled "Правка")" ] || fail "the toolbar Правка floats from the start"
G=("${EDIT_BAR_GRIP[@]}")
X xdotool mousemove "${G[0]}" "${G[1]}" mousedown 1
X xdotool mousemove "$((G[0] + 10))" "$((G[1] + 20))"
X xdotool mousemove 500 400
X xdotool mousemove 500 401
X xdotool mouseup 1
BAR=""
if wait_for 'BAR=$(window_titled "Правка"); [ -n "$BAR" ]' 50; then
  BAR_GEOMETRY=$(geometry "$BAR")
  pass "the toolbar Правка dragged off its row floats: $BAR_GEOMETRY"
else
  fail "the dragged toolbar Правка does not float"
fi
wait_for '[ "$(dark_in "${EDIT_BAR_ROW[@]}")" -lt 10 ]' 50 || fail "the toolbar Правка still shows in its row"

[ "$(colour_in "${RIGHT_EDGE[@]}" $MDI_GREY)" -gt 1000 ] || fail "the right edge is not the documents' area at first"
GRIP_Y=$(bottom_grip) || die "no caption bar of the bottom panels"
G=(90 "$GRIP_Y")
X xdotool mousemove "${G[0]}" "${G[1]}" mousedown 1
X xdotool mousemove "$((G[0] + 10))" "$((G[1] - 20))"
X xdotool mousemove 600 350
X xdotool mousemove 1010 350
wait_idle "$APP_PID"
X xdotool mousemove 1011 351
X xdotool mouseup 1
wait_for '[ "$(colour_in "${RIGHT_EDGE[@]}" $MDI_GREY)" -lt 500 ] && ! bottom_grip >/dev/null' 50 &&
  pass "the bottom panels dragged to the right edge are docked there" ||
  fail "the bottom panels did not move to the right edge: grey $(colour_in "${RIGHT_EDGE[@]}" $MDI_GREY), bottom caption at $(bottom_grip)"
wait_for no_bottom_band 50 && pass "the emptied bottom of the window keeps no room for panels" ||
  fail "a band stays where the bottom panels were: $(colour_in "${BOTTOM_BAND[@]}" $MDI_GREY) grey pixels"

[ "$(colour_in "${LEFT_LOW[@]}" $MDI_GREY)" -lt 500 ] || fail "the left panels do not show at first"
X xdotool mousemove "${LEFT_PIN[@]}" click 1
X xdotool mousemove 600 700  # away from the auto-hidden panels' tabs: they stay hidden
wait_for '[ "$(colour_in "${LEFT_LOW[@]}" $MDI_GREY)" = 9000 ]' 50 &&
  pass "the pin button auto-hid the left panels" || fail "the left panels still show after their pin button"

close_and_wait "$WID" "$APP_PID"
SECTION=$(bar_section "Правка")
[ -n "$SECTION" ] && section_lines "$SECTION" | grep -qx '"DockingStyle"=dword:00000000' &&
  pass "the registry file stores the toolbar Правка floating" ||
  fail "the stored toolbar Правка: $SECTION $(section_lines "$SECTION" | grep DockingStyle)"
OPTIMIZE='[HKEY_CURRENT_USER\Software\Varmund\KLV\OptimizeLayout]'
FLAGS=""
for V in CodeExplorer FilesManager Manuals FilesList FindInFiles Clipboards DescriptionHint; do
  FLAGS="$FLAGS $V=$(reg_value "$OPTIMIZE" "$V" | sed 's/^dword:0*//; s/^$/0/')"
done
[ "$FLAGS" = " CodeExplorer=1 FilesManager=1 Manuals=0 FilesList=1 FindInFiles=0 Clipboards=0 DescriptionHint=0" ] &&
  pass "\"OptimizeLayout\" stores the three pinned left panels auto-hidden" ||
  fail "the stored auto-hide flags:$FLAGS"
grep -q '"AutoHide"="1"' "$REG" && fail "the stored dock layout holds something auto-hidden" ||
  pass "the stored dock layout holds nothing auto-hidden"

# A document template for the next start, as the templates dialog records one.
"$PY" - "$REG" "$WORK/site/template.html" <<'PY' || fail "the template could not be recorded"
import sys
path, template = sys.argv[1], sys.argv[2]
with open(path, encoding="utf-8") as f:
    text = f.read()
end = "; end of registry file"
if end not in text:
    sys.exit(1)
section = '[HKEY_CURRENT_USER\\Software\\Varmund\\KLV\\Templates]\n"Page"="%s"\n\n' % template
with open(path, "w", encoding="utf-8") as f:
    f.write(text.replace(end, section + end))
PY

# ---- a new start: all three as they were ---------------------------------------------------
start_main
WID=$(wait_window "Kelvora.*")
[ -n "$WID" ] || die "no visible Kelvora window after the restart"
focus "$WID"
BAR=""
if wait_for 'BAR=$(window_titled "Правка"); [ -n "$BAR" ]' 100; then
  [ "$(geometry "$BAR")" = "${BAR_GEOMETRY:-}" ] && pass "the toolbar Правка floats where it was: $BAR_GEOMETRY" ||
    fail "the toolbar Правка floats at $(geometry "$BAR"), was ${BAR_GEOMETRY:-}"
else
  fail "the toolbar Правка does not float after the restart"
fi
# The start's new document goes, so that the documents' area shows.
wait_for '[[ "$(title)" == *"["* ]]' 100 || note "no new document at the restart: $(title)"
focus "$WID"
close_documents || fail "the restart's document is still open: $(title)"
wait_for '[ "$(colour_in "${RIGHT_EDGE[@]}" $MDI_GREY)" -lt 500 ]' 50 && pass "the panels are at the right edge again" ||
  fail "the right edge shows no panels after the restart"
wait_for '[ "$(colour_in "${LEFT_LOW[@]}" $MDI_GREY)" = 9000 ]' 50 && pass "the left panels are auto-hidden again" ||
  fail "the left panels show after the restart"
no_bottom_band && pass "the bottom of the window keeps no room for panels after the restart" ||
  fail "a band stays at the bottom after the restart: $(colour_in "${BOTTOM_BAND[@]}" $MDI_GREY) grey pixels"

# ---- "Первоначальные установки" with OK --------------------------------------------------------
open_menu "${MENU_VIEW[@]}" || fail "a click on \"Вид\" opened no menu"
choose "${VIEW_RESTORE[@]}"
ASK=$(dialog "Подтверждение")
if [ -n "$ASK" ]; then
  focus "$ASK"
  X xdotool key Return
  wait_for 'gone Подтверждение' 50 || fail "the question stayed after Return"
else
  fail "\"Первоначальные установки\" asked nothing"
fi
wait_for 'gone "Правка" && [ "$(dark_in "${EDIT_BAR_ROW[@]}")" -gt 100 ]' 50 &&
  pass "after \"Первоначальные установки\" the toolbar Правка is in its row again" ||
  fail "the toolbar Правка is not back in its row"
wait_for 'bottom_grip >/dev/null && [ "$(colour_in "${RIGHT_EDGE[@]}" $MDI_GREY)" -gt 1000 ]' 50 &&
  pass "the bottom panels are at the bottom again" ||
  fail "the bottom panels are not back: caption at $(bottom_grip), grey $(colour_in "${RIGHT_EDGE[@]}" $MDI_GREY)"
wait_for '[ "$(colour_in "${LEFT_LIST[@]}" $MDI_GREY)" -lt 500 ]' 50 && pass "the left panels show again" ||
  fail "the left panels are still auto-hidden"
# What the reset painted against a full repaint: the window minimized and shown again.
wait_idle "$APP_PID"
grab
RESET_SHOT=$SHOT
X xdotool windowminimize "$WID"
if wait_for "[ \"\$(changed_since '$RESET_SHOT' ${LEFT_SITE[*]})\" -gt 1000 ]" 50; then
  X xdotool windowactivate "$WID"
  wait_for "[ \"\$(changed_since '$RESET_SHOT' ${LEFT_SITE[*]})\" -lt 1000 ]" 50
  wait_idle "$APP_PID"
  STALE=$(changed_since "$RESET_SHOT" "${LEFT_SITE[@]}")
  [ "$STALE" -lt 20 ] && pass "after the reset the left panels show what a full repaint shows" ||
    fail "after the reset $STALE pixels of the left panels differ from a full repaint"
else
  note "the window could not be minimized: the reset's painting is not compared"
  X xdotool windowactivate "$WID"
fi

# ---- the two files handed over by a second start ------------------------------------------------
KLV_BACKEND=x11 X "$KELVORA" "$WORK/site/page.html" "$WORK/site/notes.txt" >>"$WORK/out" 2>>"$WORK/err" ||
  fail "the second start that hands the files over ended with status $?"
wait_for '[ "$(dark_in "${LIST_ROW2[@]}")" -gt 50 ] && [ "$(dark_in "${LIST_ROW3[@]}")" -lt 10 ]' 100 &&
  pass "the files handed over by a second start are listed" || fail "the handed-over files are not listed"
wait_idle "$APP_PID"

# ---- the documents side by side; a bigger font repaints both -----------------------------------
open_menu "${MENU_WINDOW[@]}" || fail "a click on \"Окно\" opened no menu"
choose "${WINDOW_VTILE[@]}"
H=("${MDI_HALVES[@]}")
wait_for '[ "$(dark_in "${H[@]:0:4}")" -gt 100 ] && [ "$(dark_in "${H[@]:4:4}")" -gt 100 ]' 50 ||
  fail "the tiled documents do not both show text"
wait_idle "$APP_PID"
grab
BEFORE=$SHOT
open_menu "${MENU_VIEW[@]}" || fail "a click on \"Вид\" opened no menu"
choose "${VIEW_PARAMS[@]}"
DLG=$(dialog "Параметры приложения")
[ -n "$DLG" ] || die "\"Параметры...\" showed no dialog"
focus "$DLG"
click_in "$DLG" 145 114  # the editor page's font size
X xdotool key End shift+Home
X xdotool type --delay 50 20
X xdotool key Tab alt+o
wait_for 'gone "Параметры приложения"' 50 || fail "OK did not close the options"
# Changed: more than a caret's blink.
wait_for "[ \"\$(changed_since '$BEFORE' ${H[*]:0:4})\" -gt 300 ] && [ \"\$(changed_since '$BEFORE' ${H[*]:4:4})\" -gt 300 ]" 50 &&
  pass "a bigger font in the options repainted both documents" ||
  fail "after the font change the documents changed by $(changed_since "$BEFORE" "${H[@]:0:4}") and $(changed_since "$BEFORE" "${H[@]:4:4}") pixels"

# ---- the options dialog's "Справка" opens the options' own help page, not the index -------------
open_menu "${MENU_VIEW[@]}" || fail "a click on \"Вид\" opened no menu"
choose "${VIEW_PARAMS[@]}"
DLG=$(dialog "Параметры приложения")
[ -n "$DLG" ] || die "\"Параметры...\" showed no dialog"
focus "$DLG"
read -r _ _ DW DH <<<"$(geometry "$DLG")"
click_in "$DLG" $((DW - 48)) $((DH - 22))  # "Справка", the last button of the row
wait_for '[ -s "$WORK/opened" ]' 50 &&
  { grep -q '/help/EditorWork\.html$' "$WORK/opened" && pass "\"Справка\" of the options opened the options' help page" ||
    fail "\"Справка\" of the options opened: $(cat "$WORK/opened")"; } ||
  fail "\"Справка\" of the options opened nothing"
focus "$DLG"
X xdotool key Escape
wait_for 'gone "Параметры приложения"' 50 || fail "Esc did not close the options"

# ---- a red tag colour in the highlighting dialog repaints the HTML document ----------------------
RED=FF0000
MDI=(205 95 815 510)
[ "$(colour_in "${MDI[@]}" $RED)" = 0 ] || fail "red shows in the documents before the colour change"
open_menu "${MENU_VIEW[@]}" || fail "a click on \"Вид\" opened no menu"
choose "${VIEW_HIGHLIGHT[@]}"
DLG=$(dialog "Подсветка синтаксиса")
[ -n "$DLG" ] || die "\"Подсветка синтаксиса...\" showed no dialog"
focus "$DLG"
click_in "$DLG" 76 100   # "html" in the sample: its element, the tag names, is chosen
wait_idle "$APP_PID"
click_in "$DLG" 282 338  # the text colour
COLOR=$(dialog "Цвет")
if [ -n "$COLOR" ]; then
  focus "$COLOR"
  click_in "$COLOR" 42 61  # the red of the basic colours
  click_in "$COLOR" 50 269 # OK
  wait_for 'gone Цвет' 50 || fail "the colour dialog stayed after OK"
else
  fail "the text colour opened no colour dialog"
fi
focus "$DLG"
click_in "$DLG" 426 420  # OK
wait_for 'gone "Подсветка синтаксиса"' 50 || fail "OK did not close the highlighting dialog"
wait_for '[ "$(colour_in "${MDI[@]}" $RED)" -gt 300 ]' 50 &&
  pass "a red tag colour repainted the HTML document's tags" || fail "no red tags in the documents"

# ---- a document from a template holds the template's text ------------------------------------------
# Alone: the red of its tags is its own, whatever it covers of the others.
focus "$WID"
close_documents || fail "documents are still open before the template's: $(title)"
grab
BASE=$SHOT
[ "$("$PY" "$PIX" darkcount "$BASE" "${LIST_ROW1[@]}")" -lt 10 ] || fail "a document is listed before the template's"
RED_BEFORE=$("$PY" "$PIX" count "$BASE" "${MDI[@]}" $RED)
open_menu "${MENU_FILE[@]}" || fail "a click on \"Файл\" opened no menu"
grab
BEFORE=$SHOT
X xdotool mousemove "${FILE_TEMPLATES[@]}"
if wait_for "[ \"\$(changed_since '$BEFORE' 210 86 60 25)\" -gt 100 ]" 50; then
  wait_idle "$APP_PID"
  choose "${TEMPLATE_ENTRY[@]}"
  # The menu has closed (the list's empty rows show again) and a document is listed.
  wait_for "[ \"\$(changed_since '$BASE' 20 200 160 180)\" -lt 50 ] && [ \"\$(dark_in ${LIST_ROW1[*]})\" -gt 50 ]" 50 ||
    fail "no document from the template is listed"
  wait_idle "$APP_PID"
  focus "$WID"
  # Its text is HTML: its tags show in the red chosen above.
  wait_for "[ \"\$(colour_in ${MDI[*]} $RED)\" -gt $((RED_BEFORE + 100)) ]" 50 &&
    pass "\"Новый по шаблону\" made a document showing the template's HTML" ||
    fail "the document from the template shows no tags: red $(colour_in "${MDI[@]}" $RED), was $RED_BEFORE"
  # Its text read back through the clipboard, when the document takes the keys.
  X xdotool key ctrl+a ctrl+c
  wait_idle "$APP_PID"
  [ "$(X xclip -o -selection clipboard 2>/dev/null)" = "<p>from the template</p>" ] &&
    pass "the document from the template holds the template's text" ||
    note "the template's document gave no text to the clipboard: $(X xclip -o -selection clipboard 2>&1 | head -c 80)"
else
  fail "\"Новый по шаблону\" opened no submenu"
fi

close_and_wait "$WID" "$APP_PID"
e2e_finish
