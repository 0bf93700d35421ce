#!/usr/bin/env bash
# Sets up, builds and starts Pelbury. Arguments go to the program, with a
# display or without one (where the window cannot open, the program says so
# itself; its commands run either way). The build's output goes to a log file,
# named on standard error; its last lines follow when the build fails.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${PELBURY_BUILD_DIR:-$here/build}
mkdir -p "$build"
log="$build/run-build.log"
echo "run.sh: building into $build (output in $log)" >&2
if ! bash "$here/scripts/build.sh" >"$log" 2>&1; then
  echo "run.sh: the build failed; the last lines of $log:" >&2
  tail -n 25 "$log" >&2
  exit 1
fi
exec "$build/pelbury/pelbury" "$@"
