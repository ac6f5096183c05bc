// What the window prints and exports shows what its sheet shows: borders in every colour spelling of
// the files, transparent pictures and unfilled shapes over the cells, gray shading alike in the
// preview, on paper and in the PDF, no blank pages, and the PDF export's options in effect (current
// page, JPEG pictures, opening the file afterwards, the preview's road with its proposed name).
// The pages are read back with poppler's tools (pdftoppm, pdftotext, pdfimages, pdfinfo).
#include "app/pdf_export_dialog.h"
#include "app/printing_dialogs.h"
#include "app/ps_preview_window.h"
#include "app/spreadsheet_rl_form.h"
#include "tests/app/app_test_support.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_test_support.h"

#include "printing/pdf/pdf_export.h"
#include "printing/pdf/pdf_export_options.h"
#include "printing/pdf/pdf_file.h"
#include "printing/ps_render_canvas.h"
#include "printing/ps_renderer.h"
#include "printing/spreadsheet/ps_spreadsheet_link.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/view/spreadsheet_control_widget.h"
#include "spreadsheet/core/view/spreadsheet_table_view_info.h"
#include "spreadsheet/foundation/spreadsheet_patterns.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <map>
#include <optional>

namespace {

std::optional<QString> PrintedTool(const QString& ATool, const QStringList& AArguments)
{
  const QString program = FindTool(ATool);
  if (program.isEmpty()) return std::nullopt;
  QProcess process;
  process.start(program, AArguments);
  if (!process.waitForFinished(60000)) return QString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

bool HavePopplerTools()
{
  for (const char* tool : {"pdftoppm", "pdftotext", "pdfimages", "pdfinfo"})
    if (FindTool(QString::fromLatin1(tool)).isEmpty()) return false;
  return true;
}

// Page APage of a PDF file as pixels at ADpi.
QImage RenderPdfPage(const QString& APdf, int APage, int ADpi)
{
  const QString prefix = APdf + QStringLiteral(".page");
  PrintedTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(ADpi), QStringLiteral("-f"), QString::number(APage),
                                    QStringLiteral("-l"), QString::number(APage), QStringLiteral("-singlefile"), QStringLiteral("-png"),
                                    APdf, prefix});
  return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// The words of page APage with their boxes in points, in the order pdftotext gives them.
std::vector<std::pair<QString, QRectF>> PdfWords(const QString& APdf, int APage = 1)
{
  std::vector<std::pair<QString, QRectF>> result;
  const auto html = PrintedTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(APage),
                                                       QStringLiteral("-l"), QString::number(APage), APdf, QStringLiteral("-")});
  if (!html) return result;
  static const QRegularExpression word(QStringLiteral(
    "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
  for (auto it = word.globalMatch(*html); it.hasNext();) {
    const auto m = it.next();
    result.emplace_back(m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                              QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())));
  }
  return result;
}

// The same by word (of a word found twice, the last).
QHash<QString, QRectF> PdfWordBoxes(const QString& APdf, int APage = 1)
{
  QHash<QString, QRectF> result;
  for (const auto& [text, box] : PdfWords(APdf, APage)) result.insert(text, box);
  return result;
}

int PdfPageCount(const QString& APdf)
{
  const auto info = PrintedTool(QStringLiteral("pdfinfo"), {APdf});
  if (!info) return -1;
  const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(*info);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The "pdfimages -list" rows: type and encoding of every image.
QStringList PdfImageRows(const QString& APdf)
{
  QStringList rows;
  const auto list = PrintedTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), APdf});
  if (!list) return rows;
  for (const QString& line : list->split(u'\n').mid(2)) {
    const QStringList fields = line.simplified().split(u' ');
    if (fields.size() > 8) rows << fields[2] + u' ' + fields[8];
  }
  return rows;
}

// A PNG of AWidth x AHeight: its left half fully transparent, its right half opaque blue.
QByteArray HalfTransparentPng(int AWidth, int AHeight)
{
  QImage image(AWidth, AHeight, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter(&image).fillRect(AWidth / 2, 0, AWidth - AWidth / 2, AHeight, Qt::blue);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

bool IsRedPixel(QRgb APixel) { return qRed(APixel) > 200 && qGreen(APixel) < 80 && qBlue(APixel) < 80; }

// The box of the dark pixels (ARed: the red ones) of AImage inside R; empty when there are none.
QRect InkBox(const QImage& AImage, const QRect& R, bool ARed = false)
{
  QRect box;
  const QRect area = R.intersected(AImage.rect());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = AImage.pixel(x, y);
      if (ARed ? IsRedPixel(p) : qGray(p) < 120 && !IsRedPixel(p)) box |= QRect(x, y, 1, 1);
    }
  return box;
}

double Aspect(const QRect& ABox) { return ABox.isEmpty() ? 0 : double(ABox.height()) / ABox.width(); }
bool IsBluePixel(QRgb APixel) { return qBlue(APixel) > 200 && qRed(APixel) < 80 && qGreen(APixel) < 80; }

// Red, or a lighter red where a smoothed line covers part of a pixel.
bool IsReddishPixel(QRgb APixel) { return qRed(APixel) > 150 && qRed(APixel) - qGreen(APixel) > 60 && qRed(APixel) - qBlue(APixel) > 60; }

// The boxes of the red ink of AImage, one for each run of rows holding some (with gaps of no more
// than six rows, as between the dots of a hair line), from the top.
std::vector<QRect> RedBands(const QImage& AImage)
{
  std::vector<QRect> bands;
  int lastRow = -10;
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x) {
      if (!IsReddishPixel(AImage.pixel(x, y))) continue;
      if (y > lastRow + 7 || bands.empty()) bands.emplace_back();
      bands.back() |= QRect(x, y, 1, 1);
      lastRow = y;
    }
  return bands;
}

std::string Describe(const std::vector<QRect>& ABoxes)
{
  std::string text;
  for (const QRect& box : ABoxes)
    text += QStringLiteral("(%1,%2 %3x%4) ").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height()).toStdString();
  return text;
}

double DistanceToSegment(QPointF AP, QPointF AA, QPointF AB)
{
  const QPointF d = AB - AA;
  const double length2 = QPointF::dotProduct(d, d);
  const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(AP - AA, d) / length2, 0.0, 1.0) : 0.0;
  const QPointF q = AA + d * t - AP;
  return std::hypot(q.x(), q.y());
}

// The red diagonals of a cell whose red ink has the box ABox in AImage, APixel image pixels to a
// pixel of 96 dpi: the down one from the box's top-left corner to its bottom-right, the up one
// from bottom-left to top-right. Along each line the share of red points (a solid line is red all
// along); off the lines every pixel is white (AOthersWhite) or at least not red.
struct TDiagonalInk {
  std::vector<double> Along;  // per line drawn: the share of red points along it
  int RedOff = 0;             // red pixels far off every line
  int InkOff = 0;             // pixels not white far off every line
};
TDiagonalInk DiagonalInk(const QImage& AImage, const QRect& ABox, bool ADown, bool AUp, double APixel)
{
  std::vector<std::pair<QPointF, QPointF>> lines;
  const QPointF topLeft(ABox.left() + 0.5, ABox.top() + 0.5), bottomRight(ABox.right() + 0.5, ABox.bottom() + 0.5);
  const QPointF bottomLeft(topLeft.x(), bottomRight.y()), topRight(bottomRight.x(), topLeft.y());
  if (ADown) lines.emplace_back(topLeft, bottomRight);
  if (AUp) lines.emplace_back(bottomLeft, topRight);
  TDiagonalInk ink;
  for (const auto& [a, b] : lines) {
    // Every half pixel from a tenth of the way to nine tenths, red within a pixel and a half across.
    const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
    const QPointF across = QPointF(a.y() - b.y(), b.x() - a.x()) / length;
    int points = 0, red = 0;
    for (double u = length / 10; u < length * 9 / 10; u += APixel / 2) {
      const QPointF p = a + (b - a) * (u / length);
      bool hit = false;
      for (double v = -1.5 * APixel; v <= 1.5 * APixel && !hit; v += 0.5) {
        const QPoint q = (p + across * v).toPoint();
        hit = AImage.rect().contains(q) && IsReddishPixel(AImage.pixel(q));
      }
      ++points;
      red += hit;
    }
    ink.Along.push_back(points ? double(red) / points : 0);
  }
  // Everything in the box (and a margin of three pixels round it) farther than three pixels from the lines.
  const QRect area = ABox.adjusted(-3 * APixel, -3 * APixel, 3 * APixel, 3 * APixel).intersected(AImage.rect());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      double nearest = 1e9;
      for (const auto& [a, b] : lines) nearest = std::min(nearest, DistanceToSegment(QPointF(x + 0.5, y + 0.5), a, b));
      if (nearest <= 3 * APixel) continue;
      const QRgb p = AImage.pixel(x, y);
      ink.RedOff += IsReddishPixel(p);
      ink.InkOff += qGray(p) < 230;
    }
  return ink;
}

class PrintedLikeTheScreen : public ::testing::Test {
protected:
  PrintedLikeTheScreen() : Window(CommandLine()) { if (qEnvironmentVariableIsSet("HX_KEEP_TEST_FILES")) Dir.setAutoRemove(false); }
  ~PrintedLikeTheScreen() override { ThxPSPDFExportDialogForm::OnShowModal() = nullptr; }

  ThxPSPDFReportExportOptions& LinkOptions()
  {
    TBasehxReportLink& link = Window.ReportLink0();
    if (!dynamic_cast<ThxPSPDFReportExportOptions*>(link.PDFExportOptions()))
      link.SetPDFExportOptions(std::make_unique<ThxPSPDFReportExportOptions>());
    return static_cast<ThxPSPDFReportExportOptions&>(*link.PDFExportOptions());
  }
  // Opens a workbook file through the Open command.
  void Open(const QString& AFileName)
  {
    Prompts.FileNames.push_back(AFileName);
    Window.actOpen->trigger();
    ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(QStringLiteral("; ")).toStdString();
  }
  // Saves through the Save command under a ".pdf" name; the export dialog takes the options as
  // they stand (AChange may set some of them in the dialog first).
  QString SaveAsPdf(const QString& AName, std::function<void(ThxPSPDFExportDialogForm&)> AChange = nullptr)
  {
    const QString pdf = Dir.filePath(AName);
    Prompts.FileNames.push_back(pdf);
    ThxPSPDFExportDialogForm::OnShowModal() = [AChange](QDialog* ADialog) {
      QTimer::singleShot(0, ADialog, [ADialog, AChange] {
        if (AChange) AChange(*static_cast<ThxPSPDFExportDialogForm*>(ADialog));
        ADialog->accept();
      });
    };
    Window.actSave->trigger();
    ThxPSPDFExportDialogForm::OnShowModal() = nullptr;
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(FileBytes(pdf).startsWith("%PDF-")) << AName.toStdString();
    int code = -1;
    QProcess qpdf;
    if (!FindTool(QStringLiteral("qpdf")).isEmpty()) {
      qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
      qpdf.waitForFinished(60000);
      code = qpdf.exitCode();
      EXPECT_EQ(code, 0) << qpdf.readAllStandardOutput().toStdString();
    }
    return pdf;
  }
  // Prints report link 0 through Qt into a PDF file (the paper's road).
  QString PrintToFile(const QString& AName)
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString file = Dir.filePath(AName);
    printer.setOutputFileName(file);
    Window.PrintingDialogs().PrinterInstalled = [] { return true; };
    Window.PrintingDialogs().TargetPrinter = &printer;
    Window.ReportLink0().LinkModified(true);
    Window.hxComponentPrinter().Print(false, &Window.ReportLink0());
    Window.PrintingDialogs().TargetPrinter = nullptr;
    return file;
  }

  // The PDF's first page at 192 dpi and the paper's at 96 dpi (painted by the renderer).
  std::pair<QImage, QImage> PdfAndPaperPages(const QString& APdf)
  {
    const QImage pdf = RenderPdfPage(APdf, 1, 192);
    QImage paper(pdf.width() / 2, pdf.height() / 2, QImage::Format_RGB32);
    paper.fill(Qt::white);
    {
      QPainter painter(&paper);
      ThxPSReportRenderCanvas canvas(painter);
      Window.ReportLink0().Renderer().RenderPageEx(canvas, 0, TRect(0, 0, paper.width(), paper.height()));
    }
    if (qEnvironmentVariableIsSet("HX_KEEP_TEST_FILES")) {
      pdf.save(APdf + QStringLiteral("-pdf.png"));
      paper.save(APdf + QStringLiteral("-paper.png"));
    }
    return {pdf, paper};
  }

  ThxTemporaryHome Home;
  ThxScriptedUserPrompts Prompts;
  QTemporaryDir Dir;
  TSpreadSheetRLForm Window;
};

}  // namespace

