/*
 * Maintains the tree of outline groups and turns expand and collapse requests into item
 * visibility. Edits change ranges or links and end in Changed, which walks up to the root; the
 * root then notifies the item list. BeginUpdate and EndUpdate hold that walk back, and the last
 * EndUpdate merges siblings before it reports. A merge deletes the group that was absorbed, so a
 * group pointer may not outlive an edit of the tree. The wish to collapse is kept in
 * FCollapsedByUser, apart from the visibility of the items, so that opening an outer group can
 * leave a nested one shut.
 */
#include "spreadsheet/core/model/sheet/spreadsheet_outline_groups.h"

#include "spreadsheet/core/model/rows_columns/spreadsheet_table_items.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <algorithm>

namespace {
// The level of ungrouped items counts too, so groups nest seven deep, from Level() 0 to 6.
constexpr int MaxOutlineLevels = 8;
}

ThxSpreadSheetTableItemGroup::ThxSpreadSheetTableItemGroup(ThxSpreadSheetTableItems* AOwner, ThxSpreadSheetTableItemGroup* AParent,
                                                           int AStartIndex, int AFinishIndex)
  : FOwner(AOwner)
{
  // The root is made while its item list is being constructed: only real groups are clamped.
  if (AParent) {
    const int maxIndex = AOwner->GetMaxItemIndex();
    AStartIndex = std::clamp(AStartIndex, 0, maxIndex);
    AFinishIndex = std::clamp(AFinishIndex, 0, maxIndex);
  }
  // The ends may come in either order: 7 and 3 give the group 3..7.
  FStartIndex = std::min(AStartIndex, AFinishIndex);
  FFinishIndex = std::max(AStartIndex, AFinishIndex);
  if (AParent) {
    // The lock delays merging and the report until the group is linked and has widened its parent.
    // SetParent can throw at the level limit, so the lock is released on that path as well.
    AParent->BeginUpdate();
    try {
      SetParent(AParent);
    } catch (...) {
      AParent->EndUpdate();
      throw;
    }
    AParent->EndUpdate();
  }
}

