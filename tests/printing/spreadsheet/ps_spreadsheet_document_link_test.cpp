// The document-based link: the sheet's print options decide what prints (print area of whole
// columns, error display, draft, page breaks, rows and columns to repeat, comments at the end) and the printer page follows them both ways, headers
// and footers through the macro converter; a page setup reaches the sheet, a sheet's change the page,
// and headers and footers print where and as large as their layout settings say.
#include "printing/spreadsheet/ps_spreadsheet_document_link.h"

#include "platform/core/font_metrics.h"
#include "printing/pdf/pdf_export.h"
#include "printing/ps_component_printer.h"
#include "tests/printing/pdf/pdf_test_support.h"
#include "tests/printing/ps_test_support.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <map>

namespace {

// Builds reports from small spreadsheets through a document based link and compares cells, pages,
// drawn texts and exported PDF words with what the print options ask for. TDocumentFixture ties a
// control to a link; tests set options on its sheet, call Build() and look at ReportCells() or
// RenderInfo(). Printed text is caught by TTextCanvas, which hxTestRenderPage() runs in place of
// the plain canvas. RunPageSetup() plays the user's part in the page setup, so that options can be
// followed from the page to the sheet as well as back.
struct TDocumentFixture {
  // First member, so the fixed metrics are in place before control and link are made. The link
  // comes last and is destroyed before the control it points to.
  std::unique_ptr<hxFontMetrics> Previous = hxSetFontMetrics(std::make_unique<hxFixedFontMetrics>(7, 12, 3));
  std::unique_ptr<ThxCustomSpreadSheet> SpreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetDocumentBasedReportLink Link;
  TDocumentFixture()
  {
    Link.SetSpreadSheet(SpreadSheet.get(), QStringLiteral("book"));
    Link.ReportTitle.Mode = tmNone;
  }
  ~TDocumentFixture() { hxSetFontMetrics(std::move(Previous)); }
  ThxSpreadSheetTableView& Sheet() const { return *SpreadSheet->ActiveSheetAsTable(); }
  ThxSpreadSheetTableViewOptionsPrint& Options() const { return Sheet().OptionsPrint(); }
  ThxReportCells& Build()
  {
    Link.RebuildReport();
    return *Link.ReportCells();
  }
};

// AIndex counts the items of the row, and with headings shown item 0 is the row heading. Answers
// null when the item is of another class.
const ThxReportCellSSString* Item(const ThxReportCell& ARow, int AIndex)
{
  return dynamic_cast<const ThxReportCellSSString*>(ARow.DataItems(AIndex));
}

}  // namespace

TEST(SpreadSheetDocumentLink, PrintsWhatTheSheetsPrintOptionsSay)
{
  {
    SCOPED_TRACE("whole columns B:D print down to the last used row");
    TDocumentFixture f;
    // Column A lies outside the print area B:D, yet its values down to row 5 decide how far the
    // area prints.
    for (int r = 0; r < 6; ++r) f.Sheet().CreateCell(r, 0)->SetAsFloat(r);
    f.Sheet().CreateCell(2, 2)->SetAsString(QStringLiteral("c"));
    f.Options().Source().Area().SetRect(TRect(1, 0, 3, hxSpreadSheetMaxRowIndex));
    f.Options().Source().Area().SetAssigned(true);
    ThxReportCells& cells = f.Build();
    // Rows 0 to 5, although the area itself runs to the last possible row.
    EXPECT_EQ(cells.Cells().CellCount(), 6);
    const ThxReportCell& row = *cells.Cells().Cells(2);
    ASSERT_EQ(row.DataItemCount(), 3);  // no headings by default
    // RealCol counts from 1: column B has the sheet index 1 and answers 2.
    EXPECT_EQ(Item(row, 0)->RealCol, 2);
    EXPECT_EQ(Item(row, 1)->Text, QStringLiteral("c"));
  }
  {
    SCOPED_TRACE("errors as a dash, headings and grid lines from the options");
    TDocumentFixture f;
    // Division by zero gives the cell an error value, which the dash setting prints as two
    // hyphens.
    f.Sheet().CreateCell(0, 0)->SetText(QStringLiteral("=1/0"));
    f.Options().Source().SetErrorIndication(pseiDash);
    f.Options().Source().SetHeaders(bTrue);
    f.Options().Source().SetGridLines(bTrue);
    ThxReportCells& cells = f.Build();
    ASSERT_EQ(cells.HeaderCells().CellCount(), 1);
    const ThxReportCell& row = *cells.Cells().Cells(0);
    // Item 0 is the row heading here, so cell A1 is item 1.
    EXPECT_EQ(Item(row, 1)->Text, QStringLiteral("--"));
    EXPECT_TRUE(Item(row, 1)->CellSides.Contains(bLeft));
  }
  {
    SCOPED_TRACE("draft: no grid lines and white cells");
    TDocumentFixture f;
    ThxSpreadSheetCell* cell = f.Sheet().CreateCell(0, 0);
    cell->SetAsString(QStringLiteral("x"));
    cell->Style().Brush().SetBackgroundColor(hxRGB(255, 0, 0));
    // Grid lines and a red fill are both asked for, so their absence below is the work of draft
    // alone.
    f.Options().Source().SetGridLines(bTrue);
    f.Options().Printing().SetDraft(bTrue);
    ThxReportCells& cells = f.Build();
    const ThxReportCellSSString* item = Item(*cells.Cells().Cells(0), 0);
    EXPECT_TRUE(item->CellSides.Empty());
    EXPECT_EQ(item->Color, clWindow);
  }
  {
    SCOPED_TRACE("page breaks end pages");
    TDocumentFixture f;
    for (int r = 0; r < 10; ++r) f.Sheet().CreateCell(r, 0)->SetAsFloat(r);
    f.Options().Pagination().SetRowPageBreaks({4});
    f.Build();
    ASSERT_EQ(f.Link.HardHorzDelimiters.size(), 1u);
    // A break at row 4 ends the page above that row: rows 0 to 3 print first, and the delimiter
    // lies at their total height.
    EXPECT_EQ(f.Link.HardHorzDelimiters[0], 4 * f.Sheet().Rows().DefaultSize());
    EXPECT_EQ(f.Link.PageCount(), 2);
  }
}

