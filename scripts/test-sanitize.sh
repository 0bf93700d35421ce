#!/usr/bin/env bash
# Builds Pelbury with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (or $PELBURY_ASAN_BUILD_DIR) and runs every test there. Any
# sanitizer report, a leak included, fails the test that showed it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${PELBURY_ASAN_BUILD_DIR:-$here/build-asan}
bash "$here/scripts/setup.sh"
cmake -S "$here" -B "$build" -G Ninja -DPELBURY_SANITIZE=ON ${PELBURY_WERROR:+-DPELBURY_WERROR=ON} >/dev/null
cmake --build "$build"

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
