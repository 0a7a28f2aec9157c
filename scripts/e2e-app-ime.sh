#!/usr/bin/env bash
# End-to-end test of typing through the X input method of the locale, with no input-method
# server: the right Alt made the Compose key (setxkbmap -option compose:ralt), Compose < <
# types «, and the dead diaeresis before the Cyrillic ie types ё, each into a Windows-1251
# document where the caret is; the saved file's bytes show them. A dead key before a letter
# Windows-1251 lacks (é) is asked about as a paste is; answered No, nothing is typed. Exits
# 77 (skipped) when a tool is missing.
#
#   scripts/e2e-app-ime.sh path/to/kelvora
set -uo pipefail

KELVORA=$(realpath "${1:?usage: e2e-app-ime.sh path/to/kelvora}")
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-app-ime
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool python3 setxkbmap iconv

start_display
private_home
DOC="$WORK/site/page.html"
# A Windows-1251 file (a Russian word in it): its bytes stay Windows-1251 when saved.
printf 'гамма\r\n' | iconv -f utf-8 -t cp1251 >"$DOC"

# saved_is FORMAT: Ctrl+S writes the document, which then holds the Windows-1251 bytes of
# the text printf makes of FORMAT (UTF-8 here).
saved_is() {
  printf "$1" | iconv -f utf-8 -t cp1251 >"$WORK/want" || die "the expected text has no Windows-1251 form"
  X xdotool key ctrl+s
  wait_for 'cmp -s "$DOC" "$WORK/want"' 50
}
saved_text() { od -c "$DOC" | head -n 4; }

X setxkbmap -layout us -option compose:ralt || die "setxkbmap refused the Compose key"
# The keys the us layout lacks are bound for good before the program reads the map.
X python3 "$E2E_HERE/x-bind-keys.py" dead_diaeresis dead_acute Cyrillic_ie || die "could not bind spare keys"

start_main_window "$DOC"
wait_for '[[ "$(X xdotool getwindowname "$WID")" == *"[page.html]"* ]]' 100 || die "page.html is not the active document"
X xdotool key ctrl+End

X xdotool key --delay 60 Multi_key less less
saved_is 'гамма\r\n«' && pass "Compose < < typed «" || fail "Compose < <: $(saved_text)"

X xdotool key --delay 60 dead_diaeresis Cyrillic_ie
saved_is 'гамма\r\n«ё' && pass "the dead diaeresis and the Cyrillic ie typed ё" ||
  fail "dead diaeresis, Cyrillic ie: $(saved_text)"

# é has no Windows-1251 byte: the program asks, as for a paste, whether to put "?" in its
# place; answered No ("&Нет" on the Russian layout) nothing is typed, and the next key types
# as ever.
other_window() { X xdotool search --onlyvisible --name "." 2>/dev/null | grep -vx "$WID" | tail -n 1; }
X xdotool key --delay 60 dead_acute e
ASK=""
if wait_for 'ASK=$(other_window); [ -n "$ASK" ]' 100; then
  pass "a composed letter Windows-1251 lacks is asked about"
  focus "$ASK"
  russian_key Cyrillic_en
  wait_for '! X xdotool getwindowname "$ASK" >/dev/null 2>&1' 50 || fail "the question stayed"
  us_layout
  focus "$WID"
else
  fail "no question about a composed letter Windows-1251 lacks"
fi
X xdotool type --delay 40 'x'
saved_is 'гамма\r\n«ёx' && pass "the refused letter left the text as it was" ||
  fail "dead acute, e (refused), then x: $(saved_text)"

close_and_wait "$WID" "$APP_PID"
e2e_finish
