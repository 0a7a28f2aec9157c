#!/usr/bin/env bash
# End-to-end test of more editing aids in the program's main window, on a virtual X display
# with a window manager and real X input (e2e-aids-main.sh holds the others).
#
#   scripts/e2e-aids-main-2.sh path/to/kelvora
#
# F1 on a word found under several kinds fills the description panel and its counter: the
# counter's number in dark red, and a click on it lists as many matches as it reads; a
# second match chosen is shown with the counter kept; a word found once counts "1" in grey
# and its counter opens nothing. Ctrl+R replaces every "foo" after "Да для всех"; Esc on the
# question stops a second replacement. "ture " is corrected to "true " and one undo gives "ture"
# back; "table" and Ctrl+J insert the built-in table template with the caret in its cell; a
# macro recorded with Ctrl+Shift+R (typing "ab" and Return) plays three times with
# Ctrl+Shift+P. A template added in "Заготовки кода" is written to "AC.dci" when Esc closes
# the dialog from the template's body, and expanded by Ctrl+J, typed without a click after the
# dialog, with the caret at its mark. "Выбор цвета" inserts "aqua"
# by keys and "aquamarine" by a double click from its named colours and, on its tuning page,
# the code of a screen pixel picked outside the dialog. Ctrl+Shift+F in a folder tree lists
# what grep lists (the list saved through its popup), and a click on a result opens its
# file at its line and column. A long find in files keeps its wait window above the main
# window while the result list grows; Esc in it stops the search at once, the main window
# takes the keys again and the list keeps what was found. Every dialog met closes with Esc. Results are read from the
# saved documents, the data folder and the window's pixels; every wait is for a condition
# with a deadline. Exits 77 (skipped) when a tool is missing.
set -uo pipefail

KELVORA=$(realpath "${1:?usage: e2e-aids-main-2.sh path/to/kelvora}")
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-aids-main-2
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool python3 openbox xprop xwd iconv grep

start_display
[ "$HAVE_WM" = 1 ] || die "no window manager: the dialogs' activation cannot be checked"
private_home
DATA="$XDG_DATA_HOME/kelvora/KLV_Main"
PY=$(python3 -c 'import sys; print(sys.executable)')
PIX="$E2E_HERE/xwd-pixels.py"

# The document: "color" is an attribute, a CSS property and more; "strlen" a PHP function
# only; "foo" is replaced.
DOC="$WORK/site/page.html"
printf '<html>\n<font color=red>x</font>\n// foo and foo and foo\n<?php echo strlen("a"); ?>\nfoo.\n' >"$DOC"
# The tree for the find in files: folders in folders, a word several times on a line, a
# file without it and a binary file holding it (grep -I and the program both pass it by).
TREE="$WORK/tree"
mkdir -p "$TREE/docs/deep"
printf 'zebra one\nzebra and zebra\n' >"$TREE/a.txt"
printf 'zebra\0zebra\n' >"$TREE/bin.dat"
printf '<p>zebra</p>\n' >"$TREE/docs/b.html"
printf '<?php\n// x\n$zebra = 1;\n' >"$TREE/docs/deep/c.php"
printf 'none\n' >"$TREE/z.txt"

# shellcheck source=e2e-aids-main-lib.sh
. "$E2E_HERE/e2e-aids-main-lib.sh"

