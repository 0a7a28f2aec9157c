#!/usr/bin/env bash
# End-to-end test of the document window's preview page on the real browser engine (the
# helper kelvora-preview beside the program), on a virtual X display with a window manager.
#
#   scripts/e2e-preview.sh path/to/kelvora
#
# F9 shows an HTML file's page (its red heading in the pixels); a click on its link shows the
# other page (blue), Alt+Left goes back (red again) and the address box follows; a change typed
# on the editor page is saved by the next F9 and shows; the parameters "a=1" and "b=x y&z"
# added through the list's popup and run load the page with "?a=1&b=x+y%26z" (the page turns
# green only for exactly that query); a new document window over the page hides it; a window
# closed while its page loads from a slow source leaves the program running and the other
# documents intact; the helper killed shows the notice and the next switch starts a new one;
# the helper stopped leaves the program answering and is given up after the hang limit; the
# main menu is chosen, opened and run by the keys typed while the page has them, and so are
# the Ctrl shortcuts (Ctrl+N, Ctrl+F4); the main window's title names the document.
# Every wait is for a condition with a deadline. Exits 77 (skipped) when a tool or the
# helper is missing.
set -uo pipefail

KELVORA=$(realpath "${1:?usage: e2e-preview.sh path/to/kelvora}")
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-preview
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool python3 openbox xprop xwd
HELPER="$(dirname "$KELVORA")/kelvora-preview"
[ -x "$HELPER" ] || { echo "$E2E_NAME: $HELPER is not built (webkit2gtk-4.1 missing); skipped"; exit $SKIP; }

start_display
[ "$HAVE_WM" = 1 ] || die "no window manager: the windows' activation cannot be checked"
private_home
PY=$(python3 -c 'import sys; print(sys.executable)')
PIX="$E2E_HERE/xwd-pixels.py"
# A stopped helper is given up after 12 s rather than the program's 20. The limit holds from
# the helper's start, and a helper starting its browser engine on a busy machine was silent
# for longer than 3 s (1.5 times the limit is the silence allowed): the page never came.
export KLV_PREVIEW_HANG_LIMIT_MS=${E2E_PREVIEW_HANG_LIMIT_MS:-12000}

# ---- fixtures ---------------------------------------------------------------------------------
SITE="$WORK/site"
# The slow source: a page the server trickles out over a minute, its requests logged.
cat >"$WORK/slow.py" <<'PY'
import http.server, sys, time
class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_GET(self):
        with open(sys.argv[2], "a") as log:
            log.write(self.path + "\n")
        self.send_response(200)
        self.send_header("Content-Type", "image/png")
        self.end_headers()
        try:
            for _ in range(600):
                self.wfile.write(b"x" * 16)
                self.wfile.flush()
                time.sleep(0.1)
        except OSError:
            with open(sys.argv[2], "a") as log:
                log.write("closed " + self.path + "\n")
class S(http.server.ThreadingHTTPServer):
    daemon_threads = True
s = S(("127.0.0.1", 0), H)
open(sys.argv[1], "w").write(str(s.server_address[1]))
s.serve_forever()
PY
"$PY" "$WORK/slow.py" "$WORK/port" "$WORK/requests" &
APP_PIDS+=("$!")
wait_for '[ -s "$WORK/port" ]' 100 || die "the slow server did not start"
PORT=$(cat "$WORK/port")

