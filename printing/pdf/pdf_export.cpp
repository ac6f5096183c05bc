#include "printing/pdf/pdf_export.h"

#include "printing/pdf/pdf_export_options.h"
#include "printing/pdf/pdf_file.h"
#include "printing/pdf/pdf_render_canvas.h"
#include "printing/pdf/pdf_texts.h"
#include "printing/ps_texts.h"

#include "platform/core/crypto.h"
#include "platform/core/hx_exception.h"

#include "platform/core/mul_div.h"
#include "platform/core/streams.h"

#include "printing/pdf/pdf_page_content.h"

#include <QDir>
#include <QLocale>
#include <QThread>
#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// Deflates the contents of finished pages on worker threads, in the order given.
class TPageDeflater {
public:
  explicit TPageDeflater(bool AEnabled)
  {
    if (!AEnabled) return;
    const unsigned count = unsigned(std::clamp(QThread::idealThreadCount(), 2, 9)) - 1;
    for (unsigned i = 0; i < count; ++i) FWorkers.emplace_back([this] { Run(); });
  }
  ~TPageDeflater() { Join(); }
  TPageDeflater(const TPageDeflater&) = delete;
  TPageDeflater& operator=(const TPageDeflater&) = delete;

  // Nothing may be drawn on AContent after.
  void Add(ThxPSPDFPageContent* AContent)
  {
    if (FWorkers.empty()) return;
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FQueue.push_back(AContent);
    }
    FWake.notify_all();
  }
  // Waits until AContent is deflated (at once when nothing deflates); a failure is thrown here.
  void WaitFor(ThxPSPDFPageContent* AContent)
  {
    if (FWorkers.empty()) return;
    std::unique_lock<std::mutex> lock(FMutex);
    FWake.wait(lock, [&] { return FError || FDeflated.count(AContent) > 0; });
    FDeflated.erase(AContent);
    if (FError) std::rethrow_exception(std::exchange(FError, nullptr));
  }
  // Waits for every content handed over; a failure of one is thrown here.
  void Finish()
  {
    Join();
    if (FError) std::rethrow_exception(std::exchange(FError, nullptr));
  }

private:
  void Join()
  {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FDone = true;
    }
    FWake.notify_all();
    for (std::thread& worker : FWorkers) worker.join();
    FWorkers.clear();
  }
  void Run()
  {
    for (;;) {
      ThxPSPDFPageContent* content = nullptr;
      {
        std::unique_lock<std::mutex> lock(FMutex);
        FWake.wait(lock, [this] { return FDone || !FQueue.empty(); });
        if (FQueue.empty()) return;
        content = FQueue.front();
        FQueue.pop_front();
      }
      try {
        content->Deflate();
        std::lock_guard<std::mutex> lock(FMutex);
        FDeflated.insert(content);
      } catch (...) {
        std::lock_guard<std::mutex> lock(FMutex);
        if (!FError) FError = std::current_exception();
      }
      FWake.notify_all();
    }
  }

  std::vector<std::thread> FWorkers;
  std::deque<ThxPSPDFPageContent*> FQueue;
  std::unordered_set<ThxPSPDFPageContent*> FDeflated;
  std::mutex FMutex;
  std::condition_variable FWake;
  bool FDone = false;
  std::exception_ptr FError;
};

}  // namespace

