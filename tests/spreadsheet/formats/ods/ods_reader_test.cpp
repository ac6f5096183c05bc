// The ODS reader through the control's load: package checks, values and texts, repeats, spans,
// formulas, names, styles and hostile packages.
#include "tests/spreadsheet/formats/ods/ods_test_support.h"

#include "platform/core/currency.h"
#include "platform/core/xml_reader.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/rows_columns/spreadsheet_table_items.h"
#include "spreadsheet/core/model/sheet/spreadsheet_hyperlinks.h"
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_outline_groups.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_shared_strings.h"

#include <gtest/gtest.h>

using namespace odstest;

namespace {

// Builds small ODS packages from XML strings, loads them and compares the resulting cells, names
// and texts with values worked out by hand. Cell and Row give the XML text, OneTable or a
// hand-filled Package puts it under office:spreadsheet, and Build zips it. Load then sends the
// bytes through the control's LoadFromStream, while tests that count warnings run the reader
// itself with LoadWithWarnings. Results are read back with CellAt for typed values and CellText
// for formula text. The tests share no state: each builds its own packages and controls.
QByteArray Cell(const QByteArray& AAttributes, const QByteArray& AContent = {})
{
  return "<table:table-cell " + AAttributes + ">" + AContent + "</table:table-cell>";
}

// The cells are plain concatenated XML, so covered cells or other raw elements can be mixed in
// with the output of Cell. The attributes come second because few rows need them, and an empty
// first argument gives a row without cells.
QByteArray Row(const QByteArray& ACells, const QByteArray& AAttributes = {})
{
  return "<table:table-row " + AAttributes + ">" + ACells + "</table:table-row>";
}

// Indexes are zero-based with the row first, so (0, 2) is C1. The result is null where the sheet
// holds no cell, which some tests check for as the expected outcome.
ThxSpreadSheetCell* CellAt(ThxCustomSpreadSheet& S, int ARow, int AColumn, int ASheet = 0) { return Table(S, ASheet)->GetCell(ARow, AColumn); }

}  // namespace

// The comparison must be exact: a trailing line break, other letter case or another OpenDocument
// type is refused, and of the types tried only the spreadsheet and its template pass.
TEST(ODSFormat, ContentCheckTakesOnlyTheExactMimeTypes)
{
  ThxSpreadSheetCustomFormatClass format = hxSpreadSheetFormatClass<ThxSpreadSheetODSFormat>();
  struct Case {
    // A null array makes Build leave the mimetype member out altogether, so that case has to be
    // recognised by what content.xml holds.
    QByteArray MimeType;
    bool Accepted;
  } cases[] = {
    {"application/vnd.oasis.opendocument.spreadsheet", true},
    {"application/vnd.oasis.opendocument.spreadsheet-template", true},
    {"application/vnd.oasis.opendocument.spreadsheet\n", false},
    {"application/vnd.oasis.opendocument.text", false},
    {"APPLICATION/VND.OASIS.OPENDOCUMENT.SPREADSHEET", false},
    {QByteArray(), true},  // no mimetype member: the content holds a spreadsheet
  };
  for (const Case& c : cases) {
    Package package = OneTable(Row(Cell("office:value-type=\"float\" office:value=\"1\"")));
    package.MimeType = c.MimeType;
    hxMemoryStream stream(package.Build());
    // The check has to look at the package from its start and then put the position back. Starting
    // at 3 tells a restored position from one that was merely rewound to 0.
    stream.SetPosition(3);
    EXPECT_EQ(format->CanReadFromStream(stream), c.Accepted) << c.MimeType.constData();
    EXPECT_EQ(stream.Position(), 3);
  }
  // Bytes that are no ZIP archive must give a plain false, not an exception, since the content
  // check is also how a load finds the format.
  hxMemoryStream notZip(QByteArray("this is no package at all"));
  EXPECT_FALSE(format->CanReadFromStream(notZip));
  EXPECT_EQ(notZip.Position(), 0);
  EXPECT_EQ(format->GetDescription(), QStringLiteral("OpenDocument SpreadSheet"));
  EXPECT_EQ(format->GetExt(), QStringLiteral(".ods"));
  // The format can only be read, so it offers no writer class.
  EXPECT_EQ(format->GetWriter(), nullptr);
}

