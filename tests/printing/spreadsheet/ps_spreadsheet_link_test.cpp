// The spreadsheet report link over small workbooks: what a build prints (headings, hidden parts,
// print area and selection, spilling texts, extra columns, merged areas, borrowed borders, comments,
// conditional formats, rich text, JPEG pictures in a PDF, metafile pictures of a workbook file), large reports making their rows page by page,
// the print area's rules and defaults, and the refusal of a printed part too large to build.
#include "printing/spreadsheet/ps_spreadsheet_link.h"

#include "printing/excel_edge_patterns.h"
#include "printing/pdf/pdf_export.h"
#include "printing/ps_component_printer.h"
#include "printing/ps_emf_player.h"
#include "printing/ps_emf_writer.h"
#include "tests/printing/pdf/pdf_test_support.h"
#include "tests/printing/ps_test_support.h"
#include "platform/core/font_metrics.h"
#include "platform/core/hx_exception.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_rules.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_scales.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>

namespace {

// Replaces the font metrics in use with fixed ones for as long as the object lives: 7 units a
// character, 12 above and 3 below the baseline, so a line is 15 high. The worked widths and
// heights in the tests below rest on these numbers rather than on the fonts of the machine.
struct FixedMetrics {
  // The setter hands back the metrics it replaces, so installing and remembering are one step. The
  // destructor moves the old ones back in.
  std::unique_ptr<hxFontMetrics> Previous = hxSetFontMetrics(std::make_unique<hxFixedFontMetrics>(7, 12, 3));
  ~FixedMetrics() { hxSetFontMetrics(std::move(Previous)); }
};

// The order of the members matters. Metrics is made first and destroyed last, so the workbook and
// the link live wholly under the fixed metrics. Link holds a bare pointer to the workbook and is
// therefore declared after it, to be destroyed before it.
struct TReportFixture {
  FixedMetrics Metrics;
  std::unique_ptr<ThxCustomSpreadSheet> SpreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetReportLnk Link;
  // The title is switched off so that nothing but the sheet is on the page, and the pixel tests
  // can count positions from the margins.
  TReportFixture()
  {
    Link.SetSpreadSheet(SpreadSheet.get(), QStringLiteral("hxSpreadSheet1"));
    Link.ReportTitle.Mode = tmNone;
  }
  ThxSpreadSheetTableView& Sheet() const { return *SpreadSheet->ActiveSheetAsTable(); }
  // Builds the report anew and returns its cells. Call it again after a change of the sheet or the
  // link, because the cells show the state at the last build. A refused build throws out of
  // RebuildReport and does not get as far as the check.
  ThxReportCells& Build()
  {
    Link.RebuildReport();
    EXPECT_NE(Link.ReportCells(), nullptr);
    return *Link.ReportCells();
  }
};

// The first page painted through the painter canvas onto white.
QImage PaintFirstPage(TReportFixture& AFixture)
{
  // The page size comes from the render info, so the report has to be built first. One pixel of
  // the image is one unit of the page, which lets the tests index pixels with the report's own
  // coordinates.
  const TPoint size = AFixture.Link.RenderInfo().PageSize;
  QImage page(size.X, size.Y, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    // The inner block ends the canvas first and the painter second, before the image is returned:
    // the canvas draws through the painter, and the painter must have let go of the image by then.
    QPainter painter(&page);
    ThxPSReportRenderCanvas canvas(painter);
    AFixture.Link.Renderer().RenderPageEx(canvas, 0, TRect(0, 0, size.X, size.Y));
  }
  return page;
}

// Gives null both for an index past the end and for an item of another type. With headings on,
// item 0 is the row's heading and column A is item 1; without them column A is item 0. Callers use
// the result unchecked, so they must know that the item is there.
ThxReportCellSSString* StringItem(const ThxReportCell& ARow, int AIndex)
{
  return AIndex < ARow.DataItemCount() ? dynamic_cast<ThxReportCellSSString*>(ARow.DataItems(AIndex)) : nullptr;
}

// Works for rows made of string items only, since the result of StringItem is used without a
// check.
QStringList Texts(const ThxReportCell& ARow)
{
  QStringList texts;
  for (int i = 0; i < ARow.DataItemCount(); ++i) texts << StringItem(ARow, i)->Text;
  return texts;
}

// Reads the first heading row, corner included, so its size is one more than the number of printed
// columns. It needs the headings switched on: without them the header holds no row.
QStringList HeadingTexts(const ThxReportCells& ACells) { return Texts(*ACells.HeaderCells().Cells(0)); }

// Takes item 0 of every body row, which is the row's number as long as the headings are shown.
QStringList RowHeadings(const ThxReportCells& ACells)
{
  QStringList texts;
  for (int i = 0; i < ACells.Cells().CellCount(); ++i) texts << StringItem(*ACells.Cells().Cells(i), 0)->Text;
  return texts;
}

}  // namespace

// Runs one check over a table of sheets: the texts of the heading row and the numbers of the body
// rows together tell which part of the sheet was printed.
TEST(SpreadSheetReportLink, BuildsTheUsedSheetWithItsHeadingsAndSkipsHiddenParts)
{
  // Setup changes a fresh fixture before the build. Headings begins with an empty text for the
  // corner cell, so an empty sheet that prints A1 still gives two entries.
  struct TCase {
    const char* Name;
    std::function<void(TReportFixture&)> Setup;
    QStringList Headings, Rows;
  };
  // In the last case the border sits on the left edge of D1, which is also the right edge of C1,
  // so the printed part ends at column C. The comment case has its cell at E7 and still prints A1
  // only, because a comment does not widen the used range.
  const std::vector<TCase> cases = {
    {"an empty sheet prints A1", [](TReportFixture&) {}, {"", "A"}, {"1"}},
    {"values set the used range",
     [](TReportFixture& F) {
       // CreateCell takes the row first, then the column. These are B3 and D1; the printed part
       // starts at A1 and reaches the furthest row and the furthest column of both, which gives
       // A1:D3.
       F.Sheet().CreateCell(2, 1)->SetAsString(QStringLiteral("x"));
       F.Sheet().CreateCell(0, 3)->SetAsFloat(1);
     },
     {"", "A", "B", "C", "D"}, {"1", "2", "3"}},
    {"hidden rows and columns take no room",
     [](TReportFixture& F) {
       // The text is in D4, with column B and row 3 hidden. The headings left keep their own names
       // and are not counted anew.
       F.Sheet().CreateCell(3, 3)->SetAsString(QStringLiteral("x"));
       F.Sheet().Columns().CreateItem(1)->SetVisible(false);
       F.Sheet().Rows().CreateItem(2)->SetVisible(false);
     },
     {"", "A", "C", "D"}, {"1", "2", "4"}},
    {"a print area prints only its columns and rows",
     [](TReportFixture& F) {
       // The area is given as left, top, right, bottom, from 0 and with both ends included:
       // columns 2 to 4 are C to E, rows 3 to 10 print as 4 to 11. The area's cells are empty and
       // print all the same, while the text in U21 stays out.
       F.Sheet().CreateCell(20, 20)->SetAsString(QStringLiteral("far"));
       F.Link.SetPrintArea(TRect(2, 3, 4, 10));
     },
     {"", "C", "D", "E"}, {"4", "5", "6", "7", "8", "9", "10", "11"}},
    {"the selection beats the print area",
     [](TReportFixture& F) {
       // The print area stays set and is passed over as long as only the selection is printed. The
       // selection has columns 1 to 1 and rows 1 to 2, which is B2:B3.
       F.Link.SetPrintArea(TRect(2, 3, 4, 10));
       F.Link.SetOnlySelected(true);
       F.Sheet().Selection().Add(TRect(1, 1, 1, 2));
     },
     {"", "B"}, {"2", "3"}},
    {"a comment alone prints A1",
     [](TReportFixture& F) { F.Sheet().Containers().AddCommentContainer(F.Sheet().CreateCell(6, 4)); },
     {"", "A"}, {"1"}},
    {"a lone left border counts the column before it",
     [](TReportFixture& F) { F.Sheet().CreateCell(0, 3)->Style().Borders(bLeft).SetStyle(sscbsThin); },
     {"", "A", "B", "C"}, {"1"}},
  };
  // Every case gets a workbook and a link of its own, so hidden rows, areas and options do not
  // carry over to the next.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TReportFixture f;
    c.Setup(f);
    ThxReportCells& cells = f.Build();
    EXPECT_EQ(HeadingTexts(cells), c.Headings);
    EXPECT_EQ(RowHeadings(cells), c.Rows);
  }
}

// Checks the geometry of the items against the sizes set in the sheet, then builds the same sheet
// again without headings.
TEST(SpreadSheetReportLink, HeadingsCanBeHiddenAndSizesFollowTheSheet)
{
  TReportFixture f;
  f.Sheet().CreateCell(0, 0)->SetAsString(QStringLiteral("a"));
  f.Sheet().Columns().CreateItem(0)->SetSize(100);
  f.Sheet().Rows().CreateItem(0)->SetSize(30);
  ThxReportCells& cells = f.Build();
  // The row is used by reference right after this, so a wrong count has to end the test here.
  ASSERT_EQ(cells.Cells().CellCount(), 1);
  const ThxReportCell& row = *cells.Cells().Cells(0);
  // Body rectangles start at the top of the body: the heading row, 22 high, is in the header and
  // does not push them down. Column A then runs from 50 to 50 + 100 = 150.
  EXPECT_EQ(StringItem(row, 0)->BoundsRect, TRect(0, 0, 50, 30));  // the heading column is 50 wide
  EXPECT_EQ(StringItem(row, 1)->BoundsRect, TRect(50, 0, 150, 30));
  EXPECT_EQ(cells.HeaderCells().Cells(0)->BoundsRect.Height(), 22);
  EXPECT_EQ(StringItem(row, 1)->Text, QStringLiteral("a"));
  EXPECT_TRUE(StringItem(row, 0)->IsFixed);

  // The set replaces the options as a whole, so leaving out the headings option takes away the
  // heading row and the heading column together.
  f.Link.SetOptionsView({ssovGridLines});
  ThxReportCells& plain = f.Build();
  // Without headings the header is empty and item 0 of the row is column A itself, hence the
  // single text below.
  EXPECT_EQ(plain.HeaderCells().CellCount(), 0);
  ASSERT_EQ(plain.Cells().CellCount(), 1);
  EXPECT_EQ(Texts(*plain.Cells().Cells(0)), QStringList{QStringLiteral("a")});
}

