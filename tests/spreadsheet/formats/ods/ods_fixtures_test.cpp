// The checked-in ODS fixtures (tools/make_ods_fixtures.py), opened from disk as a user opens them.
#include "tests/spreadsheet/formats/ods/ods_test_support.h"

#include "platform/core/streams.h"
#include "spreadsheet/core/io/spreadsheet_load_save.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/rows_columns/spreadsheet_table_items.h"
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_rules.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_scales.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/options/spreadsheet_print_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_selection.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view_options.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"
#include "spreadsheet/foundation/spreadsheet_shared_strings.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace odstest;

// Checks a whole load from top to bottom: sheet order first, then cell texts, styles, sizes, the
// merge, the print area and the defined name. The ASSERT checks guard what later lines index or
// dereference, so a wrong sheet count or a missing name stops the test there.
TEST(ODSFixtures, WorkbookOpensWithValuesFormulasStylesAndNames)
{
  auto S = ThxCustomSpreadSheet::Create();
  S->LoadFromFile(SourceDir() + QStringLiteral("/tests/data/ods/workbook.ods"));
  ASSERT_EQ(S->SheetCount(), 2);
  EXPECT_EQ(Table(*S, 0)->Caption(), QStringLiteral("Sales"));
  EXPECT_EQ(Table(*S, 1)->Caption(), QStringLiteral("Notes"));
  struct Expected {
    // All three are zero-based, so sheet 0, row 1, column 2 is Sales!C2.
    int Sheet, Row, Column;
    QString Text;
  } cells[] = {
    {0, 0, 0, QStringLiteral("Item")},
    {0, 1, 0, QStringLiteral("Tea")},
    {0, 2, 0, QStringLiteral("Coffee\nand milk")},
    {0, 1, 2, QStringLiteral("=B2*2")},
    {0, 2, 2, QStringLiteral("=B3*2")},
    {0, 3, 2, QStringLiteral("=SUM(C2:C3)")},
    {1, 0, 2, QStringLiteral("=Sales!C4+1")},
  };
  // For a formula cell the text compared is the formula, not its result, so this shows that ODF
  // references arrive in the control's own notation, such as Sales!C4 with an exclamation mark.
  for (const Expected& e : cells) EXPECT_EQ(CellText(*S, e.Sheet, e.Row, e.Column), e.Text) << e.Row << "," << e.Column;
  ThxSpreadSheetTableView* sales = Table(*S, 0);
  EXPECT_DOUBLE_EQ(sales->GetCell(1, 1)->AsFloat(), 2.5);
  // The value and its format are checked apart: 2.5 stays 2.5 in the cell, and only its display
  // has two decimals.
  EXPECT_EQ(sales->GetCell(1, 1)->StyleHandle()->DataFormat()->FormatCode(), QStringLiteral("0.00"));
  ThxSpreadSheetCellStyleHandle* heading = sales->GetCell(0, 0)->StyleHandle();
  EXPECT_TRUE(heading->Font()->Style().Contains(fsBold));
  EXPECT_EQ(heading->Font()->Size(), 14);
  EXPECT_EQ(heading->Brush()->BackgroundColor(), hxRGB(255, 255, 0));
  // Sizes are in pixels at 96 to the inch, so 144 is a column of 1.5 inches and the 48 below is a
  // row of half an inch.
  EXPECT_EQ(sales->Columns().GetItem(0)->Size(), 144);
  EXPECT_EQ(sales->Rows().GetItem(0)->Size(), 48);
  // The styled trailing rows of the producer make no row items.
  EXPECT_EQ(sales->Rows().GetItem(4), nullptr);
  ASSERT_EQ(sales->MergedCells().Count(), 1);
  // A TRect of cells is left, top, right, bottom, with columns across, rows down and both ends
  // included: (0, 3, 1, 3) is A4:B4, and the print area (0, 0, 2, 3) is A1:C4.
  EXPECT_EQ(sales->MergedCells().First()->Area(), TRect(0, 3, 1, 3));
  EXPECT_EQ(sales->GetPrintArea(), TRect(0, 0, 2, 3));
  ThxSpreadSheetDefinedName* prices = S->DefinedNames().GetItemByName(QStringLiteral("Prices"), nullptr);
  ASSERT_NE(prices, nullptr);
  EXPECT_EQ(prices->Reference(), QStringLiteral("=Sales!$B$2:$B$3"));
  ThxSpreadSheetTableView* notes = Table(*S, 1);
  // Dates are held as day serials; a whole number here means that no time of day crept in.
  EXPECT_DOUBLE_EQ(notes->GetCell(0, 0)->AsDateTime(), 45351);
  EXPECT_FALSE(notes->GetCell(0, 1)->AsBoolean());
}

