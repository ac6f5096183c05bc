#include "printing/ps_component_printer.h"

#include "printing/ps_paint_queue.h"
#include "printing/ps_render_canvas.h"
#include "printing/ps_texts.h"

#include "platform/core/hx_exception.h"
#include "platform/core/streams.h"

#include <QFile>
#include <QHash>
#include <QPageLayout>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <memory>
#include <system_error>

namespace {

IhxPSPrintingDialogs* GDialogs = nullptr;
IhxPSPDFExporter* GExporter = nullptr;

QHash<QString, TCustomhxComponentPrinter::TLinkFactory>& LinkClasses()
{
  static QHash<QString, TCustomhxComponentPrinter::TLinkFactory> classes;
  return classes;
}

const QByteArray Signature("HXPS", 4);

bool IsValidFileName(const QString& AFileName)
{
  if (AFileName.trimmed().isEmpty()) return false;
  for (QChar c : AFileName)
    if (QStringView(u"<>\"[]|").contains(c)) return false;
  return true;
}

}  // namespace

void hxSetPSPrintingDialogs(IhxPSPrintingDialogs* ADialogs) { GDialogs = ADialogs; }
IhxPSPrintingDialogs* hxPSPrintingDialogs() { return GDialogs; }
void hxSetPSPDFExporter(IhxPSPDFExporter* AExporter) { GExporter = AExporter; }
IhxPSPDFExporter* hxPSPDFExporter() { return GExporter; }

ThxPSShowWarningProc& hxPSShowWarningProc()
{
  static ThxPSShowWarningProc proc;
  return proc;
}

void hxPSReportSkippedMetaFileRecords(int ACount)
{
  if (ACount <= 0 || !hxPSShowWarningProc()) return;
  hxPSShowWarningProc()(hxFormatResString(shxDamagedPictureRecordsSkipped, {QString::number(ACount)}));
}

namespace {

bool GPrintOnThread = true;

}  // namespace

void hxSetPSPrintOnThread(bool AValue) { GPrintOnThread = AValue; }

void hxPSPrintPages(TBasehxReportLink& ALink, QPagedPaintDevice& ADevice, const std::vector<int>& APages)
{
  ALink.CheckRebuildReport();
  // A build that was stopped prints nothing.
  if (ALink.AbortBuilding && !ALink.ReportCells()) throw EhxAbort();
  const ThxPrinterPage& page = ALink.PrinterPage();
  const QPageLayout layout(page.QtPageSize(), page.Orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                           QMarginsF(0, 0, 0, 0));
  ADevice.setPageLayout(layout);
  std::vector<int> pages = APages;
  if (pages.empty())
    for (int i = 1; i <= ALink.PageCount(); ++i) pages.push_back(i);
  const int pageCount = int(std::count_if(pages.begin(), pages.end(), [&](int ANumber) { return ANumber >= 1 && ANumber <= ALink.PageCount(); }));
  int done = 0;
  const auto pageProgress = [&] {
    if (ALink.OnPageProgress) ALink.OnPageProgress(++done, pageCount);
  };
  QPainter painter;
  if (!painter.begin(&ADevice))
    throw EhxException(hxFormatResString(shxPrintingFailed, {QStringLiteral("the printer could not start")}));
  const QRect paint = layout.fullRectPixels(ADevice.logicalDpiX());
  // Resized images are smoothed as the link's printer asks (Image Anti-Aliasing).
  const TCustomhxComponentPrinter* printer = ALink.ComponentPrinter();
  const auto renderPage = [&](ThxPSReportRenderCanvas& ACanvas, int ANumber) {
    ACanvas.SetIsPrinterCanvas(true);
    if (printer) ACanvas.SetSmoothing(printer->ImageAntiAliasing);
    ALink.Renderer().RenderPageEx(ACanvas, ANumber - 1, TRect::FromSize(0, 0, paint.width(), paint.height()));
    return ACanvas.SkippedMetaFileRecords();
  };
  const auto failed = [](const char* AReason) {
    return EhxException(hxFormatResString(shxPrintingFailed, {QString::fromLatin1(AReason)}));
  };
  bool first = true;
  int skipped = 0;
  const QPaintEngine* engine = painter.paintEngine();
  std::unique_ptr<ThxPSPaintQueue> queue;  // it ends the painter on its thread
  if (GPrintOnThread && engine && engine->type() == QPaintEngine::Pdf) {
    try {
      queue = std::make_unique<ThxPSPaintQueue>(painter, ADevice);
    } catch (const std::system_error&) {
      // No thread to be had: the pages are painted here.
    }
  }
  if (queue) {
    for (int number : pages) {
      if (number < 1 || number > ALink.PageCount()) continue;
      if (!queue->Succeeded()) break;
      pageProgress();
      if (!first) queue->NewPage();
      first = false;
      {
        ThxPSReportRenderCanvas canvas(*queue);
        skipped += renderPage(canvas, number);
      }
      queue->EndPage();
    }
    const bool ended = queue->Finish();
    if (!queue->Succeeded()) throw failed("the printer refused a new page");
    if (!ended) throw failed("the printer did not finish the job");
  } else {
    for (int number : pages) {
      if (number < 1 || number > ALink.PageCount()) continue;
      pageProgress();
      if (!first && !ADevice.newPage()) {
        painter.end();
        throw failed("the printer refused a new page");
      }
      first = false;
      ThxPSReportRenderCanvas canvas(painter);
      skipped += renderPage(canvas, number);
    }
    if (!painter.end()) throw failed("the printer did not finish the job");
  }
  hxPSReportSkippedMetaFileRecords(skipped);
}

