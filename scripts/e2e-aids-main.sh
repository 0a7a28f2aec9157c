#!/usr/bin/env bash
# End-to-end test of the editing aids in the program's main window, on a virtual X display
# with a window manager and real X input.
#
#   scripts/e2e-aids-main.sh path/to/kelvora
#
# In a PHP document: Ctrl+Space after "$" offers the document's variables (one is accepted);
# "strlen" accepted from the list goes in as "strlen()" and opens the parameter hint; F1 on a
# word fills the description panel; Ctrl+F finds and selects a word; Ctrl+G goes to line 40;
# a macro recorded through "Сервис" > "Макросы" and stopped with Esc is written as
# "Macros/Макрос 1.mcr" and played with Ctrl+Shift+P; "ture " is corrected to "true ";
# "Символы" inserts "&nbsp;" and stays open; the selection is transliterated, put in upper
# case and recoded to KOI8-R. A second document: F8 on PHP with an error marks line 3 and
# puts the caret there. Every dialog met is closed with Esc once (search, replace, go to,
# new macro, symbols, case, recode). Results are read from the saved document (Ctrl+S), the
# data folder and the window's pixels. Every wait is for a condition with a deadline.
# Exits 77 (skipped) when a tool is missing.
set -uo pipefail

KELVORA=$(realpath "${1:?usage: e2e-aids-main.sh path/to/kelvora}")
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-aids-main
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool python3 openbox xprop xwd iconv xclip
[ -x /usr/bin/php ] || { echo "$E2E_NAME: /usr/bin/php is not installed; skipped (apt-get install php-cli)"; exit $SKIP; }

start_display
[ "$HAVE_WM" = 1 ] || die "no window manager: the dialogs' activation cannot be checked"
private_home
DATA="$XDG_DATA_HOME/kelvora/KLV_Main"
PY=$(python3 -c 'import sys; print(sys.executable)')
PIX="$E2E_HERE/xwd-pixels.py"

# The PHP fixture: two variables, words to find and replace, and 45 lines for "go to".
DOC="$WORK/site/main.php"
{
  printf '<?php\n$alpha = 1;\n$beta = 2;\necho $alpha + $beta;\n// needle here\n// foo and foo and foo\n'
  printf 'Щука\n// line 8\nЁжик\n' | iconv -f utf-8 -t cp1251
  for ((i = 10; i <= 45; i++)); do printf '// line %d\n' "$i"; done
} >"$DOC"
printf '<?php\n$a = 1;\n$b = ;\necho $a;\n' >"$WORK/site/check.php"