// The border colours writers put in XLSX files: black with an alpha byte of 00 (as openpyxl writes
// it), opaque black, the palette's black (8) and the system foreground (64), automatic, and red
// with an alpha byte of 00, with the built-in palette and with the workbook's own.
TEST_F(PrintedLikeTheScreen, BordersOfEveryColourSpellingPrint)
{
  if (!HavePopplerTools()) HX_SKIP_MISSING("poppler's tools are not installed");
  const struct {
    const char* Word;
    const char* Color;
  } cases[] = {{"Alpha", "rgb=\"00000000\""}, {"Bravo", "rgb=\"FF000000\""}, {"Charlie", "indexed=\"8\""},
               {"Delta", "indexed=\"64\""},   {"Echo", "auto=\"1\""},        {"Foxtrot", "rgb=\"00FF0000\""}};
  for (bool ownPalette : {false, true}) {
    SCOPED_TRACE(ownPalette ? "the workbook's palette" : "the built-in palette");
    QByteArray borders, xfs, rows;
    for (size_t i = 0; i < std::size(cases); ++i) {
      const QByteArray side = QByteArray(" style=\"thin\"><color ") + cases[i].Color + "/>";
      borders += "<border><left" + side + "</left><right" + side + "</right><top" + side + "</top><bottom" + side +
                 "</bottom><diagonal/></border>";
      xfs += "<xf borderId=\"" + QByteArray::number(int(i) + 1) + "\" applyBorder=\"1\"/>";
      const QByteArray row = QByteArray::number(2 * int(i) + 2);
      rows += "<row r=\"" + row + "\"><c r=\"B" + row + "\" s=\"" + QByteArray::number(int(i) + 1) + "\" t=\"inlineStr\"><is><t>" +
              cases[i].Word + "</t></is></c></row>";
    }
    QByteArray palette;
    if (ownPalette) {
      palette = "<colors><indexedColors>";
      for (int i = 0; i < 64; ++i) palette += i == 8 ? "<rgbColor rgb=\"00000000\"/>" : "<rgbColor rgb=\"00FFFFFF\"/>";
      palette += "</indexedColors></colors>";
    }
    xlsxtest::Package package;
    package.Styles = QByteArray("<styleSheet ") + xlsxtest::MainNs +
                     "><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Arial\"/></font></fonts><borders><border/>" + borders +
                     "</borders><cellXfs><xf/>" + xfs + "</cellXfs>" + palette + "</styleSheet>";
    package.AddSheet(QStringLiteral("Sheet1"), xlsxtest::Sheet(rows));
    const QString book = Dir.filePath(ownPalette ? QStringLiteral("palette.xlsx") : QStringLiteral("borders.xlsx"));
    WriteFile(book, package.Build());
    Open(book);
    const QString pdf = SaveAsPdf(ownPalette ? QStringLiteral("palette.pdf") : QStringLiteral("borders.pdf"));
    const QImage page = RenderPdfPage(pdf, 1, 144);
    ASSERT_FALSE(page.isNull());
    const QHash<QString, QRectF> words = PdfWordBoxes(pdf);
    for (const auto& c : cases) {
      const QString word = QString::fromLatin1(c.Word);
      ASSERT_TRUE(words.contains(word)) << c.Word;
      // The cell's bottom border lies under its text, above the next row of text: a dark line
      // (the grid lines are light).
      const QRectF box = words[word];
      const int x = int((box.left() + 2) * 2);
      int darkest = 255;
      for (int y = int(box.bottom() * 2); y < int((box.bottom() + 8) * 2) && y < page.height(); ++y)
        darkest = std::min(darkest, qGray(page.pixel(x, y)));
      EXPECT_LT(darkest, 110) << c.Color;
    }
  }
}

// The patterned borders of a workbook (every Excel edge style) print as the sheet paints them: each
// printed line of a border's band, in the PDF and on paper, runs through the pixels of a row of the
// screen's brush of that style, one pixel a pixel at 96 dpi (a dash of three with a gap of one is
// not a dash of eight with a gap of four).
TEST_F(PrintedLikeTheScreen, PatternedBordersPrintAsTheScreenPaintsThem)
{
  if (!HavePopplerTools()) HX_SKIP_MISSING("poppler's tools are not installed");
  const struct {
    const char* Word;
    const char* Name;
    ThxSpreadSheetCellBorderStyle Style;
  } cases[] = {{"Hair", "hair", sscbsHair},
               {"Dotted", "dotted", sscbsDotted},
               {"Dashed", "dashed", sscbsDashed},
               {"DashDot", "dashDot", sscbsDashDot},
               {"DashDotDot", "dashDotDot", sscbsDashDotDot},
               {"MediumDashed", "mediumDashed", sscbsMediumDashed},
               {"MediumDashDot", "mediumDashDot", sscbsMediumDashDot},
               {"MediumDashDotDot", "mediumDashDotDot", sscbsMediumDashDotDot},
               {"SlantDashDot", "slantDashDot", sscbsSlantedDashDot}};
  QByteArray borders, xfs, rows;
  for (size_t i = 0; i < std::size(cases); ++i) {
    borders += QByteArray("<border><left/><right/><top/><bottom style=\"") + cases[i].Name +
               "\"><color rgb=\"FF000000\"/></bottom><diagonal/></border>";
    xfs += "<xf borderId=\"" + QByteArray::number(int(i) + 1) + "\" applyBorder=\"1\"/>";
    const QByteArray row = QByteArray::number(3 * int(i) + 2);
    rows += "<row r=\"" + row + "\"><c r=\"B" + row + "\" s=\"" + QByteArray::number(int(i) + 1) + "\" t=\"inlineStr\"><is><t>" +
            cases[i].Word + "</t></is></c></row>";
  }
  xlsxtest::Package package;
  package.Styles = QByteArray("<styleSheet ") + xlsxtest::MainNs +
                   "><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Arial\"/></font></fonts><borders><border/>" + borders +
                   "</borders><cellXfs><xf/>" + xfs + "</cellXfs></styleSheet>";
  package.AddSheet(QStringLiteral("Sheet1"),
                   xlsxtest::Sheet(rows, "<cols><col min=\"2\" max=\"2\" width=\"60\" customWidth=\"1\"/></cols>"));
  const QString book = Dir.filePath(QStringLiteral("dashes.xlsx"));
  WriteFile(book, package.Build());
  Open(book);
  Window.ReportLink0().PrinterPage().GrayShading = false;
  const QString pdf = SaveAsPdf(QStringLiteral("dashes.pdf"));
  // Poppler draws a tiling pattern of one-pixel steps unevenly at 96 dpi; at 192 dpi each pixel of
  // the page is a square of four, of which the top-left one is taken.
  const QImage fine = RenderPdfPage(pdf, 1, 192);
  ASSERT_FALSE(fine.isNull());
  QImage ours(fine.width() / 2, fine.height() / 2, QImage::Format_RGB32);
  for (int y = 0; y < ours.height(); ++y)
    for (int x = 0; x < ours.width(); ++x) ours.setPixel(x, y, fine.pixel(2 * x, 2 * y));
  QImage paper(ours.size(), QImage::Format_RGB32);
  paper.fill(Qt::white);
  {
    QPainter painter(&paper);
    ThxPSReportRenderCanvas canvas(painter);
    Window.ReportLink0().Renderer().RenderPageEx(canvas, 0, TRect(0, 0, paper.width(), paper.height()));
  }
  if (qEnvironmentVariableIsSet("HX_KEEP_TEST_FILES")) {
    ours.save(Dir.filePath(QStringLiteral("dashes-pdf.png")));
    paper.save(Dir.filePath(QStringLiteral("dashes-paper.png")));
  }
  const QHash<QString, QRectF> words = PdfWordBoxes(pdf);
  const int span = 240;
  const QImage* const pages[] = {&ours, &paper};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Word);
    const QImage& brush = hxSpreadSheetBorderBrush(c.Style, false);
    ASSERT_FALSE(brush.isNull());
    ASSERT_TRUE(words.contains(QString::fromLatin1(c.Word)));
    const QRectF box = words[QString::fromLatin1(c.Word)];
    const int left = int(box.left() * 4 / 3) + 2;
    for (const QImage* page : pages) {
      SCOPED_TRACE(page == &ours ? "PDF" : "paper");
      // The border's lines: the rows under the word that are dark along a good part of the span.
      int lines = 0;
      for (int y = int(box.bottom() * 4 / 3); y < int(box.bottom() * 4 / 3) + 16 && y < page->height(); ++y) {
        std::string printed;
        for (int x = left; x < left + span; ++x) printed += qGray(page->pixel(x, y)) < 128 ? '1' : '0';
        if (std::count(printed.begin(), printed.end(), '1') < span / 3) continue;
        ++lines;
        // Some row of the screen's brush, at some phase, paints just these pixels.
        int fewest = span;
        for (int row = 0; row < brush.height(); ++row)
          for (int phase = 0; phase < brush.width(); ++phase) {
            int wrong = 0;
            for (int x = 0; x < span; ++x)
              wrong += (printed[size_t(x)] == '1') != (brush.pixelIndex((x + phase) % brush.width(), row) == 1);
            fewest = std::min(fewest, wrong);
          }
        EXPECT_LE(fewest, span / 50) << "line " << y << ": " << printed;
      }
      EXPECT_EQ(lines, hxSpreadSheetBorderStyleWidth(c.Style));
    }
  }
}

// A picture with transparent parts shows the cells under them, and a shape without fill is only its
// outline, in the PDF (a soft mask) and on paper alike.
TEST_F(PrintedLikeTheScreen, TransparentPicturesAndUnfilledShapesShowTheCellsUnderThem)
{
  if (!HavePopplerTools()) HX_SKIP_MISSING("poppler's tools are not installed");
  Window.ReportLink0().PrinterPage().GrayShading = false;
  const QString book = Dir.filePath(QStringLiteral("pictures.xlsx"));
  {
    std::unique_ptr<ThxCustomSpreadSheet> source = ThxCustomSpreadSheet::Create();
    ThxSpreadSheetTableView& sheet = *source->ActiveSheetAsTable();
    // Red cells under the picture and under the shape.
    for (int row = 1; row <= 12; ++row)
      for (int col = 1; col <= 8; ++col) {
        ThxSpreadSheetCell* cell = sheet.CreateCell(row, col);
        cell->Style().Brush().SetBackgroundColor(clRed);
      }
    sheet.CreateCell(0, 0)->SetAsString(QStringLiteral("Pictures"));
    auto* picture = sheet.Containers().Add<ThxSpreadSheetPictureContainer>();
    picture->Picture().SetImageHandle(source->SharedImages().Add(HalfTransparentPng(200, 100), QStringLiteral("png")).Get());
    picture->SetAnchorType(catAbsolute);
    picture->Calculator().UpdateAnchors(TRect(80, 30, 280, 130));
    // As pictures come from the files: no fill and no outline of their own.
    picture->Shape().Brush().SetColor(0);
    picture->Shape().Pen().Brush().SetColor(0);
    auto* shape = sheet.Containers().Add<ThxSpreadSheetShapeContainer>();
    shape->SetAnchorType(catAbsolute);
    shape->Calculator().UpdateAnchors(TRect(320, 30, 420, 130));
    shape->Shape().SetShapeType(stRect);
    shape->Shape().Brush().SetColor(0);            // no fill
    shape->Shape().Pen().Brush().SetColor(0xFF0000FF);  // a blue outline
    source->SaveToFile(book);
  }
  Open(book);
  for (bool jpeg : {false, true}) {
    SCOPED_TRACE(jpeg ? "JPEG compression" : "raw pixels");
    LinkOptions().UseJPEGCompression = jpeg;
    const QString pdf = SaveAsPdf(jpeg ? QStringLiteral("jpeg.pdf") : QStringLiteral("raw.pdf"));
    EXPECT_TRUE(PdfImageRows(pdf).contains(QStringLiteral("smask image"))) << PdfImageRows(pdf).join(u';').toStdString();
    for (const QString& file : {pdf, PrintToFile(QStringLiteral("paper.pdf"))}) {
      SCOPED_TRACE(file.toStdString());
      const QImage page = RenderPdfPage(file, 1, 96);
      ASSERT_FALSE(page.isNull());
      // Blue: the picture's opaque half; what lies left of it on the same rows is the red of the cells.
      QRect blue;
      for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width() / 2; ++x)
          if (IsBluePixel(page.pixel(x, y))) blue |= QRect(x, y, 1, 1);
      ASSERT_GT(blue.width(), 50);
      const QPoint transparent(blue.left() - blue.width() / 2, blue.center().y());
      EXPECT_TRUE(IsRedPixel(page.pixel(transparent))) << std::hex << page.pixel(transparent);
      // Right of the picture, the shape's inside shows the red cells as well.
      const QPoint inside(blue.right() + 40 + 50 * blue.width() / 100, blue.center().y());
      EXPECT_TRUE(IsRedPixel(page.pixel(inside))) << std::hex << page.pixel(inside);
    }
  }
}

