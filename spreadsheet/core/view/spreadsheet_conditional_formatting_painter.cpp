#include "spreadsheet/core/view/spreadsheet_conditional_formatting_painter.h"
#include "platform/widgets/unmirrored_canvas_scope.h"

#include "platform/core/mul_div.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_scales.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/spreadsheet_patterns.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace {
// X(f): the left edge plus the width times f, rounded half to even.
int Fraction(const TRect& R, double AFraction) { return R.Left + int(std::nearbyint(R.Width() * AFraction)); }

QColor ToQColor(TColor AColor)
{
  const TColor c = hxColorToRGB(AColor);
  return QColor(hxGetRValue(c), hxGetGValue(c), hxGetBValue(c));
}
}  // namespace

ThxSpreadSheetConditionalFormattingStyleViewInfo::ThxSpreadSheetConditionalFormattingStyleViewInfo(const ThxSpreadSheetCellDataBar& ADataBar,
                                                                                                   int AIconIndex, bool AShowCellValue,
                                                                                                   int AScaleFactor)
  : FIconIndex(AIconIndex), FShowCellValue(AShowCellValue), FScaleFactor(AScaleFactor)
{
  FDataBar.Assign(ADataBar);
}

ThxSpreadSheetDrawingStages ThxSpreadSheetConditionalFormattingStyleViewInfo::SupportedDrawingStages() const
{
  ThxSpreadSheetDrawingStages result;
  if (!FDataBarBounds.IsEmpty()) result.Include(dsFirst);
  if (!FIconBounds.IsEmpty()) result.Include(dsSecond);
  return result;
}

void ThxSpreadSheetConditionalFormattingStyleViewInfo::Calculate(const TRect& ABounds, const TRect& AContentBounds)
{
  FTextRect = AContentBounds;
  CalculateIconBounds(FTextRect);
  CalculateDataBarBounds(ABounds);
}

void ThxSpreadSheetConditionalFormattingStyleViewInfo::CalculateIconBounds(TRect& ATextRect)
{
  if (FIconIndex < 0) {
    FIconBounds = TRect(ATextRect.Left, ATextRect.Top, ATextRect.Left, ATextRect.Bottom);
    return;
  }
  const int size = MulDiv(ThxSpreadSheetConditionalFormattingIconSet::IconSize, FScaleFactor, 100);
  const int top = ATextRect.Top + (ATextRect.Height() - size) / 2;
  if (FUseRightToLeftLayout) {
    FIconBounds = TRect(ATextRect.Right - size, top, ATextRect.Right, top + size);
    ATextRect.Right = FIconBounds.Left - 2;
  } else {
    FIconBounds = TRect(ATextRect.Left, top, ATextRect.Left + size, top + size);
    ATextRect.Left = FIconBounds.Right + 2;
  }
}

void ThxSpreadSheetConditionalFormattingStyleViewInfo::CalculateDataBarBounds(const TRect& ABounds)
{
  FDataBarBounds = TRect();
  FDataBarAxisBounds = TRect();
  if (FDataBar.IsEmpty()) return;
  const int a = Fraction(ABounds, FDataBar.AxisPosition);
  FDataBarAxisBounds = FUseRightToLeftLayout ? TRect(a - 1, ABounds.Top, a, ABounds.Bottom) : TRect(a, ABounds.Top, a + 1, ABounds.Bottom);
  TRect bar = ABounds.Inflated(-2);
  if (FDataBar.AxisPosition > FDataBar.Position) {
    bar.Left = Fraction(ABounds, FDataBar.Position);
    bar.Right = FDataBarAxisBounds.Left;
  } else {
    bar.Left = FDataBarAxisBounds.Right;
    bar.Right = Fraction(ABounds, FDataBar.Position);
  }
  FDataBarBounds = bar.IsEmpty() ? TRect() : bar;
}

void ThxSpreadSheetConditionalFormattingStyleViewInfo::Draw(hxCanvas& ACanvas)
{
  Draw(ACanvas, dsFirst);
  Draw(ACanvas, dsSecond);
}

