/*
 * Paints pages on a thread of its own while the caller prepares the next ones. EndPage hands over
 * the collected steps, Run plays them in order through a ThxPSPainterTarget, and played pages
 * travel back in FPlayed. FLock guards the two page queues, and FChanged wakes either side. From
 * construction until Finish has joined the thread, the painter is used by that thread.
 */
#include "printing/ps_paint_queue.h"

#include <QPagedPaintDevice>
#include <QPainter>

#include <climits>

// --- ThxPSPainterTarget

void ThxPSPainterTarget::ApplyState(const QTransform& ATransform, const QRegion& AClip, bool ASmoothing)
{
  if (!FStateApplied || ATransform != FAppliedTransform || AClip != FAppliedClip) {
    // The clip is in device coordinates, and setClipRegion would map it through a transform still
    // in force, so the reset comes first.
    FPainter.resetTransform();
    FPainter.setClipRegion(AClip);
    FPainter.setTransform(ATransform);
    FStateApplied = true;
    FAppliedClip = AClip;
    FAppliedTransform = ATransform;
  }
  FPainter.setRenderHint(QPainter::Antialiasing, false);
  FPainter.setRenderHint(QPainter::SmoothPixmapTransform, ASmoothing);
  FPainter.setRenderHint(QPainter::TextAntialiasing, true);
  FPainter.setPen(Qt::NoPen);
}

// At 64 entries the one added first is dropped, however recently it was used. Use the returned
// reference before the next call, since changing the list may move its entries.
const QRawFont& ThxPSPainterTarget::RawFontOf(const QFont& ADeviceFont)
{
  // The latest first: most texts of a page share a few fonts.
  for (auto it = FRawFonts.rbegin(); it != FRawFonts.rend(); ++it)
    if (it->first == ADeviceFont) return it->second;
  if (FRawFonts.size() >= 64) FRawFonts.erase(FRawFonts.begin());
  FRawFonts.emplace_back(ADeviceFont, QRawFont::fromFont(ADeviceFont));
  return FRawFonts.back().second;
}

// --- ThxPSDeviceMetrics

ThxPSDeviceMetrics::ThxPSDeviceMetrics(const QPaintDevice& ADevice)
    : FWidth(ADevice.width()),
      FHeight(ADevice.height()),
      FWidthMM(ADevice.widthMM()),
      FHeightMM(ADevice.heightMM()),
      FDpiX(ADevice.logicalDpiX()),
      FDpiY(ADevice.logicalDpiY()),
      FPhysicalDpiX(ADevice.physicalDpiX()),
      FPhysicalDpiY(ADevice.physicalDpiY()),
      FDepth(ADevice.depth())
{
  // Set in the body because QFont asks this device for its resolution through metric(), which
  // needs the fields filled.
  FDefaultFont = QFont(QFont(), this);
}

int ThxPSDeviceMetrics::metric(PaintDeviceMetric AMetric) const
{
  switch (AMetric) {
    case PdmWidth: return FWidth;
    case PdmHeight: return FHeight;
    case PdmWidthMM: return FWidthMM;
    case PdmHeightMM: return FHeightMM;
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return FDepth;
    case PdmDpiX: return FDpiX;
    case PdmDpiY: return FDpiY;
    case PdmPhysicalDpiX: return FPhysicalDpiX;
    case PdmPhysicalDpiY: return FPhysicalDpiY;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    default: return 0;
  }
}

QFont ThxPSDeviceMetrics::DeviceFont(const QFont& AFont) const { return QFont(AFont.resolve(FDefaultFont), this); }

// --- ThxPSPaintQueue

ThxPSPaintQueue::ThxPSPaintQueue(QPainter& APainter, QPagedPaintDevice& ADevice)
    : FPainter(APainter), FDevice(ADevice), FMetrics(ADevice)
{
  FThread = std::thread([this] { Run(); });  // std::system_error when no thread is to be had
}

ThxPSPaintQueue::~ThxPSPaintQueue()
{
  // After Finish there is nothing to join. Otherwise the pages already queued are still played,
  // while steps not yet passed on by EndPage are dropped.
  if (!FThread.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(FLock);
    FDone = true;
  }
  FChanged.notify_all();
  FThread.join();
}

void ThxPSPaintQueue::Run()
{
  ThxPSPainterTarget target(FPainter);
  for (;;) {
    std::vector<TStep> page;
    {
      std::unique_lock<std::mutex> lock(FLock);
      FChanged.wait(lock, [this] { return FDone || !FPages.empty(); });
      // Leaving only on an empty queue lets pages queued before FDone still be played.
      if (FPages.empty()) break;
      page = std::move(FPages.front());
      FPages.pop_front();
    }
    FChanged.notify_all();
    // After a refused page or a failed step nothing more is painted; the pages are still taken.
    try {
      for (TStep& step : page) {
        if (FFailed || FStopped) break;
        step(target);
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(FLock);
      FError = std::current_exception();
      FStopped = true;
    }
    // The caller's thread lets go of what the steps hold (it made it: freeing it there keeps the
    // two threads off each other's heap).
    std::lock_guard<std::mutex> lock(FLock);
    FPlayed.push_back(std::move(page));
  }
  // The engine ends here too: the fonts it embeds at the end are this thread's.
  FEnded = FPainter.isActive() ? FPainter.end() : true;
}

void ThxPSPaintQueue::EndPage()
{
  std::vector<std::vector<TStep>> played;
  std::unique_lock<std::mutex> lock(FLock);
  // At most two pages wait while a third is played, which bounds the memory held by steps.
  FChanged.wait(lock, [this] { return FPages.size() < 2; });
  FPages.push_back(std::move(FPage));
  FPage.clear();
  played.swap(FPlayed);
  // Unlocking first means the played steps are freed at the end of the method without holding up
  // the painting thread.
  lock.unlock();
  FChanged.notify_all();
}

void ThxPSPaintQueue::NewPage()
{
  Add([this](ThxPSPainterTarget&) {
    if (!FDevice.newPage()) FFailed = true;
  });
}

// Tells only whether a page has been refused so far; pages still queued may change it, and an
// exception from a step comes out of Finish.
bool ThxPSPaintQueue::Succeeded() const { return !FFailed; }

bool ThxPSPaintQueue::Finish()
{
  // The last page has to be queued before FDone is set, or the thread could end without playing
  // it.
  if (!FPage.empty()) EndPage();
  if (FThread.joinable()) {
    {
      std::lock_guard<std::mutex> lock(FLock);
      FDone = true;
    }
    FChanged.notify_all();
    FThread.join();
  }
  if (FError) std::rethrow_exception(std::exchange(FError, nullptr));
  return FEnded;
}