// A PNG with transparent and half-transparent parts in an XLSX file that openpyxl wrote
// (tests/data/printing/sources/transparent_png.py: the drawing's namespace as the part's default
// one, a picture with no fill of its own) keeps its alpha channel as a soft mask with JPEG
// compression on (the options' default): the red cells show under the transparent half and
// through the half-transparent one.
TEST_F(PrintedLikeTheScreen, ATransparentPngFromAnXlsxKeepsItsSoftMaskUnderJpegCompression)
{
  if (!HavePopplerTools()) HX_SKIP_MISSING("poppler's tools are not installed");
  Window.ReportLink0().PrinterPage().GrayShading = false;
  Open(SourceDir() + QStringLiteral("/tests/data/printing/transparent_png.xlsx"));
  ASSERT_TRUE(LinkOptions().UseJPEGCompression);
  const QString pdf = SaveAsPdf(QStringLiteral("picture.pdf"));
  const QStringList images = PdfImageRows(pdf);
  EXPECT_TRUE(images.contains(QStringLiteral("image jpeg"))) << images.join(u';').toStdString();
  EXPECT_TRUE(images.contains(QStringLiteral("smask image"))) << images.join(u';').toStdString();
  // The picture covers B2 to about D6; its left half shows the red cells as they are, its right
  // half mixes blue into them (neither pure red nor pure blue).
  const QImage page = RenderPdfPage(pdf, 1, 96);
  ASSERT_FALSE(page.isNull());
  QRect tinted;
  for (int y = 0; y < page.height() / 3; ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QRgb p = page.pixel(x, y);
      if (qBlue(p) > 90 && qRed(p) > 90 && qGreen(p) < 60) tinted |= QRect(x, y, 1, 1);
    }
  ASSERT_GT(tinted.width(), 60);
  const QPoint clear(tinted.left() - tinted.width() / 2, tinted.center().y());
  EXPECT_TRUE(IsRedPixel(page.pixel(clear))) << std::hex << page.pixel(clear);
}

// A character beyond the basic multilingual plane (a surrogate pair) is one character: one glyph,
// from the cell's font or from one that has it, and one entry of the font's text map, so that the
// text extracts as it was typed; with composite fonts and with simple ones, whose code pages lack
// such characters. (U+1F363 is in no installed font: it prints as the font's empty glyph, once.)
TEST_F(PrintedLikeTheScreen, CharactersBeyondTheBasicPlanePrintAndExtractAsOneCharacter)
{
  if (!HavePopplerTools()) HX_SKIP_MISSING("poppler's tools are not installed");
  const QString texts[] = {QStringLiteral("Face\U0001F600Liberation"), QStringLiteral("Face\U0001F600DejaVu"),
                           QStringLiteral("Sushi\U0001F363Sans")};
  const char* fonts[] = {"Liberation Sans", "DejaVu Sans", "DejaVu Sans"};
  ThxSpreadSheetTableView* sheet = Window.SpreadSheet().ActiveSheetAsTable();
  for (int i = 0; i < 3; ++i) {
    ThxSpreadSheetCell* cell = sheet->CreateCell(i, 0);
    cell->SetAsString(texts[i]);
    cell->Style().Font().SetName(QString::fromLatin1(fonts[i]));
  }
  for (bool cid : {true, false}) {
    SCOPED_TRACE(cid ? "composite fonts" : "simple fonts");
    LinkOptions().UseCIDFonts = cid;
    const QString pdf = SaveAsPdf(cid ? QStringLiteral("cid.pdf") : QStringLiteral("simple.pdf"));
    const auto text = PrintedTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text);
    for (const QString& typed : texts) EXPECT_TRUE(text->contains(typed)) << typed.toStdString() << " in " << text->toStdString();
    EXPECT_FALSE(text->contains(QChar(0xFFFD))) << text->toStdString();
  }
}

// Superscript and subscript cells print smaller and raised or lowered, as the sheet shows them:
// tests/data/scripts/scripts.xlsx has "xxxx" plain, superscript and subscript in rows 1-3 of
// column A (Calibri 11) and column B (Arial 16).
TEST_F(PrintedLikeTheScreen, SuperscriptAndSubscriptCellsPrintSmallerAndRaisedOrLowered)
{
  if (!HavePopplerTools()) HX_SKIP_MISSING("poppler's tools are not installed");
  Open(SourceDir() + QStringLiteral("/tests/data/scripts/scripts.xlsx"));
  const QString pdf = SaveAsPdf(QStringLiteral("scripts.pdf"));
  std::vector<QRectF> boxes;
  for (const auto& [text, box] : PdfWords(pdf))
    if (text == QLatin1String("xxxx")) boxes.push_back(box);
  ASSERT_EQ(boxes.size(), 6u);
  // Column by column, top to bottom.
  std::sort(boxes.begin(), boxes.end(), [](const QRectF& A, const QRectF& B) {
    return std::abs(A.left() - B.left()) > 2 ? A.left() < B.left() : A.top() < B.top();
  });
  for (int column = 0; column < 2; ++column) {
    SCOPED_TRACE(column);
    const QRectF& plain = boxes[size_t(3 * column)];
    const QRectF& super = boxes[size_t(3 * column + 1)];
    const QRectF& sub = boxes[size_t(3 * column + 2)];
    EXPECT_LT(super.height(), plain.height() * 0.8);
    EXPECT_LT(sub.height(), plain.height() * 0.8);
    // The rows are one pitch apart: the superscript stands higher in its row than the subscript.
    EXPECT_GT((sub.top() - super.top()) - (super.top() - plain.top()), plain.height() * 0.2)
        << plain.top() << " " << super.top() << " " << sub.top();
  }
}

// A real workbook's semibold heads (Segoe UI of weight 600) print in a bold face, as LibreOffice
// prints them, and its regular texts in a regular one.
TEST_F(PrintedLikeTheScreen, SemiboldTextsPrintInABoldFace)
{
  if (!HavePopplerTools()) HX_SKIP_MISSING("poppler's tools are not installed");
  const QString file = CorpusDir() + QStringLiteral("/xls-poi/finance.xls");
  if (CorpusDir().isEmpty() || !QFile::exists(file)) HX_SKIP_MISSING("the corpus is not here");
  Open(file);
  const QString pdf = SaveAsPdf(QStringLiteral("semibold.pdf"));
  // pdftohtml marks the texts of a bold face with <b>.
  const auto xml = PrintedTool(QStringLiteral("pdftohtml"), {QStringLiteral("-xml"), QStringLiteral("-i"), QStringLiteral("-stdout"),
                                                            QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf});
  ASSERT_TRUE(xml);
  for (const char* head : {"<b>Data</b>", "<b>Description</b>", "<b>Formula</b>"}) EXPECT_TRUE(xml->contains(QLatin1String(head))) << head;
  EXPECT_TRUE(xml->contains(QLatin1String(">10% Annual interest rate<"))) << xml->toStdString();
}

// xlwt's rich texts whose first run ends in a line feed ("Critical stock" + LF, then a bold "(for
// Sales items only)"; tools/make_xls_fixtures.py) show on two lines, in a cell that wraps (A2) or
// not (A1), as the sheet paints their runs; the PDF prints them so, the bold run bold. One plain
// run of two lines in a cell that does not wrap (A3) shows on one line, as in Excel.
TEST_F(PrintedLikeTheScreen, ARichTextBrokenAfterARunShowsAndPrintsTwoLines)
{
  Open(SourceDir() + QStringLiteral("/tests/data/xls/fixtures/xlwt_rich_line_breaks.xls"));
  ThxSpreadSheetTableView* sheet = Window.SpreadSheet().ActiveSheetAsTable();
  for (int row : {0, 1}) EXPECT_EQ(sheet->GetCell(row, 0)->DisplayText(), QStringLiteral("Critical stock\n(for Sales items only)")) << row;
  EXPECT_EQ(sheet->GetCell(2, 0)->DisplayText(), QStringLiteral("Plainlines"));
  // Saved as XLSX the texts keep their breaks: openpyxl reads them back.
  const QString xlsx = Dir.filePath(QStringLiteral("rich_line_breaks.xlsx"));
  Prompts.FileNames.push_back(xlsx);
  Window.actSave->trigger();
  ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(QStringLiteral("; ")).toStdString();
  const std::optional<QString> openpyxl = RunPythonOnFile(
      QStringLiteral("openpyxl"), QStringLiteral("ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                                 "print(repr([ws.cell(r, 1).value for r in (1, 2, 3)]))\n"),
      FileBytes(xlsx), QStringLiteral("xlsx"));
  if (openpyxl)
    EXPECT_EQ(*openpyxl, QStringLiteral("['Critical stock\\n(for Sales items only)', 'Critical stock\\n(for Sales items only)', 'Plain\\nlines']\n"));

  if (!HavePopplerTools()) HX_SKIP_MISSING("poppler's tools are not installed");
  const QString pdf = SaveAsPdf(QStringLiteral("rich_line_breaks.pdf"));
  std::vector<QRectF> critical, sales;
  for (const auto& [text, box] : PdfWords(pdf)) {
    if (text == QLatin1String("Critical")) critical.push_back(box);
    if (text == QLatin1String("(for")) sales.push_back(box);
  }
  ASSERT_EQ(critical.size(), 2u);
  ASSERT_EQ(sales.size(), 2u);
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    // The second line starts under the first.
    EXPECT_GT(sales[size_t(row)].top(), critical[size_t(row)].bottom() - 1);
    EXPECT_NEAR(sales[size_t(row)].left(), critical[size_t(row)].left(), 2);
  }
  const auto xml = PrintedTool(QStringLiteral("pdftohtml"), {QStringLiteral("-xml"), QStringLiteral("-i"), QStringLiteral("-stdout"), pdf});
  ASSERT_TRUE(xml);
  EXPECT_EQ(xml->count(QStringLiteral("<b>(for Sales items only)</b>")), 2) << xml->toStdString();
}