// Each block sets up one way for a text to leave its cell or to be kept in it. An extent of 0
// stands for no spill on that side; any other value is the position where the text is cut.
TEST(SpreadSheetReportLink, LongTextsSpillOverEmptyNeighboursAndMayAddColumns)
{
  const QString text = QStringLiteral("a text much wider than its column");  // 33 characters, 231 pixels
  {
    SCOPED_TRACE("stopped by a text");
    TReportFixture f;
    f.Sheet().CreateCell(0, 0)->SetAsString(text);
    f.Sheet().CreateCell(0, 2)->SetAsString(QStringLiteral("x"));
    ThxReportCells& cells = f.Build();
    const ThxReportCell& row = *cells.Cells().Cells(0);
    ThxReportCellSSString* a = StringItem(row, 1);
    ThxReportCellSSString* b = StringItem(row, 2);
    ThxReportCellSSString* c = StringItem(row, 3);
    // B1 is empty and lets the text through. C1 has a text of its own, so the spill stops at its
    // left edge although the 231 pixels might need more room.
    EXPECT_EQ(a->TextExtentRight, c->BoundsRect.Left);
    // The edge between A1 and B1 belongs to both items. Both have to be without it, or a line
    // would cut through the text.
    EXPECT_FALSE(a->CellSides.Contains(bRight));
    EXPECT_FALSE(b->CellSides.Contains(bLeft));
    EXPECT_EQ(b->TextExtentRight, 0);
    // The corner plus A, B and C. A text that is stopped inside the used range gives no reason to
    // add columns.
    EXPECT_EQ(HeadingTexts(cells).size(), 4);  // no columns added
  }
  {
    SCOPED_TRACE("extra columns skip hidden ones");
    TReportFixture f;
    f.Sheet().CreateCell(0, 0)->SetAsString(text);
    // Column B is hidden, so the columns added for the spill have to go on with C and D.
    f.Sheet().Columns().CreateItem(1)->SetVisible(false);
    ThxReportCells& cells = f.Build();
    const QStringList headings = HeadingTexts(cells);
    // Guards the indexes below: the corner, A and at least two added columns must be there.
    ASSERT_GE(headings.size(), 4);
    EXPECT_EQ(headings[1], QStringLiteral("A"));
    EXPECT_EQ(headings[2], QStringLiteral("C"));
    EXPECT_EQ(headings[3], QStringLiteral("D"));
    const ThxReportCell& row = *cells.Cells().Cells(0);
    // An added column is added to the rows too, so the items of a row and the headings stay in
    // step.
    EXPECT_EQ(row.DataItemCount(), headings.size());
    // C lies outside the used range and is there for the spilled text alone, which is what the
    // flag marks.
    EXPECT_TRUE(StringItem(row, 2)->IsVirtual);
    // The row's own rectangle has to grow with the added columns; otherwise its last items would
    // lie outside it.
    EXPECT_EQ(row.BoundsRect.Right, StringItem(row, row.DataItemCount() - 1)->BoundsRect.Right);
    // The text ends at A's left + width + 6.
    EXPECT_EQ(StringItem(row, 1)->TextExtentRight, 50 + 7 * text.size() + 6);
  }
  {
    SCOPED_TRACE("a print area adds none and clips 2 pixels past it");
    TReportFixture f;
    f.Sheet().CreateCell(0, 0)->SetAsString(text);
    // Columns 0 to 1 of row 0, which is A1:B1. The area fixes the columns, so the text is cut
    // instead of widening the report.
    f.Link.SetPrintArea(TRect(0, 0, 1, 0));
    ThxReportCells& cells = f.Build();
    EXPECT_EQ(HeadingTexts(cells), (QStringList{"", "A", "B"}));
    const ThxReportCell& row = *cells.Cells().Cells(0);
    EXPECT_EQ(StringItem(row, 1)->TextExtentRight, StringItem(row, 2)->BoundsRect.Right + 2);
  }
  {
    SCOPED_TRACE("right-aligned text spills left");
    TReportFixture f;
    // The text is 20 characters, 140 units wide, and stands at the right of D1, with A1 to C1
    // empty before it.
    f.Sheet().CreateCell(0, 3)->SetAsString(QStringLiteral("a right-aligned text"));
    f.Sheet().GetCell(0, 3)->Style().SetAlignHorz(ssahRight);
    ThxReportCells& cells = f.Build();
    const ThxReportCell& row = *cells.Cells().Cells(0);
    ThxReportCellSSString* d = StringItem(row, 4);
    EXPECT_EQ(d->TextAlignX, taRight);
    // Above 0 shows that a spill was recorded at all, and below the cell's own left edge shows
    // that it goes over C1.
    EXPECT_GT(d->TextExtentLeft, 0);
    EXPECT_LT(d->TextExtentLeft, d->BoundsRect.Left);
    EXPECT_FALSE(d->CellSides.Contains(bLeft));
  }
  {
    SCOPED_TRACE("a number too wide prints as \"#\" in its own cell");
    TReportFixture f;
    // With five decimals this number takes 13 + 1 + 5 = 19 characters, 133 units, more than the
    // column has.
    f.Sheet().CreateCell(0, 3)->SetAsFloat(1234567890123.0);
    f.Sheet().GetCell(0, 3)->Style().DataFormat().SetFormatCode(QStringLiteral("0.00000"));
    ThxReportCells& cells = f.Build();
    const ThxReportCell& row = *cells.Cells().Cells(0);
    ThxReportCellSSString* d = StringItem(row, 4);
    EXPECT_EQ(d->TextAlignX, taRight);
    // The neighbours are empty, so a text would spill here. A number must not, since a cut number
    // could be read as another one.
    EXPECT_EQ(d->TextExtentLeft, 0);
    EXPECT_FALSE(d->Text.isEmpty());
    // The size is compared with the count of the sign, so a single digit left in the text fails
    // the check.
    EXPECT_EQ(d->Text.count(QLatin1Char('#')), d->Text.size()) << d->Text.toStdString();
    // The row of signs must itself fit the text part of the cell at 7 units a sign.
    EXPECT_LE(7 * d->Text.size(), d->GetTextRect(d->BoundsRect).Width());
  }
}

// Covers what a merged area and a border do to the cells around them: the area is printed from an
// overlay, and a border set on one cell shows up on its neighbour as well.
TEST(SpreadSheetReportLink, MergedTextPrintsOnceAndBordersAreBorrowed)
{
  TReportFixture f;
  // Grid lines are turned on because the defaults show headings only. With them on, a missing side
  // inside the area is the doing of the merge.
  f.Link.SetOptionsView({ssovRowAndColumnHeadings, ssovGridLines});
  f.Sheet().CreateCell(0, 0)->SetAsString(QStringLiteral("merged"));
  // Merges columns 0 to 1 and rows 0 to 1, which is A1:B2.
  f.Sheet().MergedCells().Add(TRect(0, 0, 1, 1));
  f.Sheet().CreateCell(3, 0)->Style().Borders(bBottom).SetStyle(sscbsDotted);
  // A text in A6 keeps row 5 inside the printed part, so that A5 has an item that can borrow the
  // border of A4.
  f.Sheet().CreateCell(5, 0)->SetAsString(QStringLiteral("end"));
  ThxReportCells& cells = f.Build();
  // The merged area lives in one overlay host with one cell in it, apart from the body rows, since
  // a body item cannot reach over several rows.
  ASSERT_EQ(cells.OverlayCount(), 1);
  const ThxReportCell& host = *cells.Overlays(0);
  ASSERT_EQ(host.CellCount(), 1);
  const ThxReportCell& area = *host.Cells(0);
  // The area spans columns A:B and rows 1:2 of the body (the heading row repeats in the header).
  EXPECT_EQ(area.BoundsRect, TRect(50, 0, 50 + 2 * f.Sheet().Columns().DefaultSize(), 2 * f.Sheet().Rows().DefaultSize()));
  ASSERT_EQ(area.DataItemCount(), 1);
  EXPECT_EQ(static_cast<ThxReportCellString*>(area.DataItems(0))->Text, QStringLiteral("merged"));
  // The overlay's item brings no sides of its own. The lines around the area are those of the
  // cells beneath it, such as the top side of A1 checked below.
  EXPECT_TRUE(area.DataItems(0)->CellSides.Empty());
  const ThxReportCell& row1 = *cells.Cells().Cells(0);
  // The text has moved to the overlay. Were it left here as well, it would print twice.
  EXPECT_TRUE(StringItem(row1, 1)->Text.isEmpty());
  EXPECT_TRUE(StringItem(row1, 1)->IsMerged);
  // Inside the area no grid lines: A1 has no right and bottom side.
  EXPECT_FALSE(StringItem(row1, 1)->CellSides.Contains(bRight));
  EXPECT_FALSE(StringItem(row1, 1)->CellSides.Contains(bBottom));
  EXPECT_TRUE(StringItem(row1, 1)->CellSides.Contains(bTop));
  // A4's dotted bottom border is also A5's top.
  const ThxReportCell& row4 = *cells.Cells().Cells(3);
  const ThxReportCell& row5 = *cells.Cells().Cells(4);
  // The pattern is one shared object, so comparing pointers is enough. Both neighbours carry it
  // for the one edge they share, so the edge looks the same whichever of them draws it.
  EXPECT_EQ(StringItem(row4, 1)->Borders[bBottom].Pattern, ThxPSDottedEdgePattern::Instance());
  EXPECT_EQ(StringItem(row5, 1)->Borders[bTop].Pattern, ThxPSDottedEdgePattern::Instance());
  // No colour was set on the border, so the borrowed side has the window text colour.
  EXPECT_EQ(StringItem(row5, 1)->Borders[bTop].Color, clWindowText);
}

// Sets three cells with different styles and follows each setting into the item that prints it.
TEST(SpreadSheetReportLink, FillsColoursAndAlignmentsComeFromTheStyles)
{
  TReportFixture f;
  ThxSpreadSheetCell* a = f.Sheet().CreateCell(0, 0);
  a->SetAsFloat(5);
  // A background colour alone, with no fill style chosen, already gives a solid fill, as the
  // opaque item below shows.
  a->Style().Brush().SetBackgroundColor(hxRGB(255, 255, 0));
  ThxSpreadSheetCell* b = f.Sheet().CreateCell(0, 1);
  b->SetAsString(QStringLiteral("t"));
  // Under a pattern the two colours change places: the item's Color is the foreground colour of
  // the pattern, and the background goes to ContentBkColor.
  b->Style().Brush().SetStyle(sscfsGray50);
  b->Style().Brush().SetForegroundColor(hxRGB(255, 0, 0));
  b->Style().SetAlignHorz(ssahCenter);
  b->Style().Font().SetColor(hxRGB(0, 0, 255));
  // Centred across the selection prints centred.
  ThxSpreadSheetCell* c = f.Sheet().CreateCell(0, 2);
  c->SetAsString(QStringLiteral("across"));
  c->Style().SetAlignHorz(ssahCenterContinuous);
  ThxReportCells& cells = f.Build();
  const ThxReportCell& row = *cells.Cells().Cells(0);
  EXPECT_EQ(StringItem(row, 1)->Color, hxRGB(255, 255, 0));
  EXPECT_FALSE(StringItem(row, 1)->Transparent);
  EXPECT_EQ(StringItem(row, 1)->TextAlignX, taRight);  // a number under General alignment
  EXPECT_EQ(StringItem(row, 2)->Color, hxRGB(255, 0, 0));
  // The cell sets no background colour, so the pattern lies on the window colour.
  EXPECT_EQ(StringItem(row, 2)->ContentBkColor, clWindow);
  EXPECT_EQ(StringItem(row, 2)->ContentPattern, ThxPSGray50FillPattern::Instance());
  EXPECT_FALSE(StringItem(row, 2)->Transparent);
  EXPECT_EQ(StringItem(row, 2)->TextAlignX, taCenterX);
  EXPECT_EQ(StringItem(row, 2)->Font().Color, hxRGB(0, 0, 255));
  EXPECT_EQ(StringItem(row, 3)->TextAlignX, taCenterX);
  // The two cells use two fonts of the pool besides the link's and the headings' fonts.
  EXPECT_NE(StringItem(row, 1)->FontIndex, StringItem(row, 2)->FontIndex);
}

