// A test grid link through the report, pagination, page painting, printing to a file and the
// settings file.
#include "printing/ps_component_printer.h"
#include "printing/ps_grid_report_link.h"
#include "printing/excel_edge_patterns.h"
#include "printing/excel_fill_patterns.h"
#include "tests/printing/ps_test_support.h"

#include "platform/core/hx_exception.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <set>

namespace {

// 30 columns x 100 rows; column 0 and row 0 are headings; column 3 and rows 5, 6 are hidden.
class TTestGridLink : public TAbstracthxGridReportLink {
public:
  TTestGridLink()
  {
    ReportTitle.Mode = tmNone;
    Footnotes.Mode = fmNone;
    // Its address serves as the component. Being static it is the same for all links of this class
    // and outlives them, which lets a loaded link be compared with the one before it.
    static int component;
    SetComponent(&component, QStringLiteral("TestGrid"));
  }
  QString ClassName() const override { return QStringLiteral("TTestGridLink"); }
  int Cols = 30, Rows = 100;
  // Indices count the headings, so hidden column 3 is the one that would be headed C.
  std::set<int> HiddenCols{3}, HiddenRows{5, 6};
  int AbortAtRow = -1;
  // Mutable because GetCellText() is const; it lists the row of each text request and so shows
  // which rows the build touched.
  mutable std::vector<int> AskedRows;

