/*
 * Keeps what formulas can read of other workbooks: for each link a target, sheets of stored cell
 * values, and names with their formula text. A link is found by its target, then a sheet or name
 * by its text, and the sheet's cells are read through the view-data interface. The cells sit in
 * one map ordered by row, then column, which the last-row and next-column look-ups rely on.
 */
#include "spreadsheet/core/model/names/spreadsheet_external_links.h"

#include "spreadsheet/foundation/spreadsheet_values.h"

#include <algorithm>
#include <cmath>

ThxSpreadSheetExternalLink::ThxSpreadSheetExternalLink(ThxSpreadSheetExternalLinks* AOwner)
  : ThxSpreadSheetObjectListItem(AOwner), FReferenceLinkHost(ThxSpreadSheetObjectLink::Create(this))
{
}

ThxSpreadSheetExternalLink::~ThxSpreadSheetExternalLink()
{
  // Tokens that still hold the link see the invalid-object instance from now on.
  if (FReferenceLinkHost) FReferenceLinkHost->ReleaseObject();
}

ThxSpreadSheetExternalLinks* ThxSpreadSheetExternalLink::Owner() const
{
  return static_cast<ThxSpreadSheetExternalLinks*>(ThxSpreadSheetObjectListItem::Owner());
}

ThxSpreadSheetExternalSheet* ThxSpreadSheetExternalLink::AddSheet(const QString& AName)
{
  // The vector holds pointers, so a sheet returned earlier stays valid when the vector grows.
  FSheets.push_back(std::make_unique<ThxSpreadSheetExternalSheet>(AName));
  return FSheets.back().get();
}

int ThxSpreadSheetExternalLink::IndexOfSheet(const QString& AName) const
{
  for (std::size_t i = 0; i < FSheets.size(); ++i)
    if (hxSpreadSheetSameText(FSheets[i]->Name(), AName)) return int(i);
  return -1;
}

ThxSpreadSheetExternalSheet* ThxSpreadSheetExternalLink::SheetByName(const QString& AName) const
{
  const int index = IndexOfSheet(AName);
  return index < 0 ? nullptr : FSheets[std::size_t(index)].get();
}

QString ThxSpreadSheetExternalLink::NameRefersTo(const QString& ASheet, const QString& AName) const
{
  // Scope -1 stands for the workbook, as in SheetIndex. A sheet name that is not found ends the
  // search with a null string; it does not fall back to the workbook's names.
  const int scope = ASheet.isEmpty() ? -1 : IndexOfSheet(ASheet);
  if (!ASheet.isEmpty() && scope < 0) return QString();
  for (const ThxSpreadSheetExternalName& name : FNames)
    if (name.SheetIndex == scope && hxSpreadSheetSameText(name.Name, AName)) return name.RefersTo;
  // A name of the workbook also reads after a sheet's name when that sheet has none of its own.
  if (scope >= 0)
    for (const ThxSpreadSheetExternalName& name : FNames)
      if (name.SheetIndex < 0 && hxSpreadSheetSameText(name.Name, AName)) return name.RefersTo;
  return QString();
}

// ---------------------------------------------------------------------------------------------

void ThxSpreadSheetExternalSheet::SetCachedValue(int ARow, int AColumn, const Variant& AValue, ThxSpreadSheetFormulaErrorCode AErrorCode)
{
  // A number that is none (NaN, an infinity) is read as the error #NUM!, as a cell holds it.
  if (AErrorCode == ecNone && AValue.IsFloat() && !std::isfinite(AValue.DoubleValue()))
    FCells.insert_or_assign(std::make_pair(ARow, AColumn), TCell(Variant(), ecNUM));
  else
    FCells.insert_or_assign(std::make_pair(ARow, AColumn), TCell(AValue, AErrorCode));
}