// Goes through the values SetPrintArea accepts and corrects, then through what resets the area and
// what carries it along.
TEST(SpreadSheetReportLink, PrintAreaRulesAndDefaults)
{
  TReportFixture f;
  // Negative values are raised to 0, so this is an area of one cell, A1, and counts as existing.
  f.Link.SetPrintArea(TRect(-5, -5, -5, -5));
  EXPECT_EQ(f.Link.PrintArea(), TRect(0, 0, 0, 0));
  EXPECT_TRUE(f.Link.PrintAreaExists());
  // A right or bottom before the left or top is raised to it: right 1 becomes 3 and bottom 2
  // becomes 4, which leaves the one cell D5.
  f.Link.SetPrintArea(TRect(3, 4, 1, 2));
  EXPECT_EQ(f.Link.PrintArea(), TRect(3, 4, 3, 4));
  // Four times -1 is the one negative rectangle that is not corrected. It stands for no area at
  // all.
  f.Link.SetPrintArea(TRect(-1, -1, -1, -1));
  EXPECT_FALSE(f.Link.PrintAreaExists());
  f.Link.SetPrintArea(TRect(1, 1, 2, 2));
  f.Link.ClearPrintArea();
  EXPECT_FALSE(f.Link.PrintAreaExists());

  // Suppressing the source formats also switches the draw mode to strict. The two must change
  // together, and the defaults below bring back both.
  f.Link.SetOptionsView({ssovSuppressSourceFormats, ssovGridLines});
  EXPECT_EQ(f.Link.DrawMode, gdmStrict);
  f.Link.SetPrintArea(TRect(1, 1, 2, 2));
  // Restores three things at once: the headings as the only option, no print area, and the draw
  // mode that borrows from the source.
  f.Link.RestoreDefaults();
  EXPECT_EQ(f.Link.OptionsView(), ThxPSSpreadSheetReportLinkOptionsView{ssovRowAndColumnHeadings});
  EXPECT_FALSE(f.Link.PrintAreaExists());
  EXPECT_EQ(f.Link.DrawMode, gdmBorrowSource);

  // A new component drops the print area; the settings keep the options but never the area.
  f.Link.SetPrintArea(TRect(1, 1, 2, 2));
  f.Link.SetSpreadSheet(f.SpreadSheet.get(), QStringLiteral("hxSpreadSheet1"));
  EXPECT_FALSE(f.Link.PrintAreaExists());
  // The area is set once more, so that its absence from the copy read below comes from the
  // settings and not from the call above.
  f.Link.SetPrintArea(TRect(1, 1, 2, 2));
  f.Link.SetOptionsView({ssovGridLines, ssovSuppressSourceFormats});
  ThxPSPropertyWriter writer;
  f.Link.WriteProperties(writer);
  // The copy has no spreadsheet connected. Reading the settings does not need one, and the draw
  // mode follows from the options read.
  ThxSpreadSheetReportLnk copy;
  copy.ReadProperties(ThxPSPropertyReader(writer));
  EXPECT_EQ(copy.OptionsView(), (ThxPSSpreadSheetReportLinkOptionsView{ssovGridLines, ssovSuppressSourceFormats}));
  EXPECT_EQ(copy.DrawMode, gdmStrict);
  EXPECT_FALSE(copy.PrintAreaExists());
  // Assign differs from the written settings here: it does carry the print area over.
  ThxSpreadSheetReportLnk assigned;
  assigned.Assign(f.Link);
  EXPECT_EQ(assigned.PrintArea(), TRect(1, 1, 2, 2));
  EXPECT_EQ(assigned.OptionsView(), f.Link.OptionsView());
}

// Only two cells are filled, but the printed part is the rectangle around them, and that is what
// the limit is about.
TEST(SpreadSheetReportLink, RefusesAPrintedPartTooLargeToBuild)
{
  TReportFixture f;
  f.Sheet().CreateCell(0, 0)->SetAsString(QStringLiteral("first"));
  // The last cell of the sheet stretches the used range to 16,384 columns by 1,048,576 rows, over
  // 17 thousand million cells. The build has to refuse this before it starts making items.
  f.Sheet().CreateCell(hxSpreadSheetMaxRowIndex, hxSpreadSheetMaxColumnIndex)->SetAsString(QStringLiteral("last"));
  // The exception is caught by hand because its message is checked too: it must name the size and
  // point to the print area as the way out.
  try {
    f.Link.RebuildReport();
    // FAIL leaves the test by returning, so the lines below run only after a refusal.
    FAIL() << "no refusal";
  } catch (const EhxException& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("16,384 columns and 1,048,576 rows"))) << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains(QStringLiteral("print area"))) << e.Message().toStdString();
  }
  // A refused build leaves no cells behind, not even part of them.
  EXPECT_EQ(f.Link.ReportCells(), nullptr);
  // A print area makes it printable.
  f.Link.SetPrintArea(TRect(0, 0, 3, 3));
  // The same link builds normally afterwards, so the refusal left nothing in the way.
  ThxReportCells& cells = f.Build();
  EXPECT_EQ(RowHeadings(cells), (QStringList{"1", "2", "3", "4"}));
}

// Checks single pixels of the painted page. With the report starting at (96, 96), the heading
// column is 50 wide and the heading row 22 high, so the body starts at (146, 118).
TEST(SpreadSheetReportLink, FirstPagePaintsHeadingsFillsAndSpilledText)
{
  TReportFixture f;
  // 23 characters, 161 units, so the text has to run on from A1 into B1.
  f.Sheet().CreateCell(0, 0)->SetAsString(QStringLiteral("a long text that spills"));
  ThxSpreadSheetCell* filled = f.Sheet().CreateCell(2, 1);
  filled->Style().Brush().SetBackgroundColor(hxRGB(255, 0, 0));
  filled->Style().Borders(bBottom).SetStyle(sscbsThick);
  f.Link.PrinterPage().MarginLeft = f.Link.PrinterPage().MarginTop = 1000;  // the report starts at (96, 96)
  f.Link.RebuildReport();
  const QImage page = PaintFirstPage(f);
  const int width = f.Sheet().Columns().DefaultSize(), height = f.Sheet().Rows().DefaultSize();
  // The middle of the corner heading: half of its width of 50 and half of its height of 22.
  const QRgb face = page.pixel(96 + 25, 96 + 11);
  EXPECT_NE(face, qRgb(255, 255, 255));  // the corner heading is filled
  // The heading column's box of the last row (3) is closed at its bottom.
  const int lastBottom = 96 + 22 + 3 * height;
  EXPECT_NE(page.pixel(96 + 25, lastBottom), qRgb(255, 255, 255));
  // Two pixels further down the paper is white again, so the report ends with this line.
  EXPECT_EQ(page.pixel(96 + 25, lastBottom + 2), qRgb(255, 255, 255));
  // B3 is red with a thick black bottom border (three lines: one above the edge, two below).
  const int b3Left = 96 + 50 + width, b3Top = 96 + 22 + 2 * height;
  EXPECT_EQ(page.pixel(b3Left + width / 2, b3Top + height / 2), qRgb(255, 0, 0));
  // One pixel below the cell's edge lies in the lower part of the thick border, which is outside
  // the red fill.
  EXPECT_EQ(page.pixel(b3Left + width / 2, b3Top + height + 1), qRgb(0, 0, 0));
  // A1's text goes on across B1, whose grid line is not there.
  bool dark = false;
  // The search starts 2 pixels inside B1 and stops before its right edge, so lines on the edges of
  // the cell cannot pass for text.
  for (int x = 96 + 50 + width + 2; x < 96 + 50 + 2 * width; ++x)
    for (int y = 96 + 22; y < 96 + 22 + height; ++y) dark = dark || qGray(page.pixel(x, y)) < 128;
  EXPECT_TRUE(dark);
}


// Builds the same sheet with and without automatic heights. Beside the height itself, it checks
// that the rows below and the merged overlay move down with the grown row.
TEST(SpreadSheetReportLink, RowAutoHeightGrowsRowsToTheirWrappedTexts)
{
  TReportFixture f;
  // Four words of 28 pixels: one a line in a column of 64 (60 for the text), lines of 15.
  f.Sheet().Columns().CreateItem(0)->SetSize(64);
  // Two words with their space are 9 characters, 63 units, which is more than the 60 there are. So
  // each word gets a line: 4 x 15 = 60, and 2 more make the height of 62 expected below.
  ThxSpreadSheetCell* wrapped = f.Sheet().CreateCell(0, 0);
  wrapped->SetAsString(QStringLiteral("aaaa bbbb cccc dddd"));
  wrapped->Style().SetWordWrap(true);
  f.Sheet().CreateCell(1, 0)->SetAsString(QStringLiteral("x"));
  f.Sheet().CreateCell(1, 1)->Style().Brush().SetBackgroundColor(hxRGB(255, 0, 0));
  // Merges C2:D2, one row high. Its fill comes from C2, the first cell of the area.
  f.Sheet().MergedCells().Add(TRect(2, 1, 3, 1));
  f.Sheet().CreateCell(1, 2)->Style().Brush().SetBackgroundColor(hxRGB(0, 0, 255));
  f.Link.PrinterPage().MarginLeft = f.Link.PrinterPage().MarginTop = 1000;  // the report starts at (96, 96)
  const int width = f.Sheet().Columns().DefaultSize(), height = f.Sheet().Rows().DefaultSize();
  // Without automatic height the first row has the sheet's default height, however much text it
  // holds.
  const struct {
    bool AutoHeight;
    int FirstRowHeight;
  } cases[] = {{false, height}, {true, 4 * 15 + 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.AutoHeight);
    // The switch is read while building, so it is set before Build on the same link.
    f.Link.RowAutoHeight = c.AutoHeight;
    ThxReportCells& cells = f.Build();
    EXPECT_EQ(cells.Cells().Cells(0)->BoundsRect.Height(), c.FirstRowHeight);
    EXPECT_EQ(cells.Cells().Cells(1)->BoundsRect.Height(), height);  // one short line keeps the sheet's height
    const QImage page = PaintFirstPage(f);
    // Row 2 starts below the first row as it was built: its red cell and its blue merged area.
    const int row1Top = 96 + 22, row2Top = row1Top + c.FirstRowHeight;
    // The left edge of column B: the margin of 96, the heading column of 50 and column A with its
    // own width of 64.
    const int b = 96 + 50 + 64;
    EXPECT_EQ(page.pixel(b + width / 2, row2Top + height / 2), qRgb(255, 0, 0));
    // C starts one default width after B and D two, so this point is on the line between them, in
    // the middle of the merged area.
    EXPECT_EQ(page.pixel(b + 2 * width, row2Top + height / 2), qRgb(0, 0, 255));
    // Just above row 2 the paper is still white, so the red fill has not stayed at the place it
    // would have without the growth.
    EXPECT_EQ(page.pixel(b + width / 2, row2Top - 3), qRgb(255, 255, 255));
    if (!c.AutoHeight) continue;
    // The last line ("dddd") prints in the grown row.
    bool dark = false;
    // Covers the last line of 15 in the first row, kept clear of the row's edge and of the sides
    // of column A.
    for (int y = row2Top - 15; y < row2Top - 1; ++y)
      for (int x = 96 + 50 + 2; x < 96 + 50 + 64 - 2; ++x) dark = dark || qGray(page.pixel(x, y)) < 128;
    EXPECT_TRUE(dark);
  }
}