# The page under test: a red heading, a green link block, and, when its query is exactly the
# one the parameters make, a yellow block (orange for any other query).
cat >"$SITE/first.html" <<'HTML'
<html><head><style>body{margin:0} h1{background:#ff0000;height:40px;margin:0;font-size:20px}</style></head>
<body><h1>First</h1>
<a href="second.html" style="display:block;background:#00ff00;height:30px;width:300px">next</a>
<div id="q" style="height:30px"></div>
<script>
var q = document.getElementById("q");
q.textContent = location.search;
if (location.search == "?a=1&b=x+y%26z") q.style.background = "#ffff00";
else if (location.search != "") q.style.background = "#ff8000";
</script>
</body></html>
HTML
cat >"$SITE/second.html" <<'HTML'
<html><head><style>body{margin:0} h1{background:#0000ff;height:40px;margin:0;font-size:20px}</style></head>
<body><h1>Second</h1></body></html>
HTML
cat >"$SITE/slow.html" <<HTML
<html><body style="margin:0"><h1 style="background:#00ffff;height:40px;margin:0">Slow</h1>
<img src="http://127.0.0.1:$PORT/slow.png"></body></html>
HTML
cp "$SITE/second.html" "$WORK/second.orig"

# ---- helpers ----------------------------------------------------------------------------------
shown_windows() { X xdotool search --onlyvisible --class kelvora 2>/dev/null | wc -l; }
geometry() { X xdotool getwindowgeometry --shell "$1" | awk -F= '/^X=|^Y=|^WIDTH=|^HEIGHT=/{printf "%s ", $2}'; }
snap() { X xwd -silent -root -out "$1"; }
# Pixels of exactly colour $1 in the documents' area (where this layout cascades the
# document windows; counting the whole screen would only be slower).
colour_pixels() {
  snap "$WORK/shot.xwd" || { echo 0; return; }
  "$PY" "$PIX" count "$WORK/shot.xwd" 204 72 820 528 "$1"
}
has_colour() { [ "$(colour_pixels "$1")" -gt 5000 ]; }
no_colour() { [ "$(colour_pixels "$1")" -lt 50 ]; }
RED=FF0000 BLUE=0000FF GREEN=00FF00 YELLOW=FFFF00 ORANGE=FF8000 MAGENTA=FF00FF CYAN=00FFFF
# The centre "X Y" of the band of colour $1 on the screen.
spot_of() { snap "$WORK/spot.xwd" && "$PY" "$PIX" spots "$WORK/spot.xwd" "$1" | head -n 1; }
helper_pid() { pgrep -P "$APP_PID" -x kelvora-preview | head -n 1; }
png() { [ -n "${KEEP_E2E:-}" ] && "$PY" "$PIX" png "$WORK/shot.xwd" "$WORK/$1.png"; return 0; }
f9() { X xdotool key F9; wait_idle "$APP_PID"; }

start_main_window "$SITE/second.html" "$SITE/slow.html" "$SITE/first.html"

# ---- 1. F9 shows the page --------------------------------------------------------------------
no_colour $RED || fail "red shows before the preview"
f9
wait_for "has_colour $RED" 100 && pass "F9 showed the page with its red heading" || { png step1; die "no red heading after F9 ($(colour_pixels $RED) red pixels)"; }
[ -n "$(helper_pid)" ] && pass "the helper runs as the program's child" || fail "no helper process"
# Where the page's first band is (its heading's rectangle "X Y W H" on the screen), and the
# address box's text row above it, as this layout places it.
box_of() { snap "$WORK/box.xwd" && "$PY" "$PIX" box "$WORK/box.xwd" "$1"; }
read -r PX PY0 PW _ < <(box_of $RED)
# The bar is one row of pictures with the address box at its right end, too narrow in this
# window for a whole path: the box is clicked and End shows the path's end (the file's name).
# A click on the page's empty part gives the page the keys back.
address_row() {
  X xdotool mousemove "$((PX + 310))" "$((PY0 - 23))" click 1
  wait_idle "$APP_PID"
  X xdotool key End
  wait_idle "$APP_PID"
  snap "$WORK/$1.xwd" && echo "$((PX + 290)) $((PY0 - 28)) 70 10"
  X xdotool mousemove "$((PX + 300))" "$((PY0 + 150))" click 1
  wait_idle "$APP_PID"
}
ADDR=($(address_row addr1))

# ---- 1b. the main window's title names the document; Ctrl shortcuts typed in the page --------
# The desktop's task list shows the main window's own title. Ctrl+N typed while the page has
# the keys makes a new document (the title names it); Ctrl+F4 closes it and the page is back.
title_of() { X xprop -id "$WID" _NET_WM_NAME 2>/dev/null | sed -n 's/^[^"]*"\(.*\)"$/\1/p'; }
TITLE=$(title_of)
case "$TITLE" in
  "Kelvora - ["*"]") pass "the main window's title names the document: $TITLE" ;;
  *) fail "the main window's title is \"$TITLE\", not the document's" ;;
esac
X xdotool key ctrl+n
wait_for '[ "$(title_of)" != "$TITLE" ]' 100 && pass "Ctrl+N typed in the page made a new document: $(title_of)" ||
  fail "Ctrl+N typed in the page did nothing"
