#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Kelvora need.
# Does nothing (and needs no network) when every package is already present.
set -euo pipefail

#   install-deps.sh          what the build, the tests and the program need
#   install-deps.sh --fuzz   also clang and libFuzzer, for ./test --fuzz
PACKAGES=(
  # toolchain
  g++ cmake ninja-build ccache pkg-config lld
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # display, fonts and images
  libx11-dev libxext-dev libxtst-dev libfreetype-dev libfontconfig-dev
  fonts-liberation fonts-liberation2 fonts-dejavu-core libpng-dev libjpeg-dev
  # end-to-end tests under a virtual display
  xvfb xauth xdotool x11-xkb-utils x11-apps python3 xclip
  # peer tools for the benchmarks
  libpcre2-dev source-highlight
  php-cli  # the PHP function table is checked against php's own reflection
)

if [ "${1:-}" = "--fuzz" ]; then PACKAGES+=(clang libclang-rt-14-dev); fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  SUDO="sudo"
fi
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
