#!/usr/bin/python3
"""Writes scripts.xlsx with openpyxl: "xxxx" in A1 (plain), A2 (superscript) and A3 (subscript),
Calibri 11, and the same in B1:B3 in Arial 16. scripts.ods is LibreOffice Calc's copy of it
(soffice --headless --convert-to ods scripts.xlsx)."""
import openpyxl
from openpyxl.styles import Font

book = openpyxl.Workbook()
sheet = book.active
for column, name, size in (("A", "Calibri", 11), ("B", "Arial", 16)):
    for row, script in ((1, None), (2, "superscript"), (3, "subscript")):
        cell = sheet[f"{column}{row}"]
        cell.value = "xxxx"
        cell.font = Font(name=name, size=size, vertAlign=script)
book.save("scripts.xlsx")
