#!/usr/bin/python3
"""Writes default_width.xlsx with openpyxl: in columns of the default width (no width stored),
A1 12345678, A2 99999999 and A3 123456789, General, in the default font (Calibri 11)."""
import openpyxl

book = openpyxl.Workbook()
sheet = book.active
sheet["A1"] = 12345678
sheet["A2"] = 99999999
sheet["A3"] = 123456789
book.save("default_width.xlsx")
