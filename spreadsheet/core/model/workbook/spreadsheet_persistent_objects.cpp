/*
 * Ties model objects to their spreadsheet and keeps lists that own their items. An item adds
 * itself to its owner's list when constructed and takes itself out when destroyed, so freeing an
 * item is all that Delete and ClearItems need to do. Removing or moving an item reports a change
 * to the control through Changed.
 */
#include "spreadsheet/core/model/workbook/spreadsheet_persistent_objects.h"

#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/sheet/spreadsheet_views.h"

#include <algorithm>

ThxCustomSpreadSheet* ThxSpreadSheetViewPersistentObject::SpreadSheet() const
{
  return FView ? FView->SpreadSheet() : nullptr;
}

int ThxSpreadSheetViewPersistentObject::ScaleFactor() const { return FView ? FView->ScaleFactor() : 100; }

// ---------------------------------------------------------------------------------------------
// Object list items

ThxSpreadSheetObjectListItem::ThxSpreadSheetObjectListItem(ThxSpreadSheetObjectList* AOwner) : FOwner(AOwner)
{
  if (FOwner) FOwner->FItems.push_back(this);
}

ThxSpreadSheetObjectListItem::~ThxSpreadSheetObjectListItem()
{
  if (FOwner) FOwner->Remove(this);
}

int ThxSpreadSheetObjectListItem::Index() const { return FOwner ? FOwner->IndexOf(this) : -1; }

void ThxSpreadSheetObjectListItem::Changed()
{
  if (FOwner) FOwner->Changed();
}

// ---------------------------------------------------------------------------------------------
// Object list

ThxSpreadSheetObjectList::~ThxSpreadSheetObjectList() { ClearItems(); }

ThxSpreadSheetObjectListItem* ThxSpreadSheetObjectList::GetItem(int AIndex) const
{
  if (AIndex < 0 || AIndex >= Count()) return nullptr;
  return FItems[std::size_t(AIndex)];
}

int ThxSpreadSheetObjectList::IndexOf(const ThxSpreadSheetObjectListItem* AItem) const
{
  const auto it = std::find(FItems.begin(), FItems.end(), AItem);
  return it == FItems.end() ? -1 : int(it - FItems.begin());
}

void ThxSpreadSheetObjectList::Clear()
{
  if (!FSpreadSheet) {
    ClearItems();
    return;
  }
  // Keeps the changes reported for each freed item inside one update of the control.
  ThxSpreadSheetUpdate update(*FSpreadSheet);
  ClearItems();
}

void ThxSpreadSheetObjectList::Delete(int AIndex)
{
  // Outside the range GetItem gives nullptr, and deleting that does nothing.
  delete GetItem(AIndex);
}

void ThxSpreadSheetObjectList::Remove(ThxSpreadSheetObjectListItem* AItem)
{
  // Searched from the end: the list is freed last first, so each item is found at once.
  const auto it = std::find(FItems.rbegin(), FItems.rend(), AItem);
  if (it == FItems.rend()) return;
  // The base of a reverse iterator lies one past its element, so the next one's base is the
  // element found.
  FItems.erase(std::next(it).base());
  Changed();
}

void ThxSpreadSheetObjectList::Changed()
{
  if (FSpreadSheet) FSpreadSheet->AddChanges({sscData, sscModified});
}

void ThxSpreadSheetObjectList::ClearItems()
{
  while (!FItems.empty()) delete FItems.back();  // each item takes itself out
}

void ThxSpreadSheetObjectList::Move(ThxSpreadSheetObjectListItem* AItem, int AIndex)
{
  const int from = IndexOf(AItem);
  if (from < 0) return;
  // The item was found, so Count is at least 1 and the upper limit is not below 0.
  const int to = std::clamp(AIndex, 0, Count() - 1);
  if (from == to) return;
  FItems.erase(FItems.begin() + from);
  // The index counts in the list without the item: moving A in A, B, C to 2 leaves B, C and then
  // gives B, C, A.
  FItems.insert(FItems.begin() + to, AItem);
  Changed();
}
