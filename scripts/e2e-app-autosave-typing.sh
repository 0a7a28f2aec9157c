#!/usr/bin/env bash
# End-to-end test of auto-save under a user who never stops typing, on a virtual X display
# with a window manager.
#
#   scripts/e2e-app-autosave-typing.sh path/to/kelvora
#
# The program opens a file and digits are typed into it without a pause, six keys a second,
# for KLV_E2E_TYPING_S seconds (60 by default): once on a quiet disk, once while another
# process keeps the disk busy with synced writes. Meanwhile the auto-save copy is watched
# and the gaps between its writes measured. The program is then killed (SIGKILL) at the
# worst moment, just before the tick after the last copy is due, and started again: the
# restored document, saved, must hold every key typed more than 11 s before the kill (one
# interval of 10 s and a second to write it). The worst gap between copies is printed, and
# on the quiet disk must stay within 11 s.
# Exits 77 (skipped) when a tool is missing.
set -uo pipefail

KELVORA=$(realpath "${1:?usage: e2e-app-autosave-typing.sh path/to/kelvora}")
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-app-autosave-typing
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool python3 openbox xprop

start_display
TYPING_S=${KLV_E2E_TYPING_S:-60}
BUSY_PID=""
stop_busy() {
  [ -n "$BUSY_PID" ] || return 0
  kill "$BUSY_PID" 2>/dev/null
  wait "$BUSY_PID" 2>/dev/null
  BUSY_PID=""
}
trap 'stop_busy; e2e_cleanup' EXIT

# Types digits into the active window at RATE keys a second for SECONDS, watching the copy
# (a file of SAVE_DIR ending in NAME~.txt.<tag>.ksv); then kills PID just before the tick
# after the last copy is due (INTERVAL ms after it). Writes "<ms> <digit>" per key sent to
# KEYS and prints "kill <ms>", "gap <worst ms between copies>" and "copies <count>".
cat >"$WORK/typer.py" <<'PY'
import glob, os, signal, subprocess, sys, time
pid, save_dir, name, seconds, rate, interval, keys_log = sys.argv[1:8]
pid, seconds, rate, interval = int(pid), float(seconds), float(rate), float(interval) / 1000
now = time.monotonic
wall_ms = lambda: int(time.time() * 1000)

def copy_time():
    best = None
    for p in glob.glob(os.path.join(save_dir, "*_" + name + "~.txt.*.ksv")):
        try:
            t = os.stat(p).st_mtime_ns
        except OSError:
            continue
        best = t if best is None or t > best else best
    return best

changes = []  # monotonic times at which a new copy was seen
last_seen = copy_time()
def watch():
    global last_seen
    t = copy_time()
    if t is not None and t != last_seen:
        last_seen = t
        changes.append(now())

start = now()
i = 0
kill_at = None
with open(keys_log, "w") as log:
    while True:
        due = start + i / rate
        while now() < due:
            watch()
            time.sleep(min(0.02, max(0.0, due - now())))
        if kill_at is not None and now() >= kill_at:
            break
        digit = str(i % 10)
        log.write("%d %s\n" % (wall_ms(), digit))
        log.flush()
        subprocess.run(["xdotool", "key", digit], timeout=30)
        i += 1
        if kill_at is None and now() - start >= seconds:
            # The worst moment: the next tick is due an interval after the last copy; just
            # before it, the newest copy is as old as it ever gets. A tick already missed
            # (no copy for longer) makes now as bad a moment as any.
            last = changes[-1] if changes else start
            kill_at = max(now(), last + interval - 0.15)
    os.kill(pid, signal.SIGKILL)
    killed = wall_ms()
gaps = [b - a for a, b in zip(changes, changes[1:])]
print("kill %d" % killed)
print("gap %d" % int(1000 * max(gaps)) if gaps else "gap none")
print("copies %d" % len(changes))
PY

# typing_run LABEL: a fresh home, the file opened, typed into, killed, restored and saved.
typing_run() {
  local label=$1 out kill_ms gap want got
  rm -rf "$WORK/home"
  private_home
  SAVE_DIR="$XDG_DATA_HOME/kelvora/KLV_Main/KLV_Save"
  printf 'x\n' >"$WORK/site/typed.txt"
  start_main_window "$WORK/site/typed.txt"
  X xdotool key ctrl+Home
  wait_idle "$APP_PID"
  out=$(python3 "$WORK/typer.py" "$APP_PID" "$SAVE_DIR" typed "$TYPING_S" 6 10000 "$WORK/keys.$label")
  wait "$APP_PID" 2>/dev/null
  stop_busy
  kill_ms=$(awk '/^kill/ { print $2 }' <<<"$out")
  gap=$(awk '/^gap/ { print $2 }' <<<"$out")
  note "$label: $(grep -c . "$WORK/keys.$label") keys typed, $(awk '/^copies/ { print $2 }' <<<"$out") copies seen, worst gap between copies ${gap} ms"
  # Every key sent more than 11 s before the kill, in order, at the document's start.
  want=$(awk -v lim="$((kill_ms - 11000))" '$1 < lim { printf "%s", $2 }' "$WORK/keys.$label")
  [ -n "$want" ] || { fail "$label: no key was typed 11 s before the kill"; return; }

  KLV_BACKEND=x11 "$KELVORA" >>"$WORK/out" 2>>"$WORK/err" &
  APP_PID=$!
  APP_PIDS+=("$APP_PID")
  accept_restore_notice || { fail "$label: no restore notice after the kill"; return; }
  X xdotool key ctrl+s
  wait_for '[ "$(head -c 1 "$WORK/site/typed.txt")" != x ]' 100 || fail "$label: the restored document was not saved"
  got=$(head -c "${#want}" "$WORK/site/typed.txt")
  [ "$got" = "$want" ] && pass "$label: all ${#want} keys typed more than 11 s before the kill came back" ||
    fail "$label: of ${#want} keys typed more than 11 s before the kill, the recovered text has: $(head -c 200 "$WORK/site/typed.txt")"
  # On a quiet disk a copy takes milliseconds: one interval apart and a little. On a disk
  # kept busy with synced writes, forcing a copy to it takes what the disk makes it take;
  # the gap is said, and the keys above are what must not be lost.
  if [ "$label" = quiet ]; then
    [ "$gap" != none ] && ((gap <= 11000)) && pass "$label: the worst gap between copies was $gap ms" ||
      fail "$label: the worst gap between copies was $gap ms (an interval is 10000)"
  fi
  close_and_wait "$WID" "$APP_PID"
}

typing_run quiet

# Another process keeps the disk busy: each write of a megabyte forced to it before the next.
(while :; do dd if=/dev/zero of="$WORK/busy" bs=1M count=64 oflag=dsync status=none; done) &
BUSY_PID=$!
typing_run busy

e2e_finish
