// Fonts and subsets, and a grid report exported to PDF: checked by qpdf and poppler's tools.
#include "printing/pdf/pdf_export.h"
#include "printing/pdf/pdf_fonts.h"
#include "printing/pdf/pdf_ttf_file.h"
#include "printing/ps_grid_report_link.h"
#include "printing/excel_edge_patterns.h"
#include "printing/excel_fill_patterns.h"

#include "tests/printing/pdf/pdf_test_support.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>
#include <QtEndian>

#include <new>

namespace {

QRawFont RawFont(const QString& AFamily, bool ABold = false)
{
  QFont font(AFamily);
  font.setBold(ABold);
  font.setPixelSize(100);
  return QRawFont::fromFont(font);
}

TEST(PDFTrueType, SubsetKeepsGlyphIdsAndLoads)
{
  const QRawFont raw = RawFont(QStringLiteral("DejaVu Sans"));
  ASSERT_TRUE(raw.isValid());
  const ThxPSTTFFile ttf(raw);
  ASSERT_TRUE(ttf.HasTrueTypeOutlines());
  EXPECT_FALSE(ttf.PostScriptName().isEmpty());
  const QList<quint32> ab = raw.glyphIndexesForString(QStringLiteral("AB"));
  const std::set<int> glyphs{int(ab[0]), int(ab[1])};
  const QByteArray subset = ttf.Rebuild(glyphs);
  ASSERT_FALSE(subset.isEmpty());
  EXPECT_TRUE(subset.startsWith(QByteArray("\x00\x01\x00\x00", 4)));
  // Loaded again: the same number of glyphs, the same advances for A and B, nothing for the others.
  const QRawFont reloaded(subset, 100);
  ASSERT_TRUE(reloaded.isValid());
  QMap<QByteArray, QByteArray> tables;
  for (const char* tag : {"head", "hhea", "maxp", "hmtx", "loca", "glyf"}) tables.insert(tag, reloaded.fontTable(tag));
  const ThxPSTTFFile again = ThxPSTTFFile::FromTables(tables);
  ASSERT_TRUE(again.Valid());
  EXPECT_EQ(again.NumGlyphs(), ttf.NumGlyphs());
  EXPECT_EQ(again.GlyphWidth(int(ab[0])), ttf.GlyphWidth(int(ab[0])));
  EXPECT_LT(subset.size(), raw.fontTable("glyf").size() / 4);  // far smaller than the outlines it came from
  const QByteArray loca = tables.value("loca");
  const int dropped = int(raw.glyphIndexesForString(QStringLiteral("Z"))[0]);
  auto offset = [&](int glyph) { return qFromBigEndian<quint32>(loca.constData() + glyph * 4); };
  EXPECT_EQ(offset(dropped), offset(dropped + 1));                  // an emptied glyph
  EXPECT_LT(offset(int(ab[0])), offset(int(ab[0]) + 1));           // a kept one
  // fontTools reads every table of the subset and finds all the glyphs.
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("subset.ttf")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(subset);
  file.close();
  QProcess ttx;
  ttx.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-m"), QStringLiteral("fontTools.ttx"), QStringLiteral("-q"), QStringLiteral("-o"),
                                         QStringLiteral("-"), file.fileName()});
  if (ttx.waitForFinished(60000) && !ttx.readAllStandardError().contains("No module named")) {
    const QString dump = QString::fromUtf8(ttx.readAllStandardOutput());
    EXPECT_EQ(ttx.exitCode(), 0) << dump.right(2000).toStdString();
    const QRegularExpressionMatch numGlyphs = QRegularExpression(QStringLiteral("<numGlyphs value=\"(\\d+)\"")).match(dump);
    ASSERT_TRUE(numGlyphs.hasMatch());
    EXPECT_EQ(numGlyphs.captured(1).toInt(), ttf.NumGlyphs());
    EXPECT_TRUE(dump.contains(QStringLiteral("<TTGlyph name=\"A\"")) && dump.contains(QStringLiteral("<contour>")));
  }
  // Damaged tables give a font without glyphs instead of a failure.
  tables["maxp"] = QByteArray(3, '\0');
  EXPECT_FALSE(ThxPSTTFFile::FromTables(tables).Valid());
  EXPECT_TRUE(ThxPSTTFFile::FromTables(tables).Rebuild(glyphs).isEmpty());
}

