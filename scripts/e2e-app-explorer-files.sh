#!/usr/bin/env bash
# End-to-end test of files through the program's explorer panel ("Проводник") on a virtual X
# display with a window manager and real X input, in a private home:
#
#   scripts/e2e-app-explorer-files.sh path/to/kelvora
#
# The tree is read off the screen (scripts/e2e-app-explorer-lib.sh): Home opens on dst and
# proj, proj on four files. A file row dragged onto another program (scripts/x-dnd-target.py)
# gives it the file's URI, and its request to delete the dragged file is refused; another
# program (scripts/x-dnd-source.py) drags a file onto the folder row dst (copied there, the row
# shows); Ctrl+C puts a file on the clipboard for other programs (xclip reads
# x-special/gnome-copied-files and text/uri-list); a cut put there by xclip, pasted with Ctrl+V
# on dst, moves the file; a file row dragged with the right button onto dst asks with the drop
# menu, and "move here" moves it; Delete and a confirmation move a file to the Trash
# ($XDG_DATA_HOME/Trash/files, with its .trashinfo). Every wait is for a condition with a
# deadline. Exits 77 (skipped) when a tool is missing.
#
# In the same run, the shell menu of a row: a right click shows it (its items and separators
# read off the screen: open, cut and copy, link, delete and rename, properties) and Escape
# closes it; the menu key opens the selection's menu, whose "rename" starts the in-place editor
# (the typed name renames the file on disk), "properties" shows the properties dialog (Escape
# closes it), "open" hands the file to the desktop's opener (a stand-in xdg-open writes down
# what it got), and "copy", then a folder's "paste" (one item more in its menu), copy the file
# there.
set -uo pipefail

KELVORA=$(realpath "${1:?usage: e2e-app-explorer-files.sh path/to/kelvora}")
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-app-explorer-files
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool python3 openbox xprop xwd xclip

start_display
private_home
mkdir -p "$HOME/proj" "$HOME/dst" "$WORK/outside"
for f in copy cut del drag; do printf '%s\n' "$f" >"$HOME/proj/$f.txt"; done
printf 'from outside\n' >"$WORK/outside/in.txt"
# The desktop's opener, for the shell menu's "open": writes down what it is given.
mkdir -p "$WORK/opener"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s"\n' "$WORK/opened" >"$WORK/opener/xdg-open"
chmod +x "$WORK/opener/xdg-open"
export PATH="$WORK/opener:$PATH" LANG=C.UTF-8 LC_ALL='' LC_MESSAGES=''
start_main_window
# shellcheck source=e2e-app-explorer-lib.sh
. "$E2E_HERE/e2e-app-explorer-lib.sh"
uri_of() { python3 -c 'import sys, urllib.parse; print("file://" + urllib.parse.quote(sys.argv[1]))' "$1"; }

# The names' bitmaps as first read (row K's name, unselected), to tell which file a row shows.
declare -A SIG
learn() {
  local k name sigs
  mapfile -t sigs < <(rows)
  for k in "$@"; do
    name=${k#*=}
    SIG[$name]=${sigs[${k%%=*}]:-}
  done
}
# row_of NAME: the row (from 0) that shows NAME, from a fresh grab (empty when none).
row_of() {
  local sigs i
  mapfile -t sigs < <(rows)
  for i in "${!sigs[@]}"; do [ "${sigs[i]}" = "${SIG[$1]}" ] && { echo "$i"; return 0; }; done
}
# tree_has COUNT FOLDER:NAME...: COUNT rows show, NAME among the rows of FOLDER (dst's stand
# between dst and proj, proj's between proj and Computer). A folder read again by the change
# notifier lists what came last at its end, so the order within a folder is not checked.
tree_has() {
  local count=$1 k sigs i p=-1 at
  shift
  mapfile -t sigs < <(rows)
  [ "${#sigs[@]}" = "$count" ] || return 1
  for i in "${!sigs[@]}"; do [ "${sigs[i]}" = "${SIG[proj]}" ] && p=$i; done
  ((p > 2)) || return 1
  for k in "$@"; do
    at=-1
    for i in "${!sigs[@]}"; do [ "${sigs[i]}" = "${SIG[${k#*:}]}" ] && at=$i; done
    case ${k%%:*} in
      dst) ((at > 2 && at < p)) || return 1 ;;
      proj) ((at > p && at < count - 2)) || return 1 ;;
    esac
  done
}

