// The window's printing commands on report link 0: Save as ".pdf" writes the printed pages (checked
// with qpdf and pdftotext), Set and Clear Print Area change what prints, Print Preview turns the page
// without changing the page setup (also from "/PREVIEW" at start-up), Print without a printer says so, and drawing
// objects print as the screen paints them; the preview keeps every one-pixel line at every zoom.
#include "app/pdf_export_dialog.h"
#include "app/ps_preview_window.h"
#include "app/spreadsheet_rl_form.h"
#include "tests/app/app_test_support.h"

#include "printing/ps_emf_reader.h"
#include "printing/ps_emf_writer.h"
#include "printing/spreadsheet/ps_spreadsheet_link.h"
#include "printing/ps_texts.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <map>

namespace {

// The output of a tool, or nothing when it is not installed.
std::optional<QString> RunTool(const QString& ATool, const QStringList& AArguments, int* AExitCode = nullptr)
{
  const QString program = FindTool(ATool);
  if (program.isEmpty()) return std::nullopt;
  QProcess process;
  process.start(program, AArguments);
  if (!process.waitForFinished(30000)) return QString();
  if (AExitCode) *AExitCode = process.exitCode();
  return QString::fromUtf8(process.readAllStandardOutput());
}

// A metafile of 200 x 100: a red box drawn after ADamaged rectangle records that are cut short.
QByteArray BoxMetaFile(int ADamaged)
{
  ThxEMFWriter writer(200, 100);
  writer.CreateBrush(1, clRed);
  writer.SelectObject(1);
  for (int i = 0; i < ADamaged; ++i) writer.Record(hxEMR::Rectangle, {1, 2});
  writer.Rectangle(TRect(10, 10, 190, 90));
  return writer.Finish();
}

// Closes the modal window that the next command opens, once the event loop runs; AClosed tells
// whether there was one.
void CloseNextModalWindow(bool* AClosed = nullptr)
{
  QTimer::singleShot(0, [AClosed] {
    QWidget* modal = QApplication::activeModalWidget();
    if (AClosed) *AClosed = modal != nullptr;
    if (modal) modal->close();
  });
}

// The runs of ink (pixels not near white) along the pixels AFrom to ATo of AImage.
int InkRuns(const QImage& AImage, QPoint AFrom, QPoint ATo)
{
  int runs = 0;
  bool inside = false;
  const QPoint step((ATo.x() > AFrom.x()) - (ATo.x() < AFrom.x()), (ATo.y() > AFrom.y()) - (ATo.y() < AFrom.y()));
  for (QPoint p = AFrom;; p += step) {
    const bool ink = AImage.rect().contains(p) && qGray(AImage.pixel(p)) < 235;
    runs += ink && !inside;
    inside = ink;
    if (p == ATo) break;
  }
  return runs;
}

class PrintingCommands : public ::testing::Test {
protected:
  PrintingCommands() : Window(CommandLine())
  {
    Sheet = Window.SpreadSheet().ActiveSheetAsTable();
    Sheet->CreateCell(0, 0)->SetAsString(QStringLiteral("Fruit"));
    Sheet->CreateCell(0, 1)->SetAsString(QStringLiteral("Amount"));
    Sheet->CreateCell(1, 0)->SetAsString(QStringLiteral("Apples"));
    Sheet->CreateCell(1, 1)->SetAsFloat(42);
    Sheet->CreateCell(2, 0)->SetAsString(QStringLiteral("Pears"));
    Sheet->CreateCell(2, 1)->SetText(QStringLiteral("=B2*2"));
  }
  // Saves through the Save command under a ".pdf" name and returns the file's text.
  QString ExportText(const QString& AName)
  {
    const QString pdf = Dir.filePath(AName);
    Prompts.FileNames.push_back(pdf);
    // The export options dialog comes first: OK takes the options as they stand.
    ThxPSPDFExportDialogForm::OnShowModal() = [](QDialog* ADialog) {
      QTimer::singleShot(0, ADialog, [ADialog] { ADialog->accept(); });
    };
    Window.actSave->trigger();
    ThxPSPDFExportDialogForm::OnShowModal() = nullptr;
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(FileBytes(pdf).startsWith("%PDF-"));
    int exitCode = -1;
    if (const auto check = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &exitCode)) {
      EXPECT_EQ(exitCode, 0) << check->toStdString();
    }
    const auto text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    return text ? *text : QString();
  }

  ThxTemporaryHome Home;
  ThxScriptedUserPrompts Prompts;
  QTemporaryDir Dir;
  TSpreadSheetRLForm Window;
  ThxSpreadSheetTableView* Sheet = nullptr;
};

}  // namespace

