#!/usr/bin/env bash
# Builds the readers' fuzz targets with clang and libFuzzer (plus ASan/UBSan) for long runs outside CI.
# Every library is instrumented for coverage, not only the harness.
#
# Usage: tools/fuzz_libfuzzer.sh <target-name> [libFuzzer options...]
#   e.g. tools/fuzz_libfuzzer.sh reference_parser_fuzzer -max_total_time=600
#        tools/fuzz_libfuzzer.sh xlsx_reader_fuzzer -max_total_time=900 -jobs=2 -workers=2
#   tools/fuzz_libfuzzer.sh --build-only <target-name>...   builds and runs nothing
# tools/fuzz_all.sh runs every target for a minute.
# ASan keeps the stack of every allocation for good: a target whose inputs reach ever new call
# stacks (the CSV reader's formulas recurse to any depth) grows past libFuzzer's resident limit in
# an hour while its live heap stays small. Such a run wants a larger -rss_limit_mb, or
# ASAN_OPTIONS=malloc_context_size=0 (reports then lack the allocation stacks).
#
# The seeds are the folder (or file) the target's replay test names in fuzz/<target>.cmake; seeds of
# the shared corpus are looked for beside the checkout, or under $HX_CORPUS_DIR when that is set.
# New inputs go to build/libfuzzer/corpus/<target> (under $FUZZ_CORPUS_DIR/<target> when that is set,
# e.g. a folder under /tmp for a long run), crashes to build/libfuzzer/artifacts/<target>, the logs of
# -jobs runs to build/libfuzzer/jobs/<target>. Further corpus folders may follow the options.
# Installs what is missing (the project's packages, clang and its runtime libraries) with apt-get.
set -euo pipefail
cd "$(dirname "$0")/.."

build_only=0
if [ "${1:-}" = "--build-only" ]; then
  build_only=1
  shift
fi
target=${1:?"target name, e.g. reference_parser_fuzzer"}
shift || true

bash tools/install_deps.sh
missing=()
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  if ! $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"; then
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
fi

BUILD_DIR=${BUILD_DIR:-build/libfuzzer}
JOBS=${JOBS:-4}
LAUNCHER=()
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
if command -v ccache >/dev/null 2>&1; then
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# Runs started at the same time share the build folder: one configures and builds at a time (the
# others wait for the lock, then find their target built or build it).
mkdir -p "$BUILD_DIR"
exec 9>"$BUILD_DIR/.fuzz_build.lock"
flock 9
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Check -DHX_SANITIZE=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DHX_LIBFUZZER=ON "${LAUNCHER[@]}" >/dev/null
if [ $build_only -eq 1 ]; then
  cmake --build "$BUILD_DIR" -j "$JOBS" --target "$target" "$@"
  exit 0
fi
cmake --build "$BUILD_DIR" -j "$JOBS" --target "$target"
flock -u 9
exec 9>&-

root=$PWD
build=$(cd "$BUILD_DIR" && pwd)
# The seeds are those the target's replay test runs over (CORPUS in fuzz/<target>.cmake): a folder
# of fuzz/corpus or of the shared corpus beside the checkout, or one file there.
corpus_seed=$(sed -n 's/.*CORPUS \([^ )]*\).*/\1/p' "fuzz/$target.cmake" | head -n 1)
corpus_seed=${corpus_seed//'${CMAKE_CURRENT_SOURCE_DIR}'/$root/fuzz}
corpus_seed=${corpus_seed//'${PROJECT_SOURCE_DIR}'/$root}
# The shared corpus may live elsewhere than beside the checkout (HX_CORPUS_DIR, as for the tests).
if [ ! -e "$corpus_seed" ] && [ -n "${HX_CORPUS_DIR:-}" ]; then
  corpus_seed=${corpus_seed/#"$root/../shared/corpus"/$HX_CORPUS_DIR}
fi
seeds=()
if [ -d "$corpus_seed" ]; then
  seeds=("$corpus_seed")
elif [ -f "$corpus_seed" ]; then
  # libFuzzer takes folders only: the one file goes into a folder of its own.
  seed_dir="$build/seeds/$target"
  mkdir -p "$seed_dir"
  cp -f "$corpus_seed" "$seed_dir/"
  seeds=("$seed_dir")
else
  echo "note: no seeds for $target (${corpus_seed:-none named}); starting from an empty corpus" >&2
fi
work="${FUZZ_CORPUS_DIR:-$build/corpus}/$target"
artifacts="$build/artifacts/$target"
jobs="$build/jobs/$target"  # with -jobs, libFuzzer's fuzz-<n>.log files land here
mkdir -p "$work" "$artifacts" "$jobs"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tools/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$jobs"
# The entropic schedule's bookkeeping (InputCorpus::UpdateFeatureFrequency) takes most of the time
# of the workbook targets, whose inputs each touch tens of thousands of features: the plain schedule
# runs about ten times as many inputs. Options given on the command line come later and win.
exec "$build/fuzz/$target" -artifact_prefix="$artifacts/" -entropic=0 "$work" "${seeds[@]}" "$@"