TEST(PDFExport, AGridReportPassesQpdfAndShowsItsFontsAndTexts)
{
  TGridLink link;
  link.PrinterPage().PageFooter.CenterTitle = QStringLiteral("Page [Page #] of [Total Pages]");
  QTemporaryDir dir;
  const QString fileName = dir.filePath(QStringLiteral("grid.pdf"));
  hxPSPDFExportToFile(link, fileName);
  ASSERT_TRUE(QFile::exists(fileName));
  hxExpectQpdfClean(fileName);
  const ThxToolResult info = hxRunTool(QStringLiteral("pdfinfo"), {fileName});
  if (!info.Found) HX_SKIP_MISSING("poppler-utils are not installed");
  EXPECT_TRUE(info.Output.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(link.PageCount()))))
      << info.Output.toStdString();
  EXPECT_TRUE(info.Output.contains(QStringLiteral("612 x 792 pts")));
  const ThxToolResult fonts = hxRunTool(QStringLiteral("pdffonts"), {fileName});
  const QStringList lines = fonts.Output.split(QLatin1Char('\n'));
  int dejaVu = 0, liberation = 0;
  for (const QString& line : lines) {
    if (!line.contains(QStringLiteral("CID TrueType"))) continue;
    EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral("yes\\s+yes\\s+yes")))) << line.toStdString();
    EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral("^HX[A-Z]{4}\\+")))) << line.toStdString();
    if (line.contains(QStringLiteral("DejaVuSans"))) ++dejaVu;
    if (line.contains(QStringLiteral("LiberationSerif-Bold"))) ++liberation;
  }
  EXPECT_EQ(dejaVu, 1) << fonts.Output.toStdString();
  EXPECT_EQ(liberation, 1) << fonts.Output.toStdString();
  const ThxToolResult text = hxRunTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                                      QStringLiteral("-l"), QStringLiteral("1"),
                                                                      QStringLiteral("-layout"), fileName, QStringLiteral("-")});
  EXPECT_TRUE(text.Output.contains(QStringLiteral("R2C3"))) << text.Output.toStdString();
  EXPECT_TRUE(text.Output.contains(QStringLiteral("Head1")));
  EXPECT_TRUE(text.Output.contains(QStringLiteral("\u0391\u03B2\u03B3 \u0416\u0437")));
  EXPECT_TRUE(text.Output.contains(QStringLiteral("Page 1 of %1").arg(link.PageCount())));
}

TEST(PDFExport, PagesInTheOrderAskedAndNoFileWithoutPages)
{
  TGridLink link;
  link.Rows = 150;
  QTemporaryDir dir;
  const QString fileName = dir.filePath(QStringLiteral("pages.pdf"));
  ThxPSPDFExportOptions options;
  options.Pages = std::vector<int>{3, 1, 3};
  hxPSPDFExportToFile(link, fileName, options);
  const ThxToolResult info = hxRunTool(QStringLiteral("pdfinfo"), {fileName});
  if (info.Found) EXPECT_TRUE(info.Output.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\b")))) << info.Output.toStdString();

  // Nothing to write: refused, and an existing file stays as it was.
  QFile existing(fileName);
  ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
  const QByteArray before = existing.readAll();
  existing.close();
  options.Pages = ThxPSPrintPageRangeInfo(QStringLiteral("5-3")).Pages();
  EXPECT_THROW(hxPSPDFExportToFile(link, fileName, options), EhxException);
  options.Pages = std::vector<int>{99};
  EXPECT_THROW(hxPSPDFExportToFile(link, fileName, options), EhxException);
  ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
  EXPECT_EQ(existing.readAll(), before);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("pages.pdf")});
}

// A big report (its rows made as their pages are painted) that runs out of memory while its second
// page is painted: the export says so with the number of pages, and the file that was there stays
// as it was, with no temporary file left beside it.
TEST(PDFExport, RunningOutOfMemorySaysSoAndLeavesTheFileAsItWas)
{
  class TFailingLink : public TGridLink {
  public:
    bool CanMakeRowsOnDemand() const override { return true; }
    QString GetCellText(int ACol, int ARow) const override
    {
      if (FailAtRow > 0 && ARow == FailAtRow) throw std::bad_alloc();
      return TGridLink::GetCellText(ACol, ARow);
    }
    int FailAtRow = 0;
  } link;
  link.Rows = 30000;  // 240,000 items: made page by page
  link.CheckRebuildReport();
  ASSERT_GT(link.PageCount(), 100);
  QTemporaryDir dir;
  const QString fileName = dir.filePath(QStringLiteral("big.pdf"));
  {
    QFile old(fileName);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the old file");
  }
  link.FailAtRow = 80;
  try {
    hxPSPDFExportToFile(link, fileName);
    ADD_FAILURE() << "the export did not fail";
  } catch (const EhxException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("not enough memory to export %1 pages").arg(QLocale(QLocale::English).toString(link.PageCount())));
  }
  QFile old(fileName);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("the old file"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("big.pdf")});
}

