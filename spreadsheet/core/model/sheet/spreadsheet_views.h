// The sheet base shared by every kind of sheet, the control's list of sheets, the controller and
// view-info bases through which the widget side lays out, paints and routes input, and the record
// of the area copied or cut last.
#pragma once

#include "platform/core/geometry.h"
#include "spreadsheet/core/model/workbook/spreadsheet_changes.h"
#include "spreadsheet/core/model/workbook/spreadsheet_persistent_objects.h"
#include "spreadsheet/foundation/spreadsheet_references.h"

#include <QString>

#include <memory>
#include <vector>

class ThxCustomSpreadSheet;
class ThxSpreadSheetCellStyles;
class ThxSpreadSheetContainers;
class ThxSpreadSheetCustomView;
class ThxSpreadSheetCustomViewController;
class ThxSpreadSheetCustomViewViewInfo;

// A sheet "class": makes a complete sheet of one kind for a control (construction and the
// sub-objects made by its factories). nullptr stands for the default, the table view.
using ThxSpreadSheetViewClass = std::unique_ptr<ThxSpreadSheetCustomView> (*)(ThxCustomSpreadSheet* AOwner);

// The sheet class of T: constructs T with the control, then lets it create its sub-objects.
template <class T>
std::unique_ptr<ThxSpreadSheetCustomView> hxSpreadSheetCreateView(ThxCustomSpreadSheet* AOwner);

// ---------------------------------------------------------------------------------------------
// Options of a sheet

// Collects change flags while locked; each change also counts as a modification. Unlocked, the
// flags go to the view at once.
class ThxSpreadSheetCustomViewOptions {
public:
  explicit ThxSpreadSheetCustomViewOptions(ThxSpreadSheetCustomView* AView) : FView(AView) {}
  virtual ~ThxSpreadSheetCustomViewOptions() = default;
  ThxSpreadSheetCustomViewOptions(const ThxSpreadSheetCustomViewOptions&) = delete;
  ThxSpreadSheetCustomViewOptions& operator=(const ThxSpreadSheetCustomViewOptions&) = delete;

  ThxSpreadSheetCustomView* View() const { return FView; }
  void BeginUpdate() { ++FLockCount; }
  // The outermost EndUpdate hands the collected flags to the view.
  void EndUpdate();
  bool IsLocked() const { return FLockCount > 0; }
  // Nothing for an empty set; else AChanges + sscModified are collected and, unless locked, passed on.
  void Changed(ThxSpreadSheetChanges AChanges);
  ThxSpreadSheetChanges PendingChanges() const { return FChanges; }

  // The control's DPI scale changed from AOld to ANew.
  virtual void ChangeScale(int ANumerator, int ADenominator);

protected:
  // Hands the collected flags to the view.
  virtual void DoChanged();

  ThxSpreadSheetCustomView* FView;  // not owned
  ThxSpreadSheetChanges FChanges;
  int FLockCount = 0;
};

// ---------------------------------------------------------------------------------------------
// Controller base: input of one sheet (or of the tab bar). The widget side calls the entry points
// with control coordinates; descendants fill in the handlers.

class ThxSpreadSheetCustomController {
public:
  virtual ~ThxSpreadSheetCustomController();
  ThxSpreadSheetCustomController(const ThxSpreadSheetCustomController&) = delete;
  ThxSpreadSheetCustomController& operator=(const ThxSpreadSheetCustomController&) = delete;

  virtual ThxCustomSpreadSheet* GetSpreadSheet() const = 0;
  virtual int GetZoomFactor() const { return 100; }
  virtual bool AllowFocusOnClick() const { return true; }
  // Ends any in-place editing or drag, applying the edit (nothing here).
  virtual void FinishEditing() {}
  virtual void UpdateHotTrackStates() {}
  virtual void KeyDown(int& /*AKey*/, Qt::KeyboardModifiers /*AShift*/) {}
  virtual void KeyUp(int& /*AKey*/, Qt::KeyboardModifiers /*AShift*/) {}
  virtual void KeyPress(QChar& /*AKey*/) {}
  virtual void ProcessDblClick(Qt::MouseButton /*AButton*/, Qt::KeyboardModifiers /*AShift*/, const TPoint& /*P*/) {}
  virtual bool IMEStartComposition() { return false; }
  // A cell is being edited in place (the editing controller answers; nothing edits here).
  virtual bool IsEditing() const { return false; }

