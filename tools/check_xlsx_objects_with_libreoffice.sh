#!/usr/bin/env bash
# Checks that LibreOffice opens XLSX files this program wrote with their pictures, comments and
# conditional formats in place: each file is converted to XLSX again with
# "soffice --headless --convert-to xlsx" (a file LibreOffice finds damaged fails to convert or
# comes back without sheets; headless conversion shows no repair prompt, so a failed conversion is
# what stands for one), and openpyxl then reads the pictures (count and anchor cell per sheet), the
# comments (cell and text; LibreOffice drops authors on its XLSX export) and the
# conditional-format rules of the sheet body (type and
# ranges) of both files, which must agree.
#
# Usage: tools/check_xlsx_objects_with_libreoffice.sh [--show] FILE.xlsx...
#   --show   also opens each file in LibreOffice's window, to look at it by hand (no repair
#            prompt, pictures and comment boxes where they belong, rule colours painted)
#   Files to check come from saving workbooks in the program, or from
#   "build/release/bench/xlsx_objects_bench" (which writes and saves a workbook of comments,
#   pictures and rules; keep a saved copy with XLSX_OBJECTS_KEEP=path).
#
# Needs soffice (LibreOffice 7.2 or later) and Debian's python3-openpyxl. Run by hand; CI does not
# have LibreOffice. Exit status 0 when every file passed, 1 otherwise, 2 for a usage or set-up
# problem.
set -euo pipefail

SHOW=0
if [ "${1:-}" = "--show" ]; then
  SHOW=1
  shift
fi
if [ $# -eq 0 ]; then
  echo "usage: $0 [--show] FILE.xlsx..." >&2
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

failed=0
for file in "$@"; do
  if [ ! -f "$file" ]; then
    echo "FAIL $file: no such file"
    failed=1
    continue
  fi
  out="$WORK/out"
  rm -rf "$out"
  mkdir -p "$out" "$WORK/in"
  cp -- "$file" "$WORK/in/book.xlsx"
  if ! timeout 600 "$SOFFICE" "-env:UserInstallation=$PROFILE" --headless --norestore --convert-to xlsx --outdir "$out" \
      "$WORK/in/book.xlsx" >"$WORK/soffice.log" 2>&1 || [ ! -f "$out/book.xlsx" ]; then
    echo "FAIL $file: LibreOffice could not open and convert it"
    sed 's/^/    /' "$WORK/soffice.log"
    failed=1
    continue
  fi
  if ! /usr/bin/python3 - "$WORK/in/book.xlsx" "$out/book.xlsx" "$file" <<'PYTHON'
import sys

import openpyxl

ours, theirs, shown = sys.argv[1], sys.argv[2], sys.argv[3]


def objects(path):
    workbook = openpyxl.load_workbook(path)
    result = {"sheets": len(workbook.worksheets), "pictures": [], "comments": [], "rules": []}
    for index, sheet in enumerate(workbook.worksheets):
        for image in sheet._images:
            anchor = image.anchor
            start = getattr(anchor, "_from", None)
            cell = (start.row, start.col) if start is not None else None
            result["pictures"].append((index, cell))
        for (row, column), cell in sorted(sheet._cells.items()):
            if cell.comment is not None:
                # Not the author: LibreOffice 7.4 writes every comment's author as " " whatever the
                # file it read (a desktop spreadsheet application's own files lose them the same way).
                result["comments"].append((index, cell.coordinate, (cell.comment.text or "").strip()))
        for formatting in sheet.conditional_formatting:
            for rule in formatting.rules:
                result["rules"].append((index, str(formatting.sqref), rule.type))
    result["pictures"].sort(key=repr)
    result["rules"].sort()
    return result


mine, converted = objects(ours), objects(theirs)
problems = []
if converted["sheets"] != mine["sheets"]:
    problems.append("%d sheets, LibreOffice kept %d" % (mine["sheets"], converted["sheets"]))
for kind in ("pictures", "comments", "rules"):
    missing = [item for item in mine[kind] if item not in converted[kind]]
    if missing:
        problems.append("%d of %d %s not in place after LibreOffice, first: %r" % (len(missing), len(mine[kind]), kind, missing[0]))
if problems:
    print("FAIL %s" % shown)
    for line in problems:
        print("    " + line)
    sys.exit(1)
print("ok   %s: %d pictures, %d comments, %d rules in place" % (shown, len(mine["pictures"]), len(mine["comments"]), len(mine["rules"])))
PYTHON
  then
    failed=1
  fi
  if [ "$SHOW" = 1 ]; then
    "$SOFFICE" "-env:UserInstallation=$PROFILE" --norestore --calc "$file" || true
  fi
done
exit $failed