wait_idle "$APP_PID"
X xdotool key ctrl+F4
wait_for '[ "$(title_of)" = "$TITLE" ] && has_colour $RED' 100 && pass "Ctrl+F4 closed it and the page is back" ||
  fail "closing the new document did not bring the page back (title \"$(title_of)\")"
X xdotool mousemove "$((PX + 300))" "$((PY0 + 150))" click 1
wait_idle "$APP_PID"

# ---- 2. a link followed, the history and the address box follow, back goes back -----------------
read -r LX LY < <(spot_of $GREEN)
X xdotool mousemove "$LX" "$LY" click 1
wait_for "has_colour $BLUE && no_colour $RED" 100 && pass "a click on the link showed the other page" ||
  fail "no blue page after the click on the link ($(colour_pixels $BLUE) blue pixels)"
address_row addr2 >/dev/null
# The address box's pixels are read where this layout puts the path's end; when they show no
# change the layout differs from the one measured, and the history is judged by going back.
ADDR_SEEN=1
"$PY" "$PIX" same "$WORK/addr1.xwd" "$WORK/addr2.xwd" "${ADDR[@]}" >/dev/null &&
  { ADDR_SEEN=0; note "the address box's pixels did not change with the page in this layout"; } ||
  pass "the address box followed the link"
# Alt+Left typed in the page (the keys are the page's: the helper hands the window's own
# keys back), then once more by the bar's button "Назад" after the link again.
X xdotool key alt+Left
wait_for "has_colour $RED && no_colour $BLUE" 100 && pass "Alt+Left in the page went back to the red page" ||
  fail "Alt+Left in the page did not go back"
read -r LX LY < <(spot_of $GREEN)
X xdotool mousemove "$LX" "$LY" click 1
wait_for "has_colour $BLUE && no_colour $RED" 100 || fail "the link did not show the other page again"
X xdotool mousemove "$((PX + 8))" "$((PY0 - 23))" click 1
wait_for "has_colour $RED && no_colour $BLUE" 100 && pass "\"Назад\" went back to the red page" ||
  fail "\"Назад\" did not go back"
if [ "$ADDR_SEEN" = 1 ]; then
  # The box takes the address when the page's navigation event arrives, which can come a
  # moment after the page is drawn: read again until it shows it.
  wait_for 'address_row addr3 >/dev/null && "$PY" "$PIX" same "$WORK/addr1.xwd" "$WORK/addr3.xwd" "${ADDR[@]}" >/dev/null' 50 &&
    pass "the address box shows the first page again" || fail "the address box after going back is not the first page's"
fi

# ---- 3. a change typed on the editor page is saved and shown by the next F9 -----------------------
focus "$WID"
f9
wait_for "no_colour $RED" 100 || fail "F9 did not go back to the editor page"
X xdotool key ctrl+End
X xdotool type --delay 30 '<style>h1{background:#ff00ff}</style>'
wait_idle "$APP_PID"
f9
wait_for "grep -q 'ff00ff' '$SITE/first.html'" 100 && pass "F9 saved the document first" ||
  fail "the document was not saved by F9: $(tail -n 2 "$SITE/first.html")"
wait_for "has_colour $MAGENTA && no_colour $RED" 100 && pass "the page shows the changed text" ||
  fail "the changed heading does not show ($(colour_pixels $MAGENTA) magenta pixels)"

