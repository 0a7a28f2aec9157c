#!/usr/bin/env bash
# End-to-end test of the main window's dock panels, on a virtual X display with a window
# manager (openbox) and real X input.
#
#   scripts/e2e-app-docking.sh path/to/kelvora
#
# With a private home the program starts maximized with a document; the hint panel
# ("Подсказка") stands at the bottom. First the reference panel ("Справочники", a tree list)
# shown from "Вид" in front of it: its focused row's colours follow the focus, its scroll
# bar's thumb dragged down shows the last row, an entry found by typing goes into the
# document by a double click and by a drag (the saved bytes), and hidden again it leaves the
# hint panel in front. Shown again in front of it, the reference panel is hidden alone by the
# close button of their common caption, and "Вид" shows it again. Its caption dragged towards
# the right edge shows the
# place it would take on top of the document window; Esc in the middle of the drag changes
# nothing. Dragged to the right edge it docks there. Its pin button hides it at the edge: it
# stays out while the pointer is on it and slides back when the pointer leaves; pointing at its
# button on the edge slides it out, and its pin docks it again. Dropped onto the panels on the
# left it becomes one of their tabs; a click on another tab switches to that one. Dragged by its
# tab away from every zone it floats in a utility window transient for the main window; a double
# click on that window's caption docks it back. Floated again, it goes when the main window is
# minimized and comes back with it. Closed and started again, the program shows it floating
# where it was.
#
# The window is all one X window: what it shows is read from screen grabs (xwd) at places of
# the maximized 1024x768 window. Every wait is for a condition with a deadline. Exits 77
# (skipped) when a tool is missing.
set -uo pipefail

KELVORA=$(realpath "${1:?usage: e2e-app-docking.sh path/to/kelvora}")
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-app-docking
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool xprop xwd python3 openbox

start_display
[ "$HAVE_WM" = 1 ] || die "the floating window's checks need the window manager"
private_home
DOC="$WORK/site/page.html"
printf '<p>docking</p>\n' >"$DOC"

PIX="$E2E_HERE/xwd-pixels.py"
PY=$(python3 -c 'import sys; print(sys.executable)')
grab() { X xwd -silent -root -out "$WORK/screen.xwd"; }
dark_in() { grab && "$PY" "$PIX" darkcount "$WORK/screen.xwd" "$@"; }
colour_in() { grab && "$PY" "$PIX" count "$WORK/screen.xwd" "$@"; }

# Places in the maximized window (screen coordinates).
MDI_GREY=808080
WHITE=FFFFFF
HIGHLIGHT=0A246A                  # the selected row of a list
BOTTOM_CAPTION=(500 633)          # the bottom panels' caption bar
HINT_BOTTOM=(10 668 140 22)       # the hint panel's text at the bottom
HINT_LEFT=(10 115 140 25)         # its text as a tab of the left panels
HINT_RIGHT=(826 115 140 25)       # its text docked at the right edge
RIGHT_EDGE=(870 100 140 50)       # the documents' area at the right edge
RIGHT_PANEL=(830 300 150 300)     # low in the panel docked (or slid out) at the right edge
RIGHT_CAPTION=(900 81)            # the caption of the panel docked at the right
RIGHT_PIN=(993 81)                # its pin button
RIGHT_BUTTON=(1005 105)           # its button on the edge once hidden
SLID_PIN=(965 81)                 # the pin of the panel slid out over the documents
FRAME=(815 100 10 300)            # where a drag to the right edge draws its frame, over the document
LEFT_ROW1=(28 95 150 14)          # the first row of "Активные окна"
TAB_FIRST=(50 703)                # the left panels' tabs once the hint panel is one of them
TAB_HINT=(123 703)
AWAY=(600 350)                    # the middle of the documents' area, no dock zone
ALL=$((RIGHT_PANEL[2] * RIGHT_PANEL[3]))

# A drag with the left button: press at (X1,Y1), move in steps to (X2,Y2); released one pixel
# further unless told to hold.
drag() {
  local x1=$1 y1=$2 x2=$3 y2=$4 hold=${5:-} i
  X xdotool mousemove "$x1" "$y1" mousedown 1
  for i in 1 2 3 4 5 6 7 8; do
    X xdotool mousemove "$((x1 + (x2 - x1) * i / 8))" "$((y1 + (y2 - y1) * i / 8))"
    e2e_pause 0.05
  done
  [ -n "$hold" ] && return
  wait_idle "$APP_PID"
  X xdotool mousemove "$x2" "$((y2 + 1))" mouseup 1
}
hint_at() { local r=$1[@]; [ "$(dark_in "${!r}")" -gt 50 ]; }
right_grey() { [ "$(colour_in "${RIGHT_EDGE[@]}" $MDI_GREY)" -gt 5000 ]; }
floating() { window_titled "Подсказка"; }

