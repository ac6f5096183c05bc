#!/usr/bin/python3
"""Writes saved_styles.xlsx with python3-openpyxl: columns S:XFD filled yellow and column B filled
green; row 2 filled blue and row 3 bold (row formats), each with cells in columns A, B and T holding
values of the default style (cells without a style index); C4 aligned "center across selection"."""
import os
import openpyxl
from openpyxl.styles import Alignment, Font, PatternFill
from openpyxl.worksheet.dimensions import ColumnDimension

def fill(rgb):
    return PatternFill(fill_type="solid", start_color=rgb, end_color=rgb)

wb = openpyxl.Workbook()
ws = wb.active
ws.column_dimensions["B"].fill = fill("FF00FF00")
wide = ColumnDimension(ws, index="S", width=10)
wide.min, wide.max = 19, 16384
wide.fill = fill("FFFFFF00")
ws.column_dimensions["S"] = wide
ws.row_dimensions[2].fill = fill("FF0000FF")
ws.row_dimensions[3].font = Font(bold=True)
for ref in ("A2", "B2", "T2", "A3", "B3", "T3"):
    ws[ref] = ref
ws["C4"] = "across"
ws["C4"].alignment = Alignment(horizontal="centerContinuous")
wb.save(os.path.join(os.path.dirname(os.path.abspath(__file__)), "saved_styles.xlsx"))
