# Shared set-up of the bench/compare_*.sh scripts that run the program (and its peers) on a
# display of their own (sourced, not run): the tools they need, a work folder removed at the
# end with everything started in it, a private Xvfb, the probes built on the fly, a fresh
# home per start, the generated PHP documents and the tree of many small files, and the
# processor time and memory of a process read from /proc.
#
# The sourcing script sets CMP_NAME (its name in messages) and calls cmp_init first.

CMP_WORK=""
CMP_XVFB=""
CMP_PIDS=()
CMP_HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# A process's start time (clock ticks after boot), empty once it is gone: with the system's
# 32,768 process numbers a busy machine gives a number out again within minutes, so a
# number alone may name someone else's process by the time it is killed.
cmp_start_time() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  stat=${stat##*) }
  set -- $stat
  echo "${20}"
}
# cmp_track PID: the process is killed at the end if it is still the same process.
cmp_track() {
  local t
  t=$(cmp_start_time "$1")
  [ -n "$t" ] && CMP_PIDS+=("$1:$t")
  return 0
}
# cmp_kill_same SIGNAL PID:START: signals the process only while it is the one tracked.
cmp_kill_same() {
  local pid=${2%%:*} t=${2#*:}
  [ "$(cmp_start_time "$pid")" = "$t" ] && kill "$1" "$pid" 2>/dev/null
  return 0
}

cmp_cleanup() {
  local p
  for p in "${CMP_PIDS[@]}"; do cmp_kill_same -TERM "$p"; done
  [ -n "$CMP_XVFB" ] && kill "$CMP_XVFB" 2>/dev/null
  [ -n "$CMP_WORK" ] && rm -rf "$CMP_WORK"
}

# cmp_init TOOL...: exits (1) naming the first tool missing; makes the work folder $CMP_WORK.
cmp_init() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$CMP_NAME: $tool is not installed" >&2; exit 1; }
  done
  CMP_WORK=$(mktemp -d "${TMPDIR:-/tmp}/klv-$CMP_NAME.XXXXXX")
  trap cmp_cleanup EXIT
  trap 'exit 1' INT TERM
}

# cmp_display: a private Xvfb (1024 x 768) and DISPLAY set to it. It offers no GLX: the GTK
# and Qt peers would otherwise load a software OpenGL (tens of megabytes) that a desktop's
# hardware driver does not cost them.
cmp_display() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -extension GLX 3>"$CMP_WORK/display" 2>/dev/null &
  CMP_XVFB=$!
  local _
  for _ in $(seq 100); do [ -s "$CMP_WORK/display" ] && break; sleep 0.05; done
  [ -s "$CMP_WORK/display" ] || { echo "$CMP_NAME: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n 1 "$CMP_WORK/display")"
  unset XAUTHORITY
}

# cmp_probe SOURCE LIBS...: builds bench/SOURCE into the work folder and prints its path.
cmp_probe() {
  local src=$1 out
  shift
  out=$CMP_WORK/${src%.cpp}
  if ! c++ -O2 -std=c++20 "$CMP_HERE/$src" "$@" -o "$out"; then
    echo "$CMP_NAME: cannot build $src (needs the X11 development files of: $*)" >&2
    exit 1
  fi
  echo "$out"
}

# cmp_home: a fresh home folder (its configuration, data, cache and runtime folders inside)
# printed; cmp_in_home HOME COMMAND...: runs COMMAND with that home.
cmp_home() {
  local home
  home=$(mktemp -d "$CMP_WORK/home.XXXX")
  mkdir -p "$home/run" "$home/.config" && chmod 700 "$home/run"
  echo "$home"
}
cmp_in_home() {
  local home=$1
  shift
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
    XDG_RUNTIME_DIR=$home/run KLV_BACKEND=x11 "$@"
}

# cmp_php_file OUT BYTES: a generated PHP page of at least BYTES bytes (a class, a loop and
# HTML, repeated with numbers of their own).
cmp_php_file() {
  python3 - "$1" "$2" <<'PY'
import sys
want, out, size, i = int(sys.argv[2]), [], 0, 0
while size < want:
    s = ('<?php\n/**\n * Item %d\n */\nclass Item%d {\n    private $name = "item%d";\n'
         '    public function getName() { return $this->name; }\n'
         '    public function render($rows) {\n        foreach ($rows as $r) { echo "<tr><td>" . '
         'htmlspecialchars($r) . "</td></tr>"; }\n    }\n}\n?>\n<div class="item">%d</div>\n' % (i, i, i, i))
    out.append(s)
    size += len(s)
    i += 1
open(sys.argv[1], 'w').write(''.join(out))
PY
}