start_main_window "$DOC"
wait_for '[ "$(X xdotool getwindowgeometry --shell "$WID" | grep -c "^WIDTH=1024")" = 1 ]' 50 ||
  note "the first start is not maximized"
wait_for 'hint_at HINT_BOTTOM && right_grey' 100 && pass "the hint panel starts at the bottom" ||
  die "the hint panel is not at the bottom: $(dark_in "${HINT_BOTTOM[@]}") dark pixels"

# ---- the reference panel, a tree list, as a tab of the bottom panels -----------------------------
# "Вид" > "Справочники" shows it in front of the hint panel. The focused row takes the highlight
# colour while the tree has the focus and loses it when the document takes it back; expanded
# whole (its popup's "Развернуть все"), its scroll bar's thumb dragged past the bottom shows the
# last row; typing "strre" finds "strrev()", which a double click puts at the document's caret
# (between the brackets), and the same row dragged onto the document goes in there too: the
# saved bytes show both. Hidden again from "Вид", the hint panel is in front as before.
# A shorter wait for the program to be idle here: this part waits for it a score of times.
E2E_IDLE_MS=300
VIEW_CAPTION=(153 34)
VIEW_MANUALS=(200 170)            # "Справочники", the seventh entry of "Вид"
REF_ROWS=(30 645 960 64)          # the tree's four rows
REF_ROW1=(60 652)                 # the middle of its first row
REF_ROW1_BAND=(30 645 960 15)
REF_THUMB=(1008 665)              # its scroll bar's thumb at the top of the track
REF_DOWN=(1008 703)               # the scroll bar's down arrow
EXPAND_ALL=(90 664)               # "Развернуть все", the first entry of the popup below the row
DOC_TEXT=(500 150)                # in the document's text
ref_same() { grab && "$PY" "$PIX" same "$1" "$WORK/screen.xwd" "${REF_ROWS[@]}" >/dev/null; }
view_manuals() {
  focus "$WID"
  X xdotool mousemove "${VIEW_CAPTION[@]}" click 1
  wait_for menu_open 50 || fail "a click on \"Вид\" opened no menu"
  wait_idle "$APP_PID"
  X xdotool mousemove "${VIEW_MANUALS[@]}" click 1
  wait_idle "$APP_PID"
}
grab
cp "$WORK/screen.xwd" "$WORK/hint.xwd"
view_manuals
wait_for '! ref_same "$WORK/hint.xwd" && [ "$(dark_in "${REF_ROWS[@]}")" -gt 200 ]' 50 &&
  pass "\"Вид\" > \"Справочники\" showed the reference tree in front of the hint panel" ||
  fail "no reference tree at the bottom: $(dark_in "${REF_ROWS[@]}") dark pixels"
X xdotool mousemove "${REF_ROW1[@]}" click 1
wait_for '[ "$(colour_in "${REF_ROW1_BAND[@]}" $HIGHLIGHT)" -gt 1000 ]' 50 &&
  pass "the clicked row of the focused tree shows the highlight colour" ||
  fail "the clicked row: $(colour_in "${REF_ROW1_BAND[@]}" $HIGHLIGHT) pixels of the highlight colour"
X xdotool mousemove "${DOC_TEXT[@]}" click 1
X xdotool key ctrl+End
wait_for '[ "$(colour_in "${REF_ROW1_BAND[@]}" $HIGHLIGHT)" -lt 10 ]' 50 &&
  pass "with the focus back in the document the row loses the highlight colour" ||
  fail "the row with the document focused: $(colour_in "${REF_ROW1_BAND[@]}" $HIGHLIGHT) pixels of the highlight colour"
