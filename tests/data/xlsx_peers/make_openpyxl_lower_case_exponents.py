#!/usr/bin/python3
"""Writes openpyxl_lower_case_exponents.xlsx with openpyxl: numbers under number formats whose
exponent is a lower-case "e" (as other libraries' test files write them). A1 1234.5 and A2
-0.000123 under 0.00e+00, A3 0.000123 under 0.00e-00, A4 1234.5 under ##0.0e+0, A5 1234.5 under
0.00E+00 for comparison. Excel shows them 1.23e+03, -1.23e-04, 1.23e-04, 1.2e+3 and 1.23E+03."""
import openpyxl

book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Exponents"
for row, (value, code) in enumerate(((1234.5, "0.00e+00"), (-0.000123, "0.00e+00"), (0.000123, "0.00e-00"),
                                     (1234.5, "##0.0e+0"), (1234.5, "0.00E+00")), start=1):
    cell = sheet.cell(row, 1, value)
    cell.number_format = code
book.save("openpyxl_lower_case_exponents.xlsx")
