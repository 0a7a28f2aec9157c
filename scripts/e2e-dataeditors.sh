#!/usr/bin/env bash
# End-to-end test of the data editors in the host, on a virtual X display with real X
# input and a window manager.
#
#   scripts/e2e-dataeditors.sh path/to/kelvora
#
# Opens two files and sees two entries in the documents list; types into one and sees its
# picture change; clicks the other entry; goes to line 12 with Ctrl+G (typing 11, then Up
# in the spin field); replaces through pick fields whose earlier texts are chosen with
# Alt+Down, Down, Enter; saves and compares the file's bytes. Every wait is for a
# condition with a deadline. Exits 77 (skipped) when a tool it needs is missing.
set -uo pipefail

KELVORA=${1:?usage: e2e-dataeditors.sh path/to/kelvora}
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-dataeditors
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool python3 cmp

last_active() { grep '^active ' "$WORK/out" | tail -n 1 | cut -d' ' -f2-; }
last_files() { grep '^files ' "$WORK/out" | tail -n 1; }

# The entries' rectangles are reported in screen coordinates of a window placed where the
# program asks; the window manager still runs for the dialogs' activation.
start_display

for i in $(seq 1 30); do printf 'cat %d\n' "$i"; done >"$WORK/a.txt"
printf 'other\n' >"$WORK/b.txt"
sed 's/cat/dog/' "$WORK/a.txt" >"$WORK/expected.txt"

KLV_BACKEND=x11 "$KELVORA" --report "$WORK/a.txt" "$WORK/b.txt" >"$WORK/out" 2>"$WORK/err" &
APP_PID=$!
APP_PIDS+=("$APP_PID")
wait_for 'last_files | grep -q " rects "' 150 || die "the program did not report its documents list"
WID=$(wait_window "Kelvora - .*")
[ -n "$WID" ] || die "no visible Kelvora window"
read -r -a FILES < <(last_files)
# files N active A images I0 I1 rects R0 R1
[ "${FILES[1]}" = 2 ] && pass "two documents give two entries" || fail "entries: ${FILES[*]}"
[ "${FILES[3]}" = 1 ] || fail "the last opened document is not the chosen entry: ${FILES[*]}"
# The middle of entry I on the screen (from the newest report).
entry_point() {
  local line r l t rr b
  read -r -a line < <(grep ' rects ' "$WORK/out" | tail -n 1)
  r=${line[$((8 + $1))]}
  IFS=, read -r l t rr b <<<"$r"
  echo "$(((l + rr) / 2)) $(((t + b) / 2))"
}

focus "$WID"

# ---- typing changes the entry's picture --------------------------------------------------------
X xdotool type --delay 40 'x'
wait_for 'last_files | grep -q "^files 2 active 1 images 0 1"' 50 && pass "the typed document's picture shows it modified" ||
  fail "after typing: $(last_files)"

# ---- a click on the other entry ----------------------------------------------------------------
read -r PX PY < <(entry_point 0)
X xdotool mousemove "$PX" "$PY" click 1
wait_for '[ "$(last_active)" = "0 $WORK/a.txt" ]' 50 && pass "clicking the first entry activated its document" ||
  fail "after the click on the first entry: $(last_active)"

# ---- Ctrl+G: typing 11, Up steps to 12 ---------------------------------------------------------
X xdotool key ctrl+g
DLG=$(wait_window "Go to line")
if [ -n "$DLG" ]; then
  X xdotool key End BackSpace BackSpace BackSpace
  X xdotool type --delay 40 '11'
  X xdotool key Up Return
  wait_for 'grep -q "^goto 12$" "$WORK/out"' 50 && pass "Go to line went to line 12" ||
    fail "no goto 12 in the report: $(grep '^goto' "$WORK/out" | tail -n 1)"
else
  fail "no Go to line dialog"
fi

# ---- Replace, typed once, undone, then chosen from the pick fields' lists ----------------------
X xdotool key ctrl+r
DLG=$(wait_window "Replace")
if [ -n "$DLG" ]; then
  X xdotool type --delay 40 'cat'
  X xdotool key Tab
  X xdotool type --delay 40 'dog'
  X xdotool key Tab space
  wait_for 'grep -q "^replaced 30$" "$WORK/out"' 50 && pass "the typed texts replaced all 30" ||
    fail "first replace: $(grep '^replaced' "$WORK/out" | tail -n 1)"
else
  fail "no Replace dialog"
fi
wait_for '[ -z "$(windows_named Replace)" ]' 50 || fail "the Replace dialog stayed open"
X xdotool key ctrl+z
X xdotool key ctrl+r
DLG=$(wait_window "Replace")
if [ -n "$DLG" ]; then
  X xdotool key alt+Down Down Return
  X xdotool key Tab alt+Down Down Return
  X xdotool key Tab space
  wait_for '[ "$(grep -c "^replaced 30$" "$WORK/out")" = 2 ]' 50 &&
    pass "the texts chosen from the pick fields replaced all 30 again" ||
    fail "second replace: $(grep '^replaced' "$WORK/out" | tail -n 2 | tr '\n' ' ')"
else
  fail "no second Replace dialog"
fi
wait_for '[ -z "$(windows_named Replace)" ]' 50 || fail "the second Replace dialog stayed open"

# ---- save and compare -----------------------------------------------------------------------
X xdotool key ctrl+s
wait_for "grep -q '^saved $WORK/a.txt$' '$WORK/out'" 50 || fail "no save reported"
cmp -s "$WORK/a.txt" "$WORK/expected.txt" && pass "the saved file holds exactly the replaced text" ||
  fail "the saved file differs: $(diff "$WORK/a.txt" "$WORK/expected.txt" | head -n 5)"

# ---- closing: b.txt was changed, so the program asks; the test answers No ------------------------
python3 "$E2E_HERE/x-close-window.py" "$WID" || fail "could not send the close request"
ASK=""
if wait_for 'ASK=$(X xdotool search --onlyvisible --name "^Kelvora$" 2>/dev/null | grep -vx "$WID" | tail -n 1); [ -n "$ASK" ]' 50; then
  focus "$ASK"
  X xdotool key n
else
  fail "no question about the changed document"
fi
if wait_for '! kill -0 "$APP_PID" 2>/dev/null' 100; then
  wait "$APP_PID"
  APP_PID=""
else
  fail "the program still runs 10 s after the close request"
fi

e2e_finish
