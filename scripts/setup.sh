#!/usr/bin/env bash
# Installs every Debian package Pelbury needs to build, run and test. Idempotent.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev libxcb1-dev
  libgtest-dev libgmock-dev
  libzip-dev zlib1g-dev libdeflate-dev
  libcli11-dev
  xvfb xauth x11-apps imagemagick
  fonts-liberation2 fontconfig
  unzip zip 7zip pigz poppler-utils xfsprogs python3
  # the peer of the update benchmark
  rsync
  fp-compiler
  # lazbuild, and the Lazarus directory it insists on: the sources (ide/,
  # packager/registration) and the global package links (lcl-units).
  lcl-utils-2.2 lazarus-src-2.2 lcl-units-2.2
  clang libclang-rt-14-dev
  groff-base man-db bash-completion libxml2-utils shared-mime-info desktop-file-utils dpkg-dev lintian
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
