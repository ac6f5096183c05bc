#!/usr/bin/env bash
# Builds every fuzz target with clang and libFuzzer and runs each for a while (60 seconds unless
# FUZZ_SECONDS says otherwise), one after the other; prints each target's last status line
# (coverage, corpus, inputs a second) and stops at the first target that finds something.
# Usage: tools/fuzz_all.sh [libFuzzer options...]    e.g. FUZZ_SECONDS=600 tools/fuzz_all.sh -jobs=2 -workers=2
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
targets=()
for f in fuzz/*_fuzzer.cmake; do
  targets+=("$(basename "$f" .cmake)")
done
bash tools/fuzz_libfuzzer.sh --build-only "${targets[@]}"
mkdir -p build/libfuzzer/logs
for target in "${targets[@]}"; do
  log="build/libfuzzer/logs/$target.log"
  echo "== $target ($seconds s, log in $log)"
  if ! bash tools/fuzz_libfuzzer.sh "$target" -max_total_time="$seconds" -print_final_stats=1 "$@" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "== $target found something: see $log and build/libfuzzer/artifacts/$target"
    exit 1
  fi
  grep -E "^#[0-9]+" "$log" | tail -n 1 || true
  grep -E "^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)" "$log" || true
done
echo "== every target ran clean"
