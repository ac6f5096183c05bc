// What is selected on a worksheet: an ordered list of areas (the last is the current one) and the
// focused cell, with the protection checks of selecting and the stream form the history keeps.
#pragma once

#include "platform/core/geometry.h"
#include "platform/core/stream_fields.h"

#include <QString>
#include <Qt>

#include <vector>

class ThxSpreadSheetTableView;
class ThxSpreadSheetCell;

class ThxSpreadSheetTableViewSelection {
public:
  explicit ThxSpreadSheetTableViewSelection(ThxSpreadSheetTableView* AView);
  virtual ~ThxSpreadSheetTableViewSelection() = default;
  ThxSpreadSheetTableViewSelection(const ThxSpreadSheetTableViewSelection&) = delete;
  ThxSpreadSheetTableViewSelection& operator=(const ThxSpreadSheetTableViewSelection&) = delete;

  ThxSpreadSheetTableView* View() const { return FView; }
  int Count() const { return int(FItems.size()); }
  const TRect& Items(int AIndex) const { return FItems[std::size_t(AIndex)]; }
  // Edits an area directly; the area is normalised and one change is signalled.
  void SetItem(int AIndex, const TRect& AValue);
  // The one area, or the bounding rectangle of the focus and all areas.
  TRect Area() const;
  int FocusedColumn() const { return FFocusedColumn; }
  int FocusedRow() const { return FFocusedRow; }
  void SetFocusedColumn(int AValue) { SetFocused(FFocusedRow, AValue, {}); }
  void SetFocusedRow(int AValue) { SetFocused(AValue, FFocusedColumn, {}); }
  // The top-left of the merge holding the focused cell.
  TPoint FocusedCellPosition() const;
  ThxSpreadSheetCell* FocusedCell() const;
  void SetFocusedCell(ThxSpreadSheetCell* AValue);
  // The position of the focused container in the sheet's list (-1: none); the container model
  // keeps it here until the containers join the sheet.
  int FocusedContainerIndex() const { return FFocusedContainerIndex; }
  void SetFocusedContainerIndex(int AValue) { FFocusedContainerIndex = AValue; }

  void Add(const TRect& AArea, Qt::KeyboardModifiers AShift = {}, int AFocusedRow = -1, int AFocusedColumn = -1);
  void Add(const QString& AArea, Qt::KeyboardModifiers AShift = {});
  void Add(const QString& AArea, Qt::KeyboardModifiers AShift, const QString& AFocusedCell);
  void SelectCell(int ARow, int AColumn, Qt::KeyboardModifiers AShift = {});
  void SelectAll();
  void SelectColumns(int AStartColumn, int AFinishColumn, Qt::KeyboardModifiers AShift = {});
  void SelectRows(int AStartRow, int AFinishRow, Qt::KeyboardModifiers AShift = {});
  void SetFocused(int ARow, int AColumn, Qt::KeyboardModifiers AShift);
  void Clear();

  void BeginUpdate() { ++FLockCount; }
  void EndUpdate();

  bool HasArea(const TRect& AArea) const;
  bool IsCellSelected(int ARow, int AColumn) const;
  bool IsColumnSelected(int AColumn) const;
  bool IsRowSelected(int ARow) const;
  bool IsEntireColumnSelected(int AColumn) const;
  bool IsEntireRowSelected(int ARow) const;
  std::vector<TRect> ToRectList() const { return FItems; }

  bool CanSelectArea(const TRect& AArea) const;
  // Drops what the sheet's permissions no longer allow.
  void Validate();

  // Focused row, column and container, then the areas (4 Integers each).
  virtual void SaveToStream(hxStreamWriter& AWriter) const;
  // Raises the corrupted-document error for a count or area that does not fit the sheet or the
  // bytes left.
  virtual void LoadFromStream(hxStreamReader& AReader);

  // Counts the change signals (for listeners that only need to know it happened).
  int ChangeCount() const { return FChangeCount; }

protected:
  virtual void Changed();

private:
  void CheckClear(Qt::KeyboardModifiers AShift);
  bool CanFocusCell(int ARow, int AColumn) const;

  ThxSpreadSheetTableView* FView;
  std::vector<TRect> FItems;
  int FFocusedColumn = 0;
  int FFocusedRow = 0;
  int FFocusedContainerIndex = -1;
  int FLockCount = 0;
  int FChangeCount = 0;
};

// Remembers a sheet's selection and puts it back (around a stream paste).
struct ThxSpreadSheetStoredSelection {
  std::vector<TRect> Areas;
  TPoint FocusedCell{-1, -1};      // column, row
  TPoint FirstScrollable{-1, -1};  // the first scrollable column and row of the view
};
void hxSpreadSheetStoreSelection(ThxSpreadSheetTableView* AView, ThxSpreadSheetStoredSelection& AStored);
// The areas go back in order (each one extending the selection), then the focused cell. The stored
// scroll position is not applied here: the sheet has no layout to scroll yet.
void hxSpreadSheetRestoreSelection(ThxSpreadSheetTableView* AView, const ThxSpreadSheetStoredSelection& AStored);
