// Holds the window's place for the spreadsheet control widget while the view is being built: a
// plain widget that owns the headless control and offers it through the same accessor.
#pragma once

#include "spreadsheet/core/model/workbook/spreadsheet_control.h"

#include <QWidget>

#include <memory>

class ThxSpreadSheetControlStandIn : public QWidget {
public:
  explicit ThxSpreadSheetControlStandIn(QWidget* AParent = nullptr);
  ~ThxSpreadSheetControlStandIn() override;

  ThxCustomSpreadSheet& SpreadSheet() { return *FSpreadSheet; }

private:
  std::unique_ptr<ThxCustomSpreadSheet> FSpreadSheet;
};