  int GetColCount() const override { return Cols; }
  int GetRowCount() const override { return Rows; }
  int GetFixedColCount() const override { return 1; }
  int GetFixedRowCount() const override { return 1; }
  bool IsColVisible(int ACol) const override { return !HiddenCols.count(ACol); }
  bool IsRowVisible(int ARow) const override { return !HiddenRows.count(ARow); }
  QString GetCellText(int ACol, int ARow) const override
  {
    AskedRows.push_back(ARow);
    if (ACol == 0 && ARow == 0) return QString();
    if (ACol == 0) return QString::number(ARow);
    if (ARow == 0) return QString(QChar(u'A' + (ACol - 1) % 26));
    return QStringLiteral("R%1C%2").arg(ARow).arg(ACol);
  }
  TColor GetSourceCellColor(int ACol, int ARow) const override
  {
    if (ACol == 2 && ARow == 2) return clRed;
    return TAbstracthxGridReportLink::GetSourceCellColor(ACol, ARow);
  }
  bool GetSourceCellTransparent(int ACol, int ARow) const override
  {
    return !(ACol == 2 && ARow == 2) && TAbstracthxGridReportLink::GetSourceCellTransparent(ACol, ARow);
  }
  void InitializeItem(ThxReportCellString& AItem, int ACol, int ARow) override
  {
    // Runs first, so the borders set below are the last word for their cells.
    TAbstracthxGridReportLink::InitializeItem(AItem, ACol, ARow);
    if (ACol == 4 && ARow == 2) {
      AItem.Borders[bTop].Pattern = ThxPSDottedEdgePattern::Instance();
      AItem.Borders[bTop].Color = clBlue;
    }
    // The bottom of (4, 1) and the top of (4, 2) are one shared line. Both sides get the same
    // border, so the result does not hang on which one is painted.
    if (ACol == 4 && ARow == 1) {
      AItem.Borders[bBottom].Pattern = ThxPSDottedEdgePattern::Instance();
      AItem.Borders[bBottom].Color = clBlue;
    }
    // Raised in the middle of a row: the build may still ask for the rest of this row, but for no
    // later one.
    if (ARow == AbortAtRow) AbortBuilding = true;
  }
};

// Text widths then no longer depend on installed fonts. hxSetFontMetrics() hands back the metrics
// it replaces, and the destructor puts them back for the tests that follow.
struct FixedMetrics {
  std::unique_ptr<hxFontMetrics> Previous = hxSetFontMetrics(std::make_unique<hxFixedFontMetrics>(7, 12, 3));
  ~FixedMetrics() { hxSetFontMetrics(std::move(Previous)); }
};

TEST(PSGridReportLink, BuildsVisibleRowsAndColumnsAndStopsOnAbort)
{
  TTestGridLink link;
  link.RebuildReport();
  ThxReportCells* cells = link.ReportCells();
  ASSERT_NE(cells, nullptr);
  // The heading row repeats on every page: it is the header rows' only row.
  ASSERT_EQ(cells->HeaderCells().CellCount(), 1);
  EXPECT_EQ(cells->Cells().CellCount(), 99 - 2);
  const ThxReportCell* first = cells->Cells().Cells(0);
  ASSERT_EQ(first->DataItemCount(), 29);  // 30 less the hidden column
  // Items count visible columns only: 0, 1, 2, 4, so item 3 is column 4 and starts at 3 x 64 =
  // 192.
  EXPECT_EQ(static_cast<ThxReportCellString*>(first->DataItems(3))->Text, QStringLiteral("R1C4"));
  EXPECT_EQ(first->DataItems(3)->BoundsRect, TRect(192, 0, 256, 20));
  // Row 4 is followed by row 7.
  EXPECT_EQ(static_cast<ThxReportCellString*>(cells->Cells().Cells(4)->DataItems(0))->Text, QStringLiteral("7"));
  EXPECT_EQ(cells->FixedColumnsWidth, 64);
  for (int row : link.AskedRows) EXPECT_FALSE(row == 5 || row == 6);

  TTestGridLink aborted;
  aborted.AbortAtRow = 10;
  aborted.AskedRows.clear();
  aborted.RebuildReport();
  // An aborted build leaves no cells at all instead of the rows made so far.
  EXPECT_EQ(aborted.ReportCells(), nullptr);
  EXPECT_EQ(aborted.PageCount(), 0);
  for (int row : aborted.AskedRows) EXPECT_LE(row, 10);
}

TEST(PSRenderer, PaginatesAcrossAndDownAndFollowsThePageSetup)
{
  TTestGridLink link;
  link.RebuildReport();
  // Letter portrait, margins 0.5" and 0.75": 720 x 912 units. Across: the first page holds the heading
  // and ten columns (704), later pages the repeated heading and ten more; down: 44 rows under the
  // repeated heading row, 97 rows in all.
  const ThxPSRenderInfo& info = link.RenderInfo();
  // The last break is the report's full width: 29 visible columns x 64 = 1856. The second page
  // adds 10 columns to the first: 704 + 640 = 1344.
  EXPECT_EQ(info.ColumnBreaks, (std::vector<int>{0, 704, 1344, 1856}));
  // (912 - 20) / 20 leaves 44 whole rows a page, and 97 rows need three such pages.
  EXPECT_EQ(info.PagesDown, 3);
  EXPECT_EQ(link.PageCount(), 9);
  EXPECT_EQ(info.Pages[1].ColIndex, 1);  // over, then down
  EXPECT_EQ(info.Pages[1].RowIndex, 0);

  link.PrinterPage().Orientation = poLandscape;
  // Works on the cells already built; no RebuildReport() is needed after this change of the page.
  link.Repaginate();
  // Turned, the page has 960 x 672 units inside its margins: 15 columns fill the first page, and
  // 14 beside the heading end at 960 + 896 = 1856.
  EXPECT_EQ(link.RenderInfo().ColumnBreaks, (std::vector<int>{0, 960, 1856}));
  // (672 - 20) / 20 gives 32 rows, so 97 rows spill one row onto a fourth page.
  EXPECT_EQ(link.RenderInfo().PagesDown, 4);
  EXPECT_EQ(link.PageCount(), 8);

  link.PrinterPage().PageOrder = poDownThenOver;
  link.Repaginate();
  // Down before over: the second page is the next block of rows of the same columns.
  EXPECT_EQ(link.RenderInfo().Pages[1].ColIndex, 0);
  EXPECT_EQ(link.RenderInfo().Pages[1].RowIndex, 1);

  // Fit to one page: scaled down, never up.
  link.PrinterPage().ScaleMode = smFit;
  link.Repaginate();
  EXPECT_EQ(link.PageCount(), 1);
  EXPECT_LT(link.RenderInfo().ScaleFactor, 100);
  TTestGridLink small;
  small.Cols = 3;
  small.Rows = 3;
  small.PrinterPage().ScaleMode = smFit;
  small.RebuildReport();
  EXPECT_EQ(small.RenderInfo().ScaleFactor, 100);

  // A hard delimiter ends the first page's rows there.
  TTestGridLink delimited;
  // Offsets in report units: 200 is ten rows of 20, 320 is five columns of 64, both well before
  // the page would be full.
  delimited.HardHorzDelimiters = {200};
  delimited.HardVertDelimiters = {320};
  delimited.RebuildReport();
  EXPECT_EQ(delimited.RenderInfo().RowBreaks[1], 200);
  EXPECT_EQ(delimited.RenderInfo().ColumnBreaks[1], 320);
}

TEST(PSRenderer, PlaceholdersExpandPerPage)
{
  const QDateTime time(QDate(2026, 3, 4), QTime(5, 6));
  EXPECT_EQ(hxPSExpandPlaceholders(QStringLiteral("Page [Page #] of [Total Pages]"), 2, 9, time), QStringLiteral("Page 2 of 9"));
  EXPECT_EQ(hxPSExpandPlaceholders(QStringLiteral("[Page # of Pages #]"), 3, 4, time), QStringLiteral("3 of 4"));
  EXPECT_EQ(hxPSExpandPlaceholders(QStringLiteral("[Unknown] text"), 1, 1, time), QStringLiteral("[Unknown] text"));
}

QImage RenderPage(TBasehxReportLink& ALink, int APage) { return hxTestRenderPage(ALink, APage); }

// The grid line gray 0xA0 is 160 and stays above the limit, so that lines and heading faces do not
// pass for text.
bool IsDark(QRgb APixel) { return qGray(APixel) < 128; }

TEST(PSRenderer, FirstPagePaintsHeadingsFillsBordersAndTexts)
{
  // Declared before the link, so that the fixed metrics are in force while it is built and until
  // it is gone.
  FixedMetrics metrics;
  TTestGridLink link;
  link.PrinterPage().PageFooter.CenterTitle = QStringLiteral("Page [Page #] of [Total Pages]");
  link.RebuildReport();
  const QImage page = RenderPage(link, 0);
  ASSERT_EQ(page.size(), QSize(816, 1056));
  // The content starts at (48, 72): the heading row is 20 high, the heading column 64 wide.
  const QRgb face = qRgb(0xF0, 0xF0, 0xF0), shadow = qRgb(0xA0, 0xA0, 0xA0);
  const TColor faceRGB = hxColorToRGB(clBtnFace), shadowRGB = hxColorToRGB(clBtnShadow);
  // Ties the literal grays to the platform colours, so that a changed palette fails here and not
  // as a puzzling pixel below.
  ASSERT_EQ(face, qRgb(hxGetRValue(faceRGB), hxGetGValue(faceRGB), hxGetBValue(faceRGB)));
  ASSERT_EQ(shadow, qRgb(hxGetRValue(shadowRGB), hxGetGValue(shadowRGB), hxGetBValue(shadowRGB)));
  EXPECT_EQ(page.pixel(60, 80), face);               // the corner heading
  EXPECT_EQ(page.pixel(48, 150), shadow);            // the heading column's left line
  EXPECT_EQ(page.pixel(150, 92), shadow);            // the line under the heading row
  // Cell (2, 2) is red: x 176..240, y 112..132 (its left and top lines are grid lines).
  EXPECT_EQ(page.pixel(234, 114), qRgb(255, 0, 0));
  EXPECT_EQ(page.pixel(176, 125), shadow);
  // The dotted blue bottom border of (4, 1) lies on the first row of row 2 (y = 112) from x = 240.
  for (int x = 0; x < 8; ++x)
    EXPECT_EQ(page.pixel(240 + x, 112) == qRgb(0, 0, 255), x % 4 < 2) << x;
  // Some text is painted inside cell (1, 1) and inside the heading "A".
  auto anyDark = [&](QRect ARect) {
    // QRect counts its last row and column as inside, hence <=: QRect(115, 95, 50, 15) ends at
    // (164, 109).
    for (int y = ARect.top(); y <= ARect.bottom(); ++y)
      for (int x = ARect.left(); x <= ARect.right(); ++x)
        if (IsDark(page.pixel(x, y))) return true;
    return false;
  };
  EXPECT_TRUE(anyDark(QRect(115, 95, 50, 15)));
  EXPECT_TRUE(anyDark(QRect(113, 74, 60, 16)));
  EXPECT_FALSE(anyDark(QRect(115, 290, 50, 3)));  // between the rows' texts
  // The footer lies in the bottom margin.
  EXPECT_TRUE(anyDark(QRect(300, 984, 216, 44)));
  // The second page across repeats the heading column and starts with column 11.
  const QImage second = RenderPage(link, 1);
  EXPECT_EQ(second.pixel(60, 150), face);
  EXPECT_EQ(second.pixel(48, 150), shadow);
}

TEST(PSComponentPrinter, PrintsToAPdfFileThatPopplerReads)
{
  TTestGridLink link;
  link.RebuildReport();
  QTemporaryDir dir;
  const QString fileName = dir.filePath(QStringLiteral("grid.pdf"));
  {
    // The inner block ends the writer, whose destructor completes the file, before the file is
    // read.
    QPdfWriter writer(fileName);
    writer.setResolution(300);
    // Page numbers count from 1. Only three of the report's nine pages go out, which the page
    // count below confirms.
    hxPSPrintPages(link, writer, {1, 2, 3});
  }
  QFile file(fileName);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.read(5).startsWith("%PDF-"));
  const QString pdfinfo = FindTool(QStringLiteral("pdfinfo"));
  if (pdfinfo.isEmpty()) HX_SKIP_MISSING("pdfinfo is not installed");
  QProcess process;
  process.start(pdfinfo, {fileName});
  ASSERT_TRUE(process.waitForFinished(20000));
  const QString output = QString::fromUtf8(process.readAllStandardOutput());
  EXPECT_TRUE(output.contains(QRegularExpression(QStringLiteral("Pages:\\s+3")))) << output.toStdString();
  // Letter in points: 8.5 x 72 = 612 and 11 x 72 = 792, whatever resolution the writer has.
  EXPECT_TRUE(output.contains(QStringLiteral("612 x 792 pts"))) << output.toStdString();
}

