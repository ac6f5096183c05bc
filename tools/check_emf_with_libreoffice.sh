#!/usr/bin/env bash
# Checks that enhanced metafiles saved by LibreOffice come out of our PDF export as vector drawing
# with extractable text: a drawing of shapes, lines and two lines of text (an SVG written here, or
# the EMF files given) is converted to EMF by "soffice --headless --convert-to emf", played into a
# PDF page by build/release/bench/emf_pdf_bench, and then
#   - qpdf --check finds nothing wrong,
#   - pdftotext finds the texts,
#   - pdfimages -list finds no image (the drawing stayed vector paths),
#   - the page content holds path operators (re, l, c or f).
#
# Usage: tools/check_emf_with_libreoffice.sh [FILE.emf...]
#   Without files the drawing is made here. The PDFs are kept in $EMF_CHECK_OUT (default a
#   temporary folder) to look at by hand.
#
# Needs soffice, qpdf, poppler-utils and a Release build of emf_pdf_bench. Run by hand; CI does not
# have LibreOffice. Exit status 0 when every file passed, 1 otherwise, 2 for a set-up problem.
set -euo pipefail
cd "$(dirname "$0")/.."
PLAYER=build/release/bench/emf_pdf_bench
for tool in soffice qpdf pdftotext pdfimages; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done
[ -x "$PLAYER" ] || { echo "build $PLAYER first (Release build, target emf_pdf_bench)" >&2; exit 2; }
OUT=${EMF_CHECK_OUT:-$(mktemp -d)}
mkdir -p "$OUT"
PROFILE="-env:UserInstallation=file://$OUT/profile"
files=("$@")
expect_text=""
if [ ${#files[@]} -eq 0 ]; then
  cat > "$OUT/drawing.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300" viewBox="0 0 400 300">
  <rect x="20" y="20" width="160" height="90" fill="#3070c0" stroke="#102040" stroke-width="3"/>
  <ellipse cx="290" cy="70" rx="80" ry="45" fill="#e0a020"/>
  <polyline points="20,150 120,200 220,140 380,210" fill="none" stroke="#c02020" stroke-width="4"/>
  <text x="30" y="250" font-family="DejaVu Sans" font-size="24">Vector drawing</text>
  <text x="30" y="285" font-family="DejaVu Sans" font-size="18">Extractable text 123</text>
</svg>
SVG
  soffice "$PROFILE" --headless --convert-to emf --outdir "$OUT" "$OUT/drawing.svg" >/dev/null 2>&1 || true
  [ -s "$OUT/drawing.emf" ] || { echo "LibreOffice did not write drawing.emf" >&2; exit 2; }
  files=("$OUT/drawing.emf")
  expect_text="Vector drawing|Extractable text 123"
fi
status=0
for emf in "${files[@]}"; do
  pdf="$OUT/$(basename "${emf%.*}").pdf"
  if ! "$PLAYER" "$emf" "$pdf"; then
    echo "FAIL $emf: not played"; status=1; continue
  fi
  problems=()
  qpdf --check "$pdf" >/dev/null 2>&1 || problems+=("qpdf --check")
  text=$(pdftotext "$pdf" - 2>/dev/null | tr -s ' \n' ' ')
  if [ -n "$expect_text" ]; then
    IFS='|' read -ra wanted <<< "$expect_text"
    for w in "${wanted[@]}"; do [[ "$text" == *"$w"* ]] || problems+=("no text \"$w\""); done
  fi
  images=$(pdfimages -list "$pdf" 2>/dev/null | tail -n +3 | wc -l)
  [ "$images" -eq 0 ] || problems+=("$images images")
  qpdf --qdf --object-streams=disable "$pdf" "$OUT/qdf.pdf" >/dev/null 2>&1 || true
  grep -aqE '(^| )(re|l|c|f)( |$)' "$OUT/qdf.pdf" || problems+=("no path operators")
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok   $emf -> $pdf (text: ${text:0:60})"
  else
    echo "FAIL $emf: ${problems[*]}"; status=1
  fi
done
exit $status