TEST(ODSFixtures, TemplateOpensByContent)
{
  // The file is read into memory by hand because Load gets nothing but bytes: with no name or
  // extension to go by, the template has to be recognised from what is in it.
  hxFileStream file(SourceDir() + QStringLiteral("/tests/data/ods/template.ots"), hxfmOpenRead);
  // The array starts uninitialized, so its contents count only after ReadBuffer has filled the
  // full size.
  QByteArray bytes(file.Size(), Qt::Uninitialized);
  file.ReadBuffer(bytes.data(), bytes.size());
  auto S = Load(bytes);
  ASSERT_EQ(S->SheetCount(), 1);
  EXPECT_DOUBLE_EQ(Table(*S)->GetCell(0, 0)->AsFloat(), 1);
}

TEST(ODSFixtures, ObjectsFormatsAndPageSetupOpen)
{
  auto S = ThxCustomSpreadSheet::Create();
  S->LoadFromFile(SourceDir() + QStringLiteral("/tests/data/ods/objects.ods"));
  ASSERT_EQ(S->SheetCount(), 1);
  ThxSpreadSheetTableView* report = Table(*S);

  // Rich text: the bold red "42" over the cell's 12-point font.
  ThxSpreadSheetCell* total = report->GetCell(0, 0);
  // This must hold before the static_cast below, which does not check the type of the shared
  // string itself.
  ASSERT_TRUE(total->IsFormattedSharedString());
  EXPECT_EQ(total->AsString(), QStringLiteral("Total: 42 units"));
  const auto& runs = static_cast<ThxSpreadSheetFormattedSharedString*>(total->AsSharedString())->Runs();
  ASSERT_EQ(runs.Count(), 2);
  // Run starts count characters from 1. In "Total: 42 units" the "4" is character 8 and the space
  // after the "2" is character 10, so the first run covers just "42" and the second returns to
  // plain text. The text before character 8 has no run of its own.
  EXPECT_EQ(runs.Items(0).StartIndex(), 8);
  EXPECT_TRUE(runs.Items(0).FontHandle()->Style().Contains(fsBold));
  EXPECT_EQ(runs.Items(0).FontHandle()->Size(), 12);
  EXPECT_EQ(runs.Items(1).StartIndex(), 10);
  EXPECT_FALSE(runs.Items(1).FontHandle()->Style().Contains(fsBold));

  // Conditional formats.
  ThxSpreadSheetConditionalFormatting& formatting = report->ConditionalFormatting();
  ASSERT_EQ(formatting.RuleCount(), 2);
  auto* greater = dynamic_cast<ThxSpreadSheetConditionalFormattingRuleCellIs*>(formatting.Rules(0));
  ASSERT_NE(greater, nullptr);
  EXPECT_EQ(greater->ComparisonOperator(), cicoGreaterThanOrEqual);
  EXPECT_EQ(greater->Expression(), QStringLiteral("=10"));
  // Column 1, rows 0 to 1: B1:B2.
  EXPECT_EQ(greater->Area(), TRect(1, 0, 1, 1));
  EXPECT_NE(dynamic_cast<ThxSpreadSheetConditionalFormattingRuleTwoColorScale*>(formatting.Rules(1)), nullptr);

  // Drawing objects in z-index order: the panel, the badge, the picture; and the comment.
  ThxSpreadSheetContainers& containers = report->Containers();
  // Comments live in the same collection as drawing objects, so three objects and one comment make
  // four.
  ASSERT_EQ(containers.Count(), 4);
  EXPECT_EQ(containers.FindByName(QStringLiteral("Panel"))->Index(), 0);
  EXPECT_EQ(containers.FindByName(QStringLiteral("Badge"))->Index(), 1);
  EXPECT_EQ(containers.FindByName(QStringLiteral("Dot"))->Index(), 2);
  // A shape that carries text is expected as a text box container, which still has the shape's
  // geometry and brush; the cast fails if the text was lost and a plain shape was made.
  auto* badge = dynamic_cast<ThxSpreadSheetTextBoxContainer*>(containers.FindByName(QStringLiteral("Badge")));
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->Shape().ShapeType(), stEllipse);
  EXPECT_EQ(badge->TextBox().TextAsString(), QStringLiteral("On track"));
  EXPECT_EQ(badge->TextBox().AlignHorz(), taCenter);
  EXPECT_EQ(badge->Shape().Brush().Color(), 0xFF729FCFu);
  auto* panel = dynamic_cast<ThxSpreadSheetShapeContainer*>(containers.FindByName(QStringLiteral("Panel")));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->Shape().Brush().Style(), gpbsTexture);
  auto* dot = dynamic_cast<ThxSpreadSheetPictureContainer*>(containers.FindByName(QStringLiteral("Dot")));
  ASSERT_NE(dot, nullptr);
  EXPECT_EQ(dot->AnchorType(), catTwoCell);
  // Anchors are compared by cell identity, not by position: the picture runs from the very cell
  // object of B1 to that of C3.
  EXPECT_EQ(dot->AnchorPoint1().Cell(), report->GetCell(0, 1));
  EXPECT_EQ(dot->AnchorPoint2().Cell(), report->GetCell(2, 2));
  EXPECT_EQ(dot->Picture().Image().size(), QSize(2, 2));
  ThxSpreadSheetCommentContainer* comment = containers.FindCommentContainer(0, 0);
  ASSERT_NE(comment, nullptr);
  // The comment's two lines are joined by a carriage return and a line feed, not by the lone line
  // feed that cell text uses.
  EXPECT_EQ(comment->TextBox().TextAsString(), QStringLiteral("Checked\r\ntwice"));
  EXPECT_EQ(comment->Author(), QStringLiteral("Ann"));
  EXPECT_FALSE(comment->Visible());

  // Page setup and the saved view.
  const ThxSpreadSheetTableViewOptionsPrint& print = report->OptionsPrint();
  EXPECT_EQ(print.Page().Orientation(), oppoLandscape);
  EXPECT_EQ(print.Page().Scale(), 75);
  // Margins are kept in inches while the expected value starts from centimetres: 1.5 / 2.54 is
  // about 0.5906. The tolerance allows for rounding in the conversion.
  EXPECT_NEAR(print.Page().Margins().Left(), 1.5 / 2.54, 1e-3);
  EXPECT_EQ(print.Printing().HorizontalCentered(), bTrue);
  EXPECT_EQ(print.Source().GridLines(), bTrue);
  EXPECT_EQ(print.HeaderFooter().CommonHeader().LeftSection(), QStringLiteral("&A"));
  EXPECT_EQ(print.HeaderFooter().CommonHeader().RightSection(), QStringLiteral("Page &P"));
  // An ampersand starts a code in header and footer text, as in "&A" and "&P" above, so a literal
  // one has to be doubled; a single one here would be read as the start of a code.
  EXPECT_EQ(print.HeaderFooter().CommonFooter().CenterSection(), QStringLiteral("Tom && Jerry"));
  // These are the indexes of the last frozen row and column, not counts: 0 freezes the first row,
  // and -1 means that no column is frozen.
  EXPECT_EQ(report->FrozenRow(), 0);
  EXPECT_EQ(report->FrozenColumn(), -1);
  EXPECT_EQ(report->Options().ZoomFactor(), 120);
  EXPECT_EQ(report->Selection().FocusedRow(), 1);
  EXPECT_EQ(report->Selection().FocusedColumn(), 1);
}

