// The undo history: user-level actions ("Cell Editing", "Delete Cells", ...), each a list of
// commands that undo and redo one model change, the undo and redo lists of the control, and the
// base of the commands.
//
// Every model operation follows one pattern:
//   ThxSpreadSheetHistoryActionScope action(History, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryFormatCellAction>());
//   if (History.CanAddCommand()) History.AddCommand(std::make_unique<...>(...));
//   ... change the model ...
// The scope closes the action also when the operation raises, keeping what it recorded. Commands capture the state before the
// change when they are created; the history owns every command given to it and frees those it
// cannot take. Recording is off unless OptionsBehavior.History is set.
#pragma once

#include "platform/core/streams.h"
#include "spreadsheet/core/model/history/spreadsheet_custom_history.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class ThxCustomSpreadSheet;
class ThxSpreadSheetCustomView;
class ThxSpreadSheetHistory;
class ThxSpreadSheetHistoryAction;
class ThxSpreadSheetHistoryCustomCommand;

// An action "class": makes an initialised action of one kind for a history.
using ThxSpreadSheetHistoryActionClass = std::unique_ptr<ThxSpreadSheetHistoryAction> (*)(ThxSpreadSheetHistory* AHistory);

// Constructs T with the history, then records the active sheet, Modified and the selection.
template <class T>
std::unique_ptr<ThxSpreadSheetHistoryAction> hxSpreadSheetCreateHistoryAction(ThxSpreadSheetHistory* AHistory);

template <class T>
ThxSpreadSheetHistoryActionClass hxSpreadSheetHistoryActionClass()
{
  return &hxSpreadSheetCreateHistoryAction<T>;
}

// A sheet whose selection the history keeps with each action: implemented by the sheets that
// have one (the table view).
class IhxSpreadSheetHistorySelection {
public:
  virtual ~IhxSpreadSheetHistorySelection() = default;
  // Writes the current selection.
  virtual void SaveSelectionToStream(hxStream& AStream) = 0;
  // Reads a selection written by SaveSelectionToStream, makes it current and brings the focused
  // cell into view.
  virtual void LoadSelectionFromStream(hxStream& AStream) = 0;
};

// A sheet controller that handles undo and redo itself while it is busy (the in-place editor
// undoes its own typing) and may count its own steps in.
class IhxSpreadSheetHistoryUndoHandler {
public:
  virtual ~IhxSpreadSheetHistoryUndoHandler() = default;
  // True when the controller did the undo or redo (the history then does nothing).
  virtual bool HandleUndo(int ACount) = 0;
  virtual bool HandleRedo(int ACount) = 0;
  // Adjusts the number of undo (AUndo) or redo steps the history reports.
  virtual void AdjustActionCount(bool AUndo, int& ACount) = 0;
};

// ---------------------------------------------------------------------------------------------
// Commands

class ThxSpreadSheetHistoryCustomCommand {
public:
  ThxSpreadSheetHistoryCustomCommand() = default;
  virtual ~ThxSpreadSheetHistoryCustomCommand() = default;
  ThxSpreadSheetHistoryCustomCommand(const ThxSpreadSheetHistoryCustomCommand&) = delete;
  ThxSpreadSheetHistoryCustomCommand& operator=(const ThxSpreadSheetHistoryCustomCommand&) = delete;

  // The action the command belongs to (nullptr until it is added).
  ThxSpreadSheetHistoryAction* Owner() const { return FOwner; }
  // The owner action's sheet.
  ThxSpreadSheetCustomView* View() const;

  // Runs when the command is added to an action (nothing here).
  virtual void Initialize() {}
  // The action to create when the command is recorded outside an open action (the plain action).
  virtual ThxSpreadSheetHistoryActionClass ActionClass() const;
  // Whether ACommand, recorded next outside an action, may join this command's action (False).
  virtual bool CompatibleWith(const ThxSpreadSheetHistoryCustomCommand* /*ACommand*/) const { return false; }
  virtual void Redo() {}
  virtual void Undo() {}
  // The workbook's sheets were built anew (a failed load restored the previous workbook): a command
  // that keeps a sheet of its own takes the new one from AMap (old sheet to new sheet).
  virtual void ViewsReplaced(const std::function<ThxSpreadSheetCustomView*(ThxSpreadSheetCustomView*)>& /*AMap*/) {}

private:
  friend class ThxSpreadSheetHistoryAction;
  ThxSpreadSheetHistoryAction* FOwner = nullptr;  // not owned
};

