# Shared parts of the end-to-end tests of the editing aids in the main window (sourced after
# e2e-lib.sh, not run): a shorter wait for the program to be idle, finding the program's
# windows and dialogs, its menu "Сервис", the
# document's keys and saved lines, and the main window's places on the maximized screen.
# The sourcing script sets DOC (the document the saved-line checks read), WID and APP_PID
# (start_main sets them), WORK, PY and PIX.
# These scripts wait for the program to be idle more than a hundred times: 0.3 s without
# processor time is enough to know it handled its input.
E2E_IDLE_MS=300
cp1251() { printf '%s' "$1" | iconv -f utf-8 -t cp1251; }
line_of() { sed -n "$2p" "$1"; }
shown_windows() { X xdotool search --onlyvisible --class kelvora 2>/dev/null | wc -l; }
gone() { [ -z "$(window_titled "$1")" ]; }
# The window titled $1 among those the window manager manages (the program's top-level
# windows: few to ask, so found quickly while the program is busy); empty when none.
top_window_titled() {
  local w
  for w in $(X xprop -root _NET_CLIENT_LIST | sed 's/.*#//' | tr -d ' ' | tr ',' ' '); do
    [ "$(X xdotool getwindowname "$((w))" 2>/dev/null)" = "$1" ] && echo "$((w))"
  done | tail -n 1
}
# open_dialog TITLE KEYS...: sends KEYS to the main window and waits for the dialog titled
# TITLE to be the active window; leaves it in DWID (empty when none came). The main window
# is not activated again first: that gives its first control, not the document, the keys.
open_dialog() {
  local title=$1
  shift
  X xdotool key --delay 80 "$@"
  DWID=$(dialog "$title")
  if [ -z "$DWID" ]; then
    fail "\"$title\" did not open"
    return 1
  fi
  active_dialog "$DWID"
  return 0
}
# Waits until the window $1 (a dialog just found) is the active one: its keys are sent next.
active_dialog() { wait_for "[ \"\$(X xdotool getactivewindow 2>/dev/null)\" = '$1' ]" 50 || focus "$1"; }
# close_with_esc TITLE: Esc closes the dialog titled TITLE.
close_with_esc() {
  X xdotool key Escape
  wait_for "gone '$1'" 50 && pass "Esc closed \"$1\"" || fail "Esc did not close \"$1\""
}
# The document saved (Ctrl+S) and its line N equal to TEXT (Windows-1251 bytes compared).
saved_line_is() {
  local n=$1 want
  want=$(cp1251 "$2")
  X xdotool key ctrl+s
  wait_for "[ \"\$(line_of '$DOC' $n)\" = \"\$want\" ]" 50
}
# Puts the caret at the start of line N of the active document (through "go to" only
# where that is the step under test: here by keys).
to_line() { focus_doc; X xdotool key ctrl+Home; [ "$1" -gt 1 ] && X xdotool key --repeat "$(($1 - 1))" --delay 10 Down; return 0; }
snap() { X xwd -silent -id "$WID" -out "$1"; }
# Pixels of the documents' area in the selection's colour.
selected_pixels() { snap "$WORK/sel.xwd" && "$PY" "$PIX" count "$WORK/sel.xwd" "${DOC_AREA[@]}" 0A246A; }
# The maximized main window's places (screen coordinates).
TOOLS_CAPTION=(227 34)     # "Сервис" in the menu bar
# Inside the document's text, where a click gives it the keys: the start's document has the
# default size the documents' area gives it (its top left part), not the whole area; a click
# on the empty area beside it would leave the keys where they were.
EDITOR_SPOT=(520 250)
DOC_AREA=(210 95 800 500)  # the documents' area, right of the left panels
PANEL=(8 642 1008 74)      # the description panel's text, in the bottom panels
# "Сервис": "Выделенный текст", "Закомментировать...", three copies, "HTML-Код цвета...",
# "Символы...", "Макросы", "Заготовки кода...", "Корректировка...", "Проверка PHP/Perl",
# "Вывести подсказку". Down from the opened menu chooses the first.
SYMBOLS_KEYS=(Down Down Down Down Down Down Down)
MACROS_KEYS=(Down Down Down Down Down Down Down Down)
# Opens "Сервис" and sends KEYS to it.
tools_menu() {
  local before
  focus "$WID"
  before=$(shown_windows)
  X xdotool mousemove "${TOOLS_CAPTION[@]}" click 1
  wait_for '[ "$(shown_windows)" -gt "$before" ]' 50 || fail "the menu \"Сервис\" did not drop down"
  X xdotool key --delay 80 "$@"
}
geometry() { X xdotool getwindowgeometry --shell "$1" | awk -F= '/^X=|^Y=|^WIDTH=|^HEIGHT=/{printf "%s ", $2}'; }
# The document takes the keys: a click in its text (the caret is placed by keys after).
focus_doc() {
  focus "$WID"
  X xdotool mousemove "${EDITOR_SPOT[@]}" click 1
  wait_idle "$APP_PID"
}