  // Entry points in control coordinates: the point is brought to zoom 100 first (MulDiv).
  void DoMouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, const TPoint& P);
  void DoMouseMove(Qt::KeyboardModifiers AShift, const TPoint& P);
  void DoMouseUp(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, const TPoint& P);
  bool DoMouseWheel(Qt::KeyboardModifiers AShift, int AWheelDelta, const TPoint& P);
  // Control coordinates to zoom-100 coordinates.
  TPoint ToUnzoomed(const TPoint& P) const;
  // Reads this controller while it lives and nothing once it is gone: what holds on to a controller
  // from one event to the next (the widget's mouse capture) keeps this instead of the pointer.
  std::weak_ptr<ThxSpreadSheetCustomController* const> Guard() const { return FGuard; }

protected:
  ThxSpreadSheetCustomController() = default;
  virtual void MouseDown(Qt::MouseButton /*AButton*/, Qt::KeyboardModifiers /*AShift*/, const TPoint& /*P*/) { UpdateHotTrackStates(); }
  virtual void MouseMove(Qt::KeyboardModifiers /*AShift*/, const TPoint& /*P*/) { UpdateHotTrackStates(); }
  virtual void MouseUp(Qt::MouseButton /*AButton*/, Qt::KeyboardModifiers /*AShift*/, const TPoint& /*P*/) { UpdateHotTrackStates(); }
  virtual bool MouseWheel(Qt::KeyboardModifiers /*AShift*/, int /*AWheelDelta*/, const TPoint& /*P*/) { return false; }

private:
  const std::shared_ptr<ThxSpreadSheetCustomController* const> FGuard{std::make_shared<ThxSpreadSheetCustomController* const>(this)};
};

// The controller of a sheet.
class ThxSpreadSheetCustomViewController : public ThxSpreadSheetCustomController {
public:
  explicit ThxSpreadSheetCustomViewController(ThxSpreadSheetCustomView* AView) : FView(AView) {}
  ThxSpreadSheetCustomView* View() const { return FView; }
  ThxCustomSpreadSheet* GetSpreadSheet() const override;
  int GetZoomFactor() const override;

private:
  ThxSpreadSheetCustomView* FView;  // not owned
};

// ---------------------------------------------------------------------------------------------
// Painter and view-info bases: the layout of a sheet, computed lazily (only the active sheet
// recalculates at once; the others are flagged dirty).

class ThxSpreadSheetCustomViewPainter : public ThxSpreadSheetViewPersistentObject {
public:
  using ThxSpreadSheetViewPersistentObject::ThxSpreadSheetViewPersistentObject;
  virtual void FlushCache() {}
};

class ThxSpreadSheetCustomViewViewInfo : public ThxSpreadSheetViewPersistentObject {
public:
  explicit ThxSpreadSheetCustomViewViewInfo(ThxSpreadSheetCustomView* AView);
  ~ThxSpreadSheetCustomViewViewInfo() override;

  // Painter FlushCache; Bounds := the view's bounds brought to zoom 100; then BeforeCalculate,
  // Clear, InitViewParams, DoCalculate and (also on an exception) AfterCalculate.
  void Calculate();
  // Calculate, then the view repaints when it is the active sheet.
  void Recalculate();
  // Calculate when dirty.
  void Validate();
  bool IsDirty() const { return FIsDirty; }
  // True only flags; False calculates and repaints.
  void SetIsDirty(bool AValue);
  bool IsRightToLeftLayout() const { return FIsRightToLeftLayout; }
  // In unzoomed sheet pixels.
  const TRect& Bounds() const { return FBounds; }
  ThxSpreadSheetCustomViewPainter* Painter() const { return FPainter.get(); }
  int CalculateCount() const { return FCalculateCount; }

  virtual void InitScrollBars() {}
  virtual void Scroll(Qt::Orientation /*AKind*/, int /*AScrollCode*/, int& /*AScrollPos*/) {}
  virtual void UpdateState() {}
  virtual void Clear() {}
  // Drawing comes with the widget side.
  virtual TPoint GetContentOrigin() const { return {}; }
  // The visible range of the layout: AEdge 0 the left column, 1 the top row, 2 the right column,
  // 3 the bottom row (validated first), 4 the first scrollable column, 5 the first scrollable row.
  // Without a layout: the first screen of a sheet.
  virtual int GetVisibleEdge(int AEdge);
  // Scrolls so that AIndex becomes that edge (see GetVisibleEdge); nothing without a layout.
  virtual void ChangeVisibleEdge(int /*AEdge*/, int /*AIndex*/) {}

