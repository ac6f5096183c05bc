#include "app/ps_preview_window.h"

#include "app/application.h"
#include "app/printing_dialogs.h"
#include "app/user_prompts.h"
#include "printing/ps_component_printer.h"
#include "printing/ps_report_link.h"
#include "printing/ps_texts.h"

#include "platform/core/hx_exception.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Painted pages kept beyond the visible ones, by bytes: a few pages at the usual zooms.
constexpr qint64 PreviewPageCacheBytes = 96ll * 1024 * 1024;
constexpr double PreviewZoomStep = 1.25;
const QColor PreviewBackground(0x80, 0x80, 0x80);
const QColor PreviewShadow(0x40, 0x40, 0x40);

int ClampToInt(qint64 AValue)
{
  return int(std::clamp<qint64>(AValue, 0, std::numeric_limits<int>::max()));
}

}  // namespace

// --- Pages

ThxPSPreviewPages::ThxPSPreviewPages(QWidget* AParent) : QAbstractScrollArea(AParent)
{
  viewport()->setAutoFillBackground(false);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  // Always there, so that fitting the page width never makes the bar come and go.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  verticalScrollBar()->setSingleStep(40);
  horizontalScrollBar()->setSingleStep(40);
}

void ThxPSPreviewPages::SetLink(TBasehxReportLink* ALink)
{
  FLink = ALink;
  UpdatePages();
}

void ThxPSPreviewPages::UpdatePages()
{
  FPainted.clear();
  FPaintedPageCount = 0;
  FPageCount = FLink ? FLink->PageCount() : 0;
  const TPoint size = FLink ? FLink->RenderInfo().PageSize : TPoint();
  FPageUnits = QSize(std::max(1, size.X), std::max(1, size.Y));
  FCurrentPage = std::clamp(FCurrentPage, 0, std::max(0, FPageCount - 1));
  ApplyZoomMode();
  UpdateScrollBars();
  SetCurrentPage(FCurrentPage);
  viewport()->update();
  Changed();
}

QSize ThxPSPreviewPages::PageSize() const
{
  const double scale = FZoom / 100.0;
  return QSize(std::max(1, int(std::lround(FPageUnits.width() * scale))), std::max(1, int(std::lround(FPageUnits.height() * scale))));
}

void ThxPSPreviewPages::UpdateScrollBars()
{
  const QSize page = PageSize();
  const QSize view = viewport()->size();
  const qint64 height = qint64(FPageCount) * PageStride() + Gap;
  const int width = page.width() + 2 * Gap;
  verticalScrollBar()->setRange(0, ClampToInt(height - view.height()));
  verticalScrollBar()->setPageStep(std::max(1, view.height()));
  horizontalScrollBar()->setRange(0, std::max(0, width - view.width()));
  horizontalScrollBar()->setPageStep(std::max(1, view.width()));
}

QRect ThxPSPreviewPages::PageRect(int APage) const
{
  const QSize page = PageSize();
  const int viewWidth = viewport()->width();
  const int x = page.width() + 2 * Gap <= viewWidth ? (viewWidth - page.width()) / 2 : Gap - horizontalScrollBar()->value();
  const qint64 y = Gap + qint64(APage) * PageStride() - verticalScrollBar()->value();
  return QRect(x, int(std::clamp<qint64>(y, std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2)), page.width(),
               page.height());
}

void ThxPSPreviewPages::SetCurrentPage(int APage)
{
  if (FPageCount <= 0) return;
  APage = std::clamp(APage, 0, FPageCount - 1);
  FScrollingToPage = true;
  verticalScrollBar()->setValue(ClampToInt(qint64(APage) * PageStride()));
  FScrollingToPage = false;
  const bool changed = FCurrentPage != APage;
  FCurrentPage = APage;
  if (changed) Changed();
}

void ThxPSPreviewPages::scrollContentsBy(int, int)
{
  viewport()->update();
  if (FScrollingToPage || FPageCount <= 0) return;
  // The page whose top is nearest the view's top.
  const int stride = PageStride();
  const int page = std::clamp(int((qint64(verticalScrollBar()->value()) + stride / 2) / stride), 0, FPageCount - 1);
  if (page != FCurrentPage) {
    FCurrentPage = page;
    Changed();
  }
}

bool ThxPSPreviewPages::ChangeZoom(double APercent)
{
  APercent = std::clamp(APercent, MinZoom, MaxZoom);
  if (std::abs(APercent - FZoom) < 1e-9) return false;
  FZoom = APercent;
  FPainted.clear();
  UpdateScrollBars();
  SetCurrentPage(FCurrentPage);
  viewport()->update();
  return true;
}

void ThxPSPreviewPages::SetZoom(double APercent)
{
  FZoomMode = pzmPercent;
  ChangeZoom(APercent);
  Changed();
}

