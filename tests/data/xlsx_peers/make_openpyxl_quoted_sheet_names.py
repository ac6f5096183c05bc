#!/usr/bin/python3
"""Writes openpyxl_quoted_sheet_names.xlsx with openpyxl: sheets "Data'" (5 in A1), "Data" (6 in A1),
"'Notes" (7 in A1) and "It's" (8 in A1), and Summary, whose A1:A4 read each of them:
='Data'''!A1*2, =Data!A1*2, ='''Notes'!A1*2, ='It''s'!A1*2 (openpyxl keeps no results)."""
import openpyxl

book = openpyxl.Workbook()
summary = book.active
summary.title = "Summary"
for row, (name, value) in enumerate((("Data'", 5), ("Data", 6), ("'Notes", 7), ("It's", 8)), start=1):
    book.create_sheet(name)["A1"] = value
    quoted = "'" + name.replace("'", "''") + "'"
    summary[f"A{row}"] = f"={quoted}!A1*2"
book.save("openpyxl_quoted_sheet_names.xlsx")