// Fills two workbooks alike and builds one report whole and one with rows made on demand. Every
// page must then paint the same, while the second report holds only the rows of about one page.
TEST(SpreadSheetReportLink, LargeReportsMakeThePagesRowsWhenPaintedAndPaintTheSamePages)
{
  TReportFixture whole, onDemand;
  for (TReportFixture* f : {&whole, &onDemand}) {
    f->Link.SetOptionsView({ssovRowAndColumnHeadings, ssovGridLines});
    for (int r = 0; r < 150; ++r) {
      f->Sheet().CreateCell(r, 0)->SetAsFloat(r);
      // Every seventh row has a text of 38 characters, 266 units, in B. It runs over the empty C
      // and is stopped by the "d" in D.
      f->Sheet().CreateCell(r, 1)->SetAsString(r % 7 == 0 ? QStringLiteral("a text that spills over its neighbours") : QStringLiteral("b"));
      ThxSpreadSheetCell* cell = f->Sheet().CreateCell(r, 3);
      cell->SetAsString(QStringLiteral("d"));
      // The borders change with the row: even rows get a right one, odd rows a bottom one, thick
      // in every third row and double in the others. So rows next to each other differ in what
      // they lend their neighbours.
      cell->Style().Borders(r % 2 ? bBottom : bRight).SetStyle(r % 3 ? sscbsDouble : sscbsThick);
      if (r % 5 == 0) cell->Style().Brush().SetBackgroundColor(hxRGB(0, 160, 0));
    }
    // The last column's text spills past the used range: extra columns come from a sparse row.
    f->Sheet().CreateCell(90, 4)->SetAsString(QStringLiteral("the widest text of the sheet, far to the right"));
    // Columns 1 to 2 and rows 40 to 44, which is B41:C45, so that an overlay too is painted while
    // rows come and go.
    f->Sheet().MergedCells().Add(TRect(1, 40, 2, 44));
  }
  // With a limit of 0 even this small report makes its rows on demand. The other link keeps the
  // default and builds all of them.
  onDemand.Link.OnDemandItemCount = 0;
  whole.Build();
  ThxReportCells& cells = onDemand.Build();
  // Without these two checks the test could compare two reports made the same way and prove
  // nothing.
  ASSERT_TRUE(cells.MakesRowsOnDemand());
  ASSERT_FALSE(whole.Link.ReportCells()->MakesRowsOnDemand());
  // The widest row is number 91 and has not been made yet, but the columns it adds must already be
  // counted in the width.
  EXPECT_EQ(cells.Width(), whole.Link.ReportCells()->Width());
  ASSERT_EQ(onDemand.Link.PageCount(), whole.Link.PageCount());
  ASSERT_GE(whole.Link.PageCount(), 4);
  // The breaks are positions, so the difference of two neighbours is the height of a page's rows.
  // The tallest page divided by the row height, plus 1, bounds the rows a page can show.
  const std::vector<int>& breaks = whole.Link.RenderInfo().RowBreaks;
  int tallest = 0;
  for (size_t i = 0; i + 1 < breaks.size(); ++i) tallest = std::max(tallest, breaks[i + 1] - breaks[i]);
  const int rowsPerPage = tallest / whole.Sheet().Rows().DefaultSize() + 1;
  // Pages out of order: rows are made again after being let go.
  std::vector<int> order;
  // From the last page back to the first, and then the first again: with five pages 4, 3, 2, 1, 0,
  // 0. Going backwards makes sure that no page finds its rows ready because the page before it was
  // just painted.
  for (int p = onDemand.Link.PageCount() - 1; p >= 0; --p) order.push_back(p);
  order.push_back(0);
  for (int page : order) {
    SCOPED_TRACE(page);
    EXPECT_TRUE(hxTestRenderPage(onDemand.Link, page) == hxTestRenderPage(whole.Link, page));
    int made = 0;
    // A row that is not made is still counted by CellCount but has no items, so rows with items
    // are the ones held at the moment.
    for (int i = 0; i < cells.Cells().CellCount(); ++i) made += cells.Cells().Cells(i)->DataItemCount() > 0;
    // Two rows of slack on top of the page's own. If painted rows were not let go again, the count
    // would grow from page to page and pass this bound.
    EXPECT_LE(made, rowsPerPage + 2);
  }
  // Asked for all of them, the report holds every row like one made whole.
  cells.NeedAllRows();
  // Row 91 holds the widest text and fills the added columns, so it is the row where a difference
  // would show most easily.
  EXPECT_EQ(Texts(*cells.Cells().Cells(90)), Texts(*whole.Link.ReportCells()->Cells().Cells(90)));
}

// Gives three columns the same values and each column its own rule, then checks the texts of the
// items and the pixels of the page.
TEST(SpreadSheetReportLink, ConditionalFormatsPrintTheirStylesBarsAndIcons)
{
  TReportFixture f;
  // Fills B2:D4; each of the three columns reads 0, 50, 100 from top to bottom.
  for (int r = 0; r < 3; ++r)
    for (int c = 1; c <= 3; ++c) f.Sheet().CreateCell(r + 1, c)->SetAsInteger(r * 50);
  ThxSpreadSheetConditionalFormatting& formats = f.Sheet().ConditionalFormatting();
  auto* bar = formats.Add<ThxSpreadSheetConditionalFormattingRuleDataBar>(QStringLiteral("B2:B4"));
  bar->Style().SetFillMode(dbfmSolid);
  bar->Style().SetPositiveBarColor(hxRGB(120, 200, 255));
  // The bar hides the number, so the item in B must end up with an empty text although the cell
  // has a value.
  bar->SetShowValue(false);
  formats.Add<ThxSpreadSheetConditionalFormattingRuleIconSet>(QStringLiteral("C2:C4"));
  auto* high = formats.Add<ThxSpreadSheetConditionalFormattingRuleCellIs>(QStringLiteral("D2:D4"));
  // Greater than 60 is met by the 100 in D4 only. The 50 in D3 is the check from the other side.
  high->SetComparisonOperator(cicoGreaterThan);
  high->SetExpression(QStringLiteral("60"));
  high->Style().Brush().SetBackgroundColor(hxRGB(255, 0, 0));
  f.Link.PrinterPage().MarginLeft = f.Link.PrinterPage().MarginTop = 1000;  // the report starts at (96, 96)
  ThxReportCells& cells = f.Build();
  // Row 4 (values 100): the bar's item has no text, the icon's keeps its value.
  const ThxReportCell& last = *cells.Cells().Cells(3);
  // Leaves out the row's heading and the empty column A, so the three texts are those of B4, C4
  // and D4.
  EXPECT_EQ(Texts(last).mid(2, 3), (QStringList{"", "100", "100"}));
  const QImage page = hxTestRenderPage(f.Link, 0);
  const int width = f.Sheet().Columns().DefaultSize(), height = f.Sheet().Rows().DefaultSize();
  // Turns a row and a column of the sheet, both from 0, into a rectangle on the page. It counts in
  // default sizes, so it holds only while no row or column of the sheet is resized or hidden.
  auto cell = [&](int ARow, int ACol) { return TRect::FromSize(96 + 50 + ACol * width, 96 + 22 + ARow * height, width, height); };
  // Picks a pixel at a share of the cell's width, halfway down. A share of 0.2 in column D stays
  // clear of the right-aligned number.
  auto at = [&](const TRect& R, double AX) { return page.pixel(R.Left + int(R.Width() * AX), R.Top + R.Height() / 2); };
  EXPECT_EQ(at(cell(3, 1), 0.75), qRgb(120, 200, 255));  // a full bar
  EXPECT_EQ(at(cell(2, 1), 0.25), qRgb(120, 200, 255));  // half a bar
  // The value 50 in the range 0 to 100 fills half the cell: a quarter of the way in is bar, three
  // quarters is paper.
  EXPECT_EQ(at(cell(2, 1), 0.75), qRgb(255, 255, 255));
  EXPECT_EQ(at(cell(3, 3), 0.2), qRgb(255, 0, 0));       // 100 > 60
  EXPECT_EQ(at(cell(1, 3), 0.2), qRgb(255, 255, 255));   // 50 is not
  // The icon stands at the start of the cell: green for the top value, red for the lowest.
  auto count = [&](const TRect& R, auto ATest) {
    // Counts in the first 20 pixels of the cell only, where the icon stands, so the number at the
    // other end is not counted.
    int n = 0;
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Left + 20; ++x) n += ATest(page.pixel(x, y));
    return n;
  };
  // The limits are wide because an icon has shades and soft edges rather than one flat colour.
  auto green = [](QRgb P) { return qGreen(P) > 120 && qRed(P) < 110 && qBlue(P) < 110; };
  auto red = [](QRgb P) { return qRed(P) > 170 && qGreen(P) < 90 && qBlue(P) < 90; };
  EXPECT_GT(count(cell(3, 2), green), 30);
  EXPECT_GT(count(cell(1, 2), red), 20);
  // The counter-check in a cell without an icon. The bar's own colour does not count as green,
  // since its blue of 255 is over the limit.
  EXPECT_EQ(count(cell(3, 1), green), 0);
}

// Puts a text with two fonts in one cell and looks for the colour of each run where its characters
// should stand.
TEST(SpreadSheetReportLink, RichTextPrintsWithItsRuns)
{
  TReportFixture f;
  auto rich = std::make_unique<ThxSpreadSheetFormattedSharedString>(QStringLiteral("Red plain"));
  // The run's font starts as a copy of the default font, so that the changes below do not touch
  // the font the other cells use.
  auto font = f.SpreadSheet->CellStyles().Fonts().DefaultFont()->Clone();
  font->SetColor(hxRGB(255, 0, 0));
  font->SetStyle(TFontStyles{fsBold});
  // Runs start at characters counted from 1. This one covers "Red", and the next takes over at
  // character 4, the space, with the default font.
  rich->Runs().Add(1, f.SpreadSheet->CellStyles().Fonts().AddFont(std::move(font)).Get());
  rich->Runs().Add(4, f.SpreadSheet->CellStyles().Fonts().DefaultFont());
  // The cell gets the string as the table holds it, so the runs must be complete before the string
  // is moved in.
  f.Sheet().CreateCell(0, 0)->SetAsSharedString(f.SpreadSheet->StringTable().Add(std::move(rich)).Get());
  f.Link.PrinterPage().MarginLeft = f.Link.PrinterPage().MarginTop = 1000;  // the report starts at (96, 96)
  f.Build();
  const QImage page = hxTestRenderPage(f.Link, 0);
  // A1 starts after the 50-unit heading column: "Red " in red bold, then "plain" in the cell's colour.
  auto count = [&](int ALeft, int ARight, auto ATest) {
    // Both ends are counted from the left edge of A1. "Red " takes 4 x 7 = 28 units, so 2 to 26
    // lies in the red run and 32 to 64 in the plain one; the gap between leaves out the place
    // where they meet.
    int n = 0;
    for (int y = 96 + 22; y < 96 + 22 + f.Sheet().Rows().DefaultSize(); ++y)
      for (int x = 96 + 50 + ALeft; x < 96 + 50 + ARight; ++x) n += ATest(page.pixel(x, y));
    return n;
  };
  // The two tests shut each other out: red needs a red part above 150, dark one below it.
  auto red = [](QRgb P) { return qRed(P) > 150 && qGreen(P) < 100 && qBlue(P) < 100; };
  auto dark = [](QRgb P) { return qGray(P) < 100 && qRed(P) < 150; };
  EXPECT_GT(count(2, 26, red), 10);
  EXPECT_EQ(count(32, 64, red), 0);
  EXPECT_GT(count(32, 64, dark), 10);
}