# The shown popup menu's window (empty when none): a mapped override-redirect window taller than
# a hint, as menu_open finds it, asked of the server in one process (a poll of menu_open starts
# one for every window on the screen).
popup() {
  python3 - <<'PY'
import ctypes, ctypes.util
x = ctypes.CDLL(ctypes.util.find_library("X11"))
class Attrs(ctypes.Structure):
    _fields_ = [(n, ctypes.c_int) for n in ("x", "y", "width", "height", "border_width", "depth")] + [
        ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong), ("klass", ctypes.c_int), ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
        ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
        ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
        ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 4
x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
d = x.XOpenDisplay(None)
if d:
    root, parent, n = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_uint()
    kids = ctypes.POINTER(ctypes.c_ulong)()
    x.XQueryTree(d, x.XDefaultRootWindow(d), ctypes.byref(root), ctypes.byref(parent), ctypes.byref(kids), ctypes.byref(n))
    for i in reversed(range(n.value)):
        a = Attrs()
        if (x.XGetWindowAttributes(d, kids[i], ctypes.byref(a)) and a.map_state == 2 and a.override_redirect
                and a.width > 40 and a.height > 60):
            print(hex(kids[i]))
            break
PY
}
menu_shown() { [ -n "$(popup)" ]; }

show_explorer
wait_for '[ "$(row_count)" = 4 ]' 100 || die "the explorer shows $(row_count) rows"
# Home opens on dst and proj; proj on its four files. The rows:
#   0 Desktop  1 Home  2 dst  3 proj  4 copy.txt  5 cut.txt  6 del.txt  7 drag.txt  8 Computer  9 Trash
open_row 1 6 || die "after opening Home: $(row_count) rows"
wait_idle "$APP_PID"
open_row 3 10 && pass "proj opens on its four files" || die "after opening proj: $(row_count) rows"
wait_idle "$APP_PID"
learn 2=dst 4=copy.txt 5=cut.txt 6=del.txt 7=drag.txt

