#!/usr/bin/env bash
# End-to-end test of Edit > copy as HTML, RTF and TeX, on a virtual X display with a
# window manager and real X input.
#
#   scripts/e2e-export.sh path/to/kelvora
#
# Opens an HTML file with "<" in its text, a tag and Russian text; copies it as HTML
# through the Edit menu and reads the clipboard as another program does (xclip): the page
# as text/html (with "&lt;", span classes and the Russian letters as character
# references) and the same markup as plain text; then as RTF (text/rtf, code page 1251)
# and as TeX (plain text only). Every wait is for a condition with a deadline. Exits 77
# (skipped) when a tool it needs is missing.
set -uo pipefail

KELVORA=${1:?usage: e2e-export.sh path/to/kelvora}
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-export
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool xclip python3

start_display

# The document's bytes are Windows-1251, as the program reads files.
python3 - "$WORK/page.html" <<'PY'
import sys
text = '<p class="note">a < b</p>\n<b>Привет, мир</b>\n'
open(sys.argv[1], 'wb').write(text.encode('cp1251'))
PY

start_app "$WORK/out" "$WORK/err" "$WORK/page.html"
WID=$(wait_window Kelvora)
[ -n "$WID" ] || die "no visible Kelvora window"
focus "$WID"

# clip TARGET: what the clipboard gives for a target (empty when refused).
clip() { X xclip -selection clipboard -t "$1" -o 2>/dev/null; }
# copy_as UPS: Edit menu, the item UPS places above its end (the three commands are
# its last items: HTML 3, RTF 2, TeX 1), Enter.
copy_as() {
  local keys=(alt+e) i
  for ((i = 0; i < $1; ++i)); do keys+=(Up); done
  X xdotool key "${keys[@]}" Return
}

# ---- HTML ------------------------------------------------------------------------------
copy_as 3
if wait_for 'clip text/html | grep -q "&lt;"' 100; then
  HTML=$(clip text/html)
  pass "copy as HTML offers text/html"
  check_html_copy "$HTML"
  TEXT=$(clip UTF8_STRING)
  [[ "$TEXT" == '<?xml'* ]] && grep -q '&lt;' <<<"$TEXT" && pass "the plain text is the markup (pastes as source)" ||
    fail "the plain text is not the markup: ${TEXT:0:80}"
  clip TARGETS | grep -qx 'text/html' && pass "TARGETS lists text/html" || fail "TARGETS: $(clip TARGETS | tr '\n' ' ')"
else
  fail "no text/html with &lt; after Edit > copy as HTML (targets: $(clip TARGETS | tr '\n' ' '))"
fi

# ---- RTF -------------------------------------------------------------------------------
copy_as 2
if wait_for 'clip text/rtf | grep -q ansicpg1251' 100; then
  RTF=$(clip text/rtf)
  pass "copy as RTF offers text/rtf with code page 1251"
  check_rtf_copy "$RTF"
  [ -z "$(clip text/html)" ] && pass "the HTML copy is gone" || fail "text/html is still offered after the RTF copy"
else
  fail "no text/rtf after Edit > copy as RTF"
fi

# ---- TeX -------------------------------------------------------------------------------
copy_as 1
if wait_for 'clip UTF8_STRING | grep -qF "\usepackage[cp1251]{inputenc}"' 100; then
  TEX=$(clip UTF8_STRING)
  pass "copy as TeX gives the LaTeX document as text"
  grep -qF 'Привет' <<<"$TEX" && pass "Russian text is in the TeX as it is" || fail "no Привет in the TeX text"
  [ -z "$(clip text/rtf)" ] && pass "TeX has no other form" || fail "text/rtf is still offered after the TeX copy"
else
  fail "no LaTeX text after Edit > copy as TeX"
fi

close_and_wait "$WID" "$APP_PID"
e2e_finish