TEST(PSComponentPrinter, CommandsWithoutTheirSeamsSaySo)
{
  TCustomhxComponentPrinter printer;
  EXPECT_THROW(printer.Preview(), EhxException);  // no link
  printer.AddLink(std::make_unique<TTestGridLink>());
  // Caught by hand because the message matters too. FAIL() also leaves the test if nothing is
  // thrown.
  try {
    printer.Print();
    FAIL() << "printing without a printer succeeded";
  } catch (const EhxException& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("No printer")));
  }
  EXPECT_THROW(printer.ExportToPDF(QStringLiteral("x.pdf")), EhxException);
}

// Link options that name only Creator to the writer and the reader. A loaded object therefore
// keeps the password its own initializer gave it.
class TTestOptions : public ThxPSLinkOptionsSlot {
public:
  QString Creator = QStringLiteral("me"), Password = QStringLiteral("s3cr3t-pw");
  std::unique_ptr<ThxPSLinkOptionsSlot> Clone() const override { return std::make_unique<TTestOptions>(*this); }
  // The password is published but not stored.
  void WriteProperties(ThxPSPropertyWriter& W) const override { W.Add(QStringLiteral("Creator"), Creator); }
  void ReadProperties(const ThxPSPropertyReader& R) override { R.Read(QStringLiteral("Creator"), Creator); }
};

