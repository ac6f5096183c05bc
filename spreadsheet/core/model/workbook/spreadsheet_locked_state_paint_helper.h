// The frozen picture of the control while a long update holds it (a load, a save): which lock
// shows one, and the picture made from the control's last one.
#pragma once

#include <QFont>
#include <QImage>

#include <functional>

class ThxCustomSpreadSheet;
enum ThxLockedStateImageMode : int;

class ThxSpreadSheetLockedStatePaintHelper {
public:
  explicit ThxSpreadSheetLockedStatePaintHelper(ThxCustomSpreadSheet* ASpreadSheet) : FSpreadSheet(ASpreadSheet) {}

  // The outermost BeginUpdate: an image is allowed when its mode asks for one, the options are
  // enabled and the control is not loading or being destroyed at that moment.
  void BeginLock(ThxLockedStateImageMode AMode);
  // The last EndUpdate.
  void EndLock();
  // The frozen picture is shown now (the window paints FrozenImage instead of the cells).
  bool IsActive() const { return FActive; }
  // The lock asked for the picture at once (a load or a save), not at the next paint.
  bool IsImmediate() const { return FImmediate; }

  // The frozen picture made from ALastPicture once per lock: the options' effect and text, unless
  // an OnPrepareLockedStateImage handler says it has prepared the picture itself.
  const QImage& FrozenImage(const QImage& ALastPicture, const QFont& AControlFont);

  // Called when an immediate lock starts, so that the window paints the picture at once.
  std::function<void()> OnImmediateLock;

private:
  void PaintDefault(QImage& AImage, const QFont& AControlFont) const;

  ThxCustomSpreadSheet* FSpreadSheet;  // not owned
  bool FActive = false;
  bool FImmediate = false;
  bool FPrepared = false;
  QImage FImage;
};
