#include "app/spreadsheet_control_stand_in.h"

#include <QPalette>

ThxSpreadSheetControlStandIn::ThxSpreadSheetControlStandIn(QWidget* AParent)
  : QWidget(AParent), FSpreadSheet(ThxCustomSpreadSheet::Create<ThxSpreadSheet>())
{
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
}

ThxSpreadSheetControlStandIn::~ThxSpreadSheetControlStandIn() = default;
