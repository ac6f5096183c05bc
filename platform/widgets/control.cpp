#include "platform/widgets/control.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QResizeEvent>
#include <QStyleHints>
#include <QTouchEvent>

namespace {

ThxControl::TTouchScreenQuery& TouchScreenQuery()
{
  static ThxControl::TTouchScreenQuery query;
  return query;
}

} // namespace

bool ThxControl::HasTouchScreen(const QList<const QInputDevice*>& ADevices)
{
  for (const QInputDevice* device : ADevices)
    if (device && device->type() == QInputDevice::DeviceType::TouchScreen) return true;
  return false;
}

ThxControl::TTouchScreenQuery ThxControl::SetTouchScreenQuery(TTouchScreenQuery AQuery)
{
  std::swap(TouchScreenQuery(), AQuery);
  return AQuery;
}

bool ThxControl::TouchScreenPresent()
{
  const TTouchScreenQuery& query = TouchScreenQuery();
  return query ? query() : HasTouchScreen(QInputDevice::devices());
}

ThxControl::ThxControl(QWidget* AParent)
  : QWidget(AParent), FHorzScrollBar(new QScrollBar(Qt::Horizontal, this)), FVertScrollBar(new QScrollBar(Qt::Vertical, this)),
    FHorzTouchBar(new ThxTouchScrollBar(Qt::Horizontal, this)), FVertTouchBar(new ThxTouchScrollBar(Qt::Vertical, this))
{
  for (QAbstractSlider* bar : {static_cast<QAbstractSlider*>(FHorzScrollBar), static_cast<QAbstractSlider*>(FVertScrollBar)}) {
    bar->setFocusPolicy(Qt::NoFocus);
    Connect(bar);
  }
  Connect(FHorzTouchBar);
  Connect(FVertTouchBar);
  setAttribute(Qt::WA_AcceptTouchEvents);
  SetScrollbarMode(DefaultScrollbarMode());
}

ThxControl::~ThxControl() = default;

void ThxControl::Connect(QAbstractSlider* ABar)
{
  connect(ABar, &QAbstractSlider::actionTriggered, this, [this, ABar](int AAction) { ActionTriggered(ABar, AAction); });
  connect(ABar, &QAbstractSlider::sliderReleased, this, [this, ABar]() {
    int pos = ABar->value();
    Scroll(ABar->orientation(), scEndScroll, pos);
    if (!FScrollBarsLocked) return;
    FScrollBarsLocked = false;
    UpdateScrollBars();
  });
}

void ThxControl::UpdateScrollBars()
{
  for (Qt::Orientation kind : {Qt::Horizontal, Qt::Vertical}) {
    TScrollBarInfo& info = FLockedInfo[kind == Qt::Horizontal ? 0 : 1];
    if (!info.Pending) continue;
    info.Pending = false;
    SetScrollBarInfo(kind, info.Min, info.Max, info.Step, info.Page, info.Pos, info.Visible);
  }
}

void ThxControl::SetScrollBarInfo(Qt::Orientation AKind, int AMin, int AMax, int AStep, int APage, int APos, bool AVisible)
{
  TScrollBarInfo& locked = FLockedInfo[AKind == Qt::Horizontal ? 0 : 1];
  if (FScrollBarsLocked) {
    locked = {true, AMin, AMax, AStep, APage, APos, AVisible};
    return;
  }
  locked.Pending = false;
  ThxTouchScrollBar* touchBar = TouchScrollBar(AKind);
  const bool moved = touchBar->value() != APos || touchBar->minimum() != AMin;
  FSettingInfo = true;
  for (QAbstractSlider* bar : {static_cast<QAbstractSlider*>(ScrollBar(AKind)), static_cast<QAbstractSlider*>(touchBar)}) {
    bar->setRange(AMin, std::max(AMin, AMax - std::max(APage, 1) + 1));
    bar->setSingleStep(std::max(AStep, 1));
    bar->setPageStep(std::max(APage, 1));
    bar->setValue(APos);
  }
  FSettingInfo = false;
  bool& visible = FBarVisible[AKind == Qt::Horizontal ? 0 : 1];
  if (visible != AVisible) {
    visible = AVisible;
    ShowBars();
    PlaceScrollBars();
  }
  // Touch bars show while the content scrolls.
  if (moved && AVisible && ScrollBarsOverContent()) touchBar->Reveal();
}

void ThxControl::SetScrollbarMode(TScrollbarMode AValue)
{
  if (FScrollbarMode == AValue) return;
  FScrollbarMode = AValue;
  FHorzTouchBar->SetHybrid(AValue == sbmHybrid);
  FVertTouchBar->SetHybrid(AValue == sbmHybrid);
  ShowBars();
  ScrollbarModeChanged();
  update();
}

void ThxControl::ShowBars()
{
  for (Qt::Orientation kind : {Qt::Horizontal, Qt::Vertical}) {
    const bool visible = IsScrollBarVisible(kind);
    ScrollBar(kind)->setVisible(visible && !ScrollBarsOverContent());
    if (!visible || !ScrollBarsOverContent()) TouchScrollBar(kind)->Conceal();
  }
}

void ThxControl::RevealScrollBars()
{
  if (!ScrollBarsOverContent()) return;
  for (Qt::Orientation kind : {Qt::Horizontal, Qt::Vertical})
    if (IsScrollBarVisible(kind)) TouchScrollBar(kind)->Reveal();
}

