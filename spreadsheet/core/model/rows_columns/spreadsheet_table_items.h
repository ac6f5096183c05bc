// Rows and columns of a worksheet: sparse lists of items that exist only where a row or column
// differs from the default or holds cells, with their sizes, visibility and styles, the size
// arithmetic the layout uses, best fit and automatic row heights, and the walk over cells.
#pragma once

#include "platform/core/sorted_item_list.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_outline_groups.h"
#include "spreadsheet/foundation/spreadsheet_cell_style.h"

#include <QString>

#include <functional>
#include <memory>

class ThxSpreadSheetTableItems;
class ThxSpreadSheetTableItemGroups;
class ThxSpreadSheetTableView;


class ThxSpreadSheetTableItem {
public:
  ThxSpreadSheetTableItem(ThxSpreadSheetTableItems* AOwner, int AIndex);
  virtual ~ThxSpreadSheetTableItem();
  ThxSpreadSheetTableItem(const ThxSpreadSheetTableItem&) = delete;
  ThxSpreadSheetTableItem& operator=(const ThxSpreadSheetTableItem&) = delete;

  int Index() const { return FIndex; }
  void SetIndex(int AValue) { FIndex = AValue; }
  virtual void ShiftIndex(int ADelta) { FIndex += ADelta; }
  ThxSpreadSheetTableItems* Owner() const { return FOwner; }
  ThxSpreadSheetTableView* View() const;
  ThxSpreadSheetTableItem* Next() const;
  ThxSpreadSheetTableItem* Prev() const;

  // 0 when hidden; the list's default size while DefaultSize; else the own size.
  int Size() const;
  void SetSize(int AValue);
  int CustomSize() const { return FSize; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool AValue);
  bool DefaultSize() const { return FDefaultSize; }
  void SetDefaultSize(bool AValue);
  bool IsCustomSize() const { return FIsCustomSize; }
  // Puts back a size state taken before (undo of an item change).
  void RestoreSizeState(int ASize, bool ADefaultSize, bool ACustomSize, bool AVisible);

  // The item's style (made on first use over the handle); the handle alone costs nothing more.
  ThxSpreadSheetCellStyle& Style();
  ThxSpreadSheetCellStyleHandle* StyleHandle() const;
  void SetStyleHandle(ThxSpreadSheetCellStyleHandle* AValue);
  bool IsDefaultStyle() const;

  // Sizes, visibility and a clone of the style of another item (of any workbook).
  virtual void Assign(const ThxSpreadSheetTableItem& ASource);
  void ApplyBestFit();
  virtual void ApplyBestFitCore();
  virtual int CalculateBestFit() = 0;
  virtual void BestFitChanged() {}

  virtual ThxSpreadSheetCell* GetCell(int AIndex) const = 0;
  virtual int GetCellCount() const = 0;
  virtual ThxSpreadSheetCell* CreateCell(int AIndex) = 0;
  virtual bool HasCells() const = 0;
  bool HasNonEmptyCells(int AFrom, int ATo) const;
  // Every existing cell in index order; AProc returns False to stop.
  virtual void EnumCells(const std::function<bool(ThxSpreadSheetCell*)>& AProc) const;
  QString DisplayText() const;

  void Changed();

protected:
  friend class ThxSpreadSheetTableItemStyleOwner;
  // The style owner notifications.
  virtual void ProcessStyleChanges(ThxSpreadSheetCellStyleHandle* APrev, ThxSpreadSheetCellStyleHandle* ANew);
  // The cells of this row or column, for the style propagation.
  virtual void CollectStyleCells(ThxSpreadSheetCellStyleHandle* APrev, std::vector<ThxSpreadSheetCell*>& ACells) = 0;

  struct TStylePack;
  ThxSpreadSheetTableItems* FOwner;
  ThxSpreadSheetCellStyleHandle* FStyleHandle;  // one reference; nullptr while the style object holds it
  std::unique_ptr<TStylePack> FStyle;
  int FIndex;
  int FSize = 0;
  bool FVisible = true;
  bool FDefaultSize = true;
  bool FIsCustomSize = false;
  bool FBestFitIsDirty = false;
};

class ThxSpreadSheetTableRow : public ThxSpreadSheetTableItem {
public:
  using ThxSpreadSheetTableItem::ThxSpreadSheetTableItem;
  ~ThxSpreadSheetTableRow() override;

  // The row's cell list (empty before the first cell).
  ThxSpreadSheetTableRowCells* Cells() const { return &FCells; }
  ThxSpreadSheetCell* FirstCell() const { return FCells.First(); }
  ThxSpreadSheetCell* LastCell() const { return FCells.Last(); }

  static void* operator new(std::size_t ASize);
  static void operator delete(void* APointer, std::size_t ASize) noexcept;
  bool BestFitIsDirty() const { return FBestFitIsDirty; }
  void SetBestFitIsDirty(bool AValue) { FBestFitIsDirty = AValue; }