cp1251() { printf '%s' "$1" | iconv -f utf-8 -t cp1251; }
line_of() { sed -n "$2p" "$1"; }
shown_windows() { X xdotool search --onlyvisible --class kelvora 2>/dev/null | wc -l; }
# The visible window titled exactly $1 (compared as text: xdotool's name patterns miss
# UTF-8 titles); empty when none.
window_titled() {
  local w
  for w in $(X xdotool search --onlyvisible --name "." 2>/dev/null); do
    [ "$(X xdotool getwindowname "$w" 2>/dev/null)" = "$1" ] && echo "$w"
  done | tail -n 1
}
dialog() {
  local title=$1 found=""
  wait_for 'found=$(window_titled "$title"); [ -n "$found" ]' 150
  echo "$found"
}
gone() { [ -z "$(window_titled "$1")" ]; }
# open_dialog TITLE KEYS...: sends KEYS to the main window and waits for the dialog titled
# TITLE to be the active window; leaves it in DWID (empty when none came). The main window
# is not activated again first: that gives its first control, not the document, the keys.
open_dialog() {
  local title=$1
  shift
  X xdotool key --delay 80 "$@"
  DWID=$(dialog "$title")
  if [ -z "$DWID" ]; then
    fail "\"$title\" did not open"
    return 1
  fi
  wait_for '[ "$(X xdotool getactivewindow 2>/dev/null)" = "$DWID" ]' 50 || focus "$DWID"
  return 0
}
# close_with_esc TITLE: Esc closes the dialog titled TITLE.
close_with_esc() {
  X xdotool key Escape
  wait_for "gone '$1'" 50 && pass "Esc closed \"$1\"" || fail "Esc did not close \"$1\""
}
# The document saved (Ctrl+S) and its line N equal to TEXT (Windows-1251 bytes compared).
saved_line_is() {
  local n=$1 want
  want=$(cp1251 "$2")
  X xdotool key ctrl+s
  wait_for "[ \"\$(line_of '$DOC' $n)\" = \"\$want\" ]" 50
}
# Puts the caret at the start of line N of the active document (through "go to" only
# where that is the step under test: here by keys).
to_line() { focus_doc; X xdotool key ctrl+Home; [ "$1" -gt 1 ] && X xdotool key --repeat "$(($1 - 1))" --delay 10 Down; return 0; }
snap() { X xwd -silent -id "$WID" -out "$1"; }
# Pixels of the documents' area in the selection's colour.
selected_pixels() { snap "$WORK/sel.xwd" && "$PY" "$PIX" count "$WORK/sel.xwd" "${DOC_AREA[@]}" 0A246A; }
# The maximized main window's places (screen coordinates).
TOOLS_CAPTION=(227 34)     # "Сервис" in the menu bar
EDITOR_SPOT=(520 420)      # inside the document's text, where a click gives it the keys
DOC_AREA=(210 95 800 500)  # the documents' area, right of the left panels
PANEL=(8 642 1008 74)      # the description panel's text, in the bottom panels
# "Сервис": "Выделенный текст", "Закомментировать...", three copies, "HTML-Код цвета...",
# "Символы...", "Макросы", "Заготовки кода...", "Корректировка...", "Проверка PHP/Perl",
# "Вывести подсказку". Down from the opened menu chooses the first.
SYMBOLS_KEYS=(Down Down Down Down Down Down Down)
MACROS_KEYS=(Down Down Down Down Down Down Down Down)
# Opens "Сервис" and sends KEYS to it.
tools_menu() {
  local before
  focus "$WID"
  before=$(shown_windows)
  X xdotool mousemove "${TOOLS_CAPTION[@]}" click 1
  wait_for '[ "$(shown_windows)" -gt "$before" ]' 50 || fail "the menu \"Сервис\" did not drop down"
  X xdotool key --delay 80 "$@"
}
geometry() { X xdotool getwindowgeometry --shell "$1" | awk -F= '/^X=|^Y=|^WIDTH=|^HEIGHT=/{printf "%s ", $2}'; }
# The document takes the keys: a click in its text (the caret is placed by keys after).
focus_doc() {
  focus "$WID"
  X xdotool mousemove "${EDITOR_SPOT[@]}" click 1
  wait_idle "$APP_PID"
}

start_main() {
  KLV_BACKEND=x11 "$KELVORA" "$@" >>"$WORK/out" 2>>"$WORK/err" &
  APP_PID=$!
  APP_PIDS+=("$APP_PID")
  WID=$(wait_window "Kelvora")
  [ -n "$WID" ] || die "no visible Kelvora window"
  focus "$WID"
  wait_for '[ "$(geometry "$WID")" = "0 0 1024 768 " ]' 50 || note "the main window is not maximized: $(geometry "$WID")"
  wait_idle "$APP_PID"
  focus_doc
}

start_main "$DOC"

# ---- completion: Ctrl+Space after "$" offers the document's variables ---------------------------
to_line 46
wait_idle "$APP_PID"
BEFORE=$(shown_windows)
X xdotool type --delay 50 '$'
X xdotool key ctrl+space
if wait_for '[ "$(shown_windows)" -gt "$BEFORE" ]' 50; then
  X xdotool type --delay 80 'alp'
  wait_idle "$APP_PID"
  X xdotool key Return
  wait_for '[ "$(shown_windows)" -le "$BEFORE" ]' 50 || fail "the completion list stayed after Return"
  saved_line_is 46 '$alpha' && pass "Ctrl+Space after \"\$\" offered \$alpha, accepted with Return" ||
    fail "line 46 after the completion: $(line_of "$DOC" 46)"
else
  fail "Ctrl+Space after \"\$\" showed no list"
fi

# ---- "strlen" accepted from the list opens the parameter hint ------------------------------------
focus_doc
X xdotool key ctrl+End Return
X xdotool type --delay 50 'strle'
wait_idle "$APP_PID"
BEFORE=$(shown_windows)
X xdotool key ctrl+space
if wait_for '[ "$(shown_windows)" -gt "$BEFORE" ]' 50; then
  X xdotool type --delay 80 'n'
  wait_idle "$APP_PID"
  snap "$WORK/list.xwd"
  X xdotool key Return
  # The list closes and the hint opens: a popup of the program shows again.
  wait_idle "$APP_PID"
  wait_for '[ "$(shown_windows)" -gt "$BEFORE" ]' 50 && pass "\"strlen\" accepted from the list opened the parameter hint" ||
    fail "no parameter hint after \"strlen\" was accepted"
  snap "$WORK/hint.xwd"
  X xdotool key Escape
  wait_for '[ "$(shown_windows)" -le "$BEFORE" ]' 50 || fail "the parameter hint stayed after Esc"
  saved_line_is 47 'strlen()' && pass "\"strlen\" accepted went in as \"strlen()\"" ||
    fail "line 47 after the completion: $(line_of "$DOC" 47)"