wait_idle "$APP_PID"
grab
cp "$WORK/screen.xwd" "$WORK/roots.xwd"
X xdotool mousemove "${REF_ROW1[@]}" click 3
wait_idle "$APP_PID"
X xdotool mousemove "${EXPAND_ALL[@]}" click 1
wait_for '! menu_open && ! ref_same "$WORK/roots.xwd"' 50 || fail "\"Развернуть все\" changed nothing"
wait_idle "$APP_PID"
grab
cp "$WORK/screen.xwd" "$WORK/top.xwd"
X xdotool mousemove "${REF_THUMB[@]}" mousedown 1
X xdotool mousemove "${REF_THUMB[0]}" 690
X xdotool mousemove "${REF_THUMB[0]}" 760
wait_idle "$APP_PID"
X xdotool mouseup 1
wait_idle "$APP_PID"
grab
cp "$WORK/screen.xwd" "$WORK/end.xwd"
X xdotool mousemove "${REF_DOWN[@]}" click 1
wait_idle "$APP_PID"
! ref_same "$WORK/top.xwd" && ref_same "$WORK/end.xwd" &&
  pass "the thumb dragged to the bottom shows the last row (its down arrow scrolls no further)" ||
  fail "after the thumb's drag the tree still scrolls down (or never moved)"
X xdotool mousemove "${REF_ROW1[@]}" click 1
X xdotool key Home
wait_idle "$APP_PID"
X xdotool type --delay 60 strre
wait_idle "$APP_PID"
ROW=""
grab && ROW=$("$PY" "$PIX" spots "$WORK/screen.xwd" $HIGHLIGHT | awk '$2 > 645 && $2 < 710 { print $2 }' | tail -n 1)
if [ -n "$ROW" ]; then
  X xdotool mousemove 120 "$ROW" click --repeat 2 --delay 80 1
  wait_idle "$APP_PID"
  X xdotool mousemove 120 "$ROW" mousedown 1
  X xdotool mousemove 140 "$ROW"
  X xdotool mousemove 300 400
  X xdotool mousemove "${DOC_TEXT[@]}"
  wait_idle "$APP_PID"
  X xdotool mousemove "${DOC_TEXT[0]}" $((DOC_TEXT[1] + 1)) mouseup 1
  wait_idle "$APP_PID"
  X xdotool key ctrl+s
  wait_for '[ "$(od -An -c "$DOC")" = "$(printf "<p>docking</p>\nstrrev(strrev())" | od -An -c)" ]' 50 &&
    pass "\"strre\" typed found strrev(); a double click and a drag onto the document put it at the caret (saved bytes)" ||
    fail "the saved document: $(od -An -c "$DOC" | tr -s ' \n' ' ')"
else
  fail "after typing \"strre\" no row of the tree is highlighted"
fi
view_manuals
wait_for 'hint_at HINT_BOTTOM' 50 && pass "\"Справочники\" hidden again from \"Вид\": the hint panel is in front" ||
  fail "the hint panel is not in front after hiding the reference tree"
E2E_IDLE_MS=500

# ---- the close button of the bottom panels' caption hides the panel in front only ----------------
# "Вид" > "Справочники" puts the reference panel in front of the hint panel: two tabs of one
# group under one caption. The close button at the caption's right end hides the reference
# panel alone and the hint panel is in front again; "Вид" > "Справочники" (its check cleared)
# shows it again, and a second time hides it.
BOTTOM_CLOSE=(1007 633)           # the close button of the bottom panels' caption
BOTTOM_BAR=(600 628 300 10)       # the caption bar right of its text
wait_idle "$APP_PID"
grab
cp "$WORK/screen.xwd" "$WORK/hintnow.xwd"
view_manuals
wait_for '! ref_same "$WORK/hintnow.xwd"' 50 || fail "\"Вид\" > \"Справочники\" showed no reference tree"
wait_idle "$APP_PID"
X xdotool mousemove "${BOTTOM_CLOSE[@]}"
wait_idle "$APP_PID"
X xdotool click 1
X xdotool mousemove "${AWAY[@]}"
wait_idle "$APP_PID"
wait_for 'ref_same "$WORK/hintnow.xwd" && [ "$(colour_in "${BOTTOM_BAR[@]}" $MDI_GREY)" -lt 10 ]' 50 &&
  pass "the bottom caption's close button hid the reference panel in front; the hint panel stays" ||
  fail "after the close button: rows like the hint panel's $(ref_same "$WORK/hintnow.xwd" && echo yes || echo no), grey in the caption bar $(colour_in "${BOTTOM_BAR[@]}" $MDI_GREY)"
view_manuals
wait_for '! ref_same "$WORK/hintnow.xwd" && [ "$(dark_in "${REF_ROWS[@]}")" -gt 200 ]' 50 &&
  pass "\"Вид\" > \"Справочники\" showed the closed reference panel again" ||
  fail "after the close button \"Вид\" > \"Справочники\" did not show the reference panel"
