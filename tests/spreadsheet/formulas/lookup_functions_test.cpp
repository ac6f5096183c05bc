/*
 * Checks the lookup and reference functions from the inside out: first the bare searches over
 * vectors, then whole formulas in a small fake workbook, and last a table of expected results.
 * Short texts describe both input and outcome: item lists become vectors, formula texts are parsed
 * and evaluated, and the result is turned back into an area, rows of items or a value text for
 * comparison. The fixture is built anew for each of its tests, so names and cells added by one do
 * not reach another. Most formulas are evaluated directly, without being stored in a cell; the
 * tests on circular references and on names used repeatedly store theirs and run the controller's
 * recalculation.
 */
#include "spreadsheet/formulas/functions/lookup_search.h"

#include "tests/spreadsheet/formulas/formula_test_support.h"
#include "tests/spreadsheet/formulas/otherfuncs_golden_table.h"

#include <QRegularExpression>

using namespace otherfuncs_golden;

namespace {

// ---------------------------------------------------------------------------------------------
// The searches over plain vectors

Variant Item(const QString& AText)
{
  // The order decides the type: a text that reads as a number becomes one, then TRUE and FALSE in
  // capitals become booleans, "_" becomes an empty value, and the rest stays text. So "10" is the
  // number 10 and "x" a string.
  bool ok = false;
  const double number = AText.toDouble(&ok);
  if (ok)
    return Variant(number);
  if (AText == u"TRUE" || AText == u"FALSE")
    return Variant(AText == u"TRUE");
  if (AText == u"_")
    return Variant();
  return Variant(AText);
}

// Empty parts of the list are dropped, so an empty item has to be written as "_". "#N/A" is the
// one item added with an error code; other error texts would become plain strings.
std::unique_ptr<ThxSpreadSheetSimpleVector> Vector(const QString& AItems)
{
  auto vector = std::make_unique<ThxSpreadSheetSimpleVector>();
  for (const QString& item : AItems.split(u',', Qt::SkipEmptyParts))
    if (item == u"#N/A")
      vector->Add(Variant(item), ecNA);
    else
      vector->Add(Item(item));
  return vector;
}

// One search over a comma-separated list. Expected is the zero-based position, or -1 when nothing
// fits; MATCH in the formulas below counts from 1 instead.
struct TSearchCase {
  const char* Items;
  const char* Value;  // "_" for a null lookup value
  char Mode;          // 'a' ascending, 'd' descending, 'e' exact
  int Expected;
};

TEST(LookupSearch, FindsThePositionsOfTheSortedAndExactSearches)
{
  // In "10,20,20,30" the ascending search for 25 passes both 20s and stops before 30, which gives
  // position 2. Items of another type than the lookup value are passed over: in "10,x,20,y,30" the
  // same search also ends at 2, on the second number.
  const TSearchCase cases[] = {
      // ascending: the last item not greater, the last of equal items
      {"10,20,20,30", "25", 'a', 2},
      {"10,20,20,30", "20", 'a', 2},
      {"10,20,20,30", "5", 'a', -1},
      {"10,20,20,30", "99", 'a', 3},
      {"10,x,20,y,30", "25", 'a', 2},
      {"x,y,z", "25", 'a', -1},
      {"10,#N/A,20", "15", 'a', 0},
      {"a,b,d", "c", 'a', 1},
      {"a,b,d", "B", 'a', 1},
      {"FALSE,TRUE", "TRUE", 'a', 1},
      {"1,2,TRUE", "TRUE", 'a', 2},
      {"0,1,2", "_", 'a', 0},
      {"1,1,1,1,1", "1", 'a', 4},
      // descending: the smallest item not less, the first of equal items
      {"30,20,20,10", "20", 'd', 1},
      {"30,20,20,10", "25", 'd', 0},
      {"30,20,20,10", "5", 'd', 3},
      {"30,20,20,10", "35", 'd', -1},
      {"30,20,x,5", "15", 'd', 1},
      {"30,x,10", "25", 'd', 0},
      {"30,x,y,10", "10", 'd', 3},
      {"5,5,5", "5", 'd', 0},
      // exact: case-blind texts, wildcards, no matching of other types
      {"10,20,20,30", "20", 'e', 1},
      {"xyz,abc,ab", "A*", 'e', 1},
      {"xyz,abc,ab", "a?", 'e', 2},
      {"*,~*,a", "~*", 'e', 0},  // "~*" is an escaped star: it finds the text "*"
      {"*,~*,a", "*", 'e', 0},
      {"a,B,c", "b", 'e', 1},
      {"1,TRUE", "TRUE", 'e', 1},
      {"_,0,1", "_", 'e', 1},
      {"#N/A,x", "#N/A", 'e', -1},
      {"1,2", "3", 'e', -1},
  };
  for (const TSearchCase& c : cases) {
    const auto vector = Vector(QString::fromUtf8(c.Items));
    const QString valueText = QString::fromUtf8(c.Value);
    // A lookup value "_" is Null, while an item "_" is an empty Variant. The exact search for it
    // in "_,0,1" is expected at 1: null counts as the number 0 and does not match the empty item.
    // A lookup value "#N/A" is ordinary text here, so it does not find the error item.
    const Variant value = valueText == u"_" ? Variant::Null() : Item(valueText);
    const int actual = c.Mode == 'a'   ? hxLookupSearchAscending(*vector, value)
                       : c.Mode == 'd' ? hxLookupSearchDescending(*vector, value)
                                       : hxLookupSearchExact(*vector, value);
    EXPECT_EQ(actual, c.Expected) << c.Items << " " << c.Value << " " << c.Mode;
  }
}

TEST(LookupSearch, KnowsWildcardPatterns)
{
  // A star or question mark counts unless a tilde stands before it. In "~*x*" the first star is
  // escaped but the last one is not, so the text is a pattern.
  const std::pair<const char*, bool> cases[] = {{"a*", true}, {"?", true}, {"~*", false}, {"a~?b", false}, {"~*x*", true},
                                                {"abc", false}, {"", false}};
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(hxLookupIsWildcardPattern(QString::fromUtf8(text)), expected) << text;
}

// ---------------------------------------------------------------------------------------------
// The functions in a workbook

class LookupFunctions : public ::testing::Test {
protected:
  void SetUp() override
  {
    // A1:C3 1..9 by rows, D1:E2 texts, F1 a formula.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        W.Sheet1.SetNumber(r, c, r * 3 + c + 1);
    // Texts next to the numbers give the tests a second area for unions and a key column for
    // wildcard lookups.
    W.Sheet1.SetText(0, 3, QStringLiteral("d1"));
    W.Sheet1.SetText(0, 4, QStringLiteral("e1"));
    W.Sheet1.SetText(1, 3, QStringLiteral("d2"));
    W.Sheet1.SetText(1, 4, QStringLiteral("e2"));
    // F1 is the one cell with a formula, needed by FORMULATEXT; A1 next to it serves as the case
    // without one.
    W.SetFormula(W.Sheet1, 0, 5, QStringLiteral("=A1+B1"));
    W.Sheet2.SetText(1, 1, QStringLiteral("other"));
  }

