// Outline groups of rows or columns: a tree under an invisible root; children lie inside their
// parent, touching siblings merge, and rows and columns have at most 8 outline levels. Collapsing
// hides the items; whether a group is expanded is read back from the items.
#pragma once

#include <functional>
#include <memory>
#include <vector>

class ThxSpreadSheetTableItems;

enum ThxSpreadSheetTableItemGroupExpandButtonPosition { gebpGroupStart, gebpGroupFinish };

// A node of the tree, which owns its children through plain pointers: deleting a group unlinks it
// from its parent and deletes everything below it. Copying is barred because two nodes would then
// own the same children.
class ThxSpreadSheetTableItemGroup {
public:
  ThxSpreadSheetTableItemGroup(ThxSpreadSheetTableItems* AOwner, ThxSpreadSheetTableItemGroup* AParent, int AStartIndex,
                               int AFinishIndex);
  virtual ~ThxSpreadSheetTableItemGroup();
  ThxSpreadSheetTableItemGroup(const ThxSpreadSheetTableItemGroup&) = delete;
  ThxSpreadSheetTableItemGroup& operator=(const ThxSpreadSheetTableItemGroup&) = delete;

  int StartIndex() const { return FStartIndex; }
  void SetStartIndex(int AValue);
  int FinishIndex() const { return FFinishIndex; }
  void SetFinishIndex(int AValue);
  int Count() const { return int(FChildren.size()); }
  // AIndex is not checked and must lie in 0..Count() - 1.
  ThxSpreadSheetTableItemGroup* Items(int AIndex) const { return FChildren[std::size_t(AIndex)]; }
  ThxSpreadSheetTableItemGroup* Parent() const { return FParent; }
  ThxSpreadSheetTableItems* Owner() const { return FOwner; }
  int Index() const;
  int Level() const;
  int GetDepth() const;
  bool CollapsedByUser() const { return FCollapsedByUser; }

  bool Expanded() const;
  void SetExpanded(bool AValue);
  // Goes by the visibility of the items, not by FCollapsedByUser, so a group whose items were
  // hidden in another way is opened.
  void ToggleExpanded() { SetExpanded(!Expanded()); }

  ThxSpreadSheetTableItemGroup* Find(int AIndex, bool ARecursive) const;
  virtual bool HasOwnItems() const;
  void DeleteAll();

  // Calls nest; each needs its EndUpdate, as changes wait for the outermost one.
  void BeginUpdate();
  void EndUpdate();

protected:
  friend class ThxSpreadSheetTableItemGroups;
  void SetParent(ThxSpreadSheetTableItemGroup* AGroup);
  void Changed();
  void ValidateChildren();
  void ShowRange(int AFrom, int ATo);
  void RemoveIndex(int AIndex);
  void SortChildren();
  void DoExpand();

  // Both ends are inclusive, so a group with equal ends holds one index.
  int FFinishIndex = 0;
  int FStartIndex = 0;
  // A change came in under a lock and still has to be passed on.
  bool FHasChanges = false;
  int FLockCount = 0;
  ThxSpreadSheetTableItems* FOwner;
  // Null for the root and for a group being merged away.
  ThxSpreadSheetTableItemGroup* FParent = nullptr;
  std::vector<ThxSpreadSheetTableItemGroup*> FChildren;  // owned, sorted by StartIndex
  // What was last asked for; it can differ from Expanded() while an outer group is collapsed.
  bool FCollapsedByUser = false;
  // Silences Changed while the group is being torn down.
  bool FDestroying = false;
};

// Owns the root and offers the edits by index range. It needs to be a friend of the group class,
// as it calls RemoveIndex and ValidateChildren and reads FChildren directly.
class ThxSpreadSheetTableItemGroups {
public:
  explicit ThxSpreadSheetTableItemGroups(ThxSpreadSheetTableItems* AOwner);
  ~ThxSpreadSheetTableItemGroups();

  ThxSpreadSheetTableItems* Owner() const { return FOwner; }
  // The root stands for no group of its own; its range is the span of the outermost groups.
  ThxSpreadSheetTableItemGroup& Root() const { return *FRoot; }
  int Count() const { return FRoot->Count(); }
  ThxSpreadSheetTableItemGroup* Items(int AIndex) const { return FRoot->Items(AIndex); }
  ThxSpreadSheetTableItemGroupExpandButtonPosition ExpandButtonPosition() const { return FExpandButtonPosition; }
  void SetExpandButtonPosition(ThxSpreadSheetTableItemGroupExpandButtonPosition AValue);

  void Add(int AStartIndex, int AFinishIndex);
  void Add(int AIndex);
  void Delete(int AStartIndex, int AFinishIndex);
  void DeleteAll();
  void ExpandToLevel(int ALevel);
  ThxSpreadSheetTableItemGroup* Find(int AIndex, bool ARecursive = true) const { return FRoot->Find(AIndex, ARecursive); }
  void BeginUpdate() { FRoot->BeginUpdate(); }
  void EndUpdate() { FRoot->EndUpdate(); }
  void Validate();

private:
  ThxSpreadSheetTableItems* FOwner;
  std::unique_ptr<ThxSpreadSheetTableItemGroup> FRoot;
  ThxSpreadSheetTableItemGroupExpandButtonPosition FExpandButtonPosition = gebpGroupFinish;
};
