#!/usr/bin/env bash
# Prints the printing tests' fixture sheet (every border style, every fill, a merged area, spilling
# text, a hidden row, a picture, a data bar) both ways for a look side by side by hand: this
# program's PDF (through Qt's PDF output, as the test
# SpreadSheetReportLink.AFixtureSheetPrintedToAPdfFileLooksAsItsRenderedPages writes it) and
# LibreOffice's PDF of the same workbook ("soffice --headless --convert-to pdf"), each page as a PNG
# at 96 dpi, our own rendering of the page (print_fixture_rendered.png) and both first pages next to
# each other in side_by_side.png.
#
# Usage: tools/check_print_with_libreoffice.sh [BUILD_DIR] [OUT_DIR]
#   BUILD_DIR: a build tree with test_printing_spreadsheet (default build/check)
#   OUT_DIR:   where the files go (default /tmp/hx_print_fixture)
#
# Needs soffice and pdftoppm (poppler-utils); the side-by-side picture needs ImageMagick's
# "convert" and is left out without it. Run by hand; CI does not have LibreOffice. Exit status 0 when both PDFs were made, 2 for a set-up problem.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build/check}"
OUT="${2:-/tmp/hx_print_fixture}"
SOFFICE="${SOFFICE:-soffice}"
TEST="$(find "$BUILD" -name test_printing_spreadsheet -type f -perm -u+x | head -n 1)"
if [ -z "$TEST" ]; then
  echo "no test_printing_spreadsheet under $BUILD (build it first)" >&2
  exit 2
fi
for tool in "$SOFFICE" pdftoppm; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool not found" >&2
    exit 2
  fi
done
mkdir -p "$OUT"
rm -f "$OUT"/print_fixture* "$OUT"/ours-*.png "$OUT"/libreoffice-*.png "$OUT"/side_by_side.png

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
HX_PRINT_FIXTURE_DIR="$OUT" "$TEST" --gtest_filter='SpreadSheetReportLink.AFixtureSheetPrintedToAPdfFileLooksAsItsRenderedPages'
mv "$OUT/print_fixture.pdf" "$OUT/print_fixture_ours.pdf"

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
# A profile of its own, so that a running LibreOffice neither blocks nor takes the conversion.
"$SOFFICE" "-env:UserInstallation=file://$WORK/profile" --headless --convert-to pdf --outdir "$WORK" "$OUT/print_fixture.xlsx" >/dev/null
mv "$WORK/print_fixture.pdf" "$OUT/print_fixture_libreoffice.pdf"

pdftoppm -r 96 -png "$OUT/print_fixture_ours.pdf" "$OUT/ours"
pdftoppm -r 96 -png "$OUT/print_fixture_libreoffice.pdf" "$OUT/libreoffice"
if convert -version 2>/dev/null | grep -q ImageMagick; then
  convert "$(ls "$OUT"/ours-*.png | head -n 1)" "$(ls "$OUT"/libreoffice-*.png | head -n 1)" +append "$OUT/side_by_side.png"
fi
ls -1 "$OUT"
