#!/usr/bin/env bash
# Builds the readers' fuzz targets with clang and libFuzzer (plus ASan/UBSan) for long runs outside CI.
# Usage: tools/fuzz_libfuzzer.sh <target-name> [libFuzzer options...]
#   e.g. tools/fuzz_libfuzzer.sh reference_parser_fuzzer -max_total_time=600
# Needs clang and libclang-rt-14-dev (apt-get install clang libclang-rt-14-dev).
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?"target name, e.g. reference_parser_fuzzer"}
shift || true

for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || apt-get install -y -q "$p"
done

BUILD_DIR=build/libfuzzer
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Check -DHX_SANITIZE=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DHX_LIBFUZZER=ON
cmake --build "$BUILD_DIR" --target "$target"

corpus_seed="fuzz/corpus/${target%_fuzzer}"
work="$BUILD_DIR/corpus/$target"
mkdir -p "$work"
export QT_QPA_PLATFORM=offscreen
exec "$BUILD_DIR/fuzz/$target" "$work" "$corpus_seed" "$@"
