#!/usr/bin/env bash
# End-to-end test of the explorer combo box in the explorer demo (shell/), on a virtual X
# display with real X input and a window manager.
#
#   scripts/e2e-shell-combo.sh path/to/explorer_demo
#
# In a home folder of its own: a path typed into the box and Enter make it the box's
# folder, and the linked tree view and list view follow; Alt+Down opens the explorer
# drop-down and Escape closes it with the folder unchanged, as the button and a click
# elsewhere do; a typed folder with its "/"
# opens the auto-complete list, Down puts its first path into the edit and Enter goes
# there. Every wait is for a condition with a deadline. Exits 77 (skipped) when a tool it
# needs is missing.
set -uo pipefail

DEMO=${1:?usage: e2e-shell-combo.sh path/to/explorer_demo}
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-shell-combo
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool python3

# The namespace's home is the run's own: "~" and the desktop's Home name it.
export HOME="$WORK/home"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
mkdir -p "$HOME/a/b/c" "$HOME/a/d" "$HOME/e" "$XDG_DATA_HOME"
echo text >"$HOME/a/f1.txt"

start_display
KLV_BACKEND=x11 "$DEMO" --folder "$HOME" >"$WORK/out" 2>"$WORK/err" &
APP_PID=$!
APP_PIDS+=("$APP_PID")
wait_for 'grep -q "^edit " "$WORK/out"' 150 || die "the demo did not report its edit"
WID=$(wait_window "Explorer demo")
[ -n "$WID" ] || die "no visible demo window"
focus "$WID"

# The newest report of a kind.
latest() { grep "^$1" "$WORK/out" | tail -n 1; }

# ---- a typed path and Enter: the box's folder, and the linked views follow ------------------
read -r _ EX EY EW EH < <(latest "edit ")
X xdotool mousemove $((EX + EW / 2)) $((EY + EH / 2)) click --repeat 2 1
wait_idle "$APP_PID"
X xdotool key ctrl+a BackSpace
X xdotool type --delay 30 "$HOME/a/b"
X xdotool key Escape Return
wait_for '[ "$(latest "folder ")" = "folder $HOME/a/b" ]' 100 && pass "Enter made the typed path the box's folder" ||
  fail "box: '$(latest "folder ")', text '$(latest "text ")'"
wait_for '[ "$(latest "tree ")" = "tree $HOME/a/b" ]' 100 && pass "the linked tree view selected it" ||
  fail "tree view: '$(latest "tree ")'"
wait_for '[ "$(latest "list ")" = "list $HOME/a/b" ]' 100 && pass "the list view shows it" ||
  fail "list view: '$(latest "list ")'"

# ---- Alt+Down opens the explorer drop-down, Escape closes it ----------------------------------
X xdotool key alt+Down
wait_for '[ "$(latest "explorer ")" = "explorer shown" ]' 100 && pass "Alt+Down opened the explorer drop-down" ||
  fail "drop-down: '$(latest "explorer ")'"
X xdotool key Escape
wait_for '[ "$(latest "explorer ")" = "explorer hidden" ]' 100 && pass "Escape closed it" ||
  fail "drop-down after Escape: '$(latest "explorer ")'"
[ "$(latest "folder ")" = "folder $HOME/a/b" ] && pass "the box's folder stayed" || fail "box: '$(latest "folder ")'"

# ---- the button opens the explorer drop-down at the box's folder, a click elsewhere closes it ----
read -r _ BX BY < <(latest "button ")
X xdotool mousemove "$BX" "$BY" click 1
wait_for '[ "$(latest "explorer ")" = "explorer shown" ]' 100 && pass "the button opened the explorer drop-down" ||
  fail "drop-down after the button: '$(latest "explorer ")'"
X xdotool mousemove $((EX + 5)) $((EY + 300)) click 1
wait_for '[ "$(latest "explorer ")" = "explorer hidden" ]' 100 && pass "a click elsewhere closed it" ||
  fail "drop-down after a click outside: '$(latest "explorer ")'"
[ "$(latest "folder ")" = "folder $HOME/a/b" ] && pass "the box's folder stayed" || fail "box: '$(latest "folder ")'"
# The edit has the keyboard again.
wait_for '[ "$(latest "focus ")" = "focus TComboEdit" ]' 100 || fail "focus: '$(latest "focus ")'"

# ---- the auto-complete list: Down and Enter ----------------------------------------------------
if [ "$(latest "autocomplete")" = "autocomplete missing" ]; then
  note "this build has no auto-complete drop-down; its steps are left out"
else
  X xdotool key ctrl+a BackSpace
  X xdotool type --delay 30 "$HOME/a/d"
  wait_for '[ "$(latest "autocomplete ")" = "autocomplete shown 1" ]' 100 &&
    pass "typing opened the auto-complete list with the one matching path" ||
    fail "auto-complete: '$(latest "autocomplete ")' (text '$(latest "text ")')"
  X xdotool key Down
  wait_for '[ "$(latest "text ")" = "text $HOME/a/d" ]' 100 && pass "Down put the path into the edit" ||
    fail "edit: '$(latest "text ")'"
  X xdotool key Return
  wait_for '[ "$(latest "folder ")" = "folder $HOME/a/d" ]' 100 && pass "Enter went to the picked path" ||
    fail "box: '$(latest "folder ")'"
  wait_for '[ "$(latest "autocomplete ")" = "autocomplete hidden 0" ]' 100 || fail "the list stayed: '$(latest "autocomplete ")'"
  wait_for '[ "$(latest "tree ")" = "tree $HOME/a/d" ]' 100 && pass "the tree view followed" ||
    fail "tree view: '$(latest "tree ")'"
fi

close_and_wait "$WID" "$APP_PID"
e2e_finish
