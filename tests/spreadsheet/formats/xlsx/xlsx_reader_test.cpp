/*
 * Builds workbook packages in memory, loads them and checks the cells, settings, formulas and
 * messages that come out. Package gathers the parts, Sheet wraps rows and the elements around
 * them, and the bytes from Build go to Load or, through a temporary file, to LoadFromFile. The set
 * given to Load names the kinds of message to pass over: the tests load once with warnings ignored
 * to see the content, and with an empty set inside Message to catch the warning's text. Cells are
 * addressed by row and column from 0, so A1 is (0, 0).
 */
#include "spreadsheet/formats/xls/ole/ole_crypto_container.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/sheet/spreadsheet_hyperlinks.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/options/spreadsheet_print_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/protection/spreadsheet_workbook_protection.h"
#include "spreadsheet/core/model/rows_columns/spreadsheet_table_items.h"
#include "spreadsheet/formats/xlsx/xlsx_format.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/formulas/formula.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <iterator>
#include <limits>
#include <vector>

using namespace xlsxtest;

// One row holds a cell of each value type, and the cells are then read back by position. The
// shared strings have indexes 0 to 3, so the 9 in L1 points past their end, and the load still
// goes on to the cells after it.
TEST(XLSXReader, CellValuesByType)
{
  Package package;
  package.SharedStrings = QByteArray("<sst ") + MainNs + "><si><t>shared</t></si><si><t xml:space=\"preserve\">   </t></si>"
                          "<si><t>A</t><r><rPr><b/></rPr><t>B</t></r></si><si><t/></si></sst>";
  package.AddSheet(QStringLiteral("S"), Sheet(
    "<row r=\"1\"><c r=\"A1\"><v>1.5</v></c><c r=\"B1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"b\"><v>1</v></c>"
    "<c r=\"D1\" t=\"e\"><v>#DIV/0!</v></c><c r=\"E1\" t=\"str\"><v>text</v></c><c r=\"F1\" t=\"d\"><v>2020-01-02T12:00:00</v></c>"
    "<c t=\"inlineStr\"><is><t>inline</t></is></c><c r=\"J1\" t=\"s\"><v>1</v></c><c r=\"K1\" t=\"s\"><v>2</v></c>"
    "<c r=\"L1\" t=\"s\"><v>9</v></c><c r=\"M1\"><v>abc</v></c><c r=\"N1\" t=\"s\"><v>3</v></c></row>"
    "<row><c><v>7</v></c></row>"));
  auto spreadSheet = Load(package.Build());
  ThxSpreadSheetTableView* view = Table(*spreadSheet, 0);
  EXPECT_DOUBLE_EQ(view->GetCell(0, 0)->AsFloat(), 1.5);
  EXPECT_EQ(view->GetCell(0, 1)->AsString(), QStringLiteral("shared"));
  EXPECT_TRUE(view->GetCell(0, 2)->AsBoolean());
  EXPECT_EQ(view->GetCell(0, 3)->AsError(), ecDivByZero);
  EXPECT_EQ(view->GetCell(0, 4)->AsString(), QStringLiteral("text"));
  // The serial of 2020-01-02 is 43832, and noon adds half a day.
  EXPECT_DOUBLE_EQ(view->GetCell(0, 5)->AsFloat(), 43832.5);  // dates load as dates
  // The inline string has no reference and comes after F1, so it lands in G1, column 6.
  EXPECT_EQ(view->GetCell(0, 6)->AsString(), QStringLiteral("inline"));  // a "c" without "r" follows its neighbour
  EXPECT_EQ(view->GetCell(0, 9)->AsString(), QStringLiteral("   "));  // blanks are kept
  // This must hold before the cast below, which takes the shared string for a formatted one
  // without a check.
  ASSERT_TRUE(view->GetCell(0, 10)->IsFormattedSharedString());
  EXPECT_EQ(view->GetCell(0, 10)->AsString(), QStringLiteral("AB"));
  const auto* rich = static_cast<ThxSpreadSheetFormattedSharedString*>(view->GetCell(0, 10)->AsSharedString());
  // The string starts with plain text and goes on with a bold run. The plain A needs no run of its
  // own, so there is a single one, and its start index 2 counts characters from 1: it begins at
  // the B.
  ASSERT_EQ(rich->Runs().Count(), 1);
  EXPECT_EQ(rich->Runs().Items(0).StartIndex(), 2);
  EXPECT_TRUE(rich->Runs().Items(0).FontHandle()->Style().Contains(fsBold));
  EXPECT_TRUE(view->GetCell(0, 11)->IsEmpty());  // bad shared-string index: a warning, no value
  EXPECT_EQ(view->GetCell(0, 12)->AsString(), QStringLiteral("abc"));
  EXPECT_EQ(view->GetCell(0, 13)->AsString(), QString());  // an empty text stays empty
  EXPECT_DOUBLE_EQ(view->GetCell(1, 0)->AsFloat(), 7);  // a "row" without "r" is appended
}

// Three things a reader can easily lose are checked on one sheet: texts made of blanks, the exact
// fraction of a day, and the quote prefix that reaches a cell through its style index.
TEST(XLSXReader, TextsDateTimesAndQuotePrefixesAsTheFileHoldsThem)
{
  // Strings of white space only are texts with or without xml:space; date-times written as text
  // keep their exact time of day; a cellXfs entry's quotePrefix marks its cells' texts.
  Package package;
  package.Styles = QByteArray("<styleSheet ") + MainNs + ">"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
    "<fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills>"
    "<borders count=\"1\"><border/></borders><cellStyleXfs count=\"1\"><xf/></cellStyleXfs>"
    "<cellXfs count=\"2\"><xf/><xf quotePrefix=\"1\"/></cellXfs></styleSheet>";
  package.SharedStrings = QByteArray("<sst ") + MainNs + "><si><t> </t></si><si><t>&#xA;</t></si><si>\n  <t>\t</t>\n</si>"
                          "<si><r><t> </t></r><r><rPr><b/></rPr><t>x</t></r></si><si><t>00123</t></si></sst>";
  package.AddSheet(QStringLiteral("S"), Sheet(
    "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c>"
    "<c r=\"D1\" t=\"s\"><v>3</v></c><c r=\"E1\" t=\"s\" s=\"1\"><v>4</v></c></row>"
    "<row r=\"2\"><c r=\"A2\" t=\"d\"><v>1899-12-30T12:30:00</v></c><c r=\"B2\" t=\"d\"><v>2024-03-15T14:30:00</v></c>"
    "<c r=\"C2\" t=\"d\"><v>2024-03-15T14:30:15.5</v></c></row>"));
  auto spreadSheet = Load(package.Build());
  ThxSpreadSheetTableView* view = Table(*spreadSheet, 0);
  // The third text is a tab within an indented entry: the line breaks and blanks around the t
  // element are layout and must not join the text. The fourth joins its two runs, a blank and an
  // x.
  const QString texts[] = {QStringLiteral(" "), QStringLiteral("\n"), QStringLiteral("\t"), QStringLiteral(" x")};
  for (int column = 0; column < 4; ++column) {
    SCOPED_TRACE(column);
    ASSERT_NE(view->GetCell(0, column), nullptr);
    EXPECT_EQ(view->GetCell(0, column)->AsString(), texts[column]);
  }
  EXPECT_EQ(view->GetCell(0, 4)->AsString(), QStringLiteral("00123"));
  // E1 names style 1, the entry with the prefix, while A1 has no style attribute and takes entry 0
  // without one. The prefix is a property of the cell and no part of its text, which stays 00123.
  EXPECT_TRUE(view->GetCell(0, 4)->HasQuotePrefix());
  EXPECT_FALSE(view->GetCell(0, 0)->HasQuotePrefix());
  // The comparison is exact, so the reader must arrive at the very same double. 1899-12-30 is day
  // 0, which leaves 12.5 / 24 for half past twelve; 2024-03-15 is day 45366, and 14:30:15.5 is
  // 52215.5 of the day's 86400 seconds.
  EXPECT_EQ(view->GetCell(1, 0)->AsFloat(), 12.5 / 24);
  EXPECT_EQ(view->GetCell(1, 1)->AsFloat(), 45366 + 14.5 / 24);
  EXPECT_EQ(view->GetCell(1, 2)->AsFloat(), 45366 + (14.5 * 3600 + 15.5) / 86400);
}

