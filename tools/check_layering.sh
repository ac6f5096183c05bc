#!/usr/bin/env bash
# The layering rules of docs/architecture.md ("Layering checks"): each grep must find nothing.
# Run from anywhere; ctest runs it as the test "layering". QT_WIDGETS_HEADERS may name the folder of
# Qt Widgets' headers (the build passes it); without it a fixed list of widget headers is used.
set -uo pipefail
cd "$(dirname "$0")/.."

ENGINE="platform/core spreadsheet/foundation spreadsheet/core/model spreadsheet/core/io spreadsheet/formulas spreadsheet/formats"
[ -d printing ] && ENGINE="$ENGINE printing"
failed=0

# check <rule> <command>: the command's output lists the offending lines.
check() {
  local rule=$1 found
  shift
  found=$("$@" 2>/dev/null)
  if [ -n "$found" ]; then
    echo "layering: $rule"
    echo "$found" | sed 's/^/  /'
    failed=1
  fi
}

# Qt Widgets headers included by the engine.
engine_widget_includes() {
  local line header
  grep -rnE '#include <(QtWidgets/)?Q[A-Za-z]+>' $ENGINE | while IFS= read -r line; do
    header=$(echo "$line" | sed -E 's/.*#include <(QtWidgets\/)?//; s/>.*$//')
    if [ -n "${QT_WIDGETS_HEADERS:-}" ]; then
      [ -e "$QT_WIDGETS_HEADERS/$header" ] && echo "$line"
    else
      case $header in QApplication|QWidget|QDialog|QMainWindow|QAbstractScrollArea|QScrollBar|QStyle|QMenu|QLabel|QLineEdit) echo "$line" ;; esac
    fi
  done
  grep -rn 'QtWidgets' $ENGINE
}

check "no Qt Widgets in the engine" engine_widget_includes
check "OpenSSL only in platform/core/crypto.cpp" \
  bash -c "grep -rnE '#include <openssl/' app platform spreadsheet tests fuzz bench | grep -v '^platform/core/crypto.cpp:'"
check "no system headers outside platform/" \
  grep -rnE '#include <(unistd|pwd|grp|dlfcn|fcntl|windows|sys/[a-z_]+)\.h>' app spreadsheet
check "platform/ includes nothing of the spreadsheet" grep -rn '#include "spreadsheet/' platform tests/platform
check "foundation includes only platform" \
  grep -rnE '#include "spreadsheet/(core|formulas|formats|dialogs)/' spreadsheet/foundation tests/spreadsheet/foundation
check "the model includes no formula engine, format, view or dialog" \
  grep -rnE '#include "spreadsheet/(formulas|formats|core/view|core/input|dialogs)/' spreadsheet/core/model spreadsheet/core/io
check "the formula engine includes no format" grep -rn '#include "spreadsheet/formats/' spreadsheet/formulas
check "the engine includes no widget side" \
  grep -rnE '#include "(platform/widgets|spreadsheet/core/view|spreadsheet/core/input|spreadsheet/dialogs|app)/' $ENGINE

exit $failed
