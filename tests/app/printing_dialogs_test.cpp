// The printing windows under the offscreen platform: the preview paints the pages that come into
// view and no others, pages and zooms, landscape in Page Setup re-paginates it, Print without a
// printer says so, Export to PDF writes the pages, and printing through QPrinter's PDF output gives
// the report's pages.
#include "app/pdf_export_dialog.h"
#include "app/printing_dialogs.h"
#include "app/ps_preview_window.h"
#include "printing/ps_grid_report_link.h"
#include "tests/app/app_test_support.h"

#include "platform/core/hx_exception.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

namespace {

class TGridLink : public TAbstracthxGridReportLink {
public:
  TGridLink()
  {
    static int component;
    SetComponent(&component, QStringLiteral("Grid"));
    ReportTitle.Mode = tmNone;
  }
  int Rows = 100;
  int GetColCount() const override { return 20; }
  int GetRowCount() const override { return Rows; }
  int GetFixedRowCount() const override { return 1; }
  QString GetCellText(int ACol, int ARow) const override { return QStringLiteral("%1:%2").arg(ACol).arg(ARow); }
};

// What pdfinfo says of a file (nothing when it is not installed).
std::optional<QString> PdfInfoOf(const QString& AFileName)
{
  const QString pdfinfo = FindTool(QStringLiteral("pdfinfo"));
  if (pdfinfo.isEmpty()) return std::nullopt;
  QProcess process;
  process.start(pdfinfo, {AFileName});
  process.waitForFinished(20000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

// Runs AWork on the modal dialog that the next command opens, once the event loop runs.
void WorkNextModalDialog(std::function<void(QWidget*)> AWork)
{
  QTimer::singleShot(0, [AWork] {
    if (QWidget* modal = QApplication::activeModalWidget()) AWork(modal);
  });
}

// Page APage of the link painted as the preview paints it, at ASize pixels.
QImage PaintedPage(TBasehxReportLink& ALink, int APage, const QSize& ASize)
{
  QImage image(ASize, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  ThxPSReportRenderCanvas canvas(painter);
  ALink.Renderer().RenderPageEx(canvas, APage, TRect::FromSize(0, 0, ASize.width(), ASize.height()));
  return image;
}

// The pixels of AImage that differ from AExpected placed at AAt.
int DifferingPixels(const QImage& AImage, const QImage& AExpected, const QPoint& AAt)
{
  int differing = 0;
  for (int y = 0; y < AExpected.height(); ++y)
    for (int x = 0; x < AExpected.width(); ++x)
      if (AImage.pixel(AAt.x() + x, AAt.y() + y) != AExpected.pixel(x, y)) ++differing;
  return differing;
}

class PrintPreview : public ::testing::Test {
protected:
  PrintPreview() : Window(Link, Dialogs)
  {
    Link.Rows = 2000;
    Link.RebuildReport();
    Window.UpdatePages();
    Window.resize(900, 700);
    Window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&Window));
  }
  // What the view shows now (painting it as the screen does).
  QImage Shown() { return Pages().viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  ThxPSPreviewPages& Pages() { return *Window.Pages(); }

  TGridLink Link;
  ThxPSPrintingDialogs Dialogs;
  ThxPSPreviewWindow Window;
};

TEST_F(PrintPreview, PaintsOnlyThePagesInViewAndEachPageWhenItComesIntoView)
{
  const int count = Link.PageCount();
  ASSERT_GT(count, 30);
  EXPECT_EQ(Pages().PageCount(), count);
  EXPECT_EQ(Window.lbPageCount->text(), QStringLiteral("of %1").arg(count));
  EXPECT_EQ(Window.sePage->value(), 1);
  EXPECT_FALSE(Window.actPreviousPage->isEnabled());
  EXPECT_TRUE(Window.actNextPage->isEnabled());

  // The whole first page shows as the renderer paints it, on the gray desk, and only it is painted.
  QImage shown = Shown();
  const QRect first = Pages().PageRect(0);
  ASSERT_TRUE(QRect(QPoint(), shown.size()).contains(first));
  EXPECT_EQ(DifferingPixels(shown, PaintedPage(Link, 0, first.size()), first.topLeft()), 0);
  EXPECT_EQ(QColor(shown.pixel(first.left() - 4, first.center().y())), QColor(0x80, 0x80, 0x80));
  EXPECT_LE(Pages().PaintedPageCount(), 2);

  // Page 25 from the page box: it shows at the top, is not page 1 again, and few pages were painted.
  Window.sePage->setValue(25);
  EXPECT_EQ(Pages().CurrentPage(), 24);
  shown = Shown();
  const QRect page25 = Pages().PageRect(24);
  EXPECT_EQ(page25.top(), 16);
  const QImage expected = PaintedPage(Link, 24, page25.size());
  EXPECT_EQ(DifferingPixels(shown, expected, page25.topLeft()), 0);
  EXPECT_GT(DifferingPixels(expected, PaintedPage(Link, 0, page25.size()), QPoint()), 0);
  EXPECT_LE(Pages().PaintedPageCount(), 4);

  Window.actLastPage->trigger();
  EXPECT_EQ(Pages().CurrentPage(), count - 1);
  EXPECT_EQ(Window.sePage->value(), count);
  EXPECT_FALSE(Window.actNextPage->isEnabled());
  shown = Shown();
  EXPECT_LE(Pages().PaintedPageCount(), 6);
  Window.actPreviousPage->trigger();
  EXPECT_EQ(Pages().CurrentPage(), count - 2);
  Window.actFirstPage->trigger();
  EXPECT_EQ(Pages().CurrentPage(), 0);

  // Scrolling by the keys moves a page at a time.
  QTest::keyClick(&Pages(), Qt::Key_PageDown);
  EXPECT_EQ(Window.sePage->value(), 2);
  QTest::keyClick(&Pages(), Qt::Key_End);
  EXPECT_EQ(Pages().CurrentPage(), count - 1);
}

TEST_F(PrintPreview, ZoomsByStepsTypedPercentagesAndTheFitsToTheView)
{
  // At first the whole page fits the view.
  const QSize view = Pages().viewport()->size();
  QRect page = Pages().PageRect(0);
  EXPECT_LE(page.height(), view.height());
  EXPECT_LE(page.width(), view.width());
  EXPECT_EQ(Window.cbZoom->currentText(), QStringLiteral("Whole Page"));
  // The controls follow the zoom the shown window fits (not the one of the window before it showed).
  EXPECT_GT(Pages().Zoom(), ThxPSPreviewPages::MinZoom);
  EXPECT_TRUE(Window.actZoomOut->isEnabled());

  const double whole = Pages().Zoom();
  Window.actZoomIn->trigger();
  EXPECT_NEAR(Pages().Zoom(), whole * 1.25, 1e-9);
  EXPECT_EQ(Window.cbZoom->currentText(), QStringLiteral("%1%").arg(std::lround(whole * 1.25)));
  EXPECT_GT(Pages().PageRect(0).height(), page.height());

  Window.cbZoom->lineEdit()->selectAll();
  QTest::keyClicks(Window.cbZoom->lineEdit(), QStringLiteral("200%"));
  QTest::keyClick(Window.cbZoom->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(Pages().Zoom(), 200);
  // 200 %: a Letter page of 816 x 1056 units is twice as many pixels.
  EXPECT_EQ(Pages().PageRect(0).size(), QSize(1632, 2112));
  const QImage shown = Shown();
  const QRect visible = Pages().PageRect(0).intersected(QRect(QPoint(), shown.size()));
  const QImage expected = PaintedPage(Link, 0, QSize(1632, 2112)).copy(visible.translated(-Pages().PageRect(0).topLeft()));
  EXPECT_EQ(DifferingPixels(shown, expected, visible.topLeft()), 0);

  Window.actPageWidth->trigger();
  EXPECT_EQ(Pages().PageRect(0).width(), view.width() - 2 * 16);
  for (int i = 0; i < 20; ++i) Window.actZoomOut->trigger();
  EXPECT_EQ(Pages().Zoom(), ThxPSPreviewPages::MinZoom);
  EXPECT_FALSE(Window.actZoomOut->isEnabled());
}

TEST_F(PrintPreview, LandscapeInPageSetupRepaginatesThePreview)
{
  const int portraitPages = Link.PageCount();
  Window.sePage->setValue(portraitPages);
  WorkNextModalDialog([](QWidget* AModal) {
    auto* setup = dynamic_cast<ThxPSPageSetupDialog*>(AModal);
    ASSERT_NE(setup, nullptr);
    setup->rbLandscape->setChecked(true);
    setup->accept();
  });
  Window.actPageSetup->trigger();
  EXPECT_EQ(Link.PrinterPage().Orientation, poLandscape);
  EXPECT_NE(Link.PageCount(), portraitPages);
  EXPECT_EQ(Pages().PageCount(), Link.PageCount());
  EXPECT_EQ(Window.lbPageCount->text(), QStringLiteral("of %1").arg(Link.PageCount()));
  EXPECT_LT(Pages().CurrentPage(), Link.PageCount());
  const QRect page = Pages().PageRect(0);
  EXPECT_GT(page.width(), page.height());
  Window.actFirstPage->trigger();
  const QImage shown = Shown();
  EXPECT_EQ(DifferingPixels(shown, PaintedPage(Link, 0, Pages().PageRect(0).size()), Pages().PageRect(0).topLeft()), 0);
}

TEST_F(PrintPreview, PageSetupShowsTheScalingAndThePageOrderChosen)
{
  // Each of the four ways: the scaling's choice and the page order's, both shown, and kept by OK.
  for (const TdxScaleMode mode : {smAdjust, smFit})
    for (const TdxPageOrder order : {poOverThenDown, poDownThenOver}) {
      SCOPED_TRACE(int(mode) * 10 + int(order));
      Link.PrinterPage().ScaleMode = mode;
      Link.PrinterPage().PageOrder = order;
      WorkNextModalDialog([mode, order](QWidget* AModal) {
        auto* setup = dynamic_cast<ThxPSPageSetupDialog*>(AModal);
        ASSERT_NE(setup, nullptr);
        EXPECT_EQ(setup->rbAdjust->isChecked(), mode == smAdjust);
        EXPECT_EQ(setup->rbFit->isChecked(), mode == smFit);
        EXPECT_EQ(setup->rbOverThenDown->isChecked(), order == poOverThenDown);
        EXPECT_EQ(setup->rbDownThenOver->isChecked(), order == poDownThenOver);
        setup->accept();
      });
      Window.actPageSetup->trigger();
      EXPECT_EQ(Link.PrinterPage().ScaleMode, mode);
      EXPECT_EQ(Link.PrinterPage().PageOrder, order);
    }
}

TEST_F(PrintPreview, PrintWithoutAPrinterAndExportToPDFFromTheToolbar)
{
  // A short report: the export writes every page.
  Link.Rows = 100;
  Link.RebuildReport();
  Window.UpdatePages();
  ThxScriptedUserPrompts prompts;
  Dialogs.PrinterInstalled = [] { return false; };
  Window.actPrint->trigger();
  ASSERT_EQ(prompts.Errors.size(), 1);
  EXPECT_TRUE(prompts.Errors[0].startsWith(QStringLiteral("No printer is installed."))) << prompts.Errors[0].toStdString();
  // The designer is not offered for a link without one.
  EXPECT_FALSE(Window.actDesign->isEnabled());

  QTemporaryDir dir;
  const QString fileName = dir.filePath(QStringLiteral("preview.pdf"));
  prompts.FileNames.push_back(fileName);
  ThxPSPDFExportDialogForm::OnShowModal() = [](QDialog* ADialog) {
    QTimer::singleShot(0, ADialog, [ADialog] { ADialog->accept(); });
  };
  ASSERT_TRUE(Window.actExportToPDF->isEnabled());
  Window.actExportToPDF->trigger();
  ThxPSPDFExportDialogForm::OnShowModal() = nullptr;
  EXPECT_EQ(prompts.Errors.size(), 1) << prompts.Errors.join(QStringLiteral("; ")).toStdString();
  EXPECT_EQ(prompts.LastDefaultSuffix, QStringLiteral("pdf"));
  ASSERT_TRUE(QFile::exists(fileName));
  const std::optional<QString> info = PdfInfoOf(fileName);
  if (!info) HX_SKIP_MISSING("pdfinfo is not installed");
  const QString& output = *info;
  EXPECT_TRUE(output.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(Link.PageCount()))))
      << output.toStdString();
}

TEST(PrintingDialogs, PrintWithoutAPrinterSaysSo)
{
  TGridLink link;
  ThxPSPrintingDialogs dialogs;
  dialogs.PrinterInstalled = [] { return false; };
  try {
    dialogs.Print(link, true);
    FAIL() << "printing without a printer succeeded";
  } catch (const EhxException& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("No printer is installed")));
  }
}

TEST(PrintingDialogs, PrintThroughQPrinterGivesTheReportsPages)
{
  TGridLink link;
  link.RebuildReport();
  QTemporaryDir dir;
  const QString fileName = dir.filePath(QStringLiteral("printed.pdf"));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(fileName);
  ThxPSPrintingDialogs dialogs;
  dialogs.PrinterInstalled = [] { return true; };
  dialogs.TargetPrinter = &printer;
  EXPECT_TRUE(dialogs.Print(link, false));
  ASSERT_TRUE(QFile::exists(fileName));
  const std::optional<QString> info = PdfInfoOf(fileName);
  if (!info) HX_SKIP_MISSING("pdfinfo is not installed");
  const QString& output = *info;
  EXPECT_TRUE(output.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(link.PageCount()))))
      << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("612 x 792 pts"))) << output.toStdString();
}

}  // namespace