void ThxSpreadSheetConditionalFormattingStyleViewInfo::Draw(hxCanvas& ACanvas, ThxSpreadSheetDrawingStage AStage)
{
  if (AStage == dsFirst) {
    if (FDataBar.AxisColor != clNone && !FDataBarAxisBounds.IsEmpty()) {
      const TColor background = FBackgroundColor == clDefault ? ACanvas.BrushColor() : FBackgroundColor;
      hxSpreadSheetDrawFill(ACanvas, FDataBarAxisBounds, FDataBar.AxisColor, sscfsGray75, background);
    }
    if (FDataBar.Color1 != clNone && !FDataBarBounds.IsEmpty()) {
      QPainter& painter = ACanvas.PreparedPainter();
      const QRect r = FDataBarBounds.ToQRect();
      if (FDataBar.Color1 == FDataBar.Color2) {
        painter.fillRect(r, ToQColor(FDataBar.Color1));
      } else {
        QLinearGradient gradient(QPointF(FDataBarBounds.Left, 0), QPointF(FDataBarBounds.Right, 0));
        gradient.setColorAt(0, ToQColor(FDataBar.Color1));
        gradient.setColorAt(1, ToQColor(FDataBar.Color2));
        painter.fillRect(r, QBrush(gradient));
      }
      if (FDataBar.Border != clNone && FDataBar.Border != clDefault) ACanvas.FrameRect(FDataBarBounds, FDataBar.Border);
    }
    return;
  }
  if (FIconIndex < 0 || FIconBounds.IsEmpty()) return;
  // The large art when the picture is enlarged (a zoom above 100 % or a high-resolution screen).
  const bool large = std::abs(ACanvas.WorldTransform().m11()) * FIconBounds.Width() > 16.5;
  const QImage& icon = hxSpreadSheetConditionalFormattingIconSets().Icon(FIconIndex, large);
  if (icon.isNull()) return;
  const ThxUnmirroredCanvasScope unmirrored(ACanvas, FIconBounds);
  ACanvas.DrawImage(FIconBounds, icon);
}

void ThxSpreadSheetConditionalFormattingStyleViewInfo::Offset(int ADX, int ADY)
{
  FDataBarBounds = FDataBarBounds.Offset(ADX, ADY);
  FDataBarAxisBounds = FDataBarAxisBounds.Offset(ADX, ADY);
  FIconBounds = FIconBounds.Offset(ADX, ADY);
  FTextRect = FTextRect.Offset(ADX, ADY);
}

Ref<ThxSpreadSheetCellStyleHandle> hxSpreadSheetCalculateConditionalStyle(ThxSpreadSheetTableView* AView, int ARow, int AColumn,
                                                                          const ThxSpreadSheetCell* ACell,
                                                                          ThxSpreadSheetCellStyleHandle* AHandle,
                                                                          std::unique_ptr<ThxSpreadSheetConditionalFormattingStyleViewInfo>& AInfo)
{
  AInfo.reset();
  ThxSpreadSheetConditionalDisplay display = hxSpreadSheetConditionalDisplay(AView, ARow, AColumn, ACell, AHandle);
  if (!display.DataBar.IsEmpty() || display.IconIndex >= 0 || !display.ShowCellValue) {
    ThxSpreadSheetCellDataBar bar = display.DataBar;
    // A right-to-left sheet is laid out left to right and shown mirrored: the rules gave the bar
    // the direction it shows with, which the layout takes mirrored.
    if (AView->IsRightToLeft() && !bar.IsEmpty()) {
      std::swap(bar.Color1, bar.Color2);
      bar.AxisPosition = 1 - bar.AxisPosition;
      bar.Position = 1 - bar.Position;
    }
    AInfo = std::make_unique<ThxSpreadSheetConditionalFormattingStyleViewInfo>(bar, display.IconIndex, display.ShowCellValue);
  }
  return display.Style;
}
