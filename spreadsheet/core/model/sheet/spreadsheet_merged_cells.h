// The merged areas of a worksheet. Merges never overlap: adding one removes those it intersects.
// Lookups go through an index by row and a one-entry cache, as painting and navigation ask for
// the same cells again and again. Merges taller than hxMergedCellTallRows (whole columns, long
// runs) are kept apart in a short list that every query also checks, so that they are not filed
// under each of their rows.
#pragma once

#include "platform/core/geometry.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

class ThxSpreadSheetCell;
class ThxSpreadSheetMergedCellList;
class ThxSpreadSheetTableView;

class ThxSpreadSheetMergedCell {
public:
  explicit ThxSpreadSheetMergedCell(ThxSpreadSheetMergedCellList* AOwner) : FOwner(AOwner) {}

  const TRect& Area() const { return FArea; }
  // The existing cell at the top-left corner (never created).
  ThxSpreadSheetCell* ActiveCell() const;
  ThxSpreadSheetMergedCellList* Owner() const { return FOwner; }
  ThxSpreadSheetTableView* View() const;
  bool Contains(int ARow, int AColumn) const;
  bool Intersects(const TRect& AArea) const;

private:
  friend class ThxSpreadSheetMergedCellList;
  TRect FArea;
  ThxSpreadSheetMergedCellList* FOwner;
  // When the merge was last filed: a row's merges are met in this order.
  std::uint64_t FFiled = 0;
};

// Merges with more rows than this are not filed by row.
constexpr int hxMergedCellTallRows = 1024;

class ThxSpreadSheetMergedCellList {
public:
  explicit ThxSpreadSheetMergedCellList(ThxSpreadSheetTableView* AView);
  ~ThxSpreadSheetMergedCellList();
  ThxSpreadSheetMergedCellList(const ThxSpreadSheetMergedCellList&) = delete;
  ThxSpreadSheetMergedCellList& operator=(const ThxSpreadSheetMergedCellList&) = delete;

  ThxSpreadSheetTableView* View() const { return FView; }
  int Count() const { return int(FItems.size()); }
  ThxSpreadSheetMergedCell* First() const { return FItems.empty() ? nullptr : FItems.front().get(); }
  ThxSpreadSheetMergedCell* Last() const { return FItems.empty() ? nullptr : FItems.back().get(); }
  ThxSpreadSheetMergedCell* GetItem(int AIndex) const;
  int IndexOf(const ThxSpreadSheetMergedCell* AItem) const;

  // nullptr for an invalid or single-cell area; else the new merge (intersecting merges removed
  // first unless a file is being read).
  ThxSpreadSheetMergedCell* Add(const TRect& AArea);
  ThxSpreadSheetMergedCell* Add(const QString& AArea);
  void Delete(ThxSpreadSheetMergedCell* AItem);
  // A merge of AArea at AIndex of the list (clamped), nothing removed first (undo puts a merge
  // back in its place).
  ThxSpreadSheetMergedCell* Insert(int AIndex, const TRect& AArea);
  // Gives a merge another area (a shift moved or stretched it); the cells stay as they are.
  void SetArea(ThxSpreadSheetMergedCell* AItem, const TRect& AArea);
  void DeleteItemsInArea(const TRect& AArea, bool AEnclosedItemsOnly = false);
  void Clear();

  ThxSpreadSheetMergedCell* FindCell(int ARow, int AColumn) const;
  // The merge holding the cell, else the cell itself.
  TRect ExpandArea(int AColumn, int ARow) const;
  TRect CheckCell(int ARow, int AColumn) const { return ExpandArea(AColumn, ARow); }
  // AArea widened so that merges cut by its left or right edge lie inside.
  TRect ExpandArea(const TRect& AArea) const;
  // Each merge of each filed row of AArea overlapping its columns (a merge once per row).
  void EnumCells(const TRect& AArea, const std::function<void(ThxSpreadSheetMergedCell*)>& AProc) const;
  void EnumCells(const std::function<void(ThxSpreadSheetMergedCell*)>& AProc) const;
  // The merges of EnumCells, each once.
  void Extract(const TRect& AArea, std::vector<ThxSpreadSheetMergedCell*>& ADest) const;
  bool HasItemsInArea(const TRect& AArea) const;

private:
  using TRowList = std::vector<ThxSpreadSheetMergedCell*>;
  static bool IsTall(const ThxSpreadSheetMergedCell* AItem);
  void FileItem(ThxSpreadSheetMergedCell* AItem);
  void UnfileItem(ThxSpreadSheetMergedCell* AItem);
  void SetItemArea(ThxSpreadSheetMergedCell* AItem, const TRect& AArea);
  void Changed();
  void ClearCaches() const;

  ThxSpreadSheetTableView* FView;
  std::vector<std::unique_ptr<ThxSpreadSheetMergedCell>> FItems;  // insertion order
  std::unordered_map<int, TRowList> FRows;  // the merges of each row, in filing order
  TRowList FTallItems;                      // merges that are not filed by row, in filing order
  std::uint64_t FFileCounter = 0;
  bool FIsDeleting = false;
  bool FKeepCells = false;  // filing an area leaves the cells' values and styles alone
  mutable ThxSpreadSheetMergedCell* FCachedCell = nullptr;
  mutable TPoint FCachedPoint{-1, -1};
  mutable TRect FCachedSourceArea{-1, -1, -1, -1};
  mutable TRect FCachedExpandedArea{-1, -1, -1, -1};
};
