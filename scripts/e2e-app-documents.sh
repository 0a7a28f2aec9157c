#!/usr/bin/env bash
# End-to-end test of what the main window shows of its documents, on a virtual X display with
# a window manager and real X input.
#
#   scripts/e2e-app-documents.sh path/to/kelvora
#
# With a private home the program opens a text, a file nobody may write and a PHP page that
# includes lib.php (not open); the documents are maximized.
# - Ctrl+click on a function the page calls and lib.php defines opens lib.php with the caret
#   on the definition's line: a mark typed there and saved lands at the start of that line.
# - The read-only button of the "Правка" toolbar follows the document in front: down for the
#   write-protected file, up after a click on another document's tab, down again back on it.
# - The highlighter list (the arrow beside "Подсветка синтаксиса" on the toolbar) has its check
#   on "Отменить" for the text, whose words are all black; "JScript" chosen from it colours
#   the keyword "function" and moves the check to "JScript"; "Отменить" takes the colour away.
#   The same list opens from the main menu: Right on "Вид"'s "Подсветка синтаксиса...", and
#   "JScript" chosen there by the keys colours the keyword again; chosen there by the mouse
#   (the list staying open as the mouse goes onto it) too.
# The window is all one X window: what it shows is read from screen grabs (xwd) at places of
# the maximized 1024x768 window. Every wait is for a condition with a deadline. Exits 77
# (skipped) when a tool is missing.
set -uo pipefail

KELVORA=$(realpath "${1:?usage: e2e-app-documents.sh path/to/kelvora}")
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-app-documents
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool xprop xwininfo xwd python3 openbox
E2E_IDLE_MS=300

start_display
[ "$HAVE_WM" = 1 ] || die "the checks need the window manager (the window maximized)"
private_home
SITE="$WORK/site"
printf 'function f() { return 1; }\n' >"$SITE/code.txt"
printf 'nobody may write this\n' >"$SITE/locked.txt"
chmod 444 "$SITE/locked.txt"
printf '<?php\ninclude '\''lib.php'\'';\n$x = helper(1);\n?>\n' >"$SITE/main.php"
printf '<?php\n// the library\n\nfunction helper($a) {\n  return $a;\n}\n?>\n' >"$SITE/lib.php"
cp "$SITE/lib.php" "$WORK/lib.orig"
start_main_window "$SITE/code.txt" "$SITE/locked.txt" "$SITE/main.php"

PIX="$E2E_HERE/xwd-pixels.py"
grab() { X xwd -silent -root -out "$WORK/screen.xwd"; }
# count X Y W H RRGGBB: the region's pixels of that colour on the screen now.
count() { grab && python3 "$PIX" count "$WORK/screen.xwd" "$@"; }
dark_in() { grab && python3 "$PIX" darkcount "$WORK/screen.xwd" "$@"; }
title() { X xdotool getwindowname "$WID" 2>/dev/null; }
active_is() { [ "$(title)" = "Kelvora - [$1]" ]; }

# Places on the screen. The active document's maximize button while the three are cascaded;
# maximized, the text's first line and the third line's word "helper" (eight pixels a
# character, fifteen a line); the keywords' colour.
DOC_MAXIMIZE=(871 130)
LINE1=(264 97 66 14)   # the first line's first eight characters ("function" of the text)
LINE2=(264 112 56 14)  # "include" on the page's second line
HELPER=(320 134)
KEYWORD=0080c0
# The "Правка" toolbar's read-only button (its picture's square; checked, the square is
# dithered with white) and the arrow of the highlighters' button.
READONLY=(378 48 24 23)
HL_ARROW=(465 59)

active_is main.php && pass "the last opened document is active" || fail "the title after the start: $(title)"
X xdotool mousemove "${DOC_MAXIMIZE[@]}" click 1
wait_for '[ "$(count "${LINE2[@]}" $KEYWORD)" -gt 20 ]' 50 || die "the page did not show maximized, \"include\" coloured"
wait_idle "$APP_PID"

# ---- Ctrl+click into the included file -------------------------------------------------------
# The name is a link once the code explorer has read the page and what it includes: until then
# the click only moves the caret, and it is made again.
ctrl_click_helper() {
  X xdotool mousemove "$((HELPER[0] - 2))" "${HELPER[1]}"
  X xdotool keydown ctrl
  X xdotool mousemove "${HELPER[@]}"
  wait_idle "$APP_PID"
  X xdotool click 1
  X xdotool keyup ctrl
  wait_idle "$APP_PID"
  active_is lib.php
}
wait_for ctrl_click_helper 150 && pass "Ctrl+click on a function of the included file opened lib.php" ||
  die "after Ctrl+click on \"helper\": $(title)"
