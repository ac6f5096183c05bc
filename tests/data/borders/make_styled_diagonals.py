# Writes styled_diagonals.xlsx: wide, tall cells with red diagonals down from the top-left corner,
# B2 double, B4 dashed, B6 medium dashed (python3-openpyxl).
import openpyxl
from openpyxl.styles import Border, Side

book = openpyxl.Workbook()
sheet = book.active
sheet.column_dimensions["B"].width = 30
for row, style in ((2, "double"), (4, "dashed"), (6, "mediumDashed")):
    sheet.row_dimensions[row].height = 120
    sheet.cell(row, 2).border = Border(diagonal=Side(style=style, color="FFFF0000"), diagonalDown=True)
book.save("styled_diagonals.xlsx")