TEST(SpreadSheetDocumentLink, PrinterPageAndSheetOptionsFollowEachOther)
{
  TDocumentFixture f;
  f.Sheet().SetCaption(QStringLiteral("Data"));
  f.Options().Page().SetOrientation(oppoLandscape);
  f.Options().Page().SetScaleMode(oppsmFitToPage);
  f.Options().Page().SetFitToWidth(1);
  // Zero leaves the number of pages down open; it has to arrive as 0 and not as 1.
  f.Options().Page().SetFitToHeight(0);
  // The sheet keeps inches, the page thousandths of an inch: 0.25 becomes 250.
  f.Options().Page().Margins().SetLeft(0.25);
  f.Options().Page().Margins().SetTop(1);
  f.Options().Page().Paper().SetSizeID(9);
  f.Options().HeaderFooter().CommonFooter().SetCenterSection(QStringLiteral("Page &P of &N"));
  // &A is the sheet's caption. The lone & with the blank after it vanishes, which gives "Data
  // more".
  f.Options().HeaderFooter().CommonHeader().SetLeftSection(QStringLiteral("&A & more"));
  f.Options().HeaderFooter().FirstPageFooter().SetCenterSection(QStringLiteral("first"));
  f.Link.SheetOptionsToPrinterPage();
  const ThxPrinterPage& page = f.Link.PrinterPage();
  EXPECT_EQ(page.Orientation, poLandscape);
  EXPECT_EQ(page.ScaleMode, smFit);
  EXPECT_EQ(page.FitToPagesHorizontally, 1);
  EXPECT_EQ(page.FitToPagesVertically, 0);
  EXPECT_EQ(page.MarginLeft, 250);
  EXPECT_EQ(page.MarginTop, 1000);
  EXPECT_EQ(page.PaperId, DMPAPER_A4);
  EXPECT_EQ(page.PageFooter.CenterTitle, QStringLiteral("Page [Page #] of [Total Pages]"));
  EXPECT_EQ(page.PageHeader.LeftTitle, QStringLiteral("Data more"));

  // Back: an unchanged part keeps the sheet's text; a new plain one doubles its "&".
  f.Link.PrinterPage().PageHeader.RightTitle = QStringLiteral("R&D");
  f.Link.PrinterPage().PageFooter.LeftTitle = QStringLiteral("[Date Printed]");
  f.Link.PrinterPage().Orientation = poPortrait;
  f.Link.PrinterPage().MarginRight = 1500;
  f.Link.PrinterPageToSheetOptions();
  EXPECT_EQ(f.Options().HeaderFooter().CommonFooter().CenterSection(), QStringLiteral("Page &P of &N"));
  // The placeholder [Date Printed] has a macro of its own and turns into &D.
  EXPECT_EQ(f.Options().HeaderFooter().CommonFooter().LeftSection(), QStringLiteral("&D"));
  EXPECT_EQ(f.Options().HeaderFooter().CommonHeader().RightSection(), QStringLiteral("R&&D"));
  // Without that rule "&A & more" would come back as the fixed text "Data more" and no longer
  // follow the caption.
  EXPECT_EQ(f.Options().HeaderFooter().CommonHeader().LeftSection(), QStringLiteral("&A & more"));
  EXPECT_EQ(f.Options().Page().Orientation(), oppoPortrait);
  EXPECT_DOUBLE_EQ(f.Options().Page().Margins().Right(), 1.5);
  // The first page's footer is left as it is.
  EXPECT_EQ(f.Options().HeaderFooter().FirstPageFooter().CenterSection(), QStringLiteral("first"));
  // A one-part footer survives the round trip.
  f.Link.SheetOptionsToPrinterPage();
  EXPECT_EQ(f.Link.PrinterPage().PageFooter.CenterTitle, QStringLiteral("Page [Page #] of [Total Pages]"));
  EXPECT_EQ(f.Link.PrinterPage().PageFooter.LeftTitle, QStringLiteral("[Date Printed]"));
}

