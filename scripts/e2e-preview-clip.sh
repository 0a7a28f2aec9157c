#!/usr/bin/env bash
# End-to-end test of the clipping of a document window's preview page (the browser helper's
# window embedded in ours) by another document window over part of it, on a virtual X
# display with a window manager.
#
#   scripts/e2e-preview-clip.sh path/to/kelvora
#
# F9 shows a page that is magenta all over. A new document window opens a cascade step
# below and right of the page's window and hides the page but for a strip at its left;
# dragged by its caption (found in the screen where the new window has it) over the page's
# lower right part, then its left part, it covers only that part: within the page's
# rectangle the pixels that are not magenta form one rectangle (the window over it) with
# no magenta inside and the rest is magenta, so the covered part shows our window (its
# white text area) and the uncovered part the page. Closed, the page shows whole again.
# Every wait is for a condition with a deadline. Exits 77 (skipped) when a tool or the
# helper is missing.
set -uo pipefail

KELVORA=$(realpath "${1:?usage: e2e-preview-clip.sh path/to/kelvora}")
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-preview-clip
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool python3 openbox xprop xwd
HELPER="$(dirname "$KELVORA")/kelvora-preview"
[ -x "$HELPER" ] || { echo "$E2E_NAME: $HELPER is not built (webkit2gtk-4.1 missing); skipped"; exit $SKIP; }

start_display
[ "$HAVE_WM" = 1 ] || die "no window manager: the windows' activation cannot be checked"
private_home
PIX="$E2E_HERE/xwd-pixels.py"
TEXT="$E2E_HERE/xwd-text.py"
MAGENTA=FF00FF

