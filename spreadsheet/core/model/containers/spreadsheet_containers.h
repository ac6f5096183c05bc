// Drawing objects on a sheet (comments, pictures, shapes, text boxes): the container base with
// its two anchor points, anchor type and transform, the calculator that turns anchors into sheet
// pixels and back, and the sheet's list of containers (its order is the z-order, first at the
// back) with the index of the comments by cell.
//
// Coordinates are absolute sheet pixels at zoom 100, independent of scrolling: the space of
// ThxSpreadSheetCell::GetAbsoluteBounds. The kinds are in spreadsheet_container_kinds.h, their
// undo commands in spreadsheet_container_history.h.
#pragma once

#include "platform/core/class_registry.h"
#include "platform/core/flag_set.h"
#include "platform/core/geometry.h"
#include "platform/core/stream_fields.h"
#include "spreadsheet/core/model/workbook/spreadsheet_persistent_objects.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class ThxCustomSpreadSheet;
class ThxSpreadSheetCell;
class ThxSpreadSheetCommentContainer;
class ThxSpreadSheetContainer;
class ThxSpreadSheetContainers;
class ThxSpreadSheetCustomView;
class ThxSpreadSheetHyperlink;
class ThxSpreadSheetTableView;

enum ThxSpreadSheetContainerAnchorType { catAbsolute, catOneCell, catTwoCell };
enum ThxSpreadSheetContainerChange { ccContent, ccAnchors, ccPosition, ccTransform, ccVisibility };
using ThxSpreadSheetContainerChanges = FlagSet<ThxSpreadSheetContainerChange>;
enum ThxSpreadSheetContainerRestriction {
  crNoCrop,
  crNoMove,
  crNoResize,
  crNoRotation,
  crNoChangeAspectUsingCornerHandles
};
using ThxSpreadSheetContainerRestrictions = FlagSet<ThxSpreadSheetContainerRestriction>;

// A corner of a container: a cell (or none) and an offset. For the first point of an absolute
// container the offset is the top-left corner; for the second point of an absolute or one-cell
// container it is the size; for a point with a cell it is the corner's distance from the cell's
// top-left corner.
class ThxSpreadSheetContainerAnchorPoint {
public:
  explicit ThxSpreadSheetContainerAnchorPoint(ThxSpreadSheetContainer* AOwner) : FOwner(AOwner) {}
  virtual ~ThxSpreadSheetContainerAnchorPoint() = default;
  ThxSpreadSheetContainerAnchorPoint(const ThxSpreadSheetContainerAnchorPoint&) = delete;
  ThxSpreadSheetContainerAnchorPoint& operator=(const ThxSpreadSheetContainerAnchorPoint&) = delete;

  ThxSpreadSheetContainer* Owner() const { return FOwner; }
  ThxSpreadSheetCell* Cell() const { return FCell; }
  // A cell of another sheet raises EhxSpreadSheetError (shxErrorInvalidAnchorCell).
  void SetCell(ThxSpreadSheetCell* AValue);
  bool FixedToCell() const { return FFixedToCell; }
  void SetFixedToCell(bool AValue) { FFixedToCell = AValue; }
  const TPoint& Offset() const { return FOffset; }
  void SetOffset(const TPoint& AValue);

  // Cell and offset through their writers, FixedToCell directly.
  virtual void Assign(const ThxSpreadSheetContainerAnchorPoint& ASource);
  virtual void LoadFromStream(hxStreamReader& AReader);
  virtual void SaveToStream(hxStreamWriter& AWriter) const;

protected:
  // [ccAnchors, ccPosition] to the container.
  virtual void Changed();

private:
  friend class ThxSpreadSheetContainer;
  ThxSpreadSheetCell* FCell = nullptr;  // not owned
  bool FFixedToCell = true;
  TPoint FOffset;
  ThxSpreadSheetContainer* FOwner;  // not owned
};

