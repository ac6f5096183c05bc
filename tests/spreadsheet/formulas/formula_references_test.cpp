// The references listing of the cell editor: positions and areas of the references to the cell's
// own sheet in finished and unfinished formula texts.
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/formulas/formula_references.h"
#include "tests/spreadsheet/formulas/formula_test_support.h"

namespace {

// One expected list entry. Position counts from 1 and includes the "=", so A1 in "=A1" stands at
// 2. Area holds the zero-based left column, top row, right column and bottom row, so C3:D4 is {2,
// 2, 3, 3}.
struct TExpectedReference {
  int Position;
  int Length;
  TRect Area;
};

// Flattens a list into one text, so that a single comparison covers the number, order, position,
// length and area of its entries and a mismatch prints the whole list. "=A1" gives "{2,2: 0,0,0,0}
// " with the space at the end; the expected text built in the test below has to keep exactly this
// layout.
std::string Describe(const ThxSpreadSheetFormulaReferences& AReferences)
{
  std::string S;
  for (int I = 0; I < AReferences.Count(); ++I) {
    const ThxSpreadSheetFormulaReferenceInfo* R = AReferences.GetItem(I);
    S += "{" + std::to_string(R->PositionInText()) + "," + std::to_string(R->Length()) + ": " + std::to_string(R->Area().Left) +
         "," + std::to_string(R->Area().Top) + "," + std::to_string(R->Area().Right) + "," + std::to_string(R->Area().Bottom) +
         "} ";
  }
  return S;
}

// Adds a third sheet to the two of TFormulaWorkbook, because the second one there has the caption
// "My Sheet" and the texts below also need a sheet found under the name Sheet2.
class FormulaReferencesTest : public ::testing::Test {
protected:
  FormulaReferencesTest()
  {
    // The host keeps a bare pointer. Sheet2 is declared after W but is already built when the
    // constructor body runs.
    W.Host.Sheets.push_back(&Sheet2);
    // A null scope makes the name visible to the whole workbook. Its area lies on the own sheet,
    // so the empty list for "=Total*2" shows that names are not expanded, not that the area is
    // elsewhere.
    W.AddName(QStringLiteral("Total"), nullptr, QStringLiteral("=Sheet1!$B$1:$B$3"));
  }

