/*
 * Holds a workbook together: it creates and frees the objects a workbook consists of, keeps the
 * sheet list, caption index, visible tabs and active index in step, and turns change flags into
 * recalculation, layout and notifications. Edits add flags through AddChanges or ForwardChanges,
 * and ProcessChanges works them off once no update lock is held, with formulas before layout.
 * AfterConstruction has to run before the workbook is used, because the constructor leaves the
 * creation of the objects to it. Circular references are reported at the end of processing, so
 * ending an update can throw.
 */
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/workbook/spreadsheet_locked_state_paint_helper.h"
#include "spreadsheet/core/model/clipboard/spreadsheet_clipboard.h"

#include "spreadsheet/core/model/cells/spreadsheet_default_cell_style.h"
#include "spreadsheet/core/model/history/spreadsheet_custom_history.h"
#include "spreadsheet/core/model/workbook/spreadsheet_dialog_services.h"
#include "spreadsheet/core/model/names/spreadsheet_expression.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/history/spreadsheet_history.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/protection/spreadsheet_workbook_protection.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_shared_strings.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <algorithm>

namespace {

const hxResourceString shxOleCryptoContainerInvalidPassword{
  "shxOleCryptoContainerInvalidPassword", QStringLiteral("The password you supplied is not correct.")};

constexpr int hxMaxSheetCaptionLength = 31;
// Milliseconds that must pass without a further change before the last modification data is
// updated.
constexpr quint32 hxMetadataStampDelay = 300;

// Overwrites the characters of a text this object alone holds, then empties it.
void hxSecureClear(QString& AText)
{
  // A text shared with other holders is only let go: its characters are theirs too, and data()
  // would first detach, so the fill would overwrite a fresh copy and leave the original as it was.
  if (!AText.isEmpty() && AText.isDetached()) std::fill(AText.data(), AText.data() + AText.size(), QChar(0));
  AText = QString();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and destruction

ThxCustomSpreadSheet::ThxCustomSpreadSheet() = default;

// Builds the objects first, since AddSheet and ClearModified dereference the sheet list, the
// history and the options.
void ThxCustomSpreadSheet::AfterConstruction()
{
  CreateWorkbookObjects();
  {
    // Under one lock the flags of the first sheet only collect. ClearModified takes sscModified
    // out again before the lock ends and the flags are processed, so a new workbook does not start
    // out as modified.
    ThxSpreadSheetUpdate update(*this);
    AddSheet();
    ClearModified();
  }
  // Drops a wait that processing the first sheet may have started, so that creating the workbook
  // is not itself stamped as a modification.
  FUpdateMetadataHelper->Flush();
  FFormulaController->FormatSettingsChanged();
}

ThxCustomSpreadSheet::~ThxCustomSpreadSheet()
{
  // Listeners hear of the end while the sheets, names and options still exist. Editing is finished
  // next, also on a complete workbook.
  if (FListeners) FListeners->NotifyDestroying(this);
  if (FSheets) FinishEditing();
  // From here on IsLocked is true, so flags raised during the teardown are not processed.
  // DeleteSheet takes its short path and DoHistoryChanged stays silent.
  FIsDestroying = true;
  hxSpreadSheetUnregisterClipboardListener(this);
  DestroyWorkbookObjects();
  hxSecureClear(FPassword);
}

// The order matters: the string table is built on the font pool of the cell styles, so the styles
// come first. FSheets is still null while the options and styles are made, which lets
// ProcessChanges, StyleChanged and CellStylesChanged return early if one of these objects reports
// a change.
void ThxCustomSpreadSheet::CreateWorkbookObjects()
{
  FListeners = CreateListeners();
  FStyles = CreateStyles();
  FFormulaController = CreateFormulaController();
  FOptionsLockedStateImage = CreateOptionsLockedStateImage();
  FOptionsBehavior = CreateOptionsBehavior();
  FOptionsProtection = CreateOptionsProtection();
  FOptionsMetadata = CreateOptionsMetadata();
  FOptionsView = CreateOptionsView();
  FCellStyles = CreateCellStyles();
  FCellStyles->OnChange = [this](ThxSpreadSheetCellStyles*) { CellStylesChanged(); };
  FDefaultCellStyle = CreateDefaultCellStyle();
  FStringTable = CreateStringTable();
  FSharedImages = CreateSharedImages();
  FLockedStatePaintHelper = std::make_unique<ThxSpreadSheetLockedStatePaintHelper>(this);
  FUpdateMetadataHelper = CreateUpdateMetadataHelper();
  FFormattedSharedStringCache = CreateFormattedSharedStringCache();
  FSheets = std::make_unique<ThxSpreadSheetViewList>();
  FSheetsByCaption.clear();
  FVisibleSheets.clear();
  FFormatSettings = CreateFormatSettings();
  FDefinedNames = CreateDefinedNames();
  FExternalLinks = CreateExternalLinks();
  FHistory = CreateHistory();
  FViewInfo = CreateViewInfo();
}

// Each step tests its pointer where it calls into an object, so this also works when
// CreateWorkbookObjects never ran or stopped half way.
void ThxCustomSpreadSheet::DestroyWorkbookObjects()
{
  if (FHistory) {
    FHistory->Lock();
    FHistory->Clear();
  }
  if (FFormattedSharedStringCache) FFormattedSharedStringCache->Clear();
  if (FDefinedNames) FDefinedNames->Clear();
  // Sheets go before the pools their cells refer to.
  FSheetsByCaption.clear();
  // reset() sets the pointer to null before it destroys the list, so a call that comes back from a
  // dying sheet finds no list: SheetCount returns 0 and DeleteSheet does nothing.
  FSheets.reset();
  FVisibleSheets.clear();
  FDefinedNames.reset();
  FFormulaController.reset();
  FStringTable.reset();
  FSharedImages.reset();
  FFormattedSharedStringCache.reset();
  FDefaultCellStyle.reset();
  FUpdateMetadataHelper.reset();
  FOptionsLockedStateImage.reset();
  // The handler captures this workbook. It is taken off first so that a change reported while the
  // styles are destroyed does not come back into CellStylesChanged.
  if (FCellStyles) FCellStyles->OnChange = nullptr;
  FCellStyles.reset();
  FOptionsView.reset();
  FOptionsBehavior.reset();
  FFormatSettings.reset();
  FExternalLinks.reset();
  FViewInfo.reset();
  FStyles.reset();
  FHistory.reset();
  FOptionsProtection.reset();
  FOptionsMetadata.reset();
  FLockedStatePaintHelper.reset();
  FListeners.reset();
}

std::unique_ptr<ThxSpreadSheetListeners> ThxCustomSpreadSheet::CreateListeners()
{
  return std::make_unique<ThxSpreadSheetListeners>();
}

std::unique_ptr<ThxSpreadSheetStyles> ThxCustomSpreadSheet::CreateStyles()
{
  return std::make_unique<ThxSpreadSheetStyles>(this);
}

std::unique_ptr<ThxSpreadSheetFormulaController> ThxCustomSpreadSheet::CreateFormulaController()
{
  return std::make_unique<ThxSpreadSheetFormulaController>(this);
}

std::unique_ptr<ThxSpreadSheetLockedStateImageOptions> ThxCustomSpreadSheet::CreateOptionsLockedStateImage()
{
  return std::make_unique<ThxSpreadSheetLockedStateImageOptions>(this);
}

std::unique_ptr<ThxSpreadSheetOptionsBehavior> ThxCustomSpreadSheet::CreateOptionsBehavior()
{
  return std::make_unique<ThxSpreadSheetOptionsBehavior>(this);
}

std::unique_ptr<ThxSpreadSheetWorkbookProtectionOptions> ThxCustomSpreadSheet::CreateOptionsProtection()
{
  // The callback can arrive as soon as the options exist, before the history is made.
  // DoProtectionChanged therefore tests both pointers.
  return std::make_unique<ThxSpreadSheetWorkbookProtectionOptions>([this] { DoProtectionChanged(); });
}

std::unique_ptr<ThxSpreadSheetOptionsMetadata> ThxCustomSpreadSheet::CreateOptionsMetadata()
{
  return std::make_unique<ThxSpreadSheetOptionsMetadata>(this);
}

std::unique_ptr<ThxSpreadSheetOptionsView> ThxCustomSpreadSheet::CreateOptionsView()
{
  return std::make_unique<ThxSpreadSheetOptionsView>(this);
}

std::unique_ptr<ThxSpreadSheetCellStyles> ThxCustomSpreadSheet::CreateCellStyles()
{
  return std::make_unique<ThxSpreadSheetCellStyles>();
}

std::unique_ptr<ThxSpreadSheetDefaultCellStyle> ThxCustomSpreadSheet::CreateDefaultCellStyle()
{
  return std::make_unique<ThxSpreadSheetDefaultCellStyle>(static_cast<IhxSpreadSheetCellStyleOwner*>(this));
}

std::unique_ptr<ThxSpreadSheetSharedStringTable> ThxCustomSpreadSheet::CreateStringTable()
{
  // The table is given the address of the font pool inside FCellStyles, so the styles must exist
  // before it and outlive it. DestroyWorkbookObjects keeps to this by freeing the table first.
  return std::make_unique<ThxSpreadSheetSharedStringTable>(&FCellStyles->Fonts());
}

std::unique_ptr<ThxSpreadSheetSharedImages> ThxCustomSpreadSheet::CreateSharedImages()
{
  return std::make_unique<ThxSpreadSheetSharedImages>();
}

std::unique_ptr<ThxSpreadSheetChangeAggregator> ThxCustomSpreadSheet::CreateUpdateMetadataHelper()
{
  return std::make_unique<ThxSpreadSheetChangeAggregator>(
    [this] {
      if (FOptionsMetadata) FOptionsMetadata->UpdateLastModificationData();
    },
    hxMetadataStampDelay);
}

std::unique_ptr<ThxSpreadSheetFormattedSharedStringCache> ThxCustomSpreadSheet::CreateFormattedSharedStringCache()
{
  return std::make_unique<ThxSpreadSheetFormattedSharedStringCache>();
}

std::unique_ptr<ThxSpreadSheetFormatSettings> ThxCustomSpreadSheet::CreateFormatSettings()
{
  return std::make_unique<ThxSpreadSheetControlFormatSettings>(this);
}

std::unique_ptr<ThxSpreadSheetDefinedNames> ThxCustomSpreadSheet::CreateDefinedNames()
{
  return std::make_unique<ThxSpreadSheetDefinedNames>(this);
}

std::unique_ptr<ThxSpreadSheetExternalLinks> ThxCustomSpreadSheet::CreateExternalLinks()
{
  return std::make_unique<ThxSpreadSheetExternalLinks>(this);
}

std::unique_ptr<ThxSpreadSheetCustomHistory> ThxCustomSpreadSheet::CreateHistory()
{
  return std::make_unique<ThxSpreadSheetHistory>(this);
}

std::unique_ptr<ThxSpreadSheetViewInfo> ThxCustomSpreadSheet::CreateViewInfo()
{
  return std::make_unique<ThxSpreadSheetViewInfo>(this);
}

// ---------------------------------------------------------------------------------------------
// Sheets

ThxSpreadSheetCustomView* ThxCustomSpreadSheet::Sheet(int AIndex) const { return FSheets->GetItem(AIndex); }

// Reads 0 while there is no list, so loops over the sheets simply do nothing during creation and
// teardown.
int ThxCustomSpreadSheet::SheetCount() const { return FSheets ? FSheets->Count() : 0; }

ThxSpreadSheetCustomView* ThxCustomSpreadSheet::GetSheetByName(const QString& ACaption) const
{
  return FindSheetByCaption(ACaption, nullptr);
}

// The sort key only narrows the search; each candidate is confirmed by comparing the captions
// themselves. AExcept leaves one sheet out, which lets a caller look for another sheet with the
// same caption; nullptr leaves none out.
ThxSpreadSheetCustomView* ThxCustomSpreadSheet::FindSheetByCaption(const QString& ACaption, const ThxSpreadSheetCustomView* AExcept) const
{
  if (!FSheets) return nullptr;
  const auto [first, last] = FSheetsByCaption.equal_range(hxSpreadSheetTextSortKey(ACaption));
  ThxSpreadSheetCustomView* result = nullptr;
  // Stays -1 until a second match makes the tab order matter, so a single match costs no IndexOf.
  // With matches met at tab 4 and then tab 2, the index becomes 4 first and the sheet at tab 2
  // replaces it.
  int resultIndex = -1;
  for (auto it = first; it != last; ++it) {
    ThxSpreadSheetCustomView* view = it->second;
    if (view == AExcept || !hxSpreadSheetSameText(view->Caption(), ACaption)) continue;
    if (!result) {
      result = view;
      continue;
    }
    // Two sheets of the same text (only a caption set around the checks): the first tab wins.
    if (resultIndex < 0) resultIndex = FSheets->IndexOf(result);
    const int index = FSheets->IndexOf(view);
    if (index < resultIndex) {
      result = view;
      resultIndex = index;
    }
  }
  return result;
}

// ACaption has to be the caption the sheet was filed under. Searching with a newer one looks under
// another key, returns false and leaves the old entry behind. Other sheets under the same key are
// kept, because the entry is matched by pointer.
bool ThxCustomSpreadSheet::RemoveFromCaptionIndex(ThxSpreadSheetCustomView* AView, const QString& ACaption)
{
  const auto [first, last] = FSheetsByCaption.equal_range(hxSpreadSheetTextSortKey(ACaption));
  for (auto it = first; it != last; ++it)
    if (it->second == AView) {
      FSheetsByCaption.erase(it);
      return true;
    }
  return false;
}

void ThxCustomSpreadSheet::SheetCaptionChanged(ThxSpreadSheetCustomView* AView, const QString& APrevious)
{
  // Only a sheet of the list is in the index.
  if (RemoveFromCaptionIndex(AView, APrevious))
    FSheetsByCaption.emplace(hxSpreadSheetTextSortKey(AView->Caption()), AView);
}

// Passes ownership to the caller and takes the sheet out of the caption index in the same step, so
// the index never outlives the sheet it points to. FVisibleSheets and the active index are left to
// the caller.
std::unique_ptr<ThxSpreadSheetCustomView> ThxCustomSpreadSheet::ExtractSheet(ThxSpreadSheetCustomView* AView)
{
  std::unique_ptr<ThxSpreadSheetCustomView> result = FSheets->Extract(AView);
  // A sheet of the list is in the index under its caption's key: it was put there when added and
  // moves with each new caption.
  if (result) RemoveFromCaptionIndex(AView, AView->Caption());
  return result;
}

QString ThxCustomSpreadSheet::GetUniqueSheetCaption(const QString& ACaption) const
{
  // An empty caption asks for a default one: the numbers are tried from 1 upwards and the first
  // free caption is taken, so gaps left by deleted sheets are filled again.
  if (ACaption.isEmpty()) {
    for (int n = 1;; ++n) {
      const QString candidate = hxFormatResString(shxDefaultSheetCaption, {n});
      if (!GetSheetByName(candidate)) return candidate;
    }
  }
  QString result = ACaption;
  // A caption that fits is returned without a check for clashes. CreateSheet has already looked
  // the text up before it asks here.
  if (result.size() <= hxMaxSheetCaptionLength) return result;
  result.truncate(hxMaxSheetCaptionLength);
  if (!GetSheetByName(result)) return result;
  int k = 1;
  // Replaces the tail with a number until the result is both free and short enough. The first
  // round keeps 30 characters and adds 1 to 9, which makes 31. If all nine are taken, 10 gives 32
  // characters, so the next round keeps 29 and counts from 1 again.
  do {
    const QString stem = result.left(std::max(0, hxMaxSheetCaptionLength - k));
    for (int n = 1;; ++n) {
      const QString candidate = stem + QString::number(n);
      if (!GetSheetByName(candidate)) {
        result = candidate;
        break;
      }
    }
    ++k;
  } while (result.size() > hxMaxSheetCaptionLength);
  return result;
}

// Returns true only when a sheet was made. If the caption is taken, AView receives the sheet that
// has it and the result is false, which tells AddSheet and InsertSheet to report no change. When
// an exception leaves, AView is untouched.
bool ThxCustomSpreadSheet::CreateSheet(ThxSpreadSheetCustomView*& AView, const QString& ACaption,
                                       ThxSpreadSheetViewClass AViewClass)
{
  if (ThxSpreadSheetCustomView* existing = GetSheetByName(ACaption)) {
    AView = existing;
    return false;
  }
  const ThxSpreadSheetViewClass viewClass = AViewClass ? AViewClass : &hxSpreadSheetCreateTableView;
  const QString caption = GetUniqueSheetCaption(ACaption);
  std::unique_ptr<ThxSpreadSheetCustomView> view = viewClass(this);
  ThxSpreadSheetCustomView* result = view.get();
  // The sheet joins the list before it gets its caption, because SheetCaptionChanged refiles only
  // sheets that are already in the index. The list owns the sheet from here on, and the raw
  // pointer taken above is used for the rest.
  AddSheetToList(std::move(view));
  try {
    result->SetCaption(caption);
  } catch (...) {
    // A caption that clashes once made valid: the new sheet goes again.
    DeleteSheet(result);
    throw;
  }
  AView = result;
  return true;
}

void ThxCustomSpreadSheet::AddSheetToList(std::unique_ptr<ThxSpreadSheetCustomView> AView)
{
  // The load frame finishes editing before a file is read and nothing is edited while it is
  // read: the sheets of a file are added without asking every sheet again.
  if (!FState.Contains(sssReading))
    FinishEditing();
  else if (FUpdateMetadataHelper)
    FUpdateMetadataHelper->Flush();
  // Holds the history lock while the sheet goes into the list, the index and the visible tabs,
  // three places that have to agree on it.
  ThxSpreadSheetHistoryLock lock(*FHistory);
  ThxSpreadSheetCustomView* view = AView.get();
  const QCollatorSortKey key = hxSpreadSheetTextSortKey(view->Caption());
  FSheets->Add(std::move(AView));
  FSheetsByCaption.emplace(key, view);
  if (view->Visible()) FVisibleSheets.push_back(view);
}

// May return an existing sheet: when ACaption is in use, that sheet comes back as it is and no
// change is reported.
ThxSpreadSheetCustomView* ThxCustomSpreadSheet::AddSheet(const QString& ACaption, ThxSpreadSheetViewClass AViewClass)
{
  ThxSpreadSheetCustomView* result = nullptr;
  if (CreateSheet(result, ACaption, AViewClass)) {
    ThxSpreadSheetUpdate update(*this);
    // The first sheet of an empty workbook becomes the active one; a later one leaves the active
    // sheet alone.
    if (FActiveSheetIndex < 0) SetActiveSheetIndex(0);
    AddChanges({sscLayout, sscModified});
  }
  return result;
}

ThxSpreadSheetCustomView* ThxCustomSpreadSheet::InsertSheet(int AIndex, const QString& ACaption,
                                                            ThxSpreadSheetViewClass AViewClass)
{
  // Returns nullptr when the behavior options report protection, so callers have to test the
  // result.
  if (FOptionsBehavior->Protected()) return nullptr;
  // -1 stands for the position of the active sheet. If there is no active sheet either, the value
  // stays -1 and the clamp below turns it into 0.
  if (AIndex == -1) AIndex = FActiveSheetIndex;
  ThxSpreadSheetCustomView* result = nullptr;
  if (CreateSheet(result, ACaption, AViewClass)) {
    ThxSpreadSheetUpdate update(*this);
    // The new sheet is already in the list, so the count includes it. In a workbook that had 3
    // sheets, an index of 10 is clamped to 3, the last place.
    ChangeSheetIndex(result, std::clamp(AIndex, 0, SheetCount() - 1));
    SetActiveSheet(result);
    AddChanges({sscLayout, sscModified});
  }
  return result;
}

// Does nothing for nullptr or a sheet that is not in the list. The sheet is taken out of
// everything that refers to it first and destroyed last.
void ThxCustomSpreadSheet::DeleteSheet(ThxSpreadSheetCustomView* AView)
{
  if (!AView || !FSheets) return;
  const int index = FSheets->IndexOf(AView);
  if (index < 0) return;
  AView->FIsDestroying = true;
  // While the workbook is being destroyed there is nobody left to inform, so the sheet is only
  // taken out and freed.
  if (FIsDestroying) {
    ExtractSheet(AView).reset();
    return;
  }
  // Declared outside the block so that the sheet outlives both locks. Ending the update processes
  // the changes, with recalculation and events, and code running there may still hold the pointer
  // to the sheet.
  std::unique_ptr<ThxSpreadSheetCustomView> owned;
  {
    ThxSpreadSheetHistoryLock lock(*FHistory);
    ThxSpreadSheetUpdate update(*this);
    // The clipboard area holds a plain pointer to its sheet, which would dangle after the
    // deletion.
    if (FClipboardArea.View == AView) FClipboardArea.Reset();
    const ThxSpreadSheetCustomView* previousActive = ActiveSheet();
    FVisibleSheets.erase(std::remove(FVisibleSheets.begin(), FVisibleSheets.end(), AView), FVisibleSheets.end());
    // Ranges of sheets that begin or end with it shrink to the sheets that remain (it still has
    // its place in the tab order).
    if (!FIsClearing && FFormulaController->HasFormulas()) FFormulaController->ViewRemoving(AView);
    owned = ExtractSheet(AView);
    FDefinedNames->ViewRemoving(AView);
    // The active sheet keeps its place when a sheet before it goes.
    if (index < FActiveSheetIndex) --FActiveSheetIndex;
    // SetActiveSheetIndex notifies only when the index changes, but another sheet may have moved
    // into the same index. With A, B, C and B active, deleting B leaves index 1, now C, so the
    // notification is sent here. Deleting A instead lowers the index to 0, still B, and nothing is
    // sent. Deleting an active C changes the index from 2 to a visible sheet before it, and
    // SetActiveSheetIndex notifies by itself.
    const int current = FActiveSheetIndex;
    SetActiveSheetIndex(current);
    if (FActiveSheetIndex == current && ActiveSheet() != previousActive) DoActiveSheetChanged();
    AddChanges({sscData, sscLayout, sscModified});
  }
  owned.reset();
  // Formulas that referred to the sheet read #REF! from now on.
  if (FFormulaController->HasFormulas()) AddChanges(sscData);
}

// Leaves the workbook without a single sheet, which is why CreateNew adds one afterwards. A
// failure does not bring back what was already removed, so the undo history is emptied on both
// ways out: its commands belong to the previous contents.
void ThxCustomSpreadSheet::ClearAll()
{
  FHistory->Lock();
  FClipboardArea.Reset();
  try {
    FinishEditing();
    FOptionsMetadata->Reset();
    FFormattedSharedStringCache->Clear();
    {
      // Every sheet goes: no formula needs to follow.
      FIsClearing = true;
      // Lowers the flag also when a deletion throws. If it stayed up, later calls of DeleteSheet
      // would skip ViewRemoving and formulas would no longer follow a removed sheet.
      struct TRestore {
        bool& V;
        ~TRestore() { V = false; }
      } restore{FIsClearing};
      while (SheetCount() > 0) DeleteSheet(Sheet(SheetCount() - 1));
    }
    FDefinedNames->Clear();
    FDefaultCellStyle->Reset();
    FExternalLinks->Clear();
    // With -1 the next AddSheet makes its sheet the active one.
    FActiveSheetIndex = -1;
    ClearPassword();
  } catch (...) {
    FHistory->Unlock();
    FHistory->Clear();
    throw;
  }
  FHistory->Unlock();
  FHistory->Clear();
}

// Resets just the settings listed here; the other options keep their values. A setting that
// belongs to the workbook rather than to the user's preferences has to be added to the list, or it
// carries over into the next new workbook.
void ThxCustomSpreadSheet::ResetWorkbookSettings()
{
  FOptionsProtection->SetProtectionInfo({});
  FOptionsProtection->SetAllowChangeStructure(true);
  FOptionsProtection->SetProtected(false);
  // The defaults are those of the options a new workbook makes.
  const std::unique_ptr<ThxSpreadSheetOptionsBehavior> behavior = CreateOptionsBehavior();
  FOptionsBehavior->SetAutomaticCalculation(behavior->AutomaticCalculation());
  FOptionsBehavior->SetIterativeCalculation(behavior->IterativeCalculation());
  FOptionsBehavior->SetIterativeCalculationMaxCount(behavior->IterativeCalculationMaxCount());
  const std::unique_ptr<ThxSpreadSheetOptionsView> view = CreateOptionsView();
  FOptionsView->SetDateTimeSystem(view->DateTimeSystem());
  FOptionsView->SetR1C1Reference(view->R1C1Reference());
  FOptionsView->SetGridLines(view->GridLines());
  FOptionsView->SetGridLineColor(view->GridLineColor());
  FOptionsView->SetHeaders(view->Headers());
  FOptionsView->SetShowFormulas(view->ShowFormulas());
  FOptionsView->SetZeroValues(view->ZeroValues());
  FOptionsView->SetHorizontalScrollBar(view->HorizontalScrollBar());
  FOptionsView->SetVerticalScrollBar(view->VerticalScrollBar());
  FOptionsView->SetSheetTabs(view->SheetTabs());
  FCellStyles->Palette().clear();
  FCellStyles->SetDefaultFontLooks(*ThxSpreadSheetFonts::CreateInitialDefaultFont());
}

void ThxCustomSpreadSheet::CreateNew()
{
  // One lock around all the steps, so the flags of the workbook are processed when the new sheet
  // is in place. ClearModified comes last, to remove the sscModified that the earlier steps added.
  ThxSpreadSheetUpdate update(*this);
  ClearAll();
  ResetWorkbookSettings();
  AddSheet();
  FOptionsMetadata->Initialize();
  ClearModified();
}

// Returns nullptr for -1 and for an index past the end. The latter occurs inside DeleteSheet,
// between taking out an active last sheet and choosing the next one.
ThxSpreadSheetCustomView* ThxCustomSpreadSheet::ActiveSheet() const
{
  if (FActiveSheetIndex < 0 || FActiveSheetIndex >= SheetCount()) return nullptr;
  return Sheet(FActiveSheetIndex);
}

void ThxCustomSpreadSheet::SetActiveSheet(ThxSpreadSheetCustomView* AValue)
{
  if (!AValue) return;
  const int index = FSheets->IndexOf(AValue);
  if (index >= 0) SetActiveSheetIndex(index);
}

// Settles on the visible sheet at or nearest before AValue, else on the first visible one, else on
// -1. With only tabs 0 and 3 visible, 2 gives 0 and 9 gives 3; with only tab 3 visible, 1 gives 3.
// An index out of range is therefore accepted, and an unchanged result sends no notification.
void ThxCustomSpreadSheet::SetActiveSheetIndex(int AValue)
{
  int snapped = -1;
  int firstVisible = -1;
  for (int i = 0; i < SheetCount(); ++i) {
    if (!Sheet(i)->Visible()) continue;
    if (firstVisible < 0) firstVisible = i;
    if (i <= AValue) snapped = i;
  }
  if (snapped < 0) snapped = firstVisible;
  if (snapped == FActiveSheetIndex) return;
  FActiveSheetIndex = snapped;
  DoActiveSheetChanged();
}

ThxSpreadSheetTableView* ThxCustomSpreadSheet::ActiveSheetAsTable() const
{
  // No active sheet gives nullptr, but an active sheet of another kind throws. Callers that want
  // to go on in that case have to cast for themselves, as EvaluateExpression does.
  ThxSpreadSheetCustomView* sheet = ActiveSheet();
  if (!sheet) return nullptr;
  auto* table = dynamic_cast<ThxSpreadSheetTableView*>(sheet);
  if (!table) throw EhxConvertError(QStringLiteral("Invalid class typecast"));
  return table;
}

void ThxCustomSpreadSheet::RebuildVisibleSheets()
{
  FVisibleSheets.clear();
  for (int i = 0; i < SheetCount(); ++i)
    if (Sheet(i)->Visible()) FVisibleSheets.push_back(Sheet(i));
}

void ThxCustomSpreadSheet::ChangeSheetIndex(ThxSpreadSheetCustomView* AView, int ANewIndex)
{
  const int index = FSheets->IndexOf(AView);
  if (index < 0) return;
  ANewIndex = std::clamp(ANewIndex, 0, SheetCount() - 1);
  if (index == ANewIndex) return;
  // Taken before the move, while FActiveSheetIndex still points at it. Afterwards the index is
  // assigned directly instead of through SetActiveSheetIndex: the same sheet stays active, so
  // nobody has to be told of a new one.
  ThxSpreadSheetCustomView* active = ActiveSheet();
  FSheets->Move(index, ANewIndex);
  RebuildVisibleSheets();
  // The active index follows the active sheet, wherever it went.
  if (active) FActiveSheetIndex = FSheets->IndexOf(active);
  AddChanges({sscLayout, sscModified});
  // Formulas over ranges of sheets read the sheets in their new order.
  if (FFormulaController->HasFormulas()) AddChanges(sscData);
}

void ThxCustomSpreadSheet::SheetVisibilityChanged(ThxSpreadSheetCustomView* /*AView*/)
{
  FinishEditing();
  ThxSpreadSheetUpdate update(*this);
  RebuildVisibleSheets();
  // Asks for the same index again to let it snap. If the active sheet was just hidden, the choice
  // moves to the nearest visible sheet before it, or to the first visible one.
  SetActiveSheetIndex(FActiveSheetIndex);
  AddChanges({sscLayout, sscModified});
}

// ---------------------------------------------------------------------------------------------
// Change batching

bool ThxCustomSpreadSheet::IsLocked() const { return FLockCount > 0 || FIsDestroying; }

void ThxCustomSpreadSheet::BeginUpdate(ThxLockedStateImageMode AMode)
{
  // The outermost lock decides whether the window shows a frozen picture meanwhile.
  if (FLockCount == 0 && FLockedStatePaintHelper) FLockedStatePaintHelper->BeginLock(AMode);
  ++FLockCount;
}

void ThxCustomSpreadSheet::EndUpdate()
{
  // An unmatched call is ignored, so the count never goes below zero.
  if (FLockCount <= 0) return;
  if (--FLockCount == 0) {
    // The frozen picture is given up before the changes are processed. The count is already 0
    // here, which ProcessChanges needs in order to run.
    if (FLockedStatePaintHelper) FLockedStatePaintHelper->EndLock();
    ProcessChanges();
  }
}

// Drops the flags collected so far, including those of outer locks, because all levels share one
// set. It releases just one level, and flags that the sheets still hold themselves are not
// touched.
void ThxCustomSpreadSheet::CancelUpdate()
{
  FChanges = {};
  EndUpdate();
}

void ThxCustomSpreadSheet::AddChanges(ThxSpreadSheetChanges AChanges)
{
  // sscData given here tells the controller that everything changed. ForwardChanges leaves that
  // step out, for changes where the controller needs no such notice.
  if (AChanges.Contains(sscData) && FFormulaController) FFormulaController->AllChanged();
  ForwardChanges(AChanges);
}

void ThxCustomSpreadSheet::ForwardChanges(ThxSpreadSheetChanges AChanges)
{
  FChanges += AChanges;
  // Returns at once while an update is locked or a run is in progress. The flags are not lost:
  // EndUpdate picks them up, or the loop of the current run does.
  ProcessChanges();
}

void ThxCustomSpreadSheet::ProcessChanges()
{
  // FProcessingChanges keeps the run from nesting: events and calculations below may change the
  // workbook again, and those changes are taken up by the next pass of the loop.
  if (IsLocked() || FProcessingChanges || !FSheets) return;
  FProcessingChanges = true;
  bool dataChanged = false;
  try {
    // Lets the sheets hand over what they have collected before the first look at FChanges.
    FSheets->CheckChanges();
    // The order within a pass saves work: direction and data both end in sscLayout, which is
    // handled after them. For sscBiDiMode together with sscData, one pass applies the direction,
    // recalculates and calls DoLayoutChanged once.
    while (!FChanges.Empty()) {
      // Remembered here because the flags are gone by the time the listeners are told, once, after
      // the last pass.
      if (FChanges.Intersects({sscData, sscStyle})) dataChanged = true;
      if (FChanges.Contains(sscBiDiMode)) {
        ApplyBiDiMode();
        FChanges.Exclude(sscBiDiMode);
        FChanges.Include(sscLayout);
      }
      if (FChanges.Contains(sscData)) {
        FSheets->DataChanged();
        if (FOptionsBehavior->AutomaticCalculation()) {
          // The controller's update has to be closed on the exception path too, or it would stay
          // locked after a failed calculation.
          FFormulaController->BeginUpdate();
          try {
            FFormulaController->CalculateChanges();
          } catch (...) {
            FFormulaController->EndUpdate();
            throw;
          }
          FFormulaController->EndUpdate();
        }
        // Also drops the [sscData] that the calculation itself added.
        FChanges.Exclude(sscData);
        // New values can change what is shown, so a data change always leads to a layout pass.
        FChanges.Include(sscLayout);
        DoDataChanged();
      }
      if (FChanges.Contains(sscLayout)) {
        FChanges.Exclude(sscLayout);
        FSheets->AddChanges(sscLayout);
        DoLayoutChanged();
      }
      // An edit of the document properties arrives with sscMetadata. It drops a waiting stamp
      // instead of starting one, so the edit is not followed by an automatic update of the last
      // modification data. The flag must still be in the set here, which is why it is removed only
      // below.
      if (FChanges.Contains(sscModified)) {
        FChanges.Exclude(sscModified);
        if (FChanges.Contains(sscMetadata))
          FUpdateMetadataHelper->Flush();
        else
          FUpdateMetadataHelper->Changed();
        SetModified(true);
      }
      // These two have no step of their own and are dropped at the end of the pass. Every flag
      // that can reach FChanges has to be removed somewhere in this loop, or the loop would not
      // end.
      FChanges -= ThxSpreadSheetChanges{sscStyle, sscMetadata};
      FSheets->CheckChanges();
    }
  } catch (...) {
    // Without this a single failure would block processing for good. Flags not yet handled stay in
    // FChanges for the next run.
    FProcessingChanges = false;
    FSheets->CheckChanges();
    throw;
  }
  FProcessingChanges = false;
  FSheets->CheckChanges();
  // Can throw, so it comes after FProcessingChanges is lowered and the sheets are checked.
  CheckCircularReferences();
  if (dataChanged) FListeners->NotifyDataChanged(this);
}

void ThxCustomSpreadSheet::ClearModified()
{
  FSheets->ClearModified();
  // Withdraws a flag that is still waiting under a lock; otherwise the next ProcessChanges would
  // set the modified state again.
  FChanges.Exclude(sscModified);
  SetModified(false);
}

void ThxCustomSpreadSheet::CheckCircularReferences()
{
  const QString message = FFormulaController->TakeCircularReferenceMessage();
  if (message.isEmpty()) return;
  // While warnings are deferred the message is stored instead of thrown. A later message replaces
  // an earlier one, so one deferral delivers at most the last.
  if (FDeferCircularReferenceWarnings > 0) {
    FDeferredCircularReferenceWarning = message;
    return;
  }
  throw EhxSpreadSheetCircularReferencesError(message);
}

void ThxCustomSpreadSheet::BeginDeferCircularReferenceWarnings() { ++FDeferCircularReferenceWarnings; }

void ThxCustomSpreadSheet::EndDeferCircularReferenceWarnings()
{
  if (FDeferCircularReferenceWarnings <= 0) return;
  if (--FDeferCircularReferenceWarnings == 0) DeliverDeferredCircularReferenceWarning();
}

void ThxCustomSpreadSheet::DeliverDeferredCircularReferenceWarning()
{
  if (FDeferredCircularReferenceWarning.isEmpty()) return;
  // The stored text is emptied before the event runs, so a handler that itself defers and delivers
  // warnings does not receive the same message again. Without a handler the message is dropped.
  const QString message = std::exchange(FDeferredCircularReferenceWarning, QString());
  if (OnCircularReferencesWarning) OnCircularReferencesWarning(this, message);
}

// Declared noexcept(false) because EndUpdate may process changes and throw, for example the
// circular reference error. During unwinding a second exception leaving a destructor would end the
// program through std::terminate, so that case swallows it.
ThxSpreadSheetUpdate::~ThxSpreadSheetUpdate() noexcept(false)
{
  if (std::uncaught_exceptions() > FExceptions) {
    // Already unwinding: release the lock, but let the first exception go on.
    try {
      FSpreadSheet.EndUpdate();
    } catch (...) {
    }
    return;
  }
  FSpreadSheet.EndUpdate();
}

// ---------------------------------------------------------------------------------------------
// Listeners

void ThxCustomSpreadSheet::AddListener(IhxSpreadSheetListenerInterface* AListener)
{
  if (FListeners) FListeners->Add(AListener);
}

void ThxCustomSpreadSheet::RemoveListener(IhxSpreadSheetListenerInterface* AListener)
{
  if (FListeners) FListeners->Remove(AListener);
}

// ---------------------------------------------------------------------------------------------
// Protection and password

void ThxCustomSpreadSheet::Protect()
{
  if (!FOptionsProtection->Protected()) hxSpreadSheetShowProtectWorkbookDialog(this);
}

void ThxCustomSpreadSheet::Unprotect()
{
  // Without protection info no password is asked for. A cancelled dialog changes nothing, and a
  // wrong password throws with the protection still in place.
  if (const Ref<IhxSpreadSheetProtectionInfo> info = FOptionsProtection->ProtectionInfo()) {
    QString password;
    const bool confirmed = hxSpreadSheetShowPasswordDialog(this, pdmQuery, password);
    if (!confirmed) {
      hxSecureClear(password);
      return;
    }
    // The result is kept in a variable so that the typed password can be overwritten before the
    // exception is thrown.
    const bool valid = info->CheckPassword(password);
    hxSecureClear(password);
    if (!valid) throw EhxSpreadSheetInvalidPasswordError(shxOleCryptoContainerInvalidPassword);
    FOptionsProtection->SetProtectionInfo(nullptr);
  }
  if (!FOptionsProtection->ProtectionInfo()) FOptionsProtection->SetProtected(false);
}

void ThxCustomSpreadSheet::SetPassword(const QString& AValue)
{
  if (AValue == FPassword) return;
  hxSecureClear(FPassword);
  FPassword = AValue;
}

void ThxCustomSpreadSheet::ClearPassword() { hxSecureClear(FPassword); }

bool ThxCustomSpreadSheet::DoGetPassword(QString& APassword)
{
  // A handler replaces the dialog entirely: if it returns false, the user is not asked a second
  // time.
  if (OnGetPassword) return OnGetPassword(this, APassword);
  return hxSpreadSheetShowPasswordDialog(this, pdmQuery, APassword);
}

bool ThxCustomSpreadSheet::CanGetPassword() const { return OnGetPassword || hxSpreadSheetDialogs(); }

// ---------------------------------------------------------------------------------------------
// State

void ThxCustomSpreadSheet::SetModified(bool AValue)
{
  if (FModified == AValue) return;
  FModified = AValue;
  DoModifiedChanged();
}

void ThxCustomSpreadSheet::SetBiDiMode(TBiDiMode AValue)
{
  // While ApplyBiDiMode runs, a new mode is ignored, which keeps the two from calling each other
  // in turn.
  if (FState.Contains(sssBiDiModeChanging) || FBiDiMode == AValue) return;
  FBiDiMode = AValue;
  AddChanges(sscBiDiMode);
}

void ThxCustomSpreadSheet::ApplyBiDiMode()
{
  // The active sheet's own direction decides; FBiDiMode is taken directly only when there is no
  // sheet. This is why DoActiveSheetChanged raises sscBiDiMode.
  FState.Include(sssBiDiModeChanging);
  if (ThxSpreadSheetCustomView* sheet = ActiveSheet())
    FActualBiDiMode = sheet->IsRightToLeft() ? bdRightToLeft : bdLeftToRight;
  else
    FActualBiDiMode = FBiDiMode;
  FState.Exclude(sssBiDiModeChanging);
}

void ThxCustomSpreadSheet::UpdateScrollBars()
{
  if (ThxSpreadSheetCustomView* sheet = ActiveSheet()) sheet->InitScrollBars();
}

void ThxCustomSpreadSheet::SetClientBounds(const TRect& AValue)
{
  if (FClientBounds == AValue) return;
  FClientBounds = AValue;
  LayoutChanged();
}

// Null stands for every failure alike: no table to evaluate on, no engine, an expression that
// cannot be calculated or one that ends in an error code. The cast gives nullptr for an active
// sheet of another kind, where ActiveSheetAsTable would throw.
Variant ThxCustomSpreadSheet::EvaluateExpression(const QString& AExpression, ThxSpreadSheetTableView* AView)
{
  ThxSpreadSheetTableView* view = AView ? AView : dynamic_cast<ThxSpreadSheetTableView*>(ActiveSheet());
  if (!view || !FormulaController().Engine()) return Variant::Null();
  ThxSpreadSheetExpression expression(view);
  if (!expression.Calculate(AExpression) || expression.ActualErrorCode() != ecNone) return Variant::Null();
  return expression.ActualValue();
}

void ThxCustomSpreadSheet::FinishEditing()
{
  // The waiting stamp is dropped before the editors finish, so that changes they commit can start
  // a fresh wait.
  if (FUpdateMetadataHelper) FUpdateMetadataHelper->Flush();
  for (int i = 0; i < SheetCount(); ++i) Sheet(i)->Controller().FinishEditing();
}

// The workbook takes ownership of the new settings and the caller gets the previous ones, which
// can be passed in again later to restore them.
std::unique_ptr<ThxSpreadSheetFormatSettings> ThxCustomSpreadSheet::ExchangeFormatSettings(
  std::unique_ptr<ThxSpreadSheetFormatSettings> ASettings)
{
  std::swap(FFormatSettings, ASettings);
  return ASettings;
}

// ---------------------------------------------------------------------------------------------
// Copying setters

void ThxCustomSpreadSheet::SetOptionsBehavior(const ThxSpreadSheetOptionsBehavior& AValue) { FOptionsBehavior->Assign(AValue); }
void ThxCustomSpreadSheet::SetOptionsLockedStateImage(const ThxSpreadSheetLockedStateImageOptions& AValue)
{
  FOptionsLockedStateImage->Assign(AValue);
}
void ThxCustomSpreadSheet::SetOptionsMetadata(const ThxSpreadSheetOptionsMetadata& AValue) { FOptionsMetadata->Assign(AValue); }
void ThxCustomSpreadSheet::SetOptionsProtection(const ThxSpreadSheetWorkbookProtectionOptions& AValue)
{
  FOptionsProtection->Assign(AValue);
}
void ThxCustomSpreadSheet::SetOptionsView(const ThxSpreadSheetOptionsView& AValue) { FOptionsView->Assign(AValue); }
void ThxCustomSpreadSheet::SetStyles(const ThxSpreadSheetStyles& AValue) { FStyles->Assign(AValue); }

// ---------------------------------------------------------------------------------------------
// Notifications

void ThxCustomSpreadSheet::DoActiveSheetChanged()
{
  FListeners->NotifyActiveSheetChanged(this);
  // Sits between the listeners and the event: when no lock is held, layout and direction are
  // already up to date as OnActiveSheetChanged runs. Under a lock they follow when it ends.
  AddChanges({sscLayout, sscBiDiMode});
  if (OnActiveSheetChanged) OnActiveSheetChanged(this);
}

void ThxCustomSpreadSheet::DoDataChanged()
{
  if (OnDataChanged) OnDataChanged(this);
}

void ThxCustomSpreadSheet::DoDefinedNamesChanged()
{
  FListeners->NotifyDefinedNamesChanged(this);
  AddChanges({sscData, sscModified});
}

void ThxCustomSpreadSheet::DoLayoutChanged()
{
  if (OnLayoutChanged) OnLayoutChanged(this);
}

void ThxCustomSpreadSheet::DoModifiedChanged()
{
  if (OnModifiedChanged) OnModifiedChanged(this);
}

void ThxCustomSpreadSheet::DoProtectionChanged()
{
  // Turning protection on empties the history, so that steps from before cannot be undone in a
  // protected workbook.
  if (FOptionsProtection && FOptionsProtection->Protected() && FHistory) FHistory->Clear();
  AddChanges({sscLayout, sscModified});
}

void ThxCustomSpreadSheet::DoSelectionChanged(ThxSpreadSheetCustomView* AView)
{
  FListeners->NotifySelectionChanged(AView);
  if (OnSelectionChanged) OnSelectionChanged(AView);
}

void ThxCustomSpreadSheet::DoEdited(ThxSpreadSheetCustomView* AView)
{
  FListeners->NotifyEdited(AView);
  if (OnEdited) OnEdited(AView);
}

void ThxCustomSpreadSheet::DoEditChanged(ThxSpreadSheetCustomView* AView)
{
  FListeners->NotifyEditingValueChanged(AView);
  if (OnEditChanged) OnEditChanged(AView);
}

void ThxCustomSpreadSheet::DoEditValueChanged(ThxSpreadSheetCustomView* AView)
{
  if (OnEditValueChanged) OnEditValueChanged(AView);
}

bool ThxCustomSpreadSheet::DoActiveCellChanging(ThxSpreadSheetTableView* AView, const TPoint& ANewActiveCell)
{
  // A move is allowed unless the handler says otherwise.
  bool canSelect = true;
  if (OnActiveCellChanging) OnActiveCellChanging(AView, ANewActiveCell, canSelect);
  return canSelect;
}

void ThxCustomSpreadSheet::DoCommentHide(ThxSpreadSheetCell* ACell, ThxSpreadSheetCommentContainer* AComment)
{
  if (OnCommentHide) OnCommentHide(ACell, AComment);
}

bool ThxCustomSpreadSheet::DoCommentShow(ThxSpreadSheetCell* ACell, ThxSpreadSheetCommentContainer* AComment)
{
  bool handled = false;
  if (OnCommentShow) OnCommentShow(ACell, AComment, handled);
  return handled;
}

void ThxCustomSpreadSheet::DoCompare(ThxSpreadSheetCustomView* AView, const ThxSpreadSheetCellData* AData1,
                                     const ThxSpreadSheetCellData* AData2, int& ACompare)
{
  // Without a handler ACompare keeps the value the caller put in.
  if (OnCompare) OnCompare(AView, AData1, AData2, ACompare);
}

bool ThxCustomSpreadSheet::DoHyperlinkExecute(ThxSpreadSheetHyperlink* AHyperlink)
{
  bool handled = false;
  if (OnHyperlinkExecute) OnHyperlinkExecute(this, AHyperlink, handled);
  return handled;
}

void ThxCustomSpreadSheet::DoKeyDown(int& AKey, Qt::KeyboardModifiers AShift)
{
  // The event comes before the listeners, so they receive AKey as the handler left it.
  if (OnKeyDown) OnKeyDown(this, AKey, AShift);
  FListeners->NotifyKeyDown(this, AKey, AShift);
}

void ThxCustomSpreadSheet::DoHistoryChanged()
{
  // Reading a file and destroying the workbook also touch the history, but neither is a change to
  // report.
  if (FIsDestroying || FState.Contains(sssReading)) return;
  if (OnHistoryChanged) OnHistoryChanged(this);
}

void ThxCustomSpreadSheet::DoProgress(int APercent)
{
  if (OnProgress) OnProgress(this, APercent);
}

// ---------------------------------------------------------------------------------------------
// The default cell style's owner

ThxSpreadSheetFormatSettings* ThxCustomSpreadSheet::GetFormatSettings() { return FFormatSettings.get(); }

ThxSpreadSheetCellStyles* ThxCustomSpreadSheet::GetCellStyles() { return FCellStyles.get(); }

void ThxCustomSpreadSheet::StyleChanged()
{
  // The default style can report a change before the sheets exist or after they are gone.
  if (!FSheets) return;
  if (ThxSpreadSheetCustomView* sheet = ActiveSheet()) sheet->RecalculateBestFit();
  ThxSpreadSheetUpdate update(*this);
  AddChanges({sscLayout, sscModified});
}

void ThxCustomSpreadSheet::StyleChanging()
{
  if (FHistory && FHistory->CanAddCommand()) DoDefaultCellStyleChanging();
}

void ThxCustomSpreadSheet::DoDefaultCellStyleChanging()
{
  // The undo command of the default style comes with the history commands.
}

void ThxCustomSpreadSheet::ProcessStyleChanges(ThxSpreadSheetCellStyleHandle*, ThxSpreadSheetCellStyleHandle*) {}

void ThxCustomSpreadSheet::CellStylesChanged()
{
  // The flags go to the sheets instead of to AddChanges. Both are among
  // hxSpreadSheetWorkbookChanges, so they reach the workbook from there.
  if (FSheets) FSheets->AddChanges({sscData, sscStyle});
}

// ---------------------------------------------------------------------------------------------
// Events of the editor, the menus and the sheet tabs

bool ThxCustomSpreadSheet::DoPrepareLockedStateImage(QImage& AImage)
{
  bool done = false;
  if (OnPrepareLockedStateImage) OnPrepareLockedStateImage(this, AImage, done);
  return done;
}

bool ThxCustomSpreadSheet::DoEditing(ThxSpreadSheetCustomView* AView, ThxSpreadSheetInplaceEditProperties& AProperties)
{
  bool allow = true;
  if (OnEditing) OnEditing(AView, AProperties, allow);
  return allow;
}

void ThxCustomSpreadSheet::DoInitEdit(ThxSpreadSheetCustomView* AView, QWidget* AEdit)
{
  if (OnInitEdit) OnInitEdit(AView, AEdit);
}

void ThxCustomSpreadSheet::DoInitEditValue(ThxSpreadSheetCustomView* AView, QWidget* AEdit, QString& AValue)
{
  if (OnInitEditValue) OnInitEditValue(AView, AEdit, AValue);
}

bool ThxCustomSpreadSheet::DoTableViewContextPopup(const QPoint& AScreenPoint, QMenu* AMenu)
{
  bool handled = false;
  // ActiveSheetAsTable is called only when a handler is set, and it throws if the active sheet is
  // not a table.
  if (OnTableViewContextPopup) OnTableViewContextPopup(ActiveSheetAsTable(), AScreenPoint, AMenu, handled);
  return handled;
}

bool ThxCustomSpreadSheet::DoPageControlContextPopup(const QPoint& AScreenPoint, QMenu* AMenu)
{
  bool handled = false;
  if (OnPageControlContextPopup) OnPageControlContextPopup(this, AScreenPoint, AMenu, handled);
  return handled;
}

bool ThxCustomSpreadSheet::DoPageControlNewTabButtonClick()
{
  bool handled = false;
  if (OnPageControlNewTabButtonClick) OnPageControlNewTabButtonClick(this, handled);
  return handled;
}

void ThxCustomSpreadSheet::DoPageControlTabStartDrag(int AIndex)
{
  if (OnPageControlTabStartDrag) OnPageControlTabStartDrag(this, AIndex);
}

bool ThxCustomSpreadSheet::DoPageControlTabDragAndDrop(int AIndex, int ADropIndex)
{
  // Starts as true, unlike the handled results around it: without a handler the drop goes ahead.
  bool accepted = true;
  if (OnPageControlTabDragAndDrop) OnPageControlTabDragAndDrop(this, AIndex, ADropIndex, accepted);
  return accepted;
}

void ThxCustomSpreadSheet::DoPageControlTabEndDrag(int AOldIndex, int ANewIndex)
{
  if (OnPageControlTabEndDrag) OnPageControlTabEndDrag(this, AOldIndex, ANewIndex);
}
