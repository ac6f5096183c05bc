#include "spreadsheet/core/model/history/spreadsheet_history.h"
#include "spreadsheet/core/model/history/spreadsheet_history_commands.h"

#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_views.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <algorithm>

namespace {

// Runs AOnExit when the scope ends; an exception of AOnExit propagates unless the scope is
// already unwinding.
template <class F>
class TFinally {
public:
  explicit TFinally(F AOnExit) : FOnExit(std::move(AOnExit)), FExceptions(std::uncaught_exceptions()) {}
  ~TFinally() noexcept(false)
  {
    if (std::uncaught_exceptions() > FExceptions) {
      try {
        FOnExit();
      } catch (...) {
      }
    } else {
      FOnExit();
    }
  }
  TFinally(const TFinally&) = delete;
  TFinally& operator=(const TFinally&) = delete;

private:
  F FOnExit;
  int FExceptions;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Commands

ThxSpreadSheetCustomView* ThxSpreadSheetHistoryCustomCommand::View() const { return FOwner ? FOwner->View() : nullptr; }

ThxSpreadSheetHistoryActionClass ThxSpreadSheetHistoryCustomCommand::ActionClass() const
{
  return hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryAction>();
}

// ---------------------------------------------------------------------------------------------
// Actions

ThxSpreadSheetHistoryAction::~ThxSpreadSheetHistoryAction() = default;

void ThxSpreadSheetHistoryAction::Initialize()
{
  ThxCustomSpreadSheet* spreadSheet = FHistory->SpreadSheet();
  FSequence = FHistory->NextSequence();
  FView = spreadSheet->ActiveSheet();
  FModified = spreadSheet->Modified();
  SaveSelection(FData);
}

void ThxSpreadSheetHistoryAction::AddCommand(std::unique_ptr<ThxSpreadSheetHistoryCustomCommand> ACommand)
{
  if (!ACommand) return;
  ThxSpreadSheetHistoryCustomCommand* command = ACommand.get();
  command->FOwner = this;
  FCommands.push_back(std::move(ACommand));
  command->Initialize();
}

void ThxSpreadSheetHistoryAction::SaveSelection(hxMemoryStream& AStream) const
{
  AStream.Clear();
  if (auto* selection = dynamic_cast<IhxSpreadSheetHistorySelection*>(FView)) {
    selection->SaveSelectionToStream(AStream);
    AStream.SetPosition(0);
  }
}

void ThxSpreadSheetHistoryAction::LoadSelection(hxMemoryStream& AStream) const
{
  auto* selection = dynamic_cast<IhxSpreadSheetHistorySelection*>(FView);
  if (!selection || AStream.Size() == 0) return;
  AStream.SetPosition(0);
  selection->LoadSelectionFromStream(AStream);
}

void ThxSpreadSheetHistoryAction::DoUndo()
{
  FHistory->SpreadSheet()->SetActiveSheet(FView);
  for (auto it = FCommands.rbegin(); it != FCommands.rend(); ++it) (*it)->Undo();
}

void ThxSpreadSheetHistoryAction::DoRedo()
{
  FHistory->SpreadSheet()->SetActiveSheet(FView);
  for (const auto& command : FCommands) command->Redo();
}

void ThxSpreadSheetHistoryAction::Undo()
{
  ThxSpreadSheetHistory* history = FHistory;
  if (history->FUndoActions.empty() || history->FUndoActions.back().get() != this) return;
  ThxCustomSpreadSheet* spreadSheet = history->SpreadSheet();
  history->FCurrentAction = nullptr;
  spreadSheet->BeginUpdate();
  ++history->FInProcessRefCount;
  TFinally done([&] {
    --history->FInProcessRefCount;
    spreadSheet->SetModified(FModified);
    spreadSheet->EndUpdate();
  });
  hxMemoryStream selection;
  SaveSelection(selection);
  DoUndo();
  history->MoveToRedo(this);
  LoadSelection(FData);
  FData.SetData(selection.Data());
}

void ThxSpreadSheetHistoryAction::Redo()
{
  ThxSpreadSheetHistory* history = FHistory;
  if (history->FRedoActions.empty() || history->FRedoActions.back().get() != this) return;
  ThxCustomSpreadSheet* spreadSheet = history->SpreadSheet();
  history->FCurrentAction = nullptr;
  {
    spreadSheet->BeginUpdate();
    ++history->FInProcessRefCount;
    TFinally done([&] {
      --history->FInProcessRefCount;
      spreadSheet->EndUpdate();
    });
    hxMemoryStream selection;
    SaveSelection(selection);
    DoRedo();
    history->MoveToUndo(this);
    LoadSelection(FData);
    FData.SetData(selection.Data());
  }
  // The action may have been trimmed away here: touch nothing of it afterwards.
  history->Trim();
  history->DoChanged();
}

#define HX_SPREADSHEET_HISTORY_ACTION_TEXT(AName, AText) \
  QString AName::Description() const { return hxCoreLoadLocalizedResString(AText); }

HX_SPREADSHEET_HISTORY_ACTION_TEXT(ThxSpreadSheetHistoryEditCellAction, shxActionCellEditing)
HX_SPREADSHEET_HISTORY_ACTION_TEXT(ThxSpreadSheetHistoryEditCommentAction, shxActionEditComment)
HX_SPREADSHEET_HISTORY_ACTION_TEXT(ThxSpreadSheetHistoryExpandGroupAction, shxActionExpandCollapseGroup)
HX_SPREADSHEET_HISTORY_ACTION_TEXT(ThxSpreadSheetHistoryMergeCellsAction, shxActionCellsMerge)
HX_SPREADSHEET_HISTORY_ACTION_TEXT(ThxSpreadSheetHistoryClearCellsAction, shxActionClearCells)
HX_SPREADSHEET_HISTORY_ACTION_TEXT(ThxSpreadSheetHistoryDeleteCellsAction, shxActionDeleteCells)
HX_SPREADSHEET_HISTORY_ACTION_TEXT(ThxSpreadSheetHistoryDeleteCommentsAction, shxActionDeleteComment)
HX_SPREADSHEET_HISTORY_ACTION_TEXT(ThxSpreadSheetHistoryFillCellsAction, shxActionFillCells)
HX_SPREADSHEET_HISTORY_ACTION_TEXT(ThxSpreadSheetHistoryMoveCellsAction, shxActionMoveCells)
HX_SPREADSHEET_HISTORY_ACTION_TEXT(ThxSpreadSheetHistoryInsertCellsAction, shxActionInsertCells)
HX_SPREADSHEET_HISTORY_ACTION_TEXT(ThxSpreadSheetHistoryFormatCellAction, shxActionFormatCells)
HX_SPREADSHEET_HISTORY_ACTION_TEXT(ThxSpreadSheetHistoryReplaceAction, shxActionReplace)
HX_SPREADSHEET_HISTORY_ACTION_TEXT(ThxSpreadSheetHistorySortingAction, shxActionSortCells)
HX_SPREADSHEET_HISTORY_ACTION_TEXT(ThxSpreadSheetHistoryCutToClipboardAction, shxActionCutCells)
HX_SPREADSHEET_HISTORY_ACTION_TEXT(ThxSpreadSheetHistoryPasteFromClipboardAction, shxActionPasteCells)
HX_SPREADSHEET_HISTORY_ACTION_TEXT(ThxSpreadSheetHistoryAddGroupAction, shxActionAddGroup)
HX_SPREADSHEET_HISTORY_ACTION_TEXT(ThxSpreadSheetHistoryChangeGroupAction, shxActionChangeGroup)
HX_SPREADSHEET_HISTORY_ACTION_TEXT(ThxSpreadSheetHistoryDeleteGroupAction, shxActionDeleteGroup)
HX_SPREADSHEET_HISTORY_ACTION_TEXT(ThxSpreadSheetHistoryDragAndDropAction, shxActionDragAndDrop)
HX_SPREADSHEET_HISTORY_ACTION_TEXT(ThxSpreadSheetHistoryChangeRowColumnItemAction, shxActionChangeRowColumn)
HX_SPREADSHEET_HISTORY_ACTION_TEXT(ThxSpreadSheetHistoryChangeContainerAction, shxActionChangeContainer)
HX_SPREADSHEET_HISTORY_ACTION_TEXT(ThxSpreadSheetHistoryChangeConditionalFormattingAction, shxActionChangeConditionalFormatting)
HX_SPREADSHEET_HISTORY_ACTION_TEXT(ThxSpreadSheetHistoryChangePrintingOptionsAction, shxActionChangePrintingOptions)
HX_SPREADSHEET_HISTORY_ACTION_TEXT(ThxSpreadSheetHistoryCreateDefinedNameAction, shxActionCreateDefinedName)
HX_SPREADSHEET_HISTORY_ACTION_TEXT(ThxSpreadSheetHistoryChangeDefinedNameAction, shxActionChangeDefinedName)
HX_SPREADSHEET_HISTORY_ACTION_TEXT(ThxSpreadSheetHistoryDeleteDefinedNameAction, shxActionDeleteDefinedName)
HX_SPREADSHEET_HISTORY_ACTION_TEXT(ThxSpreadSheetHistoryAutoFillAction, shxActionAutoFill)

#undef HX_SPREADSHEET_HISTORY_ACTION_TEXT

bool ThxSpreadSheetHistoryInsertCellsAction::AcceptCommand(const ThxSpreadSheetHistoryCustomCommand* ACommand) const
{
  return !dynamic_cast<const ThxSpreadSheetHistoryChangeCellStyleCommand*>(ACommand);
}

// ---------------------------------------------------------------------------------------------
// History

ThxSpreadSheetHistory::ThxSpreadSheetHistory(ThxCustomSpreadSheet* ASpreadSheet) : ThxSpreadSheetCustomHistory(ASpreadSheet) {}

ThxSpreadSheetHistory::~ThxSpreadSheetHistory()
{
  FCurrentAction = nullptr;
  FOpenAction.reset();
  FRedoActions.clear();
  FUndoActions.clear();
}

bool ThxSpreadSheetHistory::Locked() const
{
  const ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  return FLockCount > 0 || !spreadSheet || spreadSheet->IsDestroying() || !spreadSheet->OptionsBehavior().History();
}

bool ThxSpreadSheetHistory::CanAddCommand() const { return !Locked() && !IsReplaying() && !IsSuspended(); }

void ThxSpreadSheetHistory::BeginAction(ThxSpreadSheetHistoryActionClass AActionClass)
{
  ++FActionLockCount;
  if (IsReplaying()) return;
  if (Locked()) {
    FCurrentAction = nullptr;
    return;
  }
  if (FActionLockCount == 1) {
    CheckSavePoint();
    FOpenAction = (AActionClass ? AActionClass : hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryAction>())(this);
    FCurrentAction = FOpenAction.get();
  }
  ClearRedo();
}

void ThxSpreadSheetHistory::EndAction(bool ACanceled)
{
  if (FActionLockCount > 0) --FActionLockCount;
  if (FActionLockCount > 0) return;
  FCurrentAction = nullptr;
  if (!FOpenAction) return;
  std::unique_ptr<ThxSpreadSheetHistoryAction> action = std::move(FOpenAction);
  if (ACanceled || action->CommandCount() == 0) return;  // freed here
  FUndoActions.push_back(std::move(action));
  Trim();
  DoChanged();
}

void ThxSpreadSheetHistory::AddCommand(std::unique_ptr<ThxSpreadSheetHistoryCustomCommand> ACommand)
{
  if (!ACommand) return;
  const bool actionOpen = FActionLockCount > 0 && FCurrentAction;
  if (!CanAddCommand() || (actionOpen && !FCurrentAction->AcceptCommand(ACommand.get()))) return;  // freed here
  if (!actionOpen) {
    // Recorded outside an action: joins the last undo action when that one's first command takes
    // it, unless the workbook was saved since (the saved state must stay a step of its own).
    FCurrentAction = nullptr;
    CheckSavePoint();
    if (!FUndoActions.empty() && FSavePoint != Position()) {
      ThxSpreadSheetHistoryAction* last = FUndoActions.back().get();
      if (last->CommandCount() > 0 && last->Command(0)->CompatibleWith(ACommand.get())) FCurrentAction = last;
    }
    ClearRedo();
    if (!FCurrentAction) {
      std::unique_ptr<ThxSpreadSheetHistoryAction> action = ACommand->ActionClass()(this);
      FCurrentAction = action.get();
      FUndoActions.push_back(std::move(action));
      Trim();
      DoChanged();
    }
  }
  FCurrentAction->AddCommand(std::move(ACommand));
}

void ThxSpreadSheetHistory::Undo(int ACount)
{
  if (ACount <= 0 || FUndoActions.empty()) return;
  if (IhxSpreadSheetHistoryUndoHandler* handler = UndoHandler(); handler && handler->HandleUndo(ACount)) return;
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  CheckSavePoint();
  {
    ++FLockCount;
    FCurrentAction = nullptr;
    bool modified = spreadSheet->Modified();
    ++FInProcessRefCount;
    spreadSheet->BeginUpdate();
    TFinally done([&] {
      --FLockCount;
      spreadSheet->EndUpdate();
      spreadSheet->SetModified(modified);
      FInProcessRefCount = 0;
    });
    spreadSheet->AddChanges({sscData, sscLayout});
    for (int i = 0; i < ACount && !FUndoActions.empty(); ++i) FUndoActions.back()->Undo();
    modified = spreadSheet->Modified();
    // After a save the actions' own flags are stale: the workbook is unmodified exactly at the
    // state of its file.
    if (FSavePoint >= 0) modified = Position() != FSavePoint;
    spreadSheet->PackSheets();
  }
  DoChanged();
}

void ThxSpreadSheetHistory::Redo(int ACount)
{
  if (ACount <= 0) return;
  if (IhxSpreadSheetHistoryUndoHandler* handler = UndoHandler(); handler && handler->HandleRedo(ACount)) return;
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  CheckSavePoint();
  {
    ++FLockCount;
    ++FInProcessRefCount;
    spreadSheet->BeginUpdate();
    TFinally done([&] {
      --FLockCount;
      spreadSheet->EndUpdate();
      FInProcessRefCount = 0;
    });
    if (!FRedoActions.empty()) {
      spreadSheet->AddChanges({sscData, sscLayout});
      for (int i = 0; i < ACount && !FRedoActions.empty(); ++i) FRedoActions.back()->Redo();
    }
  }
  // Redoing past the state of the file leaves the workbook modified.
  if (FSavePoint >= 0 && Position() != FSavePoint) spreadSheet->SetModified(true);
  DoChanged();
}

void ThxSpreadSheetHistory::Clear()
{
  const bool hadSomething = FOpenAction || !FUndoActions.empty() || !FRedoActions.empty();
  FCurrentAction = nullptr;
  FOpenAction.reset();
  FRedoActions.clear();
  FUndoActions.clear();
  FBottomSequence = NextSequence();
  FSavePoint = -1;
  if (hadSomething) DoChanged();
}

void ThxSpreadSheetHistory::Unlock()
{
  if (FLockCount == 0) return;
  ThxSpreadSheetCustomHistory::Unlock();
  if (FLockCount == 0) Clear();
}

void ThxSpreadSheetHistory::SetMaxActionCount(int AValue)
{
  const int value = std::max(AValue, 0);
  if (value == FMaxActionCount) return;
  ThxSpreadSheetCustomHistory::SetMaxActionCount(value);
  if (Trim()) DoChanged();
}

int ThxSpreadSheetHistory::UndoActionCount() const
{
  int count = int(FUndoActions.size());
  if (IhxSpreadSheetHistoryUndoHandler* handler = UndoHandler()) handler->AdjustActionCount(true, count);
  return count;
}

int ThxSpreadSheetHistory::RedoActionCount() const
{
  int count = int(FRedoActions.size());
  if (IhxSpreadSheetHistoryUndoHandler* handler = UndoHandler()) handler->AdjustActionCount(false, count);
  return count;
}

ThxSpreadSheetHistoryAction* ThxSpreadSheetHistory::GetUndoAction(int AIndex) const
{
  return AIndex >= 0 && AIndex < int(FUndoActions.size()) ? FUndoActions[std::size_t(AIndex)].get() : nullptr;
}

ThxSpreadSheetHistoryAction* ThxSpreadSheetHistory::GetRedoAction(int AIndex) const
{
  return AIndex >= 0 && AIndex < int(FRedoActions.size()) ? FRedoActions[std::size_t(AIndex)].get() : nullptr;
}

std::unique_ptr<ThxSpreadSheetHistory::TSnapshot> ThxSpreadSheetHistory::TakeSnapshot()
{
  auto snapshot = std::make_unique<TSnapshot>();
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  for (int i = 0; i < spreadSheet->SheetCount(); ++i) snapshot->FViews.push_back(spreadSheet->Sheet(i));
  if (FCurrentAction != FOpenAction.get()) FCurrentAction = nullptr;
  snapshot->FUndoActions = std::move(FUndoActions);
  snapshot->FRedoActions = std::move(FRedoActions);
  FUndoActions.clear();
  FRedoActions.clear();
  snapshot->FBottomSequence = FBottomSequence;
  snapshot->FSavePoint = FSavePoint;
  FBottomSequence = NextSequence();
  FSavePoint = -1;
  return snapshot;
}

void ThxSpreadSheetHistory::RestoreSnapshot(std::unique_ptr<TSnapshot> ASnapshot)
{
  if (!ASnapshot) return;
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  const auto map = [&](ThxSpreadSheetCustomView* AOld) -> ThxSpreadSheetCustomView* {
    if (!AOld) return nullptr;
    const auto it = std::find(ASnapshot->FViews.begin(), ASnapshot->FViews.end(), AOld);
    const int index = it == ASnapshot->FViews.end() ? -1 : int(it - ASnapshot->FViews.begin());
    return index >= 0 && index < spreadSheet->SheetCount() ? spreadSheet->Sheet(index) : nullptr;
  };
  for (TActionList* list : {&ASnapshot->FUndoActions, &ASnapshot->FRedoActions}) {
    for (const auto& action : *list) {
      for (const auto& command : action->FCommands) command->ViewsReplaced(map);
      action->FView = map(action->FView);
    }
  }
  FCurrentAction = nullptr;
  FOpenAction.reset();
  FUndoActions = std::move(ASnapshot->FUndoActions);
  FRedoActions = std::move(ASnapshot->FRedoActions);
  FBottomSequence = ASnapshot->FBottomSequence;
  FSavePoint = ASnapshot->FSavePoint;
  DoChanged();
}

IhxSpreadSheetHistoryUndoHandler* ThxSpreadSheetHistory::UndoHandler() const
{
  ThxSpreadSheetCustomView* view = SpreadSheet() ? SpreadSheet()->ActiveSheet() : nullptr;
  return view ? dynamic_cast<IhxSpreadSheetHistoryUndoHandler*>(&view->Controller()) : nullptr;
}

void ThxSpreadSheetHistory::DoChanged()
{
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  if (spreadSheet && !spreadSheet->IsDestroying()) spreadSheet->DoHistoryChanged();
}

void ThxSpreadSheetHistory::ClearRedo() { FRedoActions.clear(); }

bool ThxSpreadSheetHistory::Trim()
{
  bool dropped = false;
  while (FMaxActionCount > 0 && !FUndoActions.empty() &&
         int(FUndoActions.size() + FRedoActions.size()) > FMaxActionCount) {
    if (FCurrentAction == FUndoActions.front().get()) FCurrentAction = nullptr;
    FBottomSequence = FUndoActions.front()->Sequence();
    FUndoActions.erase(FUndoActions.begin());
    dropped = true;
  }
  return dropped;
}

qint64 ThxSpreadSheetHistory::Position() const
{
  return FUndoActions.empty() ? FBottomSequence : FUndoActions.back()->Sequence();
}

bool ThxSpreadSheetHistory::IsSaved() const
{
  // Only a settled workbook tells: while changes are pending, Modified may not be set yet.
  const ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  if (spreadSheet->Modified() || spreadSheet->LockCount() > 0 || spreadSheet->Changes().Contains(sscModified)) return false;
  for (int i = 0; i < spreadSheet->SheetCount(); ++i) {
    const ThxSpreadSheetCustomView* view = spreadSheet->Sheet(i);
    if (view->LockCount() > 0 || view->Changes().Contains(sscModified)) return false;
  }
  return true;
}

void ThxSpreadSheetHistory::CheckSavePoint()
{
  if (IsSaved()) FSavePoint = Position();
}

void ThxSpreadSheetHistory::MoveToRedo(ThxSpreadSheetHistoryAction* AAction)
{
  const auto it = std::find_if(FUndoActions.begin(), FUndoActions.end(), [&](const auto& a) { return a.get() == AAction; });
  if (it == FUndoActions.end()) return;
  std::unique_ptr<ThxSpreadSheetHistoryAction> action = std::move(*it);
  FUndoActions.erase(it);
  FRedoActions.push_back(std::move(action));
}

void ThxSpreadSheetHistory::MoveToUndo(ThxSpreadSheetHistoryAction* AAction)
{
  const auto it = std::find_if(FRedoActions.begin(), FRedoActions.end(), [&](const auto& a) { return a.get() == AAction; });
  if (it == FRedoActions.end()) return;
  std::unique_ptr<ThxSpreadSheetHistoryAction> action = std::move(*it);
  FRedoActions.erase(it);
  FUndoActions.push_back(std::move(action));
}

ThxSpreadSheetHistoryActionScope::~ThxSpreadSheetHistoryActionScope() noexcept(false)
{
  if (std::uncaught_exceptions() > FExceptions) {
    try {
      FHistory.EndAction(FCanceled);
    } catch (...) {
    }
  } else {
    FHistory.EndAction(FCanceled);
  }
}
