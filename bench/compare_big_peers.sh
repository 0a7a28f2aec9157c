#!/usr/bin/env bash
# Big PHP documents beside the peers that are installed (gvim, kwrite), on inputs made from
# the PHP sources a Debian package ships (wordpress: fetched with apt-get download and
# unpacked with dpkg-deb), and the find in files beside `grep -rFoI` and `rg -F`.
#
# The package's PHP files (their lines of ASCII only: a document is kept in Windows-1251,
# and a character the code page lacks would make the program open it read-only) are put
# one after another, again and again, to 4, 40 and 100 MB (1 GB with --gb). Each program
# opens each file on a private Xvfb, one after another in interleaved rounds, pinned to two
# cores (taskset; CORES, default 6,7). Per start:
#   first     ms from the exec to the first screen with the document's lines drawn
#             (bench/first_text_probe.cpp, built here: many pixel rows of ink in the
#             window's text area)
#   settled   ms until the program used no processor time for a second
#   open_cpu  processor ms (user + system, all threads) used until settled
#   rss, hwm  resident MB once settled and at the peak (VmHWM), and as a multiple of the file
#   end, mid  processor ms in the 3 s after one letter typed at the document's end / middle
#             (after a first one there, not measured)
#   undo      processor ms in the 3 s after the undo of a word typed at the end
#   tick      Kelvora only: processor ms of one auto-save tick, which writes a copy of each
#             document changed since its last copy, every 10 s (a letter typed at the end and
#             its tick, less the letter's own). The first letter (and the word) is the change
#             whose copy a tick writes; the end, mid and undo windows begin right after that
#             tick (seen by its copy), so they hold the keys' own work, the tick's apart
# Kelvora runs twice: with its code explorer panel behind another tab (the default) and in
# front ("kelvora+ce": the stored layout of a first run, the explorer's tab made active).
# At 1 GB only the first screen, the settled time and the memory are taken, of Kelvora with
# its explorer hidden and gvim.
#
# Then the find in files (bench/find_in_files, the engine alone) against grep -rFoI and
# rg -F (each printing every match; the counts must be equal) on the unpacked package and on
# a generated tree of many small files (FIND_FILES files, FIND_MB megabytes; default 20000,
# 200: see compare_find.sh), pinned alike, the best of FIND_ROUNDS (default 3) each.
#
#   bench/compare_big_peers.sh [--gb] [--sizes "4 40 100"] [--rounds N] [--no-find | --only-find]
#                              path/to/kelvora path/to/find_in_files
# Environment: CORES, KLV_PEERS_DEB (a wordpress .deb already fetched), SHOTS=folder (the
# picture each first screen was judged on, and the screen after each step, as PPM/xwd files,
# to check the probe), FIND_FILES, FIND_MB, FIND_ROUNDS.
set -uo pipefail

CMP_NAME=compare_big_peers
# shellcheck source=bench/compare_lib.sh
source "$(dirname "$0")/compare_lib.sh"

sizes="4 40 100"
rounds=2
gb=0
find=yes
while [ $# -gt 2 ]; do
  case $1 in
    --gb) gb=1; shift ;;
    --sizes) sizes=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --no-find) find=no; shift ;;
    --only-find) find=only; shift ;;
    *) break ;;
  esac
done
usage="usage: compare_big_peers.sh [--gb] [--sizes \"4 40 100\"] [--rounds N] [--no-find|--only-find] KELVORA FIND_IN_FILES"
kelvora=$(realpath "${1:?$usage}")
finder=$(realpath "${2:?$usage}")
cores=${CORES:-6,7}
shots=${SHOTS:-}
[ "$gb" = 1 ] && sizes="$sizes 1024"

cmp_init Xvfb xdotool taskset dpkg-deb c++ python3 grep
pkg=$CMP_WORK/pkg
mkdir -p "$pkg"
if [ -n "${KLV_PEERS_DEB:-}" ]; then
  cp "$KLV_PEERS_DEB" "$pkg/"
else
  (cd "$pkg" && apt-get download wordpress >/dev/null 2>&1) || { echo "$CMP_NAME: apt-get download wordpress failed" >&2; exit 1; }
