/*
 * Decides when an update lock begins whether the control shows a frozen picture, and builds that
 * picture only when it is asked for. BeginLock samples the conditions into the flags, FrozenImage
 * then makes the image from the last painted one and keeps it, and EndLock clears both flags and
 * image.
 */
#include "spreadsheet/core/model/workbook/spreadsheet_locked_state_paint_helper.h"

#include "platform/core/colors.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"

#include <QPainter>

void ThxSpreadSheetLockedStatePaintHelper::BeginLock(ThxLockedStateImageMode AMode)
{
  FPrepared = false;
  FImage = QImage();
  FActive = AMode != lsimNever && FSpreadSheet->OptionsLockedStateImage().Enabled() && !FSpreadSheet->IsDestroying() &&
            !FSpreadSheet->State().Contains(sssReading);
  FImmediate = FActive && AMode == lsimImmediate;
  // Both flags are already set here, so a handler that paints at once finds the lock active.
  if (FImmediate && OnImmediateLock) OnImmediateLock();
}

void ThxSpreadSheetLockedStatePaintHelper::EndLock()
{
  FActive = false;
  FImmediate = false;
  FPrepared = false;
  FImage = QImage();
}

const QImage& ThxSpreadSheetLockedStatePaintHelper::FrozenImage(const QImage& ALastPicture, const QFont& AControlFont)
{
  // A picture of another size, say 900x600 after 800x600, is made anew within the same lock.
  if (!FPrepared || FImage.size() != ALastPicture.size()) {
    FPrepared = true;
    // A deep copy, so that painting the effect leaves the caller's picture untouched.
    FImage = ALastPicture.copy();
    if (!FSpreadSheet->DoPrepareLockedStateImage(FImage)) PaintDefault(FImage, AControlFont);
  }
  return FImage;
}

void ThxSpreadSheetLockedStatePaintHelper::PaintDefault(QImage& AImage, const QFont& AControlFont) const
{
  if (AImage.isNull()) return;
  const ThxSpreadSheetLockedStateImageOptions& options = FSpreadSheet->OptionsLockedStateImage();
  QPainter painter(&AImage);
  // Half way to white or to black.
  if (options.Effect() == lsieLight) painter.fillRect(AImage.rect(), QColor(255, 255, 255, 128));
  if (options.Effect() == lsieDark) painter.fillRect(AImage.rect(), QColor(0, 0, 0, 128));
  const QString text = options.Text();
  if (!options.ShowText() || text.isEmpty()) return;
  painter.setFont(options.Font(AControlFont));
  painter.setPen(hxColorToQColor(options.Color()));
  painter.drawText(AImage.rect(), Qt::AlignCenter | Qt::TextWordWrap, text);
}
