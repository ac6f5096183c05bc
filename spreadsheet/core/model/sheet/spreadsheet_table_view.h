// The worksheet: its rows and columns with their cells, merged areas, selection and protection,
// the frozen panes and the used area, the permission queries and the sheet commands built on
// them, and the data interface the formula engine reads.
//
// Clipboard transfer, inserting, deleting and moving cells, sorting, filling, conditional
// formatting, hyperlinks and drawing objects attach through the seams marked below.
#pragma once

#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/workbook/spreadsheet_dialog_services.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_engine_services.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"
#include "spreadsheet/core/model/sheet/spreadsheet_hyperlinks.h"
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"
#include "spreadsheet/core/model/options/spreadsheet_print_options.h"
#include "spreadsheet/core/model/protection/spreadsheet_protection.h"
#include "spreadsheet/core/model/sheet/spreadsheet_selection.h"
#include "spreadsheet/core/model/rows_columns/spreadsheet_table_items.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_views.h"
#include "spreadsheet/core/model/history/spreadsheet_history.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <vector>

enum ThxSpreadSheetCellsModificationMode { cmmClear, cmmDelete, cmmReplace };
enum ThxSpreadSheetTableViewMergedCellsConflictResolution { mccrShowConfirmation, mccrUnmergeAllAffectedCells, mccrRaiseException };
enum ThxSpreadSheetTableViewClearCellsOption { ccoValues, ccoHyperlinks, ccoComments, ccoStyles, ccoFreeCellInstances };
using ThxSpreadSheetTableViewClearCellsOptions = FlagSet<ThxSpreadSheetTableViewClearCellsOption>;
enum TkxCheckBoxState { cbsUnchecked, cbsChecked, cbsGrayed };
enum ThxSortOrder { soNone, soAscending, soDescending };
enum TkxDirection { dirNone, dirLeft, dirRight, dirUp, dirDown };
enum ThxSpreadSheetClipboardCopyMode { ccmNone, ccmCopy, ccmCut };
enum ThxSpreadSheetClipboardPasteOption { cpoValues, cpoFormulas, cpoComments, cpoNumberFormatting, cpoStyles, cpoColumnWidths, cpoSkipBlanks };
using ThxSpreadSheetClipboardPasteOptions = FlagSet<ThxSpreadSheetClipboardPasteOption>;
// The options of a plain paste (values, formulas, comments, number formatting and styles).
inline ThxSpreadSheetClipboardPasteOptions hxSpreadSheetStandardPasteOptions()
{
  return {cpoValues, cpoFormulas, cpoComments, cpoNumberFormatting, cpoStyles};
}

class IhxSpreadSheetClipboardData;
class IhxSpreadSheetShiftParticipant;
class ThxSpreadSheetConditionalFormatting;

