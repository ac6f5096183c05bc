#!/usr/bin/env bash
# By hand: shows LibreOffice reading the comments, hyperlinks and conditional formats of an XLS
# file our writer makes. Writes the objects test's workbook (XLSObjectsPeers), converts it to XLSX
# with `soffice --headless --convert-to xlsx`, and prints what python3-openpyxl reads from it:
# comments with their authors, hyperlinks with their targets and tips, conditional formats with
# their areas, kinds and formulas. Compare with the test's workbook by eye.
#
#   tools/xls_objects_with_libreoffice.sh [BUILD_DIR]      (default build/check)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build/check}
OUT=$(mktemp -d /tmp/xls_objects.XXXXXX)
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 HX_SOURCE_DIR=$PWD HX_XLS_PEER_OUTPUT=$OUT
"$BUILD_DIR/tests/test_formats_xls" --gtest_filter='XLSObjectsPeers.*' >/dev/null
command -v soffice >/dev/null || { echo "soffice is not installed; our file is $OUT/objects.xls"; exit 1; }
soffice --headless --convert-to xlsx --outdir "$OUT" "$OUT/objects.xls" >/dev/null 2>&1
/usr/bin/python3 - "$OUT/objects.xlsx" <<'PY'
import sys
import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
for sheet in book.worksheets:
    for row in sheet.iter_rows():
        for cell in row:
            if cell.comment:
                print('comment', sheet.title, cell.coordinate, repr(cell.comment.author), repr(cell.comment.text))
            if cell.hyperlink:
                link = cell.hyperlink
                print('link', sheet.title, cell.coordinate, link.target or link.location, repr(link.tooltip))
    for area, rules in sheet.conditional_formatting._cf_rules.items():
        for rule in rules:
            print('rule', sheet.title, area.sqref, rule.type, rule.operator, rule.formula, rule.stopIfTrue)
PY
echo "files in $OUT"