else
  fail "Ctrl+Space after \"strle\" showed no list"
fi

# ---- F1 on a word fills the description panel ----------------------------------------------------
# The panel is in the bottom panels: the region changes when the description comes.
to_line 4
X xdotool key End
wait_idle "$APP_PID"
snap "$WORK/f1-before.xwd"
X xdotool key Home Right Right
X xdotool key F1
panel_changed() {
  snap "$WORK/f1-after.xwd" && [ "$("$PY" "$PIX" same "$WORK/f1-before.xwd" "$WORK/f1-after.xwd" "${PANEL[@]}")" -gt 300 ]
}
wait_for panel_changed 50 && pass "F1 on \"echo\" filled the description panel" ||
  fail "the description panel did not change after F1"

# ---- Ctrl+F finds and selects a word --------------------------------------------------------------
to_line 1
[ "$(selected_pixels)" -lt 50 ] || fail "a selection shows before the search"
if open_dialog "Поиск текста" ctrl+f; then
  X xdotool type --delay 50 'needle'
  X xdotool key Return
  wait_for 'gone "Поиск текста"' 50 || fail "Return did not close \"Поиск текста\""
  # The found word is selected in the document: its six letters in the selection's colour.
  wait_for '[ "$(selected_pixels)" -gt 200 ]' 50 && pass "Ctrl+F found and selected \"needle\"" ||
    fail "no selection after the search ($(selected_pixels) pixels)"
fi
open_dialog "Поиск текста" ctrl+f && close_with_esc "Поиск текста"

# ---- Ctrl+R: the replace dialog ------------------------------------------------------------------
to_line 1
open_dialog "Замена текста" ctrl+r && close_with_esc "Замена текста"

# ---- Ctrl+G goes to line 40 -----------------------------------------------------------------------
to_line 1
if open_dialog "Перейти на строку" ctrl+g; then
  X xdotool key End shift+Home
  X xdotool type --delay 50 '40'
  X xdotool key Return
  wait_for 'gone "Перейти на строку"' 50 || fail "Return did not close \"Перейти на строку\""
  # The keys are back in the document at the start of line 40 once the main window is active
  # again and the program has handled the close: a letter typed then goes there.
  wait_for '[ "$(X xdotool getactivewindow 2>/dev/null)" = "$WID" ]' 50
  wait_idle "$APP_PID"
  X xdotool type --delay 50 'G'
  saved_line_is 40 'G// line 40' && pass "Ctrl+G went to line 40" || fail "line 40 after going to it: $(line_of "$DOC" 40)"
fi
open_dialog "Перейти на строку" ctrl+g && close_with_esc "Перейти на строку"

# ---- a macro recorded through the menu, stopped with Esc, stored and played ------------------------
# The macro: Ctrl+End and "mac" typed; played, it adds "mac" again at the end.
focus_doc
X xdotool key ctrl+End Return
tools_menu "${MACROS_KEYS[@]}" Right Return
if MDLG=$(dialog "Новый макрос") && [ -n "$MDLG" ]; then
  X xdotool key Return
  wait_for 'gone "Новый макрос"' 50 || fail "Return did not close \"Новый макрос\""
  focus_doc
  X xdotool key ctrl+End
  X xdotool type --delay 80 'mac'
  X xdotool key Escape
  MCR="$DATA/Macros/$(printf 'Макрос 1').mcr"
  wait_for '[ -s "$MCR" ]' 50 && pass "the macro stopped with Esc is stored as \"Macros/Макрос 1.mcr\"" ||
    fail "no \"Macros/Макрос 1.mcr\": $(ls "$DATA/Macros" 2>&1)"
  X xdotool key ctrl+shift+p
  saved_line_is 48 'macmac' && pass "the macro played with Ctrl+Shift+P typed its text again" ||
    fail "line 48 after the macro: $(line_of "$DOC" 48)"
else
  fail "\"Запись макроса...\" asked no name"
fi
# One more "Новый макрос", closed with Esc: nothing is recorded.
tools_menu "${MACROS_KEYS[@]}" Right Return
dialog "Новый макрос" >/dev/null && close_with_esc "Новый макрос"