namespace {

// The pages of the link written to AStream as they are made: each page is drawn, deflated on the
// other cores while the next ones are drawn (a compressed file), written and let go, so that memory
// holds a few pages whatever the document's size. A lack of memory is told as such.
void ExportToStream(TBasehxReportLink& ALink, hxStream& AStream, const ThxPSPDFExportOptions& AOptions, int* ASkippedMetaFileRecords)
{
  ALink.CheckRebuildReport();
  // A build that was stopped exports nothing.
  if (ALink.AbortBuilding && !ALink.ReportCells()) throw EhxAbort();
  std::vector<int> pages;
  if (!AOptions.Pages)
    for (int i = 1; i <= ALink.PageCount(); ++i) pages.push_back(i);
  else
    for (int page : *AOptions.Pages)
      if (page >= 1 && page <= ALink.PageCount()) pages.push_back(page);
  if (pages.empty()) throw EhxPSPDFException(QStringLiteral("There are no pages to export."));
  try {
    ThxPSPDFFile file;
    file.CompressStreams = AOptions.CompressStreams;
    file.UseJPEGCompression = AOptions.UseJPEGCompression;
    file.SetJPEGQuality(AOptions.JPEGQuality);
    file.EmbedFonts = AOptions.EmbedFonts;
    file.UseCIDFonts = AOptions.UseCIDFonts;
    file.SetSecurityOptions(AOptions.Security);
    file.SetSignatureOptions(AOptions.Signature);
    ThxPSPDFDocumentInfo& info = file.DocumentInfo();
    info.Title = AOptions.Title.isEmpty() ? ALink.ReportTitle.Text : AOptions.Title;
    info.Author = AOptions.Author;
    info.Subject = AOptions.Subject;
    info.Keywords = AOptions.Keywords;
    info.Creator = AOptions.Creator;
    info.Producer = QStringLiteral("ZuvirarAzazedIvivu Printing System");
    info.Created = ALink.ReportCreated().isValid() ? ALink.ReportCreated() : QDateTime::currentDateTime();
    const ThxPSRenderInfo& render = ALink.RenderInfo();
    int skipped = 0;
    file.BeginSave(AStream);
    TPageDeflater deflater(file.CompressStreams);
    // The pages drawn and not yet written, oldest first; a few wait while the others deflate.
    std::deque<ThxPSPDFPage*> waiting;
    const size_t ahead = size_t(std::clamp(QThread::idealThreadCount(), 2, 9)) + 1;
    auto writeOldest = [&] {
      ThxPSPDFPage* page = waiting.front();
      deflater.WaitFor(&page->Content());
      waiting.pop_front();
      file.WritePage(*page, true);
    };
    int done = 0;
    for (int number : pages) {
      if (ALink.OnPageProgress) ALink.OnPageProgress(++done, int(pages.size()));
      ThxPSPDFPage* page = file.AddPage();
      page->PageWidth = MulDiv(render.PageSize.X, render.PointsPerInch, render.UnitsPerInch);
      page->PageHeight = MulDiv(render.PageSize.Y, render.PointsPerInch, render.UnitsPerInch);
      {
        ThxPSPDFReportRenderCanvas canvas(file, *page);
        ALink.Renderer().RenderPageEx(canvas, number - 1, TRect(0, 0, page->PageWidth, page->PageHeight));
        skipped += canvas.SkippedMetaFileRecords();
      }
      deflater.Add(&page->Content());
      waiting.push_back(page);
      while (waiting.size() > ahead) writeOldest();
    }
    while (!waiting.empty()) writeOldest();
    deflater.Finish();
    file.EndSave();
    if (ASkippedMetaFileRecords) *ASkippedMetaFileRecords = skipped;
  } catch (const std::bad_alloc&) {
    throw EhxPSPDFException(
      QStringLiteral("not enough memory to export %1 pages").arg(QLocale(QLocale::English).toString(qlonglong(pages.size()))));
  }
}

}  // namespace

QByteArray hxPSPDFExportToBytes(TBasehxReportLink& ALink, const ThxPSPDFExportOptions& AOptions, int* ASkippedMetaFileRecords)
{
  hxMemoryStream stream;
  ExportToStream(ALink, stream, AOptions, ASkippedMetaFileRecords);
  return stream.Data();
}

void hxPSPDFExportToFile(TBasehxReportLink& ALink, const QString& AFileName, const ThxPSPDFExportOptions& AOptions)
{
  int skipped = 0;
  {
    // Written into a temporary file that takes the target's place once it is whole; a signed
    // document is made in memory first (the signature reads the whole file back).
    hxBufferedFileStream stream(AFileName, hxfmCreate);
    if (AOptions.Signature.Enabled) {
      const QByteArray data = hxPSPDFExportToBytes(ALink, AOptions, &skipped);
      stream.WriteBuffer(data.constData(), data.size());
    } else {
      ExportToStream(ALink, stream, AOptions, &skipped);
    }
    stream.Commit();
  }
  hxPSReportSkippedMetaFileRecords(skipped);
  if (AOptions.OpenAfterExport && hxPSOpenExportedDocumentProc()) hxPSOpenExportedDocumentProc()(AFileName);
}

ThxPSOpenDocumentProc& hxPSOpenExportedDocumentProc()
{
  static ThxPSOpenDocumentProc proc;
  return proc;
}

ThxPSPDFExportOptions hxPSPDFExportOptionsOf(const TBasehxReportLink& ALink)
{
  const auto* options = dynamic_cast<const ThxPSPDFReportExportOptions*>(ALink.PDFExportOptions());
  if (options) return hxPSPDFExportOptionsOf(*options, &ALink);
  ThxPSPDFReportExportOptions defaults;
  return hxPSPDFExportOptionsOf(defaults, &ALink);
}