TEST(PDFExport, TheComponentPrintersExportGoesThroughTheExporter)
{
  RegisterPDFExport();
  TCustomhxComponentPrinter printer;
  printer.AddLink(std::make_unique<TGridLink>());
  QTemporaryDir dir;
  const QString fileName = dir.filePath(QStringLiteral("printer.pdf"));
  bool asked = false;
  printer.OnBeforeExportToPDF = [&](TBasehxReportLink&, bool& AAllow) {
    asked = true;
    AAllow = false;
  };
  EXPECT_FALSE(printer.ExportToPDF(fileName, false));
  EXPECT_TRUE(asked);
  EXPECT_FALSE(QFile::exists(fileName));
  printer.OnBeforeExportToPDF = nullptr;
  EXPECT_TRUE(printer.ExportToPDF(fileName, false));
  EXPECT_TRUE(QFile::exists(fileName));
  UnregisterPDFExport();
}

}  // namespace

namespace {

TEST(PDFExport, PopplerRendersThePageAsOurCanvasDoes)
{
  TGridLink link;
  link.RebuildReport();
  QTemporaryDir dir;
  const QString fileName = dir.filePath(QStringLiteral("page.pdf"));
  ThxPSPDFExportOptions options;
  options.Pages = std::vector<int>{1};
  hxPSPDFExportToFile(link, fileName, options);
  const ThxToolResult render = hxRunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"),
                                                                       QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                                                       fileName, dir.filePath(QStringLiteral("page"))});
  if (!render.Found) HX_SKIP_MISSING("poppler-utils are not installed");
  const QImage poppler(dir.filePath(QStringLiteral("page.png")));
  ASSERT_EQ(poppler.size(), QSize(816, 1056));
  QImage ours(816, 1056, QImage::Format_RGB32);
  ours.fill(Qt::white);
  {
    QPainter painter(&ours);
    ThxPSReportRenderCanvas canvas(painter);
    link.Renderer().RenderPageEx(canvas, 0, TRect(0, 0, 816, 1056));
  }
  auto near = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 && std::abs(qBlue(a) - qBlue(b)) < 40;
  };
  // The patterned cell (2, 2) at x 176..240, y 112..132 and the grid lines around it: as much
  // yellow, pixel by pixel, and the same blue on the whole.
  int yellowOurs = 0, yellowPoppler = 0;
  double blueOurs = 0, bluePoppler = 0;
  for (int y = 113; y < 131; ++y)
    for (int x = 177; x < 239; ++x) {
      yellowOurs += ours.pixel(x, y) == qRgb(255, 255, 0);
      yellowPoppler += near(poppler.pixel(x, y), qRgb(255, 255, 0));
      blueOurs += qBlue(ours.pixel(x, y));
      bluePoppler += qBlue(poppler.pixel(x, y));
    }
  EXPECT_GT(yellowOurs, 100);
  EXPECT_NEAR(yellowPoppler, yellowOurs, yellowOurs / 5);
  EXPECT_NEAR(bluePoppler / (18 * 62), blueOurs / (18 * 62), 12);
  for (QPoint p : {QPoint(48, 150), QPoint(176, 125), QPoint(200, 92), QPoint(300, 300)})
    EXPECT_TRUE(near(poppler.pixel(p), ours.pixel(p))) << p.x() << "," << p.y() << " " << std::hex << poppler.pixel(p)
                                                       << " " << ours.pixel(p);
}

}  // namespace

TEST(PDFExport, ThePageReportCountsThePagesAndAStopLeavesNoFile)
{
  TGridLink link;
  link.Rows = 150;
  QTemporaryDir dir;
  const QString fileName = dir.filePath(QStringLiteral("stopped.pdf"));
  std::vector<std::pair<int, int>> reported;
  link.OnPageProgress = [&](int APage, int ACount) { reported.emplace_back(APage, ACount); };
  hxPSPDFExportToFile(link, fileName);
  ASSERT_GE(link.PageCount(), 3);
  ASSERT_EQ(int(reported.size()), link.PageCount());
  for (int i = 0; i < int(reported.size()); ++i) EXPECT_EQ(reported[size_t(i)], std::make_pair(i + 1, link.PageCount()));

  // Raising from the page report: nothing is written, the file there stays as it was.
  QFile::remove(fileName);
  link.OnPageProgress = [](int APage, int) {
    if (APage == 2) throw EhxAbort();
  };
  EXPECT_THROW(hxPSPDFExportToFile(link, fileName), EhxAbort);
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

  // A build that was stopped exports nothing either.
  link.OnPageProgress = nullptr;
  link.LinkModified(true);
  link.OnProgress = [&link](int) { link.AbortBuilding = true; };
  EXPECT_THROW(hxPSPDFExportToFile(link, fileName), EhxAbort);
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}