TEST_F(PrintingCommands, SaveAsPdfWritesThePrintedSheetAndThePrintAreaLimitsIt)
{
  if (FindTool(QStringLiteral("pdftotext")).isEmpty()) HX_SKIP_MISSING("pdftotext is not installed");
  const QString all = ExportText(QStringLiteral("all.pdf"));
  for (const char* text : {"Fruit", "Amount", "Apples", "42", "Pears", "84"})
    EXPECT_TRUE(all.contains(QLatin1String(text))) << text << "\n" << all.toStdString();
  // The headings print: the column letters and the row numbers.
  EXPECT_TRUE(all.contains(QRegularExpression(QStringLiteral("\\bA\\s+B\\b")))) << all.toStdString();

  // Set Print Area on B1:B3 leaves column A out.
  Sheet->Selection().Add(TRect(1, 0, 1, 2));
  Window.actSetPrintArea->trigger();
  EXPECT_EQ(Window.ReportLink0().PrintArea(), TRect(1, 0, 1, 2));
  const QString part = ExportText(QStringLiteral("part.pdf"));
  EXPECT_TRUE(part.contains(QStringLiteral("Amount")));
  EXPECT_TRUE(part.contains(QStringLiteral("84")));
  EXPECT_FALSE(part.contains(QStringLiteral("Apples"))) << part.toStdString();

  Window.actClearPrintArea->trigger();
  EXPECT_FALSE(Window.ReportLink0().PrintAreaExists());
  EXPECT_TRUE(ExportText(QStringLiteral("again.pdf")).contains(QStringLiteral("Apples")));

  // What the workbook holds at the time of the export prints, not what it held at the last build.
  Sheet->CreateCell(1, 0)->SetAsString(QStringLiteral("Plums"));
  EXPECT_TRUE(ExportText(QStringLiteral("changed.pdf")).contains(QStringLiteral("Plums")));
}

TEST_F(PrintingCommands, DamagedPicturesAreReportedOnceAfterTheExportOrThePrint)
{
  // Pictures, each with its damaged records, at the top of the first page and far below it.
  const struct {
    const char* Name;
    std::vector<int> Damaged;
    int Skipped;  // as the one warning tells it; 0: no warning
  } cases[] = {
    {"a sound picture", {0}, 0},
    {"a damaged picture", {2}, 2},
    {"damaged pictures on two pages", {1, 0, 3}, 4},
  };
  // The first open drops the fixture's cells.
  Prompts.SaveAnswers.push_back(scaDontSave);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString book = Dir.filePath(QStringLiteral("pictures%1.xlsx").arg(&c - cases));
    {
      std::unique_ptr<ThxCustomSpreadSheet> source = ThxCustomSpreadSheet::Create();
      ThxSpreadSheetTableView& sheet = *source->ActiveSheetAsTable();
      sheet.CreateCell(0, 0)->SetAsString(QStringLiteral("Pictures"));
      for (std::size_t i = 0; i < c.Damaged.size(); ++i) {
        auto* picture = sheet.Containers().Add<ThxSpreadSheetPictureContainer>();
        picture->Picture().SetImageHandle(source->SharedImages().Add(BoxMetaFile(c.Damaged[i]), QStringLiteral("emf")).Get());
        picture->SetAnchorType(catAbsolute);
        const int top = 40 + int(i) * 1500;
        picture->Calculator().UpdateAnchors(TRect(20, top, 220, top + 100));
      }
      source->SaveToFile(book);
    }
    Prompts.FileNames.push_back(book);
    Window.actOpen->trigger();
    ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(QStringLiteral("; ")).toStdString();
    ASSERT_EQ(Window.SpreadSheet().ActiveSheetAsTable()->Containers().Count(), int(c.Damaged.size()));
    const QStringList expected =
        c.Skipped ? QStringList{hxFormatResString(shxDamagedPictureRecordsSkipped, {QString::number(c.Skipped)})} : QStringList();

    // Save as ".pdf": the file is written and checks clean, then one warning at most.
    const QString name = QStringLiteral("pictures%1.pdf").arg(&c - cases);
    ExportText(name);
    if (c.Damaged.size() > 1) EXPECT_GT(Window.ReportLink0().PageCount(), 1);
    EXPECT_EQ(Prompts.Warnings, expected);
    Prompts.Warnings.clear();

    // Printing the pages tells the same once.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Dir.filePath(QStringLiteral("printed-") + name));
    Window.PrintingDialogs().PrinterInstalled = [] { return true; };
    Window.PrintingDialogs().TargetPrinter = &printer;
    Window.hxComponentPrinter().Print(false, &Window.ReportLink0());
    Window.PrintingDialogs().TargetPrinter = nullptr;
    EXPECT_TRUE(FileBytes(printer.outputFileName()).startsWith("%PDF-"));
    EXPECT_EQ(Prompts.Warnings, expected);
    Prompts.Warnings.clear();
  }
  EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(QStringLiteral("; ")).toStdString();
  EXPECT_EQ(Prompts.Messages, QStringList());
}

