#!/usr/bin/env bash
# Checks XLSX files that this program wrote with LibreOffice: each file must convert to CSV with
# "soffice --headless --convert-to csv" (a file LibreOffice finds damaged fails to convert or gives
# no sheets; headless conversion shows no repair prompt, so a failed or empty conversion is what
# stands for one), and the values of every sheet must equal the values that openpyxl reads from
# the same file (texts exactly, numbers and Booleans by value; formula cells are left out, since
# the files hold no cached results and only LibreOffice calculates them).
#
# Usage: tools/check_xlsx_with_libreoffice.sh FILE.xlsx...
#   Files to check can come from saving workbooks in the program, or from
#   "build/<release dir>/bench/xlsx_save_bench /tmp/big.xlsx".
#
# Needs soffice (LibreOffice 7.2 or later, for exporting every sheet) and Debian's python3-openpyxl.
# Run by hand; CI does not have LibreOffice. Exit status 0 when every file passed, 1 otherwise,
# 2 for a usage or set-up problem.
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 FILE.xlsx..." >&2
  exit 2
fi
SOFFICE="${SOFFICE:-soffice}"
if ! command -v "$SOFFICE" >/dev/null 2>&1; then
  echo "soffice not found (set SOFFICE to its path)" >&2
  exit 2
fi
if ! /usr/bin/python3 -c "import openpyxl" 2>/dev/null; then
  echo "/usr/bin/python3 has no openpyxl (apt-get install python3-openpyxl)" >&2
  exit 2
fi

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
# A profile of its own, so that a running LibreOffice neither blocks nor takes the conversion.
PROFILE="file://$WORK/profile"
# Comma, double quote, UTF-8, from line 1, raw values rather than as shown, every sheet (-1).
FILTER='csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1'

failed=0
for file in "$@"; do
  if [ ! -f "$file" ]; then
    echo "FAIL $file: no such file"
    failed=1
    continue
  fi
  out="$WORK/out"
  rm -rf "$out"
  mkdir -p "$out"
  cp -- "$file" "$WORK/book.xlsx"
  if ! timeout 600 "$SOFFICE" "-env:UserInstallation=$PROFILE" --headless --norestore --convert-to "$FILTER" --outdir "$out" \
      "$WORK/book.xlsx" >"$WORK/soffice.log" 2>&1; then
    echo "FAIL $file: LibreOffice could not convert it"
    sed 's/^/    /' "$WORK/soffice.log"
    failed=1
    continue
  fi
  if ! /usr/bin/python3 - "$WORK/book.xlsx" "$out" "$file" <<'PYTHON'
import csv
import datetime
import glob
import os
import re
import sys

import openpyxl

book, out, shown = sys.argv[1], sys.argv[2], sys.argv[3]
workbook = openpyxl.load_workbook(book, data_only=False)
csvs = sorted(glob.glob(os.path.join(out, "*.csv")))
if not csvs:
    print("FAIL %s: LibreOffice wrote no sheet" % shown)
    sys.exit(1)


def csv_for(index, title):
    # One sheet gives book.csv; several give book-<sheet title>.csv.
    if len(workbook.worksheets) == 1 and len(csvs) == 1:
        return csvs[0]
    path = os.path.join(out, "book-%s.csv" % title)
    return path if os.path.exists(path) else None


def decode(text):
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), text)


problems, checked = [], 0
for index, sheet in enumerate(workbook.worksheets):
    path = csv_for(index, sheet.title)
    if path is None:
        problems.append("sheet %r missing from LibreOffice's output" % sheet.title)
        continue
    with open(path, newline="", encoding="utf-8") as handle:
        rows = list(csv.reader(handle))
    for (row, column), cell in sorted(sheet._cells.items()):
        value = cell.value
        if value is None or cell.data_type == "f" or type(cell).__name__ == "MergedCell":
            continue
        got = rows[row - 1][column - 1] if row - 1 < len(rows) and column - 1 < len(rows[row - 1]) else ""
        where = "%s!%s" % (sheet.title, cell.coordinate)
        checked += 1
        if isinstance(value, bool):
            ok = got.upper() == ("TRUE" if value else "FALSE")
        elif isinstance(value, (int, float)):
            try:
                ok = abs(float(got) - float(value)) <= 1e-9 * max(1.0, abs(float(value)))
            except ValueError:
                ok = False
        elif isinstance(value, (datetime.date, datetime.time, datetime.timedelta)):
            ok = got != ""  # written as the date format shows it; present is enough
        elif cell.data_type == "e":
            ok = got == value
        else:
            ok = got == decode(str(value))
        if not ok:
            problems.append("%s: openpyxl reads %r, LibreOffice %r" % (where, value, got))
if problems:
    print("FAIL %s: %d of %d values differ" % (shown, len(problems), checked))
    for line in problems[:20]:
        print("    " + line)
    sys.exit(1)
print("ok   %s: %d values equal in %d sheets" % (shown, checked, len(workbook.worksheets)))
PYTHON
  then
    failed=1
  fi
done
exit $failed