  ThxSpreadSheetCell* GetCell(int AColumn) const override { return FCells.Find(AColumn); }
  int GetCellCount() const override;
  ThxSpreadSheetCell* CreateCell(int AColumn) override;
  // The cell at AColumn with the style AStyle, as CreateCell and then SetStyleHandle would leave it
  // (nil: the cell keeps its style, a new one has the default style). While the workbook reads
  // cells, a new cell is made with its style and its row and view hear of it once.
  ThxSpreadSheetCell* CreateCell(int AColumn, ThxSpreadSheetCellStyleHandle* AStyle);
  // The same with a value, as SetAsFloat or SetAsSharedString (AValue not nil) then leave it: a new
  // cell read has its value before its row tells of it, which covers the value's change.
  ThxSpreadSheetCell* CreateCell(int AColumn, ThxSpreadSheetCellStyleHandle* AStyle, double AValue);
  ThxSpreadSheetCell* CreateCell(int AColumn, ThxSpreadSheetCellStyleHandle* AStyle, ThxSpreadSheetSharedString* AValue);
  // One new cell read for AddReadCells: its column, its style (nil: the default) and its value, a
  // number (cdtFloat, Data.Float), a Boolean (cdtBoolean, Data.Byte 0 or 1, the other bytes 0) or
  // a shared string (cdtString, Data.String not nil).
  struct TReadCell {
    int Column = 0;
    ThxSpreadSheetCellStyleHandle* Style = nullptr;
    ThxSpreadSheetCellDataType Type = cdtFloat;
    ThxSpreadSheetCell::TData Data{};
  };
  // While the workbook reads cells, ACount new cells of rising (valid) columns, numbers, Booleans
  // and shared strings: left as the calls of CreateCell(column, style, value) one by one would
  // leave them, the row and view told once (an empty row gets room for them at once). False, and
  // nothing made, outside reading, when the columns do not rise or when the row has a cell from
  // the first one on.
  bool AddReadCells(const TReadCell* ACells, int ACount);
  // Room for ACount cells in all: a reader that knows how many cells the row gets asks once, and
  // the row's list is allocated once instead of growing cell by cell.
  void ReserveCells(int ACount) { FCells.Reserve(ACount); }
  bool HasCells() const override { return !FCells.Empty(); }
  void EnumCells(const std::function<bool(ThxSpreadSheetCell*)>& AProc) const override;
  int CalculateBestFit() override;
  void ApplyBestFitCore() override;
  void BestFitChanged() override;
  // The row's cells go (the row stays).
  void ClearCells();

protected:
  friend class ThxSpreadSheetCell;
  // Style from the row and column and the row's change signal, for a cell that just joined.
  virtual void InitializeCell(ThxSpreadSheetCell* ACell);
  void CollectStyleCells(ThxSpreadSheetCellStyleHandle* APrev, std::vector<ThxSpreadSheetCell*>& ACells) override;

private:
  // A new cell read with its style and value, made and told of at once; nil when the workbook is
  // not reading cells or the cell is there already.
  ThxSpreadSheetCell* AddReadCell(int AColumn, ThxSpreadSheetCellStyleHandle* AStyle, ThxSpreadSheetCellDataType AType,
                                  const ThxSpreadSheetCell::TData& AData);

  mutable ThxSpreadSheetTableRowCells FCells;
};

class ThxSpreadSheetTableColumn : public ThxSpreadSheetTableItem {
public:
  using ThxSpreadSheetTableItem::ThxSpreadSheetTableItem;

  // Moves every row's cell of this column along.
  void ShiftIndex(int ADelta) override;
  ThxSpreadSheetCell* GetCell(int ARow) const override;
  int GetCellCount() const override;
  ThxSpreadSheetCell* CreateCell(int ARow) override;
  bool HasCells() const override;
  int CalculateBestFit() override;

protected:
  void CollectStyleCells(ThxSpreadSheetCellStyleHandle* APrev, std::vector<ThxSpreadSheetCell*>& ACells) override;
};

class ThxSpreadSheetTableItems : public hxSortedItemList<ThxSpreadSheetTableItem> {
public:
  explicit ThxSpreadSheetTableItems(ThxSpreadSheetTableView* AView);
  ~ThxSpreadSheetTableItems() override;

  ThxSpreadSheetTableView* View() const { return FView; }
  ThxSpreadSheetTableItemGroups& Groups() const { return *FGroups; }

  ThxSpreadSheetTableItem* CreateItem(int AIndex);
  ThxSpreadSheetTableItem* GetItem(int AIndex) const { return Find(AIndex); }
  void SetItem(int AIndex, const ThxSpreadSheetTableItem& AValue) { CreateItem(AIndex)->Assign(AValue); }
  // Frees the item (nothing when there is none).
  void DeleteItem(int AIndex) { Delete(AIndex); }

  virtual int GetDefaultSize() const = 0;
  virtual void SetDefaultSize(int AValue) = 0;
  virtual int GetFrozenIndex() const = 0;
  virtual int GetMaxItemIndex() const = 0;
  virtual QString GetItemText(int AIndex) const = 0;
  virtual ThxSpreadSheetTableItems& GetOppositeItems() const = 0;
  virtual bool IsItemSelected(int AIndex) const = 0;
  int DefaultSize() const { return GetDefaultSize(); }

