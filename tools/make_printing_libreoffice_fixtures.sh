#!/usr/bin/env bash
# Saves the printing fixtures that LibreOffice makes (tests/data/printing/*.xlsx) again with soffice,
# from the hand-made workbooks of tests/data/printing/sources/*.fods:
#   cell_attributes.xlsx  turned (90 and 45 degrees), stacked and level texts; a number format with
#                         a red section under -5 and 5; a boolean and an error value.
# Run from the repository root: bash tools/make_printing_libreoffice_fixtures.sh
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=tests/data/printing
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# A profile of its own, so that the user's settings change nothing.
mkdir -p "$WORK/profile/user"
timeout 600 soffice -env:UserInstallation="file://$WORK/profile" --headless --convert-to xlsx --outdir "$OUT" \
  "$OUT"/sources/*.fods >/dev/null
