/*
 * Connects the spreadsheet model to the window that hosts it: repaint requests, scroll bar values
 * and layout notices go through FHost and are dropped while it is null. A layout or active-sheet
 * change runs the base class first and then ends in the same host call. The custom-draw methods
 * clear AHandled and then call the matching handler if one is assigned.
 */
#include "spreadsheet/core/view/spreadsheet_view_control.h"

#include "spreadsheet/core/view/spreadsheet_table_view_info.h"

void ThxSpreadSheetViewControl::InvalidateRect(const TRect& R)
{
  if (FHost) FHost->HostInvalidateRect(R);
}

void ThxSpreadSheetViewControl::SetScrollBarInfo(Qt::Orientation AKind, int AMin, int AMax, int AStep, int APage, int APos,
                                                 bool AVisible)
{
  if (FHost) FHost->HostSetScrollBarInfo(AKind, AMin, AMax, AStep, APage, APos, AVisible);
}

std::unique_ptr<ThxSpreadSheetCustomViewViewInfo> ThxSpreadSheetViewControl::CreateTableViewInfo(ThxSpreadSheetTableView* AView)
{
  return std::make_unique<ThxSpreadSheetTableViewInfo>(AView);
}

void ThxSpreadSheetViewControl::DoLayoutChanged()
{
  // The base class goes first, so the host lays itself out again after the base handling has run.
  ThxCustomSpreadSheet::DoLayoutChanged();
  if (FHost) FHost->HostLayoutChanged();
}

void ThxSpreadSheetViewControl::DoActiveSheetChanged()
{
  ThxCustomSpreadSheet::DoActiveSheetChanged();
  if (FHost) FHost->HostLayoutChanged();
}

void ThxSpreadSheetViewControl::DoCustomDrawTableViewCell(ThxSpreadSheetTableView* AView, hxCanvas& ACanvas,
                                                          ThxSpreadSheetTableViewCustomDataCellViewInfo* AViewInfo, bool& AHandled)
{
  // Cleared even when no handler is assigned; otherwise a true left in the caller's variable would
  // suppress the element's own painting.
  AHandled = false;
  if (OnCustomDrawTableViewCell) OnCustomDrawTableViewCell(AView, ACanvas, AViewInfo, AHandled);
}

void ThxSpreadSheetViewControl::DoCustomDrawTableViewCommonCell(ThxSpreadSheetTableView* AView, hxCanvas& ACanvas,
                                                                ThxSpreadSheetTableViewCustomCellViewInfo* AViewInfo, bool& AHandled)
{
  AHandled = false;
  if (OnCustomDrawTableViewCommonCell) OnCustomDrawTableViewCommonCell(AView, ACanvas, AViewInfo, AHandled);
}

void ThxSpreadSheetViewControl::DoCustomDrawTableViewHeaderCell(ThxSpreadSheetTableView* AView, hxCanvas& ACanvas,
                                                                ThxSpreadSheetTableViewHeaderCellViewInfo* AViewInfo, bool& AHandled)
{
  AHandled = false;
  if (OnCustomDrawTableViewHeaderCell) OnCustomDrawTableViewHeaderCell(AView, ACanvas, AViewInfo, AHandled);
}