class ThxSpreadSheetContainerTransform {
public:
  explicit ThxSpreadSheetContainerTransform(ThxSpreadSheetContainer* AOwner) : FOwner(AOwner) {}
  virtual ~ThxSpreadSheetContainerTransform() = default;
  ThxSpreadSheetContainerTransform(const ThxSpreadSheetContainerTransform&) = delete;
  ThxSpreadSheetContainerTransform& operator=(const ThxSpreadSheetContainerTransform&) = delete;

  bool FlipHorizontally() const { return FFlipHorizontally; }
  void SetFlipHorizontally(bool AValue);
  bool FlipVertically() const { return FFlipVertically; }
  void SetFlipVertically(bool AValue);
  double RotationAngle() const { return FRotationAngle; }
  // Outside an update of the container the object keeps its pixel bounds under the new angle
  // (the anchors are recomputed from the bounds before the change).
  void SetRotationAngle(double AValue);

  virtual void Assign(const ThxSpreadSheetContainerTransform& ASource);
  virtual void LoadFromStream(hxStreamReader& AReader);
  virtual void SaveToStream(hxStreamWriter& AWriter) const;

protected:
  virtual void Changed();

private:
  bool FFlipHorizontally = false;
  bool FFlipVertically = false;
  double FRotationAngle = 0;
  ThxSpreadSheetContainer* FOwner;  // not owned
};

// Anchors to bounds and back.
class ThxSpreadSheetContainerCalculator {
public:
  explicit ThxSpreadSheetContainerCalculator(ThxSpreadSheetContainer* AOwner) : FOwner(AOwner) {}
  virtual ~ThxSpreadSheetContainerCalculator() = default;
  ThxSpreadSheetContainerCalculator(const ThxSpreadSheetContainerCalculator&) = delete;
  ThxSpreadSheetContainerCalculator& operator=(const ThxSpreadSheetContainerCalculator&) = delete;

  ThxSpreadSheetContainer* Owner() const { return FOwner; }

  // The cells under the top-left and the bottom-right corner (created when missing); False
  // unless both lie on the sheet.
  virtual bool GetAnchorCells(const TRect& ABounds, ThxSpreadSheetCell*& ACell1, ThxSpreadSheetCell*& ACell2);
  // A box standing closer to upright than to level (|sin(angle)| > sin 45) turns by 90 degrees
  // about its centre: anchors keep the unrotated box of such objects.
  virtual TRect TransformBounds(const TRect& ABounds, bool AInverse) const;
  // The bounds the anchors describe, in sheet pixels.
  virtual TRect CalculateBounds() const;
  // New anchors (of the container's anchor type, else absolute) for the bounds.
  virtual void UpdateAnchors(const TRect& ABounds);
  // After rows or columns changed size or visibility (APrevBounds: the bounds before).
  virtual void UpdateAnchorsAfterResize(const TRect& APrevBounds, bool AForceUpdate);

  // ABounds moved back inside the sheet's content area.
  TRect ValidateBounds(const TRect& ABounds) const;
  // Moves the corners by the deltas (moving: the same delta twice), kept inside the sheet.
  void OffsetBounds(int ADeltaLeft, int ADeltaTop, int ADeltaRight, int ADeltaBottom);
  // Grows (positive counts) or shrinks the box about its centre in steps of 10 percent.
  void ResizeBySteps(int AStepCountX, int AStepCountY);

protected:
  ThxSpreadSheetContainer* FOwner;  // not owned
};

// Base of the content objects of the kinds (shape, picture, text box): every change reaches the
// container as a content change.
class ThxSpreadSheetCustomDrawingObject {
public:
  explicit ThxSpreadSheetCustomDrawingObject(ThxCustomSpreadSheet* ASpreadSheet) : FSpreadSheet(ASpreadSheet) {}
  virtual ~ThxSpreadSheetCustomDrawingObject() { FIsDestroying = true; }
  ThxSpreadSheetCustomDrawingObject(const ThxSpreadSheetCustomDrawingObject&) = delete;
  ThxSpreadSheetCustomDrawingObject& operator=(const ThxSpreadSheetCustomDrawingObject&) = delete;

  ThxCustomSpreadSheet* SpreadSheet() const { return FSpreadSheet; }
  std::function<void()> OnChange;

protected:
  void Changed()
  {
    if (!FIsDestroying && OnChange) OnChange();
  }