// The command classes are in spreadsheet_history_commands.h.

// ---------------------------------------------------------------------------------------------
// Actions

class ThxSpreadSheetHistoryAction {
public:
  explicit ThxSpreadSheetHistoryAction(ThxSpreadSheetHistory* AHistory) : FHistory(AHistory) {}
  virtual ~ThxSpreadSheetHistoryAction();
  ThxSpreadSheetHistoryAction(const ThxSpreadSheetHistoryAction&) = delete;
  ThxSpreadSheetHistoryAction& operator=(const ThxSpreadSheetHistoryAction&) = delete;

  // Records the active sheet, the control's Modified and that sheet's selection.
  void Initialize();

  // Whether the action takes ACommand (True here).
  virtual bool AcceptCommand(const ThxSpreadSheetHistoryCustomCommand* /*ACommand*/) const { return true; }
  // The caption shown for the action (empty here).
  virtual QString Description() const { return QString(); }

  // Appends the command, makes the action its owner and initialises it.
  void AddCommand(std::unique_ptr<ThxSpreadSheetHistoryCustomCommand> ACommand);
  int CommandCount() const { return int(FCommands.size()); }
  ThxSpreadSheetHistoryCustomCommand* Command(int AIndex) const { return FCommands[std::size_t(AIndex)].get(); }

  // Only when the action is the top of the undo (redo) list: undoes (redoes) its commands on its
  // sheet, moves to the other list and swaps the sheet's selection with the one it stored.
  void Undo();
  void Redo();

  ThxSpreadSheetHistory* History() const { return FHistory; }
  ThxSpreadSheetCustomView* View() const { return FView; }
  // The control's Modified when the action was created.
  bool Modified() const { return FModified; }
  // The selection of the action's sheet (empty when the sheet keeps none).
  const hxMemoryStream& Data() const { return FData; }
  // Identifies the workbook state after this action in the history (unique per history).
  qint64 Sequence() const { return FSequence; }

protected:
  // Activates the sheet and undoes the commands from the last to the first.
  virtual void DoUndo();
  // Activates the sheet and redoes the commands from the first to the last.
  virtual void DoRedo();

private:
  friend class ThxSpreadSheetHistory;
  void SaveSelection(hxMemoryStream& AStream) const;
  void LoadSelection(hxMemoryStream& AStream) const;

  std::vector<std::unique_ptr<ThxSpreadSheetHistoryCustomCommand>> FCommands;
  hxMemoryStream FData;
  ThxSpreadSheetHistory* FHistory;     // not owned
  bool FModified = false;
  ThxSpreadSheetCustomView* FView = nullptr;  // not owned
  qint64 FSequence = 0;
};

template <class T>
std::unique_ptr<ThxSpreadSheetHistoryAction> hxSpreadSheetCreateHistoryAction(ThxSpreadSheetHistory* AHistory)
{
  static_assert(std::is_base_of_v<ThxSpreadSheetHistoryAction, T>);
  std::unique_ptr<ThxSpreadSheetHistoryAction> result = std::make_unique<T>(AHistory);
  result->Initialize();
  return result;
}

// The actions of the model operations; each only names itself.
#define HX_SPREADSHEET_HISTORY_ACTION(AName)                                  \
  class AName : public ThxSpreadSheetHistoryAction {                         \
  public:                                                                     \
    using ThxSpreadSheetHistoryAction::ThxSpreadSheetHistoryAction;          \
    QString Description() const override;                                     \
  };

