// The small bases that tie model objects to their spreadsheet, and the owned object list used by
// the defined names and the external links.
#pragma once

#include "spreadsheet/foundation/spreadsheet_format_settings.h"

#include <vector>

class ThxCustomSpreadSheet;
class ThxSpreadSheetCustomView;

// Base of the objects owned by the control: sheets, options, the history, object lists.
class ThxSpreadSheetPersistentObject : public ThxObject {
public:
  explicit ThxSpreadSheetPersistentObject(ThxCustomSpreadSheet* ASpreadSheet) : FSpreadSheet(ASpreadSheet) {}
  ~ThxSpreadSheetPersistentObject() override = default;
  ThxSpreadSheetPersistentObject(const ThxSpreadSheetPersistentObject&) = delete;
  ThxSpreadSheetPersistentObject& operator=(const ThxSpreadSheetPersistentObject&) = delete;

  ThxCustomSpreadSheet* SpreadSheet() const { return FSpreadSheet; }

protected:
  ThxCustomSpreadSheet* FSpreadSheet;  // not owned
};

// Base of the objects owned by a sheet: painters, view infos, hint controllers.
class ThxSpreadSheetViewPersistentObject {
public:
  explicit ThxSpreadSheetViewPersistentObject(ThxSpreadSheetCustomView* AView) : FView(AView) {}
  virtual ~ThxSpreadSheetViewPersistentObject() = default;
  ThxSpreadSheetViewPersistentObject(const ThxSpreadSheetViewPersistentObject&) = delete;
  ThxSpreadSheetViewPersistentObject& operator=(const ThxSpreadSheetViewPersistentObject&) = delete;

  ThxSpreadSheetCustomView* View() const { return FView; }
  // The view's spreadsheet.
  ThxCustomSpreadSheet* SpreadSheet() const;
  // The sheet's DPI scale in percent (100 at 96 DPI).
  int ScaleFactor() const;

protected:
  ThxSpreadSheetCustomView* FView;  // not owned
};

class ThxSpreadSheetObjectList;

// An item of an object list: creating it appends it to its owner's list, destroying it takes it
// out again. The list owns its items.
class ThxSpreadSheetObjectListItem {
public:
  explicit ThxSpreadSheetObjectListItem(ThxSpreadSheetObjectList* AOwner);
  virtual ~ThxSpreadSheetObjectListItem();
  ThxSpreadSheetObjectListItem(const ThxSpreadSheetObjectListItem&) = delete;
  ThxSpreadSheetObjectListItem& operator=(const ThxSpreadSheetObjectListItem&) = delete;

  ThxSpreadSheetObjectList* Owner() const { return FOwner; }
  // Position in the owner's list; -1 when not there.
  int Index() const;

  // Tells the owner that this item changed.
  virtual void Changed();

private:
  ThxSpreadSheetObjectList* FOwner;
};

class ThxSpreadSheetObjectList : public ThxSpreadSheetPersistentObject {
public:
  explicit ThxSpreadSheetObjectList(ThxCustomSpreadSheet* ASpreadSheet) : ThxSpreadSheetPersistentObject(ASpreadSheet) {}
  // Frees the items (last first).
  ~ThxSpreadSheetObjectList() override;

  int Count() const { return int(FItems.size()); }
  // The item at AIndex; nullptr outside 0..Count-1.
  ThxSpreadSheetObjectListItem* GetItem(int AIndex) const;
  int IndexOf(const ThxSpreadSheetObjectListItem* AItem) const;

  // Frees every item inside the control's BeginUpdate/EndUpdate.
  void Clear();
  // Frees the item at AIndex (nothing outside the range).
  void Delete(int AIndex);
  // Takes the item out of the list (it is not freed); a change when it was there.
  virtual void Remove(ThxSpreadSheetObjectListItem* AItem);
  // Moves an item of the list to AIndex (clamped); a change when it moved.
  void Move(ThxSpreadSheetObjectListItem* AItem, int AIndex);
  // Adds [sscData, sscModified] to the control.
  virtual void Changed();

protected:
  // A new item appended to this list; nullptr in the base.
  virtual ThxSpreadSheetObjectListItem* CreateItem() { return nullptr; }
  // Frees the items from the last to the first.
  virtual void ClearItems();

private:
  friend class ThxSpreadSheetObjectListItem;
  std::vector<ThxSpreadSheetObjectListItem*> FItems;  // owned
};
