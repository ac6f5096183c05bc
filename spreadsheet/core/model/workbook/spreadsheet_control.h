// The spreadsheet control and the workbook it shows. ThxCustomSpreadSheet owns every
// workbook-wide object (sheets, style pools, shared strings and images, defined names, external
// links, the formula controller, the undo history, options and styles), keeps the ordered sheet
// list and the active sheet, batches changes and notifies listeners.
//
// This class is the headless model: it needs no display. The widget side (window, painting,
// scroll bars, keyboard and mouse routing, the form's "Data" property) attaches to it through the
// view-info and controller bases of the sheets (spreadsheet_views.h) and ClientBounds.
//
// Create a control with ThxCustomSpreadSheet::Create<T>(): the construction steps that go
// through overridable factories run after the object is complete, so a descendant's factories
// take part.
#pragma once

#include "platform/core/date_time.h"
#include "platform/core/geometry.h"
#include "platform/core/variant.h"
#include "spreadsheet/core/model/workbook/spreadsheet_changes.h"
#include "spreadsheet/core/model/workbook/spreadsheet_listeners.h"
#include "spreadsheet/core/model/sheet/spreadsheet_views.h"
#include "spreadsheet/foundation/spreadsheet_cell_style.h"

#include <QCollatorSortKey>
#include <QImage>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class hxStream;
class ThxSpreadSheetCellStyles;
class ThxSpreadSheetCustomFormat;
class ThxSpreadSheetCustomHistory;
class ThxSpreadSheetDefaultCellStyle;
class ThxSpreadSheetDefinedNames;
class ThxSpreadSheetExternalLinks;
class ThxSpreadSheetFormattedSharedStringCache;
class ThxSpreadSheetFormatSettings;
class ThxSpreadSheetFormulaController;
class ThxSpreadSheetOptionsBehavior;
class ThxSpreadSheetLockedStateImageOptions;
class ThxSpreadSheetLockedStatePaintHelper;
class ThxSpreadSheetOptionsMetadata;
class ThxSpreadSheetOptionsView;
class ThxSpreadSheetSharedImages;
class ThxSpreadSheetSharedStringTable;
class ThxSpreadSheetStyles;
class ThxSpreadSheetTableView;
class ThxSpreadSheetViewInfo;
class ThxSpreadSheetWorkbookProtectionOptions;
// Types of later parts that appear in event signatures only.
class ThxSpreadSheetCell;
class ThxSpreadSheetCellData;
class ThxSpreadSheetCommentContainer;
class ThxSpreadSheetHyperlink;
class QImage;
class QMenu;
class QWidget;

// What the in-place editor opens with; an OnEditing handler may change it.
struct ThxSpreadSheetInplaceEditProperties {
  // The text is edited as plain text (formulas are), else as rich text.
  bool PlainText = false;
};

enum ThxSpreadSheetState { sssReading, sssReadingCells, sssReadingFromClipboard, sssWriting, sssExporting, sssBiDiModeChanging };
using ThxSpreadSheetStates = FlagSet<ThxSpreadSheetState>;

// Whether and when a frozen image of the control is shown while updates are locked.
enum ThxLockedStateImageMode : int { lsimNever, lsimPending, lsimImmediate };

enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };

class ThxCustomSpreadSheet : public ThxObject, private IhxSpreadSheetCellStyleOwner {
public:
  // A new control of class T (ThxCustomSpreadSheet or a descendant) with its workbook objects and
  // the first sheet, Sheet1, active.
  template <class T = ThxCustomSpreadSheet, class... Args>
  static std::unique_ptr<T> Create(Args&&... AArgs)
  {
    std::unique_ptr<T> result(new T(std::forward<Args>(AArgs)...));
    result->AfterConstruction();
    return result;
  }
  ~ThxCustomSpreadSheet() override;
  ThxCustomSpreadSheet(const ThxCustomSpreadSheet&) = delete;
  ThxCustomSpreadSheet& operator=(const ThxCustomSpreadSheet&) = delete;

