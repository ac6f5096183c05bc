/*
 * Stores one sheet's default cell sizes, zoom and display switches, and works out the value in
 * effect for each switch. The setters store the new value before they call Changed, so the view
 * already reads it when it reacts. Nothing resolved is cached: each Actual getter asks the control
 * again through the view, and uses a fixed value when there is no view or control.
 */
#include "spreadsheet/core/model/sheet/spreadsheet_table_view_options.h"

#include "platform/core/mul_div.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"

#include <algorithm>

namespace {

bool hxResolve(ThxDefaultBoolean AValue, bool ADefault) { return AValue == bDefault ? ADefault : AValue == bTrue; }

}  // namespace

void ThxSpreadSheetTableViewOptions::SetDefaultColumnWidth(int AValue)
{
  // Limiting comes before the comparison, so -5 on a sheet already at 0 counts as no change.
  AValue = std::max(AValue, 0);
  if (FDefaultColumnWidth == AValue) return;
  FDefaultColumnWidth = AValue;
  Changed(sscLayout);
}

void ThxSpreadSheetTableViewOptions::SetDefaultRowHeight(int AValue)
{
  AValue = std::max(AValue, 0);
  if (FDefaultRowHeight == AValue) return;
  FDefaultRowHeight = AValue;
  Changed(sscLayout);
}

void ThxSpreadSheetTableViewOptions::SetZoomFactor(int AValue)
{
  AValue = std::clamp(AValue, MinZoomFactor, MaxZoomFactor);
  if (FZoomFactor == AValue) return;
  FZoomFactor = AValue;
  // Both changes go in one call, so an unlocked view handles them in a single pass.
  Changed({sscZoom, sscLayout});
}

// AField refers to the member itself. The caller picks the change kind, and sscData also makes the
// view mark all formulas as changed.
void ThxSpreadSheetTableViewOptions::SetSwitch(ThxDefaultBoolean& AField, ThxDefaultBoolean AValue,
                                               ThxSpreadSheetChange AChange)
{
  if (AField == AValue) return;
  AField = AValue;
  Changed(AChange);
}

namespace {
const ThxSpreadSheetOptionsView* hxViewOptions(const ThxSpreadSheetCustomView* AView)
{
  return AView && AView->SpreadSheet() ? &AView->SpreadSheet()->OptionsView() : nullptr;
}
}  // namespace

bool ThxSpreadSheetTableViewOptions::ActualGridLines() const
{
  const auto* o = hxViewOptions(FView);
  return hxResolve(FGridLines, o ? o->GridLines() : true);
}

bool ThxSpreadSheetTableViewOptions::ActualHeaders() const
{
  const auto* o = hxViewOptions(FView);
  return hxResolve(FHeaders, o ? o->Headers() : true);
}

bool ThxSpreadSheetTableViewOptions::ActualHorizontalScrollBar() const
{
  const auto* o = hxViewOptions(FView);
  return hxResolve(FHorizontalScrollBar, o ? o->HorizontalScrollBar() : true);
}

bool ThxSpreadSheetTableViewOptions::ActualShowFormulas() const
{
  const auto* o = hxViewOptions(FView);
  return hxResolve(FShowFormulas, o ? o->ShowFormulas() : false);
}

bool ThxSpreadSheetTableViewOptions::ActualRightToLeftLayout() const
{
  // This switch follows the control's BiDiMode, not its view options; without a control it
  // resolves to left-to-right.
  const bool controlRightToLeft = FView && FView->SpreadSheet() && FView->SpreadSheet()->BiDiMode() == bdRightToLeft;
  return hxResolve(FRightToLeftLayout, controlRightToLeft);
}

bool ThxSpreadSheetTableViewOptions::ActualVerticalScrollBar() const
{
  const auto* o = hxViewOptions(FView);
  return hxResolve(FVerticalScrollBar, o ? o->VerticalScrollBar() : true);
}

bool ThxSpreadSheetTableViewOptions::ActualZeroValues() const
{
  const auto* o = hxViewOptions(FView);
  return hxResolve(FZeroValues, o ? o->ZeroValues() : true);
}

void ThxSpreadSheetTableViewOptions::Assign(const ThxSpreadSheetTableViewOptions& ASource)
{
  if (&ASource == this) return;
  BeginUpdate();
  // The fields are copied directly, since each setter would raise a change of its own.
  FGridLines = ASource.FGridLines;
  FHeaders = ASource.FHeaders;
  FHorizontalScrollBar = ASource.FHorizontalScrollBar;
  FShowFormulas = ASource.FShowFormulas;
  FRightToLeftLayout = ASource.FRightToLeftLayout;
  FVerticalScrollBar = ASource.FVerticalScrollBar;
  FZeroValues = ASource.FZeroValues;
  FZoomFactor = ASource.FZoomFactor;
  Changed(sscLayout);
  EndUpdate();
}

void ThxSpreadSheetTableViewOptions::ChangeScale(int ANumerator, int ADenominator)
{
  // A row height of 20 scaled by 3/2 becomes 30. Going through the setters keeps the lower limit
  // and the notification.
  SetDefaultColumnWidth(MulDiv(FDefaultColumnWidth, ANumerator, ADenominator));
  SetDefaultRowHeight(MulDiv(FDefaultRowHeight, ANumerator, ADenominator));
}
