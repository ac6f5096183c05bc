// The defined-name questions of a worksheet: the headers of an area, name cleaning and internal
// names, and the names found by area and by sheet.
#include "spreadsheet/core/model/names/spreadsheet_defined_name_helper.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/foundation/spreadsheet_values.h"
#include "tests/spreadsheet/core/model/grid_test_support.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Puts the static questions of the defined-name helper to a small worksheet filled by hand and
// compares the answers with fixed values. The fixture brings the workbook and its sheet, and Text
// places strings in cells without any formula. Header detection and name cleaning need no formula
// engine; the last test adds real names, so it alone skips when none is installed. Mind the
// argument order: Text and CreateCell take the row first, while TRect is left, top, right, bottom,
// zero-based with both ends included.
class DefinedNameHelper : public ::testing::Test, public TGridFixture {
protected:
  void Text(int ARow, int AColumn, const QString& AText) const { Sheet().CreateCell(ARow, AColumn)->SetAsString(AText); }
};

TEST_F(DefinedNameHelper, HeadersOfAreas)
{
  // Labels fill A1:C1 and A2:A5; of the cells inside, just B2 gets a number and the rest stay
  // blank. A1 belongs to both label lines.
  const QStringList top{QStringLiteral("Item"), QStringLiteral("Qty"), QStringLiteral("Price")};
  for (int column = 0; column < 3; ++column) Text(0, column, top[column]);
  const QStringList left{QStringLiteral("Apples"), QStringLiteral("Pears"), QStringLiteral("Plums"), QStringLiteral("Figs")};
  for (int row = 1; row <= 4; ++row) Text(row, 0, left[row - 1]);
  Sheet().CreateCell(1, 1)->SetAsInteger(5);
  // This is B11, and the next text is A12. The corner A11 stays blank, and A11:B12 must still
  // report both a top row and a left column.
  Text(10, 1, QStringLiteral("A1"));  // a cell reference, but "A1_" makes a name
  Text(11, 0, QStringLiteral("Unit price"));  // "Unit_price" makes a name
  // Numbers above texts: row 14 cannot be a header, so the labels of A14:B15 are looked for in its
  // last row.
  Sheet().CreateCell(13, 0)->SetAsInteger(5);
  Sheet().CreateCell(13, 1)->SetAsInteger(7);
  Text(14, 0, QStringLiteral("Total"));
  Text(14, 1, QStringLiteral("Sum"));

  struct TCase { TRect Area; TkxBorders Expected; };
  const TCase cases[] = {
      {TRect(0, 0, 2, 4), {bTop, bLeft}},     // A1:C5
      {TRect(0, 0, 0, 0), {}},                // one cell
      {TRect(0, 0, 2, 0), {bLeft}},           // one row: its first cell
      {TRect(0, 1, 0, 4), {bTop}},            // one column: its first cell
      {TRect(1, 1, 2, 4), {}},                // numbers and blanks
      {TRect(0, 10, 1, 11), {bTop, bLeft}},   // A11:B12
      {TRect(0, 13, 1, 14), {bBottom}},       // A14:B15: with a bottom row, two rows have no left column
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ThxSpreadSheetDefinedNameHelper::GetHeaders(&Sheet(), c.Area), c.Expected) << hxSpreadSheetAreaReference(c.Area, false).toStdString();

  // Several areas keep the sides they have in common: {top, left} for A1:C5 and {top} for A2:A5
  // leave {top}. With no area the answer is the empty set, not all sides.
  EXPECT_EQ(ThxSpreadSheetDefinedNameHelper::GetHeaders(&Sheet(), std::vector<TRect>{TRect(0, 0, 2, 4), TRect(0, 1, 0, 4)}),
            TkxBorders{bTop});
  EXPECT_EQ(ThxSpreadSheetDefinedNameHelper::GetHeaders(&Sheet(), std::vector<TRect>{}), TkxBorders{});
}

TEST_F(DefinedNameHelper, NameCleaningAndInternalNames)
{
  EXPECT_EQ(ThxSpreadSheetDefinedNameHelper::ReplaceIllegalChars(QString(), SpreadSheet.get()), QString());
  EXPECT_EQ(ThxSpreadSheetDefinedNameHelper::ReplaceIllegalChars(QStringLiteral("Unit price"), SpreadSheet.get()),
            QStringLiteral("Unit_price"));
  // The prefix that counts is "_xlnm._" in any letter case, even with nothing behind it.
  // "_xlnm.Print_Area" lacks the second underscore and so is an ordinary name here.
  const std::pair<const char*, bool> internal[] = {
      {"_xlnm._FilterDatabase", true}, {"_XLNM._x", true}, {"_xLnM._", true}, {"_xlnm.Print_Area", false}, {"Sales", false}, {"", false}};
  for (const auto& [caption, expected] : internal)
    EXPECT_EQ(ThxSpreadSheetDefinedNameHelper::IsInternalDefinedName(QString::fromLatin1(caption)), expected) << caption;
}