// The text box of a real workbook prints its text as text, in the PDF's fonts: pdftotext finds it.
TEST_F(PrintedLikeTheScreen, ATextBoxPrintsItsTextAsText)
{
  if (!HavePopplerTools()) HX_SKIP_MISSING("poppler's tools are not installed");
  const QString file = CorpusDir() + QStringLiteral("/xlsx-poi/WithDrawing.xlsx");
  if (CorpusDir().isEmpty() || !QFile::exists(file)) HX_SKIP_MISSING("the corpus is not here");
  Open(file);
  const QString pdf = SaveAsPdf(QStringLiteral("textbox.pdf"));
  const auto text = PrintedTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                             QStringLiteral("1"), pdf, QStringLiteral("-")});
  ASSERT_TRUE(text);
  const QString words = text->simplified();
  for (const char* phrase : {"Sheet with various pictures", "(jpeg, png, wmf, emf", "and pict)"})
    EXPECT_TRUE(words.contains(QLatin1String(phrase))) << phrase << " in " << words.toStdString();
}

// The ellipse of a real workbook prints whole, its outline's outer half too: round at its left and
// right ends as at its top and bottom, not cut flat where its box ends.
TEST_F(PrintedLikeTheScreen, AnEllipsePrintsWhole)
{
  if (!HavePopplerTools()) HX_SKIP_MISSING("poppler's tools are not installed");
  const QString file = CorpusDir() + QStringLiteral("/xls-poi/DrawingAndComments.xls");
  if (CorpusDir().isEmpty() || !QFile::exists(file)) HX_SKIP_MISSING("the corpus is not here");
  Window.ReportLink0().PrinterPage().GrayShading = false;
  Open(file);
  const QString pdf = SaveAsPdf(QStringLiteral("ellipse.pdf"));
  const QImage page = RenderPdfPage(pdf, 1, 96);
  ASSERT_FALSE(page.isNull());
  if (qEnvironmentVariableIsSet("HX_KEEP_TEST_FILES")) page.save(Dir.filePath(QStringLiteral("ellipse.png")));
  // The ellipse's ink: its blue fill and, a few pixels around it, its darker outline (the sheet's
  // rectangle has such an outline too, without a fill); at the leftmost and rightmost columns it
  // touches only a few rows, as at its top and bottom rows a few columns.
  const auto inked = [](QRgb APixel) { return qBlue(APixel) > qRed(APixel) + 40 && qBlue(APixel) < 235; };
  QRect fill, box;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QRgb p = page.pixel(x, y);
      if (qBlue(p) > 150 && qRed(p) > 50 && qRed(p) < 120) fill |= QRect(x, y, 1, 1);
    }
  const QRect around = fill.adjusted(-4, -4, 4, 4).intersected(page.rect());
  for (int y = around.top(); y <= around.bottom(); ++y)
    for (int x = around.left(); x <= around.right(); ++x)
      if (inked(page.pixel(x, y))) box |= QRect(x, y, 1, 1);
  ASSERT_GT(box.width(), 80);
  ASSERT_GT(box.height(), 50);
  const auto countInColumn = [&](int X) {
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) count += inked(page.pixel(X, y));
    return count;
  };
  const auto countInRow = [&](int Y) {
    int count = 0;
    for (int x = box.left(); x <= box.right(); ++x) count += inked(page.pixel(x, Y));
    return count;
  };
  EXPECT_LT(countInColumn(box.left()), box.height() / 4);
  EXPECT_LT(countInColumn(box.right()), box.height() / 4);
  EXPECT_LT(countInRow(box.top()), box.width() / 4);
  EXPECT_LT(countInRow(box.bottom()), box.width() / 4);
}

// Gray shading (the window's link has it on) prints every colour as its gray on every road; Page
// Setup turns it off; the preview changes no setting.
TEST_F(PrintedLikeTheScreen, GrayShadingActsAlikeInThePreviewOnPaperAndInThePdf)
{
  if (!HavePopplerTools()) HX_SKIP_MISSING("poppler's tools are not installed");
  ThxSpreadSheetTableView* sheet = Window.SpreadSheet().ActiveSheetAsTable();
  for (int row = 0; row < 6; ++row)
    for (int col = 0; col < 4; ++col) sheet->CreateCell(row, col)->Style().Brush().SetBackgroundColor(clRed);
  sheet->CreateCell(0, 0)->SetAsString(QStringLiteral("Shaded"));
  EXPECT_TRUE(Window.ReportLink0().PrinterPage().GrayShading);
  auto redPixels = [](const QImage& APage) {
    int count = 0;
    for (int y = 0; y < APage.height(); y += 2)
      for (int x = 0; x < APage.width(); x += 2) count += IsRedPixel(APage.pixel(x, y));
    return count;
  };
  auto grayPixels = [](const QImage& APage) {
    int count = 0;
    for (int y = 0; y < APage.height(); y += 2)
      for (int x = 0; x < APage.width(); x += 2) {
        const QRgb p = APage.pixel(x, y);
        count += std::abs(qRed(p) - 76) < 12 && std::abs(qGreen(p) - 76) < 12 && std::abs(qBlue(p) - 76) < 12;
      }
    return count;
  };
  // The preview, opened and closed, leaves the page as it was (portrait, gray shading on).
  QImage preview;
  QTimer::singleShot(0, [&preview] {
    if (auto* window = dynamic_cast<ThxPSPreviewWindow*>(QApplication::activeModalWidget())) {
      preview = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
      window->close();
    }
  });
  Window.actPreview->trigger();
  EXPECT_EQ(Window.ReportLink0().PrinterPage().Orientation, poPortrait);
  EXPECT_TRUE(Window.ReportLink0().PrinterPage().GrayShading);
  ASSERT_FALSE(preview.isNull());
  EXPECT_EQ(redPixels(preview), 0);
  EXPECT_GT(grayPixels(preview), 100);

  const QImage pdf = RenderPdfPage(SaveAsPdf(QStringLiteral("shaded.pdf")), 1, 72);
  const QImage paper = RenderPdfPage(PrintToFile(QStringLiteral("shaded-paper.pdf")), 1, 72);
  for (const QImage* page : {&pdf, &paper}) {
    EXPECT_EQ(redPixels(*page), 0);
    EXPECT_GT(grayPixels(*page), 100);
  }

  // Page Setup's "Gray shading" box turns it off: the colours print.
  ThxPSPageSetupDialog setup(Window.ReportLink0().PrinterPage());
  QCheckBox* box = nullptr;
  for (QCheckBox* candidate : setup.findChildren<QCheckBox*>())
    if (candidate->text() == QStringLiteral("&Gray shading")) box = candidate;
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isChecked());
  box->setChecked(false);
  Window.ReportLink0().PrinterPage() = setup.Page();
  const QImage colour = RenderPdfPage(SaveAsPdf(QStringLiteral("colour.pdf")), 1, 72);
  EXPECT_GT(redPixels(colour), 100);
  EXPECT_EQ(redPixels(RenderPdfPage(PrintToFile(QStringLiteral("colour-paper.pdf")), 1, 72)), redPixels(colour));
}

// A sheet whose file states a far larger dimension than its data prints the cells that show
// something, not blank pages.
TEST_F(PrintedLikeTheScreen, AStatedDimensionBeyondTheDataPrintsNoBlankPages)
{
  if (!HavePopplerTools()) HX_SKIP_MISSING("poppler's tools are not installed");
  const QString file = CorpusDir() + QStringLiteral("/xls-excel/corrupted_error.xls");
  if (CorpusDir().isEmpty() || !QFile::exists(file)) HX_SKIP_MISSING("the corpus is not here");
  Open(file);
  const QString pdf = SaveAsPdf(QStringLiteral("corrupted.pdf"));
  const int pages = PdfPageCount(pdf);
  ASSERT_GT(pages, 0);
  for (int page = 1; page <= pages; ++page) {
    const auto text = PrintedTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                         QString::number(page), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text);
    // Every page holds a cell's text besides the headings' letters and numbers.
    EXPECT_TRUE(text->contains(QRegularExpression(QStringLiteral("[A-Za-z]{3,}|\\d+\\.\\d")))) << "page " << page;
  }
}

// JPEG compression: the workbook's JPEG file is written as it is, its other pictures (PNG, the
// painted objects) as JPEG files of the chosen quality; off, every picture is raw pixels. Gray
// shading (the window's link has it on) prints a colour photo as its grays, so only a JPEG file of
// grays is kept then.
TEST_F(PrintedLikeTheScreen, JpegCompressionKeepsJpegFilesAndEncodesThePixelsAtTheQuality)
{
  if (!HavePopplerTools()) HX_SKIP_MISSING("poppler's tools are not installed");
  const QString file = CorpusDir() + QStringLiteral("/xlsx-poi/WithDrawing.xlsx");
  if (CorpusDir().isEmpty() || !QFile::exists(file)) HX_SKIP_MISSING("the corpus is not here");
  ASSERT_TRUE(Window.ReportLink0().PrinterPage().GrayShading);
  Window.ReportLink0().PrinterPage().GrayShading = false;
  Open(file);
  const QString raw = SaveAsPdf(QStringLiteral("raw.pdf"), [](ThxPSPDFExportDialogForm& ADialog) {
    ADialog.cbJpgCompress->setChecked(false);
    ADialog.cbCompressed->setChecked(true);
  });
  const QString fine = SaveAsPdf(QStringLiteral("fine.pdf"), [](ThxPSPDFExportDialogForm& ADialog) {
    ADialog.cbJpgCompress->setChecked(true);
    ADialog.tbJpgCompression->setValue(95);
    ADialog.cbCompressed->setChecked(true);
  });
  const QString coarse = SaveAsPdf(QStringLiteral("coarse.pdf"), [](ThxPSPDFExportDialogForm& ADialog) {
    ADialog.cbJpgCompress->setChecked(true);
    ADialog.tbJpgCompression->setValue(10);
    ADialog.cbCompressed->setChecked(true);
  });
  const QStringList rawRows = PdfImageRows(raw), fineRows = PdfImageRows(fine);
  ASSERT_FALSE(rawRows.isEmpty());
  EXPECT_FALSE(rawRows.join(u';').contains(QStringLiteral("jpeg"))) << rawRows.join(u';').toStdString();
  for (const QString& row : fineRows)
    if (row.startsWith(QStringLiteral("image"))) EXPECT_EQ(row, QStringLiteral("image jpeg")) << fineRows.join(u';').toStdString();
  EXPECT_LT(FileBytes(coarse).size(), FileBytes(fine).size());
  EXPECT_LT(FileBytes(fine).size(), FileBytes(raw).size());
  // The workbook's JPEG file (11,988 bytes) is in the document byte for byte.
  QTemporaryDir images;
  PrintedTool(QStringLiteral("pdfimages"), {QStringLiteral("-j"), fine, images.filePath(QStringLiteral("im"))});
  bool found = false;
  for (const QFileInfo& image : QDir(images.path()).entryInfoList({QStringLiteral("*.jpg")}))
    found = found || image.size() == 11988;
  EXPECT_TRUE(found);
  // The window's choices on the Save road were for those exports only.
  EXPECT_TRUE(LinkOptions().UseJPEGCompression);
  EXPECT_FALSE(LinkOptions().CompressStreams);

  // Gray shading on, with a JPEG file of grays beside the colour photo: the photo's file is gone
  // (its pixels print as grays), the gray file is kept byte for byte.
  Window.ReportLink0().PrinterPage().GrayShading = true;
  QImage grays(120, 80, QImage::Format_Grayscale8);
  for (int y = 0; y < grays.height(); ++y)
    for (int x = 0; x < grays.width(); ++x) grays.scanLine(y)[x] = uchar(2 * x);
  QByteArray grayFile;
  {
    QBuffer buffer(&grayFile);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(grays.save(&buffer, "JPG", 80));
  }
  int width = 0, height = 0, components = 0;
  ASSERT_TRUE(hxPDFReadJPEGFrame(grayFile, width, height, components));
  ASSERT_EQ(components, 1);
  ThxSpreadSheetTableView& sheet = *Window.SpreadSheet().ActiveSheetAsTable();
  auto* picture = sheet.Containers().Add<ThxSpreadSheetPictureContainer>();
  picture->Picture().SetImageHandle(Window.SpreadSheet().SharedImages().Add(grayFile, QStringLiteral("jpeg")).Get());
  picture->SetAnchorType(catAbsolute);
  picture->Calculator().UpdateAnchors(TRect(10, 400, 130, 480));
  picture->Shape().Brush().SetColor(0);
  picture->Shape().Pen().Brush().SetColor(0);
  const QString shaded = SaveAsPdf(QStringLiteral("shaded.pdf"), [](ThxPSPDFExportDialogForm& ADialog) {
    ADialog.cbJpgCompress->setChecked(true);
    ADialog.cbCompressed->setChecked(true);
  });
  QTemporaryDir shadedImages;
  PrintedTool(QStringLiteral("pdfimages"), {QStringLiteral("-j"), shaded, shadedImages.filePath(QStringLiteral("im"))});
  bool photo = false, gray = false;
  for (const QFileInfo& image : QDir(shadedImages.path()).entryInfoList({QStringLiteral("*.jpg")})) {
    photo = photo || image.size() == 11988;
    gray = gray || FileBytes(image.filePath()) == grayFile;
  }
  EXPECT_FALSE(photo);
  EXPECT_TRUE(gray);
}

