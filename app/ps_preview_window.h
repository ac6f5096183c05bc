// The print preview: a scrolled column of the report's pages that paints a page only when it comes
// into view (the page count and size come from the pagination, so a report of thousands of pages
// shows its first page as soon as that page is painted), keeps a few painted pages for scrolling back,
// zooms (a percentage, the whole page, the page width) and moves between pages. The window around
// it brings Print, Page Setup, Design, Export to PDF and the page navigation; its commands show
// their errors and never let an exception reach Qt's event loop.
#pragma once

#include <QAbstractScrollArea>
#include <QDialog>
#include <QImage>
#include <QString>

#include <functional>
#include <unordered_map>

class QAction;
class QComboBox;
class QLabel;
class QSpinBox;
class QToolBar;
class TBasehxReportLink;
class ThxPSPrintingDialogs;

enum ThxPSPreviewZoomMode { pzmPercent, pzmWholePage, pzmPageWidth };

class ThxPSPreviewPages : public QAbstractScrollArea {
public:
  explicit ThxPSPreviewPages(QWidget* AParent = nullptr);

  // The link whose pages show (not owned; its report must be built). Reads the page count again.
  void SetLink(TBasehxReportLink* ALink);
  // After a new pagination: the page count and size are read again, painted pages are dropped.
  void UpdatePages();

  int PageCount() const { return FPageCount; }
  // The page at the top of the view (0-based).
  int CurrentPage() const { return FCurrentPage; }
  void SetCurrentPage(int APage);

  // Percent of the page's real size at 96 pixels per inch.
  double Zoom() const { return FZoom; }
  void SetZoom(double APercent);
  ThxPSPreviewZoomMode ZoomMode() const { return FZoomMode; }
  // The whole page or the page width in the view; kept when the view is resized.
  void SetZoomMode(ThxPSPreviewZoomMode AMode);
  void ZoomIn();
  void ZoomOut();
  static constexpr double MinZoom = 10, MaxZoom = 500;

  // Where page APage lies in the viewport (pixels).
  QRect PageRect(int APage) const;
  // How many pages were painted since the last UpdatePages (a page painted again after it was let go
  // counts again).
  int PaintedPageCount() const { return FPaintedPageCount; }
  // Whether resized images are smoothed on the pages.
  bool Smoothing = true;

  // Runs when the current page, the zoom or the page count changes.
  std::function<void()> OnChanged;

protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;
  void scrollContentsBy(int ADx, int ADy) override;
  void wheelEvent(QWheelEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;

private:
  QSize PageSize() const;  // pixels at the zoom
  int PageStride() const { return PageSize().height() + Gap; }
  void UpdateScrollBars();
  bool ApplyZoomMode();  // true when the zoom changed
  bool ChangeZoom(double APercent);
  void Changed();
  const QImage& PaintedPage(int APage);
  void LetPagesGo(int AFirstVisible, int ALastVisible);

  static constexpr int Gap = 16;
  TBasehxReportLink* FLink = nullptr;
  int FPageCount = 0;
  QSize FPageUnits;
  double FZoom = 100;
  ThxPSPreviewZoomMode FZoomMode = pzmWholePage;
  int FCurrentPage = 0;
  bool FScrollingToPage = false;
  int FPaintedPageCount = 0;
  struct TPaintedPage {
    QImage Image;
    quint64 LastUse = 0;
  };
  std::unordered_map<int, TPaintedPage> FPainted;
  quint64 FUseClock = 0;
};

class ThxPSPreviewWindow : public QDialog {
public:
  ThxPSPreviewWindow(TBasehxReportLink& ALink, ThxPSPrintingDialogs& ADialogs, QWidget* AParent = nullptr);
  ~ThxPSPreviewWindow() override;

  ThxPSPreviewPages* Pages() const { return FPages; }
  // Reads the link's pages again (after a page setup).
  void UpdatePages();

  QAction* actPrint = nullptr;
  QAction* actPageSetup = nullptr;
  QAction* actDesign = nullptr;
  QAction* actExportToPDF = nullptr;
  QAction* actZoomIn = nullptr;
  QAction* actZoomOut = nullptr;
  QAction* actWholePage = nullptr;
  QAction* actPageWidth = nullptr;
  QAction* actFirstPage = nullptr;
  QAction* actPreviousPage = nullptr;
  QAction* actNextPage = nullptr;
  QAction* actLastPage = nullptr;
  QAction* actClose = nullptr;
  QComboBox* cbZoom = nullptr;
  QSpinBox* sePage = nullptr;
  QLabel* lbPageCount = nullptr;

private:
  void PageSetup();
  void Print();
  void Design();
  void ExportToPDF();
  void UpdateControls();

  TBasehxReportLink& FLink;
  ThxPSPrintingDialogs& FDialogs;
  ThxPSPreviewPages* FPages = nullptr;
  bool FUpdatingControls = false;
};