start_main() {
  KLV_BACKEND=x11 "$KELVORA" "$@" >>"$WORK/out" 2>>"$WORK/err" &
  APP_PID=$!
  APP_PIDS+=("$APP_PID")
  WID=$(wait_window "Kelvora.*")
  [ -n "$WID" ] || die "no visible Kelvora window"
  focus "$WID"
  wait_for '[ "$(geometry "$WID")" = "0 0 1024 768 " ]' 50 || note "the main window is not maximized: $(geometry "$WID")"
  wait_idle "$APP_PID"
  focus_doc
}
# What the program was doing when a wait for it ran out: the active window and its name,
# the program's windows with their names and sizes, whether its threads run or sleep and
# where (a loop that spins differs from one that waits for ever), and, when gdb is at hand,
# each thread's stack. Written to $1 (kept with the run's files) and summed up on one line.
program_state() {
  local out=$1 act t
  act=$(X xdotool getactivewindow 2>/dev/null) || act="none"
  {
    echo "active window: $act \"$( [ "$act" != none ] && X xdotool getwindowname "$act" 2>/dev/null)\""
    for t in $(X xdotool search --onlyvisible --class kelvora 2>/dev/null); do
      echo "window $t \"$(X xdotool getwindowname "$t" 2>/dev/null)\" $(geometry "$t")"
    done
    for t in /proc/"$APP_PID"/task/*; do
      echo "thread ${t##*/} $(cut -d' ' -f3,14,15 "$t/stat" 2>/dev/null) $(cat "$t/wchan" 2>/dev/null)"
    done
    # A gdb stopped by the time limit may leave the program stopped: it is let go on.
    command -v gdb >/dev/null && { timeout 60 gdb -p "$APP_PID" -batch -ex 'thread apply all bt 25' 2>&1; kill -CONT "$APP_PID" 2>/dev/null; }
  } >"$out"
  echo "active window $act; $(grep -c '^window ' "$out") program windows:$(grep '^window ' "$out" | cut -d' ' -f3- | tr '\n' ';')" \
    "threads (state, user, system ticks):$(grep '^thread ' "$out" | cut -d' ' -f3-5 | tr '\n' ';') (details in $out)"
}

# The code explorer on the left panels: its tab, the tab strip's left arrow, the plus of its
# first group and its rows' place.
LEFT_TABS_LEFT=(172 583)
EXPLORER_TAB=(40 583)
EXPLORER_GROUP1=(15 101)
EXPLORER_ROWS=(20 95 180 200)
PANEL_TEXT=(100 673)      # the description panel's first line
# The bottom of the code explorer's last row of text (relative to its top; 0 when none).
explorer_bottom() {
  X xwd -silent -root -out "$WORK/explorer.xwd" || { echo 0; return; }
  python3 "$E2E_HERE/xwd-text.py" inkrows "$WORK/explorer.xwd" "${EXPLORER_ROWS[@]}" | tail -n 1 | awk -F- '{ print $2 + 0 }'
}
# hint_words_repeat IMG: true when the window image holds two words and the second is drawn
# as the first one's start ("string str"); otherwise says what it holds.
hint_words_repeat() {
  xwd_python "$1" <<'PY'
import sys
img = xt.Pixels(xt.xp.XwdImage(sys.argv[2]))
w, h = img.width - 2, img.height - 2
found = xt.words(img, 1, 1, w, h)
if len(found) != 2:
    print("%d words" % len(found), file=sys.stderr)
    sys.exit(1)
mask = xt.ink_mask(img, 1, 1, w, h)
(x1, w1, _), (x2, w2, _) = found
same = w2 < w1 and all(mask[j][x1 - 1 + i] == mask[j][x2 - 1 + i] for j in range(h) for i in range(w2))
if not same:
    print("two words of widths %d and %d, the second not the first's start" % (w1, w2), file=sys.stderr)
sys.exit(0 if same else 1)
PY
}