ThxPSPDFExportOptions hxPSPDFExportOptionsOf(const ThxPSPDFReportExportOptions& AOptions, const TBasehxReportLink* ALink)
{
  ThxPSPDFExportOptions result;
  ThxPSPDFReportExportOptions named;
  const ThxPSPDFReportExportOptions* options = &AOptions;
  if (ALink && AOptions.DocumentFileName.isEmpty() && !ALink->DocumentFileName.isEmpty()) {
    named.Assign(AOptions);
    named.DocumentFileName = ALink->DocumentFileName;
    options = &named;
  }
  result.CompressStreams = options->CompressStreams;
  result.UseJPEGCompression = options->UseJPEGCompression;
  result.JPEGQuality = options->JPEGQuality;
  result.OpenAfterExport = options->OpenDocumentAfterExport;
  result.EmbedFonts = options->EmbedFonts;
  result.UseCIDFonts = options->UseCIDFonts;
  result.Title = options->Title();
  result.Author = options->Author;
  result.Subject = options->Subject;
  result.Keywords = options->Keywords;
  result.Creator = options->Creator();
  result.Security = options->SecurityOptions;
  result.Signature = options->SignatureOptions;
  switch (options->PageRanges) {
  case prRange: result.Pages = options->PageRangeInfo.Pages(); break;
  case prSelection: result.Pages = std::vector<int>(); break;
  case prCurrent: result.Pages = std::vector<int>{ALink ? ALink->CurrentPage : 1}; break;
  default: break;
  }
  return result;
}

ThxPSPDFExportDialogProc& hxPSShowPDFExportDialogProc()
{
  static ThxPSPDFExportDialogProc proc;
  return proc;
}

bool ThxPSPDFReportExporter::ExportToPDF(TBasehxReportLink& ALink, const QString& AFileName, bool AShowDialog)
{
  if (!AShowDialog || !hxPSShowPDFExportDialogProc()) {
    hxPSPDFExportToFile(ALink, AFileName, hxPSPDFExportOptionsOf(ALink));
    return true;
  }
  ThxPSPDFReportExportOptions options;
  if (ALink.PDFExportOptions()) options.Assign(*ALink.PDFExportOptions());
  if (options.DocumentFileName.isEmpty()) options.DocumentFileName = ALink.DocumentFileName;
  struct TWipe {
    ThxPSPDFReportExportOptions& Options;
    ~TWipe()
    {
      hxWipe(Options.SecurityOptions.OwnerPassword);
      hxWipe(Options.SecurityOptions.UserPassword);
    }
  } wipe{options};
  if (!hxPSShowPDFExportDialogProc()(options, false)) return false;
  ThxPSPDFExportOptions chosen = hxPSPDFExportOptionsOf(options, &ALink);
  hxPSPDFExportToFile(ALink, AFileName, chosen);
  hxWipe(chosen.Security.OwnerPassword);
  hxWipe(chosen.Security.UserPassword);
  return true;
}

bool hxPSPDFExportWithSaveDialog(TBasehxReportLink& ALink, const ThxPSSaveFileNameProc& AGetFileName)
{
  // The dialog works on the link's own settings: they keep what the user chose.
  if (!dynamic_cast<ThxPSPDFReportExportOptions*>(ALink.PDFExportOptions()))
    ALink.SetPDFExportOptions(std::make_unique<ThxPSPDFReportExportOptions>());
  auto& options = static_cast<ThxPSPDFReportExportOptions&>(*ALink.PDFExportOptions());
  options.DocumentFileName = ALink.DocumentFileName;
  if (hxPSShowPDFExportDialogProc() && !hxPSShowPDFExportDialogProc()(options, false)) return false;
  QString fileName = AGetFileName ? AGetFileName(options.DefaultFileName().left(260)) : QString();
  if (fileName.isEmpty()) return false;
  const QFileInfo chosen(fileName);
  if (chosen.suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
    fileName = chosen.dir().filePath(chosen.completeBaseName() + QStringLiteral(".pdf"));
  ThxPSPDFExportOptions settings = hxPSPDFExportOptionsOf(options, &ALink);
  hxPSPDFExportToFile(ALink, fileName, settings);
  hxWipe(settings.Security.OwnerPassword);
  hxWipe(settings.Security.UserPassword);
  return true;
}

bool ThxPSPDFReportExporter::ExportWithSaveDialog(TBasehxReportLink& ALink, const std::function<QString(const QString&)>& AGetFileName)
{
  return hxPSPDFExportWithSaveDialog(ALink, AGetFileName);
}

namespace {
ThxPSPDFReportExporter GExporter;
}

void RegisterPDFExport()
{
  hxResourceStringsRepository().RegisterProduct(QString::fromLatin1(PrintingSystemProductName), &hxAddPDFExportTexts);
  hxSetPSPDFExporter(&GExporter);
}

void UnregisterPDFExport()
{
  if (hxPSPDFExporter() == &GExporter) hxSetPSPDFExporter(nullptr);
  hxResourceStringsRepository().UnRegisterProduct(QString::fromLatin1(PrintingSystemProductName), &hxAddPDFExportTexts);
}
