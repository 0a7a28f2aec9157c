#!/usr/bin/env bash
# End-to-end test of the command-bar menus on the X display: their window types and their
# drop shadows, without and with a compositing manager (xcompmgr), on a virtual display with
# a window manager (openbox).
#
#   scripts/e2e-bars-shadow.sh path/to/program
#
# In the Office11 style, the View menu opened from the menu bar is typed a drop-down menu, the editor's context
# menu (Shift+F10) a popup menu. Without a compositor a menu's shadow is 2 pixels of the
# button-shadow colour; once xcompmgr runs it is 4 pixels on windows with alpha, and the
# screen under it is the background darkened: a blend, neither black (alpha lost) nor the
# background itself (nothing drawn). Every wait is for a condition with a deadline. Exits
# 77 (skipped) when a tool it needs is missing, or when the program's View menu is the
# platform's own menu rather than a command-bar menu (nothing of this to check there).
set -uo pipefail

KELVORA=${1:?usage: e2e-bars-shadow.sh path/to/program}
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-bars-shadow
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool xprop xwininfo python3 openbox xcompmgr

BTNSHADOW=808080

# The shown override-redirect windows (menus, their shadow parts, hints), one a line:
# "id left top width height depth type" (type: the _NET_WM_WINDOW_TYPE atom, or none).
popups() {
  local id info type
  for id in $(X xwininfo -root -children 2>/dev/null | awk '$1 ~ /^0x/ { print $1 }'); do
    info=$(X xwininfo -id "$id" 2>/dev/null) || continue
    # (Matched by the shell: most of the root's children are the window manager's frames,
    # and a poll asks about every one.)
    [[ $info == *"Map State: IsViewable"* ]] || continue
    [[ $info == *"Override Redirect State: yes"* ]] || continue
    type=$(X xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | sed -n 's/.*= //p')
    awk -v id="$id" -v type="${type:-none}" '
      /Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
      /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } /^ *Depth:/ { d = $NF }
      END { print id, x, y, w, h, d, type }' <<<"$info"
  done
}
# The open menu: the one shown popup of some size (shadow parts are a few pixels thin).
menu_window() { popups | awk '$4 > 20 && $5 > 20' | tail -n 1; }
# The shadow part along the menu's right edge: "id left top width height depth type".
right_shadow() {
  local mx=$1 my=$2 mw=$3
  popups | awk -v r="$((mx + mw))" -v t="$my" '$2 == r && $3 > t && $4 <= 4'
}

px() { python3 "$E2E_HERE/xwd-pixels.py" pixel "$WORK/screen.xwd" "$1" "$2" | tr a-f A-F; }
# The screen as shown: Xvfb's frame buffer. (xwd -root will not do: under a compositing
# manager the server paints each window's own pixels into what it reads back, opaque.)
grab() { cp "$WORK/fb/Xvfb_screen0" "$WORK/screen.xwd" 2>/dev/null; }
# True when every channel of $1 (RRGGBB) is below that of $2.
darker() { python3 -c 'import sys; a, b = (bytes.fromhex(s) for s in sys.argv[1:3]); sys.exit(0 if all(x < y for x, y in zip(a, b)) else 1)' "$1" "$2"; }

mkdir -p "$WORK/fb"
E2E_XVFB_ARGS="-fbdir $WORK/fb"
start_display
[ "$HAVE_WM" = 1 ] || die "the menu checks need the window manager"
# An empty document: the editor behind the menus' shadows is of one colour.
: >"$WORK/doc.txt"
start_app "$WORK/out" "$WORK/err" "$WORK/doc.txt"
WID=$(wait_window "Kelvora.*")
[ -n "$WID" ] || die "no visible Kelvora window"
focus "$WID"
# Menus have shadows in the Office11 style: View > Style > Office11 (the "bars" report's
# style=4).
bars() { grep '^bars ' "$WORK/out" | tail -n 1; }
# The pointer away from where the menus open: an entry under it would take the selection
# from the keys as the menu appears.
X xdotool mousemove 0 0
X xdotool key alt+v
# From the first entry down to Style, Right opens it on its first entry, down to Office11.
X xdotool key Down Down Right Down Down Down Down Return
wait_for 'bars | grep -q " style=4"' 50 || die "View > Style > Office11: $(bars)"

# Opens the View menu by its access key; sets MENU ("id left top width height depth type").
open_view() {
  MENU=""
  focus "$WID"
  X xdotool key alt+v
  wait_for 'MENU=$(menu_window); [ -n "$MENU" ]' 50
}
close_menus() {
  X xdotool key Escape Escape
  wait_for '[ -z "$(menu_window)" ]' 50 || fail "a menu stayed open: $(popups | tr '\n' ';')"
}

