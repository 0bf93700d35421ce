#!/usr/bin/env bash
# Sets up, builds and runs every test through ctest.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${PELBURY_BUILD_DIR:-$here/build}
bash "$here/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
