// ODS names whose references are relative: they count from the name's base cell
// (table:base-cell-address), so a cell that uses the name reads the cells at the same offsets
// from itself, as LibreOffice reads them.
#include "tests/spreadsheet/formats/ods/ods_test_support.h"

#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"

#include <gtest/gtest.h>

using namespace odstest;

TEST(ODSRelativeNames, RelativeReferencesCountFromTheBaseCell)
{
  // B1:B8 hold 1..8; SAME_ROW = [.$B5] written from C5, ABOVE = $Sheet1.$B2 written from D3.
  QByteArray rows;
  for (int row = 1; row <= 8; ++row) {
    QByteArray cells = "<table:table-cell/><table:table-cell office:value-type=\"float\" office:value=\"" + QByteArray::number(row) +
                       "\"/>";
    if (row == 5 || row == 7) cells += "<table:table-cell table:formula=\"of:=SAME_ROW*10\"/>";
    if (row == 6) cells += "<table:table-cell/><table:table-cell/><table:table-cell table:formula=\"of:=ABOVE\"/>";
    rows += "<table:table-row>" + cells + "</table:table-row>";
  }
  Package package;
  package.Body = "<table:table table:name=\"Sheet1\">" + rows +
                 "</table:table><table:named-expressions>"
                 "<table:named-expression table:name=\"SAME_ROW\" table:base-cell-address=\"$Sheet1.$C$5\" table:expression=\"of:=[.$B5]\"/>"
                 "<table:named-range table:name=\"ABOVE\" table:base-cell-address=\"$Sheet1.$D$3\" table:cell-range-address=\"$Sheet1.$B2\"/>"
                 "</table:named-expressions>";
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = Load(package.Build());
  spreadSheet->FormulaController().Calculate();
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet, 0);
  EXPECT_EQ(sheet->GetCell(4, 2)->AsFloat(), 50);  // C5 reads B5
  EXPECT_EQ(sheet->GetCell(6, 2)->AsFloat(), 70);  // C7 reads B7
  EXPECT_EQ(sheet->GetCell(5, 4)->AsFloat(), 5);   // E6 reads B5
  // The references keep their text.
  ThxSpreadSheetDefinedNames& names = spreadSheet->DefinedNames();
  EXPECT_EQ(names.GetName(names.IndexOf(QStringLiteral("SAME_ROW")))->Reference(), QStringLiteral("=Sheet1!$B5"));
}