  // --- Sheets ---------------------------------------------------------------------------------
  // The sheet with that caption (case-insensitive) when there is one; otherwise a new sheet of
  // AViewClass (nullptr: the table view) at the end with a unique caption.
  ThxSpreadSheetCustomView* AddSheet(const QString& ACaption = QString(), ThxSpreadSheetViewClass AViewClass = nullptr);
  // nullptr when the workbook structure is protected; -1 means the active sheet's index. A new
  // sheet moves to the index (clamped) and becomes active; an existing one is returned unmoved.
  ThxSpreadSheetCustomView* InsertSheet(int AIndex = -1, const QString& ACaption = QString(),
                                        ThxSpreadSheetViewClass AViewClass = nullptr);
  // Frees a sheet: it leaves the lists, the active sheet is selected again.
  void DeleteSheet(ThxSpreadSheetCustomView* AView);
  ThxSpreadSheetCustomView* GetSheetByName(const QString& ACaption) const;
  // Empties the workbook: no sheets, no names, reset metadata and default style, no password.
  void ClearAll();
  // What a workbook's file sets beside its sheets, names and links, back to a new workbook's: no
  // workbook protection, the calculation options, the view options a file holds (date system,
  // reference style, grid lines, headers, zero values, formulas, scroll bars, sheet tabs), the
  // looks of the default font and no palette of its own. Every load starts from here.
  void ResetWorkbookSettings();
  // An empty workbook with Sheet1, fresh settings and metadata and Modified False.
  void CreateNew();

  ThxSpreadSheetCustomView* ActiveSheet() const;
  // nullptr is ignored.
  void SetActiveSheet(ThxSpreadSheetCustomView* AValue);
  int ActiveSheetIndex() const { return FActiveSheetIndex; }
  // Snaps to the last visible sheet at or before AValue (else the first visible one, else -1).
  void SetActiveSheetIndex(int AValue);
  // The active sheet as a table view; nullptr without an active sheet; EhxException when the
  // active sheet is of another class.
  ThxSpreadSheetTableView* ActiveSheetAsTable() const;

  ThxSpreadSheetViewList& Sheets() const { return *FSheets; }
  ThxSpreadSheetCustomView* Sheet(int AIndex) const;
  int SheetCount() const;
  ThxSpreadSheetCustomView* VisibleSheet(int AIndex) const { return FVisibleSheets[std::size_t(AIndex)]; }
  int VisibleSheetCount() const { return int(FVisibleSheets.size()); }

  // --- Change batching (nothing is processed until the outermost EndUpdate) -------------------
  void BeginUpdate(ThxLockedStateImageMode AMode = lsimNever);
  // Processes the pending changes when the outermost update ends (an exception from processing
  // propagates; the lock is released in every case).
  void EndUpdate();
  // Drops the control's pending changes, then EndUpdate.
  void CancelUpdate();
  int LockCount() const { return FLockCount; }
  // Locked by an update, or being destroyed.
  bool IsLocked() const;
  bool IsDestroying() const { return FIsDestroying; }
  // [sscData] among the changes: anything formulas read may have changed (the next automatic
  // recalculation takes every formula).
  virtual void AddChanges(ThxSpreadSheetChanges AChanges);
  // Changes whose data part the formula controller knows of already (a sheet's own changes, the
  // result of a calculation).
  void ForwardChanges(ThxSpreadSheetChanges AChanges);
  ThxSpreadSheetChanges Changes() const { return FChanges; }
  void LayoutChanged() { AddChanges(sscLayout); }
  // Set while the pending changes are processed.
  bool ProcessingChanges() const { return FProcessingChanges; }
  // Removes sscModified from the control and every sheet; Modified := False.
  void ClearModified();

  // --- Listeners ------------------------------------------------------------------------------
  void AddListener(IhxSpreadSheetListenerInterface* AListener);
  void RemoveListener(IhxSpreadSheetListenerInterface* AListener);
  ThxSpreadSheetListeners* Listeners() const { return FListeners.get(); }

