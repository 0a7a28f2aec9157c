# What the end-to-end scripts of the tree drag demo share (sourced after e2e-lib.sh, with
# DEMO naming the demo program): starting a demo program, reading its tree's geometry and
# its nodes from its reports.

start_demo() {  # NAME LEFT TOP WORD...: reports in $WORK/NAME.out
  local name=$1
  # KLV_X11_DEBUG: the XDND messages it gets as a target are written to NAME.err.
  KLV_X11_DEBUG=1 KLV_BACKEND=x11 "$DEMO" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err" &
  APP_PIDS+=("$!")
  wait_for "grep -q '^geometry ' '$WORK/$name.out'" 150 || die "$name did not report its geometry"
}

geometry() {  # NAME: sets L T R B ROW of the tree's client area
  read -r CLIENT ROW < <(grep -m1 '^geometry ' "$WORK/$1.out" |
    sed -E 's/^geometry client=([^ ]+) row=([0-9]+).*/\1 \2/')
  IFS=, read -r L T R B <<<"$CLIENT"
}
nodes() { grep '^nodes ' "$WORK/$1.out" | tail -n 1; }