# ---- a file row dragged onto another program ------------------------------------------------
python3 "$E2E_HERE/x-dnd-target.py" 800 100 delete >"$WORK/target.out" 2>"$WORK/target.err" &
APP_PIDS+=("$!")
wait_for "grep -q '^ready' '$WORK/target.out'" 100 || die "the drop target did not start: $(cat "$WORK/target.err")"
read -r TL TT < <(grep -m1 '^ready' "$WORK/target.out" | cut -d' ' -f2-)
# The window manager puts it where it likes (over the tree): it is moved to the right, out of
# the tree's way.
TARGET=$(X xdotool mousemove $((TL + 100)) $((TT + 75)) getmouselocation --shell | sed -n 's/^WINDOW=//p')
X xdotool windowmove "$TARGET" 780 150
target_at() { X xdotool getwindowgeometry --shell "$TARGET" | awk -F= '/^X=/ { x = $2 } /^Y=/ { y = $2 } END { print x, y }'; }
wait_for 'read -r TL TT < <(target_at); [ "$TL" -ge 700 ]' 50 || die "the drop target stays at $TL,$TT"
AT=$(row_point 7)
drag_to ${AT% *} ${AT#* } $((TL + 100)) $((TT + 75)) "$WORK/target.out" "$TARGET"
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

# ---- a file dragged from another program onto a folder row ----------------------------------------
focus "$WID"
wait_idle "$APP_PID"
AT=$(row_point 2)
python3 "$E2E_HERE/x-dnd-source.py" "$WID" ${AT% *} ${AT#* } copy "$WORK/outside/in.txt" \
  >"$WORK/source.out" 2>"$WORK/source.err"
grep -q '^status accept=1' "$WORK/source.out" && pass "the folder row took the drag" ||
  fail "the drag was not taken: $(cat "$WORK/source.out" "$WORK/source.err")"
wait_for '[ -f "$HOME/dst/in.txt" ]' 50 && [ -f "$WORK/outside/in.txt" ] && pass "the dropped file was copied into dst" ||
  fail "dst holds: $(ls "$HOME/dst")"
# dst shows an expand button once the notifier has told the tree of the new file; opened, the rows:
#   0 Desktop  1 Home  2 dst  3 in.txt  4 proj  5 copy.txt  6 cut.txt  7 del.txt  8 drag.txt  9 Computer  10 Trash
open_row 2 11 && pass "its row shows in the tree" || fail "dst did not open on in.txt: $(row_count) rows"
wait_idle "$APP_PID"
learn 3=in.txt

# ---- Ctrl+C: the file on the clipboard for other programs ----------------------------------------
click_row 5 && wait_idle "$APP_PID" && X xdotool key ctrl+c
learn 4=proj
GNOME="copy
$(uri_of "$HOME/proj/copy.txt")"
wait_for '[ "$(X xclip -selection clipboard -t x-special/gnome-copied-files -o 2>/dev/null)" = "$GNOME" ]' 50 &&
  pass "Ctrl+C put the file on the clipboard as gnome-copied-files" ||
  fail "the clipboard holds: $(X xclip -selection clipboard -t x-special/gnome-copied-files -o 2>&1)"
wait_for '[ "$(X xclip -selection clipboard -t text/uri-list -o 2>/dev/null | tr -d "\r")" = "$(uri_of "$HOME/proj/copy.txt")" ]' 30 &&
  pass "and as text/uri-list" || fail "uri-list: $(X xclip -selection clipboard -t text/uri-list -o 2>&1)"

# ---- a cut from another program, pasted on a folder -------------------------------------------------
printf 'cut\n%s' "$(uri_of "$HOME/proj/cut.txt")" | X xclip -selection clipboard -t x-special/gnome-copied-files -i
focus "$WID"
click_row 2 && wait_idle "$APP_PID" && X xdotool key ctrl+v
wait_for '[ -f "$HOME/dst/cut.txt" ] && [ ! -f "$HOME/proj/cut.txt" ]' 50 && pass "Ctrl+V on dst moved the cut file" ||
  fail "the cut was not moved: dst holds $(ls "$HOME/dst"), proj $(ls "$HOME/proj")"
# The rows once the tree has read both folders again (a press on a row's old place would take
# another file): dst (2) on in.txt and cut.txt, proj on copy.txt, del.txt and drag.txt.
wait_for 'tree_has 11 dst:cut.txt dst:in.txt proj:copy.txt proj:del.txt proj:drag.txt' 50 &&
  pass "the tree shows cut.txt under dst" || fail "the tree does not show the move: $(row_count) rows"
wait_idle "$APP_PID"

# ---- a right-button drag inside the program: the drop menu, "move here" ----------------------------
FROM=$(row_point "$(row_of copy.txt)") TO=$(row_point 2)
X xdotool mousemove ${FROM% *} ${FROM#* } mousedown 3
X xdotool mousemove $((${FROM% *} + 12)) ${FROM#* }
X xdotool mousemove ${TO% *} $((${TO#* } + 2))
X xdotool mousemove ${TO% *} ${TO#* }
wait_idle "$APP_PID"
X xdotool mouseup 3
wait_idle "$APP_PID"
# The drop menu: "move here", its second item, by keys once the menu shows; each key once the
# program has handled the one before.
wait_for 'menu_shown' 50 || fail "no drop menu showed"
wait_idle "$APP_PID"
for key in Down Down Return; do
  X xdotool key $key
  wait_idle "$APP_PID"
done
wait_for '[ -f "$HOME/dst/copy.txt" ] && [ ! -f "$HOME/proj/copy.txt" ]' 50 &&
  pass "a right-button drop on dst asked, and \"move here\" moved the file" ||
  fail "the right-button drop did not move: dst holds $(ls "$HOME/dst"), proj $(ls "$HOME/proj")"
wait_for 'tree_has 11 dst:copy.txt dst:cut.txt dst:in.txt proj:del.txt proj:drag.txt' 50 &&
  pass "the tree shows copy.txt under dst" || fail "the tree does not show the move: $(row_count) rows"
wait_idle "$APP_PID"

# ---- Delete, confirmed: the file in the Trash ----------------------------------------------------
focus "$WID"
click_row "$(row_of del.txt)" && wait_idle "$APP_PID" && X xdotool key Delete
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
  wait_for 'tree_has 10 dst:cut.txt dst:in.txt' 50 && pass "its row goes" ||
    fail "del.txt stays: $(row_count) rows"
else
  fail "no question before the delete"
fi

# ---- the shell menu: the right button ------------------------------------------------------------
# proj holds drag.txt alone now: the row above Computer and Trash.
FILE_ROW=$(($(row_count) - 3))
# The shown menu's shape read off the screen: "i" an item (a band of text), "-" a separator (a
# line alone; the line just under a text is its underlined letter).
menu_shape() {
  local id w h
  id=$(popup)
  [ -n "$id" ] || return 1
  read -r w h < <(X xwininfo -id "$id" | awk '/^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print w, h }')
  X xwd -silent -id "$id" -out "$WORK/menu.xwd" || return 1
  python3 "$E2E_HERE/xwd-text.py" inkrows "$WORK/menu.xwd" 4 3 $((w - 8)) $((h - 6)) | awk -F- '
    $2 - $1 > 1 { printf "i"; last = $2; next }
    $1 - last > 2 { printf "-" }
    { last = $2 }
    END { print "" }'
}
FILE_MENU=i-ii-iii-i
focus "$WID"
wait_idle "$APP_PID"
click_row "$FILE_ROW" 1 3
wait_for 'menu_shown' 50 && pass "a right click shows the shell menu" || fail "no menu after a right click"
wait_idle "$APP_PID"
SHAPE=$(menu_shape)
[ "$SHAPE" = "$FILE_MENU" ] && pass "the file's menu: open, cut and copy, link, delete and rename, properties" ||
  fail "the file's menu has the shape $SHAPE"
X xdotool key Escape
wait_for '! menu_shown' 50 || die "the right button's menu stays after Escape"
wait_idle "$APP_PID"

# ---- the menu key: rename in place -----------------------------------------------------------
# menu_for ROW: the main window active and idle, a click on ROW (the tree takes the focus with
# it), then the menu key, until the menu shows. Without it the script ends here: the keys meant
# for the menu would go to a document.
menu_for() {
  focus "$WID"
  wait_idle "$APP_PID"
  click_row "$1" || die "row $1 is not shown"
  wait_idle "$APP_PID"
  X xdotool key Menu
  wait_for 'menu_shown' 50 || die "no menu for row $1"
  wait_idle "$APP_PID"
}
menu_for "$FILE_ROW"
pass "the menu key shows the selection's menu"
# From the bottom: properties, rename. The name is typed once the program has handled the
# menu's Return (the in-place editor made).
X xdotool key Up sleep 0.2 key Up sleep 0.2 key Return
wait_idle "$APP_PID"
X xdotool key ctrl+a type "r.txt"
wait_idle "$APP_PID"
X xdotool key Return
wait_for '[ -f "$HOME/proj/r.txt" ] && [ ! -f "$HOME/proj/drag.txt" ]' 50 && pass "the menu's rename renames drag.txt" ||
  fail "rename from the menu did not happen"
wait_idle "$APP_PID"

# ---- properties ------------------------------------------------------------------------------
menu_for "$FILE_ROW"
X xdotool key Up sleep 0.2 key Return
DIALOG=$(wait_window "r.txt - Properties")
[ -n "$DIALOG" ] && pass "properties shows the dialog" || fail "no properties dialog"
if [ -n "$DIALOG" ]; then
  focus "$DIALOG"
  X xdotool key Escape
  wait_for '[ -z "$(windows_named "r.txt - Properties")" ]' 50 && pass "Escape closes the dialog" ||
    fail "the dialog stays"
fi

# ---- open: the desktop's opener ---------------------------------------------------------------
menu_for "$FILE_ROW"
X xdotool key Down sleep 0.2 key Return
wait_for 'grep -qx "$HOME/proj/r.txt" "$WORK/opened" 2>/dev/null' 50 && pass "open hands r.txt to the desktop's opener" ||
  fail "the opener got: $(cat "$WORK/opened" 2>&1)"

# ---- copy, then paste into another folder ----------------------------------------------------
menu_for "$FILE_ROW"
X xdotool key Down sleep 0.2 key Down sleep 0.2 key Down sleep 0.2 key Return
wait_for '! menu_shown' 50 || die "the menu stays after its copy"
menu_for 2
SHAPE=$(menu_shape)
[ "$SHAPE" = "i-iii-iii-i" ] && pass "the folder's menu has paste after copy" || fail "the folder's menu has the shape $SHAPE"
X xdotool key Down sleep 0.2 key Down sleep 0.2 key Down sleep 0.2 key Down sleep 0.2 key Return
wait_for '[ -f "$HOME/dst/r.txt" ] && [ -f "$HOME/proj/r.txt" ]' 50 &&
  pass "the menu's copy and paste copy r.txt to another folder" || fail "r.txt was not copied to dst"

focus "$WID"
close_and_wait "$WID" "$APP_PID"
e2e_finish
