#!/usr/bin/env bash
# End-to-end test of the edit control on a real file, on a virtual X display with real X
# input.
#
#   scripts/e2e-editor.sh path/to/kelvora
#
# Opens a file with CR LF breaks, types English text, pastes Russian text put on the X
# clipboard by another client (xclip), selects in each mode (line, column, normal) and
# copies back out to xclip, undoes and redoes, replaces all through Edit > Replace...,
# saves with Ctrl+S and compares the saved bytes; closing the saved document asks
# nothing. Exits 77 (skipped) when a tool it needs is missing. Everything it starts is
# stopped on exit.
set -uo pipefail

SKIP=77
KELVORA=${1:?usage: e2e-editor.sh path/to/kelvora}
HERE=$(cd "$(dirname "$0")" && pwd)

for tool in Xvfb xdotool xclip python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "e2e-editor: $tool is not installed; skipped (scripts/install-deps.sh installs it)"
    exit $SKIP
  fi
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kelvora-e2e-editor.XXXXXX")
XVFB_PID=""
APP_PID=""
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  [ -n "$APP_PID" ] && wait "$APP_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && wait "$XVFB_PID" 2>/dev/null
  if [ -n "${KEEP_E2E:-}" ]; then echo "e2e-editor: files kept in $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM

FAILED=0
fail() { echo "e2e-editor: FAIL: $*" >&2; FAILED=1; }
pass() { echo "e2e-editor: ok: $*"; }
die() {
  echo "e2e-editor: FAIL: $*" >&2
  echo "--- program output"; cat "$WORK/out" 2>/dev/null
  echo "--- program errors"; tail -n 30 "$WORK/err" 2>/dev/null
  exit 1
}
wait_for() {
  local cond=$1 tenths=$2 i
  for ((i = 0; i < tenths; i++)); do
    eval "$cond" && return 0
    sleep 0.1
  done
  return 1
}
X() { timeout 10 "$@"; }
# The X side may carry CR LF or LF breaks; the text is compared with LF breaks.
clip_out() { X xclip -selection clipboard -o 2>/dev/null | tr -d '\r'; }

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB_PID=$!
wait_for '[ -s "$WORK/display" ]' 100 || die "Xvfb did not start: $(tail -n 5 "$WORK/xvfb.log")"
export DISPLAY=":$(head -n 1 "$WORK/display")"
unset XAUTHORITY

DOC="$WORK/page.html"
printf 'alpha beta\r\ngamma delta\r\nepsilon\r\n' >"$DOC"

KLV_BACKEND=x11 "$KELVORA" --report "$DOC" >"$WORK/out" 2>"$WORK/err" &
APP_PID=$!
wait_for 'grep -q "^geometry " "$WORK/out"' 150 || die "the program did not report its geometry"
WID=$(X xdotool search --sync --onlyvisible --name '^Kelvora$' | head -n 1)
[ -n "$WID" ] || die "no visible window titled Kelvora"
read -r TEXT LINE MARGIN < <(grep -m1 '^geometry ' "$WORK/out" |
  sed -E 's/^geometry frame=[^ ]+ text=([^ ]+) down=[^ ]+ line=([0-9]+) char=[0-9]+ margin=([0-9]+).*/\1 \2 \3/')
IFS=, read -r TL TT TR TB <<<"$TEXT"
last_edit() { grep '^edit ' "$WORK/out" | tail -n 1; }

X xdotool windowfocus --sync "$WID" >/dev/null 2>&1 || X xdotool windowfocus "$WID"
sleep 0.3

# ---- English typed at the start of the first line --------------------------------------------
X xdotool mousemove $((TL + MARGIN + 1)) $((TT + LINE / 2)) click 1
sleep 0.2
X xdotool type --delay 40 'Hello '
wait_for 'last_edit | grep -q "^edit 0: Hello alpha beta$"' 50 && pass "typed English text" ||
  fail "typing: $(last_edit)"

# ---- Russian text from another X client ------------------------------------------------------
printf 'Привет ' | X xclip -selection clipboard -i
sleep 0.2
X xdotool key ctrl+v
wait_for 'last_edit | grep -q "^edit 0: Hello Привет alpha beta$"' 50 &&
  pass "pasted Russian text copied by xclip" || fail "paste from xclip: $(last_edit)"