HX_SPREADSHEET_HISTORY_ACTION(ThxSpreadSheetHistoryEditCellAction)
HX_SPREADSHEET_HISTORY_ACTION(ThxSpreadSheetHistoryEditCommentAction)
HX_SPREADSHEET_HISTORY_ACTION(ThxSpreadSheetHistoryExpandGroupAction)
HX_SPREADSHEET_HISTORY_ACTION(ThxSpreadSheetHistoryMergeCellsAction)
HX_SPREADSHEET_HISTORY_ACTION(ThxSpreadSheetHistoryClearCellsAction)
HX_SPREADSHEET_HISTORY_ACTION(ThxSpreadSheetHistoryDeleteCellsAction)
HX_SPREADSHEET_HISTORY_ACTION(ThxSpreadSheetHistoryDeleteCommentsAction)
HX_SPREADSHEET_HISTORY_ACTION(ThxSpreadSheetHistoryFillCellsAction)
HX_SPREADSHEET_HISTORY_ACTION(ThxSpreadSheetHistoryMoveCellsAction)
HX_SPREADSHEET_HISTORY_ACTION(ThxSpreadSheetHistoryFormatCellAction)
HX_SPREADSHEET_HISTORY_ACTION(ThxSpreadSheetHistoryReplaceAction)
HX_SPREADSHEET_HISTORY_ACTION(ThxSpreadSheetHistorySortingAction)
HX_SPREADSHEET_HISTORY_ACTION(ThxSpreadSheetHistoryCutToClipboardAction)
HX_SPREADSHEET_HISTORY_ACTION(ThxSpreadSheetHistoryPasteFromClipboardAction)
HX_SPREADSHEET_HISTORY_ACTION(ThxSpreadSheetHistoryAddGroupAction)
HX_SPREADSHEET_HISTORY_ACTION(ThxSpreadSheetHistoryChangeGroupAction)
HX_SPREADSHEET_HISTORY_ACTION(ThxSpreadSheetHistoryDeleteGroupAction)
HX_SPREADSHEET_HISTORY_ACTION(ThxSpreadSheetHistoryDragAndDropAction)
HX_SPREADSHEET_HISTORY_ACTION(ThxSpreadSheetHistoryChangeRowColumnItemAction)
HX_SPREADSHEET_HISTORY_ACTION(ThxSpreadSheetHistoryChangeContainerAction)
HX_SPREADSHEET_HISTORY_ACTION(ThxSpreadSheetHistoryChangeConditionalFormattingAction)
HX_SPREADSHEET_HISTORY_ACTION(ThxSpreadSheetHistoryChangePrintingOptionsAction)
HX_SPREADSHEET_HISTORY_ACTION(ThxSpreadSheetHistoryCreateDefinedNameAction)
HX_SPREADSHEET_HISTORY_ACTION(ThxSpreadSheetHistoryChangeDefinedNameAction)
HX_SPREADSHEET_HISTORY_ACTION(ThxSpreadSheetHistoryDeleteDefinedNameAction)
HX_SPREADSHEET_HISTORY_ACTION(ThxSpreadSheetHistoryAutoFillAction)

#undef HX_SPREADSHEET_HISTORY_ACTION

// Style changes made while cells are inserted are not recorded.
class ThxSpreadSheetHistoryInsertCellsAction : public ThxSpreadSheetHistoryAction {
public:
  using ThxSpreadSheetHistoryAction::ThxSpreadSheetHistoryAction;
  bool AcceptCommand(const ThxSpreadSheetHistoryCustomCommand* ACommand) const override;
  QString Description() const override;
};

// ---------------------------------------------------------------------------------------------
// The history

class ThxSpreadSheetHistory : public ThxSpreadSheetCustomHistory {
public:
  explicit ThxSpreadSheetHistory(ThxCustomSpreadSheet* ASpreadSheet);
  // Frees the actions without notification.
  ~ThxSpreadSheetHistory() override;

  // Neither locked nor replaying.
  bool CanAddCommand() const override;
  // Recording is suppressed: Lock is held, the control is being destroyed, or
  // OptionsBehavior.History is off.
  bool Locked() const;
  // An undo or redo runs.
  bool IsReplaying() const { return FInProcessRefCount > 0; }

  // Opens an action of the class (nested calls keep the outer one); ends the redo chain.
  void BeginAction(ThxSpreadSheetHistoryActionClass AActionClass);
  template <class T>
  void BeginAction() { BeginAction(hxSpreadSheetHistoryActionClass<T>()); }
  // Closes the action; the outermost level keeps an action that recorded something and was not
  // canceled.
  void EndAction(bool ACanceled = false);
  // Records a command, or frees it when it cannot be taken.
  void AddCommand(std::unique_ptr<ThxSpreadSheetHistoryCustomCommand> ACommand);