// Checks that a run belongs to its characters and not to a line: the red must end with the first
// line and the second must be plain all through.
TEST(SpreadSheetReportLink, RichTextRunsGoOnAcrossLines)
{
  // "Red " in red bold, then "plain" in the cell's colour, in a wrapped cell: on a second line before
  // the word that does not fit or after a line break, as the screen lays it out.
  struct TCase {
    const char* Name;
    QString Text;
    int Width;
  };
  const TCase cases[] = {
    // 46 units of text width: "Red " (28) fits, "Red plain" (63) does not.
    {"wrapped before the word that does not fit", QStringLiteral("Red plain"), 50},
    {"a line break", QStringLiteral("Red\nplain"), 100},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TReportFixture f;
    auto rich = std::make_unique<ThxSpreadSheetFormattedSharedString>(c.Text);
    auto font = f.SpreadSheet->CellStyles().Fonts().DefaultFont()->Clone();
    font->SetColor(hxRGB(255, 0, 0));
    font->SetStyle(TFontStyles{fsBold});
    rich->Runs().Add(1, f.SpreadSheet->CellStyles().Fonts().AddFont(std::move(font)).Get());
    rich->Runs().Add(4, f.SpreadSheet->CellStyles().Fonts().DefaultFont());
    ThxSpreadSheetCell* cell = f.Sheet().CreateCell(0, 0);
    cell->SetAsSharedString(f.SpreadSheet->StringTable().Add(std::move(rich)).Get());
    cell->Style().SetWordWrap(true);
    f.Sheet().Columns().CreateItem(0)->SetSize(c.Width);
    // A height of 40 has room for two lines of 15, so neither line is cut.
    f.Sheet().Rows().CreateItem(0)->SetSize(40);
    f.Link.PrinterPage().MarginLeft = f.Link.PrinterPage().MarginTop = 1000;  // the report starts at (96, 96)
    f.Build();
    const QImage page = hxTestRenderPage(f.Link, 0);
    // The starting values are such that the first pixel found replaces them. Left unchanged they
    // would meet the last check by themselves, which is why both counts are checked before it.
    int lastRed = -1, firstDark = 1 << 30, reds = 0, darks = 0;
    // Stays one pixel inside the cell, so that lines on its edges are not taken for text.
    for (int y = 96 + 22 + 1; y < 96 + 22 + 40; ++y)
      for (int x = 96 + 50 + 1; x < 96 + 50 + c.Width - 1; ++x) {
        const QRgb p = page.pixel(x, y);
        if (qRed(p) > 150 && qGreen(p) < 100 && qBlue(p) < 100) {
          ++reds;
          lastRed = std::max(lastRed, y);
        } else if (qGray(p) < 100 && std::abs(qRed(p) - qGreen(p)) < 40) {
          // Pixels get here when they are dark and their red and green lie close together, which
          // keeps the soft edges of the red letters out.
          ++darks;
          firstDark = std::min(firstDark, y);
        }
      }
    EXPECT_GT(reds, 10);
    EXPECT_GT(darks, 10);
    // Every red pixel lies above the plain line.
    EXPECT_LT(lastRed, firstDark);
  }
}

// Exports one picture under several settings and looks into the bytes of the PDF: where the
// picture is shown as it is, the JPEG file of the workbook must be in there unchanged.
TEST(SpreadSheetReportLink, JPEGPicturesGoIntoThePDFAsTheirFiles)
{
  QImage pixels(40, 20, QImage::Format_RGB32);
  // The colours change from pixel to pixel without running over: 39 x 6 = 234 and 19 x 12 = 228.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) pixels.setPixel(x, y, qRgb(x * 6, y * 12, 128));
  // Encodes the same pixels in memory. The array stays empty when Qt has no writer for the format,
  // which is tested below before anything depends on it.
  auto encoded = [&](const char* AFormat) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pixels.save(&buffer, AFormat, 80);
    return bytes;
  };
  const QByteArray jpeg = encoded("JPG"), png = encoded("PNG");
  if (jpeg.isEmpty()) HX_SKIP_MISSING("Qt cannot write JPEG files here");
  // Pictures print as their pixels scaled to the bounds (the program paints them through the view).
  hxSetSpreadSheetReportContainerImage([](ThxSpreadSheetContainer& AContainer, const TRect& ABounds) {
    // Containers other than pictures give an empty image, which stands for nothing to print.
    auto* picture = dynamic_cast<ThxSpreadSheetPictureContainer*>(&AContainer);
    return picture ? picture->Picture().Image().scaled(ABounds.Width(), ABounds.Height()) : QImage();
  });
  struct TCase {
    const char* Name;
    QByteArray Data;
    const char* Type;
    // Changes the picture, the options or neither. It is null where the picture is exported as
    // placed.
    std::function<void(ThxSpreadSheetPictureContainer&, ThxPSPDFExportOptions&)> Change;
    // Whether the very bytes of the JPEG file are expected in the PDF. A picture encoded anew is a
    // JPEG too, but has other bytes.
    bool AsJPEG;
  };
  const std::vector<TCase> cases = {
    {"a JPEG picture", jpeg, "jpeg", nullptr, true},
    {"JPEG compression off", jpeg, "jpeg", [](auto&, ThxPSPDFExportOptions& AOptions) { AOptions.UseJPEGCompression = false; }, false},
    {"a flipped picture is not the file", jpeg, "jpeg", [](ThxSpreadSheetPictureContainer& APicture, auto&) {
       APicture.Transform().SetFlipHorizontally(true);
     }, false},
    {"a picture with a solid outline is the file in a frame", jpeg, "jpeg", [](ThxSpreadSheetPictureContainer& APicture, auto&) {
       APicture.Shape().Pen().Brush().SetStyle(gpbsSolid);
     }, true},
    {"a dashed outline is not the file", jpeg, "jpeg", [](ThxSpreadSheetPictureContainer& APicture, auto&) {
       APicture.Shape().Pen().Brush().SetStyle(gpbsSolid);
       APicture.Shape().Pen().SetStyle(gppsDash);
     }, false},
    {"a PNG picture", png, "png", nullptr, false},
  };
  // An opaque picture shown as it is keeps its own pixels, whatever its file.
  auto ownPixels = [](const TCase& ACase) { return ACase.AsJPEG || ACase.Type == std::string("png"); };
  QTemporaryDir dir;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TReportFixture f;
    // The text in F6 stretches the printed part, so that the picture lies over cells that are
    // printed.
    f.Sheet().CreateCell(5, 5)->SetAsString(QStringLiteral("x"));
    auto* picture = f.Sheet().Containers().Add<ThxSpreadSheetPictureContainer>();
    picture->Picture().SetImageHandle(f.SpreadSheet->SharedImages().Add(c.Data, QString::fromLatin1(c.Type)).Get());
    picture->SetAnchorType(catAbsolute);
    // The place is 80 x 40, twice the picture's 40 x 20 pixels. So the size of the image in the
    // PDF tells its own pixels from an image painted at the size of the place.
    picture->Calculator().UpdateAnchors(TRect(20, 10, 100, 50));
    // The outline is cleared before Change is called, because two of the cases turn it on again.
    picture->Shape().Pen().Brush().SetStyle(gpbsClear);  // no outline
    ThxPSPDFExportOptions options;
    // Uncompressed streams leave the PDF's content open to the byte searches below.
    options.CompressStreams = false;
    if (c.Change) c.Change(*picture, options);
    // The loop variable refers into the vector, so the distance to its start is the number of the
    // case. This gives every case a file of its own.
    const QString fileName = dir.filePath(QStringLiteral("%1.pdf").arg(&c - cases.data()));
    hxPSPDFExportToFile(f.Link, fileName, options);
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    // One image and no second one as a mask, since the picture covers its place fully.
    EXPECT_EQ(data.count("/Subtype /Image"), 1);
    // With JPEG compression every picture is a JPEG file: the workbook's own where it can be.
    EXPECT_EQ(data.contains("/Filter/DCTDecode"), options.UseJPEGCompression);
    // Searches for the whole file in one piece, so a JPEG encoded a second time does not pass.
    EXPECT_EQ(data.contains(jpeg), c.AsJPEG);
    hxExpectQpdfClean(fileName);
    const ThxToolResult images = hxRunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), fileName});
    // The listing is an extra check, left out where the tool is not installed.
    if (images.Found) {
      // "page num type width height color comp bpc enc ...": the JPEG file keeps its own 40 x 20
      // pixels, and so does the PNG file's picture (encoded here).
      EXPECT_EQ(images.Output.contains(QRegularExpression(QStringLiteral("image\\s+40\\s+20\\s+rgb\\s+3\\s+8\\s+jpeg"))), ownPixels(c))
          << images.Output.toStdString();
    }
  }
  // The function set above holds beyond this test, so it is taken out again for the tests that
  // follow.
  hxSetSpreadSheetReportContainerImage(nullptr);
}

namespace {

// The smallest rectangle around the pixels of AColor; empty when there are none.
QRect ColorBounds(const QImage& AImage, QRgb AColor)
{
  // A null rectangle joined with a pixel becomes that pixel, so the first match needs no case of
  // its own. Only the exact colour counts; blended pixels on an edge stay outside.
  QRect bounds;
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x)
      if (AImage.pixel(x, y) == AColor) bounds |= QRect(x, y, 1, 1);
  return bounds;
}

}  // namespace

// Sends a metafile picture through a saved workbook and into a PDF. Upright it must stay lines and
// text, even when stretched; turned it becomes an image.
TEST(SpreadSheetReportLink, MetaFilePicturesOfAWorkbookFilePrintAsVectorsAndText)
{
  // A red box with a caption, 200 x 100.
  const QByteArray emf = hxTestCaptionedBoxMetaFile(QStringLiteral("Vector caption"));
  // Pictures the link cannot keep as their files print as the program paints them.
  hxSetSpreadSheetReportContainerImage([](ThxSpreadSheetContainer& AContainer, const TRect& ABounds) {
    // Renders the metafile at the size of the place, for the pictures that have to be printed as
    // an image.
    auto* picture = dynamic_cast<ThxSpreadSheetPictureContainer*>(&AContainer);
    return picture ? hxPSRenderMetaFile(picture->Picture().ImageHandle()->Data(), QSize(ABounds.Width(), ABounds.Height())) : QImage();
  });
  struct TCase {
    const char* Name;
    TRect Bounds;
    bool Rotated;
    // The box covers 180 x 80 of the file's 200 x 100. Stretched to 200 x 200, its height doubles
    // to 160 while the width stays.
    QSize RedSize;  // painted on the page
  };
  const std::vector<TCase> cases = {
    {"a picture of its own proportions", TRect(20, 10, 220, 110), false, QSize(180, 80)},
    {"a picture stretched to twice its height", TRect(20, 10, 220, 210), false, QSize(180, 160)},
    {"a turned picture prints as its painted image", TRect(20, 10, 220, 110), true, QSize()},
  };
  QTemporaryDir dir;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString book = dir.filePath(QStringLiteral("emf%1.xlsx").arg(&c - cases.data()));
    {
      // The block saves the workbook and ends it before the file is loaded below, so the test sees
      // the picture as it is read from a file and not as it was set up here.
      std::unique_ptr<ThxCustomSpreadSheet> source = ThxCustomSpreadSheet::Create();
      ThxSpreadSheetTableView& sheet = *source->ActiveSheetAsTable();
      sheet.CreateCell(12, 5)->SetAsString(QStringLiteral("x"));
      auto* picture = sheet.Containers().Add<ThxSpreadSheetPictureContainer>();
      picture->Picture().SetImageHandle(source->SharedImages().Add(emf, QStringLiteral("emf")).Get());
      picture->SetAnchorType(catAbsolute);
      picture->Calculator().UpdateAnchors(c.Bounds);
      picture->Shape().Pen().Brush().SetStyle(gpbsClear);
      // Turned before saving, so the angle too has to come back from the file.
      if (c.Rotated) picture->Transform().SetRotationAngle(90);
      source->SaveToFile(book);
    }
    TReportFixture f;
    f.SpreadSheet->LoadFromFile(book);
    ASSERT_EQ(f.Sheet().Containers().Count(), 1);
    const QString pdf = dir.filePath(QStringLiteral("emf%1.pdf").arg(&c - cases.data()));
    hxPSPDFExportToFile(f.Link, pdf, ThxPSPDFExportOptions());
    hxExpectQpdfClean(pdf);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A turned picture is its painted image, with a soft mask for the corners it leaves free.
    const QByteArray data = file.readAll();
    // A soft mask is an image of its own in the PDF, named by one /SMask entry of the picture. The
    // turned picture gives 2 - 1 = 1, the upright ones 0 - 0 = 0.
    EXPECT_EQ(data.count("/Subtype /Image") - data.count("/SMask "), c.Rotated ? 1 : 0);
    const ThxToolResult text = hxRunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // The caption can be extracted only where it was written as text. In the turned picture it is
    // part of the pixels.
    if (text.Found) EXPECT_EQ(text.Output.contains(QStringLiteral("Vector caption")), !c.Rotated) << text.Output.toStdString();
    const ThxToolResult images = hxRunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    if (images.Found) EXPECT_EQ(images.Output.contains(QStringLiteral(" image ")), c.Rotated) << images.Output.toStdString();
    if (c.Rotated) continue;
    // Printed through the painter canvas: the box at its place and size, the caption's pixels inside.
    const QImage page = PaintFirstPage(f);
    const QRect red = ColorBounds(page, qRgb(255, 0, 0));
    // Three pixels of leeway, because the blended pixels along the edges are not the exact red and
    // fall out of the bounds.
    EXPECT_NEAR(red.width(), c.RedSize.width(), 3);
    EXPECT_NEAR(red.height(), c.RedSize.height(), 3);
    int dark = 0;
    // The last row and column of a QRect belong to it, hence the comparisons with <=.
    for (int y = red.top(); y <= red.bottom(); ++y)
      for (int x = red.left(); x <= red.right(); ++x) dark += qGray(page.pixel(x, y)) < 60;
    EXPECT_GT(dark, 20) << "the caption is drawn over the box";
  }
  hxSetSpreadSheetReportContainerImage(nullptr);
}


