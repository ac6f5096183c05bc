// The base of our controls on Qt Widgets: a widget with a horizontal and a vertical scroll bar
// that report scrolling as the scroll codes the painting code knows (line, page, track, ...), and
// whose ranges are set the classic way (minimum, maximum, page, position). The bars are classic
// ones beside the content, or touch or hybrid ones over it (platform/widgets/touch_scroll_bar.h)
// that show while the content scrolls.
//
// A finger dragged over the content pans it: once it has moved past the drag distance the control
// hears how far it moved (Pan); a touch that lifts before that is a click where it was (Tap).
// Touches on a child (the scroll bars, an editor) reach that child as the pointer.
//
// While the user drags a thumb the bars are locked: the ranges and positions the content asks for
// are kept back, so the range does not change under the pointer, and the bars are set again once
// the thumb is let go (UpdateScrollBars). A finger panning the content locks nothing.
//
// A control can show its picture mirrored left for right (right-to-left content): it lays out and
// paints left to right, and its positions are mirrored about the widget's width on the way in
// (mouse) and out (paint, child widgets, tooltips).
#pragma once

#include "platform/widgets/touch_scroll_bar.h"

#include <QInputDevice>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QScrollBar>
#include <QWidget>

#include <functional>

class QTouchEvent;

enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };

class ThxControl : public QWidget {
public:
  explicit ThxControl(QWidget* AParent = nullptr);
  ~ThxControl() override;

  // The classic bars (hidden while the bars are touch or hybrid ones).
  QScrollBar* ScrollBar(Qt::Orientation AKind) const { return AKind == Qt::Horizontal ? FHorzScrollBar : FVertScrollBar; }
  // The bars over the content of the touch and hybrid modes.
  ThxTouchScrollBar* TouchScrollBar(Qt::Orientation AKind) const { return AKind == Qt::Horizontal ? FHorzTouchBar : FVertTouchBar; }
  TScrollbarMode ScrollbarMode() const { return FScrollbarMode; }
  // Changes the kind of bars (they are placed again).
  void SetScrollbarMode(TScrollbarMode AValue);
  // Whether a touch screen is among the devices.
  static bool HasTouchScreen(const QList<const QInputDevice*>& ADevices);
  // Whether the machine has a touch screen: asked when a control is made, which then starts with
  // touch bars (classic ones otherwise). The question can be replaced (an empty one asks the input
  // devices again); the previous one is given back.
  using TTouchScreenQuery = std::function<bool()>;
  static TTouchScreenQuery SetTouchScreenQuery(TTouchScreenQuery AQuery);
  static bool TouchScreenPresent();
  // The bars a new control starts with.
  static TScrollbarMode DefaultScrollbarMode() { return TouchScreenPresent() ? sbmTouch : sbmClassic; }
  // Touch and hybrid bars lie over the content and take none of its room.
  bool ScrollBarsOverContent() const { return FScrollbarMode != sbmClassic; }
  // AMax is the last position the range covers; a page of APage items (the thumb can reach
  // AMax - APage + 1). Kept back while the bars are locked.
  void SetScrollBarInfo(Qt::Orientation AKind, int AMin, int AMax, int AStep, int APage, int APos, bool AVisible);
  // Whether the bar is shown: a classic one always, a touch one while the content scrolls.
  bool IsScrollBarVisible(Qt::Orientation AKind) const { return FBarVisible[AKind == Qt::Horizontal ? 0 : 1]; }
  // Shows the touch or hybrid bars that are visible at full strength for a moment.
  void RevealScrollBars();

  // A finger is panning the content.
  bool IsPanning() const { return FPanning; }
  // A thumb is being dragged: the bars keep their ranges and positions until it is let go.
  bool ScrollBarsLocked() const { return FScrollBarsLocked; }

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
  // Sets the bars again from the content once a dragged thumb is let go (the default: what was
  // asked for while they were locked).
  virtual void UpdateScrollBars();
  // Places the scroll bars (the default: along the right and bottom edges).
  virtual void PlaceScrollBars();
  // The kind of bars changed: the room they take changes (the default places them again).
  virtual void ScrollbarModeChanged() { PlaceScrollBars(); }
  // Whether a finger put down at P (widget coordinates) pans the content (the default: anywhere
  // not on a child).
  virtual bool CanPanAt(const QPoint& P) const;
  // The panning finger moved by ADelta pixels on the widget since it was last heard.
  virtual void Pan(const QPoint& ADelta) { (void)ADelta; }
  // The panning finger lifted.
  virtual void EndPan() {}
  // A finger touched and lifted at P without panning: the default presses and releases the left
  // button there, as a click.
  virtual void Tap(const QPoint& P);
  void resizeEvent(QResizeEvent* AEvent) override;
  bool event(QEvent* AEvent) override;

private:
  void Connect(QAbstractSlider* ABar);
  void ActionTriggered(QAbstractSlider* ABar, int AAction);
  void ShowBars();
  bool TouchEvent(QTouchEvent* AEvent);

  QScrollBar* FHorzScrollBar;
  QScrollBar* FVertScrollBar;
  ThxTouchScrollBar* FHorzTouchBar;
  ThxTouchScrollBar* FVertTouchBar;
  TScrollbarMode FScrollbarMode = sbmClassic;
  bool FBarVisible[2] = {true, true};
  bool FSettingInfo = false;
  bool FScrollBarsLocked = false;
  // What the content asked of each bar while they were locked.
  struct TScrollBarInfo {
    bool Pending = false;
    int Min = 0, Max = 0, Step = 1, Page = 1, Pos = 0;
    bool Visible = true;
  };
  TScrollBarInfo FLockedInfo[2];
  bool FMirrored = false;
  // The finger followed: its id, where it went down and where it was last heard.
  int FTouchId = -1;
  QPoint FTouchStart, FTouchLast;
  bool FPanning = false;
};
