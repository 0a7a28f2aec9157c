#!/usr/bin/env bash
# End-to-end test of the end of the session while the program is busy with a big document,
# on a virtual X display with a window manager.
#
#   scripts/e2e-app-endsession.sh path/to/kelvora
#
# The program starts with a small file, which is changed; then a second copy hands it a big
# file (KLV_E2E_BIG_MB megabytes, 1024 by default). While the first copy loads it, SIGTERM;
# in another run, once the whole file is in and its background work (the outline, the
# highlighting) starts, SIGHUP. Each time the
# program must end within 5 s as the signal asks (status 143, 129), after writing the
# auto-save copy of the changed document. Exits 77 (skipped) when a tool is missing.
set -uo pipefail

KELVORA=$(realpath "${1:?usage: e2e-app-endsession.sh path/to/kelvora}")
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-app-endsession
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool python3 openbox xprop

start_display
private_home
SAVE_DIR="$XDG_DATA_HOME/kelvora/KLV_Main/KLV_Save"
BIG_MB=${KLV_E2E_BIG_MB:-1024}
yes '<tr><td class="c1">cell</td><td>&nbsp;</td></tr>' | head -c "$((BIG_MB << 20))" >"$WORK/site/big.html"
copy_of() { grep -lx "$1" "$SAVE_DIR"/* 2>/dev/null | head -n 1; }
rss_mb() { awk '/^VmRSS:/ { print int($2 / 1024) }' "/proc/$1/status" 2>/dev/null || echo 0; }
now_ms() { echo $((${EPOCHREALTIME//[.,]/} / 1000)); }

# end_while SIGNAL STATUS TEXT WHEN MOMENT: starts the program on small.html, types TEXT
# into it, hands it the big file, waits until WHEN holds (a shell condition), sends SIGNAL
# and expects the end within 5 s with STATUS and a copy of the changed text.
end_while() {
  local sig=$1 status=$2 text=$3 when=$4 moment=$5 sent ended got
  # A fresh home: the copies the last end kept would bring up the restore notice.
  rm -rf "$WORK/home"
  private_home
  printf 'small\n' >"$WORK/site/small.html"
  start_main_window "$WORK/site/small.html"
  X xdotool key ctrl+Home
  X xdotool type --delay 30 "$text"
  wait_idle "$APP_PID"
  KLV_BACKEND=x11 "$KELVORA" "$WORK/site/big.html" >>"$WORK/out2" 2>>"$WORK/err2" ||
    fail "the second copy did not hand the big file over"
  wait_for "$when" 300 || note "$moment: not seen, the signal goes anyway"
  sent=$(now_ms)
  kill "-$sig" "$APP_PID"
  wait_for "! kill -0 $APP_PID 2>/dev/null" 100
  ended=$(now_ms)
  wait "$APP_PID"
  got=$?
  [ "$got" = "$status" ] && pass "$sig $moment ended the program as the signal asks" ||
    fail "$sig $moment: status $got, not $status"
  (((ended - sent) <= 5000)) && pass "$sig $moment was honoured in $((ended - sent)) ms" ||
    fail "$sig $moment took $((ended - sent)) ms (at most 5000)"
  [ -n "$(copy_of "${text}small")" ] && pass "$sig $moment: the changed document's copy was written first" ||
    fail "$sig $moment: no copy of the changed text: $(ls -la "$SAVE_DIR" 2>&1)"
}

end_while TERM 143 "term-" '[ "$(rss_mb "$APP_PID")" -ge $((BIG_MB / 4)) ]' "while the big file loads"
end_while HUP 129 "hup-" '[ "$(rss_mb "$APP_PID")" -ge "$BIG_MB" ]' "with the big file in and its background work starting"

exit "$FAILED"