TEST_F(PrintingCommands, PreviewLeavesThePageSetupAsItWasAndPrintNeedsAPrinter)
{
  EXPECT_EQ(Window.ReportLink0().PrinterPage().Orientation, poPortrait);
  bool shown = false;
  CloseNextModalWindow(&shown);
  Window.actPreview->trigger();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(QStringLiteral("; ")).toStdString();
  EXPECT_EQ(Window.ReportLink0().PrinterPage().Orientation, poPortrait);
  EXPECT_EQ(Window.ReportLink0().PageCount(), 1);

  // Image Anti-Aliasing checks itself on each use and sets the printer's smoothing.
  Window.actImageAntiAliasing->trigger();
  EXPECT_FALSE(Window.actImageAntiAliasing->isChecked());
  EXPECT_FALSE(Window.hxComponentPrinter().ImageAntiAliasing);
  Window.actImageAntiAliasing->trigger();
  EXPECT_TRUE(Window.hxComponentPrinter().ImageAntiAliasing);

  Window.PrintingDialogs().PrinterInstalled = [] { return false; };
  Window.actPrint->trigger();
  ASSERT_EQ(Prompts.Errors.size(), 1);
  EXPECT_TRUE(Prompts.Errors[0].startsWith(QStringLiteral("No printer is installed."))) << Prompts.Errors[0].toStdString();
}

// A sheet of 6 x 10 cells printed without headings, with its grid lines or with thin borders round
// every cell: the preview shows all 7 lines across and all 11 down at every zoom typed into its zoom
// box, the frame round the cells included, though a line of one pixel on paper is less than one at
// a zoom below 100 %.
TEST_F(PrintingCommands, ThePreviewShowsEveryThinLineAtEveryZoom)
{
  for (bool gridLines : {true, false}) {
    SCOPED_TRACE(gridLines ? "grid lines" : "thin borders");
    // As the Printing Designer's check boxes leave them: no headings, grid lines or none.
    Window.ReportLink0().SetOptionsView(gridLines ? ThxPSSpreadSheetReportLinkOptionsView{ssovGridLines}
                                                  : ThxPSSpreadSheetReportLinkOptionsView{});
    for (int row = 0; row < 10; ++row)
      for (int col = 0; col < 6; ++col) {
        ThxSpreadSheetCellStyle& style = Sheet->CreateCell(row, col)->Style();
        for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) style.Borders(side).SetStyle(gridLines ? sscbsDefault : sscbsThin);
      }
    Sheet->CreateCell(9, 5)->SetAsFloat(10);  // text only far from the rows and columns counted
    std::map<int, std::pair<int, int>> lines;  // by zoom: the lines across and down
    QTimer::singleShot(0, [&lines] {
      auto* window = dynamic_cast<ThxPSPreviewWindow*>(QApplication::activeModalWidget());
      if (!window) return;
      window->resize(1000, 760);
      for (int zoom : {100, 90, 75, 66, 60, 50, 40, 33, 25}) {
        window->cbZoom->lineEdit()->selectAll();
        QTest::keyClicks(window->cbZoom->lineEdit(), QStringLiteral("%1%").arg(zoom));
        QTest::keyClick(window->cbZoom->lineEdit(), Qt::Key_Return);
        ThxPSPreviewPages& pages = *window->Pages();
        EXPECT_EQ(pages.Zoom(), zoom);
        const QImage shown = pages.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The cells' ink on the page; the counts run through the middle of row 6 and of column D,
        // where nothing is written.
        const QRect page = pages.PageRect(0).intersected(shown.rect());
        QRect ink;
        for (int y = page.top(); y <= page.bottom(); ++y)
          for (int x = page.left(); x <= page.right(); ++x)
            if (qGray(shown.pixel(x, y)) < 235) ink |= QRect(x, y, 1, 1);
        const int x = ink.left() + ink.width() * 7 / 12, y = ink.top() + ink.height() * 11 / 20;
        lines[zoom] = {InkRuns(shown, QPoint(ink.left() - 2, y), QPoint(ink.right() + 2, y)),
                       InkRuns(shown, QPoint(x, ink.top() - 2), QPoint(x, ink.bottom() + 2))};
      }
      window->close();
    });
    Window.actPreview->trigger();
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(QStringLiteral("; ")).toStdString();
    ASSERT_EQ(lines.size(), 9u);
    for (const auto& [zoom, counts] : lines) {
      EXPECT_EQ(counts.first, 7) << "across at " << zoom << " %";
      EXPECT_EQ(counts.second, 11) << "down at " << zoom << " %";
    }
  }
}

