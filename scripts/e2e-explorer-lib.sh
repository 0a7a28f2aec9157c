# The explorer pane's report in the end-to-end tests (sourced after e2e-lib.sh): its
# "vtexplorer" lines (the rows shown) and "vtexplorer-at" lines (where those in view are),
# read from $WORK/out, and clicks on a row.

# The rows of the last report, one per line ("  name" indented by level).
rows() { grep '^vtexplorer ' "$WORK/out" | tail -n 1 | sed 's/^vtexplorer //' | tr '|' '\n'; }
has_row() { rows | grep -qx -- "$1"; }
# Where the row NAME is in view ("x y"), empty when it is not.
row_at() {
  grep '^vtexplorer-at ' "$WORK/out" | tail -n 1 | sed 's/^vtexplorer-at //' | tr '|' '\n' |
    grep -m1 "^$1=" | sed -E 's/^.*=([0-9-]+),([0-9-]+)$/\1 \2/'
}
# click_row NAME [COUNT] [BUTTON]: clicks (COUNT times, with BUTTON: 1 left, 3 right) on the
# text of the row NAME, once it is in view.
click_row() {
  local name=$1 count=${2:-1} button=${3:-1} at
  wait_for '[ -n "$(row_at "$name")" ]' 30 || { fail "the row $name is not in view"; return 1; }
  at=$(row_at "$name")
  X xdotool mousemove ${at% *} ${at#* } click --repeat "$count" --delay 80 "$button"
}