X xdotool mousemove 600 300
X xdotool type --delay 40 'Q'
wait_idle "$APP_PID"
X xdotool key ctrl+s
sed '4s/^/Q/' "$WORK/lib.orig" >"$WORK/lib.expected"
wait_for 'cmp -s "$SITE/lib.php" "$WORK/lib.expected"' 50 &&
  pass "the caret was at the function's definition (a mark typed there starts its line)" ||
  fail "lib.php after the mark and Ctrl+S: $(diff "$WORK/lib.orig" "$SITE/lib.php" | tr '\n' '|')"

# ---- the read-only button across tab switches -----------------------------------------------
# The tab strip of the maximized window: the band above the hint panel. Its words wider than an
# icon are the labels, "X WIDTH" left to right.
STRIP=(0 603 1024 14)
tab_labels() {
  X xwd -silent -id "$WID" -out "$WORK/strip.xwd" || return 1
  python3 "$E2E_HERE/xwd-text.py" words "$WORK/strip.xwd" "${STRIP[@]}" | awk '$2 >= 20 { print $1, $2 }'
}
LABELS=()
wait_for 'mapfile -t LABELS < <(tab_labels); [ "${#LABELS[@]}" = 4 ]' 50 || die "tab labels on the strip: ${LABELS[*]}"
# click_tab I NAME: a click on tab I (from 0, in the order opened), then NAME in front.
click_tab() {
  local x w
  read -r x w <<<"${LABELS[$1]}"
  X xdotool mousemove "$((x + w / 2))" "$((STRIP[1] + STRIP[3] / 2))" click 1
  wait_for "active_is '$2'" 50 || { fail "a click on the tab of $2 left $(title) in front"; return 1; }
  wait_idle "$APP_PID"
}
readonly_down() { [ "$(count "${READONLY[@]}" ffffff)" -gt 100 ]; }
readonly_up() { [ "$(count "${READONLY[@]}" ffffff)" -lt 20 ]; }
# Each step: the tab clicked, the document it brings, and the button's state then.
STEPS=("1 locked.txt down" "2 main.php up" "1 locked.txt down" "0 code.txt up")
for step in "${STEPS[@]}"; do
  read -r tab name state <<<"$step"
  click_tab "$tab" "$name" || continue
  wait_for "readonly_$state" 50 && pass "with $name in front the read-only button is $state" ||
    fail "with $name in front the read-only button is not $state ($(count "${READONLY[@]}" ffffff) white pixels)"
done

# ---- the highlighter list ---------------------------------------------------------------------
# "L T" of the list, once it shows (a menu taller than a hint).
menu_rect() { popup_rects 60 150 | head -n 1; }
# Its items, 19 pixels apart from 12 below its top, "Отменить" after a separator; the check
# of an item is drawn left of its caption.
item_y() {
  case $1 in
    JScript) echo 145 ;;
    none) echo 193 ;;
  esac
}
MENU=()
open_list() {
  X xdotool mousemove "${HL_ARROW[@]}" click 1
  wait_for 'read -r -a MENU < <(menu_rect); [ "${#MENU[@]}" = 4 ]' 50 || { fail "the highlighters' arrow opened no list"; return 1; }
  wait_idle "$APP_PID"
}
checked() { [ "$(dark_in $((MENU[0] + 6)) $((MENU[1] + $(item_y "$1") - 6)) 12 12)" -gt 6 ]; }
choose() {
  X xdotool mousemove $((MENU[0] + 40)) $((MENU[1] + $(item_y "$1"))) click 1
  wait_for '[ -z "$(menu_rect)" ]' 50 || fail "the list stayed after choosing $1"
  X xdotool mousemove 600 300
  wait_idle "$APP_PID"
}
keyword_coloured() { [ "$(count "${LINE1[@]}" $KEYWORD)" -gt 20 ]; }

# The text (code.txt, in front from the last step) has no highlighter.
keyword_coloured && fail "the text's \"function\" is coloured before a highlighter was chosen"
if open_list; then
  checked none && ! checked JScript && pass "the list's check is on \"Отменить\" for the text" ||
    fail "the list's check is not on \"Отменить\" alone for the text"
  choose JScript
  wait_for keyword_coloured 50 && pass "\"JScript\" chosen colours the keyword \"function\"" ||
    fail "after \"JScript\" the keyword has $(count "${LINE1[@]}" $KEYWORD) pixels of its colour"