TEST_F(DefinedNameHelper, NamesByAreaAndSheet)
{
  if (!hxSpreadSheetFormulaEngine()) GTEST_SKIP() << "no formula engine is installed";
  // The space in the caption forces quotes in references. The caption is set before the names
  // below are added, because their texts spell it.
  Sheet().SetCaption(QStringLiteral("Data 1"));
  auto* other = static_cast<ThxSpreadSheetTableView*>(SpreadSheet->AddSheet(QStringLiteral("Other")));
  EXPECT_EQ(ThxSpreadSheetDefinedNameHelper::BuildReference(&Sheet(), TRect(0, 0, 1, 2)), QStringLiteral("'Data 1'!$A$1:$B$3"));

  // One name for each reason to be listed or left out: Rate covers no cells, _xlnm._Hidden is
  // internal, Local belongs to the other sheet, and Elsewhere has workbook scope but points at the
  // other sheet.
  ThxSpreadSheetDefinedNames& names = SpreadSheet->DefinedNames();
  ThxSpreadSheetDefinedName* sales = names.Add(QStringLiteral("Sales"), QStringLiteral("='Data 1'!$A$1:$A$3"));
  names.Add(QStringLiteral("Rate"), QStringLiteral("=1+2"));
  names.Add(QStringLiteral("_xlnm._Hidden"), QStringLiteral("='Data 1'!$C$1"));
  ThxSpreadSheetDefinedName* local = names.Add(QStringLiteral("Local"), QStringLiteral("=Other!$B$2"), other);
  names.Add(QStringLiteral("Elsewhere"), QStringLiteral("=Other!$D$4"));

  QStringList seen;
  ThxSpreadSheetDefinedNameHelper::Enum(&Sheet(), [&](ThxSpreadSheetDefinedName* AName) { seen << AName->Caption(); });
  // Scope decides, not the sheet referred to: Elsewhere is listed for the first sheet although its
  // cell lies on Other. The order is that of adding.
  EXPECT_EQ(seen, (QStringList{QStringLiteral("Sales"), QStringLiteral("Elsewhere")}));
  seen.clear();
  ThxSpreadSheetDefinedNameHelper::Enum(other, [&](ThxSpreadSheetDefinedName* AName) { seen << AName->Caption(); });
  EXPECT_EQ(seen, (QStringList{QStringLiteral("Sales"), QStringLiteral("Local"), QStringLiteral("Elsewhere")}));
  ThxSpreadSheetDefinedNameHelper::Enum(nullptr, [&](ThxSpreadSheetDefinedName*) { FAIL(); });

  ThxSpreadSheetCustomView* view = nullptr;
  // A1:A3 is column 0, rows 0 to 2. The view comes back through the second argument and is the
  // sheet of the reference.
  EXPECT_EQ(ThxSpreadSheetDefinedNameHelper::GetBoundingArea(sales, view), TRect(0, 0, 0, 2));
  EXPECT_EQ(view, &Sheet());
  EXPECT_EQ(ThxSpreadSheetDefinedNameHelper::GetBoundingArea(local, view), TRect(1, 1, 1, 1));
  EXPECT_EQ(view, other);
  EXPECT_EQ(ThxSpreadSheetDefinedNameHelper::GetBoundingArea(names.GetItemByName(QStringLiteral("Rate"), nullptr)),
            hxSpreadSheetInvalidArea());

  // The sheet has to match as well as the area, so A1:A3 on Other finds nothing. C1 fits
  // _xlnm._Hidden exactly but internal names are passed over, and a failed search sets the result
  // to null instead of leaving the earlier match.
  ThxSpreadSheetDefinedName* found = nullptr;
  EXPECT_TRUE(ThxSpreadSheetDefinedNameHelper::FindByArea(names, &Sheet(), TRect(0, 0, 0, 2), found));
  EXPECT_EQ(found, sales);
  EXPECT_FALSE(ThxSpreadSheetDefinedNameHelper::FindByArea(names, other, TRect(0, 0, 0, 2), found));
  EXPECT_FALSE(ThxSpreadSheetDefinedNameHelper::FindByArea(names, &Sheet(), TRect(2, 0, 2, 0), found));  // internal
  EXPECT_EQ(found, nullptr);
}

}  // namespace