// The preview's "Export to PDF": the options first (on the link's own settings, which keep the
// choices), then the save dialog with the workbook's name proposed; "Current Page" writes the page
// the preview shows; the title is the workbook's name, the producer and creation date the
// printing system's; "Open After Export" opens the written file.
TEST_F(PrintedLikeTheScreen, ThePreviewsExportAsksTheOptionsThenTheFileAndKeepsTheChoices)
{
  if (!HavePopplerTools()) HX_SKIP_MISSING("poppler's tools are not installed");
  const QString book = Dir.filePath(QStringLiteral("Quarterly report.xlsx"));
  {
    std::unique_ptr<ThxCustomSpreadSheet> source = ThxCustomSpreadSheet::Create();
    for (int row = 0; row < 150; ++row) source->ActiveSheetAsTable()->CreateCell(row, 0)->SetAsString(QStringLiteral("Line%1").arg(row + 1));
    source->SaveToFile(book);
  }
  Open(book);
  QStringList opened;
  hxPSOpenExportedDocumentProc() = [&opened](const QString& AFileName) { opened << AFileName; };
  const QString pdf = Dir.filePath(QStringLiteral("chosen.pdf"));
  Prompts.FileNames.push_back(pdf);
  QString proposedWhenTheOptionsShowed = QStringLiteral("not asked");
  int pages = 0;
  ThxPSPDFExportDialogForm::OnShowModal() = [&](QDialog* ADialog) {
    QTimer::singleShot(0, ADialog, [&, ADialog] {
      auto& dialog = *static_cast<ThxPSPDFExportDialogForm*>(ADialog);
      proposedWhenTheOptionsShowed = Prompts.LastProposed;
      dialog.rbtnCurrentPage->setChecked(true);
      dialog.cbOpenAfterExport->setChecked(true);
      dialog.cbJpgCompress->setChecked(false);
      ADialog->accept();
    });
  };
  QTimer::singleShot(0, [&] {
    auto* preview = dynamic_cast<ThxPSPreviewWindow*>(QApplication::activeModalWidget());
    if (!preview) return;
    pages = preview->Pages()->PageCount();
    preview->Pages()->SetCurrentPage(1);
    preview->actExportToPDF->trigger();
    preview->close();
  });
  Window.actPreview->trigger();
  hxPSOpenExportedDocumentProc() = nullptr;
  ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(QStringLiteral("; ")).toStdString();
  ASSERT_GE(pages, 2);
  EXPECT_TRUE(proposedWhenTheOptionsShowed.isEmpty()) << proposedWhenTheOptionsShowed.toStdString();
  EXPECT_EQ(Prompts.LastProposed, Dir.filePath(QStringLiteral("Quarterly report.pdf")));
  ASSERT_TRUE(QFile::exists(pdf));
  EXPECT_EQ(opened, QStringList{pdf});
  // The second page alone.
  EXPECT_EQ(PdfPageCount(pdf), 1);
  const auto text = PrintedTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
  ASSERT_TRUE(text);
  EXPECT_FALSE(text->contains(QStringLiteral("Line1\n"))) << text->toStdString();
  EXPECT_TRUE(text->contains(QRegularExpression(QStringLiteral("Line[5-9]\\d\\b")))) << text->toStdString();
  const auto info = PrintedTool(QStringLiteral("pdfinfo"), {pdf});
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->contains(QRegularExpression(QStringLiteral("Title:\\s+Quarterly report\\n")))) << info->toStdString();
  EXPECT_TRUE(info->contains(QRegularExpression(QStringLiteral("Producer:\\s+ZuvirarAzazedIvivu Printing System\\n"))))
    << info->toStdString();
  EXPECT_TRUE(info->contains(QRegularExpression(QStringLiteral("CreationDate:\\s+\\S")))) << info->toStdString();
  // The link keeps the choices.
  EXPECT_EQ(LinkOptions().PageRanges, prCurrent);
  EXPECT_TRUE(LinkOptions().OpenDocumentAfterExport);
  EXPECT_FALSE(LinkOptions().UseJPEGCompression);
  EXPECT_EQ(Window.ReportLink0().PrinterPage().Orientation, poPortrait);
}

// A workbook LibreOffice saved with texts turned up (90 degrees), slanted (45), stacked and level, a
// number format whose red section shows -5 as a red "5.00" beside a black one for 5, a boolean
// and an error value: the sheet, the preview, the paper and the PDF show them alike (turned texts
// turned, the red red, the boolean and the error centred).
TEST_F(PrintedLikeTheScreen, TurnedStackedAndFormatColouredTextsPrintAsTheSheetShowsThem)
{
  if (!HavePopplerTools()) HX_SKIP_MISSING("poppler's tools are not installed");
  Window.ReportLink0().PrinterPage().GrayShading = false;
  Open(SourceDir() + QStringLiteral("/tests/data/printing/cell_attributes.xlsx"));

  // The sheet: the ink of each text in its cell.
  Window.hxSpreadSheet1->resize(800, 600);
  Window.hxSpreadSheet1->UpdateGeometry();
  ThxSpreadSheetTableViewInfo* layout = Window.hxSpreadSheet1->ActiveViewInfo();
  ASSERT_NE(layout, nullptr);
  layout->Validate();
  const QImage screen = Window.hxSpreadSheet1->Grab().convertToFormat(QImage::Format_RGB32);
  const auto screenCell = [&](int ARow, int ACol) {
    // Inside the active cell's frame.
    return layout->ContentRectToScreenRect(layout->GetCellBounds(ARow, ACol)).ToQRect().adjusted(4, 4, -4, -4);
  };
  if (qEnvironmentVariableIsSet("HX_KEEP_TEST_FILES")) screen.save(Dir.filePath(QStringLiteral("screen.png")));
  const double upright = Aspect(InkBox(screen, screenCell(0, 0))), slanted = Aspect(InkBox(screen, screenCell(0, 1)));
  const double stacked = Aspect(InkBox(screen, screenCell(0, 2))), level = Aspect(InkBox(screen, screenCell(0, 3)));
  EXPECT_GT(upright, 2.5);
  EXPECT_GT(slanted, 0.5);
  EXPECT_LT(slanted, 2);
  EXPECT_GT(stacked, 2.5);
  EXPECT_LT(level, 0.5);
  EXPECT_FALSE(InkBox(screen, screenCell(1, 0), true).isEmpty());
  EXPECT_TRUE(InkBox(screen, screenCell(1, 1), true).isEmpty());
  EXPECT_FALSE(InkBox(screen, screenCell(1, 1)).isEmpty());
  for (int col : {2, 3}) {
    const QRect cell = screenCell(1, col), ink = InkBox(screen, cell);
    EXPECT_NEAR(ink.center().x(), cell.center().x(), 3) << "column " << col;
  }

  // The preview shows the red.
  int previewRed = 0;
  QTimer::singleShot(0, [&previewRed] {
    if (auto* window = dynamic_cast<ThxPSPreviewWindow*>(QApplication::activeModalWidget())) {
      const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) previewRed += IsRedPixel(image.pixel(x, y));
      window->close();
    }
  });
  Window.actPreview->trigger();
  EXPECT_GT(previewRed, 0);

  // The paper (the preview's canvas) and the PDF: the texts where and as the sheet has them.
  for (const QString& file : {PrintToFile(QStringLiteral("paper.pdf")), SaveAsPdf(QStringLiteral("export.pdf"))}) {
    SCOPED_TRACE(file.toStdString());
    const std::vector<std::pair<QString, QRectF>> all = PdfWords(file);
    std::vector<QRectF> fives;
    std::map<QString, QRectF> words;
    for (const auto& [text, box] : all) {
      if (text == QStringLiteral("5.00")) fives.push_back(box);
      else words[text] = box;
    }
    ASSERT_EQ(fives.size(), 2u);
    std::sort(fives.begin(), fives.end(), [](const QRectF& A, const QRectF& B) { return A.left() < B.left(); });
    for (const char* word : {"Upright", "Level", "TRUE", "#DIV/0!"}) ASSERT_TRUE(words.count(QLatin1String(word))) << word;
    // The numbers are right-aligned in columns A and B: their right ends are one column apart.
    const double width = fives[1].right() - fives[0].right();
    ASSERT_GT(width, 30);
    const double rightOfB = fives[1].right() + 1.5;
    // Upright is one turned word; Stack five letters one above the other in column C.
    EXPECT_GT(words[QStringLiteral("Upright")].height(), 2.5 * words[QStringLiteral("Upright")].width());
    QList<QRectF> stack;
    for (const auto& [text, box] : all)
      if (text.size() == 1 && QStringLiteral("Stack").contains(text) && box.left() > rightOfB && box.right() < rightOfB + width) stack << box;
    ASSERT_EQ(stack.size(), 5);
    for (int i = 1; i < stack.size(); ++i) {
      EXPECT_GT(stack[i].top(), stack[i - 1].top() + 4);
      EXPECT_NEAR(stack[i].center().x(), stack[0].center().x(), 3);
    }
    // The boolean is centred in C, the error in D.
    EXPECT_NEAR(words[QStringLiteral("TRUE")].center().x(), rightOfB + width / 2, 3);
    EXPECT_NEAR(words[QStringLiteral("#DIV/0!")].center().x(), rightOfB + 1.5 * width, 3);
    // Pixels at 144 dpi: the red number and the black one; the slanted text's ink in B1 (above the
    // bottom of row 1, which the level text sits on).
    const QImage page = RenderPdfPage(file, 1, 144);
    ASSERT_FALSE(page.isNull());
    const auto pixels = [](const QRectF& APoints) { return QRectF(APoints.topLeft() * 2, APoints.bottomRight() * 2).toAlignedRect().adjusted(-2, -2, 2, 2); };
    EXPECT_FALSE(InkBox(page, pixels(fives[0]), true).isEmpty());
    EXPECT_TRUE(InkBox(page, pixels(fives[1]), true).isEmpty());
    EXPECT_FALSE(InkBox(page, pixels(fives[1])).isEmpty());
    const double bottom = words[QStringLiteral("Level")].bottom() + 2;
    const QRect slantedInk = InkBox(page, pixels(QRectF(QPointF(rightOfB - width + 1, bottom - 80), QPointF(rightOfB - 1, bottom))));
    EXPECT_NEAR(Aspect(slantedInk), slanted, 0.5) << slantedInk.width() << "x" << slantedInk.height();
  }
}