  // The area a formula's result refers to ("B1:B3", "D1"), or its value text.
  QString Area(const QString& AText)
  {
    // The formula stays in a local variable because its result and the tokens are read through
    // plain pointers afterwards.
    auto formula = W.Parse(AText);
    ThxSpreadSheetFormulaResult* result = formula->ResultValue();
    if (!result->Validate())
      return hxSpreadSheetErrorCodeToString(result->ErrorCode());
    // Tells a reference from a value: a function that returned the content of its area would leave
    // another kind of token here and give "<no reference>", even if the value were right.
    auto* reference = dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(result->LastItem());
    if (!reference)
      return QStringLiteral("<no reference>");
    ThxObject* view = nullptr;
    TRect area;
    if (!reference->GetArea(view, area))
      return QStringLiteral("<invalid>");
    // Brings the corners into order before they are written, so the text does not depend on the
    // direction in which the area was built.
    hxSpreadSheetNormalizeArea(area, area);
    // Sheet1 is the sheet of the parsed formulas and gets no prefix; an area on another sheet is
    // marked, so that equal coordinates there do not pass as a match.
    const QString prefix = view == &W.Sheet1 ? QString() : QStringLiteral("[other sheet]");
    return prefix + hxSpreadSheetCellReference(area.Top, area.Left) +
           (area.Top == area.Bottom && area.Left == area.Right ? QString() : u':' + hxSpreadSheetCellReference(area.Bottom, area.Right));
  }