// Compressed pages are deflated on other cores while the next are drawn: the file reads as the
// uncompressed one, encrypted or not, with every page.
TEST(SpreadSheetReportLink, CompressedAndEncryptedExportsHoldThePagesOfThePlainOne)
{
  // Every cell has a text of its own made from its row and column, so a page that is lost, doubled
  // or out of place changes the extracted text.
  TReportFixture f;
  for (int row = 0; row < 400; ++row)
    for (int column = 0; column < 3; ++column) f.Sheet().CreateCell(row, column)->SetAsString(QStringLiteral("r%1c%2").arg(row).arg(column));
  QTemporaryDir dir;
  // Exports the one link under a new name. The password is handed over in every case and takes
  // effect only with the security switched on: the plain file is read below without one.
  const auto exportAs = [&](const QString& AName, bool ACompress, bool AEncrypt) {
    ThxPSPDFExportOptions options;
    options.CompressStreams = ACompress;
    options.Security.Enabled = AEncrypt;
    options.Security.UserPassword = QStringLiteral("user");
    const QString fileName = dir.filePath(AName);
    hxPSPDFExportToFile(f.Link, fileName, options);
    return fileName;
  };
  const QString plain = exportAs(QStringLiteral("plain.pdf"), false, false);
  const QString compressed = exportAs(QStringLiteral("compressed.pdf"), true, false);
  const QString encrypted = exportAs(QStringLiteral("encrypted.pdf"), true, true);
  // The report was not built by hand here; the exports did it, so the page count is known only
  // after them.
  EXPECT_GT(f.Link.PageCount(), 3);
  // Shows that the streams were really compressed: three times the size is still below that of the
  // plain file.
  EXPECT_LT(QFileInfo(compressed).size() * 3, QFileInfo(plain).size());
  hxExpectQpdfClean(compressed);
  const ThxToolResult plainText = hxRunTool(QStringLiteral("pdftotext"), {plain, QStringLiteral("-")});
  if (!plainText.Found) HX_SKIP_MISSING("pdftotext is not installed");
  // The last cell of the last row, so the text reaches to the end of the document. It also keeps
  // the comparisons below from passing on empty outputs.
  EXPECT_TRUE(plainText.Output.contains(QStringLiteral("r399c2")));
  EXPECT_EQ(hxRunTool(QStringLiteral("pdftotext"), {compressed, QStringLiteral("-")}).Output, plainText.Output);
  EXPECT_EQ(hxRunTool(QStringLiteral("pdftotext"), {QStringLiteral("-upw"), QStringLiteral("user"), encrypted, QStringLiteral("-")}).Output,
            plainText.Output);
}

// Repeats the metafile check with a workbook that was not made by this test, on paper as well as
// in the PDF. It is skipped where the corpus is not at hand.
TEST(SpreadSheetReportLink, MetaFilePicturesOfARealWorkbookPrintAsVectors)
{
  // A workbook of the corpus with two metafile pictures beside a JPEG, a PNG and a WMF picture.
  const QString book = CorpusDir() + QStringLiteral("/xlsx-poi/WithDrawing.xlsx");
  if (CorpusDir().isEmpty() || !QFile::exists(book)) HX_SKIP_MISSING("no corpus here");
  hxSetSpreadSheetReportContainerImage([](ThxSpreadSheetContainer& AContainer, const TRect& ABounds) {
    auto* picture = dynamic_cast<ThxSpreadSheetPictureContainer*>(&AContainer);
    return picture ? picture->Picture().Image().scaled(ABounds.Width(), ABounds.Height()) : QImage();
  });
  TReportFixture f;
  f.SpreadSheet->LoadFromFile(book);
  // Collects the pictures whose stored type is "emf". A picture without an image handle is passed
  // over before its type is asked for.
  std::vector<ThxSpreadSheetContainer*> metaFiles;
  for (int i = 0; i < f.Sheet().Containers().Count(); ++i)
    if (auto* picture = dynamic_cast<ThxSpreadSheetPictureContainer*>(f.Sheet().Containers().Item(i)))
      if (picture->Picture().ImageHandle() && picture->Picture().ImageHandle()->ImageType() == QLatin1String("emf"))
        metaFiles.push_back(picture);
  // Ends the test if the workbook is not the expected one, since the counts below are made for its
  // pictures.
  ASSERT_EQ(metaFiles.size(), 2u);
  // The PDF holds the two bitmaps only; the metafiles are drawings.
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("drawing.pdf"));
  hxPSPDFExportToFile(f.Link, pdf, ThxPSPDFExportOptions());
  hxExpectQpdfClean(pdf);
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().count("/Subtype /Image"), 2);
  // On paper the metafiles draw a good part of the page: hiding them takes that away.
  auto inked = [&] {
    // Visibility is looked at while building, so the report is built anew before each painting.
    // Otherwise the second count would see the first page again.
    f.Link.RebuildReport();
    const QImage page = PaintFirstPage(f);
    int count = 0;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x) count += page.pixel(x, y) != qRgb(255, 255, 255);
    return count;
  };
  const int with = inked();
  // Only the metafiles are hidden. The rest of the page stays, so the difference of the two counts
  // is their ink alone.
  for (ThxSpreadSheetContainer* container : metaFiles) container->SetVisible(false);
  const int without = inked();
  EXPECT_GT(with - without, 5000) << with << " against " << without;
  hxSetSpreadSheetReportContainerImage(nullptr);
}

