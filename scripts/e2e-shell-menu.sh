#!/usr/bin/env bash
# End-to-end test of the explorer pane's context menu ("Проводник") on a virtual X display
# with a window manager and real X input, in a temporary home.
#
#   scripts/e2e-shell-menu.sh path/to/kelvora
#
# A right click on a file shows the shell menu with our verbs (the program reports what a
# shown menu holds: "vtexplorer-menu" lines) and keeps the file selected; Escape closes it.
# The menu key opens the menu of the selection; its "rename" starts the in-place editor and
# the typed name renames the file on disk; "properties" shows our properties dialog, which
# Escape closes; "open" on a file opens it as a document; "copy" and a folder's "paste"
# copy it there. Every wait is for a condition with a deadline. Exits 77 (skipped) when a
# tool it needs is missing.
set -uo pipefail

KELVORA=${1:?usage: e2e-shell-menu.sh path/to/kelvora}
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-shell-menu
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool xprop python3

export HOME="$WORK/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
export LANG=C.UTF-8 LC_ALL='' LC_MESSAGES=''
mkdir -p "$HOME/Desktop" "$HOME/proj" "$HOME/zdest" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
printf 'XDG_DESKTOP_DIR="$HOME/Desktop"\n' >"$XDG_CONFIG_HOME/user-dirs.dirs"
printf '<p>a</p>\n' >"$HOME/proj/a.html"

# shellcheck source=e2e-explorer-lib.sh
. "$E2E_HERE/e2e-explorer-lib.sh"
menus() { grep -c '^vtexplorer-menu ' "$WORK/out"; }
FILE_MENU="open,-,cut,copy,-,link,delete,rename,-,properties"
# menu_key WHAT: the menu key, then waits until the explorer reports a new shell menu and
# that menu shows on the screen. Without both the script ends here: the keys meant for the
# menu would go to whatever has the focus (a document, which then asks to be saved).
menu_key() {
  local n
  n=$(menus)
  X xdotool key Menu
  wait_for '[ "$(menus)" -gt "$n" ] && menu_open' 50 || die "no menu for $1"
}
# menu_for ROW: the main window active and idle, a click on ROW (the tree takes the focus
# with it), then the menu key.
menu_for() {
  focus "$MAIN"
  wait_idle "$APP_PID"
  click_row "$1" || die "the row $1 is not in view: $(rows | tr '\n' '|')"
  wait_idle "$APP_PID"
  menu_key "$1"
}

start_display
start_app "$WORK/out" "$WORK/err" --explorer
MAIN=$(wait_window "Kelvora")
[ -n "$MAIN" ] || die "no Kelvora window"
focus "$MAIN"
wait_for 'has_row " Home"' 100 || die "the explorer did not show Home: $(rows | tr '\n' '|')"
click_row Home && X xdotool key Right
wait_for 'has_row "  proj"' 50 || die "Home did not open: $(rows | tr '\n' '|')"
click_row proj && X xdotool key Right
wait_for 'has_row "   a.html"' 50 || die "proj did not open: $(rows | tr '\n' '|')"

# ---- the right button ----------------------------------------------------------------------
N=$(menus)
click_row a.html 1 3
wait_for '[ "$(menus)" -gt "$N" ]' 50 && pass "a right click shows the shell menu" || fail "no menu after a right click"
[ "$(last_report vtexplorer-menu)" = "vtexplorer-menu $FILE_MENU" ] && pass "the file's menu holds our verbs" ||
  fail "the menu held: $(last_report vtexplorer-menu)"
X xdotool key Escape
wait_idle "$APP_PID"

# ---- the menu key: rename in place -----------------------------------------------------------
wait_for '! menu_open' 50 || die "the right button's menu stays after Escape"
menu_key a.html
pass "the menu key shows the selection's menu"
# From the bottom: properties, rename. The name is typed once the program has handled the
# menu's Return (the in-place editor made): a fixed pause can be too short on a busy machine.
X xdotool key Up sleep 0.2 key Up sleep 0.2 key Return
wait_idle "$APP_PID"
X xdotool key ctrl+a type "r.html"
wait_idle "$APP_PID"
X xdotool key Return
wait_for '[ -f "$HOME/proj/r.html" ] && [ ! -f "$HOME/proj/a.html" ]' 50 && pass "the menu's rename renames a.html" ||
  fail "rename from the menu did not happen"
wait_for 'has_row "   r.html"' 30 || fail "r.html is not shown: $(rows | tr '\n' '|')"

# ---- properties ------------------------------------------------------------------------------
menu_for r.html
X xdotool key Up sleep 0.2 key Return
DIALOG=$(wait_window "r.html - Properties")
[ -n "$DIALOG" ] && pass "properties shows the dialog" || fail "no properties dialog"
if [ -n "$DIALOG" ]; then
  focus "$DIALOG"
  X xdotool key Escape
  wait_for '[ -z "$(windows_named "r.html - Properties")" ]' 50 && pass "Escape closes the dialog" ||
    fail "the dialog stays"
fi

# ---- open ------------------------------------------------------------------------------------
# (Clicked again right after the dialog closes: a click from before the dialog is not the
# first half of a double click, which would open the file and take the focus.)
menu_for r.html
X xdotool key Down sleep 0.2 key Return
wait_for 'grep -q "^active .*r.html" "$WORK/out"' 50 && pass "open opens r.html as a document" ||
  fail "r.html was not opened: $(last_report active)"

# ---- copy, then paste into another folder ----------------------------------------------------
menu_for r.html
X xdotool key Down sleep 0.2 key Down sleep 0.2 key Down sleep 0.2 key Return
# A folder of its own name: "Desktop" is also the tree's root, whose menu has no paste.
wait_for '! menu_open' 50 || die "the menu stays after its copy"
menu_for zdest
[ "$(last_report vtexplorer-menu)" = "vtexplorer-menu open,-,cut,copy,paste,-,link,delete,rename,-,properties" ] ||
  fail "the folder's menu held: $(last_report vtexplorer-menu)"
X xdotool key Down sleep 0.2 key Down sleep 0.2 key Down sleep 0.2 key Down sleep 0.2 key Return
wait_for '[ -f "$HOME/zdest/r.html" ] && [ -f "$HOME/proj/r.html" ]' 50 &&
  pass "the menu's copy and paste copy r.html to another folder" || fail "r.html was not copied to zdest"

close_and_wait "$MAIN" "$APP_PID"
e2e_finish