  ThxCustomSpreadSheet* FSpreadSheet;  // not owned
  bool FIsDestroying = false;
};

// ---------------------------------------------------------------------------------------------
// The container

class ThxSpreadSheetContainer : public ThxSpreadSheetPersistentObject, public hxPersistent {
public:
  // Joins the sheet's list at the top (the creation is recorded for undo).
  explicit ThxSpreadSheetContainer(ThxSpreadSheetCustomView* AView);
  // Leaves the sheet (the deletion is recorded for undo unless the control goes).
  ~ThxSpreadSheetContainer() override;
  // Makes the sub-objects (the kinds add theirs); called once right after construction.
  void Initialize();

  // Inside BeginChanging/EndChanging.
  void Assign(const ThxSpreadSheetContainer& ASource);

  ThxSpreadSheetContainerAnchorPoint& AnchorPoint1() const { return FAnchorPoint1; }
  ThxSpreadSheetContainerAnchorPoint& AnchorPoint2() const { return FAnchorPoint2; }
  ThxSpreadSheetContainerAnchorType AnchorType() const { return FAnchorType; }
  void SetAnchorType(ThxSpreadSheetContainerAnchorType AValue);
  ThxSpreadSheetContainerCalculator& Calculator() const { return *FCalculator; }
  ThxSpreadSheetContainerTransform& Transform() const { return FTransform; }
  const QString& Description() const { return FDescription; }
  void SetDescription(const QString& AValue) { FDescription = AValue; }
  const QString& Name() const { return FName; }
  void SetName(const QString& AValue);
  const QString& Title() const { return FTitle; }
  void SetTitle(const QString& AValue) { FTitle = AValue; }
  ThxSpreadSheetContainerRestrictions Restrictions() const { return FRestrictions; }
  void SetRestrictions(ThxSpreadSheetContainerRestrictions AValue) { FRestrictions = AValue; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool AValue);
  // The link of the object: it lives in the sheet's hyperlink list over no cells and belongs to
  // the container, which frees it with itself or when another link replaces it.
  ThxSpreadSheetHyperlink* Hyperlink() const { return FHyperlink; }
  void SetHyperlink(ThxSpreadSheetHyperlink* AValue);
  // The link is being freed elsewhere: the container forgets it.
  void HyperlinkRemoved(const ThxSpreadSheetHyperlink* AValue)
  {
    if (FHyperlink == AValue) FHyperlink = nullptr;
  }
  ThxSpreadSheetCustomView* Parent() const { return FParent; }
  // Moves the container to another sheet keeping its bounds.
  void SetParent(ThxSpreadSheetCustomView* AValue);
  // The parent as a worksheet (nullptr otherwise).
  ThxSpreadSheetTableView* TableView() const;
  ThxSpreadSheetContainers* Containers() const;
  bool Focused() const;
  void SetFocused(bool AValue);
  // Position in the parent's list (z-order); -1 without a parent. Writing clamps and records.
  int Index() const;
  void SetIndex(int AValue);
  void BringToFront();
  void SendToBack();

  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  bool IsUpdating() const { return FUpdateCount > 0; }
  // BeginUpdate, and at the outermost level one undo action holding the state with content.
  void BeginChanging();
  void EndChanging();
  virtual void Changed(ThxSpreadSheetContainerChanges AChanges);

  virtual void CellRemoving(ThxSpreadSheetCell* ACell);
  virtual bool IsCellUsed(const ThxSpreadSheetCell* ACell) const;
  virtual bool CanFocusViaKeyboard() const { return FVisible; }
  virtual bool CanClone() const { return true; }
  bool CanMove() const;
  bool CanResize() const;
  bool CanRotate() const;
  virtual bool IsRotationSupported() const { return true; }
  bool KeepAspectUsingCornerHandles() const { return FRestrictions.Contains(crNoChangeAspectUsingCornerHandles); }
  // Pixels the painted object reaches beyond its bounds on each side (its outline); 0 here.
  virtual int GetDrawingMargin() const { return 0; }