  // The unzoomed extent of a zoomed pixel value: ceil(AValue * (100 / AZoom)), the factor held as
  // a 32-bit float and the product taken in double (600 at zoom 300 gives 201).
  static int UnzoomedCeil(int AValue, int AZoom);

protected:
  virtual std::unique_ptr<ThxSpreadSheetCustomViewPainter> CreatePainter();
  virtual void BeforeCalculate() {}
  virtual void AfterCalculate();
  virtual void DoCalculate() {}
  virtual void InitViewParams() {}
  // Mirrors the layout for a right-to-left sheet within ABounds (nothing to mirror here).
  virtual void RightToLeftConversion(const TRect& /*ABounds*/) {}

  std::unique_ptr<ThxSpreadSheetCustomViewPainter> FPainter;
  TRect FBounds;
  bool FIsDirty = true;
  bool FIsRightToLeftLayout = false;
  int FCalculateCount = 0;
};

// ---------------------------------------------------------------------------------------------
// Sheet base

class ThxSpreadSheetCustomView : public ThxSpreadSheetPersistentObject, public IhxSpreadSheetViewCaption {
public:
  explicit ThxSpreadSheetCustomView(ThxCustomSpreadSheet* AOwner);
  ~ThxSpreadSheetCustomView() override;

  // Caption and Visible from another view.
  virtual void Assign(const ThxSpreadSheetCustomView& ASource);

  const QString& Caption() const { return FCaption; }
  // The text is made valid first; a change other than in letter case is stored, checked
  // (a clash with another sheet raises the silent abort and restores the old caption) and reported.
  void SetCaption(const QString& AValue);
  // Whether the caption must be quoted in references.
  bool IsCaptionMustBeEscaped() const { return FIsCaptionMustBeEscaped; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool AValue);
  bool Active() const;
  void SetActive(bool AValue);
  int Index() const;
  void SetIndex(int AValue);
  // The control's client bounds when visible, else (-1, -1, -1, -1).
  TRect Bounds() const;
  ThxSpreadSheetCellStyles& CellStyles() const;
  ThxSpreadSheetCustomViewOptions& Options() const { return *FOptions; }
  ThxSpreadSheetCustomViewController& Controller() const { return *FController; }
  ThxSpreadSheetCustomViewViewInfo& ViewInfo() const { return *FViewInfo; }
  // The drawing objects of the sheet (comments, pictures, shapes, text boxes) in z-order.
  ThxSpreadSheetContainers& Containers() const { return *FContainers; }
  // The link formulas refer to this sheet through; invalidated when the sheet goes.
  IhxSpreadSheetObjectLink* ReferenceLinkHost() const { return FReferenceLinkHost.Get(); }
  int ScaleFactor() const;
  bool IsDestroying() const { return FIsDestroying; }
  int MergeCellStylesLockCount() const { return FMergeCellStylesLockCount; }
  // While locked, a row or column style change is not spread to the cells.
  void LockMergeCellStyles() { ++FMergeCellStylesLockCount; }
  void UnlockMergeCellStyles() { --FMergeCellStylesLockCount; }

  // IhxSpreadSheetViewCaption
  QString GetCaption() const override { return FCaption; }
  ThxDefaultBoolean GetEscape() const override { return FIsCaptionMustBeEscaped ? bTrue : bFalse; }

  // Change batching of the sheet.
  void BeginUpdate() { ++FLockCount; }
  void EndUpdate();
  int LockCount() const { return FLockCount; }
  // Locked by an update, destroying, or its control locked.
  bool IsLocked() const;
  // [sscData] among the changes: anything formulas read may have changed on the sheet (the
  // next automatic recalculation takes every formula).
  void AddChanges(ThxSpreadSheetChanges AChanges);
  // The changes of one cell: [sscData] among them recalculates what reads the cell.
  void AddCellChanges(ThxSpreadSheetChanges AChanges, int ARow, int AColumn);
  // ProcessChanges when changes are pending, nothing locks the sheet and no calculation runs.
  void CheckChanges();
  ThxSpreadSheetChanges Changes() const { return FChanges; }

  virtual void Loaded() {}
  virtual void LayoutChanged() { AddChanges(sscLayout); }
  virtual void ScaleFactorChanged(int AOld, int ANew);
  // Drops the pending sscModified.
  virtual void ClearModified() { FChanges.Exclude(sscModified); }
  virtual void DataChanged() {}
  virtual void InitScrollBars() { FViewInfo->InitScrollBars(); }
  virtual bool IsRightToLeft() const { return false; }
  virtual void RecalculateBestFit() {}
  // The selection or the focused object changed: unless locked, editing ends, the layout states
  // refresh and the control announces the selection change.
  virtual void Recalculate();
  virtual int GetZoomFactor() const;
  virtual void Pack() {}
  virtual void Invalidate();
  virtual void InvalidateRect(const TRect& R);
  virtual bool CanEditContainers() const { return true; }

