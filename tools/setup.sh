#!/usr/bin/env bash
# Installs what building and running Kestrum needs on Debian 12. Quiet and quick
# when everything is there already.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev ccache clang-format git
  clang libclang-rt-14-dev lld
  libstxxl-dev libboost-dev libboost-serialization-dev libboost-filesystem-dev libcurl4-openssl-dev
  qt6-base-dev libxcb1-dev qt6-svg-dev qt6-serialport-dev qt6-translations-l10n
  gettext fonts-dejavu-core fonts-liberation2 xvfb xauth poppler-utils socat python3 unrtf locales
  desktop-file-utils appstream shared-mime-info dpkg-dev
  lintian devscripts man-db po4a
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
# The tests run once more under a German locale (a decimal comma, "dd.mm.yy").
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  echo "Generating the locale de_DE.UTF-8"
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
