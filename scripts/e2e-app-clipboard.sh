#!/usr/bin/env bash
# End-to-end test of the clipboard history and the user buffer in the program, on a virtual
# X display with a window manager and real X input.
#
#   scripts/e2e-app-clipboard.sh path/to/kelvora
#
# Three texts copied by xclip, each in a second of its own, get their history files; the
# panel "Буфер обмена", shown through the menu "Вид", lists them with the clipboard picture
# (found in the window's pixels), newest first. A click on the second inserts its text into
# the document at the caret (saved and compared byte for byte). Ctrl+Alt+Shift+5 stores
# the selected line in slot 5 and Ctrl+Alt+5 inserts it (saved and compared; the slot is in
# the stored settings). Last, a text of more than 500 characters copied in the program is
# asked about when the program closes: Yes, pressed on the keyboard, hands it to a
# clipboard manager (scripts/x-clipboard-manager.py), which holds it after the program has
# ended; the history files are gone. At the next start No leaves nothing on the clipboard.
# A start without a file, the large text copied in the untitled document: asked about at
# exit all the same, and Yes hands it to the clipboard manager.
# Every wait is for a condition with a deadline. Exits 77 (skipped) when a tool is missing.
set -uo pipefail

KELVORA=$(realpath "${1:?usage: e2e-app-clipboard.sh path/to/kelvora}")
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-app-clipboard
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool xclip python3 openbox xprop xwd setxkbmap

start_display
[ "$HAVE_WM" = 1 ] || die "no window manager"

# A private home: the registry, the data folder with the history's files.
private_home
HISTORY="$XDG_DATA_HOME/kelvora/KLV_Main/KLV_Clpb"
REG="$XDG_CONFIG_HOME/kelvora/HKEY_CURRENT_USER.reg"
DOC="$WORK/site/page.txt"
printf 'A\n' >"$DOC"

bytes_are() { [ "$(od -An -c "$1")" = "$(printf "$2" | od -An -c)" ]; }
history_files() { find "$HISTORY" -maxdepth 1 -name '*.cbd' 2>/dev/null | wc -l; }
other_window() { X xdotool search --onlyvisible --name "." 2>/dev/null | grep -vx "$WID" | tail -n 1; }
shown_windows() { X xdotool search --onlyvisible --class kelvora 2>/dev/null | wc -l; }
# copy TEXT: xclip takes the clipboard with it in a second after the last copy's (a
# second copy within the same second is a double Ctrl+C, not a text of its own), and
# the program keeps it in a new history file.
# LAST_COPY is the second in which the test saw the program's last capture: the capture
# came in that second or before. (Neither the second of the test's copy, which the program
# may take in the next one on a loaded machine, nor a history file's time, which the
# kernel's coarse clock may give a second early, tells the second of the capture.)
LAST_COPY=0
captured() { LAST_COPY=$(date +%s); }
copy() {
  local before
  before=$(history_files)
  wait_for '[ "$(date +%s)" -gt "$LAST_COPY" ]' 20
  # xclip stays to serve its text until another program takes the clipboard; nothing of
  # the test's output stays open with it.
  printf '%s' "$1" | X xclip -selection clipboard -i >/dev/null 2>&1
  wait_for '[ "$(history_files)" -gt "$before" ]' 100 && captured
}
# The window's image, and the centres of the clipboard pictures in it, top to bottom.
snap() { X xwd -silent -id "$WID" -out "$WORK/shot.xwd"; }
pictures() { snap && python3 "$E2E_HERE/xwd-pixels.py" spots "$WORK/shot.xwd" 9C5A20; }
# The centre of the caption "Вид" (the third of the menu bar) in the window's coordinates.
view_caption() { menu_caption "$WID" 4; }

