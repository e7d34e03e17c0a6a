#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and benchmarking need.
# Safe to run again: it only installs what is missing, and updates the package
# lists once per run at most.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git ccache lld
  clang libclang-rt-14-dev clang-format clang-tidy
  qt6-base-dev qt6-base-dev-tools libgl-dev fonts-dejavu-core
  libsqlite3-dev sqlite3
  libturbojpeg0-dev libjpeg62-turbo-dev libjpeg-turbo-progs
  libraw-dev libtiff-dev libpng-dev libopenjp2-7-dev libexiv2-dev liblcms2-dev
  libssl-dev openssl libzip-dev zip unzip
  libgtest-dev libgmock-dev libbenchmark-dev
  libvips-tools time
  exiv2
  xvfb xauth xdotool imagemagick libxcb1-dev libxcb-damage0-dev dbus-daemon
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
