#!/bin/sh
# End to end: associations read back by the desktop's own tool (gio) in a scratch XDG
# environment: php opens with kelvora.desktop, an extension the database does not know
# gets a type of its own that the database then gives its files, the command for every
# file is offered for any file type, and unregistering takes php back. Skipped (77) when
# gio or update-mime-database is missing.
set -u
driver=$1
command -v gio >/dev/null 2>&1 || { echo "gio missing"; exit 77; }
command -v update-mime-database >/dev/null 2>&1 || { echo "update-mime-database missing"; exit 77; }
[ -f /usr/share/mime/globs2 ] || { echo "no system MIME database"; exit 77; }

tmp=$(mktemp -d /tmp/klv-e2e-assoc-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache"
export XDG_DATA_DIRS=/usr/local/share:/usr/share XDG_CURRENT_DESKTOP=
mkdir -p "$HOME" "$tmp/bin"
# The program the entries start: it must exist for the desktop to take the entry.
program="$tmp/bin/kelvora"
printf '#!/bin/sh\nexit 0\n' > "$program"
chmod 755 "$program"

fail() { echo "FAIL: $*"; exit 1; }

"$driver" "$program" register php || fail "register php"
out=$(gio mime application/x-php 2>&1)
echo "$out" | head -1 | grep -q 'kelvora\.desktop' || fail "gio names another default for php: $out"
"$driver" "$program" associated php || fail "php not seen as associated"

"$driver" "$program" register kvx || fail "register kvx"
echo data > "$tmp/sample.kvx"
type=$(gio info -a standard::content-type "$tmp/sample.kvx" | sed -n 's/.*standard::content-type: //p')
[ "$type" = application/x-kelvora-kvx ] || fail "a .kvx file is of type '$type'"
gio mime application/x-kelvora-kvx 2>&1 | head -1 | grep -q 'kelvora\.desktop' || fail "kvx not opened with kelvora"

"$driver" "$program" open-in || fail "open-in"
gio mime application/octet-stream 2>&1 | grep -q 'kelvora-open\.desktop' || fail "the command for every file is not offered"

"$driver" "$program" unregister php || fail "unregister php"
gio mime application/x-php 2>&1 | head -1 | grep -q 'kelvora\.desktop' && fail "php still opens with kelvora"
"$driver" "$program" associated php && fail "php still seen as associated"
echo "e2e-assoc: ok"
exit 0