  void Undo(int ACount = 1);
  void Redo(int ACount = 1);

  // Drops the open action and both lists; OnHistoryChanged when there was anything.
  void Clear() override;
  // The Unlock that brings the lock count to 0 also clears the history.
  void Unlock() override;
  // Trims the lists to the new bound (OnHistoryChanged when something was dropped).
  void SetMaxActionCount(int AValue) override;

  // The list sizes as the active sheet's controller reports them.
  int UndoActionCount() const;
  int RedoActionCount() const;
  // nullptr for an index at or beyond the list size. Index 0 is the oldest action.
  ThxSpreadSheetHistoryAction* GetUndoAction(int AIndex) const;
  ThxSpreadSheetHistoryAction* GetRedoAction(int AIndex) const;
  // The open action (or the last undo action after a merge check); nullptr.
  ThxSpreadSheetHistoryAction* CurrentAction() const { return FCurrentAction; }
  int ActionLockCount() const { return FActionLockCount; }

  // The lists taken out of the history and given back: the load frame keeps them across a load
  // that fails. Restoring maps every action's sheet (and the commands' sheets) to the sheet at
  // the same index of the rebuilt workbook.
  class TSnapshot;
  std::unique_ptr<TSnapshot> TakeSnapshot();
  void RestoreSnapshot(std::unique_ptr<TSnapshot> ASnapshot);

private:
  friend class ThxSpreadSheetHistoryAction;
  using TActionList = std::vector<std::unique_ptr<ThxSpreadSheetHistoryAction>>;

  IhxSpreadSheetHistoryUndoHandler* UndoHandler() const;
  void DoChanged();
  void ClearRedo();
  // Frees the oldest undo actions while undo + redo exceed MaxActionCount; True when any went.
  bool Trim();
  qint64 NextSequence() { return ++FSequenceCounter; }
  // The workbook state the history stands at: the top undo action, or the state below the list.
  qint64 Position() const;
  // Unmodified with no change pending: the workbook is in the state of its file.
  bool IsSaved() const;
  // When saved, remembers where the history stands as the state of the file.
  void CheckSavePoint();
  void MoveToRedo(ThxSpreadSheetHistoryAction* AAction);
  void MoveToUndo(ThxSpreadSheetHistoryAction* AAction);

  ThxSpreadSheetHistoryAction* FCurrentAction = nullptr;  // FOpenAction or an undo action
  std::unique_ptr<ThxSpreadSheetHistoryAction> FOpenAction;
  int FInProcessRefCount = 0;
  TActionList FRedoActions;
  TActionList FUndoActions;
  int FActionLockCount = 0;
  qint64 FSequenceCounter = 0;
  qint64 FBottomSequence = 0;  // the state below the oldest undo action
  qint64 FSavePoint = -1;      // the state of the file; -1 when unknown
};

// What TakeSnapshot takes out of the history.
class ThxSpreadSheetHistory::TSnapshot {
public:
  TActionList FUndoActions;
  TActionList FRedoActions;
  // The sheets in order when the snapshot was taken (only their addresses are compared later).
  std::vector<const ThxSpreadSheetCustomView*> FViews;
  qint64 FBottomSequence = 0;
  qint64 FSavePoint = -1;
};

// BeginAction for the scope, EndAction at its end, also when the scope is left by an exception
// (canceled only when Cancel was called).
class ThxSpreadSheetHistoryActionScope {
public:
  ThxSpreadSheetHistoryActionScope(ThxSpreadSheetHistory& AHistory, ThxSpreadSheetHistoryActionClass AActionClass)
    : FHistory(AHistory), FExceptions(std::uncaught_exceptions())
  {
    FHistory.BeginAction(AActionClass);
  }
  // An exception of the closing (from an OnHistoryChanged handler) propagates unless the scope is
  // already unwinding.
  ~ThxSpreadSheetHistoryActionScope() noexcept(false);
  ThxSpreadSheetHistoryActionScope(const ThxSpreadSheetHistoryActionScope&) = delete;
  ThxSpreadSheetHistoryActionScope& operator=(const ThxSpreadSheetHistoryActionScope&) = delete;
  void Cancel() { FCanceled = true; }

private:
  ThxSpreadSheetHistory& FHistory;
  int FExceptions;
  bool FCanceled = false;
};