namespace {

// A canvas that keeps the texts it is asked to draw.
class TTextCanvas : public ThxPSReportRenderCanvas {
public:
  using ThxPSReportRenderCanvas::ThxPSReportRenderCanvas;
  QStringList Texts;
  std::map<QString, int> Lefts;  // where on the page each text's box starts (device pixels)
  void DrawText(const TRect& R, const QString& AText, const ThxCanvasFont& AFont, unsigned AFormat, TColor ATextColor,
                int AMaxLineCount, double ALineSpacing) override
  {
    // A text drawn twice on a page is listed twice in Texts, but Lefts keeps the place of the last
    // one only.
    Texts << AText;
    Lefts[AText] = LogicalToDevice(R).left();
    // Still paints, so that a page rendered through this canvas looks the same as through its base
    // class.
    ThxPSReportRenderCanvas::DrawText(R, AText, AFont, AFormat, ATextColor, AMaxLineCount, ALineSpacing);
  }
};

QStringList PageTexts(TBasehxReportLink& ALink, int APage)
{
  QStringList texts;
  // The canvas dies inside hxTestRenderPage(), so the callback copies the texts out while it still
  // exists.
  hxTestRenderPage<TTextCanvas>(ALink, APage, [&](const TTextCanvas& ACanvas) { texts = ACanvas.Texts; });
  return texts;
}

}  // namespace