TCustomhxComponentPrinter::TCustomhxComponentPrinter() = default;
TCustomhxComponentPrinter::~TCustomhxComponentPrinter() = default;

void TCustomhxComponentPrinter::RegisterLinkClass(const QString& AClassName, TLinkFactory AFactory)
{
  LinkClasses().insert(AClassName, std::move(AFactory));
}

void TCustomhxComponentPrinter::UnregisterLinkClass(const QString& AClassName) { LinkClasses().remove(AClassName); }

namespace {

QHash<QString, TCustomhxComponentPrinter::TDesignerProc>& LinkDesigners()
{
  static QHash<QString, TCustomhxComponentPrinter::TDesignerProc> designers;
  return designers;
}

}  // namespace

void TCustomhxComponentPrinter::RegisterLinkDesigner(const QString& ALinkClassName, TDesignerProc AProc)
{
  LinkDesigners().insert(ALinkClassName, std::move(AProc));
}

void TCustomhxComponentPrinter::UnregisterLinkDesigner(const QString& ALinkClassName) { LinkDesigners().remove(ALinkClassName); }

TCustomhxComponentPrinter::TDesignerProc TCustomhxComponentPrinter::LinkDesigner(const QString& ALinkClassName)
{
  return LinkDesigners().value(ALinkClassName);
}

bool TCustomhxComponentPrinter::IsLinkClassRegistered(const QString& AClassName)
{
  return LinkClasses().contains(AClassName);
}

TBasehxReportLink* TCustomhxComponentPrinter::AddLink(std::unique_ptr<TBasehxReportLink> ALink)
{
  ALink->FComponentPrinter = this;
  FLinks.push_back(std::move(ALink));
  return FLinks.back().get();
}

void TCustomhxComponentPrinter::DeleteLink(int AIndex)
{
  if (AIndex >= 0 && AIndex < LinkCount()) FLinks.erase(FLinks.begin() + AIndex);
}

TBasehxReportLink* TCustomhxComponentPrinter::GetReportLink(int AIndex) const
{
  return AIndex >= 0 && AIndex < LinkCount() ? FLinks[size_t(AIndex)].get() : nullptr;
}

TBasehxReportLink& TCustomhxComponentPrinter::LinkOrCurrent(TBasehxReportLink* ALink) const
{
  TBasehxReportLink* link = ALink ? ALink : CurrentLink();
  if (!link) throw EhxException(hxCoreLoadLocalizedResString(shxReportLinkNotAssigned));
  return *link;
}

bool TCustomhxComponentPrinter::Preview(bool AModal, TBasehxReportLink* ALink)
{
  TBasehxReportLink& link = LinkOrCurrent(ALink);
  if (!GDialogs) throw EhxException(hxCoreLoadLocalizedResString(shxPreviewNotAvailable));
  link.CheckRebuildReport();
  return GDialogs->Preview(link, AModal);
}

bool TCustomhxComponentPrinter::Print(bool AShowDialog, TBasehxReportLink* ALink)
{
  TBasehxReportLink& link = LinkOrCurrent(ALink);
  if (!GDialogs) throw EhxException(hxCoreLoadLocalizedResString(shxNoPrinterInstalled));
  link.CheckRebuildReport();
  const bool printed = GDialogs->Print(link, AShowDialog);
  if (printed) link.AfterPrinting();
  return printed;
}

bool TCustomhxComponentPrinter::PageSetup(TBasehxReportLink* ALink)
{
  TBasehxReportLink& link = LinkOrCurrent(ALink);
  if (!GDialogs) throw EhxException(hxCoreLoadLocalizedResString(shxPreviewNotAvailable));
  const bool changed = GDialogs->PageSetup(link);
  if (changed) link.Repaginate();
  return changed;
}