  // --- Protection and password ----------------------------------------------------------------
  // Shows the protect-workbook dialog when the workbook is not protected.
  void Protect();
  // Asks for the password when the protection has one; a wrong one raises
  // EhxSpreadSheetInvalidPasswordError; a cancelled request leaves the workbook protected.
  void Unprotect();
  // The password to open and save encrypted files with.
  const QString& Password() const { return FPassword; }
  void SetPassword(const QString& AValue);
  // Forgets the password, overwriting its characters first.
  void ClearPassword();
  // OnGetPassword when assigned, else the password dialog in query mode.
  virtual bool DoGetPassword(QString& APassword);
  // Whether DoGetPassword can ask anyone: OnGetPassword is assigned or dialogs are installed.
  bool CanGetPassword() const;

  // --- State ----------------------------------------------------------------------------------
  bool Modified() const { return FModified; }
  void SetModified(bool AValue);
  ThxSpreadSheetStates State() const { return FState; }
  void IncludeState(ThxSpreadSheetState AState) { FState.Include(AState); }
  void ExcludeState(ThxSpreadSheetState AState) { FState.Exclude(AState); }
  TBiDiMode BiDiMode() const { return FBiDiMode; }
  void SetBiDiMode(TBiDiMode AValue);
  // The BiDi mode applied last (the active sheet's direction, else the control's own mode).
  TBiDiMode ActualBiDiMode() const { return FActualBiDiMode; }
  // The area of the window given to the active sheet (the widget sets it; 460 x 240 by default).
  const TRect& ClientBounds() const { return FClientBounds; }
  void SetClientBounds(const TRect& AValue);
  // The DPI scale in percent (100 at 96 DPI).
  int ScaleFactor() const { return FScaleFactor; }

  // --- The window side (the widget overrides these; headless they do nothing) -----------------
  // Repaints a rectangle of the window (control coordinates).
  virtual void InvalidateRect(const TRect& /*R*/) {}
  // Sets one scroll bar: range, step, page, position and visibility.
  virtual void SetScrollBarInfo(Qt::Orientation /*AKind*/, int /*AMin*/, int /*AMax*/, int /*AStep*/, int /*APage*/,
                                int /*APos*/, bool /*AVisible*/) {}
  // The active sheet sets both scroll bars (nothing without an active sheet).
  virtual void UpdateScrollBars();
  // The layout object of a new worksheet; nullptr gives the layout-less base.
  virtual std::unique_ptr<ThxSpreadSheetCustomViewViewInfo> CreateTableViewInfo(ThxSpreadSheetTableView* /*AView*/)
  {
    return nullptr;
  }

  // Applies pending in-place edits and drags of every sheet; drops the pending metadata stamp.
  virtual void FinishEditing();

  // A formula text calculated against AView (nullptr: the active sheet) without a cell; Null
  // without a worksheet, for a text that does not parse and for a result that is an error.
  Variant EvaluateExpression(const QString& AExpression, ThxSpreadSheetTableView* AView = nullptr);

  // While deferred (counted), a circular reference found by the change processing does not raise:
  // it is kept and announced once through OnCircularReferencesWarning when the last deferral ends
  // (used around loading, so that a workbook with circular formulas still loads).
  void BeginDeferCircularReferenceWarnings();
  void EndDeferCircularReferenceWarnings();