view_manuals
wait_for 'ref_same "$WORK/hintnow.xwd" && hint_at HINT_BOTTOM' 50 ||
  fail "\"Справочники\" hidden again: the hint panel is not in front"

# ---- Esc in the middle of a drag changes nothing; the place is drawn on top --------------------
grab
cp "$WORK/screen.xwd" "$WORK/before.xwd"
drag "${BOTTOM_CAPTION[@]}" 1015 350 hold
wait_for 'grab && ! "$PY" "$PIX" same "$WORK/before.xwd" "$WORK/screen.xwd" "${FRAME[@]}" >/dev/null' 50 &&
  pass "the drag showed the place it would take, over the document window" ||
  fail "no frame drawn over the document window during the drag"
X xdotool key Escape
X xdotool mouseup 1
wait_idle "$APP_PID"
hint_at HINT_BOTTOM && right_grey && grab && "$PY" "$PIX" same "$WORK/before.xwd" "$WORK/screen.xwd" "${FRAME[@]}" >/dev/null &&
  pass "Esc in the middle of a drag changed nothing" ||
  fail "after Esc: hint text at the bottom $(dark_in "${HINT_BOTTOM[@]}"), right edge grey $(colour_in "${RIGHT_EDGE[@]}" $MDI_GREY)"

# ---- to the right edge ------------------------------------------------------------------------
drag "${BOTTOM_CAPTION[@]}" 1015 350
wait_for 'hint_at HINT_RIGHT && ! right_grey && ! hint_at HINT_BOTTOM' 50 && pass "dragged to the right edge" ||
  fail "after the drag to the right edge: hint text there $(dark_in "${HINT_RIGHT[@]}")"

# ---- pinned to its edge: out while the pointer is on it, back when it leaves -------------------
# The pointer rests on the pin before the click: the caption's buttons are drawn hot first.
wait_idle "$APP_PID"
X xdotool mousemove "${RIGHT_PIN[@]}"
wait_idle "$APP_PID"
X xdotool click 1
wait_idle "$APP_PID"
X xdotool mousemove 400 300
wait_for '[ "$(colour_in "${RIGHT_PANEL[@]}" $MDI_GREY)" = $ALL ]' 50 &&
  pass "the pin button hid the panel; it slid back when the pointer left it" ||
  fail "after the pin button the panel still shows: $(colour_in "${RIGHT_PANEL[@]}" $MDI_GREY) grey pixels"
X xdotool mousemove "${RIGHT_BUTTON[@]}"
wait_for '[ "$(colour_in "${RIGHT_PANEL[@]}" $WHITE)" -gt $((ALL * 9 / 10)) ]' 50 &&
  pass "pointing at its button on the edge slid it out" || fail "it did not slide out over its button"
wait_idle "$APP_PID"
X xdotool mousemove "${SLID_PIN[@]}"
wait_idle "$APP_PID"
X xdotool click 1
X xdotool mousemove 400 300
wait_idle "$APP_PID"
wait_for '[ "$(colour_in "${RIGHT_PANEL[@]}" $WHITE)" -gt $((ALL * 9 / 10)) ] && hint_at HINT_RIGHT' 50 &&
  pass "unpinned, it is docked at the right edge again" ||
  fail "after unpinning: $(colour_in "${RIGHT_PANEL[@]}" $WHITE) white pixels at the right"

# ---- onto the panels on the left: a new tab; a click on another tab switches -------------------
drag "${RIGHT_CAPTION[@]}" 100 640
wait_for 'hint_at HINT_LEFT && right_grey' 50 && pass "dropped onto the left panels as a tab" ||
  fail "after the drop onto the panels: hint text at the left $(dark_in "${HINT_LEFT[@]}"), right edge grey $(colour_in "${RIGHT_EDGE[@]}" $MDI_GREY)"
wait_idle "$APP_PID"
X xdotool mousemove "${TAB_FIRST[@]}" click 1
wait_for '! hint_at HINT_LEFT && [ "$(colour_in "${LEFT_ROW1[@]}" $HIGHLIGHT)" -gt 100 ]' 50 &&
  pass "a click on another tab switched to it" || fail "after the tab click the hint panel still shows"