bool TCustomhxComponentPrinter::DesignReport(TBasehxReportLink* ALink)
{
  TBasehxReportLink& link = LinkOrCurrent(ALink);
  if (!GDialogs) throw EhxException(hxCoreLoadLocalizedResString(shxDesignerNotAvailable));
  return GDialogs->DesignReport(link);
}

bool TCustomhxComponentPrinter::ExportToPDF(const QString& AFileName, bool AShowDialog, TBasehxReportLink* ALink)
{
  TBasehxReportLink& link = LinkOrCurrent(ALink);
  if (!GExporter) throw EhxException(hxCoreLoadLocalizedResString(shxExportToPDFNotAvailable));
  bool allow = true;
  if (OnBeforeExportToPDF) OnBeforeExportToPDF(link, allow);
  if (!allow) return false;
  link.CheckRebuildReport();
  return GExporter->ExportToPDF(link, AFileName, AShowDialog);
}

QByteArray TCustomhxComponentPrinter::SaveToBytes() const
{
  ThxPSSettingsWriter writer;
  writer.WriteInt32(Version);
  writer.WriteInt32(LinkCount());
  for (const auto& link : FLinks) {
    writer.WriteString(link->ClassName());
    ThxPSPropertyWriter properties;
    link->WriteProperties(properties);
    writer.WriteBlock(properties);
  }
  ThxPSPropertyWriter own;
  own.Add(QStringLiteral("CurrentLink"), FCurrentLinkIndex);
  own.Add(QStringLiteral("ImageAntiAliasing"), ImageAntiAliasing);
  writer.WriteBlock(own);
  return Signature + writer.Data();
}

void TCustomhxComponentPrinter::LoadFromBytes(const QByteArray& AData, const QString& AFileName)
{
  if (!AData.startsWith(Signature))
    throw EhxStreamError(hxFormatResString(shxSettingsFileForeign, {AFileName}));
  try {
    ThxPSSettingsReader reader(AData.mid(Signature.size()));
    if (reader.ReadInt32() != Version) return;
    const qint32 count = reader.ReadInt32();
    if (count < 0 || count > 1000) throw EhxStreamError(QStringLiteral("bad link count"));
    // Everything is read into new links first; the printer changes only when all of it is sound.
    std::vector<std::unique_ptr<TBasehxReportLink>> links;
    for (qint32 i = 0; i < count; ++i) {
      const QString className = reader.ReadString();
      const ThxPSPropertyReader properties = reader.ReadBlock();
      auto it = LinkClasses().constFind(className);
      if (it == LinkClasses().constEnd()) throw EhxStreamError(QStringLiteral("unknown link class %1").arg(className));
      std::unique_ptr<TBasehxReportLink> link = (*it)();
      link->ReadProperties(properties);
      links.push_back(std::move(link));
    }
    const ThxPSPropertyReader own = reader.ReadBlock();
    if (!reader.AtEnd()) throw EhxStreamError(QStringLiteral("data after the end"));
    int current = FCurrentLinkIndex;
    own.ReadInRange(QStringLiteral("CurrentLink"), current, 0, std::max(0, count - 1));
    bool antiAliasing = ImageAntiAliasing;
    own.Read(QStringLiteral("ImageAntiAliasing"), antiAliasing);
    // Bind the new links to the components of the old ones by component name.
    for (auto& link : links) {
      for (const auto& old : FLinks)
        if (old->ComponentName() == link->ComponentName() && old->Component()) {
          link->SetComponent(old->Component(), old->ComponentName());
          break;
        }
      link->FComponentPrinter = this;
    }
    FLinks = std::move(links);
    FCurrentLinkIndex = current;
    ImageAntiAliasing = antiAliasing;
  } catch (const EhxStreamError&) {
    throw EhxStreamError(hxFormatResString(shxSettingsFileDamaged, {AFileName}));
  }
}

void TCustomhxComponentPrinter::SaveToFile(const QString& AFileName) const
{
  if (!IsValidFileName(AFileName)) return;
  const QByteArray data = SaveToBytes();
  {
    hxBufferedFileStream stream(AFileName, hxfmCreate);
    stream.WriteBuffer(data.constData(), data.size());
    stream.Commit();
  }
  QFile::setPermissions(AFileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TCustomhxComponentPrinter::LoadFromFile(const QString& AFileName)
{
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EhxStreamError(hxFormatResString(shxSettingsFileDamaged, {AFileName}));
  if (file.size() > 64 * 1024 * 1024) throw EhxStreamError(hxFormatResString(shxSettingsFileDamaged, {AFileName}));
  LoadFromBytes(file.readAll(), AFileName);
}