struct LinkClassRegistration {
  LinkClassRegistration()
  {
    // Loading creates links through this factory. The options slot is set here so that Creator
    // from the file has an object to be read into.
    TCustomhxComponentPrinter::RegisterLinkClass(QStringLiteral("TTestGridLink"), [] {
      auto link = std::make_unique<TTestGridLink>();
      link->SetPDFExportOptions(std::make_unique<TTestOptions>());
      return link;
    });
  }
  ~LinkClassRegistration() { TCustomhxComponentPrinter::UnregisterLinkClass(QStringLiteral("TTestGridLink")); }
};

TEST(PSComponentPrinter, SettingsRoundTripAndDamagedFilesChangeNothing)
{
  // First in, last out: the class stays registered for as long as both printers live.
  LinkClassRegistration registration;
  QTemporaryDir dir;
  const QString fileName = dir.filePath(QStringLiteral("HX5Preview.pso"));
  TCustomhxComponentPrinter printer;
  auto* link = static_cast<TTestGridLink*>(printer.AddLink(std::make_unique<TTestGridLink>()));
  link->SetPDFExportOptions(std::make_unique<TTestOptions>());
  static_cast<TTestOptions*>(link->PDFExportOptions())->Creator = QStringLiteral("Someone");
  link->Name = QStringLiteral("hxSpreadSheetReportLink1");
  link->PrinterPage().Orientation = poLandscape;
  link->PrinterPage().PaperId = DMPAPER_A4;
  link->PrinterPage().MarginLeft = 1234;
  link->PrinterPage().ScaleMode = smFit;
  link->PrinterPage().FitToPagesVertically = 3;
  link->PrinterPage().PageFooter.RightTitle = QStringLiteral("[Page #]");
  link->PrinterPage().HeaderFont.Name = QStringLiteral("DejaVu Sans");
  link->ReportTitle.Text = QStringLiteral("Title");
  link->ReportTitle.Mode = tmOnEveryTopPage;
  link->GridLineColor = clRed;
  link->HeadersOnEveryPage = false;
  printer.ImageAntiAliasing = false;
  printer.SaveToFile(fileName);
  const QByteArray saved = printer.SaveToBytes();
  // Searches for the password as UTF-16 text: 9 characters of 2 bytes are the 18.
  EXPECT_FALSE(saved.contains(QByteArray::fromRawData(reinterpret_cast<const char*>(u"s3cr3t-pw"), 18)));

  TCustomhxComponentPrinter loaded;
  TBasehxReportLink* original = loaded.AddLink(std::make_unique<TTestGridLink>());
  // Kept aside because the load may free this link; the restored one is fetched anew below.
  void* component = original->Component();
  loaded.LoadFromFile(fileName);
  // Loading replaces the list of links; with appending there would be two.
  ASSERT_EQ(loaded.LinkCount(), 1);
  auto* restored = static_cast<TTestGridLink*>(loaded.GetReportLink(0));
  EXPECT_EQ(restored->Component(), component);  // bound again by component name
  EXPECT_EQ(restored->ComponentName(), QStringLiteral("TestGrid"));
  EXPECT_EQ(restored->Name, link->Name);
  EXPECT_EQ(restored->PrinterPage().Orientation, poLandscape);
  EXPECT_EQ(restored->PrinterPage().PaperId, DMPAPER_A4);
  EXPECT_EQ(restored->PrinterPage().MarginLeft, 1234);
  EXPECT_EQ(restored->PrinterPage().ScaleMode, smFit);
  EXPECT_EQ(restored->PrinterPage().FitToPagesVertically, 3);
  EXPECT_EQ(restored->PrinterPage().PageFooter, link->PrinterPage().PageFooter);
  EXPECT_EQ(restored->PrinterPage().HeaderFont, link->PrinterPage().HeaderFont);
  EXPECT_EQ(restored->ReportTitle.Text, QStringLiteral("Title"));
  EXPECT_EQ(restored->ReportTitle.Mode, tmOnEveryTopPage);
  EXPECT_EQ(restored->GridLineColor, clRed);
  EXPECT_FALSE(restored->HeadersOnEveryPage);
  EXPECT_EQ(static_cast<TTestOptions*>(restored->PDFExportOptions())->Creator, QStringLiteral("Someone"));
  EXPECT_FALSE(loaded.ImageAntiAliasing);
  // Saving what was loaded gives the same bytes, so the checks below can compare whole saved
  // states instead of single settings.
  EXPECT_EQ(loaded.SaveToBytes(), saved);

  // Every truncation and a sample of flipped bytes leave the loaded settings alone.
  for (qsizetype length = 0; length < saved.size(); length += 7) {
    EXPECT_THROW(loaded.LoadFromBytes(saved.left(length)), EhxStreamError) << length;
    ASSERT_EQ(loaded.SaveToBytes(), saved) << length;
  }
  // Byte 4 holds the version, as the last part of the test shows, so the first flip makes a file
  // of another version.
  for (qsizetype i = 4; i < saved.size(); i += 13) {
    QByteArray damaged = saved;
    damaged[i] = char(damaged[i] ^ 0x5A);
    // Taken anew in each round, because a damaged file that was accepted may have changed the
    // settings.
    const QByteArray before = loaded.SaveToBytes();
    try {
      loaded.LoadFromBytes(damaged);  // a flipped letter of a text may well be accepted
    } catch (const EhxStreamError&) {
      ASSERT_EQ(loaded.SaveToBytes(), before) << i;
    }
  }
  loaded.LoadFromBytes(saved);
  EXPECT_THROW(loaded.LoadFromBytes(QByteArray("PK\x03\x04 not ours")), EhxStreamError);
  // Another version is ignored without an error.
  QByteArray otherVersion = saved;
  otherVersion[4] = 7;
  EXPECT_NO_THROW(loaded.LoadFromBytes(otherVersion));
  EXPECT_EQ(loaded.SaveToBytes(), saved);
  // A name with a forbidden character writes nothing.
  printer.SaveToFile(dir.filePath(QStringLiteral("a|b.pso")));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("a|b.pso"))));
}

