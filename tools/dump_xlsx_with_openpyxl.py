#!/usr/bin/python3
"""Dumps the cells of XLSX workbooks as openpyxl (Debian's python3-openpyxl) reads them.

Usage: dump_xlsx_with_openpyxl.py INPUT_DIR OUTPUT_DIR

One text file per workbook (the workbook's name with ".txt"), one line per non-empty cell:
    sheet-index <TAB> A1 <TAB> kind <TAB> value
kind is n (number, repr with 17 significant digits), d (date or time as a serial number of the
workbook's own date system), s (text, with backslash, tab and line breaks escaped), b (0 or 1), e (error
literal) or f (formula text as stored, "=" included). A workbook openpyxl cannot read gets one line
"!error <TAB> message".
"""
import datetime
import os
import sys

import openpyxl
from openpyxl.utils.datetime import to_excel


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def cell_line(index, cell, epoch):
    value = cell.value
    if value is None:
        return None
    if hasattr(value, "text") and not isinstance(value, str):  # array formulas of later versions
        return "f", escape(value.text)
    if isinstance(value, bool):
        return "b", "1" if value else "0"
    if isinstance(value, (int, float)):
        return "n", repr(float(value))
    if isinstance(value, (datetime.datetime, datetime.date, datetime.time, datetime.timedelta)):
        return "d", repr(float(to_excel(value, epoch) if isinstance(value, (datetime.datetime, datetime.date)) else to_excel(value)))
    if isinstance(value, str):
        if cell.data_type == "f":
            return "f", escape(value)
        if cell.data_type == "e":
            return "e", value
        return "s", escape(value)
    return "s", escape(str(value))


def dump(path):
    lines = []
    try:
        workbook = openpyxl.load_workbook(path, data_only=False)
    except Exception as error:  # noqa: BLE001 - every failure is reported in the dump
        return ["!error\t" + escape(str(error))]
    for index, sheet in enumerate(workbook.worksheets):
        # The stored cells only: a sheet with a far cell would otherwise be walked cell by cell.
        for (_, _), cell in sorted(sheet._cells.items()):
            item = cell_line(index, cell, workbook.epoch)
            if item is not None:
                lines.append("%d\t%s\t%s\t%s" % (index, cell.coordinate, item[0], item[1]))
    return lines


def main():
    source, target = sys.argv[1], sys.argv[2]
    os.makedirs(target, exist_ok=True)
    for name in sorted(os.listdir(source)):
        if not name.lower().endswith((".xlsx", ".xlsm", ".xltx")):
            continue
        lines = dump(os.path.join(source, name))
        with open(os.path.join(target, name + ".txt"), "w", encoding="utf-8", newline="\n") as output:
            output.write("\n".join(lines) + ("\n" if lines else ""))


if __name__ == "__main__":
    main()
