// Right-to-left sheets are laid out left to right and shown mirrored: the control paints them under
// a horizontally mirrored world transform and mirrors the mouse positions back. What must still read
// the right way round (texts, icons, pictures) is drawn inside this scope: it mirrors the canvas once
// more about the box the drawing fills, so the drawing keeps its mirrored place and shows unmirrored.
// Under a transform that does not mirror the scope does nothing.
#pragma once

#include "platform/core/canvas.h"

#include <QRectF>
#include <QTransform>

class ThxUnmirroredCanvasScope {
public:
  ThxUnmirroredCanvasScope(hxCanvas& ACanvas, const QRectF& ABox);
  ThxUnmirroredCanvasScope(hxCanvas& ACanvas, const TRect& ABox);
  ~ThxUnmirroredCanvasScope();
  ThxUnmirroredCanvasScope(const ThxUnmirroredCanvasScope&) = delete;
  ThxUnmirroredCanvasScope& operator=(const ThxUnmirroredCanvasScope&) = delete;

  // Whether the canvas was mirrored (and is turned back inside the scope).
  bool Active() const { return FActive; }
  // Text flags for a box turned back: left and right alignment exchanged, so that a line keeps its
  // side of the mirrored box (the start of a right-to-left cell is its right edge).
  ThxCanvasTextFlags Flags(ThxCanvasTextFlags AFlags) const;

private:
  hxCanvas& FCanvas;
  QTransform FSaved;
  bool FActive = false;
};

// Whether a transform shows things mirrored left for right.
bool hxIsMirroringTransform(const QTransform& ATransform);
