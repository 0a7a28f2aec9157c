#!/usr/bin/env bash
# End-to-end test of the editing aids in the program's main window, on a virtual X display
# with a window manager and real X input.
#
#   scripts/e2e-aids-main.sh path/to/kelvora
#
# In a PHP document: Ctrl+Space after "$" offers the document's variables first (the first
# entry and one chosen by typing are accepted); "strlen" accepted from the list goes in as
# "strlen()" with the caret inside and opens the parameter hint reading "string str"; F1 on
# "strlen" shows its syntax in the description panel (read back through the clipboard), F1
# on another word fills it too; Ctrl+F finds and selects a word; Ctrl+G goes to line 40;
# a macro recorded through "Сервис" > "Макросы" and stopped with Esc is written as
# "Macros/Макрос 1.mcr" and played with Ctrl+Shift+P; "ture " is corrected to "true ";
# "Символы" inserts "&nbsp;" and stays open; the selection is transliterated, put in upper
# case and recoded to KOI8-R; a blank after "<table" opens the tag's attributes after the
# delay; the code explorer (its tab scrolled into the left panels' strip) lists a variable
# typed into the document. A second document: F8 on PHP with an error marks line 3 and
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

# shellcheck source=e2e-aids-main-lib.sh
. "$E2E_HERE/e2e-aids-main-lib.sh"

start_main "$DOC"

# ---- completion: Ctrl+Space after "$" offers the document's variables ---------------------------
to_line 46
wait_idle "$APP_PID"
BEFORE=$(shown_windows)
X xdotool type --delay 50 '$'
X xdotool key ctrl+space
if wait_for '[ "$(shown_windows)" -gt "$BEFORE" ]' 50; then
  # Return at once takes the list's first entry: the document's first variable, before the
  # language's own ("$_GET" sorts before "$alpha").
  wait_idle "$APP_PID"
  X xdotool key Return
  wait_for '[ "$(shown_windows)" -le "$BEFORE" ]' 50 || fail "the completion list stayed after Return"
  saved_line_is 46 '$alpha' && pass "Ctrl+Space after \"\$\" offered the document's variables first" ||
    fail "line 46 after the completion: $(line_of "$DOC" 46)"
else
  fail "Ctrl+Space after \"\$\" showed no list"
fi
X xdotool type --delay 50 ' + $'
X xdotool key ctrl+space
if wait_for '[ "$(shown_windows)" -gt "$BEFORE" ]' 50; then
  X xdotool type --delay 80 'bet'
  wait_idle "$APP_PID"
  X xdotool key Return
  wait_for '[ "$(shown_windows)" -le "$BEFORE" ]' 50 || fail "the completion list stayed after Return"
  saved_line_is 46 '$alpha + $beta' && pass "Ctrl+Space after \"\$\" and \"bet\" offered \$beta, accepted with Return" ||
    fail "line 46 after the completion: $(line_of "$DOC" 46)"
else
  fail "Ctrl+Space after \" + \$\" showed no list"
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
  # The hint reads "string str": two words, the second the first's start.
  HINT=$(X xdotool search --onlyvisible --class kelvora 2>/dev/null | grep -vx "$WID" | tail -n 1)
  if [ -n "$HINT" ] && X xwd -silent -id "$HINT" -out "$WORK/hint-window.xwd"; then
    hint_words_repeat "$WORK/hint-window.xwd" && pass "the hint for strlen reads \"string str\"" ||
      fail "the hint's words: $(hint_words_repeat "$WORK/hint-window.xwd" 2>&1)"
  else
    fail "the parameter hint's window was not found"
  fi
  X xdotool key Escape
  wait_for '[ "$(shown_windows)" -le "$BEFORE" ]' 50 || fail "the parameter hint stayed after Esc"
  # The caret is between the parentheses: a letter typed goes there.
  X xdotool type --delay 50 's'
  saved_line_is 47 'strlen(s)' && pass "\"strlen\" accepted went in as \"strlen()\" with the caret inside" ||
    fail "line 47 after the completion: $(line_of "$DOC" 47)"
else
  fail "Ctrl+Space after \"strle\" showed no list"
fi

# ---- F1 on "strlen" shows its syntax in the description panel -------------------------------------
# The panel's text is read back through the clipboard (its first line copied).
X xdotool key Home F1
wait_idle "$APP_PID"
X xdotool mousemove "${PANEL_TEXT[@]}" click 1
wait_idle "$APP_PID"
X xdotool key ctrl+Home shift+End ctrl+c
wait_for '[ "$(X xclip -o -selection clipboard 2>/dev/null)" = "int strlen(string str)" ]' 50 &&
  pass "F1 on \"strlen\" showed its syntax \"int strlen(string str)\"" ||
  fail "the description panel's first line after F1 on strlen: $(X xclip -o -selection clipboard 2>&1 | head -c 100)"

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

# ---- "<table" and a blank open the tag's attributes after the delay ---------------------------------
focus_doc
X xdotool key ctrl+End Return
X xdotool type --delay 50 '?>'
X xdotool key Return
wait_idle "$APP_PID"
BEFORE=$(shown_windows)
X xdotool type --delay 50 '<table '
if wait_for '[ "$(shown_windows)" -gt "$BEFORE" ]' 50; then
  X xdotool type --delay 80 'bg'
  wait_idle "$APP_PID"
  X xdotool key Return
  saved_line_is 52 '<table bgcolor=' && pass "a blank after \"<table\" offered the tag's attributes" ||
    fail "line 52 after the attributes' list: $(line_of "$DOC" 52)"
else
  fail "a blank after \"<table\" opened no list"
fi

# ---- the code explorer finds a variable typed into the document -----------------------------------
# Its tab is scrolled off the left panels' tab strip: two clicks on the strip's left arrow show it
# (a third changes nothing). They are a second apart: two quick ones make a double click, which
# the arrow does not take as a second step.
for _ in 1 2 3; do
  X xdotool mousemove "${LEFT_TABS_LEFT[@]}" click 1
  wait_idle "$APP_PID"
  e2e_pause 1
done
X xdotool mousemove "${EXPLORER_TAB[@]}" click 1
wait_idle "$APP_PID"
X xdotool mousemove "${EXPLORER_GROUP1[@]}" click 1
wait_idle "$APP_PID"
ROWS=$(explorer_bottom)
[ "${ROWS:-0}" -gt 30 ] && [ "$ROWS" -lt 60 ] && pass "the code explorer's variables show (their last row ends at $ROWS)" ||
  fail "the code explorer shows no variables: $ROWS"
focus_doc
X xdotool key ctrl+End Return
X xdotool type --delay 50 '<?php $fresh = 1; ?>'
wait_for '[ "$(explorer_bottom)" -ge $((ROWS + 14)) ]' 100 &&
  pass "the code explorer lists the new variable (its last row ends at $(explorer_bottom))" ||
  fail "the code explorer's rows after the edit end at $(explorer_bottom), were $ROWS"
X xdotool key ctrl+s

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
