#!/usr/bin/env bash
# Shows that LibreOffice reads the CSV files this program writes with the same cell texts.
#
# The test binary writes sample CSV files (quotes, separators and line breaks inside values,
# blanks, Greek, Cyrillic, CJK, Hebrew, Arabic and emoji text, numbers) together with the cell
# texts expected from them; LibreOffice converts each sample to CSV again
# (soffice --headless --convert-to csv) and the texts of its result are compared with ours.
#
# Needs LibreOffice (soffice on the PATH) and Python 3, and a build of test_formats_text. CI does
# not run it: run it by hand.
#
# Usage: tools/check_csv_with_libreoffice.sh [build folder]   (default: build/csvtxt)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/csvtxt}
tests=$build/tests/test_formats_text

if ! command -v soffice >/dev/null 2>&1; then
  echo "soffice (LibreOffice) is not installed or not on the PATH" >&2
  exit 2
fi
if [ ! -x "$tests" ]; then
  echo "$tests not found: build the test_formats_text target first" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/ours" "$work/libreoffice"

HX_CSV_SAMPLE_DIR="$work/ours" QT_QPA_PLATFORM=offscreen HX_SOURCE_DIR="$root" \
  "$tests" --gtest_filter='CSVSamples.*' >"$work/test.log" 2>&1 || { cat "$work/test.log" >&2; exit 1; }

# Comma-separated, double-quoted UTF-8 from line 1 both ways, so that the result does not depend on
# the user's LibreOffice settings. On import: English (United States) numbers, quoted fields as
# text (this program quotes its text cells), no detection of special numbers, no formula
# evaluation. On export: cell contents as shown. A private profile keeps a running LibreOffice out
# of the way.
import_filter='44,34,76,1,,1033,true,false,,,false,,false'
export_filter='44,34,76,1,,1033,false,false,true'
for sample in "$work"/ours/*.csv; do
  soffice -env:UserInstallation="file://$work/profile" --headless \
    --infilter="CSV:$import_filter" \
    --convert-to "csv:Text - txt - csv (StarCalc):$export_filter" \
    --outdir "$work/libreoffice" "$sample" >>"$work/soffice.log" 2>&1 || true
done

python3 - "$work" <<'PYTHON' || { echo "--- soffice output ---" >&2; cat "$work/soffice.log" >&2; exit 1; }
import csv, json, pathlib, sys

work = pathlib.Path(sys.argv[1])

def normalized(rows):
    # LibreOffice keeps a line break inside a cell as LF and pads rows to the used width.
    result = [[cell.replace("\r\n", "\n").replace("\r", "\n") for cell in row] for row in rows]
    for row in result:
        while row and row[-1] == "":
            row.pop()
    while result and not result[-1]:
        result.pop()
    return result

failed = 0
for expected_file in sorted((work / "ours").glob("*.expected.json")):
    name = expected_file.name[: -len(".expected.json")]
    converted = work / "libreoffice" / (name + ".csv")
    if not converted.exists():
        print(f"{name}: LibreOffice wrote no result (see soffice.log)")
        failed += 1
        continue
    expected = normalized(json.loads(expected_file.read_text(encoding="utf-8")))
    with converted.open(encoding="utf-8-sig", newline="") as f:
        actual = normalized(list(csv.reader(f)))
    if actual == expected:
        print(f"{name}: LibreOffice reads the same {sum(len(r) for r in expected)} cell texts")
        continue
    failed += 1
    print(f"{name}: texts differ")
    for r in range(max(len(expected), len(actual))):
        e = expected[r] if r < len(expected) else None
        a = actual[r] if r < len(actual) else None
        if e != a:
            print(f"  row {r + 1}: ours {e!r}")
            print(f"  row {r + 1}: LibreOffice {a!r}")
sys.exit(1 if failed else 0)
PYTHON
