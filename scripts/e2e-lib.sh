# Shared parts of the end-to-end tests (sourced, not run): a private Xvfb with a window
# manager, waiting for conditions with a deadline, starting and closing the program.
#
# The sourcing script sets E2E_NAME and calls e2e_init before anything else. Every wait
# is for a condition with a deadline; none sleeps and hopes.

SKIP=77
WORK=""
XVFB_PID=""
WM_PID=""
APP_PIDS=()
FAILED=0

# e2e_ours PID: true while PID is still a child of this script. A child that ended gives
# its number back, and with the system's 32,768 numbers a busy machine hands it to another
# process within minutes: a kill by number alone may end someone else's process.
e2e_ours() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  set -- $stat
  [ "$2" = "$$" ]
}

e2e_cleanup() {
  local p
  for p in "${APP_PIDS[@]}"; do [ -n "$p" ] && e2e_ours "$p" && kill "$p" 2>/dev/null; done
  [ -n "$WM_PID" ] && e2e_ours "$WM_PID" && kill "$WM_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && e2e_ours "$XVFB_PID" && kill "$XVFB_PID" 2>/dev/null
  for p in "${APP_PIDS[@]}"; do [ -n "$p" ] && wait "$p" 2>/dev/null; done
  [ -n "$WM_PID" ] && wait "$WM_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && wait "$XVFB_PID" 2>/dev/null
  [ -n "$E2E_PYTHON_PID" ] && wait "$E2E_PYTHON_PID" 2>/dev/null
  if [ -n "${KEEP_E2E:-}" ]; then echo "$E2E_NAME: files kept in $WORK"; else rm -rf "$WORK"; fi
}

# e2e_init TOOL... : skips (77) when a tool is missing, makes the work folder.
e2e_init() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "$E2E_NAME: $tool is not installed; skipped (scripts/install-deps.sh installs it)"
      exit $SKIP
    fi
  done
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/kelvora-$E2E_NAME.XXXXXX")
  # The program's stored settings (the registry: toolbar and panel layouts) are the run's
  # own: one test's moved toolbar is not the next one's start, nor the user's. A script
  # may still choose its own folder afterwards.
  export XDG_CONFIG_HOME="$WORK/config"
  mkdir -p "$XDG_CONFIG_HOME"
  # python3 may be a launcher that chooses the interpreter anew at every call (a version
  # manager's shim: a few processes and seconds of processor time each on a busy machine),
  # and the tests call it in polls. The interpreter it chooses is asked for once, while the
  # display starts, and put first on the path (python_found) for the script, its helpers
  # and `timeout python3` alike; until then python3 is the launcher, as before.
  if command -v python3 >/dev/null 2>&1; then
    python3 -c 'import sys; print(sys.executable)' >"$WORK/python" 2>/dev/null &
    E2E_PYTHON_PID=$!
  fi
  trap e2e_cleanup EXIT
  trap 'exit 1' INT TERM
  # A pipe nobody writes to: reading it with a time limit pauses the polls below without
  # starting a process for every pause.
  mkfifo "$WORK/pause" && exec {E2E_PAUSE_FD}<>"$WORK/pause"
}
E2E_PYTHON_PID=""
# Puts the interpreter python3 chose first on the path, once it is known.
python_found() {
  local py=""
  [ -n "$E2E_PYTHON_PID" ] || return 0
  wait "$E2E_PYTHON_PID" 2>/dev/null
  E2E_PYTHON_PID=""
  read -r py <"$WORK/python" 2>/dev/null
  if [ -n "$py" ] && [ -x "$py" ]; then
    mkdir -p "$WORK/bin" && ln -s "$py" "$WORK/bin/python3" && export PATH="$WORK/bin:$PATH"
  fi
}
# e2e_pause SECONDS: a pause without a process of its own (sleep when the pipe is missing).
E2E_PAUSE_FD=""
e2e_pause() {
  if [ -n "$E2E_PAUSE_FD" ]; then
    read -r -t "$1" -u "$E2E_PAUSE_FD" _ || true
  else
    sleep "$1"
  fi
}

