#!/usr/bin/env bash
# Sets up, builds and starts Pelbury. Arguments go to the program.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${PELBURY_BUILD_DIR:-$here/build}
bash "$here/scripts/build.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display available: Pelbury's window cannot open here. Its command-line help follows."
  exec "$build/pelbury/pelbury" --help
fi
exec "$build/pelbury/pelbury" "$@"