void ThxPSPreviewPages::SetZoomMode(ThxPSPreviewZoomMode AMode)
{
  FZoomMode = AMode;
  ApplyZoomMode();
  Changed();
}

bool ThxPSPreviewPages::ApplyZoomMode()
{
  if (FZoomMode == pzmPercent) return false;
  const QSize view = viewport()->size();
  const double byWidth = 100.0 * std::max(1, view.width() - 2 * Gap) / FPageUnits.width();
  const double byHeight = 100.0 * std::max(1, view.height() - 2 * Gap) / FPageUnits.height();
  return ChangeZoom(FZoomMode == pzmPageWidth ? byWidth : std::min(byWidth, byHeight));
}

void ThxPSPreviewPages::ZoomIn() { SetZoom(FZoom * PreviewZoomStep); }

void ThxPSPreviewPages::ZoomOut() { SetZoom(FZoom / PreviewZoomStep); }

void ThxPSPreviewPages::Changed()
{
  if (OnChanged) OnChanged();
}

void ThxPSPreviewPages::resizeEvent(QResizeEvent* AEvent)
{
  QAbstractScrollArea::resizeEvent(AEvent);
  const int page = FCurrentPage;
  const bool zoomed = ApplyZoomMode();
  UpdateScrollBars();
  SetCurrentPage(page);
  if (zoomed) Changed();
}

void ThxPSPreviewPages::wheelEvent(QWheelEvent* AEvent)
{
  if (AEvent->modifiers() & Qt::ControlModifier) {
    if (AEvent->angleDelta().y() > 0)
      ZoomIn();
    else if (AEvent->angleDelta().y() < 0)
      ZoomOut();
    AEvent->accept();
    return;
  }
  QAbstractScrollArea::wheelEvent(AEvent);
}

void ThxPSPreviewPages::keyPressEvent(QKeyEvent* AEvent)
{
  switch (AEvent->key()) {
    case Qt::Key_Home: SetCurrentPage(0); break;
    case Qt::Key_End: SetCurrentPage(FPageCount - 1); break;
    case Qt::Key_PageUp: SetCurrentPage(FCurrentPage - 1); break;
    case Qt::Key_PageDown: SetCurrentPage(FCurrentPage + 1); break;
    default: QAbstractScrollArea::keyPressEvent(AEvent); return;
  }
  AEvent->accept();
}

const QImage& ThxPSPreviewPages::PaintedPage(int APage)
{
  TPaintedPage& painted = FPainted[APage];
  painted.LastUse = ++FUseClock;
  if (!painted.Image.isNull()) return painted.Image;
  const qreal ratio = devicePixelRatioF();
  const QSize size = PageSize() * ratio;
  painted.Image = QImage(size, QImage::Format_RGB32);
  painted.Image.fill(Qt::white);
  ++FPaintedPageCount;
  QString error;
  try {
    QPainter painter(&painted.Image);
    ThxPSReportRenderCanvas canvas(painter);
    canvas.SetSmoothing(Smoothing);
    FLink->Renderer().RenderPageEx(canvas, APage, TRect::FromSize(0, 0, size.width(), size.height()));
  } catch (const EhxException& e) {
    error = e.Message();
  } catch (const std::exception& e) {
    error = QString::fromLocal8Bit(e.what());
  }
  if (!error.isEmpty()) {
    // A page that cannot be painted says why on itself; the preview goes on.
    painted.Image.fill(Qt::white);
    QPainter painter(&painted.Image);
    painter.setPen(Qt::red);
    painter.drawText(QRect(QPoint(), size).adjusted(8, 8, -8, -8), Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap, error);
  }
  painted.Image.setDevicePixelRatio(ratio);
  return painted.Image;
}

void ThxPSPreviewPages::LetPagesGo(int AFirstVisible, int ALastVisible)
{
  qint64 bytes = 0;
  for (const auto& [page, painted] : FPainted) bytes += painted.Image.sizeInBytes();
  while (bytes > PreviewPageCacheBytes) {
    auto oldest = FPainted.end();
    for (auto it = FPainted.begin(); it != FPainted.end(); ++it)
      if ((it->first < AFirstVisible || it->first > ALastVisible) && (oldest == FPainted.end() || it->second.LastUse < oldest->second.LastUse))
        oldest = it;
    if (oldest == FPainted.end()) break;
    bytes -= oldest->second.Image.sizeInBytes();
    FPainted.erase(oldest);
  }
}