// Cells filled with every pattern style: each style and colour pair is one tiling pattern of the
// PDF, however many cells use it, and the PDF shows the patterns as the paper does.
TEST_F(PrintedLikeTheScreen, PatternFillsAreSharedTilingPatternsThatLookAsOnPaper)
{
  if (!HavePopplerTools() || FindTool(QStringLiteral("qpdf")).isEmpty())
    HX_SKIP_MISSING("poppler's tools or qpdf are not installed");
  ThxSpreadSheetTableView* sheet = Window.SpreadSheet().ActiveSheetAsTable();
  for (int style = sscfsGray75; style <= sscfsThinThickCrossHatch; ++style)
    for (int col : {1, 3}) {
      ThxSpreadSheetCell* cell = sheet->CreateCell(2 * style, col);
      cell->Style().Brush().SetStyle(ThxSpreadSheetCellFillStyle(style));
      cell->Style().Brush().SetBackgroundColor(clYellow);
      cell->Style().Brush().SetForegroundColor(clBlue);
    }
  sheet->CreateCell(0, 0)->SetAsString(QStringLiteral("Patterns"));
  Window.ReportLink0().PrinterPage().GrayShading = false;
  const QString pdf = SaveAsPdf(QStringLiteral("patterns.pdf"));
  const QString plain = Dir.filePath(QStringLiteral("patterns-qdf.pdf"));
  QProcess qpdf;
  qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), pdf, plain});
  ASSERT_TRUE(qpdf.waitForFinished(60000));
  const QByteArray bytes = FileBytes(plain);
  const int styles = sscfsThinThickCrossHatch - sscfsGray75 + 1;
  EXPECT_EQ(bytes.count("/PatternType 1"), styles) << "one pattern per style, shared by its two cells";
  EXPECT_GE(bytes.count(" scn"), 2 * styles);

  // Block by block (8 x 8 pixels at 96 dpi, one pattern tile) the PDF shows what the printing
  // canvas paints for the page (the paper's and the preview's), and as sharply. (Poppler blurs the
  // fine patterns of Qt's own PDF output to grays, so that is no reference.)
  const QImage ours = RenderPdfPage(pdf, 1, 96);
  QImage paper(ours.size(), QImage::Format_RGB32);
  paper.fill(Qt::white);
  {
    QPainter painter(&paper);
    ThxPSReportRenderCanvas canvas(painter);
    Window.ReportLink0().Renderer().RenderPageEx(canvas, 0, TRect(0, 0, paper.width(), paper.height()));
  }
  int blocks = 0, patterned = 0, alike = 0, pixels = 0, sharpPixels = 0;
  for (int y = 0; y + 8 <= ours.height(); y += 8)
    for (int x = 0; x + 8 <= ours.width(); x += 8) {
      double a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
      for (int dy = 0; dy < 8; ++dy)
        for (int dx = 0; dx < 8; ++dx) {
          const QRgb p = ours.pixel(x + dx, y + dy), q = paper.pixel(x + dx, y + dy);
          a[0] += qRed(p), a[1] += qGreen(p), a[2] += qBlue(p);
          b[0] += qRed(q), b[1] += qGreen(q), b[2] += qBlue(q);
        }
      // Blocks of the patterns: yellow and blue mixed (neither all white nor one colour); their
      // pixels inside a cell yellow or blue, not blurred into grays.
      if (b[2] / 64 < 200 && b[0] / 64 < 250 && b[2] / 64 > 5) {
        ++patterned;
        alike += std::abs(a[0] - b[0]) / 64 < 24 && std::abs(a[1] - b[1]) / 64 < 24 && std::abs(a[2] - b[2]) / 64 < 24;
        auto sharp = [](QRgb p) {
          return (qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 60) || (qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) > 200);
        };
        int inside = 0, sharpInside = 0;
        for (int dy = 0; dy < 8; ++dy)
          for (int dx = 0; dx < 8; ++dx) {
            inside += sharp(paper.pixel(x + dx, y + dy));
            sharpInside += sharp(ours.pixel(x + dx, y + dy));
          }
        if (inside == 64) {
          pixels += 64;
          sharpPixels += sharpInside;
        }
      }
      ++blocks;
    }
  EXPECT_GT(patterned, styles * 8);
  EXPECT_GE(alike, patterned * 9 / 10) << alike << " of " << patterned << " patterned blocks in " << pdf.toStdString();
  EXPECT_GE(sharpPixels, pixels * 8 / 10) << sharpPixels << " of " << pixels << " pixels are yellow or blue";
}

// A text longer than its cell, with a filled cell after it, is cut at its cell's edge in the PDF as
// on paper; the cells after it print in their own colours (the texts that fit their cells share
// the page's state, the cut one has a clip of its own).
TEST_F(PrintedLikeTheScreen, ATextCutAtItsCellsEdgeStaysCutAndTheCellsAfterItKeepTheirColours)
{
  if (!HavePopplerTools()) HX_SKIP_MISSING("poppler's tools are not installed");
  ThxSpreadSheetTableView* sheet = Window.SpreadSheet().ActiveSheetAsTable();
  const QString cut = QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
  for (int row : {0, 2}) {
    ThxSpreadSheetCell* long_ = sheet->CreateCell(row, 0);
    long_->SetAsString(cut);
    long_->Style().Font().SetColor(clRed);
    ThxSpreadSheetCell* red = sheet->CreateCell(row, 1);
    red->SetAsString(QStringLiteral("Red"));
    red->Style().Font().SetColor(clRed);
    sheet->CreateCell(row, 2)->SetAsInteger(7);
  }
  Window.ReportLink0().PrinterPage().GrayShading = false;
  const QString pdf = SaveAsPdf(QStringLiteral("cut.pdf"));
  const QImage ours = RenderPdfPage(pdf, 1, 96);
  ASSERT_FALSE(ours.isNull());
  QImage paper(ours.size(), QImage::Format_RGB32);
  paper.fill(Qt::white);
  {
    QPainter painter(&paper);
    ThxPSReportRenderCanvas canvas(painter);
    Window.ReportLink0().Renderer().RenderPageEx(canvas, 0, TRect(0, 0, paper.width(), paper.height()));
  }
  if (qEnvironmentVariableIsSet("HX_KEEP_TEST_FILES")) paper.save(Dir.filePath(QStringLiteral("paper.png")));
  // The words' boxes in pixels at 96 dpi (the cut text's box is all of it, as written).
  const auto pixels = [](const QRectF& APoints) {
    return QRectF(APoints.topLeft() * 4 / 3, APoints.bottomRight() * 4 / 3).toAlignedRect().adjusted(-1, -1, 1, 1);
  };
  std::vector<QRectF> cuts, reds, sevens;
  for (const auto& [text, box] : PdfWords(pdf)) {
    if (text == cut) cuts.push_back(box);
    if (text == QStringLiteral("Red")) reds.push_back(box);
    if (text == QStringLiteral("7")) sevens.push_back(box);
  }
  ASSERT_EQ(cuts.size(), 2u);
  ASSERT_EQ(reds.size(), 2u);
  ASSERT_EQ(sevens.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const QRect whole = pixels(cuts[i]);
    const QRect inkOurs = InkBox(ours, whole, true), inkPaper = InkBox(paper, whole, true);
    ASSERT_FALSE(inkPaper.isEmpty());
    EXPECT_LT(inkPaper.right(), whole.right() - 50) << "the paper cuts the text";
    EXPECT_NEAR(inkOurs.left(), inkPaper.left(), 1) << i;
    EXPECT_NEAR(inkOurs.right(), inkPaper.right(), 1) << i;
    EXPECT_FALSE(InkBox(ours, pixels(reds[i]), true).isEmpty()) << "the red text after the cut one, row " << i;
    EXPECT_TRUE(InkBox(ours, pixels(sevens[i]), true).isEmpty()) << i;
    EXPECT_FALSE(InkBox(ours, pixels(sevens[i])).isEmpty()) << i;
  }
}

// The diagonal borders of Excel's own workbook (thin red lines up in B4, down in B6, both ways in
// B8, under a cell framed in red hair lines in B2) print as the sheet draws them: from corner to
// corner of their cells, red all along, and nothing anywhere else in the cell, in the PDF and on
// paper.
TEST_F(PrintedLikeTheScreen, DiagonalBordersPrintAcrossTheirCells)
{
  if (!HavePopplerTools()) HX_SKIP_MISSING("poppler's tools are not installed");
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  Open(corpus + QStringLiteral("/xlsx-excel/format09.xlsx"));
  Window.ReportLink0().PrinterPage().GrayShading = false;
  const QString pdf = SaveAsPdf(QStringLiteral("diagonals.pdf"));
  const auto [ours, paper] = PdfAndPaperPages(pdf);
  ASSERT_FALSE(ours.isNull());
  const struct {
    const char* Cell;
    bool Down, Up;
  } cases[] = {{"B4", false, true}, {"B6", true, false}, {"B8", true, true}};
  for (const QImage* page : {&ours, &paper}) {
    SCOPED_TRACE(page == &ours ? "PDF" : "paper");
    const double pixel = page == &ours ? 2 : 1;
    const std::vector<QRect> bands = RedBands(*page);
    // The framed cell, then the three crossed ones.
    ASSERT_EQ(bands.size(), 4u) << Describe(bands);
    const QRect frame = bands[0];
    for (size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(cases[i].Cell);
      const QRect box = bands[i + 1];
      // As wide and as high as the framed cell of the same column.
      EXPECT_NEAR(box.left(), frame.left(), 2 * pixel);
      EXPECT_NEAR(box.right(), frame.right(), 2 * pixel);
      EXPECT_NEAR(box.height(), frame.height(), 3 * pixel);
      const TDiagonalInk ink = DiagonalInk(*page, box, cases[i].Down, cases[i].Up, pixel);
      for (double share : ink.Along) EXPECT_GT(share, 0.97);
      EXPECT_EQ(ink.InkOff, 0);
    }
  }
}