// Counts the graphic items of the overlays after one change to the picture, its rows or the
// printed part.
TEST(SpreadSheetReportLink, PicturesInHiddenOrUnprintedPartsDoNotPrint)
{
  // Any container gives a red image here, because the picture below has no readable data. The size
  // is at least 1 x 1: a QImage without width or height would be null and look like nothing to
  // print.
  hxSetSpreadSheetReportContainerImage([](ThxSpreadSheetContainer&, const TRect& ABounds) {
    QImage image(std::max(1, ABounds.Width()), std::max(1, ABounds.Height()), QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
  });
  struct TCase {
    const char* Name;
    std::function<void(TReportFixture&, ThxSpreadSheetContainer&)> Change;
    int Printed;
  };
  // The picture lies over rows 3 to 5 of a sheet that prints A1:D10. The print area of the last
  // case is A7:D10, which starts below it.
  const std::vector<TCase> cases = {
    {"a picture over shown cells", nullptr, 1},
    {"its rows hidden", [](TReportFixture& F, auto&) {
       // Rows 3 to 6 by their numbers, one more than the picture covers, so none of its height is
       // left.
       for (int r = 2; r <= 5; ++r) F.Sheet().Rows().CreateItem(r)->SetVisible(false);
     }, 0},
    {"the picture hidden", [](TReportFixture&, ThxSpreadSheetContainer& AContainer) { AContainer.SetVisible(false); }, 0},
    {"outside the print area", [](TReportFixture& F, auto&) { F.Link.SetPrintArea(TRect(0, 6, 3, 9)); }, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TReportFixture f;
    // The text in D10 makes A1:D10 the printed part, with the picture well inside.
    f.Sheet().CreateCell(9, 3)->SetAsString(QStringLiteral("x"));
    auto* picture = f.Sheet().Containers().Add<ThxSpreadSheetPictureContainer>();
    picture->Picture().SetImageHandle(f.SpreadSheet->SharedImages().Add(QByteArray("not an image"), QStringLiteral("png")).Get());
    // Anchored to cells at both ends, so the picture shrinks with the rows it lies over. A picture
    // with an absolute anchor would not be tied to them.
    picture->SetAnchorType(catTwoCell);
    picture->Calculator().UpdateAnchors(TRect(20, 50, 100, 100));  // rows 3 to 5
    // Runs after the picture is placed, so its anchors are worked out while the rows are still
    // shown.
    if (c.Change) c.Change(f, *picture);
    ThxReportCells& cells = f.Build();
    int printed = 0;
    // Overlays can hold texts as well, such as those of merged areas, so only items of the graphic
    // type are counted.
    for (int i = 0; i < cells.OverlayCount(); ++i)
      for (int k = 0; k < cells.Overlays(i)->CellCount(); ++k) {
        const ThxReportCell& cell = *cells.Overlays(i)->Cells(k);
        for (int d = 0; d < cell.DataItemCount(); ++d) printed += dynamic_cast<const ThxReportCellGraphic*>(cell.DataItems(d)) != nullptr;
      }
    EXPECT_EQ(printed, c.Printed);
  }
  hxSetSpreadSheetReportContainerImage(nullptr);
}

// A sheet of every border style, every fill, a merged area, spilling text, a hidden row, a picture
// and a data bar, printed through Qt's PDF output: poppler's pages match our own rendering of them.
// With HX_PRINT_FIXTURE_DIR set, the workbook (print_fixture.xlsx) and its PDF are left there for
// tools/check_print_with_libreoffice.sh.
// The PDF of a print engine gathers fills and texts into batches (ThxPSReportRenderCanvas::Flush):
// the pages must come out as when every call is painted at once, with the same texts in them. A
// sheet of real fonts with texts the fonts place by advances, texts they shape (kerned pairs, the
// "ti" of Carlito), texts left to the painter (underlined, right to left, wrapped), spilled and
// clipped texts, coloured fonts, fills and coloured borders, over two pages.
TEST(SpreadSheetReportLink, GatheredPdfDrawingPaintsAsEveryCallAtOnce)
{
  // The shared fixture is not used, because it would bring in the fixed metrics and this test
  // needs real fonts. The workbook is again declared before the link that points to it.
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetReportLnk link;
  link.SetSpreadSheet(spreadSheet.get(), QStringLiteral("hxSpreadSheet1"));
  link.ReportTitle.Mode = tmNone;
  ThxSpreadSheetTableView& sheet = *spreadSheet->ActiveSheetAsTable();
  const QStringList texts = {QStringLiteral("North"),      QStringLiteral("Station"),   QStringLiteral("AV To Wa"),
                             QStringLiteral("item 000123"), QStringLiteral("TRUE"),      QStringLiteral("a long text that spills over"),
                             QStringLiteral("\u05E9\u05DC\u05D5\u05DD"), QStringLiteral("under"), QStringLiteral("wrapped words in a cell")};
  sheet.Columns().CreateItem(3)->SetSize(24);  // texts cut at their cell
  for (int r = 0; r < 90; ++r)
    for (int c = 0; c < 9; ++c) {
      // Leaves every seventh cell of a row empty, one place further left in each row.
      if ((r + c) % 7 == 3) continue;  // empty neighbours to spill into
      ThxSpreadSheetCell* cell = sheet.CreateCell(r, c);
      // Nine texts and two kinds of numbers, so the kinds run from 0 to 10. D3 has (2 x 3 + 3) %
      // 11 = 9 and becomes 2 x 1.25 = 2.5; E3 has 10 and becomes -2 x 1000.5 = -2001.
      const int kind = (r * 3 + c) % (int(texts.size()) + 2);
      if (kind >= texts.size())
        cell->SetAsFloat(kind == texts.size() ? r * 1.25 : -r * 1000.5);
      else
        cell->SetAsString(texts[kind]);
      // value() gives an empty string for the two number kinds, which lie past the end of the
      // list; the index operator must not be used there.
      if (texts.value(kind) == QStringLiteral("under")) cell->Style().Font().SetStyle(TFontStyles{fsUnderline});
      if (texts.value(kind).startsWith(QStringLiteral("wrapped"))) cell->Style().SetWordWrap(true);
      // Sets the font style as a whole, so bold takes the place of the underline: F9 gets the text
      // "under" and prints bold only.
      if (r % 6 == 2) cell->Style().Font().SetStyle(TFontStyles{fsBold});
      if (r % 4 == 1) cell->Style().Font().SetColor(hxRGB(200, 0, 0));
      if (c == 2 && r % 3 == 0) cell->Style().Brush().SetBackgroundColor(hxRGB(255, 240, 160));
      if (c == 5) cell->Style().SetAlignHorz(r % 2 ? ssahRight : ssahCenter);
      if (r % 5 == 0) cell->Style().Borders(bBottom).Assign(sscbsThin, hxRGB(0, 0, 200));
      if (c == 6 && r % 2 == 0) cell->Style().Borders(bLeft).Assign(sscbsMedium, clBlack);
    }
  link.SetOptionsView({ssovRowAndColumnHeadings, ssovGridLines});
  link.RebuildReport();
  ASSERT_GE(link.PageCount(), 2);

  QTemporaryDir dir;
  const QString gathered = dir.filePath(QStringLiteral("gathered.pdf")), direct = dir.filePath(QStringLiteral("direct.pdf"));
  {
    QPdfWriter writer(gathered);
    writer.setResolution(300);
    // Pages are numbered from 1 here, while the renderer below counts them from 0.
    hxPSPrintPages(link, writer, {1, 2});
  }
  {
    // The same pages, every call painted at once.
    QPdfWriter writer(direct);
    writer.setResolution(300);
    // Sets up by hand the paper, the orientation and the missing margins for the second file, so
    // that the two can be compared pixel by pixel.
    const ThxPrinterPage& page = link.PrinterPage();
    const QPageLayout layout(page.QtPageSize(), page.Orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                             QMarginsF(0, 0, 0, 0));
    // Set before the painter starts, since the first page opens with the painter.
    writer.setPageLayout(layout);
    QPainter painter(&writer);
    const QRect paint = layout.fullRectPixels(writer.logicalDpiX());
    for (int i = 0; i < 2; ++i) {
      // The painter already begins on a first page, so a new one is asked for only before the
      // second.
      if (i > 0) writer.newPage();
      ThxPSReportRenderCanvas canvas(painter);
      // Marking the canvas as a printer's must be enough to turn the batches on. The check makes
      // sure of it: if they were off anyway, both files would be drawn the same way.
      canvas.SetIsPrinterCanvas(true);
      ASSERT_TRUE(canvas.Batching());
      canvas.SetBatching(false);
      link.Renderer().RenderPageEx(canvas, i, TRect::FromSize(0, 0, paint.width(), paint.height()));
    }
  }
  // Rendered by cairo (poppler's own rasterizer keeps glyph images that depend on the order in
  // which a page first uses its glyphs).
  for (int page = 1; page <= 2; ++page) {
    // Index 0 is the gathered file, index 1 the one painted call by call.
    QImage images[2];
    for (int k = 0; k < 2; ++k) {
      // The name has no ending, because pdftocairo adds .png to it itself.
      const QString out = dir.filePath(QStringLiteral("page%1_%2").arg(page).arg(k));
      const ThxToolResult render =
        hxRunTool(QStringLiteral("pdftocairo"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                                 QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                                                 k == 0 ? gathered : direct, out});
      if (!render.Found) HX_SKIP_MISSING("poppler-utils are not installed");
      images[k] = QImage(out + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
      ASSERT_FALSE(images[k].isNull());
    }
    // Not one pixel may differ: both files go through the same renderer, so there is no leeway to
    // allow for.
    int differing = 0;
    for (int y = 0; y < images[0].height(); ++y)
      for (int x = 0; x < images[0].width(); ++x) differing += images[0].pixel(x, y) != images[1].pixel(x, y);
    EXPECT_EQ(differing, 0) << "page " << page;
  }
  // The same characters (text extraction reads a page's texts in the order they were drawn and
  // spaces them apart by their distances, which the batches change).
  auto characters = [](const QString& AFile) {
    QString text = hxRunTool(QStringLiteral("pdftotext"), {AFile, QStringLiteral("-")}).Output;
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
  };
  QString text = characters(gathered), directText = characters(direct);
  // The text "item 000123" without its space. Finding it shows that the extraction gave something,
  // so the comparison is not one of two empty strings.
  EXPECT_TRUE(text.contains(QStringLiteral("item000123")));
  // Sorting takes the order out of the comparison and leaves how often each character occurs.
  std::sort(text.begin(), text.end());
  std::sort(directText.begin(), directText.end());
  EXPECT_EQ(text, directText);
}

namespace {

// The document hxPSPrintPages makes of the link's pages, without its creation date.
QByteArray PrintedDocument(TBasehxReportLink& ALink, const QString& AFileName, bool AOnThread)
{
  // The setting holds for the whole program, so it is put back to painting on a thread as soon as
  // the pages are printed.
  hxSetPSPrintOnThread(AOnThread);
  {
    // The writer ends with this block, so the file is complete before it is read.
    QPdfWriter writer(AFileName);
    writer.setResolution(300);
    hxPSPrintPages(ALink, writer);
  }
  hxSetPSPrintOnThread(true);
  // Two prints may fall into different seconds, so the creation date is cut out before the bytes
  // are compared.
  QFile file(AFileName);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  // Latin-1 keeps every byte.
  return QString::fromLatin1(file.readAll()).remove(QRegularExpression(QStringLiteral("/CreationDate \\(D:[^)]*\\)"))).toLatin1();
}

// A PDF writer that refuses its second new page.
class TRefusingPdfWriter : public QPdfWriter {
public:
  using QPdfWriter::QPdfWriter;
  // The first call goes through to the base class. From the second on the count is no longer below
  // 2, so the base class is not asked and the answer is false.
  bool newPage() override { return ++FNewPages < 2 && QPdfWriter::newPage(); }

private:
  int FNewPages = 0;
};

}  // namespace

// On a print engine the pages are painted on a thread of their own while the next ones are built:
// the document is the one painted on the calling thread, byte for byte. Two workbooks: texts of
// every kind (placed by advances, shaped, left to the painter, clipped, coloured), pattern fills,
// borders, a picture and a data bar over several pages; a real workbook's metafile, JPEG, PNG and
// WMF pictures (paths, polygons and texts of the metafile player).
TEST(SpreadSheetReportLink, PagesPaintedOnTheirOwnThreadMakeTheSameDocument)
{
  hxSetSpreadSheetReportContainerImage([](ThxSpreadSheetContainer& AContainer, const TRect& ABounds) {
    auto* picture = dynamic_cast<ThxSpreadSheetPictureContainer*>(&AContainer);
    return picture ? picture->Picture().Image().scaled(ABounds.Width(), ABounds.Height()) : QImage();
  });
  QTemporaryDir dir;
  {
    // The link stays inside this block with its workbook, apart from the second workbook below.
    auto spreadSheet = ThxCustomSpreadSheet::Create();
    ThxSpreadSheetReportLnk link;
    link.SetSpreadSheet(spreadSheet.get(), QStringLiteral("hxSpreadSheet1"));
    ThxSpreadSheetTableView& sheet = *spreadSheet->ActiveSheetAsTable();
    const QStringList texts = {QStringLiteral("North"), QStringLiteral("AV To Wa"), QStringLiteral("a long text that spills over"),
                               QStringLiteral("\u05E9\u05DC\u05D5\u05DD"), QStringLiteral("under"), QStringLiteral("wrapped words in a cell")};
    sheet.Columns().CreateItem(3)->SetSize(24);
    for (int r = 0; r < 160; ++r)
      for (int c = 0; c < 12; ++c) {
        if ((r + c) % 7 == 3) continue;
        ThxSpreadSheetCell* cell = sheet.CreateCell(r, c);
        // Six texts and one kind of number, so a kind of 6 stands for a number and value() below
        // gives an empty string for it.
        const int kind = (r * 3 + c) % (int(texts.size()) + 1);
        if (kind == texts.size()) cell->SetAsFloat(r * 1.25 - c);
        else cell->SetAsString(texts[kind]);
        if (texts.value(kind) == QStringLiteral("under")) cell->Style().Font().SetStyle(TFontStyles{fsUnderline});
        if (texts.value(kind).startsWith(QStringLiteral("wrapped"))) cell->Style().SetWordWrap(true);
        if (r % 6 == 2) cell->Style().Font().SetStyle(TFontStyles{fsBold});
        if (r % 4 == 1) cell->Style().Font().SetColor(hxRGB(200, 0, 0));
        if (c == 2) {
          // Steps through the fill styles row by row: the remainder of the division keeps the sum
          // between the first and the last style named. It relies on the styles being numbered
          // without a gap.
          cell->Style().Brush().SetStyle(ThxSpreadSheetCellFillStyle(sscfsSolid + r % (sscfsThinThickCrossHatch - sscfsSolid + 1)));
          cell->Style().Brush().SetBackgroundColor(hxRGB(255, 240, 160));
          cell->Style().Brush().SetForegroundColor(hxRGB(0, 0, 200));
        }
        if (r % 5 == 0) cell->Style().Borders(bBottom).Assign(ThxSpreadSheetCellBorderStyle(sscbsHair + r % (sscbsDouble - sscbsHair + 1)), hxRGB(0, 0, 200));
      }
    // L is the last column filled, and its numbers are the cells the bar can work with.
    auto* bar = sheet.ConditionalFormatting().Add<ThxSpreadSheetConditionalFormattingRuleDataBar>(QStringLiteral("L1:L60"));
    bar->Style().SetFillMode(dbfmSolid);
    QImage pixels(80, 40, QImage::Format_RGB32);
    pixels.fill(qRgb(30, 160, 90));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pixels.save(&buffer, "PNG");
    auto* picture = sheet.Containers().Add<ThxSpreadSheetPictureContainer>();
    picture->Picture().SetImageHandle(spreadSheet->SharedImages().Add(png, QStringLiteral("png")).Get());
    picture->SetAnchorType(catAbsolute);
    picture->Calculator().UpdateAnchors(TRect(330, 240, 410, 280));
    link.SetOptionsView({ssovRowAndColumnHeadings, ssovGridLines});
    link.RebuildReport();
    // Several pages are needed, so that some are still being built while others are painted.
    ASSERT_GE(link.PageCount(), 4);
    const QByteArray onThread = PrintedDocument(link, dir.filePath(QStringLiteral("thread.pdf")), true);
    // Keeps two files that are empty or nearly so from passing as equal.
    EXPECT_GT(onThread.size(), 10000);
    EXPECT_EQ(onThread, PrintedDocument(link, dir.filePath(QStringLiteral("one.pdf")), false));
  }
  const QString book = CorpusDir() + QStringLiteral("/xlsx-poi/WithDrawing.xlsx");
  // The second workbook is an extra: where the corpus is not there, the test ends with the first
  // one instead of being skipped.
  if (CorpusHere() && QFile::exists(book)) {
    TReportFixture f;
    f.SpreadSheet->LoadFromFile(book);
    f.Build();
    const QByteArray onThread = PrintedDocument(f.Link, dir.filePath(QStringLiteral("drawing_thread.pdf")), true);
    EXPECT_EQ(onThread, PrintedDocument(f.Link, dir.filePath(QStringLiteral("drawing_one.pdf")), false));
  }
  hxSetSpreadSheetReportContainerImage(nullptr);
}

// A device that refuses a new page stops the job with the printer's message, on either thread.
TEST(SpreadSheetReportLink, APrinterRefusingANewPageStopsTheJob)
{
  TReportFixture f;
  for (int r = 0; r < 400; ++r) f.Sheet().CreateCell(r, 0)->SetAsInteger(r);
  f.Build();
  // Going from page 1 to 2 is allowed and from 2 to 3 refused, so there must be at least three
  // pages for the refusal to happen.
  ASSERT_GE(f.Link.PageCount(), 3);
  QTemporaryDir dir;
  // With the thread, the refusal happens away from the caller and still has to arrive here as the
  // same exception.
  for (bool onThread : {true, false}) {
    hxSetPSPrintOnThread(onThread);
    // A new writer for each turn, since it counts its pages from the start. The file name can be
    // used again.
    TRefusingPdfWriter writer(dir.filePath(QStringLiteral("refused.pdf")));
    try {
      hxPSPrintPages(f.Link, writer);
      // Notes the failure without leaving the test, so the setting below is put back and the other
      // way of painting is still tried.
      ADD_FAILURE() << "no error, on thread " << onThread;
    } catch (const EhxException& e) {
      EXPECT_TRUE(e.Message().contains(QStringLiteral("refused a new page"))) << e.Message().toStdString();
    }
    hxSetPSPrintOnThread(true);
  }
}

// Prints a sheet with a bit of everything to a PDF, has poppler draw it and compares that with the
// page as drawn here: first the outline of the ink, then block by block.
TEST(SpreadSheetReportLink, AFixtureSheetPrintedToAPdfFileLooksAsItsRenderedPages)
{
  TReportFixture f;
  ThxSpreadSheetTableView& sheet = f.Sheet();
  sheet.CreateCell(0, 0)->SetAsString(QStringLiteral("Borders, fills, a merged area, spilling text and a picture"));
  // One cell for each border style in column B, two rows apart. The empty row between them keeps a
  // cell's top border from falling on the bottom border of the one above.
  for (int style = sscbsHair; style <= sscbsDouble; ++style) {
    ThxSpreadSheetCell* cell = sheet.CreateCell(2 * style, 1);
    cell->SetAsInteger(style);
    for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) cell->Style().Borders(side).SetStyle(ThxSpreadSheetCellBorderStyle(style));
  }
  // The fill styles go down column D one row after the other, each with the same two colours.
  for (int fill = sscfsSolid; fill <= sscfsThinThickCrossHatch; ++fill) {
    ThxSpreadSheetCell* cell = sheet.CreateCell(fill + 2, 3);
    cell->Style().Brush().SetStyle(ThxSpreadSheetCellFillStyle(fill));
    cell->Style().Brush().SetBackgroundColor(hxRGB(255, 255, 0));
    cell->Style().Brush().SetForegroundColor(hxRGB(0, 0, 200));
  }
  // Columns 5 to 6 and rows 2 to 4, which is F3:G5. The text below goes into F3, the first cell of
  // the area.
  sheet.MergedCells().Add(TRect(5, 2, 6, 4));
  ThxSpreadSheetCell* merged = sheet.CreateCell(2, 5);
  merged->SetAsString(QStringLiteral("merged"));
  merged->Style().SetAlignHorz(ssahCenter);
  sheet.CreateCell(21, 3)->SetAsString(QStringLiteral("a hidden row"));
  sheet.Rows().CreateItem(21)->SetVisible(false);
  // F7 to F9 hold 0, 50 and 100, so the bar is seen empty, half and full.
  for (int r = 0; r < 3; ++r) sheet.CreateCell(6 + r, 5)->SetAsInteger(r * 50);
  auto* bar = sheet.ConditionalFormatting().Add<ThxSpreadSheetConditionalFormattingRuleDataBar>(QStringLiteral("F7:F9"));
  bar->Style().SetFillMode(dbfmSolid);
  bar->Style().SetPositiveBarColor(hxRGB(120, 200, 255));
  QImage pixels(80, 40, QImage::Format_RGB32);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) pixels.setPixel(x, y, qRgb(x * 3, 200 - y * 4, 60));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  pixels.save(&buffer, "PNG");
  auto* picture = sheet.Containers().Add<ThxSpreadSheetPictureContainer>();
  picture->Picture().SetImageHandle(f.SpreadSheet->SharedImages().Add(png, QStringLiteral("png")).Get());
  picture->SetAnchorType(catAbsolute);
  // The place is 80 x 40, the size of the picture itself, so no scaling comes into the comparison.
  picture->Calculator().UpdateAnchors(TRect(330, 240, 410, 280));
  picture->Shape().Pen().Brush().SetStyle(gpbsClear);
  hxSetSpreadSheetReportContainerImage([](ThxSpreadSheetContainer& AContainer, const TRect& ABounds) {
    auto* shown = dynamic_cast<ThxSpreadSheetPictureContainer*>(&AContainer);
    return shown ? shown->Picture().Image().scaled(ABounds.Width(), ABounds.Height()) : QImage();
  });
  f.Link.SetOptionsView({ssovRowAndColumnHeadings, ssovGridLines});
  f.Build();
  // Only one page is drawn and compared below, so the sheet has to fit on it.
  ASSERT_EQ(f.Link.PageCount(), 1);

  QTemporaryDir dir;
  // An unset variable gives a null pointer, which becomes an empty string, and the PDF then goes
  // into the temporary folder.
  const QString keep = QString::fromLocal8Bit(std::getenv("HX_PRINT_FIXTURE_DIR"));
  const QString fileName = (keep.isEmpty() ? dir.path() : keep) + QStringLiteral("/print_fixture.pdf");
  {
    QPdfWriter writer(fileName);
    // The PDF is written at 96 dots an inch and drawn at 96 below, so its pixels fall on those of
    // our own page.
    writer.setResolution(96);
    hxPSPrintPages(f.Link, writer);
  }
  if (!keep.isEmpty()) f.SpreadSheet->SaveToFile(keep + QStringLiteral("/print_fixture.xlsx"));
  const ThxToolResult render = hxRunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"),
                                                                       QStringLiteral("-singlefile"), fileName, dir.filePath(QStringLiteral("page"))});
  // Taken out before the test can be skipped on the next line.
  hxSetSpreadSheetReportContainerImage(nullptr);
  if (!render.Found) HX_SKIP_MISSING("poppler-utils are not installed");
  const QImage poppler = QImage(dir.filePath(QStringLiteral("page.png"))).convertToFormat(QImage::Format_RGB32);
  const QImage ours = hxTestRenderPage(f.Link, 0);
  if (!keep.isEmpty()) ours.save(keep + QStringLiteral("/print_fixture_rendered.png"));
  // The loops below use the same coordinates in both images, so the sizes must be equal.
  ASSERT_EQ(poppler.size(), ours.size());
  // The inked parts match within a few pixels, and few pixels differ much (text edges do).
  auto inked = [](const QImage& AImage) {
    // Only pixels with a gray below 200 count as ink, which leaves out pale tints and the faint
    // edges of letters.
    QRect box;
    for (int y = 0; y < AImage.height(); ++y)
      for (int x = 0; x < AImage.width(); ++x)
        if (qGray(AImage.pixel(x, y)) < 200) box |= QRect(x, y, 1, 1);
    return box;
  };
  const QRect oursBox = inked(ours), popplerBox = inked(poppler);
  // Makes sure there is something on our page, so that the comparison below is not one of bare
  // paper.
  ASSERT_GT(oursBox.width(), 300);
  for (const auto& [a, b] : {std::pair(oursBox.left(), popplerBox.left()), std::pair(oursBox.top(), popplerBox.top()),
                             std::pair(oursBox.right(), popplerBox.right()), std::pair(oursBox.bottom(), popplerBox.bottom())})
    EXPECT_NEAR(a, b, 3);
  // Compared in blocks of 4 x 4 pixels: one-pixel fill patterns may land a pixel apart.
  constexpr int block = 4;
  // Gives the average of each colour part over the 16 pixels of a block. A pattern that lies one
  // pixel off keeps nearly the same average, while a missing fill does not.
  auto mean = [&](const QImage& AImage, int AX, int AY) {
    int r = 0, g = 0, b = 0;
    for (int y = AY; y < AY + block; ++y)
      for (int x = AX; x < AX + block; ++x) {
        const QRgb p = AImage.pixel(x, y);
        r += qRed(p);
        g += qGreen(p);
        b += qBlue(p);
      }
    return std::array<int, 3>{r / (block * block), g / (block * block), b / (block * block)};
  };
  int blocks = 0, differing = 0;
  // Runs over the inked part only, since bare paper would water down the share of differing
  // blocks. A strip at the right or bottom too narrow for a block is left out.
  for (int y = oursBox.top(); y + block <= oursBox.bottom(); y += block)
    for (int x = oursBox.left(); x + block <= oursBox.right(); x += block) {
      const auto a = mean(ours, x, y), b = mean(poppler, x, y);
      ++blocks;
      // The colour part that is furthest off decides. With averages of 200, 100, 50 against 190,
      // 160, 50 the largest distance is 60, so the block counts as differing.
      differing += std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])}) > 48;
    }
  const double share = double(differing) / blocks;
  // Fewer than one block in a hundred may differ, which leaves room for the text edges the two
  // renderers draw differently.
  EXPECT_LT(share, 0.01);
}