  int GetItemSize(int AIndex) const;
  int GetItemStoredSize(int AIndex) const;
  bool IsItemVisible(int AIndex) const;
  int CountVisibleItems(int AFrom, int ATo) const;
  // Sums in 64 bits: a whole sheet of rows is wider than an Integer at large sizes.
  qint64 GetDistance(int AStartIndex, int AFinishIndex) const;
  qint64 GetPosition(int AIndex) const;
  int GetItemIndexFromDistance(int AStartIndex, int ADistance) const;
  int GetNextVisibleItemIndex(int AIndex, bool AGoForward) const;
  void ResizeItem(int AIndex, int ADelta);

  virtual void Changed();
  // Around a change of item sizes: the sheet's drawing objects keep their place as their anchors say.
  virtual void BeforeResize();
  virtual void AfterResize();

protected:
  virtual std::unique_ptr<ThxSpreadSheetTableItem> CreateItemObject(int AIndex) = 0;

  ThxSpreadSheetTableView* FView;
  std::unique_ptr<ThxSpreadSheetTableItemGroups> FGroups;
  mutable int FPrevIndex = 0;
  mutable qint64 FPrevSize = 0;
};

class ThxSpreadSheetTableRows : public ThxSpreadSheetTableItems {
public:
  using ThxSpreadSheetTableItems::ThxSpreadSheetTableItems;

  ThxSpreadSheetTableRow* CreateItem(int AIndex) { return static_cast<ThxSpreadSheetTableRow*>(ThxSpreadSheetTableItems::CreateItem(AIndex)); }
  ThxSpreadSheetTableRow* GetItem(int AIndex) const { return static_cast<ThxSpreadSheetTableRow*>(Find(AIndex)); }
  ThxSpreadSheetTableRow* First() const { return static_cast<ThxSpreadSheetTableRow*>(ThxSpreadSheetTableItems::First()); }
  ThxSpreadSheetTableRow* Last() const { return static_cast<ThxSpreadSheetTableRow*>(ThxSpreadSheetTableItems::Last()); }

  int GetDefaultSize() const override;
  void SetDefaultSize(int AValue) override;
  int GetFrozenIndex() const override;
  int GetMaxItemIndex() const override { return hxSpreadSheetMaxRowIndex; }
  QString GetItemText(int AIndex) const override { return QString::number(AIndex + 1); }
  ThxSpreadSheetTableItems& GetOppositeItems() const override;
  bool IsItemSelected(int AIndex) const override;

  void CalculateAutoHeight();
  void SetBestFitDirty();
  void ClearCells();
  // The texts of every cell released in batches, the cells left blank and nobody told: for a
  // sheet that goes, before its rows are freed (a million texts spread over memory cost a
  // fraction of what their release cell by cell costs).
  void DropCellStrings() noexcept;
  // Every existing cell of AArea: rows ascending (or descending), cells likewise; AProc returns
  // False to stop.
  void ForEachCell(const TRect& AArea, const std::function<bool(ThxSpreadSheetCell*)>& AProc, bool ARowsForward = true,
                   bool ACellsForward = true) const;

protected:
  std::unique_ptr<ThxSpreadSheetTableItem> CreateItemObject(int AIndex) override;
};

class ThxSpreadSheetTableColumns : public ThxSpreadSheetTableItems {
  bool FShiftingItemsOnly = false;

public:
  using ThxSpreadSheetTableItems::ThxSpreadSheetTableItems;

  ThxSpreadSheetTableColumn* CreateItem(int AIndex) { return static_cast<ThxSpreadSheetTableColumn*>(ThxSpreadSheetTableItems::CreateItem(AIndex)); }
  // A column name as the sheet parses it; EhxSpreadSheetError for an invalid name.
  ThxSpreadSheetTableColumn* CreateItem(const QString& AName);
  ThxSpreadSheetTableColumn* GetItem(int AIndex) const { return static_cast<ThxSpreadSheetTableColumn*>(Find(AIndex)); }
  ThxSpreadSheetTableColumn* First() const { return static_cast<ThxSpreadSheetTableColumn*>(ThxSpreadSheetTableItems::First()); }
  ThxSpreadSheetTableColumn* Last() const { return static_cast<ThxSpreadSheetTableColumn*>(ThxSpreadSheetTableItems::Last()); }

  int GetDefaultSize() const override;
  void SetDefaultSize(int AValue) override;
  int GetFrozenIndex() const override;
  int GetMaxItemIndex() const override { return hxSpreadSheetMaxColumnIndex; }
  // Adds ADelta to the index of every column item from AFromIndex on and leaves the cells where
  // they are (the caller moves them row by row).
  void ShiftItemIndexesOnly(int AFromIndex, int ADelta);
  bool IsShiftingItemsOnly() const { return FShiftingItemsOnly; }
  QString GetItemText(int AIndex) const override;
  ThxSpreadSheetTableItems& GetOppositeItems() const override;
  bool IsItemSelected(int AIndex) const override;

protected:
  std::unique_ptr<ThxSpreadSheetTableItem> CreateItemObject(int AIndex) override;
};
