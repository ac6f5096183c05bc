// The control's model as a window shows it: worksheets get the layout object, and repainting and
// the scroll bars go to the window that hosts the control (nothing while none is attached).
#pragma once

#include "spreadsheet/core/model/workbook/spreadsheet_control.h"

#include <functional>

class hxCanvas;
class ThxSpreadSheetTableViewCustomCellViewInfo;
class ThxSpreadSheetTableViewCustomDataCellViewInfo;
class ThxSpreadSheetTableViewHeaderCellViewInfo;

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

  // --- Custom drawing: a handler that sets AHandled paints the element itself (the element's own
  // painting is skipped). AHandled is false before the call.
  // A data cell or merged area; raised only while assigned, with the cell's font, text colour and
  // background colour already on the canvas.
  std::function<void(ThxSpreadSheetTableView*, hxCanvas&, ThxSpreadSheetTableViewCustomDataCellViewInfo*, bool& AHandled)>
    OnCustomDrawTableViewCell;
  // Every other element of a worksheet: backgrounds, frozen-pane separators, outline areas and
  // buttons, area frames, drawing objects.
  std::function<void(ThxSpreadSheetTableView*, hxCanvas&, ThxSpreadSheetTableViewCustomCellViewInfo*, bool& AHandled)>
    OnCustomDrawTableViewCommonCell;
  // A column or row header or the corner, with the header font on the canvas.
  std::function<void(ThxSpreadSheetTableView*, hxCanvas&, ThxSpreadSheetTableViewHeaderCellViewInfo*, bool& AHandled)>
    OnCustomDrawTableViewHeaderCell;

  bool HasCustomDrawTableViewCell() const { return bool(OnCustomDrawTableViewCell); }
  virtual void DoCustomDrawTableViewCell(ThxSpreadSheetTableView* AView, hxCanvas& ACanvas,
                                         ThxSpreadSheetTableViewCustomDataCellViewInfo* AViewInfo, bool& AHandled);
  virtual void DoCustomDrawTableViewCommonCell(ThxSpreadSheetTableView* AView, hxCanvas& ACanvas,
                                               ThxSpreadSheetTableViewCustomCellViewInfo* AViewInfo, bool& AHandled);
  virtual void DoCustomDrawTableViewHeaderCell(ThxSpreadSheetTableView* AView, hxCanvas& ACanvas,
                                               ThxSpreadSheetTableViewHeaderCellViewInfo* AViewInfo, bool& AHandled);

private:
  IhxSpreadSheetViewHost* FHost;
};
