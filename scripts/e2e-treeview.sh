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

SKIP=77
DEMO=${1:?usage: e2e-treeview.sh path/to/klv_folder_tree_demo [picture.png]}
PICTURE=${2:-}
HERE=$(cd "$(dirname "$0")" && pwd)
PIXELS="python3 $HERE/xwd-pixels.py"

for tool in Xvfb xdotool xwd python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "e2e-treeview: $tool is not installed; skipped (scripts/install-deps.sh installs it)"
    exit $SKIP
  fi
done
[ -x "$DEMO" ] || { echo "e2e-treeview: $DEMO is not an executable" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kelvora-e2e-tree.XXXXXX")
XVFB_PID=""
APP_PID=""
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  [ -n "$APP_PID" ] && wait "$APP_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && wait "$XVFB_PID" 2>/dev/null
  if [ -n "${KEEP_E2E:-}" ]; then echo "e2e-treeview: files kept in $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM

FAILED=0
fail() { echo "e2e-treeview: FAIL: $*" >&2; FAILED=1; }
pass() { echo "e2e-treeview: ok: $*"; }
die() {
  echo "e2e-treeview: FAIL: $*" >&2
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

# ---- the folders ------------------------------------------------------------------------
ROOT="$WORK/root"
mkdir -p "$ROOT/alpha/one" "$ROOT/alpha/two/deep" "$ROOT/beta"
for i in $(seq 100 139); do mkdir -p "$ROOT/gamma/g$i"; done

# ---- the display and the program --------------------------------------------------------
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB_PID=$!
wait_for '[ -s "$WORK/display" ]' 100 || die "Xvfb did not start: $(tail -n 5 "$WORK/xvfb.log")"
export DISPLAY=":$(head -n 1 "$WORK/display")"
unset XAUTHORITY

KLV_BACKEND=x11 "$DEMO" "$ROOT" >"$WORK/out" 2>"$WORK/err" &
APP_PID=$!
wait_for 'grep -q "^geometry " "$WORK/out"' 150 || die "the demo did not report its geometry"
WID=$(X xdotool search --sync --onlyvisible --name '^Kelvora Tree$' | head -n 1)
[ -n "$WID" ] || die "no visible window titled Kelvora Tree"
read -r CLIENT ROW INDENT < <(grep -m1 '^geometry ' "$WORK/out" |
  sed -E 's/^geometry client=([^ ]+) row=([0-9]+) indent=([0-9]+).*/\1 \2 \3/')
IFS=, read -r CL CT CR CB <<<"$CLIENT"
[ "$ROW" -gt 0 ] && [ "$CR" -gt "$CL" ] || die "bad geometry: $(grep -m1 '^geometry ' "$WORK/out")"
eval "$(X xdotool getwindowgeometry --shell "$WID")"  # X Y of the window
X xdotool windowfocus --sync "$WID" >/dev/null 2>&1 || X xdotool windowfocus "$WID"
sleep 0.3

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

# The focused row (level 2) is highlighted.
sleep 0.3
shot keys
HX=$((CL - X + 2 * INDENT + INDENT + 8)); HY=$((CT - Y + 3 * ROW + ROW / 2))
COLOUR=$($PIXELS pixel "$WORK/keys.xwd" "$HX" "$HY")
[ "$COLOUR" != "FFFFFF" ] && pass "the selected row is highlighted ($COLOUR)" || fail "the selected row is white"

# ---- End, "+" opens gamma with 40 folders, the wheel scrolls --------------------------------
X xdotool key End
wait_for 'last focus | grep -qx "focus gamma"' 50 || fail "after End: $(last focus)"
X xdotool key plus
wait_for 'last expanded | grep -qx "expanded gamma"' 50 && pass "+ opens gamma" || fail "after +: $(last expanded)"
OFFSET_BEFORE=$(last offset | awk '{print $2}')
X xdotool mousemove $((CL + 60)) $((CT + 40)) click 5 click 5
wait_for '[ "$(last offset | awk "{print \$2}")" != "$OFFSET_BEFORE" ]' 50 && pass "the wheel scrolls ($(last offset))" ||
  fail "the wheel did not scroll: $(last offset)"

sleep 0.3
shot final
if [ -n "$PICTURE" ]; then
  $PIXELS png "$WORK/final.xwd" "$PICTURE" && pass "picture saved to $PICTURE" || fail "could not write $PICTURE"
fi

# ---- closing ------------------------------------------------------------------------------
python3 "$HERE/x-close-window.py" "$WID" || kill "$APP_PID"
wait_for '! kill -0 "$APP_PID" 2>/dev/null' 50 || { kill "$APP_PID"; fail "the demo did not end when closed"; }
APP_PID=""
exit $FAILED
