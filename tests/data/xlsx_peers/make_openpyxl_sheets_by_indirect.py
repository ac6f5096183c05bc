#!/usr/bin/python3
"""Writes openpyxl_sheets_by_indirect.xlsx with openpyxl: month sheets 1月, 2月 and 3月 with items in
column A and amounts in column H; 2月!N2 = 2 (the months to add up) and 2月!O4 sums the amounts of
the item in 2月!A4 over the sheets 1月..N2月:
=SUMPRODUCT(SUMIF(INDIRECT(ROW(INDIRECT("1:"&$N$2))&"月!A:A"),$A4,INDIRECT(ROW(INDIRECT("1:"&$N$2))&"月!h:h")))
SUMIF takes the array of references INDIRECT makes of the array of sheet names: Excel gives
5334 (1月) + 1974 (2月) = 7308; 3月 is left out (openpyxl keeps no results)."""
import openpyxl

book = openpyxl.Workbook()
months = [book.active, book.create_sheet(), book.create_sheet()]
data = {
    0: [("apple", 5000), ("pear", 100), ("apple", 334)],
    1: [None, None, ("apple", 1500), ("apple", 474), ("pear", 99)],
    2: [("apple", 999999)],
}
for index, sheet in enumerate(months):
    sheet.title = f"{index + 1}月"
    sheet["A1"] = "item"
    sheet["H1"] = "amount"
    for row, entry in enumerate(data[index], start=2):
        if entry:
            sheet[f"A{row}"], sheet[f"H{row}"] = entry
february = months[1]
february["N2"] = 2
february["O4"] = ('=SUMPRODUCT(SUMIF(INDIRECT(ROW(INDIRECT("1:"&$N$2))&"月!A:A"),$A4,'
                  'INDIRECT(ROW(INDIRECT("1:"&$N$2))&"月!h:h")))')
book.save("openpyxl_sheets_by_indirect.xlsx")
