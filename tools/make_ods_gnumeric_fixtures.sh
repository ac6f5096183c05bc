#!/usr/bin/env bash
# Saves the ODS fixtures that Gnumeric makes (tests/data/ods/gnumeric/) again with ssconvert from
# their XLSX sources (tests/data/ods/gnumeric/sources/, written by openpyxl):
#   text_maps.xlsx  a date in "[$-409]mmmm d, yyyy;@", 0.5 in "h:mm;@" and 2.5, -2.5 and 0 in
#                   '0.00;(0.00);"zero";@': Gnumeric writes each as a text style whose
#                   conditions point at the number styles.
# Run from the repository root: bash tools/make_ods_gnumeric_fixtures.sh
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=tests/data/ods/gnumeric
for f in "$OUT"/sources/*.xlsx; do
  ssconvert "$f" "$OUT/$(basename "$f" .xlsx).ods" 2>/dev/null
done
