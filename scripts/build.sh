#!/usr/bin/env bash
# Sets up the machine and builds Pelbury into build/ (or $PELBURY_BUILD_DIR).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${PELBURY_BUILD_DIR:-$here/build}
bash "$here/scripts/setup.sh"
cmake -S "$here" -B "$build" -G Ninja ${PELBURY_WERROR:+-DPELBURY_WERROR=ON} "$@" >/dev/null
cmake --build "$build"