start_main() {
  KLV_BACKEND=x11 "$KELVORA" "$DOC" >>"$WORK/out" 2>>"$WORK/err" &
  APP_PID=$!
  APP_PIDS+=("$APP_PID")
  WID=$(wait_window "Kelvora.*")
  [ -n "$WID" ] || die "no visible Kelvora window"
  focus "$WID"
}
# close_answering KEY NAME: closes the program, expects the question about the large text
# and answers it with KEY; the program must end with status 0.
close_answering() {
  local ask="" status
  python3 "$E2E_HERE/x-close-window.py" "$WID" || fail "could not send the close request"
  wait_for 'ask=$(other_window); [ -n "$ask" ]' 100 && pass "closing asks about the large text copied here" ||
    die "no question at exit"
  focus "$ask"
  russian_key "$1"
  wait_for "! kill -0 $APP_PID 2>/dev/null" 100
  local ended=$?
  us_layout
  if [ $ended = 0 ]; then
    wait "$APP_PID"
    status=$?
    [ "$status" = 0 ] && pass "$2 ended the program" || fail "the program ended with status $status after $2"
  else
    fail "the program still runs after $2"
  fi
}

start_main

# ---- three copies of another program ----------------------------------------------------------
copy "alpha" && copy "beta" && copy "gamma" && pass "three copies of xclip got three history files" ||
  fail "history files: $(ls -l "$HISTORY" 2>&1)"
[ -z "$(pictures)" ] || fail "entries are shown before the panel is"

# ---- the panel through the menu "Вид", the second entry chosen ------------------------------------
POS=""
wait_for 'POS=$(view_caption); [ -n "$POS" ]' 100 || die "the menu bar's captions were not found"
read -r MX MY <<<"$POS"
BEFORE=$(shown_windows)
X xdotool mousemove --window "$WID" "$MX" "$MY" click 1
wait_for '[ "$(shown_windows)" -gt "$BEFORE" ]' 50 || fail "the menu \"Вид\" did not drop down"
X xdotool key --delay 80 Down Down Down Return  # its third command: "Буфер обмена"
wait_for '[ "$(shown_windows)" -le "$BEFORE" ]' 50 || fail "the menu stayed after the choice"
SPOTS=""
wait_for 'SPOTS=$(pictures); [ "$(printf "%s\n" "$SPOTS" | grep -c .)" = 3 ]' 100 &&
  pass "the panel lists three entries with the clipboard picture" || fail "pictures shown: [$SPOTS]"
read -r EX EY < <(printf '%s\n' "$SPOTS" | sed -n 2p)
if [ -n "${EX:-}" ]; then
  X xdotool mousemove --window "$WID" "$((EX + 40))" "$EY" click 1
  X xdotool key ctrl+s
  wait_for 'bytes_are "$DOC" "betaA\n"' 100 && pass "the second entry (the copy before the last) went in at the caret" ||
    fail "page.txt holds: $(od -c "$DOC" | head -n 2)"
fi

# ---- the user buffer: the line stored in slot 5 and inserted at its end ----------------------------
read -r WW WH < <(X xdotool getwindowgeometry --shell "$WID" | awk -F= '/^WIDTH=/{w=$2}/^HEIGHT=/{h=$2}END{print w, h}')
X xdotool mousemove --window "$WID" "$((WW / 2))" "$((WH / 3))" click 1  # into the document
X xdotool key ctrl+Home shift+End ctrl+alt+shift+5 End ctrl+alt+5 ctrl+s
wait_for 'bytes_are "$DOC" "betaAbetaA\n"' 100 && pass "Ctrl+Alt+Shift+5 stored the line and Ctrl+Alt+5 inserted it" ||
  fail "page.txt holds: $(od -c "$DOC" | head -n 2)"

# ---- a large text copied in the program: the question at exit ----------------------------------
LONG=$(printf 'long text %.0s' $(seq 1 60))
LONG=${LONG% }  # 599 characters: no trailing blank for the edit control to trim
# copy_here PREFIX: PREFIX typed at the caret and the long text pasted after it (copied by
# xclip), then that line copied in the program; true once the history has the copy.
copy_here() {
  local before
  copy "$LONG"
  X xdotool type "$1"
  X xdotool key ctrl+v
  before=$(history_files)
  wait_for '[ "$(date +%s)" -gt "$LAST_COPY" ]' 20
  X xdotool key shift+Home ctrl+c
  wait_for '[ "$(history_files)" -gt "$before" ]' 100 && captured
}
X xdotool key ctrl+End
copy_here "X" && pass "the program's own copy is in the history" || fail "the copy made in the program was not captured"
X xdotool key ctrl+s
wait_for 'grep -q "^Xlong text" "$DOC"' 100 || fail "the long text was not saved: $(head -c 80 "$DOC")"
# Yes, with a clipboard manager running: it keeps the text after the program has gone.
python3 "$E2E_HERE/x-clipboard-manager.py" >"$WORK/manager" 2>"$WORK/manager.err" &
APP_PIDS+=("$!")
wait_for 'grep -q "^ready" "$WORK/manager"' 100 || die "the clipboard manager did not start: $(cat "$WORK/manager.err")"
close_answering Cyrillic_de "Да"
wait_for 'grep -q "^saved" "$WORK/manager"' 50 && pass "Yes handed the text to the clipboard manager" ||
  fail "the manager says: $(cat "$WORK/manager")"
