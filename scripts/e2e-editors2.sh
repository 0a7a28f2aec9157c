#!/usr/bin/env bash
# End-to-end test of the extended data editors in the editors gallery (bench/), on a
# virtual X display with real X input and a window manager.
#
#   scripts/e2e-editors2.sh path/to/editors_gallery
#
# The date field: Alt+Down opens the calendar on 10 February 2004, Page Down, Right and
# Enter choose 11 March 2004. The calculator field: Alt+Down, typing 12+3= and Enter
# leave 15. The same calendar keys on the date cell in the container. The blob memo: typed
# into, made larger by its size grip, saved by Ctrl+Enter. A PNG that xclip holds pastes
# into the graphic field. Ctrl+Enter in the hyperlink field runs a stub xdg-open (first on
# PATH) that records its arguments. Every wait is for a condition with a deadline. Exits
# 77 (skipped) when a tool it needs is missing.
set -uo pipefail

GALLERY=${1:?usage: e2e-editors2.sh path/to/editors_gallery}
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-editors2
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool python3 xclip

start_display

# A stub xdg-open that writes each argument in brackets on one line.
mkdir -p "$WORK/bin"
printf '%s\n' '#!/bin/sh' \
  "for a in \"\$@\"; do printf '[%s]' \"\$a\"; done >>\"$WORK/xdg.tmp\"" \
  "echo >>\"$WORK/xdg.tmp\"" \
  "mv \"$WORK/xdg.tmp\" \"$WORK/xdg.log\"" >"$WORK/bin/xdg-open"
chmod +x "$WORK/bin/xdg-open"

PATH="$WORK/bin:$PATH" KLV_BACKEND=x11 "$GALLERY" >"$WORK/out" 2>"$WORK/err" &
APP_PID=$!
APP_PIDS+=("$APP_PID")
wait_for 'grep -q "^field ccheck " "$WORK/out"' 150 || die "the gallery did not report its fields"
WID=$(wait_window "Editors gallery")
[ -n "$WID" ] || die "no visible gallery window"
focus "$WID"

# The middle of a field (from the newest report).
field_point() {
  local line
  read -r -a line < <(grep "^field $1 " "$WORK/out" | tail -n 1)
  echo "$(((line[2] + line[4]) / 2)) $(((line[3] + line[5]) / 2))"
}
# The left part of a field, away from its drop-down button.
field_text_point() {
  local line
  read -r -a line < <(grep "^field $1 " "$WORK/out" | tail -n 1)
  echo "$((line[2] + 20)) $(((line[3] + line[5]) / 2))"
}
last_value() { grep "^value $1 " "$WORK/out" | tail -n 1 | cut -d' ' -f3-; }

# ---- the date field: Alt+Down, Page Down, Right, Enter ------------------------------------------
read -r PX PY < <(field_text_point date)
X xdotool mousemove "$PX" "$PY" click 1
X xdotool key alt+Down
X xdotool key Next Right Return
wait_for '[ "$(last_value date)" = "11.03.2004" ]' 50 && pass "the calendar chose 11.03.2004 in the date field" ||
  fail "date field: '$(last_value date)'"

# ---- the calculator: Alt+Down, 12+3=, Enter ------------------------------------------------------
read -r PX PY < <(field_text_point calc)
X xdotool mousemove "$PX" "$PY" click 1
X xdotool key alt+Down
X xdotool type --delay 60 '12+3='
X xdotool key Return
wait_for '[ "$(last_value calc)" = "15" ]' 50 && pass "the calculator left 15 in its field" ||
  fail "calculator field: '$(last_value calc)'"

# ---- the date cell in the container: the same keys ------------------------------------------------
read -r PX PY < <(field_text_point cdate)
X xdotool mousemove "$PX" "$PY" click 1
X xdotool key alt+Down
X xdotool key Next Next Left Return
wait_for '[ "$(last_value cdate)" = "09.04.2004" ]' 50 && pass "the in-place date editor chose 09.04.2004" ||
  fail "date cell: '$(last_value cdate)'"

# ---- the hyperlink: Ctrl+Enter runs xdg-open with the text as one argument --------------------
read -r PX PY < <(field_text_point link)
X xdotool mousemove "$PX" "$PY" click 1
X xdotool key ctrl+Return
wait_for '[ -s "$WORK/xdg.log" ]' 50 && [ "$(cat "$WORK/xdg.log")" = "[https://example.org/a b?c=1&d=2]" ] &&
  pass "Ctrl+Enter ran xdg-open with the link as one argument" ||
  fail "xdg-open got: '$(cat "$WORK/xdg.log" 2>/dev/null)'"

# ---- the blob memo: type, size by the grip, Ctrl+Enter ------------------------------------------
read -r PX PY < <(field_text_point blob)
X xdotool mousemove "$PX" "$PY" click 1
wait_for 'grep -q "^popup blob " "$WORK/out"' 50 || fail "the blob popup did not open"
X xdotool key ctrl+End
X xdotool type --delay 60 ' more'
read -r -a POP < <(grep "^popup blob " "$WORK/out" | tail -n 1)
GX=${POP[6]} GY=${POP[7]} RIGHT0=${POP[4]} BOTTOM0=${POP[5]}
X xdotool mousemove "$GX" "$GY"
X xdotool mousedown 1
X xdotool mousemove $((GX + 30)) $((GY + 20))
X xdotool mousemove $((GX + 60)) $((GY + 40))
X xdotool mouseup 1
popup_grew() {
  local p
  read -r -a p < <(grep "^popup blob " "$WORK/out" | tail -n 1)
  [ "${p[4]}" -ge $((RIGHT0 + 50)) ] && [ "${p[5]}" -ge $((BOTTOM0 + 30)) ]
}
wait_for popup_grew 50 && pass "the blob popup grew by its size grip" ||
  fail "blob popup: $(grep "^popup blob " "$WORK/out" | tail -n 1)"
X xdotool key ctrl+Return
wait_for '[ "$(last_value blob)" = "memo text more" ]' 50 && pass "Ctrl+Enter saved the blob memo" ||
  fail "blob value: '$(last_value blob)'"

# ---- a PNG from xclip pastes into the graphic field -----------------------------------------
python3 - "$WORK/pic.png" <<'PY'
import struct, sys, zlib
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
raw = b''.join(b'\0' + bytes([200, 40, 40]) * 7 for _ in range(5))
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 7, 5, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')
open(sys.argv[1], 'wb').write(png)
PY
X xclip -selection clipboard -t image/png -i "$WORK/pic.png" &
APP_PIDS+=("$!")
wait_for 'X xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -q image/png' 50 || fail "xclip does not hold the picture"
read -r PX PY < <(field_point graphic)
X xdotool mousemove "$PX" "$PY" click 1
X xdotool key shift+Insert
wait_for '[ "$(last_value graphic)" = "7x5" ]' 50 && pass "the PNG from xclip pasted into the graphic field" ||
  fail "graphic field: '$(last_value graphic)'"

close_and_wait "$WID" "$APP_PID"
APP_PID=""
e2e_finish
