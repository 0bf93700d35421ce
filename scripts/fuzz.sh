#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ (or $PELBURY_FUZZ_BUILD_DIR)
# and runs each, side by side, for $PELBURY_FUZZ_SECONDS seconds (default 20)
# from its seed corpus in fuzz/corpus/. Fails when any target finds a crash, a
# sanitizer report, a leak, an input that runs longer than 10 s or grows past
# 2 GB; the input that did it is kept in the build directory's artifacts/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${PELBURY_FUZZ_BUILD_DIR:-$here/build-fuzz}
seconds=${PELBURY_FUZZ_SECONDS:-20}
bash "$here/scripts/setup.sh"
cmake -S "$here/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DPELBURY_FUZZ=ON >/dev/null
cmake --build "$build"

targets=(project_scan pascal_source backup_set ini dos_paths dos_pattern pkzip_archive zip_read)
declare -A max_len=([project_scan]=20000 [pascal_source]=20000 [backup_set]=20000)
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"

# The seeds stay as they are in the tree; what a run adds goes to a scratch copy.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$work/$t"
  cp "$here/fuzz/corpus/$t/"* "$work/$t/"
  "$build/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="${max_len[$t]:-4096}" \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" "$work/$t" >"$work/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t.log")
    echo "fuzz_$t: ${runs:-?} executions, no findings"
  else
    failed=1
    echo "fuzz_$t: FAILED"
    grep -a -E 'ERROR|fuzz check|SUMMARY|Test unit written' "$work/$t.log" | head -20 || true
  fi
done
exit $failed