TEST(ODSFixtures, FormulasOverSeveralSheetsReadEverySheetBetween)
{
  // Saved by LibreOffice: Totals sums ranges of Sheet1..Sheet4 ([$Sheet1.A1:$Sheet3.A1] and the like).
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = Load(ReadFileBytes(SourceDir() + QStringLiteral("/tests/data/ods/libreoffice_three_dimensional.ods")));
  // Looked up by name, so the test does not depend on where the sheet stands among the tabs.
  auto* totals = dynamic_cast<ThxSpreadSheetTableView*>(spreadSheet->GetSheetByName(QStringLiteral("Totals")));
  ASSERT_NE(totals, nullptr);
  const double values[] = {6, 930, 4, 2, 55, 1};
  for (int row = 0; row < 6; ++row) {
    ThxSpreadSheetCell* cell = totals->GetCell(row, 0);
    // Stops at a missing or plain cell, since the next lines go through AsFormula.
    ASSERT_TRUE(cell && cell->IsFormula()) << row;
    // The value alone could be right for a formula that lost its range, so the text must still
    // hold a range whose second end names a sheet.
    EXPECT_TRUE(cell->AsFormula()->AsText().contains(QStringLiteral(":Sheet"))) << cell->AsFormula()->AsText().toStdString();
    EXPECT_EQ(cell->AsFloat(), values[row]) << cell->AsFormula()->AsText().toStdString();
  }
}