// Compares places in the repository's list, so formats may be added between these without breaking
// the test as long as the relative order stays.
TEST(ODSFormat, RegisteredBetweenCSVAndTXT)
{
  const ThxSpreadSheetFormatsRepository* repository = hxSpreadSheetFormatsRepository();
  ASSERT_NE(repository, nullptr);
  QStringList exts;
  for (int i = 0; i < repository->Count(); ++i) exts << repository->GetExt(i);
  const qsizetype ods = exts.indexOf(QStringLiteral(".ods"));
  // indexOf gives -1 for an extension that is not in the list. The test stops here in that case
  // and prints what is registered, because the comparisons below need a real index.
  ASSERT_GE(ods, 0) << exts.join(u' ').toStdString();
  EXPECT_LT(exts.indexOf(QStringLiteral(".csv")), ods);
  EXPECT_GT(exts.indexOf(QStringLiteral(".txt")), ods);
  EXPECT_LT(exts.indexOf(QStringLiteral(".xltx")), ods);
}

// The value comes from the typed office attribute and not from the paragraph, which holds only the
// shown text: the first cell shows "2,5" with a comma and must still load as 2.5.
TEST(ODSReader, CellValuesByType)
{
  const QByteArray rows = Row(Cell("office:value-type=\"float\" office:value=\"2.5\"", "<text:p>2,5</text:p>") +
                              Cell("office:value-type=\"percentage\" office:value=\"0.25\"") +
                              Cell("office:value-type=\"currency\" office:currency=\"EUR\" office:value=\"1.23456\"") +
                              Cell("office:value-type=\"boolean\" office:boolean-value=\"true\"") +
                              Cell("office:value-type=\"date\" office:date-value=\"2024-01-15T12:00:00\"") +
                              Cell("office:value-type=\"time\" office:time-value=\"PT01H30M00S\"") +
                              Cell("office:value-type=\"time\" office:time-value=\"PT36H\"") +
                              Cell("office:value-type=\"string\" office:string-value=\"kept\"", "<text:p>ignored</text:p>"));
  auto S = Load(OneTable(rows).Build());
  EXPECT_DOUBLE_EQ(CellAt(*S, 0, 0)->AsFloat(), 2.5);
  EXPECT_DOUBLE_EQ(CellAt(*S, 0, 1)->AsFloat(), 0.25);
  // Currency holds four decimals as a scaled integer, so 1.23456 rounds to 1.2346, which is 12346
  // raw.
  EXPECT_EQ(CellAt(*S, 0, 2)->AsCurrency(), Currency::FromRaw(12346));
  EXPECT_TRUE(CellAt(*S, 0, 3)->AsBoolean());
  // 2024-01-15 is day 45306 counted from 1899-12-30, and noon adds half a day.
  EXPECT_DOUBLE_EQ(CellAt(*S, 0, 4)->AsDateTime(), 45306.5);
  // A time is a fraction of a day: 1.5 hours / 24 = 0.0625.
  EXPECT_DOUBLE_EQ(CellAt(*S, 0, 5)->AsFloat(), 0.0625);
  // A duration does not wrap at midnight, so 36 hours stay 1.5 days.
  EXPECT_DOUBLE_EQ(CellAt(*S, 0, 6)->AsFloat(), 1.5);
  // When string-value is present it wins over the paragraph's text.
  EXPECT_EQ(CellAt(*S, 0, 7)->AsString(), QStringLiteral("kept"));
}

TEST(ODSReader, TimesAndDateTimesKeepTheirExactValue)
{
  // Not rounded to a billionth of a day: another program reading a saved copy shows 12:30, not 12:29.
  const struct {
    const char* Attributes;
    // The expected value in days, written as the division it comes from. For 14:30:15.5 that is
    // 14.5 * 3600 + 15.5 = 52215.5 seconds out of 86400, and 2024-03-15 is day 45366.
    double Expected;
  } cases[] = {
    {"office:value-type=\"time\" office:time-value=\"PT12H30M00S\"", 12.5 / 24},
    {"office:value-type=\"time\" office:time-value=\"PT14H30M15.5S\"", (14.5 * 3600 + 15.5) / 86400},
    {"office:value-type=\"date\" office:date-value=\"2024-03-15T14:30:00\"", 45366 + 14.5 / 24},
    {"office:value-type=\"date\" office:date-value=\"2024-03-15T14:30:15.5\"", 45366 + (14.5 * 3600 + 15.5) / 86400},
  };
  QByteArray cells;
  // The cases become neighbouring cells of one row, so case i is read back from column i.
  for (const auto& c : cases) cells += Cell(c.Attributes);
  auto S = Load(OneTable(Row(cells)).Build());
  for (int i = 0; i < int(std::size(cases)); ++i) {
    SCOPED_TRACE(cases[i].Attributes);
    // EXPECT_EQ compares the doubles exactly. EXPECT_DOUBLE_EQ would accept a difference of up to
    // four units in the last place and could hide a small rounding step.
    EXPECT_EQ(CellAt(*S, 0, i)->AsFloat(), cases[i].Expected);
  }
}

