// The window's sheet as a picture: its laid-out cells, a cell's rectangle on the control and a grab
// of the control, for the tests that look at chosen pixels of what the sheet paints.
#pragma once

#include "app/spreadsheet_rl_form.h"
#include "spreadsheet/core/view/spreadsheet_control_widget.h"
#include "spreadsheet/core/view/spreadsheet_table_view_info.h"

#include <QImage>

inline ThxSpreadSheetTableViewInfo& SheetLayout(TSpreadSheetRLForm& AWindow)
{
  ThxSpreadSheetTableViewInfo* layout = AWindow.hxSpreadSheet1->ActiveViewInfo();
  layout->Validate();
  return *layout;
}

// The cell's rectangle on the control, without its grid lines and the selection frame.
inline TRect SheetCellRect(TSpreadSheetRLForm& AWindow, int ARow, int AColumn)
{
  ThxSpreadSheetTableViewInfo& layout = SheetLayout(AWindow);
  return layout.ContentRectToScreenRect(layout.GetCellBounds(ARow, AColumn)).Inflated(-3);
}

inline QImage SheetPicture(TSpreadSheetRLForm& AWindow)
{
  AWindow.hxSpreadSheet1->UpdateGeometry();
  return AWindow.hxSpreadSheet1->Grab();
}