# ---- line mode: two whole lines --------------------------------------------------------------
X xdotool key ctrl+Home ctrl+shift+l shift+Down ctrl+c
sleep 0.3
[ "$(clip_out | od -An -c | tr -s ' ')" = "$(printf 'Hello Привет alpha beta\ngamma delta\n' | od -An -c | tr -s ' ')" ] &&
  pass "line selection copied out to xclip" || fail "line selection on the clipboard: $(clip_out | od -c | head -n 3)"

# ---- column mode: a block of five columns over two lines --------------------------------------
X xdotool key ctrl+shift+c ctrl+Home Down shift+Right shift+Right shift+Right shift+Right shift+Right shift+Down ctrl+c
sleep 0.3
[ "$(clip_out)" = "$(printf 'gamma\nepsil')" ] && pass "column selection copied out" ||
  fail "column selection on the clipboard: $(clip_out | od -c | head -n 3)"

# ---- normal mode: the rest of the first line --------------------------------------------------
X xdotool key ctrl+shift+n ctrl+Home shift+End ctrl+c
sleep 0.3
[ "$(clip_out)" = "Hello Привет alpha beta" ] && pass "normal selection copied out (Cyrillic included)" ||
  fail "normal selection on the clipboard: $(clip_out)"

# ---- undo and redo ---------------------------------------------------------------------------
X xdotool key ctrl+Home Down Down End
X xdotool type --delay 40 '!'
wait_for 'last_edit | grep -q "^edit 2: epsilon!$"' 50 || fail "typing at the end of line 3: $(last_edit)"
X xdotool key ctrl+z
sleep 0.3
X xdotool key ctrl+shift+z
sleep 0.3

# ---- replace all: every a becomes 4 -----------------------------------------------------------
X xdotool key ctrl+r
DLG=$(X xdotool search --sync --onlyvisible --name '^Replace$' 2>/dev/null | head -n 1)
if [ -n "$DLG" ]; then
  X xdotool windowfocus --sync "$DLG" >/dev/null 2>&1 || true
  X xdotool type --delay 40 'a'
  X xdotool key Tab
  X xdotool type --delay 40 '4'
  X xdotool key Return
  wait_for 'grep -q "^replaced 6$" "$WORK/out"' 50 && pass "replace all replaced 6" ||
    fail "replace all: $(grep '^replaced' "$WORK/out" | tail -n 1)"
else
  fail "Edit > Replace... showed no dialog"
fi
X xdotool windowfocus --sync "$WID" >/dev/null 2>&1 || X xdotool windowfocus "$WID"
sleep 0.2

# ---- save, and compare the bytes --------------------------------------------------------------
X xdotool key ctrl+s
wait_for 'grep -q "^saved " "$WORK/out"' 50 || fail "Ctrl+S did not save"
EXPECTED="$WORK/expected"
python3 - "$EXPECTED" <<'PY'
import sys
text = "Hello Привет 4lph4 bet4\r\ng4mm4 delt4\r\nepsilon!\r\n"
open(sys.argv[1], "wb").write(text.encode("cp1251"))
PY
if cmp -s "$DOC" "$EXPECTED"; then
  pass "saved bytes are exact (Windows-1251, CR LF kept)"
else
  fail "saved bytes differ: $(od -c "$DOC" | head -n 5)"
fi

# ---- closing the saved document asks nothing ----------------------------------------------------
python3 "$HERE/x-close-window.py" "$WID" || fail "could not send the close request"
if wait_for '! kill -0 "$APP_PID" 2>/dev/null' 100; then
  wait "$APP_PID"
  status=$?
  APP_PID=""
  [ "$status" = 0 ] && pass "closing the window ended the program" || fail "the program ended with status $status"
else
  fail "the program still runs 10 s after the close request"
fi

if [ $FAILED != 0 ]; then
  echo "--- program output"; cat "$WORK/out"
  echo "--- program errors"; tail -n 30 "$WORK/err"
  exit 1
fi
echo "e2e-editor: all checks passed"
