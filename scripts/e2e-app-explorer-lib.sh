# The program's explorer panel ("Проводник") read off the screen in the end-to-end tests
# (sourced after e2e-lib.sh, once start_main_window has set WID and APP_PID).
#
# The panel's tree is read off screen grabs of the maximized 1024x768 window: its rows stand
# 17 pixels apart from the top of the panel, and a row is shown when its band holds ink (the
# expander, the tree's lines, the icon and the name). Row K (from 0) is the band from
# ROW_TOP + 17 K, 14 pixels high, between the panel's edges.
TREE_LEFT=10 TREE_WIDTH=185 ROW_TOP=95
grab() { X xwd -silent -id "$WID" -out "$WORK/tree.xwd"; }
# One line per row shown, top to bottom: "X WIDTH SIGNATURE" of its last word (the name; the
# signature is its bitmap), read from the last grab in one go.
row_names() {
  xwd_python "$WORK/tree.xwd" $TREE_LEFT $ROW_TOP $TREE_WIDTH <<'PY'
import sys
img = xt.Pixels(xt.xp.XwdImage(sys.argv[2]))
left, top, width = map(int, sys.argv[3:6])
for k in range(27):
    found = xt.words(img, left, top + 17 * k, width, 14)
    if not found:
        break
    print(*found[-1])
PY
}
rows() { grab && row_names | awk '{ print $3 }'; }
row_count() { rows | wc -l; }
# row_point K: the middle of row K's name on the screen ("X Y"), from a fresh grab.
row_point() {
  local x w
  grab || return 1
  read -r x w _ < <(row_names | sed -n "$(($1 + 1))p")
  [ -n "$x" ] || { fail "row $1 is not shown"; return 1; }
  echo "$((x + w / 2)) $((ROW_TOP + 17 * $1 + 7))"
}
# click_row K [COUNT] [BUTTON]: clicks the name of row K (from 0), COUNT times, with BUTTON
# (1 left, 3 right).
click_row() {
  local at
  at=$(row_point "$1") || return 1
  X xdotool mousemove ${at% *} ${at#* } click --repeat "${2:-1}" --delay 80 "${3:-1}"
}

# open_row K ROWS: selects row K by a click and opens it with Right until ROWS rows show (a
# click that only made the window active, or came while the tree was being listed anew, is
# tried again); false when they never do.
open_row() {
  local try t
  for try in 1 2 3 4 5; do
    click_row "$1" || return 1
    wait_idle "$APP_PID"
    X xdotool key Right
    wait_idle "$APP_PID"
    for t in 1 2 3 4 5 6 7 8 9 10; do
      [ "$(row_count)" = "$2" ] && return 0
      e2e_pause 0.3
    done
  done
  return 1
}
# The explorer is the left panels' first tab.
show_explorer() {
  X xdotool mousemove 40 583 click 1
  wait_idle "$APP_PID"
}
