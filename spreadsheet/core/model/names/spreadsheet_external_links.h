// The other workbooks that formulas of this workbook refer to.
#pragma once

#include "spreadsheet/core/model/names/spreadsheet_formula_engine_services.h"
#include "spreadsheet/core/model/workbook/spreadsheet_persistent_objects.h"

#include <QString>

#include <map>
#include <memory>
#include <utility>
#include <vector>

class ThxSpreadSheetExternalLinks;

// One sheet of an external workbook as the file last saw it: the values its formulas read (the
// cells are never calculated; formulas read them as they read a sheet's cells).
class ThxSpreadSheetExternalSheet : public ThxObject, public IhxSpreadSheetViewData {
public:
  explicit ThxSpreadSheetExternalSheet(const QString& AName) : FName(AName) {}

  const QString& Name() const { return FName; }
  // A value stored for the cell (an error with AErrorCode set; a text, number or boolean).
  void SetCachedValue(int ARow, int AColumn, const Variant& AValue, ThxSpreadSheetFormulaErrorCode AErrorCode = ecNone);
  // Each stored cell in row, then column order.
  template <class TProc>
  void EnumCells(TProc&& AProc) const
  {
    for (const auto& [position, cell] : FCells) AProc(position.first, position.second, cell.GetValue(), cell.GetErrorCode());
  }
  // Whether the file gave this sheet's values as not refreshed.
  bool RefreshError() const { return FRefreshError; }
  void SetRefreshError(bool AValue) { FRefreshError = AValue; }

  // IhxSpreadSheetViewData
  const IhxSpreadSheetCellData* GetCellData(int ARow, int AColumn) const override;
  int GetMaxRowIndex() const override;
  int GetMaxColumnIndex() const override;
  int GetNextColumnWithNonEmptyCell(int ARow, int AColumn, bool AGoForward) const override;
  int GetNextRowWithNonEmptyCell(int ARow, int AColumn, bool AGoForward) const override;
  void SetValue(int, int, const Variant&, ThxSpreadSheetFormulaErrorCode) override {}

private:
  class TCell : public IhxSpreadSheetCellData {
  public:
    TCell(const Variant& AValue, ThxSpreadSheetFormulaErrorCode AErrorCode) : FValue(AValue), FErrorCode(AErrorCode) {}
    ThxSpreadSheetCellDataType GetDataType() const override;
    ThxSpreadSheetFormulaErrorCode GetErrorCode() const override { return FErrorCode; }
    double GetDateTimeValue() const override { return 0; }
    IhxSpreadSheetFormula* GetFormula() const override { return nullptr; }
    Variant GetValue() const override { return FValue; }

  private:
    Variant FValue;
    ThxSpreadSheetFormulaErrorCode FErrorCode;
  };
  QString FName;
  std::map<std::pair<int, int>, TCell> FCells;  // (row, column)
  bool FRefreshError = false;
};

// A name defined in an external workbook, with its formula text as the file stored it.
struct ThxSpreadSheetExternalName {
  QString Name;
  QString RefersTo;
  int SheetIndex = -1;  // the sheet (of ThxSpreadSheetExternalLink::Sheets) whose name it is; -1: the workbook's
};

// One external workbook. Formula tokens hold it through its counted link, which reads as the
// invalid-object instance once the link is destroyed.
class ThxSpreadSheetExternalLink : public ThxSpreadSheetObjectListItem, public ThxObject, public IhxSpreadSheetLinkedObject {
public:
  explicit ThxSpreadSheetExternalLink(ThxSpreadSheetExternalLinks* AOwner);
  ~ThxSpreadSheetExternalLink() override;

  ThxSpreadSheetExternalLinks* Owner() const;
  const QString& Target() const { return FTarget; }
  void SetTarget(const QString& AValue) { FTarget = AValue; }
  const QString& ActualTarget() const { return FTarget; }
  IhxSpreadSheetObjectLink* ReferenceLinkHost() const { return FReferenceLinkHost.Get(); }
  IhxSpreadSheetObjectLink* GetObjectLink() const override { return FReferenceLinkHost.Get(); }

  // The sheets of the external workbook with the values the file stored, in the workbook's order.
  const std::vector<std::unique_ptr<ThxSpreadSheetExternalSheet>>& Sheets() const { return FSheets; }
  ThxSpreadSheetExternalSheet* AddSheet(const QString& AName);
  // The sheet whose name equals AName ignoring case, else nullptr.
  ThxSpreadSheetExternalSheet* SheetByName(const QString& AName) const;
  int IndexOfSheet(const QString& AName) const;
  std::vector<ThxSpreadSheetExternalName>& Names() { return FNames; }
  const std::vector<ThxSpreadSheetExternalName>& Names() const { return FNames; }
  // The formula text of the external name AName in the scope of the sheet ASheet (empty: the
  // workbook's), or a null string.
  QString NameRefersTo(const QString& ASheet, const QString& AName) const;

private:
  Ref<IhxSpreadSheetObjectLink> FReferenceLinkHost;
  QString FTarget;
  std::vector<std::unique_ptr<ThxSpreadSheetExternalSheet>> FSheets;
  std::vector<ThxSpreadSheetExternalName> FNames;
};

class ThxSpreadSheetExternalLinks : public ThxSpreadSheetObjectList {
public:
  using ThxSpreadSheetObjectList::ThxSpreadSheetObjectList;
  ~ThxSpreadSheetExternalLinks() override;

  // A new link with that target (no duplicate check).
  ThxSpreadSheetExternalLink* Add(const QString& ATarget);
  // The first link whose target equals ATarget ignoring case, else nullptr.
  ThxSpreadSheetExternalLink* GetLinkByTarget(const QString& ATarget) const;
  // nullptr outside 0..Count-1.
  ThxSpreadSheetExternalLink* GetItem(int AIndex) const;

protected:
  ThxSpreadSheetObjectListItem* CreateItem() override;
};