  // Makes the sub-objects through the factories (called once, right after construction).
  void Initialize();

protected:
  virtual void ProcessChanges();
  // Raises the silent abort when another sheet has the caption; else works out the quoting.
  virtual void ValidateCaption();
  virtual std::unique_ptr<ThxSpreadSheetCustomViewController> CreateController();
  virtual std::unique_ptr<ThxSpreadSheetCustomViewOptions> CreateOptions();
  virtual std::unique_ptr<ThxSpreadSheetCustomViewViewInfo> CreateViewInfo();
  virtual void CreateSubClasses();
  virtual void DestroySubClasses();

  QString FCaption;
  ThxSpreadSheetChanges FChanges;
  std::unique_ptr<ThxSpreadSheetCustomViewController> FController;
  bool FIsCaptionMustBeEscaped = false;
  bool FIsDestroying = false;
  int FLockCount = 0;
  std::unique_ptr<ThxSpreadSheetCustomViewOptions> FOptions;
  Ref<IhxSpreadSheetObjectLink> FReferenceLinkHost;
  std::unique_ptr<ThxSpreadSheetCustomViewViewInfo> FViewInfo;
  std::unique_ptr<ThxSpreadSheetContainers> FContainers;
  bool FVisible = true;
  int FMergeCellStylesLockCount = 0;

private:
  friend class ThxCustomSpreadSheet;
  void SetCaptionDirectly(const QString& AValue) { FCaption = AValue; }
};

// Brackets a batch of changes to a view (nothing when there is no view): BeginUpdate now,
// EndUpdate at the end of the scope.
class ThxSpreadSheetViewUpdate {
public:
  explicit ThxSpreadSheetViewUpdate(ThxSpreadSheetCustomView* AView) : FView(AView) { if (FView) FView->BeginUpdate(); }
  ~ThxSpreadSheetViewUpdate() noexcept(false) { if (FView) FView->EndUpdate(); }
  ThxSpreadSheetViewUpdate(const ThxSpreadSheetViewUpdate&) = delete;
  ThxSpreadSheetViewUpdate& operator=(const ThxSpreadSheetViewUpdate&) = delete;

private:
  ThxSpreadSheetCustomView* FView;
};

template <class T>
std::unique_ptr<ThxSpreadSheetCustomView> hxSpreadSheetCreateView(ThxCustomSpreadSheet* AOwner)
{
  std::unique_ptr<ThxSpreadSheetCustomView> result = std::make_unique<T>(AOwner);
  result->Initialize();
  return result;
}

// ---------------------------------------------------------------------------------------------
// The control's sheets in tab order; owns them.

class ThxSpreadSheetViewList {
public:
  int Count() const { return int(FItems.size()); }
  ThxSpreadSheetCustomView* GetItem(int AIndex) const { return FItems[std::size_t(AIndex)].get(); }
  ThxSpreadSheetCustomView* operator[](int AIndex) const { return GetItem(AIndex); }
  int IndexOf(const ThxSpreadSheetCustomView* AView) const;

  void Add(std::unique_ptr<ThxSpreadSheetCustomView> AView) { FItems.push_back(std::move(AView)); }
  // Takes the sheet out of the list and hands it over (nullptr when it is not there).
  std::unique_ptr<ThxSpreadSheetCustomView> Extract(ThxSpreadSheetCustomView* AView);
  void Move(int ACurIndex, int ANewIndex);

  // The flags added to every sheet, each checking its changes then.
  void AddChanges(ThxSpreadSheetChanges AChanges);
  void CheckChanges();
  void ClearModified();
  void DataChanged();

private:
  std::vector<std::unique_ptr<ThxSpreadSheetCustomView>> FItems;
};

// ---------------------------------------------------------------------------------------------
// The sheet and area copied or cut last (shown with a moving frame).

struct ThxSpreadSheetClipboardArea {
  TRect Area{-1, -1, -1, -1};
  ThxSpreadSheetCustomView* View = nullptr;

  // Stores both; the view re-lays out so that the frame is drawn.
  void Initialize(ThxSpreadSheetCustomView* AView, const TRect& AArea);
  // Area := invalid; the old view re-lays out; View := nullptr.
  void Reset();
  bool IsEmpty() const { return View == nullptr; }
};