# "Сервис": "HTML-Код цвета..." is its sixth entry, "Заготовки кода..." its ninth.
COLORS_KEYS=(Down Down Down Down Down Down)
TEMPLATES_KEYS=(Down Down Down Down Down Down Down Down Down)
COUNTER=(26 645 18 18)     # the description panel's counter (screen)
STRIP=(48 645 400 18)      # the kind caption and the name beside it
SEVERAL=B90000             # the counter's colour for more than one match
SHADOW=808080              # its colour for one match or none
RESULT_ROWS=(8 645 990 64) # the find in files' result lines (screen)
RESULTS_AT=(100 660)       # a place in the result list
# The newest program window that was not among the "before" list $1.
new_window() { comm -13 <(echo "$1") <(X xdotool search --onlyvisible --class kelvora 2>/dev/null | sort) | tail -n 1; }
# Return in the dialog titled $1 (window $2) presses its OK: the dialog goes. When it stays,
# that is a fault, and its OK button at ($3, $4) is clicked so the steps after it still run.
return_presses_ok() {
  X xdotool key Return
  wait_for "gone '$1'" 50 && return 0
  fail "Return did not press OK in \"$1\""
  X xdotool mousemove --window "$2" "$3" "$4" click 1
  wait_for "gone '$1'" 50
}
program_windows() { X xdotool search --onlyvisible --class kelvora 2>/dev/null | sort; }
root_snap() { X xwd -silent -root -out "$1"; }
counter_pixels() { root_snap "$WORK/cnt.xwd" && "$PY" "$PIX" count "$WORK/cnt.xwd" "${COUNTER[@]}" "$1"; }
# The last line of the saved document.
saved_last_line_is() {
  local want
  want=$(cp1251 "$1")
  X xdotool key ctrl+s
  wait_for '[ "$(tail -n 1 "$DOC")" = "$want" ]' 50
}
# The last N lines of the saved document are what printf makes of FORMAT.
saved_tail_is() {
  local n=$1 want
  want=$(printf "$2")
  X xdotool key ctrl+s
  wait_for '[ "$(tail -n "$n" "$DOC")" = "$want" ]' 50
}

start_main "$DOC"