fi
dpkg-deb -x "$pkg"/*.deb "$pkg/tree" || exit 1
echo "package: $(basename "$pkg"/*.deb), $(find "$pkg/tree" -type f | wc -l) files, $(find "$pkg/tree" -type f -name '*.php' | wc -l) of PHP"

# ---- find in files ------------------------------------------------------------------------------
# find_row TREE LITERAL: the best of the rounds of each tool, made in turn; the counts must agree.
find_row() {
  local tree=$1 lit=$2 r t0 ours="" grep_n rg_n ours_n best_o=999999 best_e=999999 best_g=999999 best_r=999999 ms
  for ((r = 0; r < ${FIND_ROUNDS:-3}; r++)); do
    # Timed as the others are, from the exec to the end, and by the bench itself (the
    # search alone: without the program's start and end).
    t0=$(cmp_now_ms)
    ours=$(taskset -c "$cores" "$finder" "$tree" "$lit" 1)
    ms=$(($(cmp_now_ms) - t0))
    ours_n=${ours#matches=}
    ours_n=${ours_n%% *}
    ((ms < best_o)) && best_o=$ms
    ms=$(python3 -c "print(int(float('${ours##*seconds=}') * 1000))")
    ((ms < best_e)) && best_e=$ms
    t0=$(cmp_now_ms)
    grep_n=$( (LC_ALL=C taskset -c "$cores" grep -rFoI -- "$lit" "$tree" || [ $? = 1 ]) | wc -l)
    ms=$(($(cmp_now_ms) - t0))
    ((ms < best_g)) && best_g=$ms
    if command -v rg >/dev/null; then
      t0=$(cmp_now_ms)
      # Every file, as grep reads them: no ignore files, hidden ones too; binary ones left out.
      rg_n=$( (taskset -c "$cores" rg --no-config -uu -F -o -- "$lit" "$tree" || [ $? = 1 ]) | wc -l)
      ms=$(($(cmp_now_ms) - t0))
      ((ms < best_r)) && best_r=$ms
    else
      rg_n=-
      best_r=0
    fi
  done
  python3 - "$lit" "$ours_n" "$best_o" "$best_e" "$grep_n" "$best_g" "$rg_n" "$best_r" "$(find "$tree" -type f | wc -l)" <<'PY'
import sys
lit, on, o, e, gn, g, rn, r, files = sys.argv[1:]
o, e, g, r, files = int(o), int(e), int(g), int(r), int(files)
same = "equal" if on == gn and (rn == "-" or rn == on) else "DIFFER"
print("  %-12s find_in_files %6d ms (search %d ms; %s)  grep -rFoI %6d ms (%s)  rg -F %6s ms (%s)  counts %s  "
      "x grep %.2f (search %.2f)  x rg %s  per file %.1f us (search %.1f us)"
      % ("'%s'" % lit, o, e, on, g, gn, r if rn != "-" else "-", rn, same, o / max(g, 1), e / max(g, 1),
         "%.2f" % (o / max(r, 1)) if rn != "-" else "-", o * 1000 / max(files, 1), e * 1000 / max(files, 1)))
PY
}

if [ "$find" != no ]; then
  echo "== find in files, pinned to cores $cores"
  echo "the package's tree: $(find "$pkg/tree" -type f | wc -l) files, $(($(du -sb "$pkg/tree" | cut -f1) / 1048576)) MB"
  for lit in 'function' '$this->' 'klvNowhere'; do find_row "$pkg/tree" "$lit"; done
  small=$CMP_WORK/small
  cmp_small_tree "$small" "${FIND_FILES:-20000}" "${FIND_MB:-200}"
  echo "many small files: $(find "$small" -type f | wc -l) files, $(($(du -sb "$small" | cut -f1) / 1048576)) MB"
  for lit in klvNeedle 'class="' klvNowhere; do find_row "$small" "$lit"; done
  rm -rf "$small"
  [ "$find" = only ] && exit 0
fi

# ---- the documents ------------------------------------------------------------------------------
for s in $sizes; do
  python3 - "$pkg/tree" "$CMP_WORK/big$s.php" "$s" <<'PY'
import os, sys
root, out, mb = sys.argv[1], sys.argv[2], int(sys.argv[3])
files = sorted(os.path.join(d, f) for d, _, fs in os.walk(root) for f in fs
               if f.endswith(".php") and not os.path.islink(os.path.join(d, f)))
lines = []
for f in files:
    with open(f, "rb") as fh:
        lines += [l for l in fh.read().splitlines(True) if l.isascii() and l.endswith(b"\n")]
block = b"".join(lines)
want = mb << 20
with open(out, "wb") as fh:
    for _ in range(want // len(block)):
        fh.write(block)
    rest = block[: want % len(block)]
    fh.write(rest[: rest.rfind(b"\n") + 1])
PY
done

probe=$(cmp_probe first_text_probe.cpp -lX11)
cmp_display

# The stored layout of a first run with the code explorer's tab made the active one.
template=$CMP_WORK/explorer.reg
seed=$(cmp_home)
cmp_php_file "$CMP_WORK/small.php" 30000
cmp_in_home "$seed" "$kelvora" "$CMP_WORK/small.php" &
seed_pid=$!
cmp_track "$seed_pid"
sleep 2
cmp_settle "$seed_pid" 1000 60000
python3 "$CMP_HERE/../scripts/x-close-window.py" "$(xdotool search --name '^Kelvora - \[' | tail -n 1)"
for _ in $(seq 100); do kill -0 "$seed_pid" 2>/dev/null || break; sleep 0.1; done
python3 - "$seed/.config/kelvora/HKEY_CURRENT_USER.reg" "$template" <<'PY' || { echo "$CMP_NAME: no stored layout to put the code explorer in front" >&2; exit 1; }
import re, sys
text = open(sys.argv[1], encoding="latin-1").read()
sections = re.split(r"(?m)^(?=\[)", text)
def name_of(s): return s.split("]", 1)[0] + "]"
# The live layout (not the first one kept for "restore"): the explorer's section number and
# the tab container that holds it.
explorer = next(name_of(s).rsplit("\\", 1)[1][:-1] for s in sections
                if "\\Layout\\" in name_of(s) and '"Name"="dpCodeExplorer"' in s)
done = False
for i, s in enumerate(sections):
    m = re.search(r'"Children(\d+)"="%s"' % explorer, s)
    if "\\Layout\\" in name_of(s) and m and "TkdTabContainerDockSite" in s:
        sections[i] = re.sub(r'"ActiveChildIndex"=dword:[0-9a-f]+', '"ActiveChildIndex"=dword:%08x' % int(m.group(1)), s)
        done = True
if not done:
    sys.exit(1)
open(sys.argv[2], "w", encoding="latin-1").write("".join(sections))
PY

lines_of() { wc -l <"$1"; }
shot() { [ -n "$shots" ] && xwd -root -silent -out "$shots/$1.xwd"; return 0; }

# key PROGRAM STEP: the keys of a step for each program.
#   end: to the end of the document, ready to type; mid LINE: to the start of the line, ready
#   to type; letter; word; undo.
keys() {
  local prog=$1 step=$2 line=${3:-}
  case $prog:$step in
    gvim:end) xdotool key Escape G A ;;
    gvim:mid) xdotool key Escape; xdotool type "${line}G"; xdotool key i ;;
    gvim:undo) xdotool key Escape u ;;
    kwrite:mid | kelvora*:mid)
      xdotool key ctrl+g
      sleep 1
      xdotool type "$line"
      xdotool key Return
      ;;
    *:end) xdotool key ctrl+End ;;
    *:undo) xdotool key ctrl+z ;;
    *:letter) xdotool key x ;;
    *:word) xdotool type --delay 100 word ;;
  esac
}

# cost PID: processor ms PID uses in the 3 s after the keys given after it.
cost() {
  local pid=$1 c0 c1
  shift
  c0=$(cmp_cpu_ms "$pid")
  "$@"
  sleep 3
  c1=$(cmp_cpu_ms "$pid")
  echo $((${c1:-0} - ${c0:-0}))
}

# copies_now FOLDER: Kelvora's auto-save copies in FOLDER (the session file aside), each by
# name, file and time.
copies_now() { find "$1" -maxdepth 1 -type f ! -name 'session.*' -printf '%f %i %T@\n' 2>/dev/null | sort; }

# after_tick PROGRAM FOLDER PID MARK: for Kelvora, waits (at most 15 s) for its auto-save to
# have written a copy in FOLDER since copies_now gave MARK (taken before the change the copy
# is of), then for the program to settle; for a peer, nothing.
after_tick() {
  local prog=$1 folder=$2 pid=$3 mark=$4 now i
  case $prog in kelvora*) ;; *) return 0 ;; esac
  for ((i = 0; i < 150; i++)); do
    now=$(copies_now "$folder")
    if [ -n "$now" ] && [ "$now" != "$mark" ]; then
      cmp_settle "$pid" 1000 60000
      return 0
    fi
    sleep 0.1
  done
  echo "($prog: no auto-save tick seen)" >&2
}

# one SIZE PROGRAM: one start, one line of figures appended to $CMP_WORK/runs.
one() {
  local size=$1 prog=$2 file=$CMP_WORK/big$1.php home title region cmd=() line pid t0 first settled cpu rss hwm
  local end=- mid=- undo=- tick=- limit=$((60000 + size * 600)) wid copies mark c0 c1
  home=$(cmp_home)
  copies=$home/.local/share/kelvora/KLV_Main/KLV_Save
  case $prog in
    kelvora | kelvora+ce)
      title='^Kelvora - \['
      # The document's text, right of the line numbers, above the bottom panels.
      region="280 130 820 770"
      cmd=("$kelvora")
      if [ "$prog" = kelvora+ce ]; then mkdir -p "$home/.config/kelvora" && cp "$template" "$home/.config/kelvora/HKEY_CURRENT_USER.reg"; fi
      ;;
    gvim) title=' - VIM$'; region="0 150 950 900"; cmd=(gvim -f) ;;
    # kwrite's title in WM_NAME (Latin-1) ends before its dash: the file's name is looked for.
    kwrite) title='^big[0-9]+\.php '; region="130 150 900 900"; cmd=(kwrite) ;;
  esac
  t0=$(cmp_now_ms)
  line=$(cmp_in_home "$home" "$probe" --title "$title" --region $region --rows 60 --timeout-ms "$limit" \
    --pid-file "$CMP_WORK/pid" ${shots:+--shot "$shots/$size-$prog-first.ppm"} -- taskset -c "$cores" "${cmd[@]}" "$file")
  pid=$(cat "$CMP_WORK/pid")
  cmp_track "$pid"
  first=${line#first_screen_ms=}
  first=${first%% *}
  wid=${line#*window=}
  wid=${wid%% *}
  if cmp_settle "$pid" 1000 $((size < 1024 ? limit * 2 : limit * 6)); then settled=$(($(cmp_now_ms) - t0 - 1000)); else settled=-1; fi
  cpu=$(cmp_cpu_ms "$pid")
  read -r rss hwm < <(cmp_memory_kb "$pid")
  shot "$size-$prog-settled"
  if [ "$size" -lt 1024 ] && [ "$wid" != 0x0 ]; then
    xdotool windowfocus --sync "$((wid))" 2>/dev/null || xdotool windowfocus "$((wid))"
    # A click in the text gives it the keys (in Kelvora the first control might have them).
    case $prog in kelvora*) xdotool mousemove 560 300 click 1 ;; esac
    keys "$prog" end
    mark=$(copies_now "$copies")
    keys "$prog" letter
    cmp_settle "$pid" 1000 60000
    after_tick "$prog" "$copies" "$pid" "$mark"
    end=$(cost "$pid" keys "$prog" letter)
    shot "$size-$prog-end"
    cmp_settle "$pid" 1000 60000
    keys "$prog" mid $(($(lines_of "$file") / 2))
    cmp_settle "$pid" 1000 60000
    mark=$(copies_now "$copies")
    keys "$prog" letter
    cmp_settle "$pid" 1000 60000
    after_tick "$prog" "$copies" "$pid" "$mark"
    mid=$(cost "$pid" keys "$prog" letter)
    shot "$size-$prog-mid"
    cmp_settle "$pid" 1000 60000
    keys "$prog" end
    mark=$(copies_now "$copies")
    keys "$prog" word
    cmp_settle "$pid" 1000 60000
    after_tick "$prog" "$copies" "$pid" "$mark"
    undo=$(cost "$pid" keys "$prog" undo)
    shot "$size-$prog-undo"
    cmp_settle "$pid" 1000 60000
    case $prog in
      kelvora*)
        # A letter at the end and its tick, settled; the letter's own work (end) taken off.
        keys "$prog" end
        mark=$(copies_now "$copies")
        c0=$(cmp_cpu_ms "$pid")
        keys "$prog" letter
        after_tick "$prog" "$copies" "$pid" "$mark"
        c1=$(cmp_cpu_ms "$pid")
        tick=$((${c1:-0} - ${c0:-0} - end))
        ;;
    esac
    read -r _ hwm < <(cmp_memory_kb "$pid")
  fi
  cmp_stop "$pid"
  # A peer ended so keeps its recovery file beside the document, and would ask about it at
  # its next start.
  rm -f "$CMP_WORK"/.big*.swp "$CMP_WORK"/.big*.kate-swp
  echo "$size $prog $first $settled $cpu $rss $hwm $end $mid $undo $(stat -c %s "$file") $tick" >>"$CMP_WORK/runs"
  tail -n 1 "$CMP_WORK/runs" >&2
  rm -rf "$home"
}

programs=(kelvora kelvora+ce gvim kwrite)
available=()
for p in "${programs[@]}"; do
  case $p in kelvora*) available+=("$p") ;; *) command -v "$p" >/dev/null && available+=("$p") ;; esac
done
echo "== documents, pinned to cores $cores: ${available[*]}; rounds $rounds (1 GB: one)"
echo "(size program first settled open_cpu rss_kb hwm_kb end mid undo bytes tick, as each start ends)" >&2
for s in $sizes; do
  n=$rounds
  [ "$s" -ge 1024 ] && n=1
  for ((r = 0; r < n; r++)); do
    for p in "${available[@]}"; do
      # At 1 GB the program with its explorer hidden and gvim only (kwrite's memory at
      # 35 times the file would not fit).
      [ "$s" -ge 1024 ] && [ "$p" != kelvora ] && [ "$p" != gvim ] && continue
      one "$s" "$p"
    done
  done
done

python3 - "$CMP_WORK/runs" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    size, prog, *v = line.split()
    rows.setdefault((int(size), prog), []).append(v)
def med(vals):
    vals = [float(x) for x in vals if x not in ("-", "-1")]
    return statistics.median(vals) if vals else None
def fmt(x, unit=""):
    return "-" if x is None else "%.0f%s" % (x, unit)
print("%6s %-11s %8s %9s %9s %8s %8s %6s %6s %7s %7s %7s %7s %s" % ("MB", "program", "first", "settled", "open cpu",
      "rss MB", "peak MB", "rss x", "peak x", "end ms", "mid ms", "undo ms", "tick ms", "runs"))
table = {}
for (size, prog), vs in sorted(rows.items()):
    cols = [med(v[i] for v in vs) for i in range(8)]
    bytes_ = float(vs[0][8])
    tick = med(v[9] for v in vs if len(v) > 9)
    table[(size, prog)] = cols
    first, settled, cpu, rss, hwm, end, mid, undo = cols
    print("%6d %-11s %8s %9s %9s %8s %8s %6s %6s %7s %7s %7s %7s %d" % (
        size, prog, fmt(first, " ms"), fmt(settled, " ms"), fmt(cpu, " ms"), fmt(rss and rss / 1024),
        fmt(hwm and hwm / 1024), "-" if rss is None else "%.2f" % (rss * 1024 / bytes_),
        "-" if hwm is None else "%.2f" % (hwm * 1024 / bytes_), fmt(end), fmt(mid), fmt(undo), fmt(tick), len(vs)))
names = ["first", "settled", "open cpu", "rss", "peak", "end", "mid", "undo"]
print("ratios kelvora / peer (medians; below 1: kelvora is faster or lighter)")
for (size, prog), cols in sorted(table.items()):
    if prog.startswith("kelvora"):
        continue
    for k in ("kelvora", "kelvora+ce"):
        mine = table.get((size, k))
        if not mine:
            continue
        parts = ["%s %.2f" % (n, a / b) for n, a, b in zip(names, mine, cols) if a is not None and b]
        print("%6d %-11s / %-7s %s" % (size, k, prog, "  ".join(parts)))
PY