fail() { echo "$E2E_NAME: FAIL: $*" >&2; FAILED=1; }
pass() { echo "$E2E_NAME: ok: $*"; }
note() { echo "$E2E_NAME: note: $*"; }
# What the display showed when a check failed: its windows, and the window manager's log.
display_state() {
  [ -n "${DISPLAY:-}" ] && [ -n "$XVFB_PID" ] || return 0
  echo "--- windows on $DISPLAY"
  timeout 20 xwininfo -root -tree 2>&1 | grep -v '^ *$' | head -n 40
  [ -s "$WORK/wm.log" ] && { echo "--- window manager"; tail -n 10 "$WORK/wm.log"; }
}
die() {
  echo "$E2E_NAME: FAIL: $*" >&2
  echo "--- program output"; cat "$WORK/out" 2>/dev/null
  echo "--- program errors"; tail -n 30 "$WORK/err" 2>/dev/null
  display_state
  exit 1
}
e2e_finish() {
  if [ "$FAILED" != 0 ]; then
    echo "--- program output"; cat "$WORK/out"
    echo "--- program errors"; tail -n 30 "$WORK/err"
    display_state
    exit 1
  fi
  echo "$E2E_NAME: all checks passed"
}

# wait_for CONDITION TENTHS: true as soon as the shell condition holds, false when it
# still does not at the deadline. The deadline is wall-clock time, TENTHS tenths of a
# second but never less than E2E_MIN_WAIT seconds (default 60): on a machine loaded to
# several times its cores the program, the X server and the tools each get a fraction of
# a core, and a deadline sized for an idle machine fails a correct program. A passing
# run waits only as long as the condition takes.
E2E_MIN_WAIT=${E2E_MIN_WAIT:-60}
# The clock is the shell's own (microseconds), and the pause is e2e_pause: a poll starts no
# process but the condition's. After the first second the poll backs off to a quarter of a
# second: what is slow to come is not hurried by asking more often, and each asking costs
# the busy machine processor time. (The locals have names no condition uses: the condition
# is evaluated in this function's scope.)
wait_for() {
  local cond=$1 tenths=$2 _wf_start _wf_now _wf_pause=0.1
  ((tenths < E2E_MIN_WAIT * 10)) && tenths=$((E2E_MIN_WAIT * 10))
  _wf_start=${EPOCHREALTIME//[.,]/}
  while _wf_now=${EPOCHREALTIME//[.,]/}; ((_wf_now - _wf_start < tenths * 100000)); do
    eval "$cond" && return 0
    ((_wf_now - _wf_start > 1000000)) && _wf_pause=0.25
    e2e_pause $_wf_pause
  done
  eval "$cond"
}
# Waits (at most about 20 s) until process $1 has used no processor time for E2E_IDLE_MS
# milliseconds (default 500): it has handled the input sent to it, however busy the machine
# is. Its counters are read every tenth of a second by the shell itself, so the wait ends
# that long after the last change seen rather than on a step of that length.
E2E_IDLE_MS=${E2E_IDLE_MS:-500}
wait_idle() {
  local pid=$1 _wi_stat _wi_fields _wi_used _wi_last="" _wi_since=0 _wi_t _wi_start
  _wi_start=${EPOCHREALTIME//[.,]/}
  while :; do
    { read -r _wi_stat <"/proc/$pid/stat"; } 2>/dev/null || return 0
    # The fields after the command's name: state first, so user and system time (the
    # 14th and 15th of the whole line) are the 12th and 13th.
    read -r -a _wi_fields <<<"${_wi_stat##*) }"
    _wi_used=$((_wi_fields[11] + _wi_fields[12]))
    _wi_t=${EPOCHREALTIME//[.,]/}
    # Runnable is busy too: on a loaded machine the program may wait for a processor with
    # work still to do, its counters unchanged meanwhile.
    if [ "$_wi_used" != "$_wi_last" ] || [ "${_wi_fields[0]}" = R ]; then
      _wi_last=$_wi_used
      _wi_since=$_wi_t
    elif ((_wi_t - _wi_since >= E2E_IDLE_MS * 1000)); then
      return 0
    fi
    ((_wi_t - _wi_start >= 20000000)) && return 0
    e2e_pause 0.1
  done
}
# X tools get as generous a limit: one call only hangs when its peer does.
X() { timeout "$E2E_MIN_WAIT" "$@"; }

# drag_grip GX GY X Y [COND]: presses the left button on a toolbar's grip at (GX, GY), moves
# past the drag threshold and on to (X, Y), waits for COND when given (a dock taking the
# bar), moves one pixel further (the last move is the one the drop takes) and releases.
drag_grip() {
  local gx=$1 gy=$2 x=$3 y=$4 cond=${5:-}
  X xdotool mousemove "$gx" "$gy" mousedown 1
  X xdotool mousemove "$((gx + 10))" "$((gy + 20))"
  X xdotool mousemove "$x" "$y"
  [ -z "$cond" ] || wait_for "$cond" 50 || true
  X xdotool mousemove "$x" "$((y + 1))"
  X xdotool mouseup 1
}

# wait_window NAME: the newest visible window whose whole title matches NAME (a pattern,
# as windows_named takes it), once there is one
# (the program may report itself before the window manager has mapped its window);
# empty when none came.
wait_window() {
  local name=$1 found=""
  wait_for 'found=$(windows_named "$name" | tail -n 1); [ -n "$found" ]' 150
  echo "$found"
}

# Starts Xvfb on a free display and, when openbox is installed, a window manager on it
# (E2E_NO_WM=1: none). Sets DISPLAY and HAVE_WM (1 or 0). E2E_XVFB_ARGS: more arguments
# for Xvfb (-fbdir DIR: the screen as the monitor would show it, an xwd file in DIR).
# A home of the run's own for the program: its registry, data folder and one-copy socket
# live under $WORK, with the folder "$WORK/site" for the documents.
private_home() {
  export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_DATA_HOME="$WORK/home/.local/share"
  export XDG_CACHE_HOME="$WORK/home/.cache" XDG_RUNTIME_DIR="$WORK/run"
  # The cache folder is there from the start: libraries the program loads when the machine
  # has them (the sound theme's) make it on first use, and a listing of the home must not
  # depend on which are installed.
  mkdir -p "$XDG_CONFIG_HOME/kelvora" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$WORK/site"
  chmod 700 "$XDG_RUNTIME_DIR"
}

start_display() {
  # -noreset: the server keeps its state (the keyboard map) when a client leaves last.
  # -ardelay: no key repeats; on a loaded machine a key's release sent a moment late would
  # otherwise repeat it (an extra Down in a menu).
  # shellcheck disable=SC2086
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset -ardelay 30000 ${E2E_XVFB_ARGS:-} 3>"$WORK/display" \
    2>"$WORK/xvfb.log" &
  XVFB_PID=$!
  wait_for '[ -s "$WORK/display" ]' 100 || die "Xvfb did not start: $(tail -n 5 "$WORK/xvfb.log")"
  export DISPLAY=":$(head -n 1 "$WORK/display")"
  unset XAUTHORITY
  python_found
  HAVE_WM=0
  if [ -z "${E2E_NO_WM:-}" ] && command -v openbox >/dev/null 2>&1 && command -v xprop >/dev/null 2>&1; then
    openbox --sm-disable >"$WORK/wm.log" 2>&1 &
    WM_PID=$!
    # Announced on the root is not yet ready: a window mapped before the manager's
    # startup is over may never be framed or shown. Ready is when it frames a window.
    if wait_for 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' 100 &&
      python3 "$E2E_HERE/x-wm-ready.py" "$E2E_MIN_WAIT"; then
      HAVE_WM=1
    else
      note "openbox did not start; running without a window manager"
    fi
  fi
}

# start_app OUT ERR ARGS...: starts the program with its report on OUT; sets APP_PID.
start_app() {
  local out=$1 err=$2
  shift 2
  KLV_BACKEND=x11 "$KELVORA" --report "$@" >"$out" 2>"$err" &
  APP_PID=$!
  APP_PIDS+=("$APP_PID")
  wait_for "grep -q '^geometry ' '$out'" 150 || die "the program did not report its geometry"
}

# russian_key KEYSYM: a key of the Russian layout (Cyrillic_en types "н"), as a user of the
# program's Russian interface answers its message boxes ("&Да", "&Нет"). The layout stays
# Russian until us_layout, called once the program took the key (a keymap changed while the
# key is still queued would give it another letter).
russian_key() {
  X setxkbmap -layout ru
  X xdotool key "$1"
}
us_layout() { X setxkbmap -layout us; }

# The program's windows titled exactly $1, newest last.
windows_named() { X xdotool search --onlyvisible --name "^$1\$" 2>/dev/null; }

# focus WID: gives the window the keyboard focus (through the window manager when one
# runs) and waits until it has it.
focus() {
  local wid=$1
  if [ "$HAVE_WM" = 1 ]; then
    X xdotool windowactivate "$wid" >/dev/null 2>&1
    wait_for "[ \"\$(X xdotool getactivewindow 2>/dev/null)\" = '$wid' ]" 50 ||
      fail "window $wid did not become active"
  else
    X xdotool windowfocus "$wid" >/dev/null 2>&1
    wait_for "[ \"\$(X xdotool getwindowfocus 2>/dev/null)\" = '$wid' ]" 50 ||
      fail "window $wid did not get the focus"
  fi
}
# start_main_window ARGS...: starts the program ($KELVORA) with ARGS, its output in $WORK/out
# and $WORK/err; sets APP_PID and WID once its main window shows, focused and idle.
start_main_window() {
  KLV_BACKEND=x11 "$KELVORA" "$@" >>"$WORK/out" 2>>"$WORK/err" &
  APP_PID=$!
  APP_PIDS+=("$APP_PID")
  WID=$(wait_window "Kelvora.*")
  [ -n "$WID" ] || die "no visible Kelvora window"
  focus "$WID"
  wait_idle "$APP_PID"
}

# short_autosave: after a first run has written the settings, cuts their auto-save interval
# to one second, so that copies are written while a test waits.
short_autosave() {
  local reg="$XDG_CONFIG_HOME/kelvora/HKEY_CURRENT_USER.reg"
  grep -q '"AutoSaveInt"=dword:' "$reg" || die "the first run wrote no auto-save interval"
  sed -i 's/"AutoSaveInt"=dword:[0-9a-f]*/"AutoSaveInt"=dword:000003e8/' "$reg"
}

# accept_restore_notice: waits for the restore notice of a start after a crash and confirms
# it; once it has closed, sets WID to the main window, focused, and waits until the program
# ($APP_PID) is idle: keys typed while the notice was still up on a busy machine were lost.
# Fails (1) when no notice shows.
accept_restore_notice() {
  local notice=""
  wait_for 'notice=$(window_titled "Восставновление файлов"); [ -n "$notice" ]' 150 || return 1
  focus "$notice"
  X xdotool key Return
  wait_for '[ -z "$(window_titled "Восставновление файлов")" ]' 100 || fail "the notice did not close"
  WID=$(wait_window "Kelvora.*")
  focus "$WID"
  wait_idle "$APP_PID"
}

# close_and_wait WID PID: asks the window to close as a window manager does and expects
# the program to end with status 0.
close_and_wait() {
  local wid=$1 pid=$2 status
  python3 "$E2E_HERE/x-close-window.py" "$wid" || { fail "could not send the close request"; return; }
  if wait_for "! kill -0 $pid 2>/dev/null" 100; then
    wait "$pid"
    status=$?
    [ "$status" = 0 ] && pass "closing the window ended the program" ||
      fail "the program ended with status $status after the close request"
  else
    fail "the program still runs 10 s after the close request"
  fi
}

# xwd_python ARGS... <<'PY' ... PY: runs the Python program on standard input with the readers
# of screen images loaded: xp (xwd-pixels.py: an image's pixels) and xt (xwd-text.py: the text
# in one). sys.argv[1] is this folder; the program's own arguments follow from sys.argv[2].
xwd_python() {
  python3 -c '
import importlib.util, os, sys
spec = importlib.util.spec_from_file_location("xwdtext", os.path.join(sys.argv[1], "xwd-text.py"))
xt = importlib.util.module_from_spec(spec)
spec.loader.exec_module(xt)
sys.argv[0] = "-"
exec(compile(sys.stdin.read(), "<stdin>", "exec"), {"__name__": "__main__", "sys": sys, "xp": xt.xp, "xt": xt})
' "$E2E_HERE" "$@"
}

# menu_caption WID N: the centre "X Y" of the N-th (from 1) caption of the program's main
# menu bar, in window WID's coordinates: the first row under the window's own caption whose
# dark pixels form seven runs (the seven captions), and the middle of its N-th run. Fails
# while the menu bar is not painted.
menu_caption() {
  X xwd -silent -id "$1" -out "$WORK/menu.xwd" || return 1
  xwd_python "$WORK/menu.xwd" "$2" <<'PY'
import sys
img = xp.XwdImage(sys.argv[2])
def runs_at(y):
    runs, start, last = [], None, None
    for x in range(0, min(520, img.width)):
        if xp.dark(img.pixel(x, y)):
            if start is None or x - last > 8:
                if start is not None:
                    runs.append((start, last))
                start = x
            last = x
    if start is not None:
        runs.append((start, last))
    return runs
# The menu bar's captions are the topmost text: a row of seven runs within the first band of
# text rows (a toolbar's captions below it are not taken while the menu bar is unpainted).
first = next((y for y in range(10, min(90, img.height)) if len(runs_at(y)) >= 3), None)
if first is not None:
    for y in range(first, min(first + 12, img.height)):
        runs = runs_at(y)
        if len(runs) == 7:
            a, b = runs[int(sys.argv[3]) - 1]
            print((a + b) // 2, y)
            sys.exit(0)
sys.exit(1)
PY
}

# The last report line of a kind ("edit", "status") in $1 (default: $WORK/out).
# menu_open: a popup menu shows (a mapped override-redirect window taller than a hint).
menu_open() {
  local id info
  for id in $(X xwininfo -root -children 2>/dev/null | awk '$1 ~ /^0x/ { print $1 }'); do
    info=$(X xwininfo -id "$id" 2>/dev/null) || continue
    # (Matched by the shell: a poll asks about every one of the window manager's frames.)
    [[ $info == *"Map State: IsViewable"* ]] && [[ $info == *"Override Redirect State: yes"* ]] &&
      awk '/^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { exit !(w > 40 && h > 60) }' <<<"$info" && return 0
  done
  return 1
}
last_report() { grep "^$1 " "${2:-$WORK/out}" | tail -n 1; }

# The visible window titled exactly $1 (compared as text: xdotool's name patterns miss UTF-8
# titles); empty when none.
# The names are asked for in one call of xdotool (its commands chain); when a window went
# between the two calls, the names no longer pair with the windows and each is asked alone.
window_titled() {
  local ids=() names=() args=() w i
  read -r -d '' -a ids < <(X xdotool search --onlyvisible --name "." 2>/dev/null)
  ((${#ids[@]})) || return 0
  for w in "${ids[@]}"; do args+=(getwindowname "$w"); done
  mapfile -t names < <(X xdotool "${args[@]}" 2>/dev/null)
  if ((${#names[@]} != ${#ids[@]})); then
    names=()
    for w in "${ids[@]}"; do names+=("$(X xdotool getwindowname "$w" 2>/dev/null)"); done
  fi
  for ((i = ${#ids[@]} - 1; i >= 0; i--)); do
    [ "${names[i]}" = "$1" ] && { echo "${ids[i]}"; return 0; }
  done
  return 0
}
# The window titled $1 once it shows (empty when none came).
dialog() {
  local title=$1 found=""
  wait_for 'found=$(window_titled "$title"); [ -n "$found" ]' 150
  echo "$found"
}

# Ctrl+P in the main window $WID; the print dialog's window, active, in DWID (false when none
# came).
open_print() {
  DWID=""
  focus "$WID"
  X xdotool key ctrl+p
  wait_for 'DWID=$(window_titled "Печать"); [ -n "$DWID" ]' 150 || return 1
  wait_for '[ "$(X xdotool getactivewindow 2>/dev/null)" = "$DWID" ]' 50 || focus "$DWID"
}
# In the open print dialog, whose printer list has the keys: the PDF file device (the
# list's last entry), the file's name NAME typed over the one proposed, Enter.
print_into() {
  X xdotool key --delay 80 End Tab
  X xdotool key --delay 40 End shift+Home
  X xdotool type --delay 20 "$1"
  X xdotool key Return
}

# A printed PDF read back: every line of FIXTURE (UTF-8) in its text, the header naming the
# document (found by grep with MODE -E or -F and PATTERN) with the date and time, the footer
# naming the program and numbering the two pages.
#   check_printed_pdf PDF FIXTURE MODE PATTERN
check_printed_pdf() {
  local pdf=$1 fixture=$2 mode=$3 header=$4 line missing=0
  pdftotext -layout "$pdf" "$WORK/pdf.txt" || die "pdftotext could not read the PDF"
  while IFS= read -r line; do
    # pdftotext turns "&amp;" into nothing special: the text is what was printed.
    grep -qF -- "$line" "$WORK/pdf.txt" || { missing=$((missing + 1)); [ $missing -le 3 ] && note "not in the PDF: $line"; }
  done <"$fixture"
  [ $missing = 0 ] && pass "every line of the document, English and Russian, reads back from the PDF" ||
    fail "$missing lines of the document are not in the PDF's text"
  grep -q "$mode" -- "$header" "$WORK/pdf.txt" && pass "the header names the document" || fail "no document name in the header"
  grep -qE '[0-9]{2}\.[0-9]{2}\.[0-9]{4} [0-9]{1,2}:[0-9]{2}:[0-9]{2}' "$WORK/pdf.txt" &&
    pass "the header carries the date and time" || fail "no date and time in the header"
  [ "$(grep -c 'Kelvora' "$WORK/pdf.txt")" = 2 ] && pass "the footer names the program on both pages" ||
    fail "footer 'Kelvora' found $(grep -c 'Kelvora' "$WORK/pdf.txt") times"
  grep -qF "Страница 1 из 2" "$WORK/pdf.txt" && grep -qF "Страница 2 из 2" "$WORK/pdf.txt" &&
    pass "the footer numbers the pages: Страница N из 2" || fail "no page numbers in the footer"
}

# What a copy as HTML of the export fixture holds (a page, "<" as &lt;, attribute classes,
# Russian as references, closed), and a copy as RTF (Russian as \'hh, a Cyrillic font).
check_html_copy() {
  local html=$1
  [[ "$html" == '<?xml'* ]] && pass "the copy is the page (no clipboard envelope)" ||
    fail "the copy does not start with the page: ${html:0:80}"
  # The text without the tags: "<" of the text as &lt;, whatever spans cut it.
  sed 's/<[^>]*>//g' <<<"$html" | grep -q 'a &lt; b' && pass "\"<\" in the text is &lt;" ||
    fail "no 'a &lt; b' in the page's text"
  grep -q '<span class="html1-' <<<"$html" && pass "tokens are in spans of attribute classes" ||
    fail "no span with an HTML attribute class"
  grep -q '&#1055;&#1088;&#1080;&#1074;&#1077;&#1090;' <<<"$html" &&
    pass "Russian text is written as its characters' references" || fail "Привет is not in the page as references"
  grep -q '</html>' <<<"$html" && pass "the page is closed" || fail "the page has no closing html tag"
}
check_rtf_copy() {
  grep -qF "\\'CF\\'F0\\'E8\\'E2\\'E5\\'F2" <<<"$1" && pass "Russian text is in \\'hh escapes" ||
    fail "Привет is not in the RTF as escapes"
  grep -qF '\fcharset204' <<<"$1" && pass "the font is Cyrillic" || fail "no Cyrillic font charset"
}

# drag_positions FILE: how many drag positions the drop target writing FILE has answered.
drag_positions() { grep -c -e '^xdnd: target got position' -e '^position' "$1" 2>/dev/null; }
# drag_to FROM-X FROM-Y TO-X TO-Y TARGET-FILE [RAISE]: button down, a few moves on the way,
# button up once the target (whose messages are in TARGET-FILE) has answered a position after
# the last move. The source drops only on the answer to its last position and waits for it
# only a moment; a target the machine's load keeps from answering in that moment would see
# the drag leave instead. RAISE: a window raised once the button is down (when the press
# raised our window over the target).
drag_to() {
  local seen
  X xdotool mousemove "$1" "$2" mousedown 1
  [ -z "${6:-}" ] || X xdotool windowraise "$6"
  X xdotool mousemove $(($1 + 10)) "$2"
  X xdotool mousemove $((($1 + $3) / 2)) $((($2 + $4) / 2))
  X xdotool mousemove "$3" "$4"
  seen=$(drag_positions "$5")
  X xdotool mousemove $(($3 + 3)) $(($4 + 3))
  wait_for "[ \"\$(drag_positions '$5')\" -gt $seen ]" 100 || note "the target answered no position before the release"
  X xdotool mouseup 1
}

# popup_rects [MIN_W MIN_H]: "L T W H" of each shown popup window (mapped, override-redirect:
# menus, hints, the About box) at least MIN_W x MIN_H, one a line. The root's list gives the
# sizes; only windows large enough are asked about (a poll starts few processes).
popup_rects() {
  local id info
  for id in $(X xwininfo -root -children 2>/dev/null | awk -v mw="${1:-1}" -v mh="${2:-1}" '
    $1 ~ /^0x/ && split($(NF - 1), g, /[x+-]/) >= 2 && g[1] >= mw && g[2] >= mh { print $1 }'); do
    info=$(X xwininfo -id "$id" 2>/dev/null) || continue
    [[ $info == *"Map State: IsViewable"* ]] && [[ $info == *"Override Redirect State: yes"* ]] || continue
    awk '/Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF } /^ *Width:/ { w = $NF }
      /^ *Height:/ { h = $NF } END { print x, y, w, h }' <<<"$info"
  done
}

# open_preview: "Файл" > "Прос&мотр..." in the program's main window $WID, the entry chosen
# by its accelerator on a Russian keyboard; the preview's window in PWID. Dies when the menu
# bar is not found or no preview opens.
open_preview() {
  local pos fx fy before
  count_shown() { X xdotool search --onlyvisible --class kelvora 2>/dev/null | wc -l; }
  focus "$WID"
  wait_for 'pos=$(menu_caption "$WID" 1); [ -n "$pos" ]' 100 || die "the menu bar's captions were not found"
  read -r fx fy <<<"$pos"
  before=$(count_shown)
  X xdotool mousemove --window "$WID" "$fx" "$fy" click 1
  wait_for '[ "$(count_shown)" -gt "$before" ]' 50 || fail "the menu \"Файл\" did not drop down"
  X setxkbmap -layout ru
  X xdotool key Cyrillic_em
  PWID=$(dialog "Предварительный просмотр")
  X setxkbmap -layout us
  [ -n "$PWID" ] || die "\"Файл\" > \"Просмотр...\" opened no window titled Предварительный просмотр"
}