  // --- Loading and saving ---------------------------------------------------------------------
  // The load/save frame belongs to the file format framework (spreadsheet/core/io/
  // spreadsheet_load_save.h, where these are defined); it works through the operations here:
  // FinishEditing, BeginUpdate with lsimImmediate, History().Lock, IncludeState(sssReading),
  // ExchangeFormatSettings, ClearAll, DefaultCellStyle, AddSheet, ClearModified,
  // UpdateMetadataHelper().ForceProcess and BeginDeferCircularReferenceWarnings.
  // A format is a ThxSpreadSheetCustomFormat class object (nullptr in SaveToStream: the native one).
  void LoadFromFile(const QString& AFileName);
  void LoadFromStream(hxStream& AStream);
  virtual void LoadFromStream(hxStream& AStream, const ThxSpreadSheetCustomFormat* AFormat);
  virtual void SaveToFile(const QString& AFileName);
  virtual void SaveToStream(hxStream& AStream, const ThxSpreadSheetCustomFormat* AFormat = nullptr);
  virtual void LoadDocument(hxStream& AStream, const ThxSpreadSheetCustomFormat* AFormat,
                            const std::function<void(ThxCustomSpreadSheet*, int)>& AProgress);
  virtual void SaveDocument(hxStream& AStream, const ThxSpreadSheetCustomFormat* AFormat,
                            const std::function<void(ThxCustomSpreadSheet*, int)>& AProgress);
  virtual void FinishLoading();
  void PackSheets();
  // The workbook as a stored property block: an Int32 (little-endian) byte count followed by the
  // workbook in the native format. SetData reads such a block (exactly the counted bytes) and loads
  // it; a block shorter than its count or a workbook that does not load raises, and the workbook
  // from before stays.
  QByteArray Data();
  void SetData(const QByteArray& AValue);

  // --- Owned objects --------------------------------------------------------------------------
  ThxSpreadSheetCellStyles& CellStyles() const { return *FCellStyles; }
  ThxSpreadSheetDefaultCellStyle& DefaultCellStyle() const { return *FDefaultCellStyle; }
  ThxSpreadSheetDefinedNames& DefinedNames() const { return *FDefinedNames; }
  ThxSpreadSheetExternalLinks& ExternalLinks() const { return *FExternalLinks; }
  // The settings in force (loading and saving swap in a format's own settings).
  ThxSpreadSheetFormatSettings& FormatSettings() const { return *FFormatSettings; }
  // Exchanges the settings in force with ASettings (the load/save frame does it around a read or
  // write); returns the previous settings.
  std::unique_ptr<ThxSpreadSheetFormatSettings> ExchangeFormatSettings(std::unique_ptr<ThxSpreadSheetFormatSettings> ASettings);
  ThxSpreadSheetFormattedSharedStringCache& FormattedSharedStringCache() const { return *FFormattedSharedStringCache; }
  ThxSpreadSheetFormulaController& FormulaController() const { return *FFormulaController; }
  ThxSpreadSheetCustomHistory& History() const { return *FHistory; }
  ThxSpreadSheetOptionsBehavior& OptionsBehavior() const { return *FOptionsBehavior; }
  ThxSpreadSheetLockedStateImageOptions& OptionsLockedStateImage() const { return *FOptionsLockedStateImage; }
  ThxSpreadSheetLockedStatePaintHelper& LockedStatePaintHelper() const { return *FLockedStatePaintHelper; }
  ThxSpreadSheetOptionsMetadata& OptionsMetadata() const { return *FOptionsMetadata; }
  ThxSpreadSheetWorkbookProtectionOptions& OptionsProtection() const { return *FOptionsProtection; }
  ThxSpreadSheetOptionsView& OptionsView() const { return *FOptionsView; }
  bool HasOptionsView() const { return FOptionsView != nullptr; }
  ThxSpreadSheetSharedImages& SharedImages() const { return *FSharedImages; }
  ThxSpreadSheetSharedStringTable& StringTable() const { return *FStringTable; }
  ThxSpreadSheetStyles& Styles() const { return *FStyles; }
  ThxSpreadSheetChangeAggregator& UpdateMetadataHelper() const { return *FUpdateMetadataHelper; }
  ThxSpreadSheetViewInfo& ViewInfo() const { return *FViewInfo; }
  ThxSpreadSheetClipboardArea& ClipboardArea() { return FClipboardArea; }
  // Copying setters.
  void SetOptionsBehavior(const ThxSpreadSheetOptionsBehavior& AValue);
  void SetOptionsLockedStateImage(const ThxSpreadSheetLockedStateImageOptions& AValue);
  void SetOptionsMetadata(const ThxSpreadSheetOptionsMetadata& AValue);
  void SetOptionsProtection(const ThxSpreadSheetWorkbookProtectionOptions& AValue);
  void SetOptionsView(const ThxSpreadSheetOptionsView& AValue);
  void SetStyles(const ThxSpreadSheetStyles& AValue);