# ---- without a compositor ------------------------------------------------------------------------
open_view || die "alt+v opened no menu"
read -r _ MX MY MW MH _ MTYPE <<<"$MENU"
SHADOW=$(right_shadow "$MX" "$MY" "$MW")
if [ -z "$SHADOW" ] && [ "$MTYPE" = _NET_WM_WINDOW_TYPE_POPUP_MENU ]; then
  echo "$E2E_NAME: View is the platform's own menu in this program (no command-bar menu, no shadow); skipped"
  exit $SKIP
fi
[ "$MTYPE" = _NET_WM_WINDOW_TYPE_DROPDOWN_MENU ] && pass "the View menu is a drop-down menu to the desktop" ||
  fail "View menu's window type: $MTYPE"
wait_for 'SHADOW=$(right_shadow "$MX" "$MY" "$MW"); [ -n "$SHADOW" ]' 50 ||
  die "no shadow beside the View menu: $(popups | tr '\n' ';')"
read -r _ SX SY SW SH SDEPTH _ <<<"$SHADOW"
[ "$SW" = 2 ] && pass "without a compositor the shadow is 2 pixels wide" || fail "shadow without a compositor: $SHADOW"
ROW=$((SY + SH / 2))
solid() {
  grab && [ "$(px "$SX" "$ROW")" = "$BTNSHADOW" ] && [ "$(px "$((SX + 1))" "$ROW")" = "$BTNSHADOW" ] &&
    [ "$(px "$((SX + 2))" "$ROW")" != "$BTNSHADOW" ]
}
wait_for solid 50 && pass "and it is 2 pixels of the button-shadow colour $BTNSHADOW" ||
  fail "shadow pixels without a compositor: $(px "$SX" "$ROW") $(px "$((SX + 1))" "$ROW") then $(px "$((SX + 2))" "$ROW")"
close_menus

# The editor's context menu, from the keyboard.
focus "$WID"
X xdotool key shift+F10
if wait_for 'CTX=$(menu_window); [ -n "$CTX" ]' 50; then
  [ "$(awk '{ print $7 }' <<<"$CTX")" = _NET_WM_WINDOW_TYPE_POPUP_MENU ] &&
    pass "the editor's context menu is a popup menu to the desktop" || fail "context menu's window: $CTX"
  close_menus
else
  fail "Shift+F10 opened no context menu"
fi

# ---- with xcompmgr -------------------------------------------------------------------------------
xcompmgr >"$WORK/xcompmgr.log" 2>&1 &
APP_PIDS+=("$!")
# The program asks for the compositor each time a menu opens: reopen until its shadow is
# the translucent one.
translucent() {
  open_view || return 1
  read -r _ MX MY MW MH _ _ <<<"$MENU"
  SHADOW=$(right_shadow "$MX" "$MY" "$MW")
  [ "$(awk '{ print $4 }' <<<"$SHADOW")" = 4 ] && return 0
  close_menus
  return 1
}
wait_for translucent 100 || die "no 4-pixel shadow once xcompmgr runs: $(popups | tr '\n' ';'); $(cat "$WORK/xcompmgr.log")"
read -r _ SX SY SW SH SDEPTH _ <<<"$SHADOW"
[ "$SDEPTH" = 32 ] && pass "under xcompmgr the shadow is 4 pixels on a window with alpha (depth 32)" ||
  fail "shadow window under xcompmgr: $SHADOW"
ROW=$((SY + SH / 2))
# Behind the shadow: the background as it shows a little further right.
blended() {
  grab || return 1
  BG=$(px "$((SX + SW + 3))" "$ROW")
  local i p
  for i in 0 1 2 3; do
    p=$(px "$((SX + i))" "$ROW")
    [ "$p" != 000000 ] && [ "$p" != "$BG" ] && darker "$p" "$BG" || return 1
  done
  # Darkest at the menu's edge, fading outwards.
  darker "$(px "$SX" "$ROW")" "$(px "$((SX + 3))" "$ROW")"
}
if wait_for blended 50; then
  pass "the 4-pixel shadow blends: $(px "$SX" "$ROW") $(px "$((SX + 1))" "$ROW") $(px "$((SX + 2))" "$ROW") $(px "$((SX + 3))" "$ROW") over $BG"
else
  python3 "$E2E_HERE/xwd-pixels.py" png "$WORK/screen.xwd" "$WORK/screen.png" 2>/dev/null
  fail "shadow pixels under xcompmgr: $(px "$SX" "$ROW") $(px "$((SX + 1))" "$ROW") $(px "$((SX + 2))" "$ROW") $(px "$((SX + 3))" "$ROW") over ${BG:-?} (screen: $WORK/screen.png)"
fi
close_menus

e2e_finish