TEST(PrintingStartUp, PreviewSwitchOpensThePreviewOnlyWhenWrittenExactly)
{
  ThxScriptedUserPrompts prompts;
  QTemporaryDir dir;
  const QString book = dir.filePath(QStringLiteral("book.csv"));
  WriteFile(book, QByteArray("a,b\n1,2\n"));
  // Each start has its own settings folder; the preview changes nothing of the page setup.
  {
    ThxTemporaryHome home;
    bool shown = false;
    CloseNextModalWindow(&shown);
    TSpreadSheetRLForm window(CommandLine({book, QStringLiteral("/PREVIEW")}));
    EXPECT_TRUE(shown);
    EXPECT_EQ(window.ReportLink0().PrinterPage().Orientation, poPortrait);
  }
  for (const QString& switchText : {QStringLiteral("/preview"), QStringLiteral("/PREVIEW ")}) {
    ThxTemporaryHome home;
    bool shown = false;
    CloseNextModalWindow(&shown);
    TSpreadSheetRLForm window(CommandLine({book, switchText}));
    QApplication::processEvents();
    EXPECT_FALSE(shown) << switchText.toStdString();
  }
  EXPECT_TRUE(prompts.Errors.isEmpty()) << prompts.Errors.join(QStringLiteral("; ")).toStdString();
}

TEST(PrintingSettings, ReportLinkZeroKeepsItsPageSetupBetweenRuns)
{
  ThxTemporaryHome home;
  ThxScriptedUserPrompts prompts;
  {
    TSpreadSheetRLForm window(CommandLine());
    window.ReportLink0().PrinterPage().MarginLeft = 1000;
    window.ReportLink0().ReportTitle.Text = QStringLiteral("Quarterly");
  }
  TSpreadSheetRLForm window(CommandLine());
  EXPECT_EQ(window.ReportLink0().PrinterPage().MarginLeft, 1000);
  EXPECT_EQ(window.ReportLink0().ReportTitle.Text, QStringLiteral("Quarterly"));
  // The reloaded link prints the window's workbook.
  EXPECT_EQ(window.ReportLink0().SpreadSheet(), &window.SpreadSheet());
  EXPECT_TRUE(prompts.Errors.isEmpty()) << prompts.Errors.join(QStringLiteral("; ")).toStdString();
}

TEST_F(PrintingCommands, DrawingObjectsPrintAsTheScreenPaintsThem)
{
  if (FindTool(QStringLiteral("pdftoppm")).isEmpty()) HX_SKIP_MISSING("pdftoppm is not installed");
  // In colour: gray shading would print the red as its gray.
  Window.ReportLink0().PrinterPage().GrayShading = false;
  auto* shape = Sheet->Containers().Add<ThxSpreadSheetShapeContainer>();
  shape->SetAnchorType(catAbsolute);
  shape->Calculator().UpdateAnchors(TRect(200, 100, 300, 160));
  shape->Shape().SetShapeType(stEllipse);
  shape->Shape().Brush().SetColor(0xFFFF0000);
  shape->Shape().Pen().Brush().SetColor(0);
  ExportText(QStringLiteral("shape.pdf"));
  ASSERT_TRUE(RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-f"), QStringLiteral("1"),
                                                    QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"),
                                                    Dir.filePath(QStringLiteral("shape.pdf")), Dir.filePath(QStringLiteral("page"))}));
  const QImage page(Dir.filePath(QStringLiteral("page-1.png")));
  ASSERT_FALSE(page.isNull());
  // The ellipse's red, 100 x 60 pixels at full size (the page may be scaled down a little).
  QRect red;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QRgb p = page.pixel(x, y);
      if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60) red |= QRect(x, y, 1, 1);
    }
  EXPECT_NEAR(red.width(), 100, 12);
  EXPECT_NEAR(red.height(), 60, 8);
  // Outside the ellipse the sheet shows through: the corners of its box are not painted over.
  for (const QPoint corner : {red.topLeft() + QPoint(3, 3), red.bottomRight() - QPoint(3, 3)})
    EXPECT_GT(qGray(page.pixel(corner)), 150) << corner.x() << "," << corner.y();
}