  // --- Notifications raised by the model (each fires its event) -------------------------------
  virtual void DoActiveSheetChanged();
  virtual void DoDataChanged();
  virtual void DoDefinedNamesChanged();
  virtual void DoLayoutChanged();
  virtual void DoModifiedChanged();
  virtual void DoProtectionChanged();
  virtual void DoSelectionChanged(ThxSpreadSheetCustomView* AView);
  virtual void DoEdited(ThxSpreadSheetCustomView* AView);
  virtual void DoEditChanged(ThxSpreadSheetCustomView* AView);
  virtual void DoEditValueChanged(ThxSpreadSheetCustomView* AView);
  virtual bool DoActiveCellChanging(ThxSpreadSheetTableView* AView, const TPoint& ANewActiveCell);
  virtual void DoCommentHide(ThxSpreadSheetCell* ACell, ThxSpreadSheetCommentContainer* AComment);
  virtual bool DoCommentShow(ThxSpreadSheetCell* ACell, ThxSpreadSheetCommentContainer* AComment);
  virtual void DoCompare(ThxSpreadSheetCustomView* AView, const ThxSpreadSheetCellData* AData1,
                         const ThxSpreadSheetCellData* AData2, int& ACompare);
  virtual bool DoHyperlinkExecute(ThxSpreadSheetHyperlink* AHyperlink);
  virtual void DoKeyDown(int& AKey, Qt::KeyboardModifiers AShift);
  void DoHistoryChanged();
  void DoProgress(int APercent);
  // The in-place editor's events: whether it may open (with the properties it opens with), that it
  // is shown, its first value.
  virtual bool DoEditing(ThxSpreadSheetCustomView* AView, ThxSpreadSheetInplaceEditProperties& AProperties);
  // OnPrepareLockedStateImage; True when the handler prepared the picture.
  virtual bool DoPrepareLockedStateImage(QImage& AImage);
  virtual void DoInitEdit(ThxSpreadSheetCustomView* AView, QWidget* AEdit);
  virtual void DoInitEditValue(ThxSpreadSheetCustomView* AView, QWidget* AEdit, QString& AValue);
  // The context menus, built and about to show at the screen point: true when a handler took over.
  virtual bool DoTableViewContextPopup(const QPoint& AScreenPoint, QMenu* AMenu);
  virtual bool DoPageControlContextPopup(const QPoint& AScreenPoint, QMenu* AMenu);
  // The sheet tabs' New button: true when a handler took over (no sheet is added then).
  virtual bool DoPageControlNewTabButtonClick();
  // A tab dragged: its start (the sheet's index), each drop place offered (may be refused), the end
  // (the index before and after; the same when nothing moved).
  virtual void DoPageControlTabStartDrag(int AIndex);
  virtual bool DoPageControlTabDragAndDrop(int AIndex, int ADropIndex);
  virtual void DoPageControlTabEndDrag(int AOldIndex, int ANewIndex);

  // The sheets call these (a sheet is added after it is constructed; its caption and visibility
  // changes go through here).
  void ChangeSheetIndex(ThxSpreadSheetCustomView* AView, int ANewIndex);
  void SheetVisibilityChanged(ThxSpreadSheetCustomView* AView);