// The style of a diagonal prints as the other borders of its kind (a medium dashed line in dashes
// with gaps), a merged area's diagonal runs across the whole area, and a cell's text prints over its
// diagonal.
TEST_F(PrintedLikeTheScreen, DiagonalBordersPrintInTheirStyleAcrossMergedAreasAndUnderTheText)
{
  if (!HavePopplerTools()) HX_SKIP_MISSING("poppler's tools are not installed");
  const QByteArray red = "<color rgb=\"FFFF0000\"/>";
  xlsxtest::Package package;
  package.Styles = QByteArray("<styleSheet ") + xlsxtest::MainNs +
                   "><fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Arial\"/></font>"
                   "<font><b/><sz val=\"28\"/><name val=\"Arial\"/></font></fonts><borders><border/>"
                   "<border diagonalUp=\"1\"><left/><right/><top/><bottom/><diagonal style=\"thin\">" + red + "</diagonal></border>"
                   "<border diagonalDown=\"1\"><left/><right/><top/><bottom/><diagonal style=\"mediumDashed\">" + red + "</diagonal></border>"
                   "<border diagonalDown=\"1\"><left/><right/><top/><bottom/><diagonal style=\"medium\">" + red + "</diagonal></border>"
                   "</borders><cellXfs><xf/><xf borderId=\"1\" fontId=\"1\" applyBorder=\"1\" applyFont=\"1\"/>"
                   "<xf borderId=\"2\" applyBorder=\"1\"/><xf borderId=\"3\" applyBorder=\"1\"/></cellXfs></styleSheet>";
  package.AddSheet(QStringLiteral("Sheet1"),
                   xlsxtest::Sheet("<row r=\"2\" ht=\"45\" customHeight=\"1\"><c r=\"B2\" s=\"1\" t=\"inlineStr\"><is><t>MMMM</t></is></c></row>"
                                   "<row r=\"4\" ht=\"45\" customHeight=\"1\"><c r=\"B4\" s=\"2\"/></row>"
                                   "<row r=\"6\" ht=\"45\" customHeight=\"1\"><c r=\"B6\" s=\"3\"/><c r=\"C6\" s=\"3\"/></row>"
                                   "<row r=\"7\" ht=\"45\" customHeight=\"1\"><c r=\"B7\" s=\"3\"/><c r=\"C7\" s=\"3\"/></row>"
                                   "<row r=\"8\" ht=\"45\" customHeight=\"1\"><c r=\"B8\" s=\"3\"/><c r=\"C8\" s=\"3\"/></row>",
                                   "<cols><col min=\"2\" max=\"3\" width=\"30\" customWidth=\"1\"/></cols>",
                                   "<mergeCells count=\"1\"><mergeCell ref=\"B6:C8\"/></mergeCells>"));
  const QString book = Dir.filePath(QStringLiteral("styled-diagonals.xlsx"));
  WriteFile(book, package.Build());
  Open(book);
  Window.ReportLink0().PrinterPage().GrayShading = false;
  const QString pdf = SaveAsPdf(QStringLiteral("styled-diagonals.pdf"));
  const auto [ours, paper] = PdfAndPaperPages(pdf);
  ASSERT_FALSE(ours.isNull());
  const QRectF word = PdfWordBoxes(pdf).value(QStringLiteral("MMMM"));
  ASSERT_FALSE(word.isEmpty());
  for (const QImage* page : {&ours, &paper}) {
    SCOPED_TRACE(page == &ours ? "PDF" : "paper");
    const double pixel = page == &ours ? 2 : 1;
    const std::vector<QRect> bands = RedBands(*page);
    ASSERT_EQ(bands.size(), 3u) << Describe(bands);
    const QRect single = bands[0], dashed = bands[1], merged = bands[2];
    // The thin line up B2, under the text: where the word's letters lie on it they are black.
    const TDiagonalInk up = DiagonalInk(*page, single, false, true, pixel);
    EXPECT_EQ(up.RedOff, 0);
    ASSERT_EQ(up.Along.size(), 1u);
    EXPECT_GT(up.Along[0], 0.6);
    const QRect letters = QRectF(word.topLeft() * pixel * 4 / 3, word.bottomRight() * pixel * 4 / 3).toAlignedRect();
    // Across the word the line shows only between the letters' strokes.
    int columns = 0, red = 0, black = 0;
    for (int x = letters.left(); x <= letters.right(); ++x) {
      // The line's row at x.
      const double t = (x + 0.5 - single.left()) / single.width();
      const int y = int(single.bottom() + 0.5 - t * single.height());
      if (y < letters.top() || y > letters.bottom()) continue;
      ++columns;
      bool redHere = false, blackHere = false;
      for (int dy = -int(1.5 * pixel); dy <= int(1.5 * pixel); ++dy) {
        const QRgb p = page->pixel(x, y + dy);
        redHere = redHere || IsReddishPixel(p);
        blackHere = blackHere || (qGray(p) < 60 && !IsReddishPixel(p));
      }
      red += redHere;
      black += blackHere;
    }
    ASSERT_GT(columns, 20);
    EXPECT_GT(black, columns / 5) << "the letters over the line";
    EXPECT_LT(red, columns * 4 / 5) << "the line over the letters";
    // Medium dashed down B4: dashes of nine with gaps of three, as wide as a medium line.
    const TDiagonalInk dashes = DiagonalInk(*page, dashed, true, false, pixel);
    EXPECT_EQ(dashes.InkOff, 0);
    ASSERT_EQ(dashes.Along.size(), 1u);
    EXPECT_GT(dashes.Along[0], 0.55);
    EXPECT_LT(dashes.Along[0], 0.92);
    EXPECT_NEAR(dashed.left(), single.left(), 2 * pixel);
    EXPECT_NEAR(dashed.width(), single.width(), 3 * pixel);
    // The medium line down the merged B6:C8: twice as wide and three times as high as one cell.
    EXPECT_NEAR(merged.left(), single.left(), 2 * pixel);
    EXPECT_NEAR(merged.width(), 2 * single.width(), 4 * pixel);
    EXPECT_NEAR(merged.height(), 3 * single.height(), 6 * pixel);
    const TDiagonalInk across = DiagonalInk(*page, merged, true, false, pixel);
    EXPECT_EQ(across.InkOff, 0);
    ASSERT_EQ(across.Along.size(), 1u);
    EXPECT_GT(across.Along[0], 0.97);
  }
}

// A left-to-right text with a right-to-left run prints its runs where the screen shows them: the
// number after the Hebrew word stands left of it (the run "עברית 123" reads from the right), apart
// from it, and the Latin words keep their places; in the PDF and on paper.
TEST_F(PrintedLikeTheScreen, MixedRightToLeftTextPrintsItsRunsInTheScreensOrder)
{
  if (!HavePopplerTools()) HX_SKIP_MISSING("poppler's tools are not installed");
  ThxSpreadSheetCell* cell = Window.SpreadSheet().ActiveSheetAsTable()->CreateCell(0, 0);
  cell->SetAsString(QStringLiteral("mixed עברית 123 text"));
  cell->Style().Font().SetName(QStringLiteral("DejaVu Sans"));
  for (bool paper : {false, true}) {
    SCOPED_TRACE(paper ? "paper" : "PDF");
    const QString pdf = paper ? PrintToFile(QStringLiteral("bidi-paper.pdf")) : SaveAsPdf(QStringLiteral("bidi.pdf"));
    QRectF mixed, hebrew, number, text;
    for (const auto& [word, box] : PdfWords(pdf)) {
      const bool hasHebrew = word.contains(QRegularExpression(QStringLiteral("[\u05D0-\u05EA]")));
      const bool hasNumber = word.contains(QStringLiteral("123"));
      EXPECT_FALSE(hasHebrew && hasNumber) << word.toStdString();
      if (hasHebrew) hebrew = box;
      if (hasNumber) number = box;
      if (word == QLatin1String("mixed")) mixed = box;
      if (word == QLatin1String("text")) text = box;
    }
    ASSERT_FALSE(mixed.isEmpty() || hebrew.isEmpty() || number.isEmpty() || text.isEmpty());
    EXPECT_LT(mixed.right(), number.left());
    EXPECT_LT(number.right(), hebrew.left());
    EXPECT_LT(hebrew.right(), text.left());
  }
}

// Arabic prints in the joined forms the screen shows, at the cell's size, in the PDF and on
// paper: a word of letters that all join inks without a gap between them, and its box is as high
// as a Latin word's of the same font and size.
TEST_F(PrintedLikeTheScreen, ArabicPrintsJoinedAtTheCellsSize)
{
  if (!HavePopplerTools()) HX_SKIP_MISSING("poppler's tools are not installed");
  ThxSpreadSheetTableView* sheet = Window.SpreadSheet().ActiveSheetAsTable();
  const QString texts[] = {QStringLiteral("\u0628\u064A\u0646\u0647\u0645"), QStringLiteral("Latin")};  // بينهم
  for (int i = 0; i < 2; ++i) {
    ThxSpreadSheetCell* cell = sheet->CreateCell(i, 0);
    cell->SetAsString(texts[i]);
    cell->Style().Font().SetName(QStringLiteral("DejaVu Sans"));
    cell->Style().Font().SetSize(20);
  }
  sheet->Rows().CreateItem(0)->SetSize(40);
  sheet->Rows().CreateItem(1)->SetSize(40);
  for (bool paper : {false, true}) {
    SCOPED_TRACE(paper ? "paper" : "PDF");
    const QString pdf = paper ? PrintToFile(QStringLiteral("arabic-paper.pdf")) : SaveAsPdf(QStringLiteral("arabic.pdf"));
    QRectF word, latin;
    for (const auto& [text, box] : PdfWords(pdf)) {
      // (Qt's PDF engine places each glyph apart: a word of a presentation form each)
      if (text.contains(QRegularExpression(QStringLiteral("[\u0600-\u06FF\uFB50-\uFDFF\uFE70-\uFEFC]")))) word |= box;
      if (text == QLatin1String("Latin")) latin = box;
    }
    ASSERT_FALSE(word.isEmpty() || latin.isEmpty());
    EXPECT_NEAR(word.height(), latin.height(), latin.height() * 0.05);
    const QImage page = RenderPdfPage(pdf, 1, 192);
    // (the word's box, past the cell's edge on its left)
    const QRect ink = InkBox(page, QRectF(word.topLeft() * 8 / 3, word.bottomRight() * 8 / 3).toAlignedRect().adjusted(4, 0, 4, 0));
    ASSERT_GT(ink.width(), 20);
    int gaps = 0;
    for (int x = ink.left(); x <= ink.right(); ++x) {
      bool inked = false;
      for (int y = ink.top(); y <= ink.bottom() && !inked; ++y) inked = qGray(page.pixel(x, y)) < 160;
      gaps += !inked;
    }
    EXPECT_EQ(gaps, 0);
  }
}

// Every character extracts as itself, also those no installed font has (Hangul on a machine with
// the fonts the build installs: each prints as the font's empty glyph under a code of its own),
// and control characters print nothing: the shared corpus's shared_strings01.xlsx holds every
// character from U+0000 up, one a cell.
TEST_F(PrintedLikeTheScreen, CharactersWithoutAFontExtractAsThemselvesAndControlCharactersPrintNothing)
{
  if (!HavePopplerTools()) HX_SKIP_MISSING("poppler's tools are not installed");
  if (CorpusDir().isEmpty()) HX_SKIP_MISSING("the shared corpus is not beside this checkout");
  Open(CorpusDir() + QStringLiteral("/xlsx-excel/shared_strings01.xlsx"));
  ThxSpreadSheetTableView* sheet = Window.SpreadSheet().ActiveSheetAsTable();
  const QString korean = QStringLiteral("한국어 텍스트");
  ThxSpreadSheetCell* cell = sheet->CreateCell(0, 3);
  cell->SetAsString(korean);
  cell->Style().Font().SetName(QStringLiteral("DejaVu Sans"));
  sheet->Columns().CreateItem(3)->SetSize(200);
  for (const char* road : {"composite fonts", "simple fonts", "paper"}) {
    SCOPED_TRACE(road);
    const bool paper = road == std::string("paper");
    LinkOptions().UseCIDFonts = road == std::string("composite fonts");
    const QString pdf = paper ? PrintToFile(QStringLiteral("paper.pdf")) : SaveAsPdf(QString::fromLatin1(road) + QStringLiteral(".pdf"));
    const auto text = PrintedTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text);
    if (!paper) EXPECT_TRUE(text->contains(korean)) << text->toStdString();
    EXPECT_TRUE(text->contains(QStringLiteral("@"))) << text->toStdString();
    QString controls;
    for (const QChar c : *text)
      if (c.unicode() < 0x20 && c != u'\n' && c != u'\f') controls += QStringLiteral("U+%1 ").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    EXPECT_TRUE(controls.isEmpty()) << controls.toStdString();
    // Column A of rows 2 to 32 (U+0001 to U+001F, where "!" of row 34 starts) inks nothing.
    std::optional<QRectF> first, last, bang;
    for (const auto& [word, box] : PdfWords(pdf)) {
      if (word == QLatin1String("2") && !first) first = box;
      if (word == QLatin1String("32") && !last) last = box;
      if (word == QLatin1String("!") && !bang) bang = box;
    }
    ASSERT_TRUE(first && last && bang);
    const QImage page = RenderPdfPage(pdf, 1, 192);
    const QRect column = QRectF(QPointF(bang->left(), first->top()) * 8 / 3, QPointF(bang->left() + 8, last->bottom()) * 8 / 3).toAlignedRect();
    EXPECT_TRUE(InkBox(page, column).isEmpty()) << column.x() << "," << column.y() << " " << column.width() << "x" << column.height();
  }
}

// Opaque pictures print as their own pixels, at their own size, without a soft mask; pictures
// that cannot be drawn (a PICT and a WMF file) embed no image. The shared corpus's
// WithDrawing.xlsx holds a JPEG (192 x 176), a PNG (130 x 92), two EMFs (they print as their
// records), a WMF and a filled text box (206 x 50 with its edge, the only image with a mask); with
// and without JPEG compression.
TEST_F(PrintedLikeTheScreen, OpaquePicturesPrintAtTheirOwnSizeWithoutAMaskAndUndrawableOnesEmbedNothing)
{
  if (!HavePopplerTools()) HX_SKIP_MISSING("poppler's tools are not installed");
  if (CorpusDir().isEmpty()) HX_SKIP_MISSING("the shared corpus is not beside this checkout");
  Open(CorpusDir() + QStringLiteral("/xlsx-poi/WithDrawing.xlsx"));
  for (bool jpeg : {true, false}) {
    SCOPED_TRACE(jpeg ? "JPEG compression" : "no JPEG compression");
    LinkOptions().UseJPEGCompression = jpeg;
    const QString pdf = SaveAsPdf(jpeg ? QStringLiteral("jpeg.pdf") : QStringLiteral("pixels.pdf"));
    const auto list = PrintedTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    ASSERT_TRUE(list);
    // type, width and height of every image object (a picture cut by a page's edge is listed again)
    std::map<QString, QString> images;
    for (const QString& line : list->split(u'\n').mid(2)) {
      const QStringList fields = line.simplified().split(u' ');
      if (fields.size() > 10) images[fields[2] + u' ' + fields[10]] = fields[2] + u' ' + fields[3] + u'x' + fields[4];
    }
    QStringList found;
    for (const auto& [object, image] : images) found << image;
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, QStringList({QStringLiteral("image 130x92"), QStringLiteral("image 192x176"), QStringLiteral("image 206x50"),
                                  QStringLiteral("smask 206x50")}))
      << list->toStdString();
  }
}