[ "$(X xclip -selection clipboard -o 2>/dev/null)" = "X$LONG" ] && pass "the text stays on the clipboard after the program" ||
  fail "the clipboard holds: $(X xclip -selection clipboard -o 2>&1 | head -c 80)"
[ "$(history_files)" = 0 ] && pass "the history files went at exit" || fail "left: $(ls "$HISTORY")"
grep -q '"5"="betaA"' "$REG" && pass "slot 5 is in the stored settings" ||
  fail "no slot 5 in the settings: $(grep -A3 UserBuffer "$REG")"

# ---- No: the text goes with the program -----------------------------------------------------------
start_main
# The start takes what the manager holds into the history; the next copy comes a second later.
wait_for '[ "$(history_files)" = 1 ]' 100 || fail "the start did not take the clipboard's text"
captured
focus "$WID"
X xdotool key ctrl+End Home
X xdotool type "Z"
wait_for '[ "$(date +%s)" -gt "$LAST_COPY" ]' 20
X xdotool key Home shift+End ctrl+c ctrl+s
wait_for '[ "$(history_files)" = 2 ]' 100 || fail "the copy made in the program was not captured"
wait_for 'grep -q "^ZXlong text" "$DOC"' 100 || fail "the document was not saved: $(head -c 80 "$DOC")"
close_answering Cyrillic_en "Нет"
[ -z "$(X xclip -selection clipboard -o 2>/dev/null)" ] && pass "after No nothing is left on the clipboard" ||
  fail "the clipboard holds: $(X xclip -selection clipboard -o 2>&1 | head -c 80)"
[ "$(grep -c '^saved' "$WORK/manager")" = 1 ] || fail "No handed the text to the manager: $(cat "$WORK/manager")"

# ---- no file at all: a copy made in "Документ 1" is the program's own too -------------------------
# The program notes that it is the active application from its start, not from the first
# file it opens: the large text copied in the untitled document is asked about at exit.
# A home of its own, so that no last working set opens page.txt again.
export XDG_CONFIG_HOME="$WORK/home2/.config" XDG_DATA_HOME="$WORK/home2/.local/share"
mkdir -p "$XDG_CONFIG_HOME/kelvora"
HISTORY="$XDG_DATA_HOME/kelvora/KLV_Main/KLV_Clpb"
start_main_window
copy_here "U" && pass "the copy made in the untitled document is in the history" ||
  fail "the copy made in the untitled document was not captured"
python3 "$E2E_HERE/x-close-window.py" "$WID" || fail "could not send the close request"
# First the untitled document's own question (not saved: No), then the large text's.
ASK=""
wait_for 'ASK=$(other_window); [ -n "$ASK" ]' 100 || die "closing asked nothing"
focus "$ASK"
russian_key Cyrillic_en
wait_for '! X xdotool getwindowname "$ASK" >/dev/null 2>&1' 50 || fail "the document's question stayed"
us_layout
ASK=""
wait_for 'ASK=$(other_window); [ -n "$ASK" ]' 100 && pass "closing asks about the large text copied in the untitled document" ||
  die "no question about the large text copied in the untitled document"
focus "$ASK"
russian_key Cyrillic_de
wait_for "! kill -0 $APP_PID 2>/dev/null" 100 || fail "the program still runs after Да"
us_layout
wait_for '[ "$(grep -c "^saved" "$WORK/manager")" = 2 ]' 50 && pass "Yes handed the untitled document's text to the manager" ||
  fail "the manager says: $(cat "$WORK/manager")"
[ "$(X xclip -selection clipboard -o 2>/dev/null)" = "U$LONG" ] && pass "the text stays on the clipboard after the program" ||
  fail "the clipboard holds: $(X xclip -selection clipboard -o 2>&1 | head -c 80)"

e2e_finish