// A date loads as the number of days since the document's own null date. 1904-01-01 lies 1462 days
// after 1899-12-30, so the same date gives 45306 - 1462 = 43844 under it.
TEST(ODSReader, DatesFollowTheNullDate)
{
  for (const auto& [nullDate, expected] : {std::pair<QByteArray, double>{"1904-01-01", 45306 - 1462}, {"1899-12-30", 45306}}) {
    // The calculation settings are put in front of the table, where OpenDocument places them, so
    // the null date is known before the first date cell is read.
    Package package = OneTable(Row(Cell("office:value-type=\"date\" office:date-value=\"2024-01-15\"")));
    package.Body = "<table:calculation-settings><table:null-date table:date-value=\"" + nullDate + "\"/></table:calculation-settings>" +
                   package.Body;
    auto S = Load(package.Build());
    EXPECT_DOUBLE_EQ(CellAt(*S, 0, 0)->AsDateTime(), expected) << nullDate.constData();
  }
}

// Paragraphs are joined by a line break, with none after the last one. Spans add their text
// without a separator, text:s stands for as many blanks as text:c says, or one without it, and tab
// and line-break elements become their characters.
TEST(ODSReader, CellTextJoinsEveryParagraph)
{
  struct Case {
    QByteArray Content;
    QString Text;
  } cases[] = {
    {"<text:p>x</text:p><text:p>y</text:p>", QStringLiteral("x\ny")},
    {"<text:p>a<text:span text:style-name=\"T1\">b</text:span><text:span>c</text:span></text:p>", QStringLiteral("abc")},
    {"<text:p><text:span>x</text:span></text:p><text:p>y</text:p>", QStringLiteral("x\ny")},
    {"<text:p>a<text:s text:c=\"3\"/>b<text:s/>c</text:p>", QStringLiteral("a   b c")},
    {"<text:p>a<text:tab/>b<text:line-break/>c</text:p>", QStringLiteral("a\tb\nc")},
  };
  for (const Case& c : cases) {
    auto S = Load(OneTable(Row(Cell("office:value-type=\"string\"", c.Content))).Build());
    ASSERT_NE(CellAt(*S, 0, 0), nullptr) << c.Content.constData();
    EXPECT_EQ(CellAt(*S, 0, 0)->AsString(), c.Text) << c.Content.constData();
  }
}