TEST(PSPrinterPage, PaperIdsAndPageRanges)
{
  EXPECT_EQ(hxPaperIdToPageSize(1).id(), QPageSize::Letter);
  EXPECT_EQ(hxPaperIdToPageSize(9).id(), QPageSize::A4);
  EXPECT_FALSE(hxPaperIdToPageSize(DMPAPER_USER).isValid());
  ThxPrinterPage page;
  page.PaperId = DMPAPER_USER;
  page.CustomPaperSize = QSize(5000, 4000);
  // Custom sizes are in thousandths of an inch and a unit is 1/96 inch: 5000 x 96 / 1000 = 480,
  // and 4000 gives 384.
  EXPECT_EQ(page.PageSizeInUnits(), TPoint(480, 384));
  page.Orientation = poLandscape;
  // Landscape swaps the two sides whatever their lengths, so this wide sheet becomes a tall one.
  EXPECT_EQ(page.PageSizeInUnits(), TPoint(384, 480));

  struct RangeCase {
    const char* Text;
    std::vector<int> Pages;
  };
  for (const RangeCase& c : std::vector<RangeCase>{{"1,3,5-12", {1, 3, 5, 6, 7, 8, 9, 10, 11, 12}},
                                                  {" 2 , 4 - 5 ", {2, 4, 5}},
                                                  {"3,1,3", {3, 1, 3}},
                                                  {"5-3", {}},
                                                  {"1,x", {}},
                                                  {"0", {}},
                                                  {"", {}},
                                                  {"1,,2", {}}}) {
    // One bad part empties the whole list: "1,x" yields nothing, not page 1. Order and repeats are
    // kept, as in "3,1,3".
    ThxPSPrintPageRangeInfo info(QString::fromLatin1(c.Text));
    EXPECT_EQ(info.Pages(), c.Pages) << c.Text;
  }
  // Page 9 lies past the sixth and last page and is dropped.
  EXPECT_EQ(ThxPSPrintPageRangeInfo(QStringLiteral("1,5,9")).PagesWithin(6), (std::vector<int>{1, 5}));
}

}  // namespace