// The sheet goes through a file twice, once as built and once as saved by the program, and the
// same check runs on both, so a blank lost by the reader or by the writer shows up.
TEST(XLSXReader, InlineStringsOfWhiteSpaceOnlyAreKeptThroughASave)
{
  // Inline strings in an indented sheet, read from a file on disk: white space inside "t" is the
  // text, with or without xml:space; the indentation around the elements is no text. The saved
  // copy reads back the same.
  Package package;
  package.AddSheet(QStringLiteral("S"), Sheet(
    "\n  <row r=\"1\">\n    <c r=\"A1\" t=\"inlineStr\">\n      <is>\n        <t> </t>\n      </is>\n    </c>\n"
    "    <c r=\"B1\" t=\"inlineStr\"><is><t>&#xA;</t></is></c><c r=\"C1\" t=\"inlineStr\"><is><t>\t\t</t></is></c>\n"
    "    <c r=\"D1\" t=\"inlineStr\"><is>\n <r><t> </t></r>\n <r><rPr><b/></rPr><t>x</t></r>\n</is></c>\n"
    "    <c r=\"E1\" t=\"inlineStr\"><is>\n  <t></t>\n</is></c><c r=\"F1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">  </t></is></c>\n"
    "    <c r=\"G1\" t=\"inlineStr\"><is><t> a </t></is></c>\n    <c r=\"H1\">\n      <v>2</v>\n    </c>\n  </row>\n"));
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("inline_spaces.xlsx"));
  {
    // The inner block closes the file before the load below opens it, so that all bytes are on
    // disk by then.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(package.Build());
  }
  const QString texts[] = {QStringLiteral(" "), QStringLiteral("\n"), QStringLiteral("\t\t"), QStringLiteral(" x"),
                           QString(), QStringLiteral("  "), QStringLiteral(" a ")};
  // Checks seven texts and then the number in H1, whose v element is surrounded by indentation. An
  // ASSERT inside the lambda leaves only the lambda, so the code after the call still runs.
  auto check = [&](ThxCustomSpreadSheet& ABook) {
    ThxSpreadSheetTableView* view = Table(ABook, 0);
    for (int column = 0; column < 7; ++column) {
      SCOPED_TRACE(column);
      const ThxSpreadSheetCell* cell = view->GetCell(0, column);
      // An empty text may be stored as no cell at all, as for E1, so a null pointer counts as an
      // empty string. For the other columns it would differ from the expected text and fail.
      EXPECT_EQ(cell ? cell->AsString() : QString(), texts[column]);
    }
    ASSERT_NE(view->GetCell(0, 7), nullptr);
    EXPECT_EQ(view->GetCell(0, 7)->AsFloat(), 2);
  };
  auto opened = ThxCustomSpreadSheet::Create();
  opened->LoadFromFile(path);
  check(*opened);
  const QString saved = dir.filePath(QStringLiteral("saved.xlsx"));
  opened->SaveToFile(saved);
  // The saved copy is read into a new workbook, so nothing left from the first load can make the
  // second check pass.
  auto reopened = ThxCustomSpreadSheet::Create();
  reopened->LoadFromFile(saved);
  check(*reopened);
}

// Builds one row for each spelling of the attribute with the same cells, so the seven rows must
// come out alike whatever the hint says.
TEST(XLSXReader, RowSpansAreOnlyAHint)
{
  // "spans" gives a row its room: spans narrower than the cells, reversed, wide, unreadable or
  // pointing elsewhere lose no cell and change no order.
  const struct {
    const char* Spans;
  } cases[] = {{"1:2"}, {"5:1"}, {"1:16384"}, {"x:y"}, {"3:3"}, {"2"}, {"0:4"}};
  QByteArray rows;
  // Each row has values 1, 2, 3 and 5 in A, B, C and E. The value is the column number, so a
  // misplaced cell betrays itself, and the gap at D shows that a span makes no cells by itself.
  for (int r = 0; r < int(std::size(cases)); ++r) {
    const QByteArray n = QByteArray::number(r + 1);
    rows += "<row r=\"" + n + "\" spans=\"" + cases[r].Spans + "\"><c r=\"A" + n + "\"><v>1</v></c><c r=\"B" + n +
            "\"><v>2</v></c><c r=\"C" + n + "\"><v>3</v></c><c r=\"E" + n + "\"><v>5</v></c></row>";
  }
  Package package;
  package.AddSheet(QStringLiteral("S"), Sheet(rows));
  auto spreadSheet = Load(package.Build());
  ThxSpreadSheetTableView* view = Table(*spreadSheet, 0);
  for (int r = 0; r < int(std::size(cases)); ++r) {
    SCOPED_TRACE(cases[r].Spans);
    std::vector<int> columns;
    // Walks the row's own chain of cells instead of asking by position, because a wrong order or a
    // cell linked twice would stay hidden from GetCell.
    for (const ThxSpreadSheetCell* cell = view->Rows().GetItem(r)->FirstCell(); cell; cell = cell->Next()) {
      EXPECT_EQ(cell->AsFloat(), cell->ColumnIndex() + 1);
      columns.push_back(cell->ColumnIndex());
    }
    EXPECT_EQ(columns, (std::vector<int>{0, 1, 2, 4}));
  }
}

