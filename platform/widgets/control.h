// The base of our controls on Qt Widgets: a widget with a horizontal and a vertical scroll bar
// that report scrolling as the scroll codes the painting code knows (line, page, track, ...), and
// whose ranges are set the classic way (minimum, maximum, page, position).
//
// A control can show its picture mirrored left for right (right-to-left content): it lays out and
// paints left to right, and its positions are mirrored about the widget's width on the way in
// (mouse) and out (paint, child widgets, tooltips).
#pragma once

#include <QRect>
#include <QScrollBar>
#include <QWidget>

enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };

class ThxControl : public QWidget {
public:
  explicit ThxControl(QWidget* AParent = nullptr);
  ~ThxControl() override;

  QScrollBar* ScrollBar(Qt::Orientation AKind) const { return AKind == Qt::Horizontal ? FHorzScrollBar : FVertScrollBar; }
  // AMax is the last position the range covers; a page of APage items (the thumb can reach
  // AMax - APage + 1).
  void SetScrollBarInfo(Qt::Orientation AKind, int AMin, int AMax, int AStep, int APage, int APos, bool AVisible);
  bool IsScrollBarVisible(Qt::Orientation AKind) const { return !ScrollBar(AKind)->isHidden(); }

  bool Mirrored() const { return FMirrored; }
  // Mirrors the control (the scroll bars are placed again).
  void SetMirrored(bool AValue);
  // A point of the widget in the layout's frame, and back (the same mapping both ways).
  QPoint MirroredPoint(const QPoint& P) const { return FMirrored ? QPoint(width() - 1 - P.x(), P.y()) : P; }
  // A rectangle of the layout's frame on the widget, and back.
  QRect MirroredRect(const QRect& R) const
  {
    return FMirrored ? QRect(width() - R.left() - R.width(), R.top(), R.width(), R.height()) : R;
  }

protected:
  // A scroll bar moved: the code and, for tracking, the position; set APos to where the bar goes.
  virtual void Scroll(Qt::Orientation AKind, TScrollCode ACode, int& APos) = 0;
  // Places the scroll bars (the default: along the right and bottom edges).
  virtual void PlaceScrollBars();
  void resizeEvent(QResizeEvent* AEvent) override;

private:
  void ActionTriggered(Qt::Orientation AKind, int AAction);

  QScrollBar* FHorzScrollBar;
  QScrollBar* FVertScrollBar;
  bool FSettingInfo = false;
  bool FMirrored = false;
};