TEST(SpreadSheetDocumentLink, RepeatedRowsAndColumnsPrintOnLaterPagesAndCommentsAtTheEnd)
{
  {
    SCOPED_TRACE("rows 1-2 and column A repeat on the pages after the first row and column of pages");
    TDocumentFixture f;
    for (int r = 0; r < 120; ++r) {
      f.Sheet().CreateCell(r, 0)->SetAsString(QStringLiteral("a%1").arg(r + 1));
      // Column O lies far enough to the right to fall on a second page across.
      f.Sheet().CreateCell(r, 14)->SetAsString(QStringLiteral("o%1").arg(r + 1));
    }
    // Rectangles are left, top, right, bottom with both ends included: rows 0 and 1 over all
    // columns.
    f.Options().Source().RowsToRepeat().SetRect(TRect(0, 0, hxSpreadSheetMaxColumnIndex, 1));
    f.Options().Source().RowsToRepeat().SetAssigned(true);
    f.Options().Source().ColumnsToRepeat().SetRect(TRect(0, 0, 0, hxSpreadSheetMaxRowIndex));
    f.Options().Source().ColumnsToRepeat().SetAssigned(true);
    f.Build();
    const ThxPSRenderInfo& info = f.Link.RenderInfo();
    ASSERT_EQ(info.PagesAcross, 2);
    ASSERT_GE(info.PagesDown, 3);
    // Finds a page by its place in the grid of pages, which keeps the checks free of the page
    // order. No match gives an empty list.
    auto pageAt = [&](int ACol, int ARow) {
      for (int i = 0; i < info.PageCount(); ++i)
        if (info.Pages[size_t(i)].ColIndex == ACol && info.Pages[size_t(i)].RowIndex == ARow) return PageTexts(f.Link, i);
      return QStringList();
    };
    const QStringList first = pageAt(0, 0), below = pageAt(0, 1), right = pageAt(1, 0), corner = pageAt(1, 1);
    EXPECT_EQ(first.count(QStringLiteral("a1")), 1);  // in place only
    EXPECT_FALSE(first.contains(QStringLiteral("o1")));
    // The repeated rows are drawn ahead of the page's own rows, so they head the list of texts.
    EXPECT_EQ(below.mid(0, 2), (QStringList{"a1", "a2"}));
    EXPECT_FALSE(below.contains(QStringLiteral("a3")));
    EXPECT_TRUE(right.contains(QStringLiteral("a3")) && right.contains(QStringLiteral("o3")));
    // Where repeated rows and repeated column cross, a1 and a2 belong to both and must still be
    // drawn once.
    for (const char* text : {"a1", "a2", "o1", "o2"}) EXPECT_EQ(corner.count(QLatin1String(text)), 1) << text;
    EXPECT_FALSE(corner.contains(QStringLiteral("a3")));
  }
  {
    SCOPED_TRACE("rows 60-61 repeat from the page after theirs, in place on their own page, nowhere before");
    TDocumentFixture f;
    for (int r = 0; r < 200; ++r) f.Sheet().CreateCell(r, 0)->SetAsString(QStringLiteral("a%1").arg(r + 1));
    f.Options().Source().RowsToRepeat().SetRect(TRect(0, 59, hxSpreadSheetMaxColumnIndex, 60));
    f.Options().Source().RowsToRepeat().SetAssigned(true);
    f.Build();
    ASSERT_EQ(f.Link.RenderInfo().PagesAcross, 1);
    ASSERT_GE(f.Link.PageCount(), 4);
    const QStringList first = PageTexts(f.Link, 0), second = PageTexts(f.Link, 1);
    // The two assertions make sure that the repeated rows do lie on the second page; the later
    // expectations rest on that.
    ASSERT_FALSE(first.contains(QStringLiteral("a60")));
    ASSERT_TRUE(second.contains(QStringLiteral("a60")));
    EXPECT_EQ(first.front(), QStringLiteral("a1"));
    EXPECT_EQ(second.count(QStringLiteral("a60")), 1);
    // On their own page the rows stay between their neighbours and are not moved to the top.
    EXPECT_NE(second.front(), QStringLiteral("a60"));
    // The first two pages are full; the later ones give two rows to the repeated ones.
    const int perPage = int(first.size());
    EXPECT_EQ(second.size(), perPage);
    EXPECT_EQ(PageTexts(f.Link, 2).size(), perPage);
    // Two full pages have printed 2 x perPage rows, so the third goes on with the next one after
    // the two repeated rows. With 45 rows a page that would be a91.
    EXPECT_EQ(PageTexts(f.Link, 2)[2], QStringLiteral("a%1").arg(2 * perPage + 1));
    for (int page = 2; page < f.Link.PageCount(); ++page) {
      const QStringList texts = PageTexts(f.Link, page);
      EXPECT_EQ(texts.mid(0, 2), (QStringList{"a60", "a61"})) << page;
      EXPECT_EQ(texts.count(QStringLiteral("a60")), 1) << page;
    }
    // Nothing is lost: every row prints in place once, on the pages after the repeated part's room.
    QStringList all;
    for (int page = 0; page < f.Link.PageCount(); ++page) all += PageTexts(f.Link, page);
    // Rows 60 and 61 print once in place on page two and once on each page from the third on: 1 +
    // (n - 2) = n - 1 times.
    for (int r = 1; r <= 200; ++r)
      EXPECT_EQ(all.count(QStringLiteral("a%1").arg(r)), r == 60 || r == 61 ? f.Link.PageCount() - 1 : 1) << r;
  }
  {
    SCOPED_TRACE("columns J:K repeat right of the headings from the page after theirs, in place on their own page");
    TDocumentFixture f;
    for (int c = 0; c < 60; ++c) f.Sheet().CreateCell(0, c)->SetAsString(QStringLiteral("c%1").arg(c + 1));
    f.Options().Source().SetHeaders(bTrue);
    f.Options().Source().ColumnsToRepeat().SetRect(TRect(9, 0, 10, hxSpreadSheetMaxRowIndex));
    f.Options().Source().ColumnsToRepeat().SetAssigned(true);
    f.Build();
    const ThxPSRenderInfo& info = f.Link.RenderInfo();
    ASSERT_EQ(info.PagesDown, 1);
    // At least four pages across, so that the loop from index 2 sees two or more pages after the
    // columns' own.
    ASSERT_GE(info.PagesAcross, 4);
    auto page = [&](int AIndex) {
      std::pair<QStringList, std::map<QString, int>> result;
      hxTestRenderPage<TTextCanvas>(f.Link, AIndex, [&](const TTextCanvas& ACanvas) { result = {ACanvas.Texts, ACanvas.Lefts}; });
      return result;
    };
    // Picks out the cell texts c1 to c60 and leaves out headings such as J or 1.
    const QRegularExpression cellText(QStringLiteral("^c\\d+$"));
    const auto [first, firstLefts] = page(0);
    const QStringList second = page(1).first;
    ASSERT_FALSE(first.contains(QStringLiteral("c10")));
    ASSERT_TRUE(second.contains(QStringLiteral("c10")) && second.contains(QStringLiteral("c11")));
    EXPECT_EQ(second.count(QStringLiteral("c10")), 1);
    // The first two pages are full: the second holds as many columns as the first.
    EXPECT_EQ(second.filter(cellText).size(), first.filter(cellText).size());
    // Distance between the text boxes of the row heading and of column A beside it, which is the
    // width of the heading column in device pixels.
    const int headingWidth = firstLefts.at(QStringLiteral("c1")) - firstLefts.at(QStringLiteral("1"));
    for (int index = 2; index < f.Link.PageCount(); ++index) {
      SCOPED_TRACE(index);
      const auto [texts, lefts] = page(index);
      EXPECT_EQ(texts.count(QStringLiteral("c10")), 1);
      EXPECT_EQ(texts.count(QStringLiteral("c11")), 1);
      // Their headings too; the row heading before them and the page's own columns after them.
      EXPECT_TRUE(texts.contains(QStringLiteral("J")) && texts.contains(QStringLiteral("K")));
      // The repeated columns follow the row heading directly, one heading width to its right,
      // without a gap.
      EXPECT_EQ(lefts.at(QStringLiteral("c10")), lefts.at(QStringLiteral("1")) + headingWidth);
      EXPECT_LT(lefts.at(QStringLiteral("c10")), lefts.at(QStringLiteral("c11")));
      for (const QString& text : texts.filter(cellText))
        if (text != QStringLiteral("c10") && text != QStringLiteral("c11")) {
          EXPECT_GT(lefts.at(text), lefts.at(QStringLiteral("c11"))) << text.toStdString();
        }
    }
    // Nothing is lost: every column prints in place once; the repeated ones on the later pages again.
    QStringList all;
    for (int index = 0; index < f.Link.PageCount(); ++index) all += page(index).first;
    for (int c = 1; c <= 60; ++c)
      EXPECT_EQ(all.count(QStringLiteral("c%1").arg(c)), c == 10 || c == 11 ? f.Link.PageCount() - 1 : 1) << c;
  }
  {
    SCOPED_TRACE("comments at the end: a page of their own, even when fitted to one page tall");
    TDocumentFixture f;
    for (int r = 0; r < 3; ++r) f.Sheet().CreateCell(r, 0)->SetAsFloat(r);
    // Row 1, column 1 is the cell B2 that the comment page names.
    f.Sheet().Containers().AddCommentContainer(f.Sheet().CreateCell(1, 1))->TextBox().SetTextAsString(QStringLiteral("check this"));
    f.Options().Source().SetCellComments(psccAtEnd);
    f.Options().Page().SetScaleMode(oppsmFitToPage);
    f.Options().Page().SetFitToWidth(1);
    // One page tall applies to the sheet alone; the page of comments comes on top, which makes
    // two.
    f.Options().Page().SetFitToHeight(1);
    f.Build();
    ASSERT_EQ(f.Link.PageCount(), 2);
    EXPECT_FALSE(PageTexts(f.Link, 0).contains(QStringLiteral("check this")));
    EXPECT_EQ(PageTexts(f.Link, 1), (QStringList{"Cell: ", "B2", "Comment: ", "check this"}));
  }
}

