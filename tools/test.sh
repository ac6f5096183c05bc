#!/usr/bin/env bash
# Installs what is missing, builds once with -O1 -g1, AddressSanitizer and UndefinedBehaviorSanitizer
# (sources in batches: see HX_UNITY_BUILD in CMakeLists.txt), and runs every test through ctest; the
# tests of the code that runs on worker threads also run built with ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install_deps.sh

BUILD_DIR=${BUILD_DIR:-build/check}
JOBS=${JOBS:-$(nproc)}
LAUNCHER=()
# Compiler cache shared by every checkout on this machine: paths are taken relative to the checkout.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
if command -v ccache >/dev/null 2>&1; then
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Check -DHX_SANITIZE=ON "${LAUNCHER[@]}"
cmake --build "$BUILD_DIR" -j "$JOBS"

# The code that runs on worker threads once more under ThreadSanitizer, in a folder of its own: only
# the engine and the one program of threaded tests are built there (tests/CMakeLists.txt).
TSAN_BUILD_DIR=${TSAN_BUILD_DIR:-build/tsan}
cmake -S . -B "$TSAN_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Check -DHX_THREAD_SANITIZE=ON "${LAUNCHER[@]}"
cmake --build "$TSAN_BUILD_DIR" -j "$JOBS" --target test_threads

export QT_QPA_PLATFORM=offscreen
(cd "$TSAN_BUILD_DIR" && ctest --output-on-failure)

# intercept_tls_get_addr=0: the runtime of g++ 12 takes a dynamic TLS block that happens to start 16
# bytes into a page for one with the header of a glibc older than 2.25, reads a range from the two
# words before it, and the leak check at the program's end dies scanning that range ("Tracer caught
# signal 11", after every test passed). Dynamic TLS (Qt's thread_local data) is then not scanned for
# roots; nothing of ours lives there.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$BUILD_DIR"
ctest --output-on-failure -j "$JOBS"