TEST(ODSFixtures, ARowsDefaultStyleIsOverItsColumnsOnCellsWithoutAStyle)
{
  // row_default_styles.ods: columns of "0.00", of none, of "0.00" and of Default, and rows naming
  // "0.0" (the fourth twice), Default and a style the file does not have; every cell holds 7 but
  // for the sixth row's empty ones, and the last column's cells have "0.000" of their own. The
  // texts are those LibreOffice shows; typed into the empty cells, 7 shows as it does there.
  auto S = ThxCustomSpreadSheet::Create();
  ASSERT_NO_THROW(S->LoadFromFile(SourceDir() + QStringLiteral("/tests/data/ods/row_default_styles.ods")));
  ThxSpreadSheetTableView* sheet = Table(*S);
  // Read it by row against the column styles. Row 0 names no style, so "0.00" comes through from
  // columns 0 and 2. In rows 6 and 7 those columns show a plain "7": a row style that is Default,
  // or that cannot be found, still hides the column's. The "7.000" in row 1, column 2 shows a
  // cell's own style winning over both.
  const char* const shown[9][5] = {
    {"7.00", "7", "7.00", "7", "7.000"},   {"7.0", "7.0", "7.000", "7.0", "7.000"}, {"7", "7.0", "7.0", "7.0", "7.000"},
    {"7.0", "7.0", "7.0", "7.0", "7.000"}, {"7.0", "7.0", "7.0", "7.0", "7.000"},   {"", "", "7.0", "", "7.000"},
    {"7", "7", "7", "7", "7.000"},         {"7", "7", "7", "7", "7.000"},           {"7.00", "7", "7.00", "7", "7.000"},
  };
  for (int row = 0; row < 9; ++row)
    for (int column = 0; column < 5; ++column) {
      ThxSpreadSheetCell* cell = sheet->GetCell(row, column);
      // An absent cell and an existing empty one both count as empty text, so the table does not
      // fix which of the two the reader makes.
      EXPECT_EQ(cell ? cell->DisplayText() : QString(), QString::fromUtf8(shown[row][column])) << row << "," << column;
    }
  // These are the columns that row 5 leaves empty. Typing 7 must give "7.0", the row's format,
  // even in column 0, whose own format would give "7.00".
  for (int column : {0, 1, 3}) {
    // The reader may have left no cell here, so one is made where needed; a newly created cell has
    // to pick up the row's style by itself.
    ThxSpreadSheetCell* typed = sheet->GetCell(5, column) ? sheet->GetCell(5, column) : sheet->CreateCell(5, column);
    typed->SetAsFloat(7);
    EXPECT_EQ(typed->DisplayText(), QStringLiteral("7.0")) << column;
  }
}

namespace {

QString OdsFixture(const char* AName) { return SourceDir() + QStringLiteral("/tests/data/ods/") + QString::fromLatin1(AName); }

// The warnings of a load of the file through the reader.
std::unique_ptr<ThxCustomSpreadSheet> LoadFixtureWithWarnings(const char* AName, QStringList& AWarnings)
{
  // Passes only the bytes, so the file's name plays no part in this load. Tests that also want the
  // path a user takes call LoadFromFile beside it.
  return LoadWithWarnings(ReadFileBytes(OdsFixture(AName)), AWarnings);
}

}  // namespace