cat >"$WORK/site/page.html" <<'HTML'
<html><head><style>html,body{margin:0;height:100%;background:#ff00ff;overflow:hidden}</style></head><body></body></html>
HTML

snap() { X xwd -silent -root -out "$WORK/shot.xwd"; }
png() { [ -n "${KEEP_E2E:-}" ] && python3 "$PIX" png "$WORK/shot.xwd" "$WORK/$1.png"; return 0; }
magenta_pixels() { snap && python3 "$PIX" count "$WORK/shot.xwd" "${PAGE[@]}" $MAGENTA; }
# The part of the page covered, "X Y W H SHOWN" (see xwd-text.py covered), in COVER.
cover_of() { snap && COVER=($(python3 "$TEXT" covered "$WORK/shot.xwd" "${PAGE[@]}" $MAGENTA)); }
# partial_ok [MOST]: true when the page is covered in part: one rectangle of our window
# (its white text area in it), none of the page inside it, the page in all the rest, more
# than a twentieth of it covered and less than MOST twentieths (19 by default). Sets COVER,
# and PROBLEM to what is wrong otherwise.
partial_ok() {
  local area=$((PAGE[2] * PAGE[3])) most=${1:-19} covered white
  PROBLEM="nothing covers the page"
  cover_of || return 1
  covered=$((COVER[2] * COVER[3]))
  PROBLEM="${COVER[4]} page pixels show inside the window over it (${COVER[*]})"
  [ "${COVER[4]}" = 0 ] || return 1
  PROBLEM="not a part of the page is covered (${COVER[*]} of ${PAGE[*]})"
  ((covered > area / 20 && covered < area * most / 20)) || return 1
  # The bounding rectangle holds every pixel that is not the page, so the page's count
  # is the rest of the area exactly when the rest is all page.
  PROBLEM="the page does not fill the uncovered part"
  [ "$(python3 "$PIX" count "$WORK/shot.xwd" "${PAGE[@]}" $MAGENTA)" = $((area - covered)) ] || return 1
  # Read from the server itself: xwd shows the page's window, of another visual, whole.
  white=$(python3 "$E2E_HERE/x-region-count.py" "${COVER[@]:0:4}" FFFFFF)
  PROBLEM="the covered part does not show our window's text area ($white white pixels in ${COVER[*]})"
  ((white > covered / 5))
}
# check_partial WHAT NAME [MOST]: waits for partial_ok MOST, passes or fails with WHAT.
check_partial() {
  if wait_for "partial_ok ${3:-}" 100; then
    pass "$1: our window covers ${COVER[2]}x${COVER[3]} at ${COVER[0]},${COVER[1]} of the page ${PAGE[2]}x${PAGE[3]} at ${PAGE[0]},${PAGE[1]}; the rest shows the page"
  else
    png "$2"
    fail "$1: $PROBLEM"
  fi
}

start_main_window "$WORK/site/page.html"

# ---- the page shown whole --------------------------------------------------------------------------
X xdotool key F9
wait_idle "$APP_PID"
PAGE=()
wait_for 'snap && PAGE=($(python3 "$PIX" box "$WORK/shot.xwd" $MAGENTA)) && ((PAGE[2] > 200 && PAGE[3] > 150))' 100 ||
  die "F9 showed no magenta page"
# The engine may draw the page in parts on a busy machine: whole is one magenta rectangle,
# the same at two reads in a row (a part drawn first can be a rectangle too).
LAST_PAGE=""
page_whole() {
  local seen=$LAST_PAGE
  snap && PAGE=($(python3 "$PIX" box "$WORK/shot.xwd" $MAGENTA)) && LAST_PAGE="${PAGE[*]}" &&
    [ "$(python3 "$PIX" count "$WORK/shot.xwd" "${PAGE[@]}" $MAGENTA)" = $((PAGE[2] * PAGE[3])) ] &&
    [ "$seen" = "$LAST_PAGE" ]
}
wait_for page_whole 100 && pass "F9 showed the page whole: ${PAGE[2]}x${PAGE[3]} at ${PAGE[0]},${PAGE[1]}" ||
  fail "the page is not one magenta rectangle before anything covers it"
ALL=$((PAGE[2] * PAGE[3]))

# ---- a new document window over it, then dragged over a part of it ------------------------------------
# The page's window is active: its caption, above the address bar, has the active colour.
snap && ACTIVE=$(python3 "$PIX" pixel "$WORK/shot.xwd" $((PAGE[0] + 60)) $((PAGE[1] - 37)))
# "Новый", the toolbar's first button: the new window opens a caption and a frame below and
# right of the page's window, so it covers all of the page's height but a strip at its left
# (more than 19 twentieths of it).
X xdotool mousemove 25 59 click 1
wait_idle "$APP_PID"
check_partial "the new window, a cascade step from the page's" new 20
[ "${COVER[0]}" -gt "${PAGE[0]}" ] && [ "${COVER[1]}" = "${PAGE[1]}" ] &&
  [ $((COVER[0] + COVER[2])) = $((PAGE[0] + PAGE[2])) ] && [ "${COVER[3]}" = "${PAGE[3]}" ] &&
  pass "the page shows only left of the new window (${COVER[0]} of ${PAGE[0]}..$((PAGE[0] + PAGE[2])))" ||
  fail "the new window does not start right of the page's left edge and cover the rest (${COVER[*]}, page ${PAGE[*]})"
# The new window's caption: the first row of the active colour going down from the page
# window's caption (now inactive) in a column inside the new window.
CX=$((COVER[0] + 60)) CY=""
for ((y = PAGE[1] - 37; y < PAGE[1]; y++)); do
  [ "$(python3 "$PIX" pixel "$WORK/shot.xwd" $CX $y)" = "$ACTIVE" ] && { CY=$((y + 8)); break; }
done
[ -n "$CY" ] || die "no active caption (colour $ACTIVE) above the page at x $CX"
# drag DX DY: drags the new window by its caption, moved by the drags so far.
drag() {
  X xdotool mousemove "$CX" "$CY" mousedown 1
  X xdotool mousemove "$((CX + $1 / 4))" "$((CY + $2 / 4))"
  X xdotool mousemove "$((CX + $1))" "$((CY + $2))"
  X xdotool mousemove "$((CX + $1 + 1))" "$((CY + $2 + 1))"
  X xdotool mouseup 1
  CX=$((CX + $1 + 1)) CY=$((CY + $2 + 1))
  wait_idle "$APP_PID"
}
drag 150 110
check_partial "the window dragged over the page's lower right part" right
FIRST=("${COVER[@]}")
drag -250 -40
wait_for 'cover_of && [ "${COVER[0]}" != "${FIRST[0]}" ]' 100 || fail "the covered part did not follow the window"
check_partial "the window dragged over the page's left part" left
[ "${COVER[0]}" = "${PAGE[0]}" ] && [ "${FIRST[0]}" -gt "${PAGE[0]}" ] &&
  pass "the covered part moved from the right to the left edge of the page" ||
  fail "the covered part is not where the window went (${FIRST[*]} then ${COVER[*]}, page ${PAGE[*]})"

# ---- the window closed: the page whole again -------------------------------------------------------------
X xdotool key ctrl+F4
wait_idle "$APP_PID"
wait_for '[ "$(magenta_pixels)" = $ALL ]' 100 && pass "closing the window over the page shows it whole again" ||
  { png closed; fail "the page did not show whole again ($(magenta_pixels) of $ALL magenta pixels)"; }

X xdotool key F9
wait_idle "$APP_PID"
close_and_wait "$WID" "$APP_PID"
e2e_finish
