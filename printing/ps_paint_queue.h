// Painting pages on a thread of their own. A print engine (PDF) spends about half of a long job
// writing and compressing what it is given; the pages are built and laid out on the calling thread
// meanwhile. The render canvas records a page's painting as steps, the queue hands the finished page
// to its thread, which plays it into the painter; pages are played whole and in their order, so the
// painter is given the very calls it would be given on one thread.
//
// The steps own what they paint (colours, rectangles, glyphs, paths, images, fonts, all copied);
// the painting thread resolves fonts into raw fonts of its own. The painter and its device are used
// by that thread alone from the queue's start to its end.
#pragma once

#include <QFont>
#include <QPaintDevice>
#include <QRawFont>
#include <QRect>
#include <QRegion>
#include <QTransform>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class QPagedPaintDevice;
class QPainter;

// What a canvas paints with: the painter, the state last given to it (a print engine writes its
// whole graphics state again on every change, so unchanged ones are not set again) and the raw fonts
// of the painting thread.
class ThxPSPainterTarget {
public:
  explicit ThxPSPainterTarget(QPainter& APainter) : FPainter(APainter) {}

  QPainter& Painter() { return FPainter; }
  // The transform and clip set when they differ from the last ones, and the canvas's hints.
  void ApplyState(const QTransform& ATransform, const QRegion& AClip, bool ASmoothing);
  // A new canvas starts: the state is given to the painter again at its first paint.
  void Restart() { FStateApplied = false; }
  // The glyphs of ADeviceFont (a font resolved for the device), made on this thread once.
  const QRawFont& RawFontOf(const QFont& ADeviceFont);

private:
  QPainter& FPainter;
  bool FStateApplied = false;
  QRegion FAppliedClip;
  QTransform FAppliedTransform;
  std::vector<std::pair<QFont, QRawFont>> FRawFonts;
};

// The device's answers a canvas needs while another thread paints on it, taken before it starts.
class ThxPSDeviceMetrics : public QPaintDevice {
public:
  explicit ThxPSDeviceMetrics(const QPaintDevice& ADevice);
  QPaintEngine* paintEngine() const override { return nullptr; }
  QRect Rect() const { return QRect(0, 0, FWidth, FHeight); }
  // The font the painter makes of AFont (QPainter::setFont, then font()).
  QFont DeviceFont(const QFont& AFont) const;

protected:
  int metric(PaintDeviceMetric AMetric) const override;

private:
  int FWidth = 0, FHeight = 0, FWidthMM = 0, FHeightMM = 0, FDpiX = 96, FDpiY = 96, FPhysicalDpiX = 96, FPhysicalDpiY = 96;
  int FDepth = 32;
  QFont FDefaultFont;
};

class ThxPSPaintQueue {
public:
  using TStep = std::function<void(ThxPSPainterTarget&)>;

  // APainter is active on ADevice; both are left to the queue's thread, which ends the painter (the
  // destructor too, when Finish is not reached).
  ThxPSPaintQueue(QPainter& APainter, QPagedPaintDevice& ADevice);
  // Waits for the pages handed over (after Finish, at once).
  ~ThxPSPaintQueue();

  const ThxPSDeviceMetrics& Metrics() const { return FMetrics; }

  void Add(TStep AStep) { FPage.push_back(std::move(AStep)); }
  // The steps added so far go to the thread as one page; waits while two pages are still unplayed,
  // so that the steps never hold more than a few pages.
  void EndPage();
  // The device starts a new page after what is handed over (recorded as a step of the next page).
  void NewPage();
  // False once the device refused a new page: what follows is not played.
  bool Succeeded() const;
  // Plays what is left, ends the painter and stops the thread; rethrows what a step threw, else
  // answers whether the painter ended well.
  bool Finish();

private:
  void Run();

  QPainter& FPainter;
  QPagedPaintDevice& FDevice;
  ThxPSDeviceMetrics FMetrics;
  std::vector<TStep> FPage;
  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<std::vector<TStep>> FPages;  // handed over, not yet played
  std::vector<std::vector<TStep>> FPlayed;  // played, to be let go on the caller's thread
  bool FDone = false;
  std::atomic<bool> FFailed{false};   // the device refused a new page
  std::atomic<bool> FStopped{false};  // a step threw (FError)
  std::exception_ptr FError;
  bool FEnded = false;
  std::thread FThread;  // last: it starts once everything above is made
};