TEST(ODSFixtures, SheetsEndingInAStyledRunOfEveryRowOpenAsOneDefaultSize)
{
  // Twelve sheets of one cell, each ending in a row of 0.25in repeated to the last row and a column
  // of 1in repeated to the last column, as LibreOffice writes them: a million rows a sheet.
  auto S = ThxCustomSpreadSheet::Create();
  ASSERT_NO_THROW(S->LoadFromFile(OdsFixture("styled_row_runs.ods")));
  ASSERT_EQ(S->SheetCount(), 12);
  auto fresh = ThxCustomSpreadSheet::Create();
  // Taken from a new workbook because the loaded sheets no longer have the plain height as their
  // default: the long styled run has replaced it.
  const int plainRow = Table(*fresh)->Rows().DefaultSize();
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    ThxSpreadSheetTableView* sheet = Table(*S, i);
    ASSERT_NE(sheet->GetCell(0, 0), nullptr);
    // Each sheet holds its own number, 1 to 12, so a sheet read twice or out of order is noticed.
    EXPECT_DOUBLE_EQ(sheet->GetCell(0, 0)->AsFloat(), i + 1);
    ThxSpreadSheetTableRows& rows = sheet->Rows();
    ThxSpreadSheetTableColumns& columns = sheet->Columns();
    // A quarter of an inch at 96 pixels to the inch is 24. The probes skip rows 1 to 3, which keep
    // the plain height on the last sheet and are checked after the loop.
    for (int row : {0, 4, 1000, hxSpreadSheetMaxRowIndex}) EXPECT_EQ(rows.GetItemSize(row), 24) << row;
    for (int column : {0, 2, hxSpreadSheetMaxColumnIndex}) EXPECT_EQ(columns.GetItemSize(column), 96) << column;
    // Rows and columns are a handful of items, not a million.
    EXPECT_LE(rows.Count(), 4);
    EXPECT_LE(columns.Count(), 2);
  }
  // Unstyled rows before the run keep the default height they had.
  for (int row : {1, 2, 3}) EXPECT_EQ(Table(*S, 11)->Rows().GetItemSize(row), plainRow) << row;
  // Empty cells that only repeat their columns' default make no cells; the columns show it.
  ThxSpreadSheetTableView* bold = Table(*S, 10);
  // Row 500000 lies deep inside the repeated run. With no cell there, the style has to be resolved
  // from the column; the neighbouring column is not bold, which rules out a bold default for the
  // whole sheet.
  EXPECT_EQ(bold->GetCell(500000, 1), nullptr);
  EXPECT_TRUE(bold->GetActualCellStyleHandle(500000, 1, nullptr)->Font()->Style().Contains(fsBold));
  EXPECT_FALSE(bold->GetActualCellStyleHandle(500000, 2, nullptr)->Font()->Style().Contains(fsBold));
}

