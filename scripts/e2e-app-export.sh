#!/usr/bin/env bash
# End-to-end test of "Сервис" > "Копировать как HTML", "RTF" and "TeX" in the program's main
# window, on a virtual X display with a window manager and real X input.
#
#   scripts/e2e-app-export.sh path/to/kelvora
#
# With a private home the program opens an HTML file (Windows-1251) with "<" in its text, a
# tag and Russian text; the menu "Сервис" is opened by a click on its caption and
# "Копировать как HTML" clicked; the clipboard is read as another program does (xclip): the
# program copies the source as text, the page with "&lt;", span classes and the Russian
# letters as character references; then the RTF source (code page 1251, Cyrillic font,
# Russian letters as \'hh escapes) and the TeX source, each replacing the one before. Closing
# asks about the large text copied; "Нет" ends the program. Every wait is for a condition
# with a deadline. Exits 77 (skipped) when a tool is missing.
set -uo pipefail

KELVORA=$(realpath "${1:?usage: e2e-app-export.sh path/to/kelvora}")
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-app-export
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool xclip python3 openbox xprop xwd setxkbmap

start_display
[ "$HAVE_WM" = 1 ] || die "no window manager: the main window's activation cannot be checked"
private_home

# The document's bytes are Windows-1251, as the program reads files.
DOC="$WORK/site/page.html"
python3 - "$DOC" <<'PY'
import sys
text = '<p class="note">a < b</p>\n<b>Привет, мир</b>\n'
open(sys.argv[1], 'wb').write(text.encode('cp1251'))
PY

start_main_window "$DOC"

# clip TARGET: what the clipboard gives for a target (empty when refused).
clip() { X xclip -selection clipboard -t "$1" -o 2>/dev/null; }
# "Сервис", the sixth caption of the menu bar, and its entries below it: the three copies are
# the fifth, sixth and seventh rows (after "Выделенный текст", "Закомментировать..." and a
# separator), 19 pixels apart, from 70 pixels below the caption.
TOOLS=""
wait_for 'TOOLS=$(menu_caption "$WID" 6); [ -n "$TOOLS" ]' 100 || die "the menu bar's captions were not found"
# (Its x found on the screen, as the captions before it leave room; the row is the maximized
# window's.)
read -r TX _ <<<"$TOOLS"
TY=34
# copy_as N: "Сервис", then its copy N (1 HTML, 2 RTF, 3 TeX) clicked.
copy_as() {
  focus "$WID"
  wait_idle "$APP_PID"
  X xdotool mousemove "$TX" "$TY" click 1
  wait_for menu_open 50 || { fail "a click on \"Сервис\" opened no menu"; return; }
  wait_idle "$APP_PID"
  X xdotool mousemove "$((TX + 60))" "$((TY + 70 + 19 * ($1 - 1)))" click 1
  wait_for '! menu_open' 50 || fail "the menu stayed open after the click on its copy $1"
}

# The program copies the source of each form as text (UTF8_STRING), to be pasted as source: a
# web developer's page, not a rich paste.
text() { clip UTF8_STRING; }

# ---- HTML ------------------------------------------------------------------------------
copy_as 1
if wait_for 'text | grep -q "&lt;"' 100; then
  HTML=$(text)
  pass "copy as HTML gives the page's markup as text"
  check_html_copy "$HTML"
else
  fail "no markup with &lt; after Сервис > Копировать как HTML (targets: $(clip TARGETS | tr '\n' ' '))"
fi

# ---- RTF -------------------------------------------------------------------------------
copy_as 2
if wait_for 'text | grep -q ansicpg1251' 100; then
  RTF=$(text)
  pass "copy as RTF gives the RTF source with code page 1251"
  check_rtf_copy "$RTF"
  ! grep -q '&lt;' <<<"$RTF" && pass "the HTML copy is gone" || fail "the HTML copy is still offered after the RTF copy"
else
  fail "no RTF source after Сервис > Копировать как RTF"
fi

# ---- TeX -------------------------------------------------------------------------------
copy_as 3
if wait_for 'text | grep -qF "\usepackage[cp1251]{inputenc}"' 100; then
  TEX=$(text)
  pass "copy as TeX gives the LaTeX document as text"
  grep -qF 'Привет' <<<"$TEX" && pass "Russian text is in the TeX as it is" || fail "no Привет in the TeX text"
  ! grep -q ansicpg1251 <<<"$TEX" && pass "the RTF copy is gone" || fail "the RTF copy is still offered after the TeX copy"
else
  fail "no LaTeX text after Сервис > Копировать как TeX"
fi

focus "$WID"
wait_idle "$APP_PID"
# ---- closing: the large text copied here is asked about; No leaves it --------------------------
python3 "$E2E_HERE/x-close-window.py" "$WID" || fail "could not send the close request"
ASK=""
wait_for 'ASK=$(X xdotool getactivewindow 2>/dev/null); [ -n "$ASK" ] && [ "$ASK" != "$WID" ]' 100 ||
  die "no question about the copied text at exit"
russian_key Cyrillic_en
if wait_for "! kill -0 $APP_PID 2>/dev/null" 100; then
  wait "$APP_PID"
  STATUS=$?
  [ "$STATUS" = 0 ] && pass "\"Нет\" to the question about the copied text ended the program" ||
    fail "the program ended with status $STATUS"
else
  fail "the program still runs 10 s after \"Нет\""
fi
us_layout
e2e_finish
