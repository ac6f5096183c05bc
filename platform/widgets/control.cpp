#include "platform/widgets/control.h"

#include <QResizeEvent>

ThxControl::ThxControl(QWidget* AParent)
  : QWidget(AParent), FHorzScrollBar(new QScrollBar(Qt::Horizontal, this)), FVertScrollBar(new QScrollBar(Qt::Vertical, this))
{
  for (QScrollBar* bar : {FHorzScrollBar, FVertScrollBar}) {
    const Qt::Orientation kind = bar->orientation();
    bar->setFocusPolicy(Qt::NoFocus);
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, kind](int AAction) { ActionTriggered(kind, AAction); });
    connect(bar, &QAbstractSlider::sliderReleased, this, [this, kind]() {
      int pos = ScrollBar(kind)->value();
      Scroll(kind, scEndScroll, pos);
    });
  }
}

ThxControl::~ThxControl() = default;

void ThxControl::SetScrollBarInfo(Qt::Orientation AKind, int AMin, int AMax, int AStep, int APage, int APos, bool AVisible)
{
  QScrollBar* bar = ScrollBar(AKind);
  FSettingInfo = true;
  bar->setRange(AMin, std::max(AMin, AMax - std::max(APage, 1) + 1));
  bar->setSingleStep(std::max(AStep, 1));
  bar->setPageStep(std::max(APage, 1));
  bar->setValue(APos);
  FSettingInfo = false;
  if (bar->isHidden() == AVisible) {
    bar->setVisible(AVisible);
    PlaceScrollBars();
  }
}

void ThxControl::SetMirrored(bool AValue)
{
  if (FMirrored == AValue) return;
  FMirrored = AValue;
  // A mirrored horizontal bar starts at the right.
  FHorzScrollBar->setLayoutDirection(AValue ? Qt::RightToLeft : Qt::LeftToRight);
  PlaceScrollBars();
  update();
}

void ThxControl::ActionTriggered(Qt::Orientation AKind, int AAction)
{
  if (FSettingInfo) return;
  QScrollBar* bar = ScrollBar(AKind);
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
  Scroll(AKind, code, pos);
  bar->setSliderPosition(pos);
}

void ThxControl::PlaceScrollBars()
{
  const int w = width(), h = height();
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