  TFormulaWorkbook W;
  TFakeSheet Sheet2{QStringLiteral("Sheet2")};
};

TEST_F(FormulaReferencesTest, ListsTheReferencesToTheOwnSheetInTextOrder)
{
  // Whole columns and rows reach the last zero-based index: A:A ends at AMaxRow, 1:3 at
  // AMaxColumn.
  constexpr int AMaxColumn = hxSpreadSheetMaxColumnCount - 1;
  constexpr int AMaxRow = hxSpreadSheetMaxRowCount - 1;
  const struct {
    const char* Text;
    std::vector<TExpectedReference> Expected;
  } ACases[] = {
      {"=A1+Sheet2!B2+C3:D4", {{2, 2, {0, 0, 0, 0}}, {15, 5, {2, 2, 3, 3}}}},
      {"=$A$1:B$2", {{2, 8, {0, 0, 1, 1}}}},
      {"=B2:A1", {{2, 5, {0, 0, 1, 1}}}},  // normalised
      {"=sum(b2)", {{6, 2, {1, 1, 1, 1}}}},
      {"=Sheet1!A1+'My Sheet'!A1+A:A", {{2, 9, {0, 0, 0, 0}}, {26, 3, {0, 0, 0, AMaxRow}}}},
      {"=1:3*E5", {{2, 3, {0, 0, AMaxColumn, 2}}, {6, 2, {4, 4, 4, 4}}}},
      {"=IF(A1>1,\"B2\",C5)", {{5, 2, {0, 0, 0, 0}}, {15, 2, {2, 4, 2, 4}}}},
      {"=\"Stra\u00DFe\"&A1", {{11, 2, {0, 0, 0, 0}}}},
      {"=A1 B1", {{2, 2, {0, 0, 0, 0}}, {5, 2, {1, 0, 1, 0}}}},
      {"=SUM(A1,MAX(B1:B9),C1)", {{6, 2, {0, 0, 0, 0}}, {13, 5, {1, 0, 1, 8}}, {20, 2, {2, 0, 2, 0}}}},
      // Unfinished texts: unclosed parentheses, braces and quotes, trailing operators.
      {"=SUM(A1", {{6, 2, {0, 0, 0, 0}}}},
      {"=SUM(A1,B2", {{6, 2, {0, 0, 0, 0}}, {9, 2, {1, 1, 1, 1}}}},
      {"=A1+", {{2, 2, {0, 0, 0, 0}}}},
      {"=(A1+{1,2})*B2)", {{3, 2, {0, 0, 0, 0}}, {13, 2, {1, 1, 1, 1}}}},
      {"=A1&\"abc B2", {{2, 2, {0, 0, 0, 0}}}},
      {"=A1+'Sheet2", {{2, 2, {0, 0, 0, 0}}}},
      {"=A1+[1", {{2, 2, {0, 0, 0, 0}}}},
      {"=UNKNOWNFN(A1;B2:C3", {{12, 2, {0, 0, 0, 0}}, {15, 5, {1, 1, 2, 2}}}},
      // Nothing to list: no "=", names not expanded, other sheets only.
      {"A1+B1", {}},
      {"=Total*2", {}},
      {"=Sheet2!A1:B2", {}},
      {"=Nosuch!A1+[1]Sheet1!B1+[1]!Total", {}},
      // Workbooks the file does not link, written every way: none of their cells is this sheet's.
      {"=[Other.xlsx]Sheet1!B1+'/tmp/[Other.xlsx]Sheet1'!C1+[9]Sheet1!D1+'[9]Sheet1'!E1", {}},
      {"=", {}},
      {"=\"", {}},
  };
  for (const auto& C : ACases) {
    ThxSpreadSheetFormulaReferences AReferences;
    // Positions count QString characters, not UTF-8 bytes. The sharp s in the quoted text takes
    // two bytes but one character, which is why the A1 after it is expected at 11.
    AReferences.Initialize(&W.Controller, &W.Sheet1, 4, 4, QString::fromUtf8(C.Text));
    std::string AExpected;
    for (const TExpectedReference& E : C.Expected)
      AExpected += "{" + std::to_string(E.Position) + "," + std::to_string(E.Length) + ": " + std::to_string(E.Area.Left) + "," +
                   std::to_string(E.Area.Top) + "," + std::to_string(E.Area.Right) + "," + std::to_string(E.Area.Bottom) + "} ";
    EXPECT_EQ(Describe(AReferences), AExpected) << C.Text;
    // Initialize works out positions and areas from the text; the display bounds stay empty after
    // it.
    for (int I = 0; I < AReferences.Count(); ++I) EXPECT_TRUE(AReferences.GetItem(I)->DisplayBounds().IsEmpty()) << C.Text;
  }
}

TEST_F(FormulaReferencesTest, InitializeStartsAnEmptyListAndReadsRelativeReferencesFromTheCell)
{
  ThxSpreadSheetFormulaReferences AReferences;
  AReferences.Initialize(&W.Controller, &W.Sheet1, 0, 0, QStringLiteral("=A1+B2+C3"));
  ASSERT_EQ(AReferences.Count(), 3);
  // The same text typed into another cell lists the same cells.
  AReferences.Initialize(&W.Controller, &W.Sheet1, 200, 30, QStringLiteral("=C3"));
  ASSERT_EQ(AReferences.Count(), 1);
  EXPECT_EQ(AReferences.GetItem(0)->Area(), TRect(2, 2, 2, 2));
  // A text without "=" must still drop the entry left by "=C3" before it.
  AReferences.Initialize(&W.Controller, &W.Sheet1, 0, 0, QStringLiteral("no formula"));
  EXPECT_EQ(AReferences.Count(), 0);
  // Every text length and cut of an unfinished formula is read without failing.
  const QString AText = QStringLiteral("=IF(SUM('My Sheet'!A1:B2,{1,2;3,4},\"x\"\"y\")>[1]Sheet1!A1,C3:D4 E5,#REF!)");
  // The last pass reads the full text, so the count after the loop belongs to that text: C3:D4 and
  // E5 are listed, the references to 'My Sheet' and [1]Sheet1 and the #REF! are not.
  for (int N = 1; N <= AText.length(); ++N) AReferences.Initialize(&W.Controller, &W.Sheet1, 2, 2, AText.left(N));
  EXPECT_EQ(AReferences.Count(), 2);
  // Every arrangement of three fragments reads without failing and lists each reference once.
  const QString AFragments[] = {QStringLiteral("A1"), QStringLiteral("("), QStringLiteral(")"), QStringLiteral("\""),
                                QStringLiteral("'"), QStringLiteral("["), QStringLiteral("]"), QStringLiteral("{"),
                                QStringLiteral("}"), QStringLiteral("!"), QStringLiteral(":"), QStringLiteral(","),
                                QStringLiteral("SUM("), QStringLiteral("$"), QStringLiteral("#REF!"), QStringLiteral(" "),
                                QStringLiteral("Sheet2!")};
  // 17 fragments in three places make 4913 texts, with quotes, brackets and separators opened,
  // closed and misplaced in every order.
  for (const QString& A : AFragments)
    for (const QString& B : AFragments)
      for (const QString& C : AFragments) {
        const QString AText = u'=' + A + B + C;
        AReferences.Initialize(&W.Controller, &W.Sheet1, 2, 2, AText);
        // A1 is the one fragment that names a cell, so three places can give at most three
        // entries.
        EXPECT_LE(AReferences.Count(), 3) << AText.toStdString();
        for (int I = 0; I < AReferences.Count(); ++I) {
          const ThxSpreadSheetFormulaReferenceInfo* R = AReferences.GetItem(I);
          // The "=" holds position 1, so an entry starts at 2 or later, and its last character may
          // not lie past the end of the text: for "=A1" it is 2 + 2 - 1 = 3, the length of the
          // text.
          EXPECT_TRUE(R->PositionInText() >= 2 && R->PositionInText() + R->Length() - 1 <= AText.length()) << AText.toStdString();
        }
      }
}

TEST(FormulaReferencesOfCells, ListsTheReferencesOfAWorksheetCell)
{
  // The other tests bring their own controller, while this one uses a real spreadsheet control and
  // depends on the engine being installed, so it is skipped without one.
  if (!hxSpreadSheetFormulaEngine()) GTEST_SKIP() << "no formula engine is installed";
  std::unique_ptr<ThxCustomSpreadSheet> ASpreadSheet = ThxCustomSpreadSheet::Create();
  ASpreadSheet->AddSheet(QStringLiteral("Sheet2"));
  auto* ASheet = static_cast<ThxSpreadSheetTableView*>(ASpreadSheet->Sheet(0));
  ThxSpreadSheetCell* ACell = ASheet->CreateCell(QStringLiteral("E5"));
  ThxSpreadSheetFormulaReferences AReferences;
  // This overload gets just the cell and the text, so the sheet and the anchor have to come from
  // the cell. The reference to Sheet2 is left out, hence two entries.
  AReferences.Initialize(ACell, QStringLiteral("=A1+Sheet2!B2+C3:D4"));
  ASSERT_EQ(AReferences.Count(), 2);
  EXPECT_EQ(AReferences.GetItem(0)->Area(), TRect(0, 0, 0, 0));
  EXPECT_EQ(AReferences.GetItem(1)->PositionInText(), 15);
  EXPECT_EQ(AReferences.GetItem(1)->Area(), TRect(2, 2, 3, 3));
}

}  // namespace