# ---- away from every zone: a floating utility window, transient for the main window -----------
wait_idle "$APP_PID"
drag "${TAB_HINT[@]}" "${AWAY[@]}"
FLOAT=""
if wait_for 'FLOAT=$(floating); [ -n "$FLOAT" ]' 50; then
  pass "dropped away from every zone: floating"
  X xprop -id "$FLOAT" _NET_WM_WINDOW_TYPE | grep -q UTILITY && pass "the floating window is a utility window" ||
    fail "floating window type: $(X xprop -id "$FLOAT" _NET_WM_WINDOW_TYPE)"
  X xprop -id "$FLOAT" WM_TRANSIENT_FOR | grep -qi "$(printf '0x%x' "$WID")" && pass "transient for the main window" ||
    fail "the floating window is transient for $(X xprop -id "$FLOAT" WM_TRANSIENT_FOR)"
else
  die "no floating window titled with the panel's caption"
fi

# ---- a double click on its caption docks it back --------------------------------------------
wait_idle "$APP_PID"
eval "$(X xdotool getwindowgeometry --shell "$FLOAT")"
X xdotool mousemove "$((X + 30))" "$((Y + 10))" click --repeat 2 --delay 80 1
wait_for '[ -z "$(floating)" ] && hint_at HINT_LEFT' 50 && pass "a double click on the caption docked it back" ||
  fail "after the double click: floating $(floating), hint text at the left $(dark_in "${HINT_LEFT[@]}")"

# ---- minimize and restore: the floating window goes and comes with the main window --------------
wait_idle "$APP_PID"
drag "${TAB_HINT[@]}" "${AWAY[@]}"
FLOAT=""
wait_for 'FLOAT=$(floating); [ -n "$FLOAT" ]' 50 || die "not floating again"
wait_idle "$APP_PID"
X xdotool windowminimize "$WID"
wait_for '[ -z "$(floating)" ]' 50 && pass "minimizing the main window hid the floating window" ||
  fail "the floating window stayed with the main window minimized"
X xdotool windowactivate "$WID" 2>/dev/null || X xdotool windowmap "$WID"
wait_for 'FLOAT=$(floating); [ -n "$FLOAT" ]' 50 && pass "restoring it showed the floating window again" ||
  fail "the floating window did not come back"

# ---- close, start again: the same arrangement --------------------------------------------------
wait_idle "$APP_PID"
eval "$(X xdotool getwindowgeometry --shell "$FLOAT")"
FLOAT_AT="$X $Y"
focus "$WID"
close_and_wait "$WID" "$APP_PID"
# The stored layout: a floating site, shown, where the window was, holding the hint panel.
REG="$XDG_CONFIG_HOME/kelvora/HKEY_CURRENT_USER.reg"
STORED=$("$PY" - "$REG" <<'PY'
import re, sys
sections, name = {}, None
for line in open(sys.argv[1], encoding="utf-8"):
    line = line.rstrip("\n")
    m = re.match(r"\[.*\\Layout\\(\d+)\]$", line)
    if line.startswith("["):
        name = m.group(1) if m else None
        if name:
            sections.setdefault(name, {})
    elif name and "=" in line:
        k, v = line.split("=", 1)
        sections[name][k.strip('"')] = v.strip('"')
hint = [n for n, v in sections.items() if v.get("Name") == "dpDescriptionHint"]
for v in sections.values():
    if v.get("ClassName") == "TkdFloatDockSite" and hint and v.get("Children0") == hint[0]:
        print(int(v["FloatLeft"].split(":")[1], 16), int(v["FloatTop"].split(":")[1], 16), v.get("Visible"))
PY
)
[ "$STORED" = "$FLOAT_AT 1" ] &&
  pass "the stored layout keeps the hint panel floating, shown, at $FLOAT_AT" ||
  fail "the stored floating site of the hint panel: ${STORED:-none} (left top shown), the window was at $FLOAT_AT"
start_main_window "$DOC"
wait_idle "$APP_PID"
# (The program is idle: what it shows at its start is up.)
if E2E_MIN_WAIT=10 wait_for 'FLOAT=$(floating); [ -n "$FLOAT" ]' 30; then
  eval "$(X xdotool getwindowgeometry --shell "$FLOAT")"
  [ "$X $Y" = "$FLOAT_AT" ] && ! hint_at HINT_LEFT && ! hint_at HINT_BOTTOM && right_grey &&
    pass "the restart shows the same arrangement: the hint panel floating where it was" ||
    fail "after the restart the hint panel floats at $X $Y, was $FLOAT_AT"
else
  fail "the restart does not show the floating hint panel its stored layout holds"
fi
focus "$WID"
wait_idle "$APP_PID"
close_and_wait "$WID" "$APP_PID"
e2e_finish