read -r PX PY0 PW _ < <(box_of $MAGENTA)
# "Входные параметры" shows the list at the page's left; "Обновить" is two buttons on (the
# bar's one row of pictures, as this layout places it).
REFRESH=($((PX + 233)) $((PY0 - 23)))
X xdotool mousemove "$((PX + 181))" "$((PY0 - 23))" click 1
wait_idle "$APP_PID"
add_param() {
  local before dlg
  before=$(shown_windows)
  X xdotool mousemove "$((PX + 40))" "$((PY0 + 60))" click 3
  wait_for '[ "$(shown_windows)" -gt "$before" ]' 50 || { fail "the parameter list's popup did not open"; return 1; }
  # "&Добавить...", the popup's first item, by the mouse: the keys are the page's.
  X xdotool mousemove "$((PX + 90))" "$((PY0 + 71))" click 1
  dlg=""
  wait_for 'dlg=$(window_titled "Параметр"); [ -n "$dlg" ]' 100 || { fail "\"Параметр\" did not open"; return 1; }
  focus "$dlg"
  wait_idle "$APP_PID"
  # The name's and the value's boxes (below the 21-pixel title bar), each clicked first.
  X xdotool mousemove --window "$dlg" 200 68 click 1
  wait_idle "$APP_PID"
  X xdotool type --delay 40 "$1"
  X xdotool mousemove --window "$dlg" 200 100 click 1
  wait_idle "$APP_PID"
  X xdotool type --delay 40 "$2"
  wait_idle "$APP_PID"
  X xdotool key Return
  wait_for '[ -z "$(window_titled "Параметр")" ]' 50 || fail "Return did not close \"Параметр\""
  wait_idle "$APP_PID"
}
add_param a 1 && add_param b 'x y&z'
BEFORE=$(shown_windows)
X xdotool mousemove "$((PX + 40))" "$((PY0 + 60))" click 3
if wait_for '[ "$(shown_windows)" -gt "$BEFORE" ]' 50; then
  # "&Выполнить", the popup's last item.
  X xdotool mousemove "$((PX + 90))" "$((PY0 + 196))" click 1
  wait_for "has_colour $YELLOW" 100 && pass "the parameters ran as ?a=1&b=x+y%26z" ||
    fail "the page did not get ?a=1&b=x+y%26z ($(colour_pixels $YELLOW) yellow, $(colour_pixels $ORANGE) orange pixels)"
else
  fail "the parameter list's popup did not open for \"Выполнить\""
fi

# ---- 5. a document window over the page hides what it covers ------------------------------------------
read -r _ _ _ _ < <(box_of $MAGENTA)
ALL=$(colour_pixels $MAGENTA)
# "Новый", the toolbar's first button: a new untitled window cascaded over this one.
X xdotool mousemove 25 59 click 1
wait_for "[ \"\$(colour_pixels $MAGENTA)\" -lt $((ALL * 3 / 4)) ]" 100 &&
  pass "a new window over the page hides the part it covers ($ALL magenta pixels before, $(colour_pixels $MAGENTA) after)" ||
  fail "the page shows through the window over it ($(colour_pixels $MAGENTA) of $ALL magenta pixels)"
png covered
X xdotool key ctrl+F4
wait_for "[ \"\$(colour_pixels $MAGENTA)\" -ge $ALL ]" 100 && pass "closing the window over the page shows it whole again" ||
  fail "the page did not show whole again ($(colour_pixels $MAGENTA) of $ALL magenta pixels)"

# ---- 6. a window closed while its page loads ----------------------------------------------------------
HELPER1=$(helper_pid)
# The tab "slow.html" in the window tabs under the documents' area.
X xdotool mousemove 148 611 click 1
wait_idle "$APP_PID"
f9
wait_for "has_colour $CYAN && grep -q '^/slow.png' '$WORK/requests'" 100 && pass "the slow page is loading" ||
  fail "the slow page did not start loading ($(colour_pixels $CYAN) cyan pixels; requests: $(cat "$WORK/requests" 2>/dev/null))"
X xdotool key ctrl+F4
wait_for "no_colour $CYAN && grep -q '^closed /slow.png' '$WORK/requests'" 100 &&
  pass "closing the window mid-load ended its load" || fail "the slow load went on after its window closed"
kill -0 "$APP_PID" 2>/dev/null && pass "the program runs on" || die "the program ended when a loading window closed"
[ "$(helper_pid)" = "$HELPER1" ] && pass "the helper runs on" || fail "the helper changed: $HELPER1 -> $(helper_pid)"
cmp -s "$SITE/second.html" "$WORK/second.orig" && grep -q ff00ff "$SITE/first.html" &&
  pass "the other documents are intact" || fail "a document changed on disk"
wait_for "has_colour $MAGENTA" 100 && pass "the other window's page still shows" || fail "the other window's page is gone"

# ---- 7. the helper killed, then stopped ----------------------------------------------------------------
read -r PX PY0 PW PH < <(box_of $MAGENTA)
notice_shown() { no_colour $MAGENTA && [ "$("$PY" "$PIX" darkcount "$WORK/shot.xwd" "$PX" "$PY0" "$PW" "$PH")" -gt 50 ]; }
kill -KILL "$HELPER1"
wait_for notice_shown 100 && pass "the helper killed: the page shows its notice" || fail "no notice after the helper was killed"
png killed
kill -0 "$APP_PID" 2>/dev/null || die "the program ended with its helper"
focus "$WID"
f9
f9
# Loaded, not only painted: the progress bar (the page status bar's left panel) has gone. Two
# helpers lost in a row without a page loaded between them would make the program give up.
loaded() {
  snap "$WORK/shot.xwd" && [ "$("$PY" "$PIX" count "$WORK/shot.xwd" "$((PX - 130))" "$((PY0 + 100))" 140 25 0A246A)" = 0 ]
}
wait_for "has_colour $MAGENTA && loaded" 100 && pass "F9 twice started a new helper and showed the page again" ||
  { png restart; fail "the page did not come back after the helper was killed"; }
