# Writes a workbook of 20,000 rows of styled numbers, numbers as text and formulas without stored
# values (python3-openpyxl), for loading again and again: tools/load_repeatedly.sh.
#   /usr/bin/python3 tools/make_formula_workbook.py book.xlsx
import sys, openpyxl
wb = openpyxl.Workbook(); ws = wb.active
fmts = ["0.00", "yyyy-mm-dd hh:mm", "[$-407]dddd, d. mmmm yyyy", "0.0%", "#,##0.00 [$\u20ac-407]", "[$-40C]d mmmm yyyy", "# ?/?", "[h]:mm:ss", "General", "m/d/yyyy", "m/d/yy h:mm", "mmm-yy"]
for r in range(1, 20001):
    a = ws.cell(r, 1, 40000 + r * 1.25); a.number_format = fmts[r % len(fmts)]
    ws.cell(r, 2, "%d.5" % (r % 97))
    ws.cell(r, 3, "=A%d*2" % r)
    ws.cell(r, 4, '=TEXT(A%d,"yyyy-mm-dd")&TEXT(B%d,"0.000")' % (r, r))
    ws.cell(r, 5, "=VALUE(B%d)+A%d" % (r, r))
    ws.cell(r, 6, "=IF(ISNUMBER(A%d),YEAR(A%d)+MONTH(A%d),0)" % (r, r, r))
    ws.cell(r, 7, "=B%d*3+C%d" % (r, r))
    ws.cell(r, 8, '=A%d&" "&E%d' % (r, r))
    ws.cell(r, 9, "=SUM($C$1:C%d)" % r if r % 50 == 0 else r)
wb.save(sys.argv[1])