fi
if open_list; then
  checked JScript && ! checked none && pass "the check moved to \"JScript\"" ||
    fail "the list's check is not on \"JScript\" alone after choosing it"
  choose none
  wait_for '! keyword_coloured' 50 && pass "\"Отменить\" takes the keyword's colour away" ||
    fail "after \"Отменить\" the keyword still has $(count "${LINE1[@]}" $KEYWORD) pixels of its colour"
fi
# The same list from the main menu: "Вид" opened, its "Подсветка синтаксиса..." under the mouse,
# Right opens the list beside it (the rightmost menu shown).
VIEW_MENU=(169 34)
VIEW_HIGHLIGHTERS=260  # the entry's middle below the menu's top
VIEW=()
view_list() {
  X xdotool mousemove "${VIEW_MENU[@]}" click 1
  wait_for 'read -r -a VIEW < <(menu_rect); [ "${#VIEW[@]}" = 4 ]' 50 || die "\"Вид\" did not open"
  X xdotool mousemove $((VIEW[0] + 60)) $((VIEW[1] + VIEW_HIGHLIGHTERS))
  wait_idle "$APP_PID"
  X xdotool key Right
  if wait_for 'read -r -a MENU < <(popup_rects 60 150 | sort -n | tail -n 1); [ "${#MENU[@]}" = 4 ] && [ "${MENU[0]}" -gt "${VIEW[0]}" ]' 50; then
    wait_idle "$APP_PID"
    return 0
  fi
  fail "Right on the View menu's \"Подсветка синтаксиса...\" opened no list beside it"
  X xdotool key Escape Escape
  return 1
}
if view_list; then
  checked none && pass "Right on the View menu's entry opened the list, its check on \"Отменить\"" ||
    fail "the list opened from the View menu has no check on \"Отменить\""
  # By the keys: the list opens with no item selected, JScript is its eighth.
  X xdotool key --delay 80 Down Down Down Down Down Down Down Down Return
  wait_for '[ -z "$(menu_rect)" ]' 50 || fail "the menus stayed after Return on \"JScript\""
  X xdotool mousemove 600 300
  wait_for keyword_coloured 50 && pass "\"JScript\" chosen from the View menu's list colours the keyword" ||
    fail "after \"JScript\" from the View menu the keyword has $(count "${LINE1[@]}" $KEYWORD) pixels of its colour"
fi
# Back to no highlighter from the toolbar's list, then JScript from the View menu's list by
# the mouse: the list stays open as the mouse leaves the View menu for it, and takes the click.
if open_list; then
  choose none
  wait_for '! keyword_coloured' 50 || fail "\"Отменить\" left the keyword coloured"
fi
if view_list; then
  # Onto the list by its edge beside the entry, then down to "JScript".
  X xdotool mousemove $((MENU[0] + 3)) $((VIEW[1] + VIEW_HIGHLIGHTERS))
  wait_idle "$APP_PID"
  X xdotool mousemove $((MENU[0] + 40)) $((MENU[1] + $(item_y JScript)))
  wait_idle "$APP_PID"
  if [ -n "$(popup_rects 60 150 | awk -v l="${MENU[0]}" '$1 == l')" ]; then
    pass "the View menu's list stays open with the mouse on it"
    X xdotool click 1
    wait_for '[ -z "$(menu_rect)" ]' 50 || fail "the menus stayed after a click on \"JScript\""
    X xdotool mousemove 600 300
    wait_for keyword_coloured 50 && pass "\"JScript\" clicked in the View menu's list colours the keyword" ||
      fail "after a click on \"JScript\" in the View menu's list the keyword has $(count "${LINE1[@]}" $KEYWORD) pixels of its colour"
  else
    fail "the View menu's list closed when the mouse went onto it"
    X xdotool key Escape Escape Escape
    X xdotool mousemove 600 300
  fi
  wait_idle "$APP_PID"
fi
cmp -s "$SITE/code.txt" <(printf 'function f() { return 1; }\n') || fail "choosing a highlighter changed code.txt"

# ---- closing: nothing is left unsaved ---------------------------------------------------------
close_and_wait "$WID" "$APP_PID"
APP_PID=""
e2e_finish
