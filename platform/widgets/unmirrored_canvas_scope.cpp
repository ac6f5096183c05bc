#include "platform/widgets/unmirrored_canvas_scope.h"

bool hxIsMirroringTransform(const QTransform& ATransform) { return ATransform.determinant() < 0; }

ThxUnmirroredCanvasScope::ThxUnmirroredCanvasScope(hxCanvas& ACanvas, const QRectF& ABox)
  : FCanvas(ACanvas), FSaved(ACanvas.WorldTransform()), FActive(hxIsMirroringTransform(FSaved))
{
  if (!FActive) return;
  const double c = ABox.left() + ABox.right();
  FCanvas.SetWorldTransform(QTransform(-1, 0, 0, 1, c, 0) * FSaved);
}

ThxUnmirroredCanvasScope::ThxUnmirroredCanvasScope(hxCanvas& ACanvas, const TRect& ABox)
  : ThxUnmirroredCanvasScope(ACanvas, QRectF(ABox.Left, ABox.Top, ABox.Width(), ABox.Height()))
{
}

ThxUnmirroredCanvasScope::~ThxUnmirroredCanvasScope()
{
  if (FActive) FCanvas.SetWorldTransform(FSaved);
}

ThxCanvasTextFlags ThxUnmirroredCanvasScope::Flags(ThxCanvasTextFlags AFlags) const
{
  if (!FActive || AFlags.Contains(ctfCenter)) return AFlags;
  if (AFlags.Contains(ctfRight)) AFlags.Exclude(ctfRight);
  else AFlags.Include(ctfRight);
  return AFlags;
}