// Each child's destructor takes the child out of FChildren, which is what ends the loop. Nothing
// is reported from here: DeleteAll and RemoveIndex set FHasChanges themselves.
ThxSpreadSheetTableItemGroup::~ThxSpreadSheetTableItemGroup()
{
  FDestroying = true;
  while (!FChildren.empty()) delete FChildren.back();
  if (FParent) {
    auto& siblings = FParent->FChildren;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}

void ThxSpreadSheetTableItemGroup::SetParent(ThxSpreadSheetTableItemGroup* AGroup)
{
  // Checked before any link changes, so a throw leaves the tree as it was. GetDepth counts this
  // group as 1: a single group under a parent of level 5 gives 5 + 1 + 2 = 8 and passes, under
  // level 6 it gives 9 and throws.
  if (AGroup && AGroup->Level() + GetDepth() + 2 > MaxOutlineLevels) throw EhxSpreadSheetError(shxErrorMaxOutlineLevel);
  if (AGroup == FParent) return;
  if (FParent) {
    auto& siblings = FParent->FChildren;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    FParent->Changed();
  }
  FParent = AGroup;
  if (AGroup) {
    AGroup->FChildren.push_back(this);
    AGroup->SortChildren();
  }
  Changed();
}

void ThxSpreadSheetTableItemGroup::SortChildren()
{
  std::stable_sort(FChildren.begin(), FChildren.end(),
                   [](const ThxSpreadSheetTableItemGroup* A, const ThxSpreadSheetTableItemGroup* B) { return A->FStartIndex < B->FStartIndex; });
}

int ThxSpreadSheetTableItemGroup::Index() const
{
  if (!FParent) return -1;
  const auto& siblings = FParent->FChildren;
  return int(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

// The root is -1, so that the outermost real groups have level 0.
int ThxSpreadSheetTableItemGroup::Level() const { return FParent ? FParent->Level() + 1 : -1; }

// Counts the group itself: 1 without children, 2 with one level of children.
int ThxSpreadSheetTableItemGroup::GetDepth() const
{
  int depth = 0;
  for (const ThxSpreadSheetTableItemGroup* child : FChildren) depth = std::max(depth, child->GetDepth());
  return depth + 1;
}

void ThxSpreadSheetTableItemGroup::BeginUpdate() { ++FLockCount; }

// A surplus call is ignored. The count must reach zero before ValidateChildren runs, as that
// returns at once while the group is locked.
void ThxSpreadSheetTableItemGroup::EndUpdate()
{
  if (FLockCount <= 0) return;
  if (--FLockCount == 0) {
    ValidateChildren();
    if (FHasChanges) Changed();
  }
}

// Under a lock the change is just noted, and EndUpdate delivers it. Otherwise direct children are
// cut to this range, the parent is widened to hold its children, and the parent does the same in
// turn. This group may be merged away on the way up, so callers make this their last step on it.
void ThxSpreadSheetTableItemGroup::Changed()
{
  FHasChanges = true;
  if (FLockCount > 0 || FDestroying) return;
  FHasChanges = false;
  // The root spans its children instead of clipping them.
  if (FParent)
    for (ThxSpreadSheetTableItemGroup* child : FChildren) {
    child->FStartIndex = std::max(child->FStartIndex, FStartIndex);
    child->FFinishIndex = std::min(child->FFinishIndex, FFinishIndex);
  }
  if (FParent) {
    // A copy, because ValidateChildren may merge this group into a sibling and delete it; from
    // here on no member of this group is read.
    ThxSpreadSheetTableItemGroup* parent = FParent;
    parent->ValidateChildren();
    // The root is left out here, as its own Changed sets its span from its children.
    if (!parent->FChildren.empty() && parent->FParent) {
      parent->FStartIndex = std::min(parent->FStartIndex, parent->FChildren.front()->FStartIndex);
      int finish = parent->FFinishIndex;
      for (auto* child : parent->FChildren) finish = std::max(finish, child->FFinishIndex);
      parent->FFinishIndex = finish;
    }
    parent->Changed();
  } else if (!FChildren.empty()) {
    FStartIndex = FChildren.front()->FStartIndex;
    FFinishIndex = 0;
    for (auto* child : FChildren) FFinishIndex = std::max(FFinishIndex, child->FFinishIndex);
    FOwner->Changed();
  } else {
    FOwner->Changed();
  }
}

// Merges siblings that overlap or touch, walking from the last to the first so that erasing one
// does not shift those still to come. 2..4 and 5..7 become 2..7, because 5 is not above 4 + 1;
// 2..4 and 6..7 stay apart.
void ThxSpreadSheetTableItemGroup::ValidateChildren()
{
  if (FLockCount > 0 || FChildren.size() < 2) return;
  SortChildren();
  for (int i = int(FChildren.size()) - 1; i >= 1; --i) {
    ThxSpreadSheetTableItemGroup* prev = FChildren[std::size_t(i - 1)];
    ThxSpreadSheetTableItemGroup* group = FChildren[std::size_t(i)];
    if (group->FStartIndex > prev->FFinishIndex + 1) continue;
    // The merged group counts as collapsed if either part was.
    prev->FCollapsedByUser = prev->FCollapsedByUser || group->FCollapsedByUser;
    prev->FFinishIndex = std::max(prev->FFinishIndex, group->FFinishIndex);
    // The children must move out before the delete, or the destructor would take them along. They
    // are relinked by hand, as their level stays the same and no report is wanted in the middle of
    // a merge.
    while (!group->FChildren.empty()) {
      ThxSpreadSheetTableItemGroup* child = group->FChildren.back();
      group->FChildren.pop_back();
      child->FParent = prev;
      prev->FChildren.push_back(child);
    }
    prev->SortChildren();
    FChildren.erase(FChildren.begin() + i);
    group->FParent = nullptr;
    delete group;
  }
  // A merge can bring the children of two groups side by side, so the next level is checked as
  // well.
  for (ThxSpreadSheetTableItemGroup* child : FChildren) child->ValidateChildren();
}

// A start beyond the finish takes the finish with it: 3..6 with a start of 9 becomes 9..9.
void ThxSpreadSheetTableItemGroup::SetStartIndex(int AValue)
{
  AValue = std::clamp(AValue, 0, FOwner->GetMaxItemIndex());
  if (AValue == FStartIndex) return;
  FStartIndex = AValue;
  FFinishIndex = std::max(AValue, FFinishIndex);
  Changed();
}

// The mirror case: 3..6 with a finish of 1 becomes 1..1.
void ThxSpreadSheetTableItemGroup::SetFinishIndex(int AValue)
{
  AValue = std::clamp(AValue, 0, FOwner->GetMaxItemIndex());
  if (AValue == FFinishIndex) return;
  FFinishIndex = AValue;
  FStartIndex = std::min(FStartIndex, AValue);
  Changed();
}

// With ARecursive the result is the deepest group holding the index, else a direct child, or the
// group itself when no child holds it. The root skips the range test and never returns itself:
// nullptr from it means the index is ungrouped.
ThxSpreadSheetTableItemGroup* ThxSpreadSheetTableItemGroup::Find(int AIndex, bool ARecursive) const
{
  if (FParent && (AIndex < FStartIndex || AIndex > FFinishIndex)) return nullptr;
  for (ThxSpreadSheetTableItemGroup* child : FChildren)
    if (AIndex >= child->FStartIndex && AIndex <= child->FFinishIndex) return ARecursive ? child->Find(AIndex, true) : child;
  return FParent ? const_cast<ThxSpreadSheetTableItemGroup*>(this) : nullptr;
}

// Subtracts the children's lengths from the group's own, which relies on their being disjoint and
// inside it. For 0..9 with children 0..3 and 5..9 this leaves 10 - 4 - 5 = 1, the index 4.
bool ThxSpreadSheetTableItemGroup::HasOwnItems() const
{
  qint64 length = qint64(FFinishIndex) - FStartIndex + 1;
  for (const ThxSpreadSheetTableItemGroup* child : FChildren) length -= qint64(child->FFinishIndex) - child->FStartIndex + 1;
  return length > 0;
}

void ThxSpreadSheetTableItemGroup::DeleteAll()
{
  BeginUpdate();
  while (!FChildren.empty()) delete FChildren.back();
  // The children's destructors report nothing, so the flag is set by hand to make EndUpdate pass
  // the change on.
  FHasChanges = true;
  EndUpdate();
}

// The first visible item settles it as expanded. It is collapsed when the walk reaches the item at
// FFinishIndex without having met a visible one; if that item is not visited, the answer stays
// true.
bool ThxSpreadSheetTableItemGroup::Expanded() const
{
  bool result = true;
  bool decided = false;
  FOwner->ForEachInRange(FStartIndex, FFinishIndex, [&](const ThxSpreadSheetTableItem& AItem) -> bool {
    if (AItem.Visible()) {
      result = true;
      decided = true;
      return false;
    }
    if (AItem.Index() == FFinishIndex) {
      result = false;
      decided = true;
      return false;
    }
    return true;
  });
  (void)decided;
  return result;
}

void ThxSpreadSheetTableItemGroup::ShowRange(int AFrom, int ATo)
{
  // Collected first, so that the walk over the list is finished before any item changes.
  std::vector<ThxSpreadSheetTableItem*> items;
  FOwner->ForEachInRange(AFrom, ATo, [&](ThxSpreadSheetTableItem& AItem) { items.push_back(&AItem); });
  for (ThxSpreadSheetTableItem* item : items) item->SetVisible(true);
}

// Shows the gaps between children and descends into those not collapsed by the user. For 2..9 with
// a collapsed child 4..6, it shows 2..3 and 7..9.
void ThxSpreadSheetTableItemGroup::DoExpand()
{
  int from = FStartIndex;
  for (ThxSpreadSheetTableItemGroup* child : FChildren) {
    if (from < child->FStartIndex) ShowRange(from, child->FStartIndex - 1);
    if (!child->FCollapsedByUser) child->DoExpand();
    from = child->FFinishIndex + 1;
  }
  if (from <= FFinishIndex) ShowRange(from, FFinishIndex);
}

void ThxSpreadSheetTableItemGroup::SetExpanded(bool AValue)
{
  // Recorded before the early returns: under a collapsed ancestor the items stay untouched, and
  // DoExpand of that ancestor reads the flag later.
  FCollapsedByUser = !AValue;
  if (Expanded() == AValue) return;
  for (const ThxSpreadSheetTableItemGroup* g = FParent; g && g->FParent; g = g->FParent)
    if (g->FCollapsedByUser) return;
  ThxSpreadSheetTableView* view = FOwner->View();
  view->BeginUpdate();
  // Ends the view's update on each way out, after AfterResize has run. The destructor is
  // noexcept(false) so that an exception from EndUpdate can leave it.
  struct TEnd { ThxSpreadSheetTableView* V; ~TEnd() noexcept(false) { V->EndUpdate(); } } end{view};
  FOwner->BeforeResize();
  if (AValue) DoExpand();
  else
    for (int index = FStartIndex; index <= FFinishIndex; ++index) FOwner->CreateItem(index)->SetVisible(false);
  FOwner->AfterResize();
}

// Takes one index out of this group by deleting, shortening or splitting it. Must not be called on
// the root, as FParent is used unchecked. Delete passes the deepest group at the index, so no
// child holds it.
void ThxSpreadSheetTableItemGroup::RemoveIndex(int AIndex)
{
  if (AIndex == FStartIndex) {
    if (FStartIndex == FFinishIndex) {
      ThxSpreadSheetTableItemGroup* parent = FParent;
      parent->BeginUpdate();
      // The children of a one-index group go with it.
      delete this;
      parent->FHasChanges = true;
      parent->EndUpdate();
      return;
    }
    ++FStartIndex;
    Changed();
    return;
  }
  if (AIndex == FFinishIndex) {
    --FFinishIndex;
    Changed();
    return;
  }
  ThxSpreadSheetTableItemGroup* parent = FParent;
  parent->BeginUpdate();
  // Splits around the index: 3..9 without 5 becomes 3..4 and 6..9. A null parent keeps the
  // constructor from linking and reporting the new group while this one still covers its range.
  auto* sibling = new ThxSpreadSheetTableItemGroup(FOwner, nullptr, AIndex + 1, FFinishIndex);
  sibling->FParent = parent;
  parent->FChildren.push_back(sibling);
  // Children right of the index go to the new group. Walking backwards keeps i valid after an
  // erase but reverses their order, hence the sort below.
  for (int i = int(FChildren.size()) - 1; i >= 0; --i) {
    ThxSpreadSheetTableItemGroup* child = FChildren[std::size_t(i)];
    if (child->FStartIndex > AIndex) {
      FChildren.erase(FChildren.begin() + i);
      child->FParent = sibling;
      sibling->FChildren.push_back(child);
    }
  }
  sibling->SortChildren();
  // Must come before the parent's EndUpdate, or the two halves would still overlap and be merged
  // again.
  FFinishIndex = AIndex - 1;
  parent->SortChildren();
  parent->FHasChanges = true;
  // The split pieces are one apart, so the validation keeps them apart.
  parent->EndUpdate();
}

// ---------------------------------------------------------------------------------------------

ThxSpreadSheetTableItemGroups::ThxSpreadSheetTableItemGroups(ThxSpreadSheetTableItems* AOwner)
  : FOwner(AOwner), FRoot(std::make_unique<ThxSpreadSheetTableItemGroup>(AOwner, nullptr, 0, 0)) {}

// With the flag set, a Changed that reaches the root stops there instead of calling the item list.
ThxSpreadSheetTableItemGroups::~ThxSpreadSheetTableItemGroups() { FRoot->FDestroying = true; }

void ThxSpreadSheetTableItemGroups::SetExpandButtonPosition(ThxSpreadSheetTableItemGroupExpandButtonPosition AValue)
{
  FExpandButtonPosition = AValue;
  FOwner->Changed();
}

// Adds one outline level over the range, cut into pieces where existing groups begin and end. With
// a group 3..5, Add(1, 8) makes 1..2 and 6..8 under the root and 3..5 inside the old group. When
// the root's lock opens, the touching pieces merge to 1..8 with the child 3..5.
void ThxSpreadSheetTableItemGroups::Add(int AStartIndex, int AFinishIndex)
{
  const int maxIndex = FOwner->GetMaxItemIndex();
  AStartIndex = std::clamp(AStartIndex, 0, maxIndex);
  AFinishIndex = std::clamp(AFinishIndex, 0, maxIndex);
  if (AFinishIndex < AStartIndex) std::swap(AStartIndex, AFinishIndex);
  ThxSpreadSheetTableItemGroup& root = *FRoot;
  root.BeginUpdate();
  struct TEnd { ThxSpreadSheetTableItemGroup& R; ~TEnd() noexcept(false) { R.EndUpdate(); } } end{root};
  int a = AStartIndex;
  while (a <= AFinishIndex) {
    ThxSpreadSheetTableItemGroup* g = root.Find(a, true);
    if (!g) g = &root;
    int e = g == &root ? AFinishIndex : std::min(g->FinishIndex(), AFinishIndex);
    // Stops before the next child. Find has already entered any child holding a, so this child
    // starts after a and the piece has at least one index.
    for (ThxSpreadSheetTableItemGroup* child : g->FChildren)
      if (child->StartIndex() >= a) {
        e = std::min(e, child->StartIndex() - 1);
        break;
      }
    new ThxSpreadSheetTableItemGroup(FOwner, g, a, e);
    a = e + 1;
  }
}

void ThxSpreadSheetTableItemGroups::Add(int AIndex)
{
  ThxSpreadSheetTableItemGroup* g = FRoot->Find(AIndex, true);
  new ThxSpreadSheetTableItemGroup(FOwner, g ? g : FRoot.get(), AIndex, AIndex);
}

// Each index leaves its deepest group only, so nested groups lose one level per call. The group is
// looked up anew each time, because RemoveIndex may have deleted or split the last one.
void ThxSpreadSheetTableItemGroups::Delete(int AStartIndex, int AFinishIndex)
{
  const int maxIndex = FOwner->GetMaxItemIndex();
  AStartIndex = std::clamp(AStartIndex, 0, maxIndex);
  AFinishIndex = std::clamp(AFinishIndex, 0, maxIndex);
  FRoot->BeginUpdate();
  struct TEnd { ThxSpreadSheetTableItemGroup& R; ~TEnd() noexcept(false) { R.EndUpdate(); } } end{*FRoot};
  for (int index = AStartIndex; index <= AFinishIndex; ++index)
    if (ThxSpreadSheetTableItemGroup* g = FRoot->Find(index, true)) g->RemoveIndex(index);
}

void ThxSpreadSheetTableItemGroups::DeleteAll() { FRoot->DeleteAll(); }

// Level 0 opens the outermost groups and collapses their children; each further level goes one
// deeper. A negative level collapses the outermost groups.
void ThxSpreadSheetTableItemGroups::ExpandToLevel(int ALevel)
{
  FRoot->BeginUpdate();
  struct TEnd { ThxSpreadSheetTableItemGroup& R; ~TEnd() noexcept(false) { R.EndUpdate(); } } end{*FRoot};
  if (ALevel < 0) {
    for (ThxSpreadSheetTableItemGroup* child : std::vector<ThxSpreadSheetTableItemGroup*>(FRoot->FChildren)) child->SetExpanded(false);
    return;
  }
  std::function<void(ThxSpreadSheetTableItemGroup*, int)> walk = [&](ThxSpreadSheetTableItemGroup* AGroup, int ADepth) {
    for (ThxSpreadSheetTableItemGroup* child : std::vector<ThxSpreadSheetTableItemGroup*>(AGroup->FChildren)) {
      if (child->FChildren.empty() || ADepth == 0) {
        for (ThxSpreadSheetTableItemGroup* inner : std::vector<ThxSpreadSheetTableItemGroup*>(child->FChildren)) inner->SetExpanded(false);
        if (child->HasOwnItems()) {
          std::vector<ThxSpreadSheetTableItemGroup*> chain;
          // Opened from the outermost group inwards, since SetExpanded changes no items while an
          // ancestor is marked collapsed.
          for (ThxSpreadSheetTableItemGroup* g = child; g && g->FParent; g = g->FParent) chain.push_back(g);
          for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->SetExpanded(true);
        }
      }
      if (ADepth > 0) walk(child, ADepth - 1);
    }
  };
  walk(FRoot.get(), ALevel);
}

// Does nothing while the root is locked.
void ThxSpreadSheetTableItemGroups::Validate() { FRoot->ValidateChildren(); }
