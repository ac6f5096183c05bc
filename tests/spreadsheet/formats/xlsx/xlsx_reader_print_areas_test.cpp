// Print areas and print titles kept in the workbook's defined names.
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/options/spreadsheet_print_options.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_test_support.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace xlsxtest;

// GoogleTest uses this to print a rectangle in a failed comparison, so a mismatch shows its four
// numbers with the columns before the rows.
static void PrintTo(const TRect& R, std::ostream* os) { *os << '(' << R.Left << ',' << R.Top << ',' << R.Right << ',' << R.Bottom << ')'; }

namespace {
// Stands for a range that is not set. Indexes start at 0, so -1 cannot be mistaken for a real
// range, whereas TRect(0, 0, 0, 0) is the cell A1.
const TRect kNone(-1, -1, -1, -1);

struct PrintRects {
  TRect Area = kNone, Rows = kNone, Columns = kNone;
};

// Reads a rectangle only where the option says it is assigned and leaves the others at kNone, so
// that one comparison covers both the presence and the extent. The sheet index must be that of a
// table sheet, as the cast does not check it.
PrintRects Rects(ThxCustomSpreadSheet& ASpreadSheet, int ASheet)
{
  auto& source = static_cast<ThxSpreadSheetTableView*>(ASpreadSheet.Sheet(ASheet))->OptionsPrint().Source();
  PrintRects result;
  if (source.Area().Assigned()) result.Area = source.Area().Rect();
  if (source.RowsToRepeat().Assigned()) result.Rows = source.RowsToRepeat().Rect();
  if (source.ColumnsToRepeat().Assigned()) result.Columns = source.ColumnsToRepeat().Rect();
  return result;
}

// No name of the print kinds is left among the defined names.
bool HasPrintNames(ThxCustomSpreadSheet& ASpreadSheet)
{
  ThxSpreadSheetDefinedNames& names = ASpreadSheet.DefinedNames();
  for (int i = 0; i < names.Count(); ++i)
    if (names.GetName(i)->Caption().startsWith(QStringLiteral("_xlnm.Print_"))) return true;
  return false;
}
}  // namespace

TEST(XLSXReaderPrintAreas, CorpusFiles)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  const int lastRow = hxSpreadSheetMaxRowIndex, lastColumn = hxSpreadSheetMaxColumnIndex;
  struct Case {
    const char* File;
    int Sheet;
    PrintRects Expected;
  };
  // Right and bottom are inclusive and count from 0: $A$1:$G$1 gives columns 0 to 6 of row 0.
  // Repeated rows run over all columns and repeated columns over all rows, hence lastColumn and
  // lastRow.
  const Case cases[] = {
    {"xlsx-excel/print_area02.xlsx", 0, {TRect(0, 0, 6, 0), kNone, kNone}},             // Sheet1!$A$1:$G$1
    {"xlsx-excel/print_area04.xlsx", 0, {TRect(0, 0, 0, 7), kNone, kNone}},             // Sheet1!$A$1:$A$8
    {"xlsx-excel/repeat02.xlsx", 0, {kNone, kNone, TRect(0, 0, 0, lastRow)}},           // Sheet1!$A:$A
    {"xlsx-excel/quote_name07.xlsx", 0, {kNone, TRect(0, 0, lastColumn, 1), kNone}},    // 'Sheet''1'!$1:$2
    {"xlsx-excel/repeat06.xlsx", 0, {kNone, TRect(0, 0, lastColumn, 0), TRect(0, 0, 0, lastRow)}},
    {"xlsx-poi/dataValidationTableRange.xlsx", 0, {TRect(0, 5, 9, 77), TRect(0, 0, lastColumn, 1), kNone}},
    {"xlsx-poi/47737.xlsx", 1, {kNone, TRect(0, 0, lastColumn, 4), kNone}},            // 'Sheet 2'!$1:$5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    QFile file(corpus + u'/' + QString::fromLatin1(c.File));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    auto spreadSheet = Load(file.readAll());
    const PrintRects actual = Rects(*spreadSheet, c.Sheet);
    EXPECT_EQ(actual.Area, c.Expected.Area);
    EXPECT_EQ(actual.Rows, c.Expected.Rows);
    EXPECT_EQ(actual.Columns, c.Expected.Columns);
    // The print names must have moved into the print options; one left among the defined names
    // would hold the same setting twice.
    EXPECT_FALSE(HasPrintNames(*spreadSheet));
  }
}

TEST(XLSXReaderPrintAreas, InlineNames)
{
  Package package;
  package.AddSheet(QStringLiteral("A"), Sheet(""));
  package.AddSheet(QStringLiteral("B b"), Sheet(""));
  package.WorkbookExtra =
    "<definedNames>"
    // Several areas: their bounding rectangle; an area on another sheet does not count.
    "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"1\">'B b'!$B$2:$C$3,'B b'!$E$6:$F$7,A!$Z$99</definedName>"
    // A cell block is neither whole rows nor whole columns; a later area of a kind wins.
    "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"0\">A!$B$2:$C$3,A!$1:$1,A!$B:$C,A!$3:$4</definedName>"
    "<definedName name=\"Kept\">A!$A$1</definedName>"
    "</definedNames>";
  auto spreadSheet = Load(package.Build());
  const PrintRects first = Rects(*spreadSheet, 0);
  EXPECT_EQ(first.Area, kNone);
  // Both $1:$1 and $3:$4 are whole rows of the sheet, and the later one gives rows 2 to 3. The
  // whole columns $B:$C give columns 1 to 2.
  EXPECT_EQ(first.Rows, TRect(0, 2, hxSpreadSheetMaxColumnIndex, 3));
  EXPECT_EQ(first.Columns, TRect(1, 0, 2, hxSpreadSheetMaxRowIndex));
  const PrintRects second = Rects(*spreadSheet, 1);
  // B2:C3 is (1,1,2,2) and E6:F7 is (4,5,5,6), so the rectangle around both is (1,1,5,6). Had Z99
  // of the other sheet counted, it would reach column 25 and row 98.
  EXPECT_EQ(second.Area, TRect(1, 1, 5, 6));
  EXPECT_EQ(second.Rows, kNone);
  EXPECT_FALSE(HasPrintNames(*spreadSheet));
  // The one name left is Kept, an ordinary name that must survive the removal of the print names.
  EXPECT_EQ(spreadSheet->DefinedNames().Count(), 1);
}