void ThxPSPreviewPages::paintEvent(QPaintEvent* AEvent)
{
  QPainter painter(viewport());
  const QRect area = AEvent->rect();
  painter.fillRect(area, PreviewBackground);
  if (!FLink || FPageCount <= 0) return;
  const int stride = PageStride();
  const int first = std::clamp(int((qint64(verticalScrollBar()->value()) - Gap) / stride), 0, FPageCount - 1);
  int last = first;
  for (int page = first; page < FPageCount; ++page) {
    const QRect rect = PageRect(page);
    if (rect.top() >= viewport()->height()) break;
    last = page;
    if (!rect.adjusted(0, 0, 3, 3).intersects(area)) continue;
    painter.fillRect(rect.translated(3, 3), PreviewShadow);
    painter.drawImage(rect.topLeft(), PaintedPage(page));
  }
  LetPagesGo(first, last);
}

// --- Window

ThxPSPreviewWindow::ThxPSPreviewWindow(TBasehxReportLink& ALink, ThxPSPrintingDialogs& ADialogs, QWidget* AParent)
  : QDialog(AParent), FLink(ALink), FDialogs(ADialogs)
{
  setWindowTitle(QStringLiteral("Print Preview"));
  resize(1000, 760);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* toolbar = new QToolBar(this);
  layout->addWidget(toolbar);
  FPages = new ThxPSPreviewPages(this);
  layout->addWidget(FPages, 1);
  if (const TCustomhxComponentPrinter* printer = ALink.ComponentPrinter()) FPages->Smoothing = printer->ImageAntiAliasing;

  auto add = [&](const QString& AText, const QKeySequence& AShortcut, auto&& ASlot) {
    QAction* action = toolbar->addAction(AText);
    action->setShortcut(AShortcut);
    connect(action, &QAction::triggered, this,
            [this, slot = std::forward<decltype(ASlot)>(ASlot)] { hxRunCommand(this, slot); });
    return action;
  };
  const TdxReportLinkCapabilities capabilities = ALink.Capabilities();
  actPrint = add(QStringLiteral("&Print..."), QKeySequence::Print, [this] { Print(); });
  actPageSetup = add(QStringLiteral("Page &Setup..."), {}, [this] { PageSetup(); });
  actDesign = add(QStringLiteral("&Design..."), {}, [this] { Design(); });
  actExportToPDF = add(QStringLiteral("E&xport to PDF..."), {}, [this] { ExportToPDF(); });
  actPrint->setEnabled(capabilities.Contains(rlcPrint));
  actPageSetup->setEnabled(capabilities.Contains(rlcPageSetup));
  actDesign->setEnabled(capabilities.Contains(rlcDesigner));
  actExportToPDF->setEnabled(capabilities.Contains(rlcExportToPDF) && hxPSPDFExporter() != nullptr);
  toolbar->addSeparator();
  actZoomOut = add(QStringLiteral("Zoom &Out"), QKeySequence::ZoomOut, [this] { FPages->ZoomOut(); });
  cbZoom = new QComboBox(toolbar);
  cbZoom->setEditable(true);
  cbZoom->setInsertPolicy(QComboBox::NoInsert);
  cbZoom->addItem(QStringLiteral("Whole Page"), int(pzmWholePage));
  cbZoom->addItem(QStringLiteral("Page Width"), int(pzmPageWidth));
  for (int percent : {500, 200, 150, 100, 75, 50, 25, 10}) cbZoom->addItem(QStringLiteral("%1%").arg(percent), -percent);
  toolbar->addWidget(cbZoom);
  actZoomIn = add(QStringLiteral("Zoom &In"), QKeySequence::ZoomIn, [this] { FPages->ZoomIn(); });
  actWholePage = add(QStringLiteral("&Whole Page"), QKeySequence(Qt::CTRL | Qt::Key_0), [this] { FPages->SetZoomMode(pzmWholePage); });
  actPageWidth = add(QStringLiteral("Page W&idth"), QKeySequence(Qt::CTRL | Qt::Key_9), [this] { FPages->SetZoomMode(pzmPageWidth); });
  // The zoom box offers them too: the toolbar keeps its room for the page navigation.
  for (QAction* action : {actWholePage, actPageWidth}) {
    toolbar->removeAction(action);
    addAction(action);
  }
  connect(cbZoom, qOverload<int>(&QComboBox::activated), this, [this](int AIndex) {
    const int data = cbZoom->itemData(AIndex).toInt();
    if (data < 0)
      FPages->SetZoom(-data);
    else
      FPages->SetZoomMode(ThxPSPreviewZoomMode(data));
  });
  connect(cbZoom->lineEdit(), &QLineEdit::editingFinished, this, [this] {
    if (FUpdatingControls) return;
    QString text = cbZoom->lineEdit()->text().trimmed();
    if (text.endsWith(QLatin1Char('%'))) text.chop(1);
    bool ok = false;
    const double percent = text.toDouble(&ok);
    if (ok && percent > 0)
      FPages->SetZoom(percent);
    else
      UpdateControls();
  });
  toolbar->addSeparator();
  actFirstPage = add(QStringLiteral("&First Page"), {}, [this] { FPages->SetCurrentPage(0); });
  actPreviousPage = add(QStringLiteral("P&revious Page"), {}, [this] { FPages->SetCurrentPage(FPages->CurrentPage() - 1); });
  sePage = new QSpinBox(toolbar);
  sePage->setKeyboardTracking(false);
  toolbar->addWidget(sePage);
  lbPageCount = new QLabel(toolbar);
  lbPageCount->setContentsMargins(4, 0, 4, 0);
  toolbar->addWidget(lbPageCount);
  connect(sePage, qOverload<int>(&QSpinBox::valueChanged), this, [this](int AValue) {
    if (!FUpdatingControls) FPages->SetCurrentPage(AValue - 1);
  });
  actNextPage = add(QStringLiteral("&Next Page"), {}, [this] { FPages->SetCurrentPage(FPages->CurrentPage() + 1); });
  actLastPage = add(QStringLiteral("&Last Page"), {}, [this] { FPages->SetCurrentPage(FPages->PageCount() - 1); });
  toolbar->addSeparator();
  actClose = add(QStringLiteral("&Close"), {}, [this] { accept(); });
  const std::pair<QAction*, QStyle::StandardPixmap> icons[] = {{actFirstPage, QStyle::SP_MediaSkipBackward},
                                                               {actPreviousPage, QStyle::SP_MediaSeekBackward},
                                                               {actNextPage, QStyle::SP_MediaSeekForward},
                                                               {actLastPage, QStyle::SP_MediaSkipForward}};
  for (const auto& [action, icon] : icons) {
    action->setIcon(style()->standardIcon(icon));
    if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action))) button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  }

  FPages->OnChanged = [this] { UpdateControls(); };
  FPages->SetLink(&FLink);
  FPages->setFocus();
}