ThxSpreadSheetCellDataType ThxSpreadSheetExternalSheet::TCell::GetDataType() const
{
  // The error is tested first because an error cell may hold an empty value, as the #NUM! cells
  // made by SetCachedValue do, and would otherwise read as blank.
  if (FErrorCode != ecNone) return cdtError;
  if (FValue.IsString()) return cdtString;
  if (FValue.IsBoolean()) return cdtBoolean;
  return FValue.IsEmptyOrNull() ? cdtBlank : cdtFloat;
}

const IhxSpreadSheetCellData* ThxSpreadSheetExternalSheet::GetCellData(int ARow, int AColumn) const
{
  // nullptr means nothing was stored at the position; a stored empty value still gives a cell, of
  // type cdtBlank. Map nodes do not move, so the pointer survives the adding of other cells.
  const auto it = FCells.find(std::make_pair(ARow, AColumn));
  return it == FCells.end() ? nullptr : &it->second;
}

// The last key has the greatest row, but not necessarily the greatest column, so the column extent
// needs a walk over all cells.
int ThxSpreadSheetExternalSheet::GetMaxRowIndex() const { return FCells.empty() ? -1 : FCells.rbegin()->first.first; }

int ThxSpreadSheetExternalSheet::GetMaxColumnIndex() const
{
  int result = -1;
  for (const auto& item : FCells) result = std::max(result, item.first.second);
  return result;
}

int ThxSpreadSheetExternalSheet::GetNextColumnWithNonEmptyCell(int ARow, int AColumn, bool AGoForward) const
{
  if (AGoForward) {
    // With cells in columns 1 and 4 of row 2, going forward from 1 finds 4; from 4 the search
    // lands in a later row or at the end, and 4 itself is returned.
    const auto it = FCells.upper_bound(std::make_pair(ARow, AColumn));
    return it != FCells.end() && it->first.first == ARow ? it->first.second : AColumn;
  }
  auto it = FCells.lower_bound(std::make_pair(ARow, AColumn));
  // Stepping back from the first cell would be undefined, so this test must come before the
  // decrement.
  if (it == FCells.begin()) return AColumn;
  --it;
  return it->first.first == ARow ? it->first.second : AColumn;
}

int ThxSpreadSheetExternalSheet::GetNextRowWithNonEmptyCell(int ARow, int AColumn, bool AGoForward) const
{
  // Few cells: a walk over them all.
  int best = ARow;
  // best == ARow means no candidate yet, since ARow itself never qualifies. With rows 2, 5 and 9
  // filled in the column, row 3 gives 5 forward and 2 backward.
  for (const auto& item : FCells) {
    const auto [row, column] = item.first;
    if (column != AColumn) continue;
    if (AGoForward && row > ARow && (best == ARow || row < best)) best = row;
    if (!AGoForward && row < ARow && (best == ARow || row > best)) best = row;
  }
  return best;
}

// ---------------------------------------------------------------------------------------------

ThxSpreadSheetExternalLinks::~ThxSpreadSheetExternalLinks() { ClearItems(); }

ThxSpreadSheetObjectListItem* ThxSpreadSheetExternalLinks::CreateItem() { return new ThxSpreadSheetExternalLink(this); }

ThxSpreadSheetExternalLink* ThxSpreadSheetExternalLinks::Add(const QString& ATarget)
{
  auto* link = static_cast<ThxSpreadSheetExternalLink*>(CreateItem());
  link->SetTarget(ATarget);
  return link;
}

ThxSpreadSheetExternalLink* ThxSpreadSheetExternalLinks::GetLinkByTarget(const QString& ATarget) const
{
  for (int i = 0; i < Count(); ++i)
    if (hxSpreadSheetSameText(GetItem(i)->Target(), ATarget)) return GetItem(i);
  return nullptr;
}

ThxSpreadSheetExternalLink* ThxSpreadSheetExternalLinks::GetItem(int AIndex) const
{
  return static_cast<ThxSpreadSheetExternalLink*>(ThxSpreadSheetObjectList::GetItem(AIndex));
}