bool ThxControl::event(QEvent* AEvent)
{
  switch (AEvent->type()) {
  case QEvent::TouchBegin:
  case QEvent::TouchUpdate:
  case QEvent::TouchEnd:
  case QEvent::TouchCancel: return TouchEvent(static_cast<QTouchEvent*>(AEvent));
  default: break;
  }
  // The pointer moving over the control shows hybrid bars.
  if (AEvent->type() == QEvent::MouseMove && FScrollbarMode == sbmHybrid) RevealScrollBars();
  return QWidget::event(AEvent);
}

bool ThxControl::CanPanAt(const QPoint& P) const
{
  const QWidget* child = childAt(P);
  return !child || !child->isVisible();
}

bool ThxControl::TouchEvent(QTouchEvent* AEvent)
{
  if (AEvent->type() == QEvent::TouchBegin) {
    // One finger on the content is followed; a touch on a child, or of a touch pad, is left to Qt,
    // which makes pointer events of it for the widget under it.
    FTouchId = -1;
    FPanning = false;
    if (AEvent->device()->type() != QInputDevice::DeviceType::TouchScreen || AEvent->points().size() != 1) {
      AEvent->ignore();
      return false;
    }
    const QEventPoint& point = AEvent->points().first();
    const QPoint p = point.position().toPoint();
    if (!CanPanAt(p)) {
      AEvent->ignore();
      return false;
    }
    FTouchId = point.id();
    FTouchStart = FTouchLast = p;
    AEvent->accept();
    return true;
  }
  const QEventPoint* point = nullptr;
  for (const QEventPoint& candidate : AEvent->points())
    if (candidate.id() == FTouchId) point = &candidate;
  if (AEvent->type() == QEvent::TouchCancel || !point) {
    if (AEvent->type() == QEvent::TouchCancel || AEvent->type() == QEvent::TouchEnd) {
      if (FPanning) EndPan();
      FPanning = false;
      FTouchId = -1;
    }
    AEvent->accept();
    return true;
  }
  const QPoint p = point->position().toPoint();
  if (!FPanning && (p - FTouchStart).manhattanLength() >= QApplication::styleHints()->startDragDistance()) {
    FPanning = true;
    // The content goes with the finger from where it went down.
    FTouchLast = FTouchStart;
  }
  if (FPanning && p != FTouchLast) {
    const QPoint delta = p - FTouchLast;
    FTouchLast = p;
    Pan(delta);
  }
  if (AEvent->type() == QEvent::TouchEnd || point->state() == QEventPoint::Released) {
    const bool panned = FPanning;
    FPanning = false;
    FTouchId = -1;
    if (panned) EndPan();
    else Tap(FTouchStart);
  }
  AEvent->accept();
  return true;
}

void ThxControl::Tap(const QPoint& P)
{
  const QPointF local(P), global(mapToGlobal(P));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(this, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(this, &release);
}

void ThxControl::SetMirrored(bool AValue)
{
  if (FMirrored == AValue) return;
  FMirrored = AValue;
  // A mirrored horizontal bar starts at the right.
  FHorzScrollBar->setLayoutDirection(AValue ? Qt::RightToLeft : Qt::LeftToRight);
  FHorzTouchBar->setLayoutDirection(AValue ? Qt::RightToLeft : Qt::LeftToRight);
  FVertTouchBar->setLayoutDirection(AValue ? Qt::RightToLeft : Qt::LeftToRight);
  PlaceScrollBars();
  update();
}

void ThxControl::ActionTriggered(QAbstractSlider* ABar, int AAction)
{
  if (FSettingInfo) return;
  QAbstractSlider* bar = ABar;
  TScrollCode code;
  switch (AAction) {
  case QAbstractSlider::SliderSingleStepAdd: code = scLineDown; break;
  case QAbstractSlider::SliderSingleStepSub: code = scLineUp; break;
  case QAbstractSlider::SliderPageStepAdd: code = scPageDown; break;
  case QAbstractSlider::SliderPageStepSub: code = scPageUp; break;
  case QAbstractSlider::SliderToMinimum: code = scTop; break;
  case QAbstractSlider::SliderToMaximum: code = scBottom; break;
  case QAbstractSlider::SliderMove: code = scTrack; break;
  default: return;
  }
  // The first tracking move locks the bars until the thumb is let go (not while a finger pans).
  if (code == scTrack && bar->isSliderDown() && !FPanning) FScrollBarsLocked = true;
  int pos = bar->sliderPosition();
  Scroll(bar->orientation(), code, pos);
  bar->setSliderPosition(pos);
}

void ThxControl::PlaceScrollBars()
{
  const int w = width(), h = height();
  if (ScrollBarsOverContent()) {
    const int t = ThxTouchScrollBar::Thickness();
    const int hh = IsScrollBarVisible(Qt::Horizontal) ? t : 0;
    FVertTouchBar->setGeometry(MirroredRect(QRect(w - t, 0, t, h - hh)));
    FHorzTouchBar->setGeometry(MirroredRect(QRect(0, h - t, w, t)));
    return;
  }
  const int vw = FVertScrollBar->isHidden() ? 0 : FVertScrollBar->sizeHint().width();
  const int hh = FHorzScrollBar->isHidden() ? 0 : FHorzScrollBar->sizeHint().height();
  FVertScrollBar->setGeometry(MirroredRect(QRect(w - vw, 0, vw, h - hh)));
  FHorzScrollBar->setGeometry(MirroredRect(QRect(0, h - hh, w - vw, hh)));
}

void ThxControl::resizeEvent(QResizeEvent* AEvent)
{
  QWidget::resizeEvent(AEvent);
  PlaceScrollBars();
}
