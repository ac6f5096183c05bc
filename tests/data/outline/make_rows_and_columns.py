#!/usr/bin/python3
"""Writes rows_and_columns.xlsx with openpyxl: two lines of text, rows 2-4 and columns B-C grouped."""
import openpyxl

book = openpyxl.Workbook()
sheet = book.active
sheet["A1"] = "a"
sheet["A2"] = "b"
sheet.row_dimensions.group(2, 4, outline_level=1)
sheet.column_dimensions.group("B", "C", outline_level=1)
book.save("rows_and_columns.xlsx")