// Runs are laid over the cell's font: characters before the first run keep that font, and a new
// run starts wherever the font changes, including where a span ends and the text goes back to the
// cell's own font.
TEST(ODSReader, SpansGiveRunsOverTheCellFont)
{
  // The cell style sets bold, Arial and 14pt, and the text styles set neither name nor size, so a
  // run that lost the cell's font would show it. T2 turns bold off to prove that a span can also
  // override the cell.
  const QByteArray automatic =
    "<style:style style:name=\"ce1\" style:family=\"table-cell\"><style:text-properties fo:font-size=\"14pt\" "
    "style:font-name=\"Arial\" fo:font-weight=\"bold\"/></style:style>"
    "<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties fo:font-style=\"italic\"/></style:style>"
    "<style:style style:name=\"T2\" style:family=\"text\"><style:text-properties fo:color=\"#ff0000\" fo:font-weight=\"normal\"/>"
    "</style:style>";
  struct Run {
    // Counted from 1: in "abc" with a span around "b", the runs start at 2 and 3. In "a\nb " the
    // line break is character 2, so the span starts at 3.
    int Start;
    bool Italic, Bold;
    // clDefault where neither the cell style nor a span sets a colour.
    TColor Color;
  };
  struct Case {
    QByteArray Content;
    QString Text;
    std::vector<Run> Runs;  // empty: a plain string
  } cases[] = {
    {"<text:p>a<text:span text:style-name=\"T1\">b</text:span>c</text:p>", QStringLiteral("abc"),
     {{2, true, true, clDefault}, {3, false, true, clDefault}}},
    // A span in a span takes both styles; the run goes back to the outer span's font.
    {"<text:p><text:span text:style-name=\"T1\">x<text:span text:style-name=\"T2\">y</text:span>z</text:span></text:p>",
     QStringLiteral("xyz"), {{1, true, true, clDefault}, {2, true, false, hxRGB(255, 0, 0)}, {3, true, true, clDefault}}},
    // The run of a second paragraph starts after the line break.
    {"<text:p>a</text:p><text:p><text:span text:style-name=\"T1\">b<text:s/></text:span></text:p>", QStringLiteral("a\nb "),
     {{3, true, true, clDefault}}},
    // A span of an unknown style or of no style changes nothing.
    {"<text:p>a<text:span text:style-name=\"none\">b</text:span><text:span>c</text:span></text:p>", QStringLiteral("abc"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Content.constData());
    auto S = Load(OneTable(Row(Cell("table:style-name=\"ce1\" office:value-type=\"string\"", c.Content)), automatic).Build());
    ThxSpreadSheetCell* cell = CellAt(*S, 0, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->AsString(), c.Text);
    // Text without a font change must stay a plain shared string. The check also guards the
    // static_cast below, which is valid only for a formatted one.
    ASSERT_EQ(cell->IsFormattedSharedString(), !c.Runs.empty());
    if (c.Runs.empty()) continue;
    const auto& runs = static_cast<ThxSpreadSheetFormattedSharedString*>(cell->AsSharedString())->Runs();
    // The counts must match before the loop, which indexes the expected runs by the loaded ones.
    ASSERT_EQ(runs.Count(), int(c.Runs.size()));
    for (int i = 0; i < runs.Count(); ++i) {
      const ThxSpreadSheetFontHandle* font = runs.Items(i).FontHandle();
      ASSERT_NE(font, nullptr);
      EXPECT_EQ(runs.Items(i).StartIndex(), c.Runs[i].Start) << i;
      EXPECT_EQ(font->Style().Contains(fsItalic), c.Runs[i].Italic) << i;
      EXPECT_EQ(font->Style().Contains(fsBold), c.Runs[i].Bold) << i;
      EXPECT_EQ(font->Color(), c.Runs[i].Color) << i;
      EXPECT_EQ(font->Name(), QStringLiteral("Arial")) << i;
      EXPECT_EQ(font->Size(), 14) << i;
    }
  }
}

// A repeat count on a cell or row with content makes real copies, while one on empty cells or rows
// only moves the position. Without that, the million empty rows here would be created one by one.
TEST(ODSReader, RepeatedRowsAndCellsKeepTheirContent)
{
  const QByteArray rows =
    Row(Cell("table:number-columns-repeated=\"3\" office:value-type=\"float\" office:value=\"5\""), "table:number-rows-repeated=\"2\"") +
    Row({}, "table:number-rows-repeated=\"1000000\"") +
    Row(Cell("office:value-type=\"string\"", "<text:p>after</text:p>") + "<table:table-cell table:number-columns-repeated=\"16000\"/>") +
    Row("<table:table-cell table:number-columns-repeated=\"1024\"/>", "table:number-rows-repeated=\"47575\"");
  auto S = Load(OneTable(rows).Build());
  for (int row : {0, 1})
    for (int column : {0, 1, 2}) {
      ASSERT_NE(CellAt(*S, row, column), nullptr) << row << "," << column;
      EXPECT_DOUBLE_EQ(CellAt(*S, row, column)->AsFloat(), 5);
    }
  // The repeat covers exactly three columns, 0 to 2.
  EXPECT_EQ(CellAt(*S, 0, 3), nullptr);
  // The million empty rows made no row items and moved the index.
  ASSERT_NE(CellAt(*S, 1000002, 0), nullptr);
  EXPECT_EQ(CellAt(*S, 1000002, 0)->AsString(), QStringLiteral("after"));
  // Only rows 0, 1 and 1000002 (2 + 1000000) have items. The 47575 trailing rows hold nothing but
  // empty cells and add none.
  EXPECT_EQ(Table(*S)->Rows().Count(), 3);
}

// Covered cells make no values of their own but still take up their columns, singly or by repeat
// count. If they were skipped, the 3 and the 4 would land inside the merged area instead of in
// column C.
TEST(ODSReader, SpansMergeAndCoveredCellsHoldTheirColumn)
{
  const QByteArray rows =
    Row(Cell("table:number-columns-spanned=\"2\" table:number-rows-spanned=\"2\" office:value-type=\"string\"", "<text:p>m</text:p>") +
        "<table:covered-table-cell/>" + Cell("office:value-type=\"float\" office:value=\"3\"")) +
    Row("<table:covered-table-cell table:number-columns-repeated=\"2\"/>" + Cell("office:value-type=\"float\" office:value=\"4\""));
  auto S = Load(OneTable(rows).Build());
  ThxSpreadSheetTableView* view = Table(*S);
  ASSERT_EQ(view->MergedCells().Count(), 1);
  // The area is left, top, right, bottom with inclusive ends, so a span of 2 by 2 from A1 ends at
  // column 1, row 1.
  EXPECT_EQ(view->MergedCells().First()->Area(), TRect(0, 0, 1, 1));
  EXPECT_DOUBLE_EQ(CellAt(*S, 0, 2)->AsFloat(), 3);
  EXPECT_DOUBLE_EQ(CellAt(*S, 1, 2)->AsFloat(), 4);
}

// Covers prefixes, references to other sheets, a formula that cannot be parsed, repeats and
// arrays. Where a formula is to be dropped, the stored value shows that the cell fell back to it.
TEST(ODSReader, FormulasConvertAndStayAsWritten)
{
  // The sheets Other and My sheet follow Sheet1 in the body, so the formula in D1 refers to sheets
  // that come later in the content than itself.
  Package package;
  package.Body =
    "<table:table table:name=\"Sheet1\">" +
    Row(Cell("office:value-type=\"float\" office:value=\"1\"") + Cell("office:value-type=\"float\" office:value=\"2\"") +
        Cell("table:formula=\"of:=SUM([.A1:.B1];2)\" office:value-type=\"float\" office:value=\"5\"") +
        Cell("table:formula=\"of:=[.A1]+[$Other.$B$3]+['My sheet'.C4]\" office:value-type=\"float\" office:value=\"1\"") +
        Cell("table:formula=\"of:=ORG.OPENOFFICE.ROUNDSIG(3.14159;2)\" office:value-type=\"float\" office:value=\"3.1\"") +
        Cell("table:formula=\"of:=SUM([.A1:.B1]\" office:value-type=\"float\" office:value=\"7\"")) +
    Row(Cell("table:formula=\"of:=[.A1]*2\" office:value-type=\"float\" office:value=\"2\""), "table:number-rows-repeated=\"2\"") +
    Row(Cell("table:formula=\"oooc:=1+1\" office:value-type=\"float\" office:value=\"2\"") +
        Cell("table:formula=\"=1+1\" office:value-type=\"float\" office:value=\"9\"") +
        Cell("table:formula=\"of:=SUM({1;2|3;4})\" table:number-matrix-columns-spanned=\"2\" table:number-matrix-rows-spanned=\"1\""
             " office:value-type=\"float\" office:value=\"10\"")) +
    "</table:table><table:table table:name=\"Other\"/><table:table table:name=\"My sheet\"/>";
  QStringList warnings;
  auto S = LoadWithWarnings(package.Build(), warnings);
  ASSERT_TRUE(CellAt(*S, 0, 2)->IsFormula());
  // Shown under the control's own separators once the load is done.
  EXPECT_EQ(CellText(*S, 0, 0, 2), QStringLiteral("=SUM(A1:B1,2)"));
  EXPECT_EQ(CellText(*S, 0, 0, 3), QStringLiteral("=A1+Other!$B$3+'My sheet'!C4"));
  EXPECT_TRUE(CellAt(*S, 0, 4)->IsFormula());
  // A formula that does not parse keeps its stored value, with one warning.
  EXPECT_FALSE(CellAt(*S, 0, 5)->IsFormula());
  EXPECT_DOUBLE_EQ(CellAt(*S, 0, 5)->AsFloat(), 7);
  // A repeated row's formula moves with its copies.
  EXPECT_EQ(CellText(*S, 0, 1, 0), QStringLiteral("=A1*2"));
  // Written in A2, [.A1] means the cell above, so the copy in A3 reads A2.
  EXPECT_EQ(CellText(*S, 0, 2, 0), QStringLiteral("=A2*2"));
  // The older "oooc:" prefix is accepted as well, though the package declares no such namespace.
  EXPECT_TRUE(CellAt(*S, 3, 0)->IsFormula());
  EXPECT_FALSE(CellAt(*S, 3, 1)->IsFormula());
  // A formula without a prefix is not taken over. The stored 9 differs from what 1+1 would give,
  // so it proves that the value was kept and not calculated.
  EXPECT_DOUBLE_EQ(CellAt(*S, 3, 1)->AsFloat(), 9);
  // An inline array: ";" between columns, "|" between rows; the matrix span makes an array formula.
  const QChar list = S->FormatSettings().ListSeparator(), rows = S->FormatSettings().ArraySeparator();
  // The separators come from the control's settings, so the expected text is put together from
  // them and not written out.
  EXPECT_EQ(CellText(*S, 0, 3, 2), QStringLiteral("=SUM({1") + list + u'2' + rows + u'3' + list + QStringLiteral("4})"));
  EXPECT_TRUE(CellAt(*S, 3, 2)->AsFormula()->IsArrayFormula());
  // Two cells fell back to their stored values, F1 and B4, and the whole load gives two warnings.
  EXPECT_EQ(warnings.size(), 2) << warnings.join(u'|').toStdString();
}

// A union ("~") is one argument: shown in the control's syntax it keeps its parentheses, so
// AREAS counts its two areas and SUM adds a cell of both twice, as LibreOffice does.
TEST(ODSReader, AUnionInAFunctionStaysOneArgument)
{
  Package package;
  package.Body =
    "<table:table table:name=\"Sheet1\">" +
    Row(Cell("office:value-type=\"float\" office:value=\"1\"") + Cell("office:value-type=\"float\" office:value=\"2\"") +
        Cell("table:formula=\"of:=AREAS([.A1]~[.B1])\" office:value-type=\"float\" office:value=\"2\"") +
        Cell("table:formula=\"of:=SUM([.A1:.B1]~[.B1])\" office:value-type=\"float\" office:value=\"5\"") +
        Cell("table:formula=\"of:=INDEX([.A1]~[.B1];1;1;2)\" office:value-type=\"float\" office:value=\"2\"")) +
    "</table:table>";
  QStringList warnings;
  auto S = LoadWithWarnings(package.Build(), warnings);
  const QChar list = S->FormatSettings().ListSeparator();
  // The inner parentheses keep the union together. Without them the list separator would split it
  // into two arguments of AREAS.
  EXPECT_EQ(CellText(*S, 0, 0, 2), QStringLiteral("=AREAS((A1") + list + QStringLiteral("B1))"));
  EXPECT_EQ(CellText(*S, 0, 0, 3), QStringLiteral("=SUM((A1:B1") + list + QStringLiteral("B1))"));
  // The stored values equal the expected ones, so the formulas are calculated here before their
  // results are read.
  S->FormulaController().Calculate();
  // AREAS counts two areas, SUM gives 1 + 2 + 2 = 5 because B1 lies in both, and INDEX takes row
  // 1, column 1 of the second area, which is B1 with 2.
  for (const auto& [column, value] : {std::pair{2, 2.0}, std::pair{3, 5.0}, std::pair{4, 2.0}}) {
    ASSERT_TRUE(CellAt(*S, 0, column)->IsFormula()) << column;
    EXPECT_DOUBLE_EQ(CellAt(*S, 0, column)->AsFormula()->ActualValue().ToDouble(), value) << column;
  }
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'|').toStdString();
}