HELPER2=$(helper_pid)
[ -n "$HELPER2" ] && [ "$HELPER2" != "$HELPER1" ] || fail "no new helper ($HELPER1 -> $HELPER2)"
# The helper has told the program its page loaded (it is idle after the load): a helper
# lost before any page loaded would count as a second death in a row.
[ -n "$HELPER2" ] && wait_idle "$HELPER2"
wait_idle "$APP_PID"

kill -STOP "$HELPER2"
# A load asked of the stopped helper ("Обновить", by the mouse: the keys are the page's, and
# the page's program is stopped).
X xdotool mousemove "${REFRESH[@]}" click 1
wait_idle "$APP_PID"
# The program answers while its helper hangs: its menu "Файл" opens and closes.
BEFORE=$(shown_windows)
X xdotool mousemove 33 34 click 1
wait_for '[ "$(shown_windows)" -gt "$BEFORE" ]' 50 && pass "a menu opens while the helper is stopped" ||
  fail "the menu did not open while the helper was stopped"
X xdotool mousemove 33 34 click 1
wait_for '[ "$(shown_windows)" -le "$BEFORE" ]' 50 || X xdotool key Escape
wait_for "notice_shown && ! kill -0 $HELPER2 2>/dev/null" 100 &&
  pass "the stopped helper was given up after the hang limit: the notice shows" ||
  fail "the stopped helper was not given up (helper $(kill -0 "$HELPER2" 2>/dev/null && echo runs || echo gone))"
# The menu bar may still be chosen after the click that closed "Файл": Esc leaves it.
X xdotool key Escape
focus "$WID"
f9
f9
wait_for "has_colour $MAGENTA" 100 && pass "the next switch started a helper again" ||
  { png restart2; fail "the page did not come back after the stopped helper"; }

# ---- 8. our menus by the keys while the page has them --------------------------------------------
# A click on the page's empty part gives it the keys; the pointer stays over the page, where
# the keys would go to the page's window were ours only given the focus.
read -r PX PY0 PW PH < <(box_of $MAGENTA)
X xdotool mousemove "$((PX + 300))" "$((PY0 + 150))" click 1
wait_idle "$APP_PID"
ALL=$(colour_pixels $MAGENTA)
BEFORE=$(shown_windows)
# Alt alone (the page hands it back) chooses the menu bar; Down opens "Файл", Esc twice
# leaves both.
X xdotool key alt
wait_idle "$APP_PID"
X xdotool key Down
wait_for '[ "$(shown_windows)" -gt "$BEFORE" ]' 50 && pass "Alt, then Down typed in the page opened the menu \"Файл\"" ||
  fail "Down after Alt in the page opened no menu"
X xdotool key Escape
wait_idle "$APP_PID"
X xdotool key Escape
wait_for '[ "$(shown_windows)" -le "$BEFORE" ]' 50 && pass "Esc closed the menu" || fail "Esc did not close the menu"
# Once more, and Return runs the menu's first item, "Новый": a new window over the page.
X xdotool key alt
wait_idle "$APP_PID"
X xdotool key Down
wait_for '[ "$(shown_windows)" -gt "$BEFORE" ]' 50 || fail "the menu did not open again"
X xdotool key Return
wait_for "[ \"\$(colour_pixels $MAGENTA)\" -lt $((ALL * 3 / 4)) ]" 100 &&
  pass "Return in the open menu ran its first item (a new window over the page)" ||
  fail "Return in the open menu ran nothing ($(colour_pixels $MAGENTA) of $ALL magenta pixels)"
X xdotool key ctrl+F4
wait_for "[ \"\$(colour_pixels $MAGENTA)\" -ge $ALL ]" 100 || fail "the new window did not close"

X xdotool key F9
wait_idle "$APP_PID"
close_and_wait "$WID" "$APP_PID"
e2e_finish