# ---- "ture " is corrected -------------------------------------------------------------------------
focus_doc
X xdotool key ctrl+End Return
X xdotool type --delay 80 'ture x'
saved_line_is 49 'true x' && pass "\"ture \" was corrected to \"true \"" || fail "line 49 after \"ture \": $(line_of "$DOC" 49)"

# ---- symbols insert "&nbsp;" ------------------------------------------------------------------------
focus_doc
X xdotool key ctrl+End Return
tools_menu "${SYMBOLS_KEYS[@]}" Return
if SDLG=$(dialog "Символы") && [ -n "$SDLG" ]; then
  # "Пробел", the fifth row, double-clicked (below the 21-pixel title bar): it goes in and
  # the dialog stays open.
  X xdotool mousemove --window "$SDLG" 55 110 click --repeat 2 --delay 80 1
  wait_idle "$APP_PID"
  [ -n "$(window_titled "Символы")" ] && pass "inserting kept \"Символы\" open" || fail "\"Символы\" closed on \"Вставить\""
  close_with_esc "Символы"
  saved_line_is 50 '&nbsp;' && pass "\"Символы\" inserted \"&nbsp;\"" || fail "line 50 after the symbols: $(line_of "$DOC" 50)"
else
  fail "\"Символы...\" did not open"
fi

# ---- transliteration, upper case and recoding act on the selection --------------------------------
# "Выделенный текст" is the first entry of "Сервис"; its submenu opened with Right has its
# first entry, "Перекодировать...", chosen.
to_line 7
X xdotool key shift+End
tools_menu Down Right Down Return
saved_line_is 7 'SHuka' && pass "the selected \"Щука\" was transliterated" || fail "line 7 after the transliteration: $(line_of "$DOC" 7)"

to_line 8
X xdotool key shift+End
tools_menu Down Right Down Down Down Down Return
if CDLG=$(dialog "Изменить регистр") && [ -n "$CDLG" ]; then
  X xdotool key Return
  wait_for 'gone "Изменить регистр"' 50 || fail "Return did not close \"Изменить регистр\""
  saved_line_is 8 '// LINE 8' && pass "the selection was put in upper case" || fail "line 8 after the case change: $(line_of "$DOC" 8)"
else
  fail "\"Изменить регистр...\" did not open"
fi
to_line 8
tools_menu Down Right Down Down Down Down Return
dialog "Изменить регистр" >/dev/null && close_with_esc "Изменить регистр"

to_line 9
X xdotool key shift+End
tools_menu Down Right Return
if RDLG=$(dialog "Перекодировка") && [ -n "$RDLG" ]; then
  # The first conversion, "Из Ansi в Koi8R", double-clicked (the window found by its title
  # has its origin at the frame's top left: the title bar is 21 pixels high).
  X xdotool mousemove --window "$RDLG" 42 63 click --repeat 2 --delay 80 1
  wait_for 'gone "Перекодировка"' 50 || fail "the double click did not close \"Перекодировка\""
  KOI=$(printf 'Ёжик' | iconv -f utf-8 -t koi8-r)
  focus "$WID"
  X xdotool key ctrl+s
  wait_for '[ "$(line_of "$DOC" 9)" = "$KOI" ]' 50 && pass "the selection was recoded to KOI8-R" ||
    fail "line 9 after the recoding: $(line_of "$DOC" 9 | od -An -tx1)"
else
  fail "\"Перекодировать...\" did not open"
fi
to_line 9
tools_menu Down Right Return
dialog "Перекодировка" >/dev/null && close_with_esc "Перекодировка"

close_and_wait "$WID" "$APP_PID"

# ---- F8 on a PHP file with an error marks line 3 ------------------------------------------------
DOC="$WORK/site/check.php"
start_main "$DOC"
error_pixels() {
  snap "$WORK/check.xwd" || { echo 0; return; }
  read -r W H < <("$PY" "$PIX" size "$WORK/check.xwd")
  "$PY" "$PIX" count "$WORK/check.xwd" 0 0 "$W" "$H" 800000
}
[ "$(error_pixels)" -lt 50 ] || fail "an error line is painted before any check"
X xdotool key F8
wait_for '[ "$(error_pixels)" -gt 200 ]' 100 && pass "F8 on the PHP file painted an error line" ||
  fail "no error line after F8 ($(error_pixels) dark red pixels)"
X xdotool type --delay 50 'Z'
saved_line_is 3 'Z$b = ;' && pass "F8 put the caret on line 3" || fail "check.php holds: $(cat "$DOC")"

close_and_wait "$WID" "$APP_PID"
e2e_finish