// Two named ranges share the name Total: the first one stays and the second is dropped with a
// warning.
TEST(ODSReader, NamedRangesAndPrintRanges)
{
  Package package;
  package.Body = "<table:table table:name=\"Data\" table:print-ranges=\"Data.A1:Data.C5 Data.E1:Data.E2\">" +
                 Row(Cell("office:value-type=\"float\" office:value=\"1\"")) +
                 "</table:table><table:named-expressions>"
                 "<table:named-range table:name=\"Total\" table:cell-range-address=\"$Data.$A$1:.$B$2\"/>"
                 "<table:named-range table:name=\"Total\" table:cell-range-address=\"$Data.$C$1\"/>"
                 "</table:named-expressions>";
  QStringList warnings;
  auto S = LoadWithWarnings(package.Build(), warnings);
  ThxSpreadSheetDefinedName* total = S->DefinedNames().GetItemByName(QStringLiteral("Total"), nullptr);
  ASSERT_NE(total, nullptr);
  // The second corner, ".$B$2", names no sheet and takes that of the first.
  EXPECT_EQ(total->Reference(), QStringLiteral("=Data!$A$1:$B$2"));
  EXPECT_EQ(warnings.size(), 1) << warnings.join(u'|').toStdString();
  // Of the two print ranges the first, A1:C5, becomes the print area. A box around both would
  // reach column 4.
  EXPECT_EQ(Table(*S)->GetPrintArea(), TRect(0, 0, 2, 4));
}