ThxPSPreviewWindow::~ThxPSPreviewWindow()
{
  // The controls are destroyed after this window's own part: what they report then finds nobody.
  QObject::disconnect(cbZoom->lineEdit(), nullptr, this, nullptr);
  QObject::disconnect(cbZoom, nullptr, this, nullptr);
  QObject::disconnect(sePage, nullptr, this, nullptr);
  FPages->OnChanged = nullptr;
}

void ThxPSPreviewWindow::UpdatePages() { FPages->UpdatePages(); }

void ThxPSPreviewWindow::UpdateControls()
{
  FUpdatingControls = true;
  const int count = FPages->PageCount();
  const int page = FPages->CurrentPage();
  sePage->setRange(count > 0 ? 1 : 0, count);
  sePage->setValue(count > 0 ? page + 1 : 0);
  lbPageCount->setText(QStringLiteral("of %1").arg(count));
  actFirstPage->setEnabled(page > 0);
  actPreviousPage->setEnabled(page > 0);
  actNextPage->setEnabled(page < count - 1);
  actLastPage->setEnabled(page < count - 1);
  actZoomIn->setEnabled(FPages->Zoom() < ThxPSPreviewPages::MaxZoom);
  actZoomOut->setEnabled(FPages->Zoom() > ThxPSPreviewPages::MinZoom);
  switch (FPages->ZoomMode()) {
    case pzmWholePage: cbZoom->setCurrentIndex(0); break;
    case pzmPageWidth: cbZoom->setCurrentIndex(1); break;
    case pzmPercent:
      cbZoom->setCurrentIndex(-1);
      cbZoom->setEditText(QStringLiteral("%1%").arg(std::lround(FPages->Zoom())));
      break;
  }
  FUpdatingControls = false;
}

void ThxPSPreviewWindow::PageSetup()
{
  if (!FDialogs.PageSetup(FLink)) return;
  FLink.Repaginate();
  UpdatePages();
}

void ThxPSPreviewWindow::Print() { FDialogs.Print(FLink, true); }

void ThxPSPreviewWindow::Design()
{
  if (!FDialogs.DesignReport(FLink)) return;
  FLink.CheckRebuildReport();
  UpdatePages();
}

void ThxPSPreviewWindow::ExportToPDF()
{
  IhxPSPDFExporter* exporter = hxPSPDFExporter();
  if (!exporter) throw EhxException(hxCoreLoadLocalizedResString(shxExportToPDFNotAvailable));
  // "Current page" is the page shown here; the options come first, then the file.
  FLink.CurrentPage = FPages->CurrentPage() + 1;
  exporter->ExportWithSaveDialog(FLink, [this](const QString& AProposed) {
    return hxUserPrompts().GetSaveFileName(this, QStringLiteral("PDF Document (*.pdf)"), QStringLiteral("pdf"), nullptr, AProposed);
  });
}
