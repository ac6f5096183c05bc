// The base of our controls on Qt Widgets: a widget with a horizontal and a vertical scroll bar
// that report scrolling as the scroll codes the painting code knows (line, page, track, ...), and
// whose ranges are set the classic way (minimum, maximum, page, position).
#pragma once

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
};