  // The items of an array formula's result, rows separated by ";".
  QString ArrayItems(const QString& AText)
  {
    auto formula = W.Parse(AText);
    // The size of 1 by 1 switches to array evaluation but does not cut the result: the loops below
    // follow the dimension of the token, and TRANSPOSE of three rows by two gives two rows by
    // three.
    formula->SetArrayFormulaSize(QSize(1, 1));
    ThxSpreadSheetFormulaResult* result = formula->ResultValue();
    if (!result->Validate())
      return hxSpreadSheetErrorCodeToString(result->ErrorCode());
    ThxSpreadSheetFormulaToken* token = result->LastItem();
    ThxSpreadSheetFormulaErrorCode error = ecNone;
    const ThxSpreadSheetFormulaTokenDimension dimension = token->GetDimension(error);
    QStringList rows;
    for (int r = 0; r < dimension.RowCount; ++r) {
      QStringList items;
      for (int c = 0; c < dimension.ColumnCount; ++c) {
        Variant value;
        token->GetValueAsArrayItem(r, c, value, error);
        // An error belongs to its single item and is written in its place, so "1,#DIV/0!" shows
        // one good and one failed item.
        items << (error != ecNone ? hxSpreadSheetErrorCodeToString(error) : TFormulaWorkbook::ValueText(value));
      }
      rows << items.join(u',');
    }
    return rows.join(u';');
  }