class ThxSpreadSheetTableView : public ThxSpreadSheetCustomView,
                                public IhxSpreadSheetViewData,
                                public IhxSpreadSheetFormulaCells,
                                public IhxSpreadSheetCellStringSource,
                                public IhxSpreadSheetLinkedObject,
                                public IhxSpreadSheetHistorySelection {
public:
  explicit ThxSpreadSheetTableView(ThxCustomSpreadSheet* AOwner);
  ~ThxSpreadSheetTableView() override;

  ThxSpreadSheetTableViewOptions& Options() const { return static_cast<ThxSpreadSheetTableViewOptions&>(*FOptions); }
  // The options' zoom applied to the scale factor.
  int GetZoomFactor() const override;
  // The options' resolved right-to-left layout.
  bool IsRightToLeft() const override;

  ThxSpreadSheetTableRows& Rows() const { return *FRows; }
  ThxSpreadSheetTableColumns& Columns() const { return *FColumns; }
  ThxSpreadSheetMergedCellList& MergedCells() const { return *FMergedCells; }
  ThxSpreadSheetTableViewSelection& Selection() const { return *FSelection; }
  ThxSpreadSheetSheetProtectionOptions& OptionsProtection() const { return *FOptionsProtection; }
  void SetOptionsProtection(const ThxSpreadSheetSheetProtectionOptions& AValue) { FOptionsProtection->Assign(AValue); }
  const QString& GUID() const { return FGUID; }
  // A cell is being edited in place (the controller's editing state).
  bool IsEditing() const { return FController && FController->IsEditing(); }

  // --- Cells ---
  ThxSpreadSheetCell* CreateCell(int ARow, int AColumn);
  // The cell with the style AStyle (nil: the style it has); see ThxSpreadSheetTableRow::CreateCell.
  ThxSpreadSheetCell* CreateCell(int ARow, int AColumn, ThxSpreadSheetCellStyleHandle* AStyle);
  // The same with a value: a number, or a string when AValue is not nil.
  ThxSpreadSheetCell* CreateCell(int ARow, int AColumn, ThxSpreadSheetCellStyleHandle* AStyle, double AValue);
  ThxSpreadSheetCell* CreateCell(int ARow, int AColumn, ThxSpreadSheetCellStyleHandle* AStyle, ThxSpreadSheetSharedString* AValue);
  ThxSpreadSheetCell* CreateCell(const QString& ACellReference);
  ThxSpreadSheetCell* GetCell(int ARow, int AColumn) const;
  ThxSpreadSheetCell* GetCellConsideringMerge(int ARow, int AColumn) const;
  ThxSpreadSheetCell* GetCellAbove(int ARow, int AColumn) const;
  ThxSpreadSheetCellStyleHandle* GetActualCellStyleHandle(int ARow, int AColumn, const ThxSpreadSheetCell* ACell) const;
  ThxSpreadSheetCellStyleHandle* GetActualCellStyleHandle(int ARow, int AColumn) const;
  void ForEachCell(const std::function<bool(ThxSpreadSheetCell*)>& AProc) const;
  void ForEachCell(const TRect& AArea, const std::function<bool(ThxSpreadSheetCell*)>& AProc, bool AGoForward = true) const;
  void ForEachCell(const QString& AArea, const std::function<bool(ThxSpreadSheetCell*)>& AProc, bool AGoForward = true) const;
  // Swaps data and styles (each keeps its own borders).
  void ExchangeCells(ThxSpreadSheetCell* ACell1, ThxSpreadSheetCell* ACell2);
  void ExchangeCells(int ARow1, int AColumn1, int ARow2, int AColumn2);
  // Called by a cell that is about to go.
  virtual void CellRemoving(ThxSpreadSheetCell* ACell);

  // --- Used area (Right and Bottom; Left and Top stay -1) ---
  const TRect& Dimensions();
  void AddPendingChanges(ThxSpreadSheetChanges AChanges) { FChanges += AChanges; }

  // --- Frozen panes ---
  int FrozenColumn() const { return FFrozenColumn; }
  void SetFrozenColumn(int AValue);
  int FrozenRow() const { return FFrozenRow; }
  void SetFrozenRow(int AValue);
  void FreezePanes(int ARow, int AColumn);
  void FreezePanes(const QString& ACellReference);
  void FreezeColumns(int AColumn) { FreezePanes(-1, AColumn); }
  void FreezeColumns(const QString& AColumn);
  void FreezeRows(int ARow) { FreezePanes(ARow, -1); }
  void UnfreezePanes() { FreezePanes(-1, -1); }
  // The visible range from the validated layout (the right column and bottom row are the last
  // fully visible ones); the setters scroll. Without a layout: the first screen.
  int TopRow() const { return FViewInfo->GetVisibleEdge(1); }
  int LeftColumn() const { return FViewInfo->GetVisibleEdge(0); }
  int BottomRow() const { return FViewInfo->GetVisibleEdge(3); }
  int RightColumn() const { return FViewInfo->GetVisibleEdge(2); }
  void SetTopRow(int AValue) { FViewInfo->ChangeVisibleEdge(1, AValue); }
  void SetLeftColumn(int AValue) { FViewInfo->ChangeVisibleEdge(0, AValue); }
  void SetBottomRow(int AValue) { FViewInfo->ChangeVisibleEdge(3, AValue); }
  void SetRightColumn(int AValue) { FViewInfo->ChangeVisibleEdge(2, AValue); }
  // Scrolls so that the area (clamped to the sheet) is in view, bottom-right edge first, then the
  // top-left one; every cell can be reached, frozen panes or not. False when the layout cannot
  // show the area's top-left cell (no layout, or a view too small to show any cell).
  bool MakeVisible(const TRect& AArea);
  bool MakeVisible(int ARow, int AColumn) { return MakeVisible(TRect(AColumn, ARow, AColumn, ARow)); }
  // Scrolls the focused cell's merged area into view.
  bool MakeFocusedCellVisible();
  // The cell under a point of the sheet's content (unzoomed pixels from the top-left of cell A1);
  // false for a point before the first row or column.
  bool GetCellAtAbsolutePoint(const TPoint& P, int& ARow, int& AColumn) const;

  // --- Permissions ---
  bool IsDeletingAllowed() const;
  bool IsInsertingAllowed() const;
  bool CanDelete() const;
  bool CanDelete(ThxSpreadSheetCellsModification AModification) const;
  bool CanInsert() const;
  bool CanInsert(ThxSpreadSheetCellsModification AModification) const;
  bool CanFillData() const;
  bool CanMergeSelected() const;
  bool CanSplitSelected() const;
  bool CanEditContainers() const override;
  bool CanSort() const;
  bool CanClearCells() const;
  bool CanClearCells(const TRect& AArea) const;
  // Comments may be made or changed: for the focused comment, or for the focused cell.
  bool CanEditComment() const;
  // The focused comment, or a comment of a cell in the selection's area (or in AArea), may go.
  bool CanDeleteComments() const;
  bool CanDeleteComments(const TRect& AArea) const;
  bool CanClearCells(const QString& AArea) const;
  TkxCheckBoxState GetLockedStateOfCellsInArea(const TRect& AArea) const;
  bool CanModifyDataInArea(const TRect& AArea, ThxSpreadSheetCellsModificationMode AMode) const;
  bool CanModifyDataInArea(const QString& AArea, ThxSpreadSheetCellsModificationMode AMode) const;
  void CheckCanModifyDataInArea(ThxSpreadSheetCellsModificationMode AMode, const TRect& AArea) const;
  bool CanModifyDataInArrayFormulaArea(const TRect& AArea, ThxSpreadSheetCellsModificationMode AMode) const;
  bool CanInsertCells(const TRect& AArea, ThxSpreadSheetCellsModification AModification) const;
  // Raises shxErrorInvalidSelection unless the selection has exactly one area.
  void CheckSingleSelection() const;

  // --- Commands ---
  void ClearCells(const TRect& AArea, bool AClearValues = true, bool AClearFormats = true);
  void ClearCells(const TRect& AArea, ThxSpreadSheetTableViewClearCellsOptions AOptions);
  void ClearCells(const QString& AArea, bool AClearValues = true, bool AClearFormats = true);
  void ClearCells(const QString& AArea, ThxSpreadSheetTableViewClearCellsOptions AOptions);
  void ClearCellValues();
  // The values (with AOptions) of the parts of ASource outside ATarget.
  void ClearCellsOutsideArea(const TRect& ASource, const TRect& ATarget, ThxSpreadSheetTableViewClearCellsOptions AOptions);
  void DeleteAllCells();
  void MergeSelected();
  void SplitSelected();
  void HideSelectedColumns() { ChangeSelectedItemsVisibility(true, false); }
  void HideSelectedRows() { ChangeSelectedItemsVisibility(false, false); }
  void UnhideSelectedColumns() { ChangeSelectedItemsVisibility(true, true); }
  void UnhideSelectedRows() { ChangeSelectedItemsVisibility(false, true); }
  // Writes a value into every cell of AArea that the user may change; raises as
  // CheckCanModifyDataInArea at the first refused cell.
  void SetAreaValue(const TRect& AArea, const Variant& AValue);
  void ToggleShowFormulas();
  ThxSpreadSheetTableView* GetNextSheet(bool ACycle);
  // Shows the focused comment, or the focused cell's (its merged area's top-left cell's) comment,
  // in the container customization dialog; a cell without one gets a new hidden comment that goes
  // again when the dialog is cancelled. One "Edit Comment" step.
  void EditComment();
  // Deletes the focused comment, else the comments of the cells in the selection's area (or in
  // AArea): one "Delete Comment" step.
  void DeleteComments();
  void DeleteComments(const TRect& AArea);

  // --- Deleting, inserting and moving cells ---
  // The selection's area with the shift the user picks (whole rows and columns need no question).
  void DeleteCells();
  void DeleteCells(const TRect& AArea, ThxSpreadSheetCellsModification AModification,
                   ThxSpreadSheetTableViewMergedCellsConflictResolution AConflict = mccrShowConfirmation);
  void DeleteCells(const QString& AArea, ThxSpreadSheetCellsModification AModification,
                   ThxSpreadSheetTableViewMergedCellsConflictResolution AConflict = mccrShowConfirmation);
  void DeleteColumns(int AStartColumn, int ACount);
  void DeleteRows(int AStartRow, int ACount);
  void InsertCells();
  void InsertCells(const TRect& AArea, ThxSpreadSheetCellsModification AModification,
                   ThxSpreadSheetTableViewMergedCellsConflictResolution AConflict = mccrShowConfirmation);
  void InsertCells(const QString& AArea, ThxSpreadSheetCellsModification AModification,
                   ThxSpreadSheetTableViewMergedCellsConflictResolution AConflict = mccrShowConfirmation);
  void InsertColumns(int AColumn, int ACount);
  void InsertColumns(const QString& AColumn, int ACount) { InsertColumns(StringToColumnIndex(AColumn), ACount); }
  void InsertRows(int ARow, int ACount);
  // Moves AArea so that its top-left cell lands on ATargetPoint (column, row): the drag-move.
  void MoveCells(const TRect& AArea, const TPoint& ATargetPoint);
  // The models that keep areas or anchors of the sheet take part in every shift (not owned).
  void AddShiftParticipant(IhxSpreadSheetShiftParticipant* AParticipant);
  void RemoveShiftParticipant(IhxSpreadSheetShiftParticipant* AParticipant);
  const std::vector<IhxSpreadSheetShiftParticipant*>& ShiftParticipants() const { return FShiftParticipants; }

  // --- Filling ---
  void FillData(TkxDirection ADirection, int ACount);
  void FillData(const TRect& ASourceArea, TkxDirection ADirection, int ACount);
  void FillData(const QString& ASourceArea, TkxDirection ADirection, int ACount) { FillData(StringToArea(ASourceArea), ADirection, ACount); }
  void FillData(const TRect& ASourceArea, const TRect& ATargetArea);
  void FillData(const QString& ASourceArea, const QString& ATargetArea) { FillData(StringToArea(ASourceArea), StringToArea(ATargetArea)); }
  // Fill down (True) or right (False) for every area of the selection.
  void FillCells(bool AToDown);

  // --- Clipboard ---
  bool CanCopyToClipboard() const;
  bool CanCutToClipboard() const;
  bool CanPasteFromClipboard() const;
  bool CanPasteFromClipboard(ThxSpreadSheetClipboardPasteOptions AOptions) const;
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  void PasteFromClipboard(ThxSpreadSheetClipboardPasteOptions AOptions);
  void PasteFromClipboardData(ThxSpreadSheetClipboardPasteOptions AOptions, const std::shared_ptr<IhxSpreadSheetClipboardData>& AData);
  void CheckCanCut() const;
  // Every target of the paste must be changeable (each cell is checked before anything is
  // written) and have a shape that IsPasteAreaValid accepts.
  void CheckCanPaste(const TRect& ACopiedArea, ThxSpreadSheetClipboardCopyMode AMode) const;
  bool IsPasteAreaValid(const TRect& ACopiedArea) const;
  // "FCSS" and the area as the native clipboard format stores it.
  void CopyCellDataToStream(const TRect& AArea, hxStream& AStream);
  void CopyCellDataToStream(const QString& AArea, hxStream& AStream) { CopyCellDataToStream(StringToArea(AArea), AStream); }
  // Pastes cell data written by CopyCellDataToStream (or the older cell stream) at ADestination
  // (column, row); a stream of another kind changes nothing.
  void PasteCellDataFromStream(const TPoint& ADestination, hxStream& AStream);

  // --- Sorting ---
  void SortByColumnValues(const TRect& AArea, const std::vector<ThxSortOrder>& ASortOrders, const std::vector<int>& AColumns);
  void SortByColumnValues(const QString& AArea, const std::vector<ThxSortOrder>& ASortOrders, const std::vector<int>& AColumns)
  {
    SortByColumnValues(StringToArea(AArea), ASortOrders, AColumns);
  }
  void SortByRowValues(const TRect& AArea, const std::vector<ThxSortOrder>& ASortOrders, const std::vector<int>& ARows);
  void SortByRowValues(const QString& AArea, const std::vector<ThxSortOrder>& ASortOrders, const std::vector<int>& ARows)
  {
    SortByRowValues(StringToArea(AArea), ASortOrders, ARows);
  }

  // --- IhxSpreadSheetHistorySelection ---
  void SaveSelectionToStream(hxStream& AStream) override;
  void LoadSelectionFromStream(hxStream& AStream) override;
  void Pack() override;
  // A file places the selection before its merged cells exist: each selected area takes in the
  // merges it touches, as a selection made on the sheet does. The file's zoom keeps its scrolling.
  void Loaded() override;

  // --- Text parsing of the overloads ---
  TRect StringToArea(const QString& AArea) const;
  void StringToCell(const QString& ACell, int& ARow, int& AColumn) const;
  int StringToColumnIndex(const QString& AColumn) const;

  // --- Formulas ---
  // The array formula holding the cell: 0 none, 1 its anchor, 2 another cell of AArea.
  virtual int FindArrayFormula(int ARow, int AColumn, TRect& AArea) const;
  // The same with the formula itself (nullptr when none).
  int FindArrayFormula(int ARow, int AColumn, TRect& AArea, ThxSpreadSheetFormula*& AFormula) const;
  // Every array formula area of the sheet; AProc returns False to stop.
  virtual void EnumArrayFormulaAreas(const std::function<bool(const TRect&)>& AProc) const;
  // A formula for the cell parsed from the text and checked against the size limits (raises
  // EhxSpreadSheetFormulaIsTooLongError), not yet stored in the cell; nullptr when the text does
  // not parse or no formula engine is installed.
  virtual std::unique_ptr<ThxSpreadSheetFormula> CreateCellFormula(ThxSpreadSheetCell* ACell, const QString& AText);
  // CreateCellFormula of every ACells[i] (of this class's sheets, of one workbook) and ATexts[i],
  // the texts read on several threads; nullptr for a cell that is nullptr, a text that does not
  // parse and a formula over the size limits. Without AOrderAreaCorners the areas stay as written
  // (a text of the workbook's own that a typed formula gave).
  static std::vector<std::unique_ptr<ThxSpreadSheetFormula>> CreateCellFormulas(std::span<ThxSpreadSheetCell* const> ACells,
                                                                                std::span<const QString> ATexts,
                                                                                bool AOrderAreaCorners = true);
  // The batches a reader gives CreateCellFormulas: small at first, while the common shapes of the
  // texts are not known yet (each tree is kept until then), then doubling up to the largest. A
  // batch's texts and records of the parse are its own memory beside the workbook that grows:
  // 4,096 keeps the threads as busy as larger batches, in a quarter of the memory of 16,384.
  static constexpr std::size_t FirstFormulaBatch = 1024;
  static constexpr std::size_t NextFormulaBatch(std::size_t ASize) { return std::min<std::size_t>(2 * ASize, 4096); }
  // The text becomes the array formula of AArea (its top-left cell holds it); a text that is no
  // formula is written into every cell of the area. Raises EhxSpreadSheetCannotChangePartOfArrayError
  // when AArea cuts another array formula.
  // An array formula fills every cell of its area, so an area of more than
  // hxSpreadSheetMaxArrayItems cells is refused before anything changes.
  void AddArrayFormula(const QString& AText, const TRect& AArea);
  void AddArrayFormula(const QString& AText, const QString& AArea) { AddArrayFormula(AText, StringToArea(AArea)); }

  // --- IhxSpreadSheetFormulaCells ---
  IhxSpreadSheetFormulaCell* CreateFormulaCell(int ARow, int AColumn) override { return CreateCell(ARow, AColumn); }
  // Makes an existing formula the array formula of AArea.
  void RegisterArrayFormula(ThxSpreadSheetFormula* AFormula, const TRect& AArea) override;

  // --- IhxSpreadSheetLinkedObject: formulas refer to the sheet through its counted link ---
  IhxSpreadSheetObjectLink* GetObjectLink() const override { return ReferenceLinkHost(); }

  // --- IhxSpreadSheetCellStringSource ---
  bool GetCellString(int ARow, int AColumn, QString& AText) const override;

  // --- IhxSpreadSheetViewData ---
  const IhxSpreadSheetCellData* GetCellData(int ARow, int AColumn) const override;
  int GetMaxRowIndex() const override;
  int GetMaxColumnIndex() const override;
  int GetNextColumnWithNonEmptyCell(int ARow, int AColumn, bool AGoForward) const override;
  int GetNextRowWithNonEmptyCell(int ARow, int AColumn, bool AGoForward) const override;
  void SetValue(int ARow, int AColumn, const Variant& AValue, ThxSpreadSheetFormulaErrorCode AErrorCode) override;
  bool IsRowHidden(int ARow) const override;
  int GetNextColumn(int ARow, int AColumn, bool AGoForward) const;
  int GetNextRow(int ARow, int AColumn, bool AGoForward) const;
  bool IsRowVisible(int ARow) const { return !IsRowHidden(ARow); }

  // The selection changed (the view's base refreshes the layout and tells the control).
  virtual void SelectionChanged() { Recalculate(); }
  // The protection options' change handler.
  virtual void ProtectionChanged();

protected:
  std::unique_ptr<ThxSpreadSheetCustomViewController> CreateController() override;
  std::unique_ptr<ThxSpreadSheetCustomViewOptions> CreateOptions() override;
  // The control's layout object for worksheets when it has one.
  std::unique_ptr<ThxSpreadSheetCustomViewViewInfo> CreateViewInfo() override;
  void ProcessChanges() override;
  void ValidateDimension();
  void AddArrayFormulaCore(ThxSpreadSheetFormula* AFormula, const QString& AText, const TRect& AArea);
  void ChangeSelectedItemsVisibility(bool AColumns, bool AVisible);
  // The row item of a cell to be made (an invalid cell index is an error).
  ThxSpreadSheetTableRow* CreateCellRow(int ARow, int AColumn);
  // Records a CreateCell command when the history records and no cell is there yet.
  void RecordCellCreation(int ARow, int AColumn);

  std::unique_ptr<ThxSpreadSheetSheetProtectionOptions> FOptionsProtection;
  std::unique_ptr<ThxSpreadSheetTableViewSelection> FSelection;
  std::unique_ptr<ThxSpreadSheetTableRows> FRows;
  std::unique_ptr<ThxSpreadSheetTableColumns> FColumns;
  std::unique_ptr<ThxSpreadSheetMergedCellList> FMergedCells;
  TRect FDimensions{-1, -1, -1, -1};
  std::vector<IhxSpreadSheetShiftParticipant*> FShiftParticipants;
  int FFrozenColumn = -1;
  int FFrozenRow = -1;
  QString FGUID;

  // --- Print options and hyperlinks ---
public:
  ThxSpreadSheetTableViewOptionsPrint& OptionsPrint() const { return *FOptionsPrint; }
  void SetOptionsPrint(const ThxSpreadSheetTableViewOptionsPrint& AValue) { FOptionsPrint->Assign(AValue); }
  // The print options' area when assigned, else the invalid area.
  TRect GetPrintArea() const { return FOptionsPrint->PrintArea(); }
  ThxSpreadSheetHyperlinks& Hyperlinks() const { return *FHyperlinks; }
  // The sheet's conditional formatting; its statistics are dropped whenever the data changes.
  ThxSpreadSheetConditionalFormatting& ConditionalFormatting() const { return *FConditionalFormatting; }
  void DataChanged() override;

protected:
  std::unique_ptr<ThxSpreadSheetConditionalFormatting> FConditionalFormatting;
  std::unique_ptr<ThxSpreadSheetTableViewOptionsPrint> FOptionsPrint = std::make_unique<ThxSpreadSheetTableViewOptionsPrint>(this);
  std::unique_ptr<ThxSpreadSheetHyperlinks> FHyperlinks = std::make_unique<ThxSpreadSheetHyperlinks>(this);
};

// The sheet class of the table view (the default of AddSheet).
std::unique_ptr<ThxSpreadSheetCustomView> hxSpreadSheetCreateTableView(ThxCustomSpreadSheet* AOwner);

// The controller of new worksheets. The input library installs its keyboard and mouse controller
// here at start-up; without one a worksheet gets the controller base, which ignores input.
using ThxSpreadSheetTableViewControllerFactory = std::unique_ptr<ThxSpreadSheetCustomViewController> (*)(ThxSpreadSheetTableView* AView);
void hxSpreadSheetSetTableViewControllerFactory(ThxSpreadSheetTableViewControllerFactory AFactory);

// Raises the protected-cell error.
[[noreturn]] void hxSpreadSheetRaiseCellProtected();
