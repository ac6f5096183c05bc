// Prints the 1,000,000-cell XLSX benchmark workbook through the spreadsheet report link: the time to
// the first page (load excluded: the report is built, paginated and page 1 painted into an image),
// the time until the preview window shows its first page (offscreen), and the time to print every
// page to a file through Qt's PDF output, with the peak memory, next to LibreOffice converting the
// same workbook to PDF when `soffice` is installed.
//
//   print_sheet_bench [--qt-preview] [--keep-pdf FILE] [--no-peer] [DIR]
//       the workbook DIR/cells_1m.xlsx (default /tmp/xlsx_load_bench), written by
//       tools/make_xlsx_bench_files.py when missing; --qt-preview also times Qt's own preview widget
//       over the same pages (it paints every page before it shows one); --keep-pdf copies our PDF to
//       FILE (to compare the pages of two builds); --no-peer leaves LibreOffice out
#include "app/printing_dialogs.h"
#include "app/ps_preview_window.h"
#include "platform/core/hx_exception.h"
#include "printing/printing_units.h"
#include "printing/ps_component_printer.h"
#include "printing/spreadsheet/ps_spreadsheet_link.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/spreadsheet_units.h"

#include "bench/bench_measures.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
  bool qtPreview = false, peer = true;
  QString keptPdf;
  std::string dir = "/tmp/xlsx_load_bench";
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--qt-preview")
      qtPreview = true;
    else if (std::string(argv[i]) == "--no-peer")
      peer = false;
    else if (std::string(argv[i]) == "--keep-pdf" && i + 1 < argc)
      keptPdf = QString::fromLocal8Bit(argv[++i]);
    else
      dir = argv[i];
  }
  const std::string file = dir + "/cells_1m.xlsx";
  if (!QFile::exists(QString::fromStdString(file))) {
    const std::string command = "/usr/bin/python3 '" HX_BENCH_SOURCE_DIR "/tools/make_xlsx_bench_files.py' '" + dir + "'";
    if (std::system(command.c_str()) != 0) return 2;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  RegisterSpreadsheetUnits();
  RegisterPrintingUnits();
  QTemporaryDir out;
  try {
    auto spreadSheet = ThxCustomSpreadSheet::Create();
    auto start = std::chrono::steady_clock::now();
    spreadSheet->LoadFromFile(QString::fromStdString(file));
    const double load = Seconds(start);
    const long loadedKb = StatusKb("VmRSS");

    ThxSpreadSheetReportLnk link;
    link.SetSpreadSheet(spreadSheet.get(), QStringLiteral("bench"));
    start = std::chrono::steady_clock::now();
    link.RebuildReport();
    const double build = Seconds(start);
    const TPoint size = link.RenderInfo().PageSize;
    QImage page(size.X, size.Y, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
      QPainter painter(&page);
      ThxPSReportRenderCanvas canvas(painter);
      link.Renderer().RenderPageEx(canvas, 0, TRect(0, 0, size.X, size.Y));
    }
    const double firstPage = Seconds(start);
    const long firstPageKb = StatusKb("VmHWM");

    // The preview window as the program opens it: a fresh build, then the window with its first page.
    ThxPSPrintingDialogs dialogs;
    link.LinkModified(true);
    start = std::chrono::steady_clock::now();
    double previewPage = 0;
    int previewPainted = 0;
    {
      link.CheckRebuildReport();
      ThxPSPreviewWindow window(link, dialogs);
      window.resize(1000, 760);
      window.show();
      // Until the view has painted its first page on screen.
      while (window.Pages()->PaintedPageCount() == 0 && Seconds(start) < 60) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      previewPage = Seconds(start);
      previewPainted = window.Pages()->PaintedPageCount();
    }
    double qtPreviewPage = -1;
    if (qtPreview) {
      start = std::chrono::steady_clock::now();
      QPrinter printer;
      QPrintPreviewWidget widget(&printer);
      QObject::connect(&widget, &QPrintPreviewWidget::paintRequested, [&](QPrinter* APrinter) { hxPSPrintPages(link, *APrinter); });
      widget.resize(1000, 760);
      widget.show();
      widget.updatePreview();
      qtPreviewPage = Seconds(start);
    }

    start = std::chrono::steady_clock::now();
    const QString pdf = out.filePath(QStringLiteral("cells_1m.pdf"));
    {
      QPdfWriter writer(pdf);
      writer.setResolution(300);
      hxPSPrintPages(link, writer);
    }
    const double print = Seconds(start);
    if (!keptPdf.isEmpty()) {
      QFile::remove(keptPdf);
      QFile::copy(pdf, keptPdf);
    }
    std::printf("load %.2f s (%ld MiB resident)\n", load, loadedKb / 1024);
    std::printf("ours: first preview page %.2f s (build and paginate %.2f s, then paint page 1); %d pages printed to PDF in %.2f s (%lld KiB)\n",
                firstPage, build, link.PageCount(), print, (long long)(QFile(pdf).size() / 1024));
    std::printf("ours: preview window shows page 1 of %d in %.2f s (build, paginate, %d page(s) painted)\n", link.PageCount(),
                previewPage, previewPainted);
    if (qtPreviewPage >= 0) std::printf("Qt's preview widget over the same pages: first page shown in %.2f s\n", qtPreviewPage);
    std::printf("ours: peak memory %ld MiB (%ld MiB up to the first page)\n", StatusKb("VmHWM") / 1024, firstPageKb / 1024);
  } catch (const EhxException& e) {
    std::fprintf(stderr, "%s\n", e.Message().toLocal8Bit().constData());
    return 1;
  }

  const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (!peer) {
    std::printf("LibreOffice: left out\n");
  } else if (soffice.isEmpty()) {
    std::printf("LibreOffice: soffice is not installed, no comparison\n");
  } else {
    // A profile of its own, made before the timing: a LibreOffice already running under the user's
    // profile would take the conversion over and return at once.
    const std::string profile = "-env:UserInstallation=file://" + out.filePath(QStringLiteral("profile")).toStdString();
    const QString converted = out.filePath(QStringLiteral("libreoffice"));
    QDir().mkpath(converted);
    auto run = [&](bool AConvert, rusage& AUsage) {
      const pid_t child = fork();
      if (child == 0) {
        if (AConvert)
          execl(soffice.toLocal8Bit().constData(), "soffice", profile.c_str(), "--headless", "--convert-to", "pdf", "--outdir",
                converted.toLocal8Bit().constData(), file.c_str(), (char*)nullptr);
        else
          execl(soffice.toLocal8Bit().constData(), "soffice", profile.c_str(), "--headless", "--terminate_after_init", (char*)nullptr);
        _exit(127);
      }
      int status = 0;
      wait4(child, &status, 0, &AUsage);
      return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    rusage usage{};
    run(false, usage);
    const auto start = std::chrono::steady_clock::now();
    const bool done = run(true, usage) && QFile::exists(converted + QStringLiteral("/cells_1m.pdf"));
    std::printf("LibreOffice: %.2f s to PDF%s, peak memory %ld MiB\n", Seconds(start), done ? "" : " (failed)", usage.ru_maxrss / 1024);
  }
  UnregisterPrintingUnits();
  UnregisterSpreadsheetUnits();
  return 0;
}
