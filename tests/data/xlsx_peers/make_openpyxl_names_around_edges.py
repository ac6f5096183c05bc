#!/usr/bin/python3
"""Writes openpyxl_names_around_edges.xlsx with openpyxl: defined names whose relative references
reach past the sheet's edges from A1, as Excel writes a name defined from another cell than A1.
Sheet1: A1 = 5, A2:A3 = 6 and 7, C3 = 4; LeftCell = Sheet1!XFD1 (the cell left of the one that uses
it), UpCell = Sheet1!A1048576 (the cell above), UpLeft = Sheet1!XFD1048576 and LeftColumn =
Sheet1!XFD1:XFD3 (three cells down from the one left of it). B1 =LeftCell*2, A4 =UpCell+1,
D4 =UpLeft*3, B2 =SUM(LeftColumn): Excel gives 10, 8, 12 and 21."""
import openpyxl
from openpyxl.workbook.defined_name import DefinedName

book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Sheet1"
sheet["A1"], sheet["A2"], sheet["A3"], sheet["C3"] = 5, 6, 7, 4
sheet["B1"] = "=LeftCell*2"
sheet["A4"] = "=UpCell+1"
sheet["D4"] = "=UpLeft*3"
sheet["B2"] = "=SUM(LeftColumn)"
for name, text in (("LeftCell", "Sheet1!XFD1"), ("UpCell", "Sheet1!A1048576"), ("UpLeft", "Sheet1!XFD1048576"),
                   ("LeftColumn", "Sheet1!XFD1:XFD3")):
    defined = DefinedName(name, attr_text=text)
    if hasattr(book.defined_names, "append"):  # openpyxl 3.0
        book.defined_names.append(defined)
    else:
        book.defined_names[name] = defined
book.save("openpyxl_names_around_edges.xlsx")
