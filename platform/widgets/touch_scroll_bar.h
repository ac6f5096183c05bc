// Scroll bars that lie over the content they scroll, as touch screens show them: a thin thumb that
// appears while the content scrolls and fades away a moment after it stops. In the hybrid form the
// pointer makes them appear too, and a bar widens to a track with a full thumb while the pointer is
// over it. Dragging the thumb tracks; a press beside it pages.
//
// The bar is a slider (range, page step, position, the slider actions), so its owner hears it the
// way it hears a classic scroll bar.
#pragma once

#include <QAbstractSlider>
#include <QTimer>

// How a control shows its scroll bars: classic bars beside the content, or touch or hybrid bars
// over it.
enum TScrollbarMode { sbmClassic, sbmTouch, sbmHybrid };

class ThxTouchScrollBar : public QAbstractSlider {
public:
  ThxTouchScrollBar(Qt::Orientation AOrientation, QWidget* AParent);

  // How long a bar stays at full strength after the last scroll, and how long it then fades.
  static constexpr int HoldMs = 1000;
  static constexpr int FadeMs = 250;
  // The strip a bar takes across its length, and the thin thumb's thickness inside it.
  static int Thickness();
  static constexpr int ThinThickness = 4;

  bool Hybrid() const { return FHybrid; }
  void SetHybrid(bool AValue);
  // Shows the bar at full strength and starts the wait before it fades.
  void Reveal();
  // Hides the bar at once.
  void Conceal();
  // 1 when shown at full strength, going down to 0 while it fades.
  qreal Opacity() const { return FOpacity; }
  // The wide form: a hybrid bar under the pointer, or a bar whose thumb is held.
  bool Expanded() const { return FDragging || (FHybrid && FHover); }
  // The thumb in the bar's own coordinates (its thin form when not expanded).
  QRect ThumbRect() const;

protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;
  void enterEvent(QEnterEvent* AEvent) override;
  void leaveEvent(QEvent* AEvent) override;
  void sliderChange(SliderChange AChange) override;

private:
  // The thumb along the bar: its start and length in pixels.
  void ThumbSpan(int& AStart, int& ALength) const;
  int Length() const { return orientation() == Qt::Horizontal ? width() : height(); }
  // A point's place along the bar, from the end where the range starts.
  int Along(const QPoint& P) const;
  void FadeStep();

  QTimer FHoldTimer;
  QTimer FFadeTimer;
  qreal FOpacity = 0;
  bool FHybrid = false;
  bool FHover = false;
  bool FDragging = false;
  int FDragOffset = 0;
};