  TFormulaWorkbook W;
};

TEST_F(LookupFunctions, PushReferencesThatEnclosingFunctionsUseAsRanges)
{
  // Examples of the arithmetic: OFFSET(A1,1,1,-2,1) starts at B2, and the height of -2 counts that
  // row and the one above, so B1:B2. Fractions are cut off: 2.9 rows, 1.9 columns and a height of
  // 2.5 become 2, 1 and 2, so B3:B4. A row or column of 0 in INDEX takes the whole column or row.
  // "R[1]C[-1]" is counted from the formula's own cell Z100, which gives Y101.
  const std::pair<const char*, const char*> cases[] = {
      {"=INDEX(A1:C3,0,2)", "B1:B3"},
      {"=INDEX(A1:C3,2,0)", "A2:C2"},
      {"=INDEX(A1:C3,2,3)", "C2"},
      {"=INDEX(A1:C3,0,0)", "A1:C3"},
      {"=INDEX(A1:C3,2)", "A2:C2"},
      {"=INDEX((A1:B2,D1:E2),1,1,2)", "D1"},
      {"=INDEX((A1:B2,D1:E2),0,2,2)", "E1:E2"},
      {"=INDEX(A:A,5)", "A5"},
      {"=INDEX(3:3,0,4)", "D3"},
      {"=INDEX(B:C,0,2)", "C1:C1048576"},
      {"=OFFSET(A1,1,1,-2,1)", "B1:B2"},
      {"=OFFSET(C3,-1,-1)", "B2"},
      {"=OFFSET(A1:B2,1,1)", "B2:C3"},
      {"=OFFSET(D1,0,0,1,-3)", "B1:D1"},
      {"=OFFSET(A1,2.9,1.9,2.5,1)", "B3:B4"},
      {"=OFFSET(INDEX(A1:C3,2,2),1,0)", "B3"},
      {"=INDIRECT(\"B2:C3\")", "B2:C3"},
      {"=INDIRECT(\"b2\")", "B2"},
      {"=INDIRECT(\"R2C3\",FALSE)", "C2"},
      {"=INDIRECT(\"R[1]C[-1]\",FALSE)", "Y101"},
      {"=INDIRECT(\"'My Sheet'!B2\")", "[other sheet]B2"},
      {"=IF(1,A1:A3)", "A1:A3"},
      {"=CHOOSE(2,A1,B2:C3)", "B2:C3"},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(Area(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}

TEST_F(LookupFunctions, GiveTheirValuesAndErrors)
{
  // The same area as A1:C3 but reached through a name, so the functions have to resolve the name
  // to a reference first.
  W.AddName(QStringLiteral("Tbl"), nullptr, QStringLiteral("=Sheet1!$A$1:$C$3"));
  // Some results rest on the order of the checks: VLOOKUP(0,A1:C3,4) is #N/A because the search
  // fails first, while VLOOKUP(3,A1:C3,4) finds a row and then reports the missing column as
  // #REF!. LOOKUP(8,A1:A3,C1:C2) stops at the 7 in the third row and reads on past the given
  // result range to C3, which holds 9. With the array {1,2} there is no cell to read on to, so the
  // result is #N/A.
  const std::pair<const char*, const char*> cases[] = {
      // INDEX
      {"=INDEX(A1:C3,4,1)", "#REF!"},
      {"=INDEX(A1:C3,1,4)", "#REF!"},
      {"=INDEX(A1:C3,-1,1)", "#REF!"},
      {"=INDEX(A1:C3,1,1,0)", "#VALUE!"},
      {"=INDEX((A1:B2,D1:E2),1,1,3)", "#REF!"},
      {"=INDEX((A1:B2,D1:E2),2,2,2)", "\"e2\""},
      {"=SUM(INDEX(A1:C3,0,2))", "15"},
      {"=SUM(INDEX(A1:C3,2,0))", "15"},
      {"=INDEX({1,2;3,4},2,1)", "3"},
      {"=SUM(INDEX({1,2;3,4},0,2))", "6"},
      {"=INDEX(Tbl,3,3)", "9"},
      // OFFSET
      {"=OFFSET(A1,0,0,0,1)", "#REF!"},
      {"=OFFSET(A1,-1,0)", "#REF!"},
      {"=OFFSET(A1,1048576,0)", "#REF!"},
      {"=OFFSET(A1,0,16383,1,2)", "#REF!"},
      {"=OFFSET(5,1,1)", "#VALUE!"},
      {"=SUM(OFFSET(A1,1,1,2,2))", "28"},
      {"=SUM(OFFSET(Tbl,1,1))", "28"},
      // INDIRECT
      {"=INDIRECT(\"\")", "#REF!"},
      {"=INDIRECT(\"#n/a\")", "#N/A"},
      {"=INDIRECT(\"#ref!\")", "#REF!"},
      {"=INDIRECT(\"A1+1\")", "#REF!"},
      {"=INDIRECT(\"1+\")", "#REF!"},
      {"=INDIRECT(\"nosuchname\")", "#REF!"},
      {"=INDIRECT(\"C3\")", "9"},
      {"=SUM(INDIRECT(\"Tbl\"))", "45"},
      {"=ROWS(INDIRECT(\"Tbl\"))", "3"},
      {"=INDIRECT(\"R1C1\",FALSE)+INDIRECT(\"R3C3\",0)", "10"},
      {"=INDIRECT(\"A1\",\"x\")", "#REF!"},
      // ADDRESS
      {"=ADDRESS(2,3)", "\"$C$2\""},
      {"=ADDRESS(2,3,4,FALSE)", "\"R[2]C[3]\""},
      {"=ADDRESS(1,1,1,TRUE,\"My Sheet\")", "\"'My Sheet'!$A$1\""},
      {"=ADDRESS(1,1,1,TRUE,\"Data\")", "\"Data!$A$1\""},
      {"=ADDRESS(65537,1)", "\"$A$65537\""},
      {"=ADDRESS(1048576,16384,4)", "\"XFD1048576\""},
      {"=ADDRESS(1048577,1)", "#VALUE!"},
      {"=ADDRESS(1,16385)", "#VALUE!"},
      {"=ADDRESS(1,1,5)", "#VALUE!"},
      // positions and extents
      {"=ROW()", "100"},
      {"=COLUMN()", "26"},
      {"=ROW(C5:D9)", "5"},
      {"=COLUMN(C5:D9)", "3"},
      {"=COLUMN(3:3)", "1"},
      {"=ROW(5)", "#VALUE!"},
      {"=ROWS(Tbl)", "3"},
      {"=COLUMNS(B:D)", "3"},
      {"=ROWS(\"a\")", "#VALUE!"},
      {"=ROWS(7.5)", "1"},
      {"=AREAS((A1,B1:C2,D4))", "3"},
      {"=AREAS(Tbl)", "1"},
      {"=AREAS((A1,1))", "#N/A"},
      // FORMULATEXT and TRANSPOSE
      {"=FORMULATEXT(F1)", "\"=A1+B1\""},
      {"=FORMULATEXT(A1)", "#N/A"},
      {"=FORMULATEXT(5)", "#N/A"},
      {"=TRANSPOSE({1,2})", "#VALUE!"},
      // lookups over the sheet and a defined name
      {"=VLOOKUP(4,A1:C3,3,FALSE)", "6"},
      {"=VLOOKUP(5,Tbl,2)", "5"},
      {"=VLOOKUP(\"D*\",D1:E2,2,FALSE)", "\"e1\""},
      {"=VLOOKUP(4,A1:C3,0)", "#VALUE!"},
      {"=VLOOKUP(4,A1:C3,4)", "#REF!"},
      {"=VLOOKUP(0,A1:C3,4)", "#N/A"},
      {"=VLOOKUP(3,A1:C3,4)", "#REF!"},
      {"=HLOOKUP(2,A1:C3,3,FALSE)", "8"},
      {"=HLOOKUP(2,A1:C3,3.9,FALSE)", "8"},
      {"=LOOKUP(5,A1:A3,C1)", "6"},
      {"=LOOKUP(5,A1:A3,C1:C2)", "6"},
      {"=LOOKUP(8,A1:A3,C1:C2)", "9"},
      {"=LOOKUP(8,A1:A3,{1,2})", "#N/A"},
      {"=LOOKUP(5,A1:A3,B1:C3)", "#N/A"},
      {"=MATCH(8,A3:C3,0)", "2"},
      {"=MATCH(8,A1:C3,0)", "#N/A"},
      {"=MATCH(,{1,0},0)", "2"},
      {"=MATCH(8)", "#N/A"},
      {"=CHOOSE(3,1,2,A1:C3)", "#VALUE!"},
      {"=SUM(CHOOSE(3,1,2,A1:C3))", "45"},
      // a union where one area is expected
      {"=VLOOKUP(1,(A1:B2,C1:D2),2)", "#N/A"},
      {"=MATCH(1,(A1,B1))", "#N/A"},
      {"=LOOKUP(1,(A1,B1))", "#N/A"},
      {"=ROWS((A1,B1))", "#VALUE!"},
      {"=INDEX((A1,B1:C2),1,1)", "1"},
      {"=OFFSET((A1,B1),0,0)", "#VALUE!"},
      {"=TRANSPOSE((A1,B1))", "#VALUE!"},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(W.Eval(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}

TEST_F(LookupFunctions, WorkItemByItemInArrayFormulas)
{
  // In IF({1,0,1},{7,8}) the second item has no else value and gives FALSE, and the third asks for
  // an item that the two-item array lacks and gives #N/A. In CHOOSE({2,1},A1:A2,10) the first
  // column picks 10 for both rows and the second picks A1:A2, which gives "10,1;10,4".
  const std::pair<const char*, const char*> cases[] = {
      {"=TRANSPOSE({1,2;3,4;5,6})", "1,3,5;2,4,6"},
      {"=TRANSPOSE(A1:B2)", "1,4;2,5"},
      {"=TRANSPOSE(D3:E3)", "0;0"},
      {"=IF({1,0,1},\"y\",\"n\")", "\"y\",\"n\",\"y\""},
      {"=IF({1,0},{1,2},{3,4})", "1,4"},
      {"=IF({1,0;0,1},5)", "5,FALSE;FALSE,5"},
      {"=IF({1,0,1},{7,8})", "7,FALSE,#N/A"},
      {"=IF(A1:A3>3,\"big\",A1:A3)", "1;\"big\";\"big\""},
      {"=IF({1,\"a\"},1,2)", "1,#VALUE!"},
      {"=IFERROR(1/{1,0,2},\"x\")", "1,\"x\",0.5"},
      {"=IFERROR({1,2,3}/{1,0},{7,8,9})", "1,8,9"},
      {"=IFNA(MATCH({1,5},{1,2},0),\"no\")", "1,\"no\""},
      {"=IFNA({1,2}/{1,0},9)", "1,#DIV/0!"},
      {"=CHOOSE({1,2,1},\"a\",\"b\")", "\"a\",\"b\",\"a\""},
      {"=CHOOSE({1;3},{1,2},10)", "1,2;#VALUE!,#VALUE!"},
      {"=CHOOSE({2,1},A1:A2,10)", "10,1;10,4"},
      {"=VLOOKUP({4,7},A1:C3,2,FALSE)", "5,8"},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(ArrayItems(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}

TEST_F(LookupFunctions, EvaluateOnlyTheBranchTaken)
{
  // A branch not taken that refers to the formula's own cell would be a circular reference.
  ThxSpreadSheetCustomFormula* formula = W.SetFormula(W.Sheet1, 9, 0, QStringLiteral("=IF(1,5,A10)+CHOOSE(1,1,A10)"));
  // The formula stands in A10, row 9 and column 0, and names A10 in the branch of IF and the
  // choice of CHOOSE that are not taken. Evaluating either would reach the cell itself; without
  // them the result is 5 + 1 = 6.
  W.Controller.Calculate();
  EXPECT_FALSE(W.Controller.CircularReference());
  EXPECT_EQ(TFormulaWorkbook::ValueText(formula->Value()), QStringLiteral("6"));
}

TEST_F(LookupFunctions, SearchWholeColumnsBySkippingEmptyCells)
{
  // Values far down a column with empty cells above them; a search over the whole column finds
  // the last value not above the lookup value, and reads only cells that exist.
  for (int i = 0; i < 5; ++i) {
    // Index 65536 is row 65537, so 10 to 50 stand in rows 65537 to 65541. MATCH for 45 stops at
    // the 40, at index 65539, and answers 65540, counted from 1.
    W.Sheet2.SetNumber(65536 + i, 0, 10.0 * (i + 1));
    W.Sheet2.SetText(65536 + i, 1, QStringLiteral("v%1").arg(i + 1));
  }
  // A single value after a long gap: an ascending search for 1000 has to cross the gap to find it,
  // in row 200001.
  W.Sheet2.SetNumber(200000, 0, 99);
  W.Sheet2.SetText(200000, 1, QStringLiteral("last"));
  const std::pair<const char*, const char*> cases[] = {
      {"=MATCH(45,'My Sheet'!A:A)", "65540"},
      {"=VLOOKUP(45,'My Sheet'!A:B,2)", "\"v4\""},
      {"=VLOOKUP(1000,'My Sheet'!A:B,2)", "\"last\""},
      {"=MATCH(5,'My Sheet'!A:A)", "#N/A"},
      {"=MATCH(99,'My Sheet'!A:A,0)", "200001"},
      {"=LOOKUP(30,'My Sheet'!A:A,'My Sheet'!B:B)", "\"v3\""},
  };
  for (const auto& [text, expected] : cases) {
    // Reset for every formula, so that the limit applies to a single evaluation.
    W.Sheet2.RowQueries = 0;
    EXPECT_EQ(W.Eval(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
    // The column has 1048576 rows, so a search that asked for the next cell row by row would go
    // far over this limit.
    EXPECT_LT(W.Sheet2.RowQueries, 2000) << text;
  }
}

// ---------------------------------------------------------------------------------------------
// The comparison table

bool IsLookupRow(const QString& AFormula)
{
  // The table writes its formulas without "=", so the name has to stand at the very start or
  // directly inside a SUM. The bracket at the end of the pattern keeps a short name from matching
  // a longer one: IF does not accept IFS. The expression is static and compiled once for all rows.
  static const QRegularExpression names(QStringLiteral(
      "^(SUM\\()?(VLOOKUP|HLOOKUP|LOOKUP|MATCH|INDEX|OFFSET|INDIRECT|ADDRESS|AREAS|ROWS?|COLUMNS?|TRANSPOSE|CHOOSE|FORMULATEXT|IF|IFERROR|IFNA)\\("));
  return names.match(AFormula).hasMatch();
}

// Evaluates a table formula in the given workbook and puts its error code or value into the form
// in which the table keeps its expectations. A text that does not parse becomes "<parse error>",
// so it shows up as a mismatch in that row.
Expected Actual(TFormulaWorkbook& AWorkbook, const QString& AFormula)
{
  auto formula = AWorkbook.Parse(u'=' + AFormula);
  if (formula->ErrorIndex() != 0)
    return Text(QStringLiteral("<parse error>"));
  ThxSpreadSheetFormulaResult* result = formula->ResultValue();
  const Variant value = result->Value();
  return ResultOf(result->ErrorCode(), value);
}

TEST(LookupGolden, AgreesWithTheComparisonTable)
{
  TFormulaWorkbook workbook;
  const int cells = FillLookupCells(workbook);
  // Both lower limits, here and after the loop, keep the test from passing on too little: with no
  // cells filled, or a filter that matches no row, the comparisons alone would not fail.
  ASSERT_GT(cells, 40);
  int checked = 0;
  for (const Row& row : ExpectedRows()) {
    if (!IsLookupRow(row.Formula))
      continue;
    ++checked;
    EXPECT_TRUE(Agrees(row, Actual(workbook, row.Formula)));
  }
  EXPECT_GT(checked, 190);
}

}  // namespace

namespace {

// ROW accepts a reference and answers #VALUE! for a plain number, so it shows what kind of result
// the name delivers. Second refers to A2, which gives 2 in the first formula and 2 * 10 = 20 in
// the other. If one evaluation left the content of A2 behind in place of the reference, the other
// formula would fail.
TEST(LookupRecalculation, ReferenceResultsStayReferencesThroughoutARecalculation)
{
  // The formula of a name is evaluated once per cell that uses it during one recalculation.
  TFormulaWorkbook w;
  for (int r = 0; r < 3; ++r)
    w.Sheet1.SetNumber(r, 0, r + 1);
  w.AddName(QStringLiteral("Second"), nullptr, QStringLiteral("=INDEX(Sheet1!$A$1:$A$3,2)"));
  ThxSpreadSheetCustomFormula* first = w.SetFormula(w.Sheet1, 5, 0, QStringLiteral("=ROW(Second)"));
  ThxSpreadSheetCustomFormula* second = w.SetFormula(w.Sheet1, 6, 0, QStringLiteral("=ROW(Second)*10"));
  // Both formulas are evaluated in one run, which is what makes them share the formula of the
  // name.
  w.Controller.Calculate();
  EXPECT_EQ(TFormulaWorkbook::ValueText(first->Value()), QStringLiteral("2"));
  EXPECT_EQ(TFormulaWorkbook::ValueText(second->Value()), QStringLiteral("20"));
}

}  // namespace
