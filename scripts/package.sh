#!/usr/bin/env bash
# Builds Pelbury and its Debian package, pelbury_VERSION_ARCH.deb, in build/
# (or $PELBURY_BUILD_DIR), or in $PELBURY_PACKAGE_DIR when that is set.
# Build output goes to standard error; the package's path is printed alone.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${PELBURY_BUILD_DIR:-$here/build}
out=${PELBURY_PACKAGE_DIR:-$build}
bash "$here/scripts/build.sh" >&2
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out" >&2)
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb="$out/pelbury_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "package.sh: cpack made no $deb" >&2; exit 1; }
echo "$deb"
