#!/usr/bin/env bash
# Writes libreoffice_local_names.xls: a name local to the sheet "defines" (nr_to_a1, over its A1
# "Test A1"), read from the sheet "Uses" as =defines!nr_to_a1. openpyxl writes the workbook,
# LibreOffice saves it as XLS. Run from this folder.
set -euo pipefail
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
python3 - "$WORK/libreoffice_local_names.xlsx" <<'PY'
import sys
import openpyxl
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook()
uses = wb.active
uses.title = "Uses"
wb.create_sheet("defines")["A1"] = "Test A1"
wb.defined_names.append(DefinedName("nr_to_a1", attr_text="defines!$A$1", localSheetId=1))
uses["A1"] = "=defines!nr_to_a1"
wb.save(sys.argv[1])
PY
soffice -env:UserInstallation="file://$WORK/profile" --headless --convert-to xls --outdir . "$WORK/libreoffice_local_names.xlsx" >/dev/null