// A centred title merged over B1:C1 and longer than the merge prints centred on it, as the sheet
// shows it, cut on both sides; in the PDF and on paper.
TEST_F(PrintedLikeTheScreen, AMergedTitleLongerThanItsMergePrintsCentred)
{
  if (!HavePopplerTools()) HX_SKIP_MISSING("poppler's tools are not installed");
  xlsxtest::Package package;
  package.Styles = QByteArray("<styleSheet ") + xlsxtest::MainNs +
                   "><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"DejaVu Sans\"/></font></fonts>"
                   "<cellXfs><xf/><xf applyAlignment=\"1\"><alignment horizontal=\"center\"/></xf></cellXfs></styleSheet>";
  package.AddSheet(QStringLiteral("Sheet1"),
                   xlsxtest::Sheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>left</t></is></c>"
                                   "<c r=\"B1\" s=\"1\" t=\"inlineStr\"><is><t>Quarterly figures of every branch office in the region</t></is></c>"
                                   "<c r=\"D1\" t=\"inlineStr\"><is><t>right</t></is></c></row>",
                                   "", "<mergeCells count=\"1\"><mergeCell ref=\"B1:C1\"/></mergeCells>"));
  const QString book = Dir.filePath(QStringLiteral("merged-title.xlsx"));
  WriteFile(book, package.Build());
  Open(book);
  for (bool paper : {false, true}) {
    SCOPED_TRACE(paper ? "paper" : "PDF");
    const QString pdf = paper ? PrintToFile(QStringLiteral("merged-paper.pdf")) : SaveAsPdf(QStringLiteral("merged.pdf"));
    const QHash<QString, QRectF> words = PdfWordBoxes(pdf);
    const QRectF b = words.value(QStringLiteral("B")), c = words.value(QStringLiteral("C"));
    const QRectF first = words.value(QStringLiteral("Quarterly")), last = words.value(QStringLiteral("region"));
    ASSERT_FALSE(b.isEmpty() || c.isEmpty() || first.isEmpty() || last.isEmpty());
    const double merge = (b.center().x() + c.center().x()) / 2, title = (first.left() + last.right()) / 2;
    EXPECT_NEAR(title, merge, 3);
  }
}

// Memory that runs out while the pages are compressed (on the deflating threads) ends the export
// with the memory's message, not as a stream that could not be compressed.
TEST_F(PrintedLikeTheScreen, MemoryRunningOutWhileCompressingSaysSo)
{
  Window.SpreadSheet().ActiveSheetAsTable()->CreateCell(0, 0)->SetAsString(QStringLiteral("compressed"));
  LinkOptions().CompressStreams = true;
  hxPDFZlibAllocProc() = [](void*, unsigned, unsigned) -> void* { return nullptr; };
  const QString pdf = Dir.filePath(QStringLiteral("memory.pdf"));
  Prompts.FileNames.push_back(pdf);
  ThxPSPDFExportDialogForm::OnShowModal() = [](QDialog* ADialog) { QTimer::singleShot(0, ADialog, [ADialog] { ADialog->accept(); }); };
  Window.actSave->trigger();
  hxPDFZlibAllocProc() = nullptr;
  EXPECT_EQ(Prompts.Errors.join(u'|'), QStringLiteral("not enough memory to export 1 pages"));
  EXPECT_FALSE(QFileInfo::exists(pdf));
}

// Every line of a wrapped text with a right-to-left run prints its words in the order the sheet
// shows them, as LibreOffice prints them: tests/data/bidi/bidi_wrapped.xlsx (LibreOffice Calc's)
// has wrapped texts of runs of colour in row 1 and plain ones in row 2, on one line in column A and
// over two lines in the narrow column B, in A3 a text whose red run ends inside the run
// "עברית 654" and in A4 one that starts with the Hebrew word (a left-to-right line all the same).
// In each line the number after the Hebrew word stands left of it (the run "עברית 123" reads from
// the right), apart from it; in the PDF, on paper and in the preview.
TEST_F(PrintedLikeTheScreen, WrappedLinesWithRightToLeftRunsPrintTheirWordsInTheScreensOrder)
{
  if (!HavePopplerTools()) HX_SKIP_MISSING("poppler's tools are not installed");
  Open(SourceDir() + QStringLiteral("/tests/data/bidi/bidi_wrapped.xlsx"));
  // Each line by its words from the left, a Hebrew word written "HEB".
  const struct {
    const char* Case;
    QString Line;
  } cases[] = {
    {"A1: runs of colour wrapped, one line", QStringLiteral("mixed 123 HEB text")},
    {"B1: runs of colour wrapped, first line", QStringLiteral("rich 456 HEB")},
    {"B1: runs of colour wrapped, second line", QStringLiteral("second 45 HEB")},
    {"A2: plain text wrapped, one line", QStringLiteral("plain 789 HEB text")},
    {"B2: plain text wrapped, first line", QStringLiteral("wrap 321 HEB")},
    {"B2: plain text wrapped, second line", QStringLiteral("third 54 HEB")},
    {"A3: a run of colour ending inside the right-to-left run, not wrapped", QStringLiteral("colour 654 HEB text")},
    {"A4: plain text wrapped, starting with the Hebrew word", QStringLiteral("987 HEB text")},
  };
  std::map<std::string, std::vector<QRectF>> pdfBoxes;  // each line's words in the PDF, by case
  for (bool paper : {false, true}) {
    SCOPED_TRACE(paper ? "paper" : "PDF");
    const QString pdf = paper ? PrintToFile(QStringLiteral("bidi-wrapped-paper.pdf")) : SaveAsPdf(QStringLiteral("bidi-wrapped.pdf"));
    const std::vector<std::pair<QString, QRectF>> words = PdfWords(pdf);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.Case);
      const QStringList want = c.Line.split(u' ');
      // The line: the words level with its first word and right of it, as many as it has.
      const auto first = std::find_if(words.begin(), words.end(), [&](const auto& AWord) { return AWord.first == want.front(); });
      ASSERT_NE(first, words.end());
      std::vector<std::pair<QString, QRectF>> line;
      for (const auto& word : words)
        if (std::abs(word.second.center().y() - first->second.center().y()) < first->second.height() / 3 &&
            word.second.left() >= first->second.left())
          line.push_back(word);
      std::sort(line.begin(), line.end(), [](const auto& A, const auto& B) { return A.second.left() < B.second.left(); });
      // Qt's PDF writes a Hebrew word letter by letter, and pdftotext takes each for a word.
      static const QRegularExpression hebrew(QStringLiteral("[\u05D0-\u05EA]"));
      std::vector<std::pair<QString, QRectF>> merged;
      for (auto& word : line) {
        if (word.first.contains(hebrew)) word.first = QStringLiteral("HEB");
        if (!merged.empty() && merged.back().first == QLatin1String("HEB") && word.first == QLatin1String("HEB") &&
            word.second.left() < merged.back().second.right() + 1)
          merged.back().second |= word.second;
        else
          merged.push_back(word);
      }
      if (merged.size() > size_t(want.size())) merged.resize(size_t(want.size()));
      QStringList got;
      for (size_t i = 0; i < merged.size(); ++i) {
        got << merged[i].first;
        if (i > 0) EXPECT_LT(merged[i - 1].second.right(), merged[i].second.left()) << merged[i].first.toStdString();
      }
      EXPECT_EQ(got.join(u' '), c.Line);
      if (!paper)
        for (const auto& word : merged) pdfBoxes[c.Case].push_back(word.second);
    }
  }
  // The preview's page (painted by the renderer, 192 dpi) inks each word where the PDF has it and
  // leaves the gaps between them blank.
  const QImage pdfPage = RenderPdfPage(Dir.filePath(QStringLiteral("bidi-wrapped.pdf")), 1, 192);
  QImage preview(pdfPage.size(), QImage::Format_RGB32);
  preview.fill(Qt::white);
  {
    QPainter painter(&preview);
    ThxPSReportRenderCanvas canvas(painter);
    Window.ReportLink0().Renderer().RenderPageEx(canvas, 0, TRect(0, 0, preview.width(), preview.height()));
  }
  if (qEnvironmentVariableIsSet("HX_KEEP_TEST_FILES")) preview.save(Dir.filePath(QStringLiteral("bidi-wrapped-preview.png")));
  auto inked = [&](double ALeft, double ARight, const QRectF& ALine) {
    int count = 0;
    for (int y = int(std::ceil(ALine.top() * 8 / 3)); y < int(ALine.bottom() * 8 / 3); ++y)
      for (int x = int(std::ceil(ALeft * 8 / 3)); x < int(ARight * 8 / 3); ++x) count += qGray(preview.pixel(x, y)) < 160;
    return count;
  };
  for (const auto& [name, boxes] : pdfBoxes) {
    SCOPED_TRACE(name);
    ASSERT_GE(boxes.size(), 3u);
    QRectF line;
    for (const QRectF& box : boxes) line |= box;
    for (size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_GT(inked(boxes[i].left(), boxes[i].right(), line), 10) << i;
      if (i > 0) EXPECT_EQ(inked(boxes[i - 1].right() + 0.6, boxes[i].left() - 0.6, line), 0) << i;
    }
  }
}

// A wrapped word wider than its column prints broken between its characters into rows inside the
// column, as the sheet shows it, instead of running past the column's edge.
TEST_F(PrintedLikeTheScreen, AWrappedWordWiderThanItsColumnPrintsInPiecesInsideIt)
{
  if (!HavePopplerTools()) HX_SKIP_MISSING("poppler's tools are not installed");
  const QString word = QStringLiteral("Supercalifragilisticexpialidocious");
  xlsxtest::Package package;
  package.Styles = QByteArray("<styleSheet ") + xlsxtest::MainNs +
                   "><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"DejaVu Sans\"/></font></fonts>"
                   "<cellXfs><xf/><xf applyAlignment=\"1\"><alignment wrapText=\"1\"/></xf></cellXfs></styleSheet>";
  package.AddSheet(QStringLiteral("Sheet1"),
                   xlsxtest::Sheet("<row r=\"1\" ht=\"80\" customHeight=\"1\"><c r=\"A1\" s=\"1\" t=\"inlineStr\"><is><t>" +
                                     word.toUtf8() + "</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>next</t></is></c></row>",
                                   "<cols><col min=\"1\" max=\"1\" width=\"8\" customWidth=\"1\"/></cols>"));
  const QString book = Dir.filePath(QStringLiteral("long-word.xlsx"));
  WriteFile(book, package.Build());
  Open(book);
  for (bool paper : {false, true}) {
    SCOPED_TRACE(paper ? "paper" : "PDF");
    const QString pdf = paper ? PrintToFile(QStringLiteral("long-word-paper.pdf")) : SaveAsPdf(QStringLiteral("long-word.pdf"));
    QString pieces;
    QRectF next;
    double right = 0;
    int count = 0;
    for (const auto& [text, box] : PdfWords(pdf)) {
      if (text == QLatin1String("next")) next = box;
      if (!word.contains(text) || text.size() < 2) continue;
      pieces += text;
      right = std::max(right, box.right());
      ++count;
    }
    EXPECT_EQ(pieces, word);
    EXPECT_GE(count, 3);
    ASSERT_FALSE(next.isEmpty());
    EXPECT_LT(right, next.left());
  }
}