  // The stream form (anchor type, version, anchors, texts, visibility, transform, restrictions,
  // hyperlink, then the kind's data). Loading runs inside BeginChanging/EndChanging.
  void LoadFromBinaryStream(hxStreamReader& AReader, bool ACanReadContent);
  virtual void LoadFromStream(hxStreamReader& AReader, int AVersion, bool ACanReadContent);
  virtual void SaveToStream(hxStreamWriter& AWriter, bool ACanSaveContent) const;
  // The stream form in memory and back (the history keeps states this way).
  QByteArray SaveToBytes(bool AWithContent) const;
  void LoadFromBytes(const QByteArray& AData, bool AWithContent);

  // The class name the container is registered under.
  QString ClassName() const;

protected:
  virtual std::unique_ptr<ThxSpreadSheetContainerCalculator> CreateCalculator();
  virtual void CreateSubClasses();
  virtual void DoAssign(const ThxSpreadSheetContainer& ASource);
  virtual void DoChanged(ThxSpreadSheetContainerChanges AChanges);
  virtual void DoSetParent(ThxSpreadSheetCustomView* AView);
  // Stores the parent and joins its list (no re-anchoring): construction and undo.
  void AttachTo(ThxSpreadSheetCustomView* AView, int AIndex);

  // The anchors and the transform live in the container (one allocation less each for the many
  // comments of a large workbook); the accessors hand them out from const methods as well.
  mutable ThxSpreadSheetContainerAnchorPoint FAnchorPoint1{this};
  mutable ThxSpreadSheetContainerAnchorPoint FAnchorPoint2{this};
  ThxSpreadSheetContainerAnchorType FAnchorType = catAbsolute;
  std::unique_ptr<ThxSpreadSheetContainerCalculator> FCalculator;
  ThxSpreadSheetContainerChanges FChanges;
  QString FDescription;
  ThxSpreadSheetHyperlink* FHyperlink = nullptr;  // in the sheet's list, freed by the container
  QString FName;
  ThxSpreadSheetCustomView* FParent = nullptr;  // not owned
  ThxSpreadSheetContainerRestrictions FRestrictions;
  QString FTitle;
  mutable ThxSpreadSheetContainerTransform FTransform{this};
  int FUpdateCount = 0;
  bool FVisible = true;
  int FChangingCount = 0;
  bool FChangingAction = false;

private:
  friend class ThxSpreadSheetContainers;
  friend class ThxSpreadSheetHistoryContainerCommand;
  void DetachFromParent();
};

// The class of a container: makes a complete container of one kind on a sheet.
using ThxSpreadSheetContainerClass = ThxSpreadSheetContainer* (*)(ThxSpreadSheetCustomView* AView);

template <class T>
ThxSpreadSheetContainer* hxSpreadSheetCreateContainer(ThxSpreadSheetCustomView* AView)
{
  auto* result = new T(AView);  // owned by the sheet's list from here on
  result->Initialize();
  return result;
}

// ---------------------------------------------------------------------------------------------
// The list of a sheet (owns its containers)

class ThxSpreadSheetContainers {
public:
  explicit ThxSpreadSheetContainers(ThxSpreadSheetCustomView* AOwner) : FOwner(AOwner) {}
  // Frees the containers (the last first) without recording anything.
  ~ThxSpreadSheetContainers();
  ThxSpreadSheetContainers(const ThxSpreadSheetContainers&) = delete;
  ThxSpreadSheetContainers& operator=(const ThxSpreadSheetContainers&) = delete;

  ThxSpreadSheetCustomView* Owner() const { return FOwner; }
  int Count() const { return int(FItems.size()); }
  ThxSpreadSheetContainer* Item(int AIndex) const { return FItems[std::size_t(AIndex)].get(); }
  ThxSpreadSheetContainer* operator[](int AIndex) const { return Item(AIndex); }
  int IndexOf(const ThxSpreadSheetContainer* AContainer) const;

