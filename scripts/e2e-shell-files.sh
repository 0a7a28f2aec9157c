#!/usr/bin/env bash
# End-to-end test of files through the explorer pane ("Проводник") on a virtual X display
# with a window manager and real X input, in a temporary home:
#
#   scripts/e2e-shell-files.sh path/to/kelvora
#
# Drags a file node onto another program (scripts/x-dnd-target.py: it gets the file's URI,
# and its request to delete the dragged file is refused); another program
# (scripts/x-dnd-source.py) drags a file onto a folder node (copied there, the row shows);
# Ctrl+C puts the file on the clipboard for other programs (xclip reads
# x-special/gnome-copied-files); a cut put there by xclip, pasted with Ctrl+V on a folder,
# moves the file; a file node dragged with the right button onto a folder node asks with
# the drop menu, and "move here" moves it; Delete and a confirmation move a file to the Trash
# ($XDG_DATA_HOME/Trash/files, with its .trashinfo). Every wait is for a condition with a
# deadline. Exits 77 (skipped) when a tool it needs is missing.
set -uo pipefail

KELVORA=${1:?usage: e2e-shell-files.sh path/to/kelvora}
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-shell-files
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool xprop xclip python3

# ---- the temporary home -------------------------------------------------------------------
export HOME="$WORK/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
mkdir -p "$HOME/Desktop" "$HOME/proj" "$HOME/dst" "$HOME/out" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
printf 'XDG_DESKTOP_DIR="$HOME/Desktop"\n' >"$XDG_CONFIG_HOME/user-dirs.dirs"
for f in drag copy cut del; do printf '%s\n' "$f" >"$HOME/proj/$f.txt"; done
printf 'from outside\n' >"$HOME/out/in.txt"

