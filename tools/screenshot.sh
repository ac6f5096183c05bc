#!/usr/bin/env bash
# Builds the Release configuration, starts the main window in a virtual X display (xvfb-run) with
# the given parameters and saves a picture of it, by default as docs/screenshot.png.
# Usage: tools/screenshot.sh [-o OUT.png] [workbook-file] [parameters]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
out="$ROOT/docs/screenshot.png"
if [ "${1:-}" = "-o" ]; then out="$(realpath -m "$2")"; shift 2; fi
args=()
for a in "$@"; do
  # Relative workbook paths are taken from where the command was started.
  if [ -e "$a" ] && [[ "$a" != /* ]]; then args+=("$PWD/$a"); else args+=("$a"); fi
done
cd "$ROOT"

bash tools/install_deps.sh
if ! command -v xvfb-run >/dev/null 2>&1; then
  SUDO=""; if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get install -y -q --no-install-recommends xvfb xauth
fi

BUILD_DIR=${BUILD_DIR:-build/release}
LAUNCHER=()
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
if command -v ccache >/dev/null 2>&1; then
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release "${LAUNCHER[@]}" >/dev/null
cmake --build "$BUILD_DIR" -j "${JOBS:-$(nproc)}" --target hxspreadsheet_screenshot

QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
  "$BUILD_DIR/app/hxspreadsheet_screenshot" "$out" "${args[@]}"
echo "$out"
