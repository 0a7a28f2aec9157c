#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Kelvora need, on Debian
# 12 or later and Ubuntu 24.04 or later (apt, as root or with sudo; older releases lack
# CMake 3.25).
#
# Quick when nothing is missing: one dpkg-query for the whole list, and nothing at all
# when the list has not changed since the last run that found everything installed (the
# stamp below; delete it, or pass --check, to look again). Needs the network only to
# install what is missing.
set -euo pipefail

#   install-deps.sh          what the build, the tests and the program need
#   install-deps.sh --fuzz   also clang's runtime (libFuzzer), for ./test --fuzz
#   install-deps.sh --check  look again even when the stamp says everything is there
FUZZ=0
if [ "${1:-}" = "--fuzz" ]; then FUZZ=1; shift; fi

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
STAMP="${KLV_DEPS_STAMP:-$ROOT/build/.install-deps.ok}"
[ $FUZZ -eq 1 ] && STAMP="$STAMP.fuzz"
SELF="$ROOT/scripts/install-deps.sh"

if [ "${1:-}" != "--check" ] && [ -f "$STAMP" ] && [ "$STAMP" -nt "$SELF" ]; then
  exit 0
fi

if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
  echo "install-deps: this script needs Debian or Ubuntu (apt); on another system install" >&2
  echo "  the equivalents of the packages listed in $SELF by hand" >&2
  exit 1
fi

PACKAGES=(
  # toolchain
  g++ cmake ninja-build ccache pkg-config lld
  clang  # checks the lock annotations (-Wthread-safety), and builds the fuzz targets
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # display, fonts and images
  libx11-dev libxext-dev libxtst-dev libfreetype-dev libfontconfig-dev
  fonts-liberation fonts-liberation2 fonts-dejavu-core libpng-dev libglib2.0-dev libjpeg-dev
  # end-to-end tests under a virtual display, with a window manager
  xvfb xauth xdotool x11-xkb-utils x11-apps x11-utils python3 xclip openbox
  xcompmgr  # a compositing manager: translucent menu shadows blend under it
  # printing: PDF pages through cairo, printers and jobs through CUPS; the PDF tools
  # read the printed files back in the tests
  libcairo2-dev libcups2-dev poppler-utils
  # peer tools for the benchmarks
  libpcre2-dev source-highlight
  libjpeg-turbo-progs  # djpeg, beside the picture value benchmark
  php-cli  # the PHP function table is checked against php's own reflection
  # file associations read back as the desktop reads them
  libglib2.0-bin shared-mime-info
  # the preview page's browser helper (kelvora-preview: WebKitGTK on GTK 3, for XEmbed)
  libwebkit2gtk-4.1-dev
)

# Installed packages among `$@`, one per line.
installed() {
  # dpkg-query fails when it has never heard of a package: that one is simply missing.
  { dpkg-query -W -f='${Package} ${Status}\n' "$@" 2>/dev/null || true; } |
    awk '$NF == "installed" && $(NF-1) == "ok" { sub(/:.*/, "", $1); print $1 }'
}

# The clang runtime (libFuzzer, sanitizers) comes with the clang version the system has:
# libclang-rt-N-dev from clang 14 on (Debian 12: 14, Ubuntu 24.04: 18, Debian 13: 19).
runtime_package() {
  local major=""
  if command -v clang >/dev/null; then
    major=$(clang -dumpversion 2>/dev/null | cut -d. -f1)
  else
    major=$(apt-cache depends clang 2>/dev/null | grep -oE 'clang-[0-9]+' | head -n 1 | cut -d- -f2)
  fi
  [ -n "$major" ] && echo "libclang-rt-$major-dev"
}

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
install() {
  if [ -n "$SUDO" ] && ! command -v sudo >/dev/null; then
    echo "install-deps: need root or sudo to install: $*" >&2
    exit 1
  fi
  echo "install-deps: installing $*" >&2
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq >/dev/null
  $SUDO apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

missing() {
  local have
  have=$(installed "$@")
  for p in "$@"; do
    grep -qx "$p" <<<"$have" || echo "$p"
  done
}

# The tree's format is clang-format 14's (scripts/check-format.sh): its own package where
# the release has one, else the release's clang-format (14 on Debian 12).
if apt-cache show clang-format-14 >/dev/null 2>&1; then PACKAGES+=(clang-format-14); else PACKAGES+=(clang-format); fi
mapfile -t need < <(missing "${PACKAGES[@]}")
[ ${#need[@]} -eq 0 ] || install "${need[@]}"
RT=""
[ $FUZZ -eq 1 ] && RT=$(runtime_package || true)
if [ -n "$RT" ]; then
  mapfile -t need < <(missing "$RT")
  [ ${#need[@]} -eq 0 ] || install "${need[@]}"
fi

mkdir -p "$(dirname "$STAMP")"
touch "$STAMP"
