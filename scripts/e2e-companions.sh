#!/usr/bin/env bash
# End-to-end test of the edit control's companions in the host, on a virtual X display
# with real X input and a window manager (openbox, when installed).
#
#   scripts/e2e-companions.sh path/to/kelvora
#
# Auto-correct: "ture " becomes "true " as the blank is typed, and one undo gives "ture"
# back. Templates: "table" and Ctrl+J insert the table template with the caret in its
# cell. Macros: Ctrl+Shift+R records typing "ab" and Enter, Ctrl+Shift+R stops, three
# Ctrl+Shift+P play it; Ctrl+S saves and the file holds the four lines byte for byte.
# At its end it runs scripts/e2e-completion.sh when that script exists. Exits 77 (skipped)
# when a tool it needs is missing.
set -uo pipefail

KELVORA=${1:?usage: e2e-companions.sh path/to/kelvora}
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-companions
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool python3

last_edit() { last_report edit; }
last_status() { last_report status; }
count() { grep -c "^$1" "$WORK/out"; }
# The file holds exactly what printf makes of FORMAT.
file_is() { [ "$(od -An -c "$DOC" | tr -s ' ')" = "$(printf "$1" | od -An -c | tr -s ' ')" ]; }
# Saves with Ctrl+S and waits for the program's report of it.
save() {
  local before
  before=$(count saved)
  X xdotool key ctrl+s
  wait_for '[ "$(count saved)" -gt "$before" ]' 50 || fail "Ctrl+S did not save"
}
# Empties the document.
clear_all() {
  X xdotool key ctrl+a Delete
  wait_for 'last_edit | grep -q "^edit 0: $"' 50 || fail "emptying the document: $(last_edit)"
}

start_display
DOC="$WORK/doc.txt"
printf 'start\n' >"$DOC"

start_app "$WORK/out" "$WORK/err" "$DOC"
WID=$(wait_window "Kelvora.*")
[ -n "$WID" ] || die "no visible Kelvora window"
read -r FRAME TEXT LINE MARGIN < <(grep -m1 '^geometry ' "$WORK/out" |
  sed -E 's/^geometry frame=([^ ]+) text=([^ ]+) down=[^ ]+ line=([0-9]+) char=[0-9]+ margin=([0-9]+).*/\1 \2 \3 \4/')
IFS=, read -r FL FT FR FB <<<"$FRAME"
IFS=, read -r TL TT TR TB <<<"$TEXT"
TL=$((TL - FL)); TT=$((TT - FT))
focus "$WID"
X xdotool mousemove --window "$WID" $((TL + MARGIN + 1)) $((TT + LINE / 2)) click 1
clear_all

# ---- auto-correct: "ture " becomes "true ", undo gives "ture" back ------------------------------
X xdotool type --delay 40 'ture '
# The control keeps no trailing blank in the line; the caret stands after it.
wait_for 'last_edit | grep -q "^edit 0: true$" && last_status | grep -q "^status Line: 1  Col: 6 "' 50 &&
  pass "typing \"ture \" gave \"true \"" || fail "auto-correct: $(last_edit) / $(last_status)"
X xdotool key ctrl+z
wait_for 'last_edit | grep -q "^edit 0: ture$"' 50 && pass "undo restored \"ture\"" ||
  fail "undo after the correction: $(last_edit)"
clear_all

# ---- template: "table" and Ctrl+J -----------------------------------------------------------------
X xdotool type --delay 40 'table'
wait_for 'last_edit | grep -q "^edit 0: table$"' 50 || fail "typing table: $(last_edit)"
X xdotool key ctrl+j
wait_for 'last_status | grep -q "^status Line: 3  Col: 9 "' 50 && pass "Ctrl+J put the caret in the table's cell" ||
  fail "the caret after Ctrl+J: $(last_status)"
save
file_is '<table>\n  <tr>\n    <td></td>\n  </tr>\n</table>' && pass "the table template was inserted" ||
  fail "the document after Ctrl+J: $(od -c "$DOC" | head -n 8)"
clear_all

# ---- macro: record "ab" Enter, play it three times -----------------------------------------------
X xdotool key ctrl+shift+r
wait_for 'last_report macro | grep -q "^macro recording$"' 50 || fail "Ctrl+Shift+R did not start recording"
X xdotool type --delay 40 'ab'
X xdotool key Return
wait_for 'last_status | grep -q "^status Line: 2  Col: 1 "' 50 || fail "typing while recording: $(last_status)"
X xdotool key ctrl+shift+r
wait_for 'last_report macro | grep -q "^macro stopped$"' 50 && pass "recorded typing ab and Enter" ||
  fail "Ctrl+Shift+R did not stop recording"
for i in 1 2 3; do
  before=$(count "macro stopped")
  X xdotool key ctrl+shift+p
  wait_for '[ "$(count "macro stopped")" -gt "$before" ]' 50 || fail "play $i did not end"
done
wait_for 'last_status | grep -q "^status Line: 5  Col: 1 "' 50 || fail "after three plays: $(last_status)"
save
file_is 'ab\nab\nab\nab\n' && pass "three plays repeated the recording" ||
  fail "the document after three plays: $(od -c "$DOC" | head -n 8)"

close_and_wait "$WID" "$APP_PID"
e2e_finish

# The completion popup's own end-to-end test, when it is there.
if [ -f "$E2E_HERE/e2e-completion.sh" ]; then
  bash "$E2E_HERE/e2e-completion.sh" "$KELVORA"
  status=$?
  # Its skip is not this test's: the checks above have run.
  [ "$status" = "$SKIP" ] && { echo "$E2E_NAME: e2e-completion.sh skipped itself"; exit 0; }
  exit "$status"
fi