TEST(ODSFixtures, APackageWithoutItsMimeTypeOpensWhenManifestOrContentSaySpreadsheet)
{
  const struct {
    const char* File;
    // The text also tells which evidence led to the file being opened: "manifest" with the
    // manifest present, "content" without it.
    QString A1;  // empty: refused
  } cases[] = {
    {"no_mimetype.ods", QStringLiteral("manifest")},
    {"no_mimetype_no_manifest.ods", QStringLiteral("content")},
    {"no_mimetype_text.ods", QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    auto S = ThxCustomSpreadSheet::Create();
    if (c.A1.isEmpty()) {
      EXPECT_THROW(S->LoadFromFile(OdsFixture(c.File)), EhxException);
      continue;
    }
    ASSERT_NO_THROW(S->LoadFromFile(OdsFixture(c.File)));
    EXPECT_EQ(CellText(*S, 0, 0, 0), c.A1);
    // Found by content as well, whatever the file is called.
    hxMemoryStream stream(ReadFileBytes(OdsFixture(c.File)));
    // Compares the format class itself, so being recognised as some other spreadsheet format would
    // fail too. The stream has no file name to give a hint.
    EXPECT_EQ(hxSpreadSheetFindFormatByContent(stream), hxSpreadSheetFormatClass<ThxSpreadSheetODSFormat>());
  }
}

TEST(ODSFixtures, PartsWithoutCellsThatAreMissingOrDamagedAreWarningsNotRefusals)
{
  const struct {
    const char* File;
    QString A1;
    // Only the beginnings of the messages: those ending in a colon go on with details of the
    // damage, which the test leaves open. Their order counts, with settings before meta.
    QStringList Warnings;
  } cases[] = {
    {"damaged_meta_settings.ods", QStringLiteral("cells"),
     {QStringLiteral("The \"settings.xml\" part is damaged and was left out: "), QStringLiteral("The \"meta.xml\" part is damaged and was left out: ")}},
    {"no_styles.ods", QStringLiteral("plain"), {QStringLiteral("The document has no \"styles.xml\" part; its cells take the default styles")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    QStringList warnings;
    std::unique_ptr<ThxCustomSpreadSheet> S;
    ASSERT_NO_THROW(S = LoadFixtureWithWarnings(c.File, warnings));
    EXPECT_EQ(CellText(*S, 0, 0, 0), c.A1);
    // The sizes must agree before the loop indexes both lists; it also catches a warning that
    // nobody expected.
    ASSERT_EQ(warnings.size(), c.Warnings.size()) << warnings.join(u'|').toStdString();
    for (int i = 0; i < warnings.size(); ++i) EXPECT_TRUE(warnings[i].startsWith(c.Warnings[i])) << warnings[i].toStdString();
    // Opened as a user opens it, too.
    auto opened = ThxCustomSpreadSheet::Create();
    ASSERT_NO_THROW(opened->LoadFromFile(OdsFixture(c.File)));
    EXPECT_EQ(CellText(*opened, 0, 0, 0), c.A1);
  }
  auto S = ThxCustomSpreadSheet::Create();
  S->LoadFromFile(OdsFixture("no_styles.ods"));
  // Compares handles, not looks: without a styles part the cell shares the workbook's default
  // style object instead of having an equal copy.
  EXPECT_EQ(Table(*S)->GetCell(0, 0)->StyleHandle(), S->CellStyles().DefaultStyle());
}

TEST(ODSFixtures, AStyleOfOnlySignMapsShowsItsSectionsInsteadOfGeneral)
{
  auto S = ThxCustomSpreadSheet::Create();
  S->LoadFromFile(OdsFixture("sign_maps.ods"));
  ThxSpreadSheetTableView* sheet = Table(*S);
  // One text per row, the same in both columns. The trailing zeros are the proof: General would
  // show 1.5 and 0 where the format gives "1.50" and "0.00".
  const QString shown[] = {QStringLiteral("1.11"), QStringLiteral("1.50"), QStringLiteral("0.00")};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 2; ++column) {
      SCOPED_TRACE(testing::Message() << row << "," << column);
      ThxSpreadSheetCell* cell = sheet->GetCell(row, column);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->DisplayText(), shown[row]);
      // The negative section is the red one.
      EXPECT_TRUE(cell->StyleHandle()->DataFormat()->FormatCode().startsWith(QStringLiteral("0.00;[")))
        << cell->StyleHandle()->DataFormat()->FormatCode().toStdString();
    }
}

TEST(ODSFixtures, CoveredCellsKeepTheirValuesAndFormulasUnderTheMerge)
{
  auto S = ThxCustomSpreadSheet::Create();
  S->LoadFromFile(OdsFixture("covered_cells.ods"));
  ThxSpreadSheetTableView* sheet = Table(*S);
  ASSERT_EQ(sheet->MergedCells().Count(), 1);
  // Row 1, columns 0 to 2, so the merge is A2:C2; B2 and C2 are covered by A2 and would be lost if
  // the reader kept only the top left cell.
  EXPECT_EQ(sheet->MergedCells().First()->Area(), TRect(0, 1, 2, 1));
  EXPECT_EQ(CellText(*S, 0, 1, 1), QStringLiteral("=6-B1"));
  EXPECT_EQ(CellText(*S, 0, 1, 2), QStringLiteral("=A2/B2"));
  ASSERT_NE(sheet->GetCell(1, 1), nullptr);
  // B2 is 6 - B1 = 4, so B1 holds 2; C2 is A2 / B2 = 3, so A2 holds 12.
  EXPECT_DOUBLE_EQ(sheet->GetCell(1, 1)->AsFloat(), 4);
  EXPECT_DOUBLE_EQ(sheet->GetCell(1, 2)->AsFloat(), 3);
  // A formula elsewhere reads them.
  EXPECT_DOUBLE_EQ(sheet->GetCell(0, 3)->AsFloat(), 7);
  // Shows that the covered formulas are live and not just stored results. With B1 at 5, B2 becomes
  // 6 - 5 = 1 and C2 becomes 12 / 1 = 12, so D1 goes from 4 + 3 = 7 to 1 + 12 = 13.
  sheet->GetCell(0, 1)->SetAsFloat(5);
  EXPECT_DOUBLE_EQ(sheet->GetCell(1, 1)->AsFloat(), 1);
  EXPECT_DOUBLE_EQ(sheet->GetCell(0, 3)->AsFloat(), 13);
  // The merge undone, they show again.
  sheet->Selection().Clear();
  // SplitSelected works on the selection, so the merged area is selected first, after any
  // selection that came with the file has been cleared.
  sheet->Selection().Add(TRect(0, 1, 2, 1), Qt::KeyboardModifiers(), 1, 0);
  sheet->SplitSelected();
  EXPECT_EQ(sheet->MergedCells().Count(), 0);
  EXPECT_EQ(sheet->GetCell(1, 1)->DisplayText(), QStringLiteral("1"));
  EXPECT_EQ(sheet->GetCell(1, 2)->DisplayText(), QStringLiteral("12"));
}

TEST(ODSFixtures, NumbersBeyondTheDoubleRangeAreNumErrorsWithAWarning)
{
  QStringList warnings;
  std::unique_ptr<ThxCustomSpreadSheet> S;
  ASSERT_NO_THROW(S = LoadFixtureWithWarnings("huge_numbers.ods", warnings));
  ThxSpreadSheetTableView* sheet = Table(*S);
  // The largest double is about 1.797e308, so even the third number, 1.8e308, is just past it.
  for (int row : {0, 1, 2}) {
    ASSERT_NE(sheet->GetCell(row, 0), nullptr) << row;
    EXPECT_EQ(sheet->GetCell(row, 0)->DisplayText(), QStringLiteral("#NUM!")) << row;
  }
  EXPECT_EQ(sheet->GetCell(3, 0)->AsFloat(), 0.0);  // too close to zero: 0, as LibreOffice reads it
  EXPECT_DOUBLE_EQ(sheet->GetCell(4, 0)->AsFloat(), 2.5);
  // The whole list is compared, so the number that became 0 and the ordinary 2.5 must give no
  // warning. Each message quotes the number as the file writes it, sign and capital E included.
  EXPECT_EQ(warnings, (QStringList{QStringLiteral("The number \"1e999\" of the cell 'Sheet1'!A1 is beyond the range of numbers; the cell shows #NUM!"),
                                   QStringLiteral("The number \"-1E400\" of the cell 'Sheet1'!A2 is beyond the range of numbers; the cell shows #NUM!"),
                                   QStringLiteral("The number \"1.8e308\" of the cell 'Sheet1'!A3 is beyond the range of numbers; the cell shows #NUM!")}))
    << warnings.join(u'|').toStdString();
  auto opened = ThxCustomSpreadSheet::Create();
  ASSERT_NO_THROW(opened->LoadFromFile(OdsFixture("huge_numbers.ods")));
  EXPECT_EQ(Table(*opened)->GetCell(0, 0)->DisplayText(), QStringLiteral("#NUM!"));
}

TEST(ODSFixtures, TheFormulasAreTheLastStageOfTheProgressAndAStopThereKeepsTheWorkbook)
{
  auto S = ThxCustomSpreadSheet::Create();
  const QString file = SourceDir() + QStringLiteral("/tests/data/ods/workbook.ods");
  QList<int> reported;
  // The handler holds a reference to the list and stays attached after the load, so the list has
  // to outlive it or, as below, the handler has to be replaced.
  S->OnProgress = [&](ThxCustomSpreadSheet*, int APercent) { reported << APercent; };
  S->LoadFromFile(file);
  ASSERT_FALSE(reported.isEmpty());
  // Progress may repeat a figure but never go back.
  EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end())) << ::testing::PrintToString(reported);
  // The sheets end at 80 %; the formulas are made from there to 100 %.
  EXPECT_TRUE(reported.contains(80)) << ::testing::PrintToString(reported);
  EXPECT_EQ(reported.last(), 100);

  // A stop once the sheets are read: the workbook that was there stays, as it was.
  S->ActiveSheetAsTable()->CreateCell(0, 0)->SetText(QStringLiteral("before"));
  const int sheets = S->SheetCount();
  S->OnProgress = [](ThxCustomSpreadSheet*, int APercent) {
    // At or above 80, not exactly 80, so the stop does not hang on that very figure being reported
    // a second time.
    if (APercent >= 80) throw EhxAbort();
  };
  // The exception thrown in the progress handler has to reach the caller unchanged; the load may
  // neither swallow it nor turn it into another error.
  EXPECT_THROW(S->LoadFromFile(file), EhxAbort);
  EXPECT_EQ(S->SheetCount(), sheets);
  EXPECT_EQ(CellText(*S, S->ActiveSheetIndex(), 0, 0), QStringLiteral("before"));
}
