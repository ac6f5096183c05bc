#!/usr/bin/python3
"""Writes openpyxl_relative_names.xlsx with openpyxl: defined names with relative references, as
Excel users write them. Sheet "Worksheet": B1 = 7.5, labels in A4:A8, hours per day 7.5, 7.25, 6.5,
7, 5.5 in B4:B8; names HOURS_PER_DAY = Worksheet!$B1 (the row of the cell that uses it) and
COLUMN_DATA_VALUES = Worksheet!A$4:A$8 (the column of the cell that uses it); C4:C8
=HOURS_PER_DAY*7.5, B10 and C10 =SUM(COLUMN_DATA_VALUES). Excel gives C4:C8 56.25, 54.375, 48.75,
52.5, 41.25, B10 33.75 and C10 253.125 (openpyxl keeps no results)."""
import openpyxl
from openpyxl.workbook.defined_name import DefinedName

book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Worksheet"
sheet["A1"] = "Default"
sheet["B1"] = 7.5
for row, (day, hours) in enumerate(zip(("Mon", "Tue", "Wed", "Thu", "Fri"), (7.5, 7.25, 6.5, 7, 5.5)), start=4):
    sheet[f"A{row}"] = day
    sheet[f"B{row}"] = hours
    sheet[f"C{row}"] = "=HOURS_PER_DAY*7.5"
sheet["A10"] = "Total"
sheet["B10"] = "=SUM(COLUMN_DATA_VALUES)"
sheet["C10"] = "=SUM(COLUMN_DATA_VALUES)"
for name, text in (("HOURS_PER_DAY", "Worksheet!$B1"), ("COLUMN_DATA_VALUES", "Worksheet!A$4:A$8")):
    defined = DefinedName(name, attr_text=text)
    if hasattr(book.defined_names, "append"):  # openpyxl 3.0
        book.defined_names.append(defined)
    else:
        book.defined_names[name] = defined
book.save("openpyxl_relative_names.xlsx")
