#include "platform/widgets/touch_scroll_bar.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace {

constexpr int kFadeSteps = 10;
constexpr int kMinThumbLength = 24;
constexpr int kMargin = 2;

} // namespace

ThxTouchScrollBar::ThxTouchScrollBar(Qt::Orientation AOrientation, QWidget* AParent) : QAbstractSlider(AParent)
{
  setOrientation(AOrientation);
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
  FHoldTimer.setSingleShot(true);
  FHoldTimer.setInterval(HoldMs);
  FFadeTimer.setInterval(FadeMs / kFadeSteps);
  connect(&FHoldTimer, &QTimer::timeout, this, [this]() { FFadeTimer.start(); });
  connect(&FFadeTimer, &QTimer::timeout, this, [this]() { FadeStep(); });
  hide();
}

int ThxTouchScrollBar::Thickness() { return std::max(8, QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent)); }

void ThxTouchScrollBar::SetHybrid(bool AValue)
{
  FHybrid = AValue;
  update();
}

void ThxTouchScrollBar::Reveal()
{
  FFadeTimer.stop();
  FOpacity = 1;
  if (isHidden()) show();
  raise();
  // A held thumb or a pointer over a hybrid bar keeps it until they leave.
  if (FDragging || (FHybrid && FHover)) FHoldTimer.stop();
  else FHoldTimer.start();
  update();
}

void ThxTouchScrollBar::Conceal()
{
  FHoldTimer.stop();
  FFadeTimer.stop();
  FOpacity = 0;
  FDragging = false;
  FHover = false;
  hide();
}

void ThxTouchScrollBar::FadeStep()
{
  FOpacity -= 1.0 / kFadeSteps;
  if (FOpacity <= 0.001) {
    FFadeTimer.stop();
    FOpacity = 0;
    hide();
    return;
  }
  update();
}

void ThxTouchScrollBar::ThumbSpan(int& AStart, int& ALength) const
{
  const int length = std::max(0, Length() - 2 * kMargin);
  const qint64 range = qint64(maximum()) - minimum();
  if (range <= 0) {
    AStart = kMargin;
    ALength = length;
    return;
  }
  const qint64 page = std::max(1, pageStep());
  ALength = std::min(length, std::max(kMinThumbLength, int(length * page / (range + page))));
  const qint64 free = length - ALength;
  AStart = kMargin + int(free * (qint64(sliderPosition()) - minimum()) / range);
}

QRect ThxTouchScrollBar::ThumbRect() const
{
  int start = 0, length = 0;
  ThumbSpan(start, length);
  const int across = orientation() == Qt::Horizontal ? height() : width();
  // The thin thumb keeps to the outer edge (the bottom, or the right; the left when mirrored).
  const int thickness = Expanded() ? across - 2 * kMargin : std::min(ThinThickness, across);
  const int offset = Expanded() ? kMargin : across - kMargin - thickness;
  if (orientation() == Qt::Vertical) {
    const int x = isRightToLeft() ? across - offset - thickness : offset;
    return QRect(x, start, thickness, length);
  }
  const int x = isRightToLeft() ? width() - start - length : start;
  return QRect(x, offset, length, thickness);
}

int ThxTouchScrollBar::Along(const QPoint& P) const
{
  if (orientation() == Qt::Vertical) return P.y();
  return isRightToLeft() ? width() - 1 - P.x() : P.x();
}

void ThxTouchScrollBar::paintEvent(QPaintEvent* /*AEvent*/)
{
  if (FOpacity <= 0) return;
  QPainter painter(this);
  painter.setOpacity(FOpacity);
  painter.setRenderHint(QPainter::Antialiasing);
  if (Expanded()) painter.fillRect(rect(), QColor(240, 240, 240, 230));
  const QRect thumb = ThumbRect();
  const qreal radius = std::min(thumb.width(), thumb.height()) / 2.0;
  painter.setPen(Qt::NoPen);
  painter.setBrush(Expanded() ? QColor(128, 128, 128) : QColor(96, 96, 96, 200));
  painter.drawRoundedRect(QRectF(thumb), radius, radius);
}

void ThxTouchScrollBar::mousePressEvent(QMouseEvent* AEvent)
{
  if (AEvent->button() != Qt::LeftButton) return;
  Reveal();
  int start = 0, length = 0;
  ThumbSpan(start, length);
  const int along = Along(AEvent->position().toPoint());
  if (along >= start && along < start + length) {
    FDragging = true;
    FDragOffset = along - start;
    FHoldTimer.stop();
    setSliderDown(true);
    update();
  } else {
    triggerAction(along < start ? SliderPageStepSub : SliderPageStepAdd);
  }
}

void ThxTouchScrollBar::mouseMoveEvent(QMouseEvent* AEvent)
{
  if (!FDragging) {
    if (FHybrid) Reveal();
    return;
  }
  int start = 0, length = 0;
  ThumbSpan(start, length);
  const qint64 free = std::max(1, Length() - 2 * kMargin - length);
  const qint64 range = qint64(maximum()) - minimum();
  const qint64 offset = std::clamp<qint64>(Along(AEvent->position().toPoint()) - FDragOffset - kMargin, 0, free);
  setSliderPosition(minimum() + int((offset * range + free / 2) / free));
}

void ThxTouchScrollBar::mouseReleaseEvent(QMouseEvent* AEvent)
{
  if (AEvent->button() != Qt::LeftButton || !FDragging) return;
  FDragging = false;
  setSliderDown(false);
  Reveal();
}

void ThxTouchScrollBar::enterEvent(QEnterEvent* AEvent)
{
  QAbstractSlider::enterEvent(AEvent);
  FHover = true;
  if (FHybrid) Reveal();
}

void ThxTouchScrollBar::leaveEvent(QEvent* AEvent)
{
  QAbstractSlider::leaveEvent(AEvent);
  FHover = false;
  if (!isHidden() && !FDragging) Reveal();
}

void ThxTouchScrollBar::sliderChange(SliderChange AChange)
{
  QAbstractSlider::sliderChange(AChange);
  update();
}
