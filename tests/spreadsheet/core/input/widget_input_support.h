// The control widget shown, with the prompts recording their messages: the fixture of the tests
// that drive the real widget by keys and the mouse.
#pragma once

#include "tests/spreadsheet/core/view/view_test_support.h"

#include "spreadsheet/core/input/spreadsheet_editing_controller.h"
#include "spreadsheet/core/input/spreadsheet_input_commands.h"
#include "spreadsheet/core/input/spreadsheet_table_view_controller.h"

#include <QStringList>

class WidgetInput : public ViewFixture {
protected:
  void SetUp() override
  {
    ViewFixture::SetUp();
    Widget->show();
    hxSpreadSheetInputPrompts().ShowMessage = [this](const QString& AText) { Messages << AText; };
  }
  void TearDown() override { hxSpreadSheetResetInputPrompts(); }

  ThxSpreadSheetTableViewController& Controller() { return *hxSpreadSheetTableViewController(&Sheet()); }
  ThxSpreadSheetTableViewEditingController& Editing() { return Controller().EditingController(); }
  // The centre of a cell in widget pixels (where it shows, also on a mirrored sheet).
  QPoint Center(int ARow, int AColumn)
  {
    const TRect r = CellRect(ARow, AColumn);
    const int zoom = Sheet().GetZoomFactor();
    const QRect zoomed(r.Left * zoom / 100, r.Top * zoom / 100, r.Width() * zoom / 100, r.Height() * zoom / 100);
    const QRect shown = Widget->MirroredRect(zoomed);
    return QPoint(shown.left() + shown.width() / 2, shown.top() + shown.height() / 2);
  }
  QString Text(int ARow, int AColumn)
  {
    ThxSpreadSheetCell* cell = Sheet().GetCell(ARow, AColumn);
    return cell ? ThxSpreadSheetTableViewEditingController::GetCellEditText(cell) : QString();
  }
  QStringList Messages;
};
