#!/usr/bin/env bash
# Installs what is missing, builds the Release configuration and starts the program.
# Usage: tools/run.sh [workbook-file] [/PREVIEW]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"

bash tools/install_deps.sh

BUILD_DIR=${BUILD_DIR:-build/release}
LAUNCHER=()
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
if command -v ccache >/dev/null 2>&1; then
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release "${LAUNCHER[@]}"
cmake --build "$BUILD_DIR" -j "$(nproc)" --target hxspreadsheet

args=()
for a in "$@"; do
  # Relative workbook paths are taken from where the command was started.
  if [ -e "$OLDPWD/$a" ] && [[ "$a" != /* ]]; then args+=("$OLDPWD/$a"); else args+=("$a"); fi
done
exec "$BUILD_DIR/app/hxspreadsheet" "${args[@]}"