# cmp_small_tree DIR FILES MB: a tree of FILES files (about MB megabytes, a fifth of it in four
# big files) of HTML, PHP and Russian text in Windows-1251, one in fifty binary (a NUL near
# its start), in nested folders; "klvNeedle" found in some of their lines.
cmp_small_tree() {
  python3 - "$1" "$2" "$3" <<'PY'
import os, random, sys
root, files, mb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rnd = random.Random(20261213)
# Four big files hold a fifth of it (a generated page, a dump, a log): whole blocks of them
# are searched, not only the start of many small ones.
big = [mb * 1024 * 1024 // 20] * 4
size = (mb * 1024 * 1024 - sum(big)) // files
words_ru = "привет мир документ строка поиск файл текст редактор функция значение".split()
html = ['<div class="row"><a href="/page{n}.html">link {n}</a></div>', '<p id="p{n}">text of the page {n}</p>',
        '<script>document.getElementById("x{n}").value = {n};</script>', '<td class="cell">{n}</td>']
php = ['$value{n} = strlen($name) + {n};', 'function f{n}($a) {{ return $a * {n}; }}', 'echo "<b>" . $row[{n}] . "</b>";',
       'if ($x{n} == null) {{ $x{n} = array(); }}']
def text_block(kind, target):
    out, n, total = [], 0, 0
    while total < target:
        n += 1
        if kind == 0:
            line = rnd.choice(html).format(n=n)
        elif kind == 1:
            line = rnd.choice(php).format(n=n)
        else:
            line = " ".join(rnd.choice(words_ru) for _ in range(rnd.randint(4, 12)))
        if rnd.random() < 0.02:
            line += " klvNeedle" + ("klvNeedle" if rnd.random() < 0.3 else "")
        out.append(line)
        total += len(line) + 1
    data = "\n".join(out) + "\n"
    return data.encode("cp1251")
for i in range(files):
    d = os.path.join(root, "d%02d" % (i % 40), "s%02d" % (i % 7))
    os.makedirs(d, exist_ok=True)
    kind = i % 3
    name = os.path.join(d, "f%05d.%s" % (i, ("html", "php", "txt")[kind]))
    body = text_block(kind, size)
    if i % 50 == 0:
        body = b"\x00\x01BIN klvNeedle\x00" + body  # binary: left out by both
        name = name[:-4] + ".bin"
    with open(name, "wb") as f:
        f.write(body)
for i, b in enumerate(big):
    with open(os.path.join(root, "big%d.%s" % (i, ("html", "php")[i % 2])), "wb") as f:
        f.write(text_block(i % 2, b))
PY
}

# The shell's own clock in milliseconds (no process per reading).
cmp_now_ms() { echo $((${EPOCHREALTIME//[.,]/} / 1000)); }

# cmp_cpu_ms PID: the processor time (user and system, all threads) PID has used so far, in
# milliseconds; empty once it is gone.
CMP_TICK_MS=$((1000 / $(getconf CLK_TCK)))
cmp_cpu_ms() {
  local stat fields
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 0
  # The fields after the command's name: user and system time are the 12th and 13th.
  read -r -a fields <<<"${stat##*) }"
  echo $(((fields[11] + fields[12]) * CMP_TICK_MS))
}

# cmp_memory_kb PID: "RSS HWM" (the resident size now and at its peak, in kilobytes).
cmp_memory_kb() { awk '/^VmRSS:/ { r = $2 } /^VmHWM:/ { h = $2 } END { print r + 0, h + 0 }' "/proc/$1/status" 2>/dev/null; }

# cmp_settle PID IDLE_MS TIMEOUT_MS: waits until PID has used no processor time for IDLE_MS
# (read every tenth of a second); false when it still works at the time limit or is gone.
cmp_settle() {
  local pid=$1 idle=$2 limit=$3 t0 now last="" used since
  t0=$(cmp_now_ms)
  since=$t0
  while now=$(cmp_now_ms); ((now - t0 < limit)); do
    used=$(cmp_cpu_ms "$pid")
    [ -n "$used" ] || return 1
    if [ "$used" != "$last" ]; then
      last=$used
      since=$now
    elif ((now - since >= idle)); then
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# cmp_stop PID: ends a program started for a measurement (a peer that asks about its changed
# document is not waited for).
cmp_stop() {
  local pid=$1 t _
  t=$(cmp_start_time "$pid")
  [ -n "$t" ] || return 0
  kill "$pid" 2>/dev/null
  for _ in $(seq 20); do [ "$(cmp_start_time "$pid")" = "$t" ] || return 0; sleep 0.1; done
  cmp_kill_same -9 "$pid:$t"
  for _ in $(seq 20); do [ "$(cmp_start_time "$pid")" = "$t" ] || return 0; sleep 0.1; done
}