  // --- Events ---------------------------------------------------------------------------------
  std::function<void(ThxSpreadSheetTableView*, const TPoint&, bool& ACanSelect)> OnActiveCellChanging;
  std::function<void(ThxCustomSpreadSheet*)> OnActiveSheetChanged;
  // The circular-reference warning of a load, delivered once afterwards (see
  // BeginDeferCircularReferenceWarnings); the text is the localized message.
  std::function<void(ThxCustomSpreadSheet*, const QString& AMessage)> OnCircularReferencesWarning;
  std::function<void(ThxSpreadSheetCell*, ThxSpreadSheetCommentContainer*)> OnCommentHide;
  std::function<void(ThxSpreadSheetCell*, ThxSpreadSheetCommentContainer*, bool& AHandled)> OnCommentShow;
  std::function<void(ThxSpreadSheetCustomView*, const ThxSpreadSheetCellData*, const ThxSpreadSheetCellData*, int& ACompare)> OnCompare;
  std::function<void(ThxCustomSpreadSheet*)> OnDataChanged;
  std::function<void(ThxSpreadSheetCustomView*)> OnEditChanged;
  std::function<void(ThxSpreadSheetCustomView*)> OnEdited;
  std::function<void(ThxSpreadSheetCustomView*)> OnEditValueChanged;
  // A warning of a reader or a writer that goes on (what a file lacks, what a format cannot hold),
  // as the message the filer gives.
  std::function<void(ThxCustomSpreadSheet*, const QString& AMessage)> OnFileWarning;
  std::function<bool(ThxCustomSpreadSheet*, QString& APassword)> OnGetPassword;
  std::function<void(ThxCustomSpreadSheet*)> OnHistoryChanged;
  std::function<void(ThxCustomSpreadSheet*, ThxSpreadSheetHyperlink*, bool& AHandled)> OnHyperlinkExecute;
  std::function<void(ThxCustomSpreadSheet*)> OnLayoutChanged;
  std::function<void(ThxCustomSpreadSheet*)> OnModifiedChanged;
  std::function<void(ThxCustomSpreadSheet*, int APercent)> OnProgress;
  std::function<void(ThxSpreadSheetCustomView*)> OnSelectionChanged;
  // A worksheet scrolled: the axis and its first scrollable column or row.
  std::function<void(ThxCustomSpreadSheet*, Qt::Orientation, int AFirstScrollable)> OnScroll;
  std::function<void(ThxCustomSpreadSheet*, int& AKey, Qt::KeyboardModifiers)> OnKeyDown;
  std::function<void(ThxSpreadSheetCustomView*, ThxSpreadSheetInplaceEditProperties& AProperties, bool& AAllow)> OnEditing;
  std::function<void(ThxSpreadSheetCustomView*, QWidget* AEdit)> OnInitEdit;
  // The frozen picture shown during a long update, a copy of the last one: set ADone when the
  // handler has prepared it, so the options' effect and text are not painted over it.
  std::function<void(ThxCustomSpreadSheet* ASender, QImage& AImage, bool& ADone)> OnPrepareLockedStateImage;
  std::function<void(ThxSpreadSheetCustomView*, QWidget* AEdit, QString& AValue)> OnInitEditValue;
  std::function<void(ThxSpreadSheetTableView*, const QPoint& AScreenPoint, QMenu* AMenu, bool& AHandled)> OnTableViewContextPopup;
  std::function<void(ThxCustomSpreadSheet*, const QPoint& AScreenPoint, QMenu* AMenu, bool& AHandled)> OnPageControlContextPopup;
  std::function<void(ThxCustomSpreadSheet*, bool& AHandled)> OnPageControlNewTabButtonClick;
  std::function<void(ThxCustomSpreadSheet*, int AIndex)> OnPageControlTabStartDrag;
  std::function<void(ThxCustomSpreadSheet*, int AIndex, int ADropIndex, bool& AAccepted)> OnPageControlTabDragAndDrop;
  std::function<void(ThxCustomSpreadSheet*, int AOldIndex, int ANewIndex)> OnPageControlTabEndDrag;

protected:
  ThxCustomSpreadSheet();
  // The construction steps that use the factories: the workbook objects, Sheet1, the formula
  // controller told of its format settings.
  virtual void AfterConstruction();

  virtual void ProcessChanges();
  virtual void CreateWorkbookObjects();
  virtual void DestroyWorkbookObjects();
  // False with the existing sheet when the caption is taken; else a new sheet with a unique caption.
  virtual bool CreateSheet(ThxSpreadSheetCustomView*& AView, const QString& ACaption, ThxSpreadSheetViewClass AViewClass);
  // The history accepts commands: the change of the default cell style is about to be recorded.
  virtual void DoDefaultCellStyleChanging();
  // A caption that no sheet has (empty: "Sheet%d" with the first free number; cut to 31).
  QString GetUniqueSheetCaption(const QString& ACaption) const;