TEST(ODSReader, LargeContentLoadsAsASmallOne)
{
  // A content part large enough to be parsed ahead of the cells being made gives the cells that
  // the same rows give in a small one, in every copy of them; a fault late in it still refuses the
  // file.
  const QByteArray block =
    Row(Cell("office:value-type=\"float\" office:value=\"2.5\"", "<text:p>2,5</text:p>") +
        Cell("office:value-type=\"string\"", "<text:p>a<text:s text:c=\"2\"/>b<text:span text:style-name=\"T1\">c</text:span></text:p><text:p>d</text:p>") +
        Cell("table:number-columns-repeated=\"2\" office:value-type=\"boolean\" office:boolean-value=\"true\"") +
        Cell("office:value-type=\"date\" office:date-value=\"2024-01-15T12:00:00\"") +
        Cell("table:formula=\"of:=[.A1]*2\" office:value-type=\"float\" office:value=\"5\"") +
        Cell("office:value-type=\"string\" office:string-value=\"&lt;kept&amp;\"")) +
    Row(Cell("table:number-columns-repeated=\"3\"") + Cell("office:value-type=\"percentage\" office:value=\"0.25\"") +
        Cell("office:value-type=\"currency\" office:currency=\"EUR\" office:value=\"1.23456\"") +
        Cell("office:value-type=\"string\"", "<text:p>\xc3\xa9t\xc3\xa9 \xe2\x82\xac</text:p>"),
        "table:number-rows-repeated=\"2\"");
  // The block has three rows: one written out and one repeated twice.
  constexpr int blockRows = 3, copies = 2500;
  QByteArray rows;
  for (int i = 0; i < copies; ++i) rows += block;
  const Package large = OneTable(rows);
  // Makes sure the content is big enough for the threaded read. If that constant grows, the test
  // fails here instead of quietly taking the same path as the small file.
  ASSERT_GT(large.ContentXml().size(), 2 * ThxXmlReader::kThreadedReadSize);
  auto small = Load(OneTable(block).Build());
  auto S = Load(large.Build());
  // Nothing may follow the last copy, so no row was counted twice.
  EXPECT_EQ(Table(*S, 0)->GetCell(copies * blockRows, 0), nullptr);
  int cells = 0;
  for (int copy = 0; copy < copies; ++copy)
    for (int row = 0; row < blockRows; ++row)
      for (int column = 0; column < 8; ++column) {
        // The small load is the reference. The formula's text is also the same in each copy,
        // because each block writes [.A1] anew instead of being repeated by a count.
        const QString expected = CellText(*small, 0, row, column);
        if (copy == 0 && !expected.isEmpty()) ++cells;
        // Stops at the first difference, as the loops compare 2500 * 3 * 8 = 60000 positions.
        ASSERT_EQ(CellText(*S, 0, copy * blockRows + row, column), expected) << copy << ' ' << row << ' ' << column;
      }
  // Guards against two loads that agree because both are empty. The first row fills 7 cells,
  // counting the repeated boolean twice, and the two repeated rows fill 3 each: 7 + 2 * 3 = 13.
  EXPECT_EQ(cells, 13);
  Package damaged = large;
  // Wherever the extra end tag falls, inside a tag, a text or between rows, the XML is no longer
  // well formed. At three quarters of the body, many good rows come before it.
  damaged.Body.insert(damaged.Body.size() * 3 / 4, "</table:table-row>");
  EXPECT_FALSE(Message([&] { Load(damaged.Build()); }).isEmpty());
}