# E2E_FIND_ONLY=1 runs the find in files steps alone (looking for a fault of theirs in a loop).
if [ -z "${E2E_FIND_ONLY:-}" ]; then
  # ---- F1 fills the description panel and its counter ------------------------------------------------
  [ "$(counter_pixels "$SEVERAL")" = 0 ] || fail "the counter shows several matches before any F1"
  root_snap "$WORK/strip-0.xwd"
  to_line 2
  X xdotool key Home Right Right Right Right Right Right Right
  X xdotool key F1
  if wait_for '[ "$(counter_pixels "$SEVERAL")" -gt 5 ]' 50; then
    pass "F1 on \"color\" put a number above 1 in the counter (in dark red)"
    root_snap "$WORK/strip-1.xwd"
    cp "$WORK/strip-1.xwd" "$WORK/counter-several.xwd"
    "$PY" "$PIX" same "$WORK/strip-0.xwd" "$WORK/strip-1.xwd" "${STRIP[@]}" >/dev/null &&
      fail "F1 on \"color\" left the kind and name unchanged"
    # A click on the counter lists the matches, one picture each: as many as it reads.
    BEFORE=$(program_windows)
    X xdotool mousemove $((COUNTER[0] + 9)) $((COUNTER[1] + 9)) click 1
    POP=""
    wait_for 'POP=$(new_window "$BEFORE"); [ -n "$POP" ]' 50
    if [ -n "$POP" ]; then
      wait_idle "$APP_PID"
      X xwd -silent -id "$POP" -out "$WORK/pop.xwd"
      # The match items' picture is a pale yellow bubble.
      mapfile -t ITEMS < <("$PY" "$PIX" spots "$WORK/pop.xwd" FFF4AA)
      N=${#ITEMS[@]}
      [ "$N" -ge 2 ] && pass "the counter's list holds $N matches" || fail "the counter's list holds $N matches"
      # The second match is chosen: the caption and name change, the counter stays.
      if [ "$N" -ge 2 ]; then
        read -r IX IY <<<"${ITEMS[1]}"
        X xdotool mousemove --window "$POP" 60 "$IY" click 1
        wait_for '[ -z "$(X xdotool search --onlyvisible --class kelvora 2>/dev/null | grep -x "$POP")" ]' 50 ||
          fail "the list of matches stayed after a choice"
        wait_idle "$APP_PID"
        root_snap "$WORK/strip-2.xwd"
        "$PY" "$PIX" same "$WORK/strip-1.xwd" "$WORK/strip-2.xwd" "${STRIP[@]}" >/dev/null &&
          fail "choosing the second match did not change the kind shown" ||
          pass "choosing the second match showed it"
        "$PY" "$PIX" same "$WORK/strip-1.xwd" "$WORK/strip-2.xwd" "${COUNTER[@]}" >/dev/null &&
          pass "the counter kept its number after the choice" || fail "the counter changed after a choice"
      fi
    else
      fail "a click on the counter listed no matches"
    fi
  else
    fail "no dark red number in the counter after F1 on \"color\" ($(counter_pixels "$SEVERAL") pixels)"
  fi
  # "strlen" is found once: the counter reads another number, in grey, and lists nothing.
  to_line 4
  X xdotool key Home Right Right Right Right Right Right Right Right Right Right Right Right
  X xdotool key F1
  if wait_for '[ "$(counter_pixels "$SEVERAL")" = 0 ]' 50; then
    wait_idle "$APP_PID"
    root_snap "$WORK/counter-one.xwd"
    "$PY" "$PIX" same "$WORK/counter-several.xwd" "$WORK/counter-one.xwd" "${COUNTER[@]}" >/dev/null &&
      fail "the counter looks the same for one match as for several"
    [ "$("$PY" "$PIX" count "$WORK/counter-one.xwd" "${COUNTER[@]}" "$SHADOW")" -gt 5 ] ||
      fail "the counter's number for one match is not grey"
    BEFORE=$(program_windows)
    X xdotool mousemove $((COUNTER[0] + 9)) $((COUNTER[1] + 9)) click 1
    wait_idle "$APP_PID"
    [ -z "$(new_window "$BEFORE")" ] && pass "F1 on \"strlen\" counted one match, whose counter opens nothing" ||
      fail "the counter of one match opened a list"
  else
    fail "the counter still shows several matches after F1 on \"strlen\""
  fi

  # ---- Ctrl+R replaces every "foo" with "Да для всех" -------------------------------------------------
  to_line 1
  if open_dialog "Замена текста" ctrl+r; then
    # The search text has the keys; the replacement box is clicked (the window's origin is
    # its frame's top left, under a title bar of 21 pixels).
    X xdotool type --delay 50 'foo'
    X xdotool mousemove --window "$DWID" 218 135 click 1
    X xdotool type --delay 50 'bar'
    return_presses_ok "Замена текста" "$DWID" 213 350
    if CDLG=$(dialog "Подтверждение замены") && [ -n "$CDLG" ]; then
      # "Да для всех", the fourth button.
      X xdotool mousemove --window "$CDLG" 312 97 click 1
      wait_for 'gone "Подтверждение замены"' 50 || fail "\"Да для всех\" did not close the confirmation"
      X xdotool key ctrl+s
      wait_for '[ "$(line_of "$DOC" 3)" = "// bar and bar and bar" ] && [ "$(line_of "$DOC" 5)" = "bar." ]' 50 &&
        pass "Ctrl+R with \"Да для всех\" replaced every \"foo\"" ||
        fail "after the replacement: $(sed -n '3p;5p' "$DOC" | tr '\n' '|')"
    else
      fail "Ctrl+R asked nothing before replacing"
    fi
  fi
  # Esc on the question stops there: nothing more is replaced.
  to_line 1
  if open_dialog "Замена текста" ctrl+r; then
    # The boxes hold the last texts: each is selected whole before typing over it.
    X xdotool key End shift+Home
    X xdotool type --delay 50 'bar'
    X xdotool mousemove --window "$DWID" 218 135 click 1
    X xdotool key End shift+Home
    X xdotool type --delay 50 'baz'
    return_presses_ok "Замена текста" "$DWID" 213 350
    if QDLG=$(dialog "Подтверждение замены") && [ -n "$QDLG" ]; then
      active_dialog "$QDLG"
      close_with_esc "Подтверждение замены"
      X xdotool key ctrl+s
      wait_idle "$APP_PID"
      [ "$(line_of "$DOC" 3)" = "// bar and bar and bar" ] && pass "Esc on the question replaced nothing" ||
        fail "Esc on the question left: $(line_of "$DOC" 3)"
    else
      fail "the second replacement asked nothing"
    fi
  fi
  # Typed in capitals over the histories ("bar", "baz"), the replacement reached with Tab:
  # what was typed is what is searched for and written, never the history's case.
  to_line 1
  if open_dialog "Замена текста" ctrl+r; then
    X xdotool key End shift+Home
    X xdotool type --delay 50 'BAR'
    X xdotool key Tab End shift+Home
    X xdotool type --delay 50 'BAZ'
    return_presses_ok "Замена текста" "$DWID" 213 350
    if CDLG=$(dialog "Подтверждение замены") && [ -n "$CDLG" ]; then
      X xdotool mousemove --window "$CDLG" 312 97 click 1
      wait_for 'gone "Подтверждение замены"' 50 || fail "\"Да для всех\" did not close the confirmation"
      X xdotool key ctrl+s
      wait_for '[ "$(line_of "$DOC" 3)" = "// BAZ and BAZ and BAZ" ] && [ "$(line_of "$DOC" 5)" = "BAZ." ]' 50 &&
        pass "the typed capitals were written, not the history's \"baz\", and Tab reached the replacement" ||
        fail "after the replacement in capitals: $(sed -n '3p;5p' "$DOC" | tr '\n' '|')"
    else
      fail "the replacement in capitals asked nothing"
    fi
  fi
  open_dialog "Замена текста" ctrl+r && close_with_esc "Замена текста"

  # ---- a correction undone, the built-in "table" template, a macro played three times ---------------
  focus_doc
  X xdotool key ctrl+End Return
  X xdotool type --delay 80 'ture '
  # The blank past the end of the line is not kept: the line holds the corrected word alone.
  saved_last_line_is 'true' || fail "\"ture \" was not corrected: $(tail -n 1 "$DOC")"
  X xdotool key ctrl+z
  saved_last_line_is 'ture' && pass "one undo gave the corrected \"ture\" back" ||
    fail "the last line after the correction's undo: $(tail -n 1 "$DOC")"
  # No "AC.dci" yet: the built-in templates serve, "table" among them.
  X xdotool key ctrl+End Return
  X xdotool type --delay 80 'table'
  X xdotool key ctrl+j
  X xdotool type --delay 80 'X'
  TABLE='<table border="0" cellspacing="0" cellpadding="0">\n  <tr>\n    <td>X</td>\n  </tr>\n</table>'
  saved_tail_is 5 "$TABLE" && pass "Ctrl+J on \"table\" inserted the built-in table with the caret in its cell" ||
    fail "the last lines after \"table\" and Ctrl+J: $(tail -n 5 "$DOC" | tr '\n' '|')"
  # Ctrl+Shift+R asks the macro's name and records "ab" and Return; Ctrl+Shift+R again stops and
  # stores it; three Ctrl+Shift+P type it three more times, and a letter shows where the caret is.
  X xdotool key ctrl+End Return
  X xdotool key ctrl+shift+r
  if NDLG=$(dialog "Новый макрос") && [ -n "$NDLG" ]; then
    active_dialog "$NDLG"
    X xdotool key Return
    wait_for 'gone "Новый макрос"' 50 || fail "Return did not close \"Новый макрос\""
    wait_for '[ "$(X xdotool getactivewindow 2>/dev/null)" = "$WID" ]' 50 || fail "the main window is not active after \"Новый макрос\""
    wait_idle "$APP_PID"
    X xdotool type --delay 80 'ab'
    X xdotool key Return
    wait_idle "$APP_PID"
    X xdotool key ctrl+shift+r
    MCR="$DATA/Macros/Макрос 1.mcr"
    wait_for '[ -s "$MCR" ]' 50 || fail "Ctrl+Shift+R did not stop and store the macro: $(ls "$DATA/Macros" 2>&1)"
    X xdotool key --delay 200 ctrl+shift+p ctrl+shift+p ctrl+shift+p
    wait_idle "$APP_PID"
    X xdotool type --delay 80 'Z'
    saved_tail_is 5 'ab\nab\nab\nab\nZ' && pass "a macro recorded with Ctrl+Shift+R played three times with Ctrl+Shift+P" ||
      fail "the last lines after three plays: $(tail -n 5 "$DOC" | tr '\n' '|')"
  else
    fail "Ctrl+Shift+R asked no macro name"
  fi

  # ---- a template added in "Заготовки кода" expands with Ctrl+J ---------------------------------------
  tools_menu "${TEMPLATES_KEYS[@]}" Return
  if TDLG=$(dialog "Заготовки кода") && [ -n "$TDLG" ]; then
    # "Новый" empties the fields; description, name and body are clicked and typed, the body
    # with its caret mark; "Сохранить" keeps it.
    X xdotool mousemove --window "$TDLG" 246 329 click 1
    wait_idle "$APP_PID"
    X xdotool mousemove --window "$TDLG" 396 57 click 1
    X xdotool type --delay 50 'Greeting'
    X xdotool mousemove --window "$TDLG" 345 89 click 1
    X xdotool type --delay 50 'hlw'
    # The click falls past the end of the empty line: the text still starts the line.
    X xdotool mousemove --window "$TDLG" 390 188 click 1
    X xdotool type --delay 50 'Hello|World'
    X xdotool mousemove --window "$TDLG" 344 329 click 1
    wait_idle "$APP_PID"
    # Esc from the body closes the dialog, which writes the file.
    X xdotool mousemove --window "$TDLG" 390 188 click 1
    close_with_esc "Заготовки кода"
    ACDCI="$DATA/AC.dci"
    ac_has() { tr -d '\r' <"$ACDCI" 2>/dev/null | grep -qxF "$1"; }
    wait_for 'ac_has "[hlw | Greeting]" && ac_has "Hello|World"' 50 &&
      pass "the template typed in \"Заготовки кода\" is in AC.dci" || fail "AC.dci lacks the template: $(grep -n hlw "$ACDCI" 2>&1)"
    # The keys are back in the document once the main window is active again and the
    # program has handled the close: no click gives them back.
    wait_for '[ "$(X xdotool getactivewindow 2>/dev/null)" = "$WID" ]' 50 || fail "the main window is not active after the dialog"
    wait_idle "$APP_PID"
    X xdotool key ctrl+End Return
    X xdotool type --delay 80 'hlw'
    X xdotool key ctrl+j
    X xdotool type --delay 80 'X'
    saved_last_line_is 'HelloXWorld' && pass "Ctrl+J expanded the template with the caret at its mark" ||
      fail "the last line after Ctrl+J: $(tail -n 1 "$DOC")"
  else
    fail "\"Заготовки кода...\" did not open"
  fi

  # ---- "Выбор цвета": "aqua" by its name, and a pixel picked from the screen --------------------------
  focus_doc
  X xdotool key ctrl+End Return
  # The documents' area outside the dialog: its pixel's code is what the picker must give.
  PICK_SPOT=(250 300)
  root_snap "$WORK/before-pick.xwd"
  PICKED="#$("$PY" "$PIX" pixel "$WORK/before-pick.xwd" "${PICK_SPOT[@]}")"
  tools_menu "${COLORS_KEYS[@]}" Return
  if KDLG=$(dialog "Выбор цвета") && [ -n "$KDLG" ]; then
    active_dialog "$KDLG"
    # The named colours have the keys: three rows down is "Синий", Enter inserts "aqua".
    X xdotool key --delay 80 Down Down Down Return
    wait_idle "$APP_PID"
    # Row 4, "Аквамарин", double-clicked.
    X xdotool mousemove --window "$KDLG" 80 105 click --repeat 2 --delay 80 1
    wait_idle "$APP_PID"
    [ -n "$(window_titled "Выбор цвета")" ] && pass "inserting kept \"Выбор цвета\" open" || fail "\"Выбор цвета\" closed on inserting"
    # "Настройка", the picker's button, then a click outside the dialog; "Вставить".
    X xdotool mousemove --window "$KDLG" 179 41 click 1
    wait_idle "$APP_PID"
    X xdotool mousemove --window "$KDLG" 47 137 click 1
    wait_idle "$APP_PID"
    X xdotool mousemove "${PICK_SPOT[@]}"
    X xdotool mousemove $((PICK_SPOT[0] + 1)) "${PICK_SPOT[1]}" mousemove "${PICK_SPOT[@]}" click 1
    wait_idle "$APP_PID"
    X xdotool mousemove --window "$KDLG" 56 442 click 1
    wait_idle "$APP_PID"
    focus "$KDLG"
    close_with_esc "Выбор цвета"
    saved_last_line_is "aquaaquamarine$PICKED" &&
      pass "\"Выбор цвета\" inserted \"aqua\" by keys, \"aquamarine\" by a double click and the picked pixel's $PICKED" ||
      fail "the last line after the colours: $(tail -n 1 "$DOC") (the picked pixel was $PICKED)"
  else
    fail "\"HTML-Код цвета...\" did not open"
  fi
fi

# ---- Ctrl+Shift+F lists what grep lists, and a result opens its file at its place ---------------
to_line 1
if open_dialog "Поиск текста" ctrl+shift+f; then
  X xdotool key End shift+Home
  X xdotool type --delay 50 'zebra'
  # "Искать в каталоге", the folder box, "Поиск в поддиректориях".
  X xdotool mousemove --window "$DWID" 29 262 click 1
  X xdotool mousemove --window "$DWID" 268 288 click 1
  X xdotool type --delay 30 "$TREE"
  X xdotool mousemove --window "$DWID" 29 316 click 1
  wait_idle "$APP_PID"
  return_presses_ok "Поиск текста" "$DWID" 213 368
  # The search is over when its lines are in the list and the wait window has gone. Each
  # line is drawn in pieces: its file and line number in dark grey, then the text.
  results_drawn() {
    root_snap "$WORK/results.xwd" && [ "$("$PY" "$PIX" count "$WORK/results.xwd" "${RESULT_ROWS[@]}" 404040)" -gt 50 ]
  }
  wait_for 'results_drawn && gone "Поиск в файлах"' 100 &&
    pass "the result lines show their file and line in dark grey, the wait window gone" ||
    fail "no result lines drawn in their pieces, or the wait window stayed (lines drawn: $(results_drawn && echo yes || echo no);" \
      "wait window: $(gone "Поиск в файлах" && echo gone || echo up)): $(program_state "$WORK/fif-state.txt")"
  wait_idle "$APP_PID"
  # The result list saved through its popup ("Сохранить как...", the second entry).
  RESULTS="$WORK/results.txt"
  X xdotool mousemove "${RESULTS_AT[@]}" click 3
  wait_idle "$APP_PID"
  X xdotool key --delay 80 Down Down Return
  wait_for '[ "$(X xdotool getwindowname "$(X xdotool getactivewindow)" 2>/dev/null)" = "Сохранить как" ]' 50 ||
    fail "the save dialog is not the active window"
  X xdotool type --delay 30 "$RESULTS"
  X xdotool key Return
  WANT=$(grep -rFoI zebra "$TREE" | wc -l)
  if wait_for '[ -s "$RESULTS" ]' 50; then
    GOT=$(wc -l <"$RESULTS")
    [ "$GOT" = "$WANT" ] && pass "Ctrl+Shift+F listed $GOT results, as grep does" || fail "Ctrl+Shift+F listed $GOT results, grep $WANT"
    # The same files and lines: "file(line): " against grep's "file:line:".
    diff <(sed 's/(\([0-9]*\)): .*/:\1/' "$RESULTS" | tr -d '\r' | sort) <(grep -rnFoI zebra "$TREE" | sed 's/:zebra$//' | sort) >"$WORK/diff" &&
      pass "the results name grep's files and lines" || fail "the results differ from grep's: $(cat "$WORK/diff")"
  else
    fail "the result list was not saved"
  fi
  # The third result, the second "zebra" of a.txt's line 2 (the folder is walked in the
  # order of its names): a click opens it there, and a letter typed goes before the word.
  X xdotool mousemove "${RESULTS_AT[0]}" 685 click 1
  wait_idle "$APP_PID"
  X xdotool type --delay 80 'Q'
  DOC="$TREE/a.txt"
  saved_line_is 2 'zebra and Qzebra' && pass "a click on a result opened its file at its line and column" ||
    fail "a.txt after a click on its result: $(tr '\n' '|' <"$DOC")"
fi
DOC="$WORK/site/page.html"

# ---- A long find in files: its wait window on top, the list growing, cancel ------------------------
# 400 files of a thousand long lines, each holding the phrase once, no line like the one
# before: 400,000 results, each with a line of its own fitted to the list (the hits of one
# line are fitted once for all of them), a search that keeps its wait window up for many
# seconds (it is cancelled long before its end).
BIG="$WORK/big"
BIG_FOLDERS=20
BIG_FILES=20
BIG_LINES=1000
"$PY" - "$BIG" "$BIG_FOLDERS" "$BIG_FILES" "$BIG_LINES" <<'PY'
import os, sys
root, folders, files, lines = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
text = "line one\n" + "".join("needle " + "x" * (300 + l % 2) + "\n" for l in range(lines))
for d in range(folders):
    p = os.path.join(root, "d%03d" % d)
    os.makedirs(p)
    for f in range(files):
        with open(os.path.join(p, "f%03d.txt" % f), "w") as o:
            o.write(text)
PY
BIG_TOTAL=$((BIG_FOLDERS * BIG_FILES * BIG_LINES))
WAIT_TITLE="Поиск в файлах"
rows_pixels() { root_snap "$WORK/$1.xwd" && "$PY" "$PIX" count "$WORK/$1.xwd" "${RESULT_ROWS[@]}" 404040; }
# The list as the last search left it: the lines seen later differ from these.
rows_pixels rows-0 >/dev/null
to_line 1
if open_dialog "Поиск текста" ctrl+shift+f; then
  # The boxes keep the last search: its phrase and folder are typed over, the boxes
  # "Искать в каталоге" and "Поиск в поддиректориях" stay checked.
  X xdotool key End shift+Home
  X xdotool type --delay 50 'needle'
  X xdotool mousemove --window "$DWID" 268 288 click 1
  X xdotool key End shift+Home
  X xdotool type --delay 30 "$BIG"
  # Return starts the search; the wait window is looked for at once, not after the dialog
  # is seen gone.
  X xdotool key Return
  WAITW=""
  wait_for 'WAITW=$(top_window_titled "$WAIT_TITLE"); [ -n "$WAITW" ]' 150
  if [ -z "$WAITW" ]; then
    fail "no wait window showed during a long find in files"
  else
    X xwd -silent -id "$WAITW" -out "$WORK/wait-0.xwd"
    # On top: kept above the others by the window manager, and stacked above the main window.
    STACK=$(X xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*#//' | tr -d ' ' | tr ',' '\n')
    MAIN_AT=$(grep -nix "$(printf '0x%x' "$WID")" <<<"$STACK" | cut -d: -f1)
    WAIT_AT=$(grep -nix "$(printf '0x%x' "$WAITW")" <<<"$STACK" | cut -d: -f1)
    if X xprop -id "$WAITW" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE && [ -n "$MAIN_AT" ] && [ -n "$WAIT_AT" ] &&
      [ "$WAIT_AT" -gt "$MAIN_AT" ]; then
      pass "the wait window is kept on top, above the main window"
    else
      fail "the wait window is not on top: $(X xprop -id "$WAITW" _NET_WM_STATE), stacked $WAIT_AT, the main window $MAIN_AT"
    fi
    # The list, emptied at the start, grows while the wait window shows: lines other than
    # the last search's are drawn, and the count in the wait window moves on.
    still_waiting() { [ -n "$(top_window_titled "$WAIT_TITLE")" ]; }
    new_rows() {
      [ "$(rows_pixels rows-1)" -gt 50 ] &&
        ! "$PY" "$PIX" same "$WORK/rows-0.xwd" "$WORK/rows-1.xwd" "${RESULT_ROWS[@]}" >/dev/null
    }
    if wait_for 'new_rows || ! still_waiting' 100 && still_waiting; then
      pass "the result list showed its first lines while the wait window showed"
    else
      fail "the result list showed no lines before the wait window went"
    fi
    if X xwd -silent -id "$WAITW" -out "$WORK/wait-1.xwd" && still_waiting; then
      "$PY" "$PIX" same "$WORK/wait-0.xwd" "$WORK/wait-1.xwd" 0 0 300 80 >/dev/null &&
        fail "the wait window's file and count did not change while it searched" ||
        pass "the wait window's file and count moved on while it searched"
    else
      fail "the wait window went before it could be seen a second time"
    fi
    # Esc in the wait window cancels: it goes after its short pause, with what was found kept.
    focus "$WAITW"
    T1=$(date +%s%N)
    X xdotool key Escape
    if wait_for '! still_waiting' 100; then
      pass "Esc ended the search; its wait window went $((($(date +%s%N) - T1) / 1000000)) ms later"
    else
      fail "the wait window stayed after Esc: $(program_state "$WORK/fif-esc-state.txt")"
    fi
  fi
  # The main window takes the keys again: Ctrl+F opens its dialog.
  open_dialog "Поиск текста" ctrl+f && close_with_esc "Поиск текста"
  # What was found is kept: the list, saved through its popup, holds some but not all.
  RESULTS="$WORK/big-results.txt"
  X xdotool mousemove "${RESULTS_AT[@]}" click 3
  wait_idle "$APP_PID"
  X xdotool key --delay 80 Down Down Return
  wait_for '[ "$(X xdotool getwindowname "$(X xdotool getactivewindow)" 2>/dev/null)" = "Сохранить как" ]' 50 ||
    fail "the save dialog is not the active window"
  X xdotool key End shift+Home
  X xdotool type --delay 30 "$RESULTS"
  X xdotool key Return
  if wait_for '[ -s "$RESULTS" ]' 50; then
    GOT=$(wc -l <"$RESULTS")
    [ "$GOT" -gt 0 ] && [ "$GOT" -lt "$BIG_TOTAL" ] &&
      pass "the cancelled search kept $GOT of the $BIG_TOTAL results" ||
      fail "the cancelled search kept $GOT of the $BIG_TOTAL results"
    BAD=$(tr -d '\r' <"$RESULTS" | grep -v -c "^$BIG/d[0-9]*/f[0-9]*\.txt([0-9]*): needle [ xnedl]*\.\.\.$")
    [ "$BAD" = 0 ] || fail "$BAD kept results are not the tree's lines: $(head -n 2 "$RESULTS" | cat -A)"
  else
    fail "the result list was not saved after the cancel"
  fi
fi

close_and_wait "$WID" "$APP_PID"
e2e_finish
