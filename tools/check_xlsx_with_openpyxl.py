#!/usr/bin/python3
"""Prints what openpyxl (Debian's python3-openpyxl) reads from an XLSX workbook, one line per item,
so that a test can compare it with the workbook that was saved.

Usage: check_xlsx_with_openpyxl.py WORKBOOK

Lines (fields separated by tabs):
    sheet   index  title  state
    cell    index  A1  kind  value      kind: n (number or date as a serial number, repr), s (text,
                                        backslash, tab and line breaks escaped), b (0 or 1), e (error
                                        literal), f (formula text with "=", "{array}" appended for an
                                        array formula)
    style   index  A1  font  fill  numfmt  alignment  borders
                                        (cells covered by a merged range, except its first, are left out:
                                        openpyxl keeps nothing of them)
    merged  index  range
    name    name  scope  value
A workbook openpyxl cannot read gives one line "!error <TAB> message" and exit status 1.
"""
import datetime
import re
import sys

import openpyxl
from openpyxl.utils.datetime import to_excel


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def decode(text):
    """openpyxl leaves the "_xHHHH_" escapes of characters XML cannot hold in the text."""
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda match: chr(int(match.group(1), 16)), text)


def color(value):
    # openpyxl's default colour (no element written) reads as 00000000.
    if value is None or value.type != "rgb" or not isinstance(value.rgb, str) or value.rgb == "00000000":
        return "-"
    return value.rgb.lower()


def value_item(sheet, cell, epoch):
    value = cell.value
    if value is None:
        return None
    if hasattr(value, "text") and not isinstance(value, str):  # an array formula
        text = value.text if value.text.startswith("=") else "=" + value.text
        return "f", escape(text) + " {array}"
    if isinstance(value, bool):
        return "b", "1" if value else "0"
    if isinstance(value, (int, float)):
        return "n", repr(float(value))
    if isinstance(value, (datetime.datetime, datetime.date)):
        return "n", repr(float(to_excel(value, epoch)))
    if isinstance(value, (datetime.time, datetime.timedelta)):
        return "n", repr(float(to_excel(value)))
    if cell.data_type == "f":
        # openpyxl before 3.1 keeps the array attributes apart from the text.
        attributes = getattr(sheet, "formula_attributes", {}).get(cell.coordinate, {})
        return "f", escape(value) + (" {array}" if attributes.get("t") == "array" else "")
    if cell.data_type == "e":
        return "e", value
    return "s", escape(decode(str(value)))


def style_item(cell):
    font = cell.font
    font_text = "%s,%g,%d,%d,%d,%d,%s" % (font.name, font.sz or 0, bool(font.b), bool(font.i), bool(font.u), bool(font.strike),
                                          color(font.color))
    fill = cell.fill
    fill_text = "%s,%s" % (fill.fill_type or "none", color(fill.fgColor) if fill.fill_type else "-")
    number_format_id = cell._style.numFmtId
    number_format = cell.number_format if number_format_id >= 164 else "id:%d" % number_format_id
    alignment = cell.alignment
    alignment_text = "%s,%s,%d" % (alignment.horizontal or "general", alignment.vertical or "bottom", bool(alignment.wrap_text))
    borders = ",".join((getattr(cell.border, side).style or "-") for side in ("left", "right", "top", "bottom"))
    return "\t".join((font_text, fill_text, escape(number_format), alignment_text, borders))


def dump(path):
    lines = []
    workbook = openpyxl.load_workbook(path, data_only=False)
    for index, sheet in enumerate(workbook.worksheets):
        lines.append("sheet\t%d\t%s\t%s" % (index, sheet.title, sheet.sheet_state))
        for (_, _), cell in sorted(sheet._cells.items()):
            # openpyxl keeps neither the value nor the style of the covered cells of a merged range.
            if type(cell).__name__ == "MergedCell":
                continue
            item = value_item(sheet, cell, workbook.epoch)
            if item is not None:
                lines.append("cell\t%d\t%s\t%s\t%s" % (index, cell.coordinate, item[0], item[1]))
            lines.append("style\t%d\t%s\t%s" % (index, cell.coordinate, style_item(cell)))
        for merged in sorted(str(item) for item in sheet.merged_cells.ranges):
            lines.append("merged\t%d\t%s" % (index, merged))
    # Print areas and titles are the sheets' print settings, not names.
    names = []
    if hasattr(workbook.defined_names, "definedName"):  # openpyxl before 3.1: one list, scoped by sheet index
        for defined in workbook.defined_names.definedName:
            scope = "-" if defined.localSheetId is None else workbook.worksheets[int(defined.localSheetId)].title
            names.append((defined.name, scope, defined.attr_text))
    else:
        names += [(name, "-", defined.attr_text) for name, defined in workbook.defined_names.items()]
        for sheet in workbook.worksheets:
            names += [(name, sheet.title, defined.attr_text) for name, defined in sheet.defined_names.items()]
    for name, scope, text in sorted(names):
        if not name.startswith("_xlnm."):
            lines.append("name\t%s\t%s\t%s" % (name, scope, text))
    return lines


def main():
    try:
        lines = dump(sys.argv[1])
    except Exception as error:  # noqa: BLE001 - every failure is reported
        print("!error\t" + escape(str(error)))
        return 1
    sys.stdout.write("\n".join(lines) + ("\n" if lines else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
