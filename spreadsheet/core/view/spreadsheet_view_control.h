// The control's model as a window shows it: worksheets get the layout object, and repainting and
// the scroll bars go to the window that hosts the control (nothing while none is attached).
#pragma once

#include "spreadsheet/core/model/workbook/spreadsheet_control.h"

// What the window offers the model.
class IhxSpreadSheetViewHost {
public:
  virtual ~IhxSpreadSheetViewHost() = default;
  virtual void HostInvalidateRect(const TRect& R) = 0;
  virtual void HostSetScrollBarInfo(Qt::Orientation AKind, int AMin, int AMax, int AStep, int APage, int APos, bool AVisible) = 0;
  // The model's layout changed (sheets added, renamed, activated): the window re-lays itself.
  virtual void HostLayoutChanged() = 0;
};

class ThxSpreadSheetViewControl : public ThxCustomSpreadSheet {
public:
  // Made by ThxCustomSpreadSheet::Create<ThxSpreadSheetViewControl>(host).
  explicit ThxSpreadSheetViewControl(IhxSpreadSheetViewHost* AHost = nullptr) : FHost(AHost) {}

  IhxSpreadSheetViewHost* Host() const { return FHost; }
  void SetHost(IhxSpreadSheetViewHost* AValue) { FHost = AValue; }

  void InvalidateRect(const TRect& R) override;
  void SetScrollBarInfo(Qt::Orientation AKind, int AMin, int AMax, int AStep, int APage, int APos, bool AVisible) override;
  std::unique_ptr<ThxSpreadSheetCustomViewViewInfo> CreateTableViewInfo(ThxSpreadSheetTableView* AView) override;
  void DoLayoutChanged() override;
  void DoActiveSheetChanged() override;

private:
  IhxSpreadSheetViewHost* FHost;
};
