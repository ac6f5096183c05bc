#!/usr/bin/python3
"""Writes wrapped_text.xlsx with python3-openpyxl: A1 a bold text of six lines, wrapped and
aligned to the top, in a row 120 points high and a column 12 characters wide; A2 a word and
sixteen ideographs without spaces, wrapped at the top of a row 80 points high."""
import os
import openpyxl
from openpyxl.styles import Alignment, Font

wb = openpyxl.Workbook()
ws = wb.active
ws["A1"] = "\n".join(["Line one", "Line two", "Line three", "Line four", "Line five", "Line six"])
ws["A1"].alignment = Alignment(wrap_text=True, vertical="top")
ws["A1"].font = Font(bold=True)
ws.row_dimensions[1].height = 120
ws["A2"] = "wrapped " + "\u4e2d\u6587" * 8
ws["A2"].alignment = Alignment(wrap_text=True, vertical="top")
ws.row_dimensions[2].height = 80
ws.column_dimensions["A"].width = 12
wb.save(os.path.join(os.path.dirname(os.path.abspath(__file__)), "wrapped_text.xlsx"))