// Row 1 mixes the irregular cases in one row and row 2 comes twice in the file. The test then
// checks the chain of cells in each row as well as the values, since both can suffer when waiting
// values are made too late or twice.
TEST(XLSXReader, CellsOfARowOutOfOrderTwiceOrAmongFormulasLoadAsWritten)
{
  // Plain values wait to be made with their row; whatever else comes (a column out of order, a
  // cell or row read twice, a formula, a styled blank, a cell without "r") still leaves the cells
  // as the file says, the later of two the one that counts.
  Package package;
  package.Styles = QByteArray("<styleSheet ") + MainNs + ">"
    "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font><font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
    "<fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills>"
    "<borders count=\"1\"><border/></borders><cellStyleXfs count=\"1\"><xf/></cellStyleXfs>"
    "<cellXfs count=\"2\"><xf/><xf fontId=\"1\" applyFont=\"1\"/></cellXfs></styleSheet>";
  package.SharedStrings = QByteArray("<sst ") + MainNs + "><si><t>x</t></si></sst>";
  package.AddSheet(QStringLiteral("S"), Sheet(
    "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"C1\" t=\"b\"><v>1</v></c><c r=\"B1\" s=\"1\"><v>2</v></c>"
    "<c r=\"A1\" t=\"s\"><v>0</v></c><c s=\"1\"/><c r=\"E1\"><f>B1*3</f><v>6</v></c><c r=\"F1\"><v>3</v></c>"
    "<c><v>4</v></c><c r=\"H1\"><v>5</v><v>6</v></c></row>"
    "<row r=\"2\"><c r=\"A2\"><v>10</v></c><c r=\"B2\"><v>20</v></c></row>"
    "<row r=\"2\"><c r=\"B2\" t=\"b\"><v>0</v></c><c r=\"C2\"><v>30</v></c></row>"));
  auto spreadSheet = Load(package.Build());
  ThxSpreadSheetTableView* view = Table(*spreadSheet, 0);
  // Gives the column indexes in the order the row links its cells, so one comparison shows a
  // missing, doubled or misplaced cell.
  auto columns = [&](int ARow) {
    std::vector<int> result;
    for (const ThxSpreadSheetCell* cell = view->Rows().GetItem(ARow)->FirstCell(); cell; cell = cell->Next())
      result.push_back(cell->ColumnIndex());
    return result;
  };
  // B1 comes after C1 in the file but must stand before it in the chain. A1 is written again just
  // before the styled blank, yet the blank lands in D1, past the rightmost cell so far. The cell
  // without a reference after F1 becomes G1.
  EXPECT_EQ(columns(0), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(view->GetCell(0, 0)->AsString(), QStringLiteral("x"));
  EXPECT_DOUBLE_EQ(view->GetCell(0, 1)->AsFloat(), 2);
  EXPECT_TRUE(view->GetCell(0, 2)->AsBoolean());
  EXPECT_TRUE(view->GetCell(0, 3)->IsEmpty());  // the styled blank follows C1, the last cell before it
  // Cells of the same style share one handle, so comparing pointers is enough: D1 and B1 both name
  // style 1, and A1 has the default style.
  EXPECT_EQ(view->GetCell(0, 3)->StyleHandle(), view->GetCell(0, 1)->StyleHandle());
  EXPECT_NE(view->GetCell(0, 1)->StyleHandle(), view->GetCell(0, 0)->StyleHandle());
  EXPECT_TRUE(view->GetCell(0, 1)->StyleHandle()->Font()->Style().Contains(fsBold));
  ASSERT_TRUE(view->GetCell(0, 4)->IsFormula());
  EXPECT_EQ(view->GetCell(0, 4)->AsFormula()->AsText(), QStringLiteral("=B1*3"));
  EXPECT_DOUBLE_EQ(view->GetCell(0, 5)->AsFloat(), 3);
  EXPECT_DOUBLE_EQ(view->GetCell(0, 6)->AsFloat(), 4);
  // H1 holds two v elements, 5 and then 6, and the last one counts.
  EXPECT_DOUBLE_EQ(view->GetCell(0, 7)->AsFloat(), 6);
  // The second reading of row 2 adds to the first and does not replace the row: A2 keeps 10, B2
  // changes from 20 to false, and C2 is new.
  EXPECT_EQ(columns(1), (std::vector<int>{0, 1, 2}));
  EXPECT_DOUBLE_EQ(view->GetCell(1, 0)->AsFloat(), 10);
  EXPECT_EQ(view->GetCell(1, 1)->DataType(), cdtBoolean);
  EXPECT_FALSE(view->GetCell(1, 1)->AsBoolean());
  EXPECT_DOUBLE_EQ(view->GetCell(1, 2)->AsFloat(), 30);
}

TEST(XLSXReader, AreasWrittenBackToFrontAreOrderedInEachCellOfAShape)
{
  // B1:B8 hold one shape of formula (a relative row, then an absolute one): ordered as written
  // above row 4, back to front below it, so each cell's own corners decide, not the shape's.
  QByteArray rows;
  // Column A holds its own row number, 1 to 8, so a sum tells which rows the area covered.
  for (int r = 1; r <= 8; ++r)
    rows += QStringLiteral("<row r=\"%1\"><c r=\"A%1\"><v>%1</v></c><c r=\"B%1\"><f>SUM(A%1:$A$4)</f></c></row>").arg(r).toLatin1();
  rows += "<row r=\"9\"><c r=\"B9\"><f>SUM(A3:A1)+COUNT(B2:A1)</f></c></row>";
  Package package;
  package.AddSheet(QStringLiteral("S"), Sheet(rows));
  auto spreadSheet = Load(package.Build());
  ThxSpreadSheetTableView* view = Table(*spreadSheet, 0);
  // With A holding 1 to 8 the sums can be checked by hand: row index 2 adds 3 + 4 = 7, row index 4
  // turns A5 and A4 round and adds 4 + 5 = 9, and row index 7 adds 4 to 8, which is 30. The last
  // formula turns both areas round: 1 + 2 + 3 plus the four numbers in A1:B2 gives 10.
  const struct {
    int Row;
    const char* Text;
    double Value;
  } cases[] = {{0, "=SUM(A1:$A$4)", 10}, {2, "=SUM(A3:$A$4)", 7},  {3, "=SUM(A4:$A$4)", 4},
               {4, "=SUM(A4:$A$5)", 9},  {7, "=SUM(A4:$A$8)", 30}, {8, "=SUM(A1:A3)+COUNT(A1:B2)", 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    ASSERT_TRUE(view->GetCell(c.Row, 1)->IsFormula());
    EXPECT_EQ(view->GetCell(c.Row, 1)->AsFormula()->AsText(), QString::fromLatin1(c.Text));
    EXPECT_DOUBLE_EQ(view->GetCell(c.Row, 1)->AsFloat(), c.Value);
  }
}

TEST(XLSXReader, NumbersThatAreNoneReadAsNumErrors)
{
  // As programs write a NaN or an infinity: typed and untyped cells, and a formula's stored result.
  Package package;
  package.AddSheet(QStringLiteral("S"), Sheet("<row r=\"1\"><c r=\"A1\" t=\"n\"><v>NaN</v></c><c r=\"B1\"><v>INF</v></c>"
                                              "<c r=\"C1\" t=\"n\"><v> -inf </v></c><c r=\"D1\"><v>Infinity</v></c>"
                                              "<c r=\"E1\"><f>NOSUCHFUNCTION(1)</f><v>nan</v></c></row>"));
  // The empty set ignores no kind of message, so the load also shows that these values are taken
  // without a warning or an error.
  auto spreadSheet = Load(package.Build(), {});
  ThxSpreadSheetTableView* view = Table(*spreadSheet, 0);
  for (int column = 0; column < 5; ++column) {
    ThxSpreadSheetCell* cell = view->GetCell(0, column);
    ASSERT_NE(cell, nullptr) << column;
    // A formula keeps the error in its result and a plain cell keeps it as its value, so the two
    // are asked differently. The function in E1 does not exist; the #NUM! must therefore come from
    // the stored nan and not from a calculation.
    EXPECT_EQ(cell->IsFormula() ? cell->AsFormula()->ActualErrorCode() : cell->AsError(), ecNUM) << column;
  }
}

TEST(XLSXReader, NumbersBeyondADoubleAreNumErrorsAndNumbersNearZeroAreZero)
{
  // Typed and untyped, with blanks, and a formula's stored result: too large for a double is the
  // number that is none, told; too near zero is zero, as every peer reads it.
  Package package;
  package.AddSheet(QStringLiteral("S"), Sheet("<row r=\"1\"><c r=\"A1\"><v>1e999</v></c><c r=\"B1\" t=\"n\"><v> 1.8e308 </v></c>"
                                              "<c r=\"C1\" t=\"n\"><v>-1E400</v></c><c r=\"D1\"><f>NOSUCHFUNCTION(1)</f><v>1e999</v></c>"
                                              "<c r=\"E1\" t=\"n\"><v>1e-400</v></c><c r=\"F1\"><v>-1e-999</v></c>"
                                              "<c r=\"G1\" t=\"n\"><v>1.7976931348623157e308</v></c></row>"));
  // The same bytes are loaded twice, here for the cells and at the end for the message.
  const QByteArray built = package.Build();
  auto spreadSheet = Load(built);
  ThxSpreadSheetTableView* view = Table(*spreadSheet, 0);
  // A1 to D1 lie beyond the largest double, about 1.797e308, which 1.8e308 passes by little. The
  // sign does not matter, and blanks around the number do not hide the overflow.
  for (int column = 0; column < 4; ++column) {
    ThxSpreadSheetCell* cell = view->GetCell(0, column);
    ASSERT_NE(cell, nullptr) << column;
    EXPECT_EQ(cell->IsFormula() ? cell->AsFormula()->ActualErrorCode() : cell->AsError(), ecNUM) << column;
  }
  // The values of E1 and F1 are far below the smallest double. A negative zero also equals 0 here,
  // so the sign of F1 may be either.
  for (int column : {4, 5}) {
    ASSERT_EQ(view->GetCell(0, column)->DataType(), cdtFloat) << column;
    EXPECT_EQ(view->GetCell(0, column)->AsFloat(), 0) << column;
  }
  // The largest double itself is the border case and must load as a number, not as an error.
  EXPECT_EQ(view->GetCell(0, 6)->AsFloat(), std::numeric_limits<double>::max());
  // Several cells of the sheet overflow; the first message names the first of them, with its
  // sheet, its reference and the number as the file spells it.
  EXPECT_EQ(FirstMessageLine(built), QStringLiteral("\nfirst message: The number in 'S'!A1 is too large (1e999); the cell shows #NUM!"));
}

// Each bad reference must stop the load with a message that quotes the file's own spelling. The
// second half shows that the same input, with errors ignored, costs the bad item and nothing
// beyond it.
TEST(XLSXReader, BadIndexesAreClearErrors)
{
  // XFE is column 16385, one past the last column XFD, and row 1048577 is one past the last row,
  // so the limits are tested right at their edge.
  const struct {
    const char* Sheet;
    const char* Message;
  } cases[] = {
    {"<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>", "The \"XFE1\" column index is invalid"},
    {"<row r=\"1\"><c r=\"1A\"><v>1</v></c></row>", "The \"1A\" column index is invalid"},
    {"<row r=\"1048577\"><c><v>1</v></c></row>", "The \"1048577\" row index is invalid"},
    {"<row r=\"1\"><c r=\"A1\" t=\"n\"><v>x</v></c></row>", "'x' is not a valid floating point value"},
    {"<row r=\"1\"><c r=\"A0\"><v>1</v></c></row>", "The \"A0\" cell reference names the row \"0\", which is not in the sheet"},
    // Row numbers beyond an Integer are still row numbers, named as the file wrote them.
    {"<row r=\"1\"><c r=\"A99999999999\"><v>1</v></c></row>",
     "The \"A99999999999\" cell reference names the row \"99999999999\", which is not in the sheet"},
    {"<row r=\"99999999999\"><c><v>1</v></c></row>", "The \"99999999999\" row index is invalid"},
  };
  for (const auto& item : cases) {
    Package package;
    package.AddSheet(QStringLiteral("S"), Sheet(item.Sheet));
    EXPECT_EQ(Message([&] { Load(package.Build()); }), QString::fromUtf8(item.Message)) << item.Sheet;
  }
  // A shared string index beyond an Integer (a warning) names the index the file wrote.
  Package strings;
  // 4294967295 is 2^32 - 1, which would turn into -1 if it were squeezed into 32 signed bits. The
  // message must therefore come from the text of the file and not from the converted number.
  strings.AddSheet(QStringLiteral("S"), Sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>4294967295</v></c></row>"));
  // This message is a warning, so it surfaces only because the empty set ignores nothing.
  EXPECT_EQ(Message([&] { Load(strings.Build(), {}); }), QStringLiteral("The \"4294967295\" shared string index is invalid"));
  Package columns;
  // The column range has a max but no min, so the index quoted in the message is empty.
  columns.AddSheet(QStringLiteral("S"), Sheet("", "<cols><col max=\"3\" width=\"5\"/></cols>"));
  EXPECT_EQ(Message([&] { Load(columns.Build()); }), QStringLiteral("The \"\" column index is invalid"));
  // With errors ignored, the bad column range and cell are passed over, never stored at -1.
  Package ignored;
  ignored.AddSheet(QStringLiteral("S"), Sheet("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row>",
                                               "<cols><col max=\"3\" width=\"5\"/></cols>"));
  auto spreadSheet = Load(ignored.Build(), {ssmtError, ssmtWarning});
  // An index that could not be read is -1 inside the reader; an entry stored under it would belong
  // to no column.
  EXPECT_EQ(Table(*spreadSheet, 0)->Columns().GetItem(-1), nullptr);
  // B1 follows the bad cell in the same row and must still load.
  EXPECT_DOUBLE_EQ(Table(*spreadSheet, 0)->GetCell(0, 1)->AsFloat(), 2);
}

// Two questions are kept apart: whether the format claims a stream, asked without loading it, and
// what a load then says. A stream that is a package but damaged has to be claimed, otherwise the
// user would hear no more than that the type is not supported.
TEST(XLSXReader, NoWorkbookIsUnsupported)
{
  hxMemoryStream stream;
  {
    // The writer lives in its own block and is finished there, so the archive in the stream is
    // complete before it is read.
    ThxZIPStreamWriter zip(stream);
    zip.AddFile(QStringLiteral("hello.txt"), QByteArray("hi"));
    zip.Finish();
  }
  EXPECT_EQ(Message([&] { Load(stream.Data()); }), QStringLiteral("Unsupported document type"));
  EXPECT_FALSE(hxSpreadSheetFormatClass<ThxSpreadSheetXLSXFormat>()->CanReadFromStream(stream));
  Package package;
  package.AddSheet(QStringLiteral("S"), Sheet(""));
  hxMemoryStream good(package.Build());
  // The stream is put at 5 on purpose: the probe must find the start of the package by itself and
  // leave the position where it was.
  good.SetPosition(5);
  EXPECT_TRUE(hxSpreadSheetFormatClass<ThxSpreadSheetXLSXFormat>()->CanReadFromStream(good));
  EXPECT_EQ(good.Position(), 5);
  package.WorkbookContentType = "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml";
  // The same package with the content type of a template is claimed by the template format.
  hxMemoryStream templ(package.Build());
  EXPECT_TRUE(hxSpreadSheetFormatClass<ThxSpreadSheetXLTXFormat>()->CanReadFromStream(templ));
  // A damaged package is still the format's, so that the reader can say what is wrong with it.
  hxMemoryStream junk(QByteArray("PK\x03\x04 truncated"));
  EXPECT_TRUE(hxSpreadSheetFormatClass<ThxSpreadSheetXLSXFormat>()->CanReadFromStream(junk));
  EXPECT_TRUE(Message([&] { Load(junk.Data()); }).startsWith(QStringLiteral("The workbook package is damaged")))
    << Message([&] { Load(junk.Data()); }).toStdString();
  // Without that signature the format declines.
  hxMemoryStream text(QByteArray("just some text that is not a package at all"));
  EXPECT_FALSE(hxSpreadSheetFormatClass<ThxSpreadSheetXLSXFormat>()->CanReadFromStream(text));
}

// Each case loads twice. The first load ignores warnings and must give the cells; the second
// ignores nothing, so the warning stops it and its text can be compared.
TEST(XLSXReader, WhatOtherProgramsOpenLoadsWithAWarning)
{
  const QByteArray rel = "<Relationship Id=\"\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme\" "
                         "Target=\"theme/none.xml\"/>";
  // SheetData holds the rows, After what follows them in the worksheet, and WorkbookRels further
  // relationships of the workbook. A null Warning means that the load must stay silent.
  const struct {
    const char* Name;
    QByteArray SheetData, After, WorkbookRels;
    const char* Warning;
  } cases[] = {
    {"empty number", "<row r=\"1\"><c r=\"A1\" t=\"n\"><v></v></c><c r=\"B1\"><v>2</v></c></row>", {}, {}, nullptr},
    {"style index", "<row r=\"1\"><c r=\"A1\" s=\"3\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row>", {}, {},
     "The \"3\" style index is invalid"},
    {"relationship id", "<row r=\"1\"><c r=\"B1\"><v>2</v></c></row>", {}, rel,
     "A relationship without an ID in \"xl/_rels/workbook.xml.rels\" was ignored"},
    {"table", "<row r=\"1\"><c r=\"B1\"><v>2</v></c></row>", "<tableParts count=\"1\"><tablePart r:id=\"rId9\"/></tableParts>", {},
     "Tables were not loaded; formulas that refer to them keep their stored values"},
    {"autoFilter", "<row r=\"1\"><c r=\"B1\"><v>2</v></c></row>", "<autoFilter ref=\"A1:B1\"/>", {}, "AutoFilter was not loaded"},
    {"validation", "<row r=\"1\"><c r=\"B1\"><v>2</v></c></row>",
     "<dataValidations count=\"1\"><dataValidation type=\"whole\" sqref=\"A1\"><formula1>1</formula1></dataValidation></dataValidations>", {},
     "Data validation was not loaded"},
    {"ignored errors", "<row r=\"1\"><c r=\"B1\"><v>2</v></c></row>",
     "<ignoredErrors><ignoredError sqref=\"A1\" numberStoredAsText=\"1\"/></ignoredErrors>", {}, "Ignored-error marks were not loaded"},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.Name);
    Package package;
    package.AddSheet(QStringLiteral("S"), Sheet(item.SheetData, {}, item.After));
    package.WorkbookRelsExtra = item.WorkbookRels;
    auto spreadSheet = Load(package.Build());
    ThxSpreadSheetTableView* view = Table(*spreadSheet, 0);
    // Some cases have no A1, so its check depends on the cell being there. The empty number gives
    // an empty cell, and the unknown style index still leaves the value 1.
    if (ThxSpreadSheetCell* a1 = view->GetCell(0, 0)) EXPECT_TRUE(a1->IsEmpty() || a1->AsFloat() == 1);
    EXPECT_DOUBLE_EQ(view->GetCell(0, 1)->AsFloat(), 2);
    const QString warning = Message([&] { Load(package.Build(), {}); });
    EXPECT_EQ(warning, item.Warning ? QString::fromUtf8(item.Warning) : QString());
  }

  // A chart sheet gets no sheet and a warning; the worksheets load.
  Package charts;
  charts.AddSheet(QStringLiteral("S"), Sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
  charts.WorkbookRelsExtra = "<Relationship Id=\"rIdC\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet\" "
                             "Target=\"chartsheets/sheet1.xml\"/>";
  // The workbook now lists two sheets, a worksheet and a chart sheet; the count of 1 below shows
  // that the second leaves no empty sheet behind.
  charts.WorkbookExtra = "<sheets><sheet name=\"Chart1\" sheetId=\"5\" r:id=\"rIdC\"/></sheets>";
  EXPECT_EQ(Load(charts.Build())->SheetCount(), 1);
  EXPECT_EQ(Message([&] { Load(charts.Build(), {}); }), QStringLiteral("Chart sheets were not loaded"));

  // Damaged package relationships: the workbook is the part of the workbook content type.
  Package damagedRels;
  damagedRels.AddSheet(QStringLiteral("S"), Sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
  // This text takes the place of the package relationships, so the usual way from the package to
  // its workbook is cut and the content types have to lead there.
  damagedRels.PackageRels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\nCORRUPTED";
  hxMemoryStream damagedStream(damagedRels.Build());
  EXPECT_TRUE(hxSpreadSheetFormatClass<ThxSpreadSheetXLSXFormat>()->CanReadFromStream(damagedStream));
  EXPECT_DOUBLE_EQ(Table(*Load(damagedStream.Data()), 0)->GetCell(0, 0)->AsFloat(), 1);
  EXPECT_EQ(Message([&] { Load(damagedStream.Data(), {}); }),
            QStringLiteral("The package relationships do not name the workbook; \"xl/workbook.xml\" was read as the workbook by its content type"));

  // A package that lists a part twice: the first is read.
  Package twice;
  twice.AddSheet(QStringLiteral("S"), Sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
  twice.Parts.insert(QStringLiteral("docProps/aaa.xml"), "<first/>");
  twice.Parts.insert(QStringLiteral("docProps/aab.xml"), "<other/>");
  QByteArray bytes = twice.Build();
  // A map cannot hold one name twice, so the part is built under a second name and renamed in the
  // finished bytes. Both names have the same length, so the sizes and offsets within the archive
  // remain right.
  bytes.replace("docProps/aab.xml", "docProps/aaa.xml");
  EXPECT_DOUBLE_EQ(Table(*Load(bytes), 0)->GetCell(0, 0)->AsFloat(), 1);
  EXPECT_EQ(Message([&] { Load(bytes, {}); }), QStringLiteral("The package holds \"docProps/aaa.xml\" more than once; the first one was read"));
}

// Both files are claimed by the format and then refused by the load, so the user reads the real
// reason and not that the type is unknown.
TEST(XLSXReader, RefusalsSayWhatIsWrong)
{
  Package strict;
  strict.AddSheet(QStringLiteral("S"), Sheet(""));
  strict.OfficeDocumentType = "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument";
  hxMemoryStream strictStream(strict.Build());
  EXPECT_TRUE(hxSpreadSheetFormatClass<ThxSpreadSheetXLSXFormat>()->CanReadFromStream(strictStream));
  EXPECT_TRUE(Message([&] { Load(strictStream.Data()); }).startsWith(QStringLiteral("The workbook is saved as Strict Open XML")));

  // A compound document with an encrypted package inside.
  QByteArray encrypted;
  {
    // The content is 2000 equal bytes and no workbook at all, so the refusal must rest on the
    // container around it. The password plays no part, as none is given to the load.
    hxMemoryStream plain(QByteArray(2000, 'p'));
    hxMemoryStream target;
    ThxOLECryptoContainer::Encrypt(plain, target, QStringLiteral("x"), ThxOLECryptoContainerEncryptorStandard::Class());
    encrypted = target.Data();
  }
  hxMemoryStream encryptedStream(encrypted);
  EXPECT_TRUE(hxSpreadSheetFormatClass<ThxSpreadSheetXLSXFormat>()->CanReadFromStream(encryptedStream));
  // The probe has looked into the compound document and must still hand the stream back at its
  // start.
  EXPECT_EQ(encryptedStream.Position(), 0);
  EXPECT_TRUE(Message([&] { Load(encrypted); }).startsWith(QStringLiteral("The workbook is encrypted"))) << Message([&] { Load(encrypted); }).toStdString();
}

// The settings kept in the workbook part are read in one load: the sheets' visibility, the active
// tab, the date system, the protection, the names and the calculation options. A sheet name in
// this test carries its state after a bar.
TEST(XLSXReader, WorkbookPart)
{
  Package package;
  package.AddSheet(QStringLiteral("First"), Sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
  package.AddSheet(QStringLiteral("Second"), Sheet(""));
  package.AddSheet(QStringLiteral("Third|hidden"), Sheet(""));
  package.AddSheet(QStringLiteral("Fourth|veryHidden"), Sheet(""));
  package.WorkbookBefore = "<workbookPr date1904=\"1\"/><workbookProtection lockStructure=\"1\" workbookPassword=\"CC3D\"/>"
                           "<bookViews><workbookView activeTab=\"1\"/></bookViews>";
  package.WorkbookExtra = "<definedNames><definedName name=\"Local\" localSheetId=\"1\">First!$A$1</definedName>"
                          "<definedName name=\"Lost\" localSheetId=\"7\">First!$A$1</definedName></definedNames>"
                          "<calcPr refMode=\"R1C1\" iterate=\"1\" iterateCount=\"7\"/>";
  auto spreadSheet = Load(package.Build());
  ASSERT_EQ(spreadSheet->SheetCount(), 4);
  EXPECT_TRUE(spreadSheet->Sheet(1)->Visible());
  EXPECT_FALSE(spreadSheet->Sheet(2)->Visible());
  EXPECT_FALSE(spreadSheet->Sheet(3)->Visible());  // very hidden reads as hidden
  // activeTab counts from 0, so 1 is the sheet named Second.
  EXPECT_EQ(spreadSheet->ActiveSheetIndex(), 1);
  EXPECT_EQ(spreadSheet->OptionsView().DateTimeSystem(), dts1904);
  EXPECT_TRUE(spreadSheet->OptionsView().R1C1Reference());
  EXPECT_TRUE(spreadSheet->OptionsBehavior().IterativeCalculation());
  EXPECT_EQ(spreadSheet->OptionsBehavior().IterativeCalculationMaxCount(), 7);
  EXPECT_TRUE(spreadSheet->OptionsProtection().Protected());
  EXPECT_FALSE(spreadSheet->OptionsProtection().AllowChangeStructure());
  EXPECT_TRUE(spreadSheet->OptionsProtection().ProtectionInfo());
  ThxSpreadSheetDefinedNames& names = spreadSheet->DefinedNames();
  // localSheetId is also a position from 0, so this name belongs to the second sheet although it
  // refers to a cell of the first.
  EXPECT_NE(names.GetItemByName(QStringLiteral("Local"), spreadSheet->Sheet(1)), nullptr);
  EXPECT_NE(names.GetItemByName(QStringLiteral("Lost"), nullptr), nullptr);  // unknown sheet id: workbook scope

  Package badId;
  badId.AddSheet(QStringLiteral("S"), Sheet(""));
  // The sheet entry names a relationship that is not there. Unlike the unknown sheet id of a name
  // above, this is an error and ends the load.
  badId.WorkbookExtra = "<sheets><sheet name=\"X\" sheetId=\"9\" r:id=\"rId99\"/></sheets>";
  EXPECT_EQ(Message([&] { Load(badId.Build()); }), QStringLiteral("The \"rId99\" relationship ID is invalid"));
}

// One worksheet carries the settings around the rows, and each check below compares one of them
// with the XML. Where two settings compete, such as a scale and fitting to the page, the check
// shows which one holds.
TEST(XLSXReader, SheetSettings)
{
  Package package;
  package.AddSheet(QStringLiteral("S"), Sheet(
    "<row r=\"1\" ht=\"30\" customHeight=\"1\"/><row r=\"3\" hidden=\"1\"/>",
    "<sheetPr><outlinePr summaryBelow=\"0\"/><pageSetUpPr fitToPage=\"1\"/></sheetPr>"
    "<sheetViews><sheetView tabSelected=\"1\" zoomScaleNormal=\"150\" showGridLines=\"0\" topLeftCell=\"C1\">"
    "<pane xSplit=\"2\" ySplit=\"1\" topLeftCell=\"E2\" activePane=\"bottomRight\" state=\"frozen\"/>"
    "<selection pane=\"bottomRight\" activeCell=\"F3\" sqref=\"F3 H4:I5\"/></sheetView></sheetViews>"
    "<sheetFormatPr defaultRowHeight=\"15\"/><cols><col min=\"2\" max=\"3\" width=\"20\" customWidth=\"1\" hidden=\"1\"/></cols>",
    "<sheetProtection sheet=\"1\" objects=\"1\"/><mergeCells><mergeCell ref=\"A5:B6\"/></mergeCells>"
    "<hyperlinks><hyperlink ref=\"A1\" location=\"S!B2\" display=\"go\"/><hyperlink ref=\"A2\" r:id=\"rIdX\"/></hyperlinks>"
    "<printOptions gridLines=\"1\"/><pageMargins left=\"0.5\" right=\"0.75\" top=\"1\" bottom=\"1\" header=\"0.3\" footer=\"0.3\"/>"
    "<pageSetup paperSize=\"9\" orientation=\"landscape\" scale=\"80\"/>"
    "<headerFooter><oddHeader>&amp;LLeft&amp;RRight</oddHeader><firstHeader>&amp;Cignored</firstHeader></headerFooter>"
    "<rowBreaks><brk id=\"4\" man=\"1\"/><brk id=\"9\"/></rowBreaks>"));
  package.Parts.insert(QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"),
                       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rIdX\" "
                       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" Target=\"http://example.com/\" "
                       "TargetMode=\"External\"/></Relationships>");
  auto spreadSheet = Load(package.Build());
  ThxSpreadSheetTableView* view = Table(*spreadSheet, 0);
  // The frozen column is the index of the last frozen one. The view starts at C, index 2, and two
  // columns are frozen, C and D, which gives 3; one row from the top gives 0.
  EXPECT_EQ(view->FrozenColumn(), 3);  // xSplit 2 under topLeftCell C1
  EXPECT_EQ(view->FrozenRow(), 0);
  EXPECT_EQ(view->Options().ZoomFactor(), 150);
  EXPECT_EQ(view->Options().GridLines(), bFalse);
  // The selection has two areas, F3 and H4:I5. The focus is the active cell F3, row 2 and column
  // 5.
  EXPECT_EQ(view->Selection().Count(), 2);
  EXPECT_EQ(view->Selection().FocusedRow(), 2);
  EXPECT_EQ(view->Selection().FocusedColumn(), 5);
  // Heights are in points and become pixels at 96 to the inch: 30 * 96 / 72 = 40, and the default
  // of 15 becomes 20.
  EXPECT_EQ(view->Rows().GetItem(0)->Size(), 40);
  EXPECT_FALSE(view->Rows().GetItem(2)->Visible());
  EXPECT_EQ(view->Rows().DefaultSize(), 20);
  // The range 2 to 3 counts from 1, so it covers indexes 1 and 2, and index 3 must have no entry.
  ASSERT_NE(view->Columns().GetItem(1), nullptr);
  EXPECT_FALSE(view->Columns().GetItem(2)->Visible());
  EXPECT_EQ(view->Columns().GetItem(3), nullptr);
  EXPECT_TRUE(view->OptionsProtection().Protected());
  EXPECT_FALSE(view->OptionsProtection().AllowEditContainers());
  EXPECT_FALSE(view->OptionsProtection().AllowFormatCells());
  EXPECT_TRUE(view->OptionsProtection().AllowSort());
  EXPECT_EQ(view->MergedCells().Count(), 1);
  ASSERT_EQ(view->Hyperlinks().Count(), 2);
  // The first link has a location inside the workbook and becomes a reference. The second has a
  // relationship id, and its target is looked up in the sheet's own relationships part.
  EXPECT_EQ(view->Hyperlinks().GetItem(0)->ValueType(), hvtReference);
  EXPECT_EQ(view->Hyperlinks().GetItem(1)->Value(), QStringLiteral("http://example.com/"));
  auto& print = view->OptionsPrint();
  EXPECT_EQ(print.Source().GridLines(), bTrue);
  EXPECT_DOUBLE_EQ(print.Page().Margins().Right(), 0.75);
  EXPECT_EQ(print.Page().Paper().SizeID(), 9);
  EXPECT_EQ(print.Page().Orientation(), oppoLandscape);
  // The page setup also states a scale of 80, but fitToPage in the sheet's properties decides the
  // mode.
  EXPECT_EQ(print.Page().ScaleMode(), oppsmFitToPage);
  EXPECT_EQ(print.HeaderFooter().CommonHeader().LeftSection(), QStringLiteral("Left"));
  EXPECT_EQ(print.HeaderFooter().CommonHeader().RightSection(), QStringLiteral("Right"));
  // The file has a text for the first page but does not switch on a different first page, so the
  // text is not taken.
  EXPECT_FALSE(print.HeaderFooter().FirstPageHeader().Assigned());
  // Two breaks are written, and only the one marked as manual is kept, under the id the file gives
  // it.
  EXPECT_EQ(print.Pagination().RowPageBreaks(), ThxSpreadSheetTableViewOptionsPrintPagination::TBreaks{4});
}

TEST(XLSXReader, SplitPaneIsNotTakenAsCounts)
{
  Package package;
  // A split 3000 twips (200 px) right of the left edge: with 64-pixel columns it lies in column D.
  package.AddSheet(QStringLiteral("S"), Sheet("", "<sheetViews><sheetView><pane xSplit=\"3000\" ySplit=\"0\"/></sheetView></sheetViews>"
                                                  "<sheetFormatPr defaultColWidth=\"8.43\"/>"));
  auto spreadSheet = Load(package.Build());
  ThxSpreadSheetTableView* view = Table(*spreadSheet, 0);
  // The width of a column in pixels depends on the font, so the check allows a few columns either
  // way. Read as a count of columns, 3000 would lie far outside this range.
  EXPECT_GE(view->FrozenColumn(), 1);
  EXPECT_LE(view->FrozenColumn(), 4);
  // A split of 0 means none in that direction, and -1 stands for no frozen row.
  EXPECT_EQ(view->FrozenRow(), -1);
}

TEST(XLSXReader, FormulaQueue)
{
  Package package;
  package.AddSheet(QStringLiteral("S"), Sheet(
    "<row r=\"1\"><c r=\"A1\"><f>B1+$C$1</f><v>3</v></c><c r=\"B1\"><v>1</v></c></row>"
    "<row r=\"2\"><c r=\"A2\"><f t=\"shared\" si=\"0\"/><v>5</v></c></row>"
    "<row r=\"3\"><c r=\"A3\"><f t=\"shared\" ref=\"A3:A4\" si=\"0\">SUM(B3:C3)*\"B3\"&amp;Sheet2!A1</f><v>8</v></c></row>"
    "<row r=\"4\"><c r=\"A4\"><f t=\"shared\" si=\"0\"/><v>9</v></c></row>"));
  package.AddSheet(QStringLiteral("Sheet2"), Sheet(""));
  // Collects the formulas as the load hands them over, each as the sheet's index, the cell and the
  // text, so that the order can be checked too.
  QStringList formulas;
  auto spreadSheet = Load(package.Build(), {ssmtWarning}, &formulas);
  // A2 comes before its master A3 in the file and has to wait, so its formula follows the
  // master's. One row up, B3:C3 becomes B2:C2 and Sheet2!A1 would need row 0, hence #REF!. The B3
  // in quotes is a text and does not move.
  EXPECT_EQ(formulas, (QStringList{QStringLiteral("0:A1 =B1+$C$1"), QStringLiteral("0:A3 =SUM(B3:C3)*\"B3\"&Sheet2!A1"),
                                   QStringLiteral("0:A2 =SUM(B2:C2)*\"B3\"&Sheet2!#REF!"),
                                   QStringLiteral("0:A4 =SUM(B4:C4)*\"B3\"&Sheet2!A2")}));
  // Without a parsed formula the stored result stays.
  ThxSpreadSheetCell* cell = Table(*spreadSheet, 0)->GetCell(0, 0);
  if (!cell->IsFormula()) EXPECT_DOUBLE_EQ(cell->AsFloat(), 3);
}

// The followers of a shared formula hold their master's tokens, not copies of them; each still
// computes, prints and changes as its own cell.
TEST(XLSXReader, SharedFormulaFollowersShareTheMastersTokensAndAnEditChangesOneCell)
{
  // The area A1:A30 in the formula below is written out, so it must change along with this number.
  constexpr int GRows = 30;
  QByteArray rows;
  for (int row = 1; row <= GRows; ++row) {
    const QByteArray r = QByteArray::number(row);
    const QByteArray formula = row == 1 ? "<f t=\"shared\" ref=\"A1:A30\" si=\"0\">B1*2+1</f>" : "<f t=\"shared\" si=\"0\"/>";
    // The stored result is 0 in each row, which differs from the true results 3, 5, 7 and so on,
    // so a value that was never calculated would be noticed.
    rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\">" + formula + "<v>0</v></c><c r=\"B" + r + "\"><v>" + r + "</v></c></row>";
  }
  Package package;
  package.AddSheet(QStringLiteral("S"), Sheet(rows));
  auto spreadSheet = Load(package.Build());
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet, 0);
  // Gets at the formula object behind a cell to ask for its tokens. The cast gives null if the
  // formula is of another class.
  auto engine = [&](int ARow) {
    return dynamic_cast<ThxSpreadSheetCustomFormula*>(&sheet->GetCell(ARow, 0)->AsFormula()->Formula());
  };
  spreadSheet->FormulaController().Calculate();
  ASSERT_NE(engine(0)->SharedTokens(), nullptr);
  for (int row = 0; row < GRows; ++row) {
    // Compares addresses, not contents: equal tokens in separate copies would not do.
    EXPECT_EQ(engine(row)->SharedTokens(), engine(0)->SharedTokens()) << row;
    EXPECT_EQ(sheet->GetCell(row, 0)->AsFormula()->AsText(), QStringLiteral("=B%1*2+1").arg(row + 1));
    EXPECT_DOUBLE_EQ(sheet->GetCell(row, 0)->AsFloat(), 2 * (row + 1) + 1);
  }
  // A10 gets a formula of its own in place of the shared one, and B11 a new number. The neighbours
  // A9 and A11 must keep their shared text, and A11 must pick up the new input: 100 * 2 + 1 = 201.
  sheet->CreateCell(9, 0)->SetText(QStringLiteral("=B10*3"));
  sheet->CreateCell(10, 1)->SetAsFloat(100);
  EXPECT_DOUBLE_EQ(sheet->GetCell(9, 0)->AsFloat(), 30);
  EXPECT_DOUBLE_EQ(sheet->GetCell(10, 0)->AsFloat(), 201);
  EXPECT_DOUBLE_EQ(sheet->GetCell(11, 0)->AsFloat(), 25);
  EXPECT_EQ(sheet->GetCell(8, 0)->AsFormula()->AsText(), QStringLiteral("=B9*2+1"));
  EXPECT_EQ(sheet->GetCell(10, 0)->AsFormula()->AsText(), QStringLiteral("=B11*2+1"));
  // A full calculation after the edit must give the same results, so the edited cell has not
  // fallen back to the shared tokens.
  spreadSheet->FormulaController().Calculate();
  EXPECT_DOUBLE_EQ(sheet->GetCell(9, 0)->AsFloat(), 30);
  EXPECT_DOUBLE_EQ(sheet->GetCell(10, 0)->AsFloat(), 201);
}

TEST(XLSXReader, SharedFormulaFollowersCopyTheirMaster)
{
  // Each master is followed by one follower; the follower's text is the master's formula as a
  // copy of the master cell would hold it.
  const struct {
    const char* Master;
    const char* Formula;
    const char* Follower;
    const char* Result;
  } cases[] = {
    {"B2", "A1+$A$1+A$1+$A1", "C3", "=B2+$A$1+B$1+$A2"},
    {"B1", "LOG10(A1)+ATAN2(1,2)", "B3", "=LOG10(A3)+ATAN2(1,2)"},
    {"B4", "'My A1'!B2&\"C3\"", "B5", "='My A1'!B3&\"C3\""},
    {"D5", "SUM(A:A)+SUM(1:2)", "E6", "=SUM(B:B)+SUM(2:3)"},
    {"F2", "A1", "F1", "=#REF!"},
  };
  for (const auto& item : cases) {
    Package package;
    // The rows are cut from the references with mid(1), which drops one character, so the cases
    // must use columns of a single letter.
    const QByteArray master = item.Master, follower = item.Follower;
    QByteArray formula = item.Formula;
    // The formula goes into XML, where a bare ampersand is not allowed; the expected text below
    // has the plain one again.
    formula.replace("&", "&amp;");
    package.AddSheet(QStringLiteral("S"), Sheet("<row r=\"" + master.mid(1) + "\"><c r=\"" + master + "\"><f t=\"shared\" si=\"0\" ref=\"" +
                                                master + ":" + follower + "\">" + formula + "</f><v>1</v></c></row><row r=\"" + follower.mid(1) +
                                                "\"><c r=\"" + follower + "\"><f t=\"shared\" si=\"0\"/><v>2</v></c></row>"));
    package.AddSheet(QStringLiteral("My A1"), Sheet(""));
    QStringList formulas;
    auto spreadSheet = Load(package.Build(), {ssmtWarning}, &formulas);
    ASSERT_EQ(formulas.size(), 2) << item.Formula;
    // The master comes first and the follower second. The leading 0 is the index of the sheet.
    EXPECT_EQ(formulas[1], QStringLiteral("0:%1 %2").arg(QString::fromLatin1(item.Follower), QString::fromUtf8(item.Result))) << item.Formula;
  }
  // A master that does not parse leaves its followers their stored results.
  Package package;
  package.AddSheet(QStringLiteral("S"), Sheet("<row r=\"1\"><c r=\"A1\"><f t=\"shared\" si=\"0\" ref=\"A1:A2\">Table1[Col A1]</f><v>1</v></c></row>"
                                              "<row r=\"2\"><c r=\"A2\"><f t=\"shared\" si=\"0\"/><v>2</v></c></row>"));
  auto spreadSheet = Load(package.Build());
  ThxSpreadSheetCell* cell = Table(*spreadSheet, 0)->GetCell(1, 0);
  ASSERT_TRUE(cell);
  // The follower has no text of its own, so without its master's formula it is left with the
  // stored 2 as a plain number.
  EXPECT_FALSE(cell->IsFormula());
  EXPECT_DOUBLE_EQ(cell->AsFloat(), 2);
}

// An array formula fills every cell of its area: a file naming the whole sheet asked for 17 billion
// cells and ran out of memory. Such a file is refused with a message, and the workbook open before
// stays; a small area still loads, and typing one too large changes nothing.
TEST(XLSXReader, AnArrayFormulaOverMoreCellsThanTheLimitIsRefused)
{
  // Builds a workbook whose one formula in A1 claims the given area, so the large and the small
  // case differ in nothing else.
  auto packageWith = [](const char* ARef) {
    Package package;
    package.AddSheet(QStringLiteral("S"), Sheet(QByteArray("<row r=\"1\"><c r=\"A1\"><f t=\"array\" ref=\"") + ARef +
                                                "\">1+1</f><v>2</v></c></row>"));
    return package.Build();
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("whole_sheet_array.xlsx"));
  {
    QFile file(path);
    // The whole sheet is 16384 * 1048576 = 17179869184 cells, while the limit is 4194304, exactly
    // four whole columns.
    const QByteArray package = packageWith("A1:XFD1048576");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(package) == package.size());
  }
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  // This text is in the workbook before the load fails, and finding it afterwards shows that the
  // old content came back.
  Table(*spreadSheet, 0)->CreateCell(4, 2)->SetText(QStringLiteral("kept"));
  const QString message = Message([&] { spreadSheet->LoadFromFile(path); });
  EXPECT_EQ(message, QStringLiteral("The array formula's area A1:XFD1048576 is too large: an array formula may fill at most 4194304 cells."));
  ASSERT_NE(Table(*spreadSheet, 0)->GetCell(4, 2), nullptr);
  EXPECT_EQ(Table(*spreadSheet, 0)->GetCell(4, 2)->AsString(), QStringLiteral("kept"));

  auto small = Load(packageWith("A1:B3"));
  // B3 is the last cell of the 2 by 3 area, so its value shows that the whole area was filled.
  EXPECT_DOUBLE_EQ(Table(*small, 0)->GetCell(2, 1)->AsFloat(), 2);

  ThxSpreadSheetTableView* sheet = Table(*small, 0);
  // Five whole columns are 5242880 cells, the first number of whole columns past the limit.
  const TRect tooLarge = hxSpreadSheetMakeArea(0, 0, 4, hxSpreadSheetMaxRowIndex);  // five whole columns
  EXPECT_FALSE(Message([&] { sheet->AddArrayFormula(QStringLiteral("=7"), tooLarge); }).isEmpty());
  // The refusal must come before anything is written: E1, inside the refused area, has no cell,
  // and A1 keeps its old result.
  EXPECT_EQ(sheet->GetCell(0, 4), nullptr);
  EXPECT_DOUBLE_EQ(sheet->GetCell(0, 0)->AsFloat(), 2);
}

// Formulas made to exhaust the parser's stack or time, and a binary workbook, opened from a file.
TEST(XLSXReader, HostileFormulasAndBinaryWorkbooksOpenOrFailClearly)
{
  // Wraps the text in 16 pairs, as in ((A1,A2),A3). A parser that tries the inside of a pair twice
  // doubles its work at each level, 65536 times in all.
  QString unions = QStringLiteral("A1");
  for (int i = 2; i <= 17; ++i) unions = QStringLiteral("(%1,A%2)").arg(unions).arg(i);
  // 20000 levels of brackets, and of calls in the next line, would use up the stack of a parser
  // that calls itself for each level without a bound.
  const QByteArray deepParens = QByteArray(20000, '(') + "1" + QByteArray(20000, ')');
  const QByteArray deepIfs = QByteArray("IF(1,").repeated(20000) + "1" + QByteArray(20000, ')');
  // The stored results 7 and 8 differ from the 1 both formulas would give, so the checks can tell
  // a kept result from a computed one. The name U holds the same unions with sheet and absolute
  // references.
  Package package;
  package.AddSheet(QStringLiteral("Sheet1"),
                   Sheet("<row r=\"1\"><c r=\"A1\"><f>" + deepParens + "</f><v>7</v></c><c r=\"B1\"><f>" + deepIfs +
                         "</f><v>8</v></c><c r=\"C1\"><f>SUM" + unions.toUtf8() + "</f><v>0</v></c></row>"));
  package.WorkbookExtra = "<definedNames><definedName name=\"U\">" + QString(unions).replace(u'A', QStringLiteral("Sheet1!$A$")).toUtf8() +
                          "</definedName></definedNames>";
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("hostile.xlsx"));
  {
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(package.Build());
  }
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  // The call is not wrapped in Message, so an exception would fail the test: formulas that cannot
  // be read must not stop the file from opening.
  spreadSheet->LoadFromFile(name);
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet);
  // Nested past the size limits: the stored results stay.
  EXPECT_FALSE(sheet->GetCell(0, 0)->IsFormula());
  EXPECT_EQ(sheet->GetCell(0, 0)->AsFloat(), 7);
  EXPECT_FALSE(sheet->GetCell(0, 1)->IsFormula());
  EXPECT_EQ(sheet->GetCell(0, 1)->AsFloat(), 8);
  // Sixteen nested unions (once read in time doubling per level) are read once each: the formula
  // and the name are there.
  EXPECT_TRUE(sheet->GetCell(0, 2)->IsFormula());
  EXPECT_NE(spreadSheet->DefinedNames().GetItemByName(QStringLiteral("U"), nullptr), nullptr);

  // An Excel Binary Workbook is a package too, but not one of XML parts: refused by name.
  Package binary;
  binary.PackageRels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"" + binary.OfficeDocumentType + "\" Target=\"xl/workbook.bin\"/></Relationships>";
  // The length is given because the bytes contain a zero, at which a plain C string would end.
  binary.Parts.insert(QStringLiteral("xl/workbook.bin"), QByteArray("\x83\x01\x00\x80\x01", 5));
  const QString xlsb = dir.filePath(QStringLiteral("book.xlsb"));
  {
    QFile file(xlsb);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(binary.Build());
  }
  // The same workbook object is used again after the first load. The message names the kind of
  // file and what to do, which a complaint about bad XML would not.
  EXPECT_EQ(Message([&] { spreadSheet->LoadFromFile(xlsb); }),
            QStringLiteral("The file is an Excel Binary Workbook (.xlsb), which cannot be opened; save it as an Excel Workbook (.xlsx)"));
}

// The package fuzz target's seeds of parts that inflate past the XML reader's 32 MB bound: a text
// or an attribute value that long is refused with a message, blanks between elements are passed;
// elements nested too deep are refused too.
TEST(XLSXReader, InflatedPartsAreRefusedOrReadInBoundedMemory)
{
  struct TCase {
    const char* File;
    const char* Message;  // empty: loads
  };
  const TCase cases[] = {
    {"hostile_long_string.xlsx", "The XML document holds a text, a name, an attribute value or a comment longer than 32 MB"},
    {"hostile_long_attribute.xlsx", "The XML document holds a text, a name, an attribute value or a comment longer than 32 MB"},
    {"hostile_blanks.xlsx", ""},
    // 16,000,000 nested extensions (250 KB): refused past 262,144 levels, before the levels cost
    // memory.
    {"hostile_nested_too_deep.xlsx", "The XML document nests elements more than 262144 levels deep, which is not read"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    auto spreadSheet = ThxCustomSpreadSheet::Create();
    const QString message = Message([&] {
      // These files are read from the source tree and are part of the test's input; a file that is
      // not there would show as a different message.
      spreadSheet->LoadFromFile(SourceDir() + QStringLiteral("/fuzz/corpus/xlsx_reader/") + QString::fromLatin1(c.File));
    });
    if (*c.Message) {
      // Compares the beginning only, so the message may go on with further details.
      EXPECT_TRUE(message.startsWith(QString::fromLatin1(c.Message))) << message.toStdString();
      continue;
    }
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    // The file of blanks must also deliver its content, as passing over the blanks is not enough
    // if the cell behind them is lost.
    EXPECT_EQ(Table(*spreadSheet, 0)->GetCell(0, 0)->AsFloat(), 1);
  }
}

// Nesting counts as Excel counts it: 64 nested functions, 33 nested IFs and 22 nested unions read
// and compute; array constants take any number of items. A formula nested deeper than that keeps
// its stored result, and the load says which formula it could not read.
TEST(XLSXReader, DeepFormulasAndLongArraysReadAsExcelWritesThem)
{
  // Each level's condition is 1, so the value 7 comes up through all 33 levels.
  const QByteArray ifs = QByteArray("IF(1,").repeated(33) + "7" + QByteArray(33, ')');
  // ABS of -3 is 3 after the first level, and the other 63 levels leave it alone.
  const QByteArray abs = QByteArray("ABS(").repeated(64) + "-3" + QByteArray(64, ')');
  QByteArray unions = "B1";
  // Adds one more B1 at each of 22 levels, which makes 23 references to the same cell. B1 is 1 and
  // a union counts a cell as often as it is named, so the sum is 23.
  for (int i = 0; i < 22; ++i) unions = "(B1," + unions + ")";
  QByteArray items = "1", rows = "1";
  // Builds two constants in one loop: 255 ones side by side, which sum to 255, and the numbers 1
  // to 300 one below the other, which sum to 300 * 301 / 2 = 45150.
  for (int i = 2; i <= 300; ++i) {
    if (i <= 255) items += ",1";
    rows += ';' + QByteArray::number(i);
  }
  // One level more than the 64 that are read. The text is 131 characters long, so the message
  // below has to cut it: the equals sign and 99 brackets make the 100 characters shown.
  const QByteArray parens = QByteArray(65, '(') + "1" + QByteArray(65, ')');
  auto cell = [](const char* ARef, const QByteArray& AFormula, const char* AValue) {
    return QByteArray("<c r=\"") + ARef + "\"><f>" + AFormula + "</f><v>" + AValue + "</v></c>";
  };
  Package package;
  package.AddSheet(QStringLiteral("S"),
                   Sheet("<row r=\"1\">" + cell("A1", ifs, "7") + "<c r=\"B1\"><v>1</v></c></row><row r=\"2\">" + cell("A2", abs, "3") +
                         "</row><row r=\"3\">" + cell("A3", "SUM" + unions, "23") + "</row><row r=\"4\">" +
                         cell("A4", "SUM({" + items + "})", "255") + "</row><row r=\"5\">" + cell("A5", "SUM({" + rows + "})", "45150") +
                         "</row><row r=\"6\">" + cell("A6", parens, "1") + "</row>"));
  const QByteArray built = package.Build();
  auto spreadSheet = Load(built);
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet, 0);
  // Calculates everything, so the values below are the program's own results and not just those
  // stored in the file.
  spreadSheet->FormulaController().Calculate();
  const double values[] = {7, 3, 23, 255, 45150};
  for (int row = 0; row < 5; ++row) {
    ThxSpreadSheetCell* formula = sheet->GetCell(row, 0);
    ASSERT_TRUE(formula && formula->IsFormula()) << row;
    EXPECT_EQ(formula->AsFloat(), values[row]) << row;
  }
  // The long constant must also come back as text with all its 255 items.
  EXPECT_EQ(sheet->GetCell(3, 0)->AsFormula()->AsText(), QStringLiteral("=SUM({") + QString::fromLatin1(items) + QStringLiteral("})"));
  ASSERT_TRUE(sheet->GetCell(5, 0));
  // The cell has lost its formula but not its value; a formula that cannot be read costs no data.
  EXPECT_FALSE(sheet->GetCell(5, 0)->IsFormula());
  EXPECT_EQ(sheet->GetCell(5, 0)->AsFloat(), 1);
  // (The message names the formula by its first 100 characters.)
  EXPECT_EQ(FirstMessageLine(built), QStringLiteral("\nfirst message: The formula of 'S'!A6 cannot be read (=") +
                                        QString::fromLatin1(parens.left(99)) + QChar(0x2026) +
                                        QStringLiteral("); the cell keeps its stored value"));

  // Typed, the same formulas are taken.
  sheet->CreateCell(7, 0)->SetText(u'=' + QString::fromLatin1(ifs));
  // Typing goes through SetText and not through the file reader, so it is checked separately that
  // deep nesting and long constants pass there too.
  sheet->CreateCell(8, 0)->SetText(QStringLiteral("=SUM({") + QString::fromLatin1(rows) + QStringLiteral("})"));
  ASSERT_TRUE(sheet->GetCell(7, 0)->IsFormula());
  ASSERT_TRUE(sheet->GetCell(8, 0)->IsFormula());
  EXPECT_EQ(sheet->GetCell(7, 0)->AsFloat(), 7);
  EXPECT_EQ(sheet->GetCell(8, 0)->AsFloat(), 45150);
}

namespace {
// Writes the package to AFileName in ADir; its path.
QString WritePackage(const QTemporaryDir& ADir, const char* AFileName, const QByteArray& AData)
{
  const QString path = ADir.filePath(QString::fromLatin1(AFileName));
  QFile file(path);
  // An empty path tells of a failure to open the file or to write all the bytes. The file closes
  // as the function returns, so the path can be loaded at once.
  if (!file.open(QIODevice::WriteOnly) || file.write(AData) != AData.size()) return QString();
  return path;
}
}  // namespace

// A sheet of thousands of links (a relationship each, as openpyxl writes one per cell) opens with
// every link on its cell, whatever the order and the case of the relationship ids; an id given
// twice takes its last target. Saved and opened again, the links and their order stay.
TEST(XLSXReader, ThousandsOfLinksOpenAndSaveEveryOneInOrder)
{
  const int count = 3000;
  QByteArray rows, links, rels;
  for (int i = 1; i <= count; ++i) {
    const QByteArray n = QByteArray::number(i);
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c></row>";
    // Odd links say rId and even ones RID, while all the relationships are written as rId, so half
    // of the links are found only if case is ignored.
    links += "<hyperlink ref=\"A" + n + "\" r:id=\"" + (i % 2 ? "rId" : "RID") + n + "\"/>";
  }
  // The relationships from the last to the first; rId7 again, with the target that holds.
  rels += "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
          "Target=\"https://example.com/old\" TargetMode=\"External\"/>";
  // Runs backwards, so a link's place in the list says nothing about the place of its
  // relationship. It also writes rId7 a second time, with the target p7 that replaces the old one.
  for (int i = count; i >= 1; --i)
    rels += "<Relationship Id=\"rId" + QByteArray::number(i) + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
            "relationships/hyperlink\" Target=\"https://example.com/p" + QByteArray::number(i) + "\" TargetMode=\"External\"/>";
  Package package;
  package.AddSheet(QStringLiteral("Links"), Sheet(rows, {}, "<hyperlinks>" + links + "</hyperlinks>"));
  package.Parts.insert(QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"),
                       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + rels + "</Relationships>");
  QTemporaryDir dir;
  const QString file = WritePackage(dir, "links.xlsx", package.Build());
  const QString saved = dir.filePath(QStringLiteral("saved.xlsx"));
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  // The order of the two names matters: the first pass loads the built file and saves it, which
  // creates the file that the second pass loads.
  for (const QString& name : {file, saved}) {
    SCOPED_TRACE(name.toStdString());
    spreadSheet->LoadFromFile(name);
    const ThxSpreadSheetHyperlinks& hyperlinks = Table(*spreadSheet, 0)->Hyperlinks();
    ASSERT_EQ(hyperlinks.Count(), count);
    // Counts the mismatches and checks the count once, since a shifted list would otherwise print
    // thousands of failures.
    int wrong = 0;
    for (int i = 0; i < count; ++i) {
      const ThxSpreadSheetHyperlink* link = hyperlinks.GetItem(i);
      // Link i must sit in row i and point to page i + 1, so this one condition checks the order,
      // the cell and the target together.
      if (link->Area().Top != i || link->Value() != QStringLiteral("https://example.com/p%1").arg(i + 1)) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    if (name == file) spreadSheet->SaveToFile(saved);
  }
}

// A workbook that declares more sheets than a workbook holds is refused with a message that says
// so, and the workbook open before comes back; a load refused after thousands of sheets leaves the
// same.
TEST(XLSXReader, MoreSheetsThanAWorkbookHoldsAreRefusedAndThePreviousWorkbookStays)
{
  QTemporaryDir dir;
  Package before;
  before.AddSheet(QStringLiteral("Kept"), Sheet("<row r=\"1\"><c r=\"A1\"><v>5</v></c></row>"));
  const QString kept = WritePackage(dir, "kept.xlsx", before.Build());
  // An empty Message means that the text is only searched for the unknown id; otherwise it must
  // match in full.
  struct TCase {
    const char* Name;
    int Sheets;
    const char* LastId;
    QString Message;
  };
  // The first case is one sheet over the limit, 32768 against 32767. The second stays far below it
  // and fails at its last entry, after 2999 entries that are in order.
  const TCase cases[] = {
    {"more sheets than a workbook holds", hxSpreadSheetMaxSheetCount + 1, "rId1",
     QStringLiteral("A workbook holds at most 32767 sheets: no sheet can be added beyond them, and a file of more sheets cannot be opened")},
    {"an unknown relationship id after thousands of sheets", 3000, "rIdUnknown", QString()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every sheet entry names the one worksheet part.
    QByteArray sheets;
    // A rough size per entry that saves most of the copying while the text grows; the array still
    // grows if an entry is longer.
    sheets.reserve(qsizetype(c.Sheets) * 48);
    for (int i = 1; i <= c.Sheets; ++i)
      sheets += "<sheet name=\"S" + QByteArray::number(i) + "\" sheetId=\"" + QByteArray::number(i) + "\" r:id=\"" +
                (i == c.Sheets ? QByteArray(c.LastId) : QByteArray("rId1")) + "\"/>";
    Package many;
    // The part is inserted directly and not through AddSheet, because the list of sheets, with
    // thousands of entries for this one part, is written by hand below.
    many.Parts.insert(QStringLiteral("xl/worksheets/sheet1.xml"), Sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
    many.WorkbookRelsExtra = "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                             "worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    many.WorkbookBefore = "<sheets>" + sheets + "</sheets>";
    const QString file = WritePackage(dir, "many.xlsx", many.Build());
    auto spreadSheet = ThxCustomSpreadSheet::Create();
    // The good workbook is loaded first, so there is something to come back to when the second
    // load into the same object fails.
    spreadSheet->LoadFromFile(kept);
    const QString message = Message([&] { spreadSheet->LoadFromFile(file); });
    if (c.Message.isEmpty())
      EXPECT_TRUE(message.contains(QStringLiteral("rIdUnknown"))) << message.toStdString();
    else
      EXPECT_EQ(message, c.Message);
    // Sheet count, caption and cell value together show that the old workbook is back whole, with
    // none of the new sheets left in it.
    ASSERT_EQ(spreadSheet->SheetCount(), 1);
    EXPECT_EQ(spreadSheet->Sheet(0)->Caption(), QStringLiteral("Kept"));
    EXPECT_EQ(Table(*spreadSheet, 0)->GetCell(0, 0)->AsFloat(), 5);
  }
}

// A load of many sheets tells the workbook's listeners of its new layout once, not once a sheet
// (the window measured every sheet tab again each time).
TEST(XLSXReader, ALoadOfManySheetsChangesTheLayoutOnce)
{
  Package package;
  for (int i = 1; i <= 200; ++i) package.AddSheet(QStringLiteral("S%1").arg(i), Sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
  QTemporaryDir dir;
  const QString file = WritePackage(dir, "sheets.xlsx", package.Build());
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  int layouts = 0;
  // Counts the calls during the load. The handler is set before LoadFromFile, so calls made early
  // in the load count as well.
  spreadSheet->OnLayoutChanged = [&](ThxCustomSpreadSheet*) { ++layouts; };
  spreadSheet->LoadFromFile(file);
  EXPECT_EQ(spreadSheet->SheetCount(), 200);
  // The bound leaves room for one more call than the single one wanted, yet a call for each of the
  // 200 sheets would pass it by far.
  EXPECT_LE(layouts, 2);
}