TEST(SpreadSheetDocumentLink, CommentsAsDisplayedHaveALineFromTheirCellToTheirBox)
{
  // Every container prints as a plain picture here.
  hxSetSpreadSheetReportContainerImage([](ThxSpreadSheetContainer&, const TRect& ABounds) {
    // At least one pixel each way, because a QImage without width or height is null.
    QImage image(std::max(1, ABounds.Width()), std::max(1, ABounds.Height()), QImage::Format_RGB32);
    image.fill(QColor(255, 255, 225));
    return image;
  });
  // D5's top-right corner (no headings print: report units are sheet pixels); boxes lie relative to it.
  const TDocumentFixture sizes;
  // D5 is row 4, column 3. Its right edge lies after four columns and its top after four rows.
  const TPoint corner(4 * sizes.Sheet().Columns().DefaultSize(), 4 * sizes.Sheet().Rows().DefaultSize());
  auto at = [&](int ALeft, int ATop, int ARight, int ABottom) {
    return TRect(corner.X + ALeft, corner.Y + ATop, corner.X + ARight, corner.Y + ABottom);
  };
  struct TCase {
    const char* Name;
    TRect Box;  // sheet pixels; empty: the comment's default place
    bool Line;
    TPoint To;
  };
  // In these cases the line ends at the box corner nearest to the cell's corner: a box from 30 to
  // 90 below and 150 to 50 left of it is met at (-50, 30).
  const TCase cases[] = {
    {"right of the cell: to the box's top-left corner", TRect(), true, TPoint(corner.X + 15, corner.Y - 10)},
    {"left of the corner and above the cell: to the box's bottom right", at(-150, -70, -50, -20), true, TPoint(corner.X - 50, corner.Y - 20)},
    {"left of the corner and lower down: to the box's top right", at(-150, 30, -50, 90), true, TPoint(corner.X - 50, corner.Y + 30)},
    {"a box over the corner needs no line", at(-20, -10, 60, 40), false, TPoint()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDocumentFixture f;
    // K21 stretches the used cells past D5 in both directions.
    f.Sheet().CreateCell(20, 10)->SetAsFloat(1);
    ThxSpreadSheetCommentContainer* comment = f.Sheet().Containers().AddCommentContainer(f.Sheet().CreateCell(4, 3));
    if (!c.Box.IsEmpty()) comment->Calculator().UpdateAnchors(c.Box);
    f.Options().Source().SetCellComments(psccAsDisplayed);
    ThxReportCells& cells = f.Build();
    std::vector<ThxReportCellConnectionLine*> lines;
    TPoint host;
    for (int i = 0; i < cells.OverlayCount(); ++i)
      for (int j = 0; j < cells.Overlays(i)->CellCount(); ++j)
        if (auto* line = dynamic_cast<ThxReportCellConnectionLine*>(cells.Overlays(i)->Cells(j))) {
          lines.push_back(line);
          // Line points are relative to the overlay that holds the line, so its corner is added
          // before they are compared with report positions.
          host = cells.Overlays(i)->BoundsRect.TopLeft();
        }
    // Checked before lines[0] is touched, as the list may be empty.
    ASSERT_EQ(lines.size(), c.Line ? 1u : 0u);
    if (!c.Line) continue;
    // The arrow head is at the cell's corner.
    EXPECT_EQ(lines[0]->LinePoint1() + QPoint(host.X, host.Y), QPoint(corner.X, corner.Y));
    EXPECT_EQ(lines[0]->LinePoint2() + QPoint(host.X, host.Y), QPoint(c.To.X, c.To.Y));
    // And it paints.
    const QImage with = hxTestRenderPage(f.Link, 0);
    // Same page without the line: a difference between the two images can come from the line
    // alone.
    lines[0]->Visible = false;
    EXPECT_NE(with, hxTestRenderPage(f.Link, 0));
  }
  {
    SCOPED_TRACE("comments that do not print have no line");
    TDocumentFixture f;
    f.Sheet().Containers().AddCommentContainer(f.Sheet().CreateCell(4, 3));
    f.Options().Source().SetCellComments(psccNone);
    EXPECT_EQ(f.Build().OverlayCount(), 0);
  }
  // The image function is global and would otherwise stay in force for the tests that follow.
  hxSetSpreadSheetReportContainerImage(nullptr);
}

namespace {

// The page setup dialog as the widget side runs it: the user's edits on a copy of the page, which
// then replaces the link's page.
class TPageSetupDialogs : public IhxPSPrintingDialogs {
public:
  std::function<void(ThxPrinterPage&)> Edit;
  bool Preview(TBasehxReportLink&, bool) override { return false; }
  bool Print(TBasehxReportLink&, bool) override { return false; }
  bool PageSetup(TBasehxReportLink& ALink) override
  {
    ThxPrinterPage page = ALink.PrinterPage();
    Edit(page);
    // Assign() hands over the edited copy in one step, so the link never sees a half edited page.
    ALink.PrinterPage().Assign(page);
    return true;
  }
  bool DesignReport(TBasehxReportLink&) override { return false; }
};

// Runs the component printer's page setup on the link with the user's edits.
void RunPageSetup(TBasehxReportLink& ALink, std::function<void(ThxPrinterPage&)> AEdit)
{
  TPageSetupDialogs dialogs;
  dialogs.Edit = std::move(AEdit);
  IhxPSPrintingDialogs* previous = hxPSPrintingDialogs();
  hxSetPSPrintingDialogs(&dialogs);
  // A printer without links will do, since PageSetup() is given the link itself.
  TCustomhxComponentPrinter printer;
  printer.PageSetup(&ALink);
  // The dialogs object ends with this function, so the pointer to it must be replaced first.
  hxSetPSPrintingDialogs(previous);
}

}  // namespace

TEST(SpreadSheetDocumentLink, APageSetupReachesTheSheetAndASheetChangeReachesThePage)
{
  using TOptions = ThxSpreadSheetTableViewOptionsPrint;
  struct TCase {
    const char* Name;
    std::function<void(ThxPrinterPage&)> Edit;
    std::function<void(const TOptions&)> Check;
  };
  const TCase cases[] = {
    {"landscape, 1.25\" left margin", [](ThxPrinterPage& P) { P.Orientation = poLandscape; P.MarginLeft = 1250; },
     [](const TOptions& O) {
       EXPECT_EQ(O.Page().Orientation(), oppoLandscape);
       EXPECT_DOUBLE_EQ(O.Page().Margins().Left(), 1.25);
     }},
    {"a header and footer neither aligned with the margins nor scaled",
     [](ThxPrinterPage& P) {
       for (ThxPageTitleParts* parts : {&P.PageHeader, &P.PageFooter}) parts->AlignWithMargins = parts->ScaleWithDocument = false;
     },
     [](const TOptions& O) {
       EXPECT_EQ(O.HeaderFooter().AlignWithMargins(), bFalse);
       EXPECT_EQ(O.HeaderFooter().ScaleWithDocument(), bFalse);
     }},
    {"unchanged layout settings keep the sheet's defaults", [](ThxPrinterPage& P) { P.PageFooter.CenterTitle = QStringLiteral("[Page #]"); },
     [](const TOptions& O) {
       // Not bTrue: a layout setting the user left alone must not be written into the sheet as an
       // explicit choice.
       EXPECT_EQ(O.HeaderFooter().AlignWithMargins(), bDefault);
       EXPECT_EQ(O.HeaderFooter().ScaleWithDocument(), bDefault);
       EXPECT_EQ(O.HeaderFooter().CommonFooter().CenterSection(), QStringLiteral("&P"));
     }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDocumentFixture f;
    f.Sheet().CreateCell(0, 0)->SetAsFloat(1);
    // Set so that a page setup writing the common header over it would be noticed.
    f.Options().HeaderFooter().FirstPageHeader().SetCenterSection(QStringLiteral("first"));
    f.Build();
    // The sheet's defaults on the page: aligned with the margins and scaled with the document.
    EXPECT_TRUE(f.Link.PrinterPage().PageHeader.AlignWithMargins && f.Link.PrinterPage().PageFooter.ScaleWithDocument);
    RunPageSetup(f.Link, c.Edit);
    c.Check(f.Options());
    // The first page's header is the sheet's still.
    EXPECT_EQ(f.Options().HeaderFooter().FirstPageHeader().CenterSection(), QStringLiteral("first"));
    // And the next build keeps what the user chose.
    const ThxPrinterPage chosen = f.Link.PrinterPage();
    // If the page setup had not stored the choices in the sheet, a build that follows the sheet
    // would undo them here.
    f.Build();
    EXPECT_EQ(f.Link.PrinterPage().Orientation, chosen.Orientation);
    EXPECT_EQ(f.Link.PrinterPage().MarginLeft, chosen.MarginLeft);
    EXPECT_EQ(f.Link.PrinterPage().PageHeader, chosen.PageHeader);
    EXPECT_EQ(f.Link.PrinterPage().PageFooter, chosen.PageFooter);
  }
  {
    SCOPED_TRACE("a change of the sheet's print options reaches the page before any build");
    TDocumentFixture f;
    f.Options().Page().SetOrientation(oppoLandscape);
    f.Options().HeaderFooter().SetScaleWithDocument(bFalse);
    f.Options().HeaderFooter().CommonHeader().SetCenterSection(QStringLiteral("&P"));
    // The page already answers with the sheet's values although Build() was not called.
    EXPECT_EQ(f.Link.PrinterPage().Orientation, poLandscape);
    EXPECT_FALSE(f.Link.PrinterPage().PageHeader.ScaleWithDocument);
    // AlignWithMargins was not set and keeps its default, true.
    EXPECT_TRUE(f.Link.PrinterPage().PageHeader.AlignWithMargins);
    EXPECT_EQ(f.Link.PrinterPage().PageHeader.CenterTitle, QStringLiteral("[Page #]"));
  }
  {
    SCOPED_TRACE("a link that outlives its control");
    auto other = ThxCustomSpreadSheet::Create();
    ThxSpreadSheetDocumentBasedReportLink link;
    link.SetSpreadSheet(other.get());
    // Destroys the control while the link still points to it; the link has to notice and answer
    // null from then on.
    other.reset();
    EXPECT_EQ(link.SpreadSheet(), nullptr);
    // With no sheet left, a changed page has nowhere to be written and must pass without an error;
    // the start page falls back to 1.
    link.PrinterPage().Changed();
    EXPECT_EQ(link.StartPageIndex(), 1);
  }
}

TEST(SpreadSheetDocumentLink, TheFirstPageNumberAndTheScaleOfAPageSetup)
{
  {
    SCOPED_TRACE("the start page index is the sheet's first page number");
    TDocumentFixture f;
    for (int r = 0; r < 10; ++r) f.Sheet().CreateCell(r, 0)->SetAsFloat(r);
    f.Options().HeaderFooter().CommonFooter().SetCenterSection(QStringLiteral("Page &P of &N"));
    struct TCase {
      int Set;
      quint32 FirstPageNumber;
      int StartPageIndex;
    };
    // Zero in the sheet stands for no number of its own and reads as page 1. Values below 1 are
    // stored as 0, so -3 becomes 0 and answers 1.
    for (const TCase& c : {TCase{5, 5, 5}, TCase{-3, 0, 1}, TCase{0, 0, 1}, TCase{1, 1, 1}}) {
      SCOPED_TRACE(c.Set);
      f.Link.SetStartPageIndex(c.Set);
      EXPECT_EQ(f.Options().Page().FirstPageNumber(), c.FirstPageNumber);
      EXPECT_EQ(f.Link.StartPageIndex(), c.StartPageIndex);
    }
    f.Options().Page().SetFirstPageNumber(7);
    EXPECT_EQ(f.Link.StartPageIndex(), 7);
    f.Build();
    // The total is the number of the last page, not the count of sheets: one page starting at 7
    // gives 7 + 1 - 1 = 7.
    EXPECT_TRUE(PageTexts(f.Link, 0).contains(QStringLiteral("Page 7 of 7")));
  }
  {
    SCOPED_TRACE("a page setup that fits the sheet to a page builds the report again without its page breaks");
    TDocumentFixture f;
    for (int r = 0; r < 10; ++r) f.Sheet().CreateCell(r, 0)->SetAsFloat(r);
    // Ten rows would fit on one page, so the second page comes from this break alone.
    f.Options().Pagination().SetRowPageBreaks({4});
    f.Build();
    ASSERT_EQ(f.Link.PageCount(), 2);
    RunPageSetup(f.Link, [](ThxPrinterPage& P) {
      P.ScaleMode = smFit;
      P.FitToPagesHorizontally = P.FitToPagesVertically = 1;
    });
    EXPECT_EQ(f.Options().Page().ScaleMode(), oppsmFitToPage);
    EXPECT_EQ(f.Options().Page().FitToHeight(), 1u);
    // Fitting drops the manual breaks; left in, the one at row 4 would still force a second page.
    EXPECT_TRUE(f.Link.HardHorzDelimiters.empty());
    EXPECT_EQ(f.Link.PageCount(), 1);
    EXPECT_EQ(f.Link.RenderInfo().ScaleFactor, 100);
    // Back to 100 %: the break ends the first page again.
    RunPageSetup(f.Link, [](ThxPrinterPage& P) { P.ScaleMode = smAdjust; });
    EXPECT_EQ(f.Options().Page().ScaleMode(), oppsmAdjustToScale);
    EXPECT_EQ(f.Link.PageCount(), 2);
    // A page setup that leaves the scale only paginates again.
    const ThxReportCells* cells = f.Link.ReportCells();
    RunPageSetup(f.Link, [](ThxPrinterPage& P) { P.Orientation = poLandscape; });
    // The same object means the cells were not built anew; only their division into pages was.
    EXPECT_EQ(f.Link.ReportCells(), cells);
    EXPECT_EQ(f.Link.PageCount(), 2);
  }
}

TEST(SpreadSheetDocumentLink, AWorkbooksFooterPrintsToPDFWhereAndAsLargeAsItsLayoutSays)
{
  // A footer "testdoc" (left), the page number (centre) and "test phrase" (right) that is not
  // aligned with the sheet's 0.25" side margins on A4 (595.3 x 841.9 pt).
  const QString book = CorpusDir() + QStringLiteral("/xlsx-poi/45540_form_Footer.xlsx");
  if (CorpusDir().isEmpty() || !QFileInfo::exists(book)) HX_SKIP_MISSING("no corpus");
  struct TCase {
    const char* Name;
    // Empty for the first case, which prints the workbook as it was saved.
    std::function<void(ThxPrinterPage&)> Edit;
    double Inset;      // points from each paper edge to the footer's ends
    double Scale;      // of the footer's text
  };
  // Insets are in points: half an inch is 36 and the 0.25" margin is 18.
  const TCase cases[] = {
    {"as saved: half an inch in from the paper's edges", nullptr, 36, 1},
    {"aligned with the margins", [](ThxPrinterPage& P) { P.PageHeader.AlignWithMargins = P.PageFooter.AlignWithMargins = true; }, 18, 1},
    {"printed at 50 %: the text scales, its ends stay", [](ThxPrinterPage& P) { P.ScaleFactor = 50; }, 36, 0.5},
    {"printed at 50 % without scaling the footer",
     [](ThxPrinterPage& P) {
       P.ScaleFactor = 50;
       P.PageHeader.ScaleWithDocument = P.PageFooter.ScaleWithDocument = false;
     },
     36, 1},
  };
  QTemporaryDir dir;
  // Taken from the first case, so that one has to print the text at full size; later heights are
  // measured against it.
  double fullHeight = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = ThxCustomSpreadSheet::Create();
    spreadSheet->LoadFromFile(book);
    ThxSpreadSheetDocumentBasedReportLink link;
    link.SetSpreadSheet(spreadSheet.get(), QStringLiteral("book"));
    link.ReportTitle.Mode = tmNone;
    link.RebuildReport();
    ASSERT_FALSE(link.PrinterPage().PageFooter.AlignWithMargins);
    if (c.Edit) RunPageSetup(link, c.Edit);
    // Only the aligned case has an inset of 18, so the inset tells which setting the sheet should
    // hold.
    EXPECT_EQ(spreadSheet->ActiveSheetAsTable()->OptionsPrint().HeaderFooter().ActualAlignWithMargins(), c.Inset == 18);
    const QString pdf = dir.filePath(QStringLiteral("footer.pdf"));
    hxPSPDFExportToFile(link, pdf, ThxPSPDFExportOptions());
    // Asks for the words of page one with their boxes, written to standard output.
    const ThxToolResult boxes = hxRunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    if (!boxes.Found) HX_SKIP_MISSING("no pdftotext");
    const QRegularExpression box(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)<"));
    std::map<QString, QRectF> words;
    for (auto it = box.globalMatch(boxes.Output); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      // Keyed by the word, so one that occurs again replaces the earlier box.
      words[m.captured(5)] = QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()), QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
    }
    ASSERT_TRUE(words.count(QStringLiteral("testdoc")) && words.count(QStringLiteral("phrase"))) << boxes.Output.toStdString();
    // The tool gives single words, so the right end of "test phrase" is the right edge of
    // "phrase".
    const QRectF left = words[QStringLiteral("testdoc")], right = words[QStringLiteral("phrase")];
    EXPECT_NEAR(left.left(), c.Inset, 2);
    EXPECT_NEAR(595.3 - right.right(), c.Inset, 2);
    // The footer stands on its distance from the paper's bottom (0.5").
    EXPECT_NEAR(841.9 - left.bottom(), 36, 6);
    if (fullHeight == 0) fullHeight = left.height();
    EXPECT_NEAR(left.height(), fullHeight * c.Scale, 1);
  }
}