  // A new container of the class (it joins the list at the top).
  ThxSpreadSheetContainer* Add(ThxSpreadSheetContainerClass AClass);
  template <class T>
  T* Add() { return static_cast<T*>(Add(&hxSpreadSheetCreateContainer<T>)); }
  // A container of a registered class name (nullptr for a name that is no container class).
  ThxSpreadSheetContainer* Add(const QString& AClassName);
  // A comment for the cell at its default place.
  ThxSpreadSheetCommentContainer* AddCommentContainer(ThxSpreadSheetCell* ACell);
  // Frees the container (it leaves the list; recorded for undo).
  void Delete(ThxSpreadSheetContainer* AContainer);
  void Clear();

  // The first container whose name equals AName ignoring case; nullptr for an empty name.
  ThxSpreadSheetContainer* FindByName(const QString& AName) const;
  ThxSpreadSheetContainer* GetFirstVisibleContainer() const;
  ThxSpreadSheetContainer* GetLastVisibleContainer() const;
  ThxSpreadSheetContainer* GetNextVisibleContainer(const ThxSpreadSheetContainer* ACurrent) const;
  ThxSpreadSheetContainer* GetPrevVisibleContainer(const ThxSpreadSheetContainer* ACurrent) const;
  bool IsCellUsed(const ThxSpreadSheetCell* ACell) const;
  // Every cell some container uses (its anchors, a comment's cell): packing keeps them.
  std::unordered_set<const ThxSpreadSheetCell*> UsedCells() const;

  // The comment of a cell (looked up through the merged area that holds it, except while undo
  // replays); nullptr when none.
  ThxSpreadSheetCommentContainer* FindCommentContainer(int ARow, int AColumn) const;
  ThxSpreadSheetCommentContainer* FindCommentContainer(const ThxSpreadSheetCell* ACell) const;
  // The comment after (before) the position in row-major order; nullptr when none. A nil cell
  // stands for (-1, -1).
  ThxSpreadSheetCommentContainer* FindNextCommentContainer(int ARow, int AColumn, bool AGoForward) const;
  int CommentCount() const { return int(FComments.size()); }
  // Every comment (whose cell lies in AArea), in no defined order; AProc returns False to stop.
  void EnumCommentContainers(const std::function<bool(ThxSpreadSheetCommentContainer*)>& AProc) const;
  void EnumCommentContainers(const TRect& AArea, const std::function<bool(ThxSpreadSheetCommentContainer*)>& AProc) const;
  // The comment index (kept by the comments themselves and by the cell shifts).
  void RegisterComment(ThxSpreadSheetCommentContainer* AComment);
  void UnregisterComment(ThxSpreadSheetCommentContainer* AComment);
  // Rebuilds the comment index from the comments' cells (after cells moved).
  void RebuildCommentIndex();

  // Around row and column size changes: the containers keep their place as their anchors say.
  void StoreBounds();
  void RestoreBounds();

  // The focused container (nullptr when none): shows a hidden comment while it has the focus.
  ThxSpreadSheetContainer* FocusedContainer() const { return FFocused; }
  void SetFocusedContainer(ThxSpreadSheetContainer* AValue);

  // The sheet's cell is about to go: every container from the last to the first hears of it.
  void CellRemoving(ThxSpreadSheetCell* ACell);
  // Moves a container to AIndex (clamped) without recording: undo and redo.
  void Move(ThxSpreadSheetContainer* AContainer, int AIndex);

private:
  friend class ThxSpreadSheetContainer;
  void Insert(ThxSpreadSheetContainer* AContainer, int AIndex);
  std::unique_ptr<ThxSpreadSheetContainer> Extract(ThxSpreadSheetContainer* AContainer);

  std::vector<std::unique_ptr<ThxSpreadSheetContainer>> FItems;
  std::unordered_map<const ThxSpreadSheetContainer*, TRect> FBoundsStorage;
  int FBoundsStorageLockCount = 0;
  QHash<qint64, ThxSpreadSheetCommentContainer*> FComments;
  ThxSpreadSheetContainer* FFocused = nullptr;
  bool FFocusedWasHidden = false;
  ThxSpreadSheetCustomView* FOwner;  // not owned
};

// The sheet's containers (nullptr for a sheet without a list).
ThxSpreadSheetContainers* hxSpreadSheetContainers(const ThxSpreadSheetCustomView* AView);
