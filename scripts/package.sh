#!/usr/bin/env bash
# Builds Pelbury and its Debian package, pelbury_VERSION-RELEASE_ARCH.deb, in
# build-deb/ (or $PELBURY_PACKAGE_BUILD_DIR), or in $PELBURY_PACKAGE_DIR when
# that is set. The programs are built as the distribution builds its own, with
# the hardening flags of dpkg-buildflags, in a build directory of their own so
# that the test builds keep their flags. Build output goes to standard error;
# the package's path is printed alone.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${PELBURY_PACKAGE_BUILD_DIR:-$here/build-deb}
out=${PELBURY_PACKAGE_DIR:-$build}
bash "$here/scripts/setup.sh" >&2
# Fortified functions, the strong stack protector, RELRO with immediate
# binding; the compiler makes position-independent programs by default.
# Paths in the debugging information are taken relative to the source tree.
flags=$(cd "$here" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)
eval "$flags"
PELBURY_BUILD_DIR=$build bash "$here/scripts/build.sh" -DPELBURY_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS=$CPPFLAGS $CXXFLAGS" "-DCMAKE_EXE_LINKER_FLAGS=$LDFLAGS" >&2
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out" >&2)
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
release=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_RELEASE "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb="$out/pelbury_${version}-${release}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "package.sh: cpack made no $deb" >&2; exit 1; }
echo "$deb"