  // Factories, in the order CreateWorkbookObjects calls them.
  virtual std::unique_ptr<ThxSpreadSheetListeners> CreateListeners();
  virtual std::unique_ptr<ThxSpreadSheetStyles> CreateStyles();
  virtual std::unique_ptr<ThxSpreadSheetFormulaController> CreateFormulaController();
  virtual std::unique_ptr<ThxSpreadSheetLockedStateImageOptions> CreateOptionsLockedStateImage();
  virtual std::unique_ptr<ThxSpreadSheetOptionsBehavior> CreateOptionsBehavior();
  virtual std::unique_ptr<ThxSpreadSheetWorkbookProtectionOptions> CreateOptionsProtection();
  virtual std::unique_ptr<ThxSpreadSheetOptionsMetadata> CreateOptionsMetadata();
  virtual std::unique_ptr<ThxSpreadSheetOptionsView> CreateOptionsView();
  virtual std::unique_ptr<ThxSpreadSheetCellStyles> CreateCellStyles();
  virtual std::unique_ptr<ThxSpreadSheetDefaultCellStyle> CreateDefaultCellStyle();
  virtual std::unique_ptr<ThxSpreadSheetSharedStringTable> CreateStringTable();
  virtual std::unique_ptr<ThxSpreadSheetSharedImages> CreateSharedImages();
  virtual std::unique_ptr<ThxSpreadSheetChangeAggregator> CreateUpdateMetadataHelper();
  virtual std::unique_ptr<ThxSpreadSheetFormattedSharedStringCache> CreateFormattedSharedStringCache();
  virtual std::unique_ptr<ThxSpreadSheetFormatSettings> CreateFormatSettings();
  virtual std::unique_ptr<ThxSpreadSheetDefinedNames> CreateDefinedNames();
  virtual std::unique_ptr<ThxSpreadSheetExternalLinks> CreateExternalLinks();
  virtual std::unique_ptr<ThxSpreadSheetCustomHistory> CreateHistory();
  virtual std::unique_ptr<ThxSpreadSheetViewInfo> CreateViewInfo();

private:
  friend class ThxSpreadSheetCustomView;

  // IhxSpreadSheetCellStyleOwner, for the default cell style.
  ThxSpreadSheetFormatSettings* GetFormatSettings() override;
  void StyleChanged() override;
  void StyleChanging() override;
  void ProcessStyleChanges(ThxSpreadSheetCellStyleHandle* APrevHandle, ThxSpreadSheetCellStyleHandle* ANewHandle) override;
  ThxSpreadSheetCellStyles* GetCellStyles() override;

  void AddSheetToList(std::unique_ptr<ThxSpreadSheetCustomView> AView);
  // The sheet list hands the sheet over; it leaves the index of captions.
  std::unique_ptr<ThxSpreadSheetCustomView> ExtractSheet(ThxSpreadSheetCustomView* AView);
  // The first sheet (in the tab order) other than AExcept whose caption is the same text.
  ThxSpreadSheetCustomView* FindSheetByCaption(const QString& ACaption, const ThxSpreadSheetCustomView* AExcept) const;
  // A sheet of the list took a new caption: it moves in the index of captions.
  void SheetCaptionChanged(ThxSpreadSheetCustomView* AView, const QString& APrevious);
  // Takes AView out of the index of captions, where it stands under ACaption's key; false when it
  // is not there.
  bool RemoveFromCaptionIndex(ThxSpreadSheetCustomView* AView, const QString& ACaption);
  void RebuildVisibleSheets();
  void CellStylesChanged();
  void ApplyBiDiMode();
  void CheckCircularReferences();
  void DeliverDeferredCircularReferenceWarning();

