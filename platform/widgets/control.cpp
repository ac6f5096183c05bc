#include "platform/widgets/control.h"

#include <QResizeEvent>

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
}

ThxControl::~ThxControl() = default;

void ThxControl::Connect(QAbstractSlider* ABar)
{
  connect(ABar, &QAbstractSlider::actionTriggered, this, [this, ABar](int AAction) { ActionTriggered(ABar, AAction); });
  connect(ABar, &QAbstractSlider::sliderReleased, this, [this, ABar]() {
    int pos = ABar->value();
    Scroll(ABar->orientation(), scEndScroll, pos);
  });
}

void ThxControl::SetScrollBarInfo(Qt::Orientation AKind, int AMin, int AMax, int AStep, int APage, int APos, bool AVisible)
{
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
  // The pointer moving over the control shows hybrid bars.
  if (AEvent->type() == QEvent::MouseMove && FScrollbarMode == sbmHybrid) RevealScrollBars();
  return QWidget::event(AEvent);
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
