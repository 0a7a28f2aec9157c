#!/usr/bin/env bash
# End-to-end test of the tree view on a virtual X display, with real X input.
#
#   scripts/e2e-treeview.sh path/to/klv_folder_tree_demo [picture.png]
#
# Makes a small folder tree, starts Xvfb and the folder tree demo on it, then: clicks a
# folder (focus), clicks its button (expands, the subfolders are read on demand), walks
# with Down and Right, opens a big folder with "+" and turns the wheel (scrolls); checks
# what the demo reports and the window's pixels (a selected row is highlighted), and
# saves one picture of the window. Exits 77 (skipped) when a tool it needs is missing.
# Everything it starts is stopped on exit.
set -uo pipefail

DEMO=${1:?usage: e2e-treeview.sh path/to/klv_folder_tree_demo [picture.png]}
PICTURE=${2:-}
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-treeview
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
PIXELS="python3 $E2E_HERE/xwd-pixels.py"
e2e_init Xvfb xdotool xwd python3
[ -x "$DEMO" ] || { echo "e2e-treeview: $DEMO is not an executable" >&2; exit 1; }

# ---- the folders ------------------------------------------------------------------------
ROOT="$WORK/root"
mkdir -p "$ROOT/alpha/one" "$ROOT/alpha/two/deep" "$ROOT/beta"
for i in $(seq 100 139); do mkdir -p "$ROOT/gamma/g$i"; done

# ---- the display and the program --------------------------------------------------------
# The demo's geometry report is in screen coordinates of a window placed where the demo
# asks, so no window manager moves it.
E2E_NO_WM=1 start_display

KLV_BACKEND=x11 "$DEMO" "$ROOT" >"$WORK/out" 2>"$WORK/err" &
APP_PID=$!
APP_PIDS+=("$APP_PID")
wait_for 'grep -q "^geometry " "$WORK/out"' 150 || die "the demo did not report its geometry"
WID=$(wait_window "Kelvora Tree")
[ -n "$WID" ] || die "no visible window titled Kelvora Tree"
read -r CLIENT ROW INDENT < <(grep -m1 '^geometry ' "$WORK/out" |
  sed -E 's/^geometry client=([^ ]+) row=([0-9]+) indent=([0-9]+).*/\1 \2 \3/')
IFS=, read -r CL CT CR CB <<<"$CLIENT"
[ "$ROW" -gt 0 ] && [ "$CR" -gt "$CL" ] || die "bad geometry: $(grep -m1 '^geometry ' "$WORK/out")"
eval "$(X xdotool getwindowgeometry --shell "$WID")"  # X Y of the window
focus "$WID"

row_y() { echo $((CT + $1 * ROW + ROW / 2)); }
last() { grep "^$1 " "$WORK/out" | tail -n 1; }
shot() { X xwd -silent -id "$WID" -out "$WORK/$1.xwd" || die "xwd could not capture the window"; }

# ---- a click on alpha's name focuses it; a click on its button opens it ------------------
X xdotool mousemove $((CL + INDENT + 20)) "$(row_y 0)" click 1
wait_for 'last focus | grep -qx "focus alpha"' 50 && pass "a click focuses alpha" || fail "focus after the click: $(last focus)"
X xdotool mousemove $((CL + INDENT / 2)) "$(row_y 0)" click 1
wait_for 'last expanded | grep -qx "expanded alpha"' 50 && pass "the button opens alpha" ||
  fail "alpha did not open: $(last expanded)"

# ---- keys: Down twice, Right opens two, Right enters it -----------------------------------
X xdotool key Down Down
wait_for 'last focus | grep -qx "focus alpha/two"' 50 && pass "Down walks the folders" || fail "after Down: $(last focus)"
X xdotool key Right
wait_for 'last expanded | grep -qx "expanded alpha/two"' 50 && pass "Right opens a folder" || fail "after Right: $(last expanded)"
X xdotool key Right
wait_for 'last focus | grep -qx "focus alpha/two/deep"' 50 && pass "Right enters it" || fail "after Right: $(last focus)"

# The focused row (level 2) is highlighted, once the window has been repainted.
HX=$((CL - X + 2 * INDENT + INDENT + 8)); HY=$((CT - Y + 3 * ROW + ROW / 2))
row_colour() { shot keys && $PIXELS pixel "$WORK/keys.xwd" "$HX" "$HY"; }
wait_for '[ "$(row_colour)" != "FFFFFF" ]' 50 && pass "the selected row is highlighted ($(row_colour))" ||
  fail "the selected row is white"

# ---- End, "+" opens gamma with 40 folders, the wheel scrolls --------------------------------
X xdotool key End
wait_for 'last focus | grep -qx "focus gamma"' 50 || fail "after End: $(last focus)"
X xdotool key plus
wait_for 'last expanded | grep -qx "expanded gamma"' 50 && pass "+ opens gamma" || fail "after +: $(last expanded)"
OFFSET_BEFORE=$(last offset | awk '{print $2}')
X xdotool mousemove $((CL + 60)) $((CT + 40)) click 5 click 5
wait_for '[ "$(last offset | awk "{print \$2}")" != "$OFFSET_BEFORE" ]' 50 && pass "the wheel scrolls ($(last offset))" ||
  fail "the wheel did not scroll: $(last offset)"

shot final
if [ -n "$PICTURE" ]; then
  $PIXELS png "$WORK/final.xwd" "$PICTURE" && pass "picture saved to $PICTURE" || fail "could not write $PICTURE"
fi

# ---- closing ------------------------------------------------------------------------------
python3 "$E2E_HERE/x-close-window.py" "$WID" || kill "$APP_PID"
wait_for '! kill -0 "$APP_PID" 2>/dev/null' 50 || { kill "$APP_PID"; fail "the demo did not end when closed"; }
e2e_finish