  int FActiveSheetIndex = -1;
  TBiDiMode FBiDiMode = bdLeftToRight;
  TBiDiMode FActualBiDiMode = bdLeftToRight;
  // Declared in the order of their destruction in reverse: members are freed by
  // DestroyWorkbookObjects in its own order.
  std::unique_ptr<ThxSpreadSheetListeners> FListeners;
  std::unique_ptr<ThxSpreadSheetStyles> FStyles;
  std::unique_ptr<ThxSpreadSheetFormulaController> FFormulaController;
  std::unique_ptr<ThxSpreadSheetLockedStateImageOptions> FOptionsLockedStateImage;
  std::unique_ptr<ThxSpreadSheetOptionsBehavior> FOptionsBehavior;
  std::unique_ptr<ThxSpreadSheetWorkbookProtectionOptions> FOptionsProtection;
  std::unique_ptr<ThxSpreadSheetOptionsMetadata> FOptionsMetadata;
  std::unique_ptr<ThxSpreadSheetOptionsView> FOptionsView;
  std::unique_ptr<ThxSpreadSheetCellStyles> FCellStyles;
  std::unique_ptr<ThxSpreadSheetDefaultCellStyle> FDefaultCellStyle;
  std::unique_ptr<ThxSpreadSheetSharedStringTable> FStringTable;
  std::unique_ptr<ThxSpreadSheetSharedImages> FSharedImages;
  std::unique_ptr<ThxSpreadSheetLockedStatePaintHelper> FLockedStatePaintHelper;
  std::unique_ptr<ThxSpreadSheetChangeAggregator> FUpdateMetadataHelper;
  std::unique_ptr<ThxSpreadSheetFormattedSharedStringCache> FFormattedSharedStringCache;
  std::unique_ptr<ThxSpreadSheetViewList> FSheets;
  std::vector<ThxSpreadSheetCustomView*> FVisibleSheets;  // not owned
  // The sheets by the collation key of their caption (ignoring case), so that a caption is found
  // without comparing it with every sheet's; not owned.
  struct TSheetKeyLess {
    bool operator()(const QCollatorSortKey& A, const QCollatorSortKey& B) const { return A.compare(B) < 0; }
  };
  std::multimap<QCollatorSortKey, ThxSpreadSheetCustomView*, TSheetKeyLess> FSheetsByCaption;
  std::unique_ptr<ThxSpreadSheetFormatSettings> FFormatSettings;
  std::unique_ptr<ThxSpreadSheetDefinedNames> FDefinedNames;
  std::unique_ptr<ThxSpreadSheetExternalLinks> FExternalLinks;
  std::unique_ptr<ThxSpreadSheetCustomHistory> FHistory;
  std::unique_ptr<ThxSpreadSheetViewInfo> FViewInfo;
  ThxSpreadSheetClipboardArea FClipboardArea;

  bool FModified = false;
  QString FPassword;
  ThxSpreadSheetChanges FChanges;
  int FLockCount = 0;
  bool FProcessingChanges = false;
  bool FIsDestroying = false;
  bool FIsClearing = false;  // ClearAll deletes every sheet
  ThxSpreadSheetStates FState;
  TRect FClientBounds{0, 0, 460, 240};
  int FScaleFactor = 100;
  int FDeferCircularReferenceWarnings = 0;
  QString FDeferredCircularReferenceWarning;
};

// The published control: adds no behaviour.
class ThxSpreadSheet : public ThxCustomSpreadSheet {
protected:
  ThxSpreadSheet() = default;
  friend class ThxCustomSpreadSheet;
};

// Brackets a batch of changes: BeginUpdate now, EndUpdate at the end of the scope (an exception
// from processing propagates unless the scope is already unwinding).
class ThxSpreadSheetUpdate {
public:
  explicit ThxSpreadSheetUpdate(ThxCustomSpreadSheet& ASpreadSheet, ThxLockedStateImageMode AMode = lsimNever)
    : FSpreadSheet(ASpreadSheet), FExceptions(std::uncaught_exceptions())
  {
    FSpreadSheet.BeginUpdate(AMode);
  }
  ~ThxSpreadSheetUpdate() noexcept(false);
  ThxSpreadSheetUpdate(const ThxSpreadSheetUpdate&) = delete;
  ThxSpreadSheetUpdate& operator=(const ThxSpreadSheetUpdate&) = delete;

private:
  ThxCustomSpreadSheet& FSpreadSheet;
  int FExceptions;
};