rows() { grep '^vtexplorer ' "$WORK/out" | tail -n 1 | sed 's/^vtexplorer //' | tr '|' '\n'; }
has_row() { rows | grep -qx -- "$1"; }
row_at() {
  grep '^vtexplorer-at ' "$WORK/out" | tail -n 1 | sed 's/^vtexplorer-at //' | tr '|' '\n' |
    grep -m1 "^$1=" | sed -E 's/^.*=([0-9-]+),([0-9-]+)$/\1 \2/'
}
# row_under NAME FOLDER: the row NAME is listed among the rows of FOLDER (a row of Home).
row_under() { rows | awk -v n="   $1" -v f="  $2" '/^  [^ ]/ { in_f = ($0 == f) } $0 == n && in_f { found = 1 } END { exit !found }'; }
# first_row: the name of the topmost row in view.
first_row() { grep '^vtexplorer-at ' "$WORK/out" | tail -n 1 | sed 's/^vtexplorer-at //' | cut -d'|' -f1 | cut -d= -f1; }
# reach_row NAME KEY: the pane shows a few rows only; from the topmost row in view, KEY
# (Up or Down) moves the focus until the row NAME is in view.
reach_row() {
  local name=$1 key=$2 n
  [ -n "$(row_at "$name")" ] && return 0
  click_row "$(first_row)"
  for n in $(seq 1 20); do
    X xdotool key "$key"
    wait_idle "$APP_PID"
    [ -n "$(row_at "$name")" ] && return 0
  done
  fail "the row $name did not come into view"
  return 1
}
click_row() {
  local name=$1 at
  wait_for '[ -n "$(row_at "$name")" ]' 30 || { fail "the row $name is not in view"; return 1; }
  at=$(row_at "$name")
  X xdotool mousemove ${at% *} ${at#* } click 1
}
# open_row NAME CHILD: opens the folder row NAME (a click, then Right) until its row CHILD
# shows; on a busy machine the first click can come before the moved window's rows are
# where the last report put them.
open_row() {
  local try
  for try in 1 2 3 4 5; do
    click_row "$1" || return 1
    wait_idle "$APP_PID"
    X xdotool key Right
    wait_idle "$APP_PID"
    wait_for "has_row '$2'" 20 && return 0
  done
  return 1
}
# drag_to X1 Y1 X2 Y2 OUT: a left-button drag, waiting for another program's answer (a
# "position" line in OUT) before the release.
positions() { grep -c '^position' "$1" 2>/dev/null; }
drag_to() {
  local seen
  X xdotool mousemove "$1" "$2" mousedown 1
  X xdotool mousemove $(($1 + 12)) "$2"
  X xdotool mousemove $((($1 + $3) / 2)) $((($2 + $4) / 2))
  X xdotool mousemove "$3" "$4"
  seen=$(positions "$5")
  X xdotool mousemove $(($3 + 3)) $(($4 + 3))
  wait_for "[ \"\$(positions '$5')\" -gt $seen ]" 100 || note "the target answered no position before the release"
  X xdotool mouseup 1
}
uri_of() { python3 -c 'import sys, urllib.parse; print("file://" + urllib.parse.quote(sys.argv[1]))' "$1"; }

start_display
start_app "$WORK/out" "$WORK/err" --explorer
MAIN=$(wait_window "Kelvora")
[ -n "$MAIN" ] || die "no Kelvora window"
focus "$MAIN"
wait_for 'has_row " Home"' 100 || die "the explorer did not show Home: $(rows | tr '\n' '|')"
# Room on the right of the screen for the other program's window: the rows move left.
X xdotool windowmove "$MAIN" 0 0
AT=""
wait_for 'AT=$(row_at Home); [ -n "$AT" ] && [ "${AT% *}" -lt 700 ]' 50 || die "the window did not move: Home at $AT"
open_row Home "  proj" || die "Home did not open: $(rows | tr '\n' '|')"
open_row proj "   drag.txt" && pass "proj opens" || die "proj did not open: $(rows | tr '\n' '|')"

# ---- a file node dragged onto another program -------------------------------------------------
python3 "$E2E_HERE/x-dnd-target.py" 800 100 delete >"$WORK/target.out" 2>"$WORK/target.err" &
APP_PIDS+=("$!")
wait_for "grep -q '^ready' '$WORK/target.out'" 100 || die "the drop target did not start: $(cat "$WORK/target.err")"
read -r TL TT < <(grep -m1 '^ready' "$WORK/target.out" | cut -d' ' -f2-)
wait_for '[ -n "$(row_at drag.txt)" ]' 30
AT=$(row_at drag.txt)
drag_to ${AT% *} ${AT#* } $((TL + 100)) $((TT + 75)) "$WORK/target.out"
if wait_for "grep -q '^uris ' '$WORK/target.out'" 100; then
  grep -qx "uris $(uri_of "$HOME/proj/drag.txt")" "$WORK/target.out" && pass "the other program got the file's URI" ||
    fail "it got $(grep '^uris' "$WORK/target.out")"
  grep -q '^types text/uri-list' "$WORK/target.out" && pass "the drag offered text/uri-list first" ||
    fail "offered: $(grep '^types' "$WORK/target.out")"
  wait_for "grep -q '^delete ' '$WORK/target.out'" 50
  grep -q '^delete refused' "$WORK/target.out" && [ -f "$HOME/proj/drag.txt" ] &&
    pass "its request to delete the dragged file was refused" || fail "delete: $(grep '^delete' "$WORK/target.out")"
else
  fail "no drop reached the other program: $(cat "$WORK/target.out" "$WORK/target.err")"
fi

# ---- a file dragged from another program onto a folder node -------------------------------------
focus "$MAIN"
reach_row dst Up
AT=$(row_at dst)
python3 "$E2E_HERE/x-dnd-source.py" "$MAIN" ${AT% *} ${AT#* } copy "$HOME/out/in.txt" \
  >"$WORK/source.out" 2>"$WORK/source.err"
grep -q '^status accept=1' "$WORK/source.out" && pass "the folder node took the drag" ||
  fail "the drag was not taken: $(cat "$WORK/source.out" "$WORK/source.err")"
wait_for '[ -f "$HOME/dst/in.txt" ]' 50 && [ -f "$HOME/out/in.txt" ] && pass "the dropped file was copied into dst" ||
  fail "dst holds: $(ls "$HOME/dst")"
# The folder shows an expand button once the notifier has told the tree of the new file.
for _ in 1 2 3 4 5; do
  reach_row dst Up && click_row dst && X xdotool key Right
  wait_idle "$APP_PID"
  sleep 0.5
  has_row "   in.txt" && break
done
has_row "   in.txt" && pass "its row shows in the tree" || fail "no row in.txt: $(rows | tr '\n' '|')"

# ---- Ctrl+C: the file on the clipboard for other programs ----------------------------------------
focus "$MAIN"
reach_row copy.txt Down && click_row copy.txt && X xdotool key ctrl+c
GNOME="copy
$(uri_of "$HOME/proj/copy.txt")"
wait_for '[ "$(X xclip -selection clipboard -t x-special/gnome-copied-files -o 2>/dev/null)" = "$GNOME" ]' 50 &&
  pass "Ctrl+C put the file on the clipboard as gnome-copied-files" ||
  fail "the clipboard holds: $(X xclip -selection clipboard -t x-special/gnome-copied-files -o 2>&1)"
wait_for '[ "$(X xclip -selection clipboard -t text/uri-list -o 2>/dev/null | tr -d "\r")" = "$(uri_of "$HOME/proj/copy.txt")" ]' 30 &&
  pass "and as text/uri-list" || fail "uri-list: $(X xclip -selection clipboard -t text/uri-list -o 2>&1)"

# ---- a cut from another program, pasted on a folder -------------------------------------------------
printf 'cut\n%s' "$(uri_of "$HOME/proj/cut.txt")" | X xclip -selection clipboard -t x-special/gnome-copied-files -i
focus "$MAIN"
reach_row dst Up && click_row dst && X xdotool key ctrl+v
wait_for '[ -f "$HOME/dst/cut.txt" ] && [ ! -f "$HOME/proj/cut.txt" ]' 50 && pass "Ctrl+V on dst moved the cut file" ||
  fail "the cut was not moved: dst holds $(ls "$HOME/dst"), proj $(ls "$HOME/proj")"

# ---- a right-button drag inside the program: the drop menu, "move here" ----------------------------
# The rows' places are read from the program's last report: the move above must have
# reached the tree first (its rows read again), else the press finds another row where
# copy.txt was (a run under load dragged proj itself).
wait_for 'row_under cut.txt dst && ! row_under cut.txt proj' 50 || note "the tree does not show cut.txt under dst"
wait_idle "$APP_PID"
focus "$MAIN"
# The file copied to the clipboard above, dragged onto dst a few rows above it.
reach_row dst Up
FROM=$(row_at copy.txt) TO=$(row_at dst)
if [ -n "$FROM" ] && [ -n "$TO" ]; then
  X xdotool mousemove ${FROM% *} ${FROM#* } mousedown 3
  X xdotool mousemove $((${FROM% *} + 12)) ${FROM#* }
  X xdotool mousemove ${TO% *} $((${TO#* } + 2))
  X xdotool mousemove ${TO% *} ${TO#* }
  wait_idle "$APP_PID"
  X xdotool mouseup 3
  wait_idle "$APP_PID"
  # The drop menu: "move here", its second item, by keys once the menu shows.
  # Each key waits until the program has handled the one before: a key that comes while
  # the menu is still being made can miss it on a busy machine (seen once).
  wait_for 'menu_open' 50 || fail "no drop menu showed"
  wait_idle "$APP_PID"
  for key in Down Down Return; do
    X xdotool key $key
    wait_idle "$APP_PID"
  done
  wait_for '[ -f "$HOME/dst/copy.txt" ] && [ ! -f "$HOME/proj/copy.txt" ]' 50 &&
    pass "a right-button drop on dst asked, and \"move here\" moved the file" ||
    fail "the right-button drop did not move: dst holds $(ls "$HOME/dst"), proj $(ls "$HOME/proj")"
else
  fail "copy.txt ($FROM) and dst ($TO) are not in view together"
fi

# ---- Delete, confirmed: the file in the Trash ----------------------------------------------------
# The move above changed proj: its rows are read again when the change is noticed. The
# click waits for that, so the rows are not rebuilt between the click and the key.
wait_for 'row_under copy.txt dst && ! row_under copy.txt proj' 50 || note "proj still lists copy.txt after the move"
wait_idle "$APP_PID"
focus "$MAIN"
reach_row del.txt Down && click_row del.txt && wait_idle "$APP_PID" && X xdotool key Delete
ASK=$(wait_window "Move to Trash")
if [ -n "$ASK" ]; then
  pass "Delete asks first"
  focus "$ASK"
  X xdotool key Return
  wait_for '[ -f "$XDG_DATA_HOME/Trash/files/del.txt" ] && [ -f "$XDG_DATA_HOME/Trash/info/del.txt.trashinfo" ]' 50 &&
    [ ! -f "$HOME/proj/del.txt" ] && pass "the file is in the Trash with its .trashinfo" ||
    fail "the Trash holds: $(ls -R "$XDG_DATA_HOME/Trash" 2>&1 | tr '\n' ' ')"
  grep -q "^Path=$HOME/proj/del.txt$" "$XDG_DATA_HOME/Trash/info/del.txt.trashinfo" 2>/dev/null &&
    pass "the .trashinfo names its place" || fail "trashinfo: $(cat "$XDG_DATA_HOME/Trash/info/del.txt.trashinfo" 2>&1)"
else
  fail "no question before the delete"
fi

focus "$MAIN"
close_and_wait "$MAIN" "$APP_PID"
e2e_finish
