/*
 * Exercises the undo and redo history of a workbook with fake commands that log their calls and
 * count how many of them are alive. Commands enter the history either inside an action scope,
 * which becomes one step when its outermost level closes, or on their own, where compatible
 * neighbours merge. The log shows the order of replay, and the living count shows whether refused,
 * canceled or dropped commands were freed. Fake views and controllers stand in for sheets that
 * store a selection or take over undo while editing. The modified flag matters too: a step
 * remembers the flag as it was when recorded, so tests record first and set the flag afterwards.
 */
#include "spreadsheet/core/model/history/spreadsheet_history.h"
#include "spreadsheet/core/model/history/spreadsheet_history_commands.h"

#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "tests/spreadsheet/core/io/io_test_support.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

namespace {

// Records what happens to it in a shared log; commands with the same non-zero key merge.
class TFakeCommand : public ThxSpreadSheetHistoryCustomCommand {
public:
  // Lives outside the commands, so the log and the count can still be read after the history has
  // freed them.
  struct TShared {
    QStringList Log;
    int Living = 0;
  };

  TFakeCommand(TShared& AShared, const QString& AName, int AKey = 0) : FShared(AShared), FName(AName), FKey(AKey)
  {
    ++FShared.Living;
  }
  ~TFakeCommand() override { --FShared.Living; }

  // Names the action that the history builds around this command when it arrives with no action
  // open.
  ThxSpreadSheetHistoryActionClass ActionClass() const override
  {
    return hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryEditCellAction>();
  }
  // Key 0 is ruled out first, so two commands without a key stay apart even though their keys are
  // equal. A command of another type, or a null one, fails the cast and does not merge.
  bool CompatibleWith(const ThxSpreadSheetHistoryCustomCommand* ACommand) const override
  {
    const auto* other = dynamic_cast<const TFakeCommand*>(ACommand);
    return FKey != 0 && other && other->FKey == FKey;
  }
  // The log entry is written before the callback runs, so it is there even when OnUndo throws.
  void Undo() override
  {
    FShared.Log << QStringLiteral("undo ") + FName;
    if (OnUndo) OnUndo();
  }
  void Redo() override { FShared.Log << QStringLiteral("redo ") + FName; }

  // Lets a test run code in the middle of a replay, for example to record again or to throw.
  std::function<void()> OnUndo;

private:
  TShared& FShared;
  QString FName;
  int FKey;
};

// Derives from the real style command because an insert cells action refuses that kind, while it
// accepts a TFakeCommand.
class TFakeStyleCommand : public ThxSpreadSheetHistoryChangeCellStyleCommand {
public:
  explicit TFakeStyleCommand(TFakeCommand::TShared& AShared) : FShared(AShared) { ++FShared.Living; }
  ~TFakeStyleCommand() override { --FShared.Living; }

private:
  TFakeCommand::TShared& FShared;
};

// A sheet that keeps its selection as a text.
class TSelectionView : public ThxSpreadSheetTableView {
public:
  using ThxSpreadSheetTableView::ThxSpreadSheetTableView;
  void SaveSelectionToStream(hxStream& AStream) override { AStream.WriteBuffer(Selection.toUtf8()); }
  void LoadSelectionFromStream(hxStream& AStream) override
  {
    // Replaces the whole selection with the stored text; LoadCount then tells how often the
    // history restored this sheet.
    Selection = QString::fromUtf8(ReadAll(AStream));
    ++LoadCount;
  }
  QString Selection = QStringLiteral("A1");
  int LoadCount = 0;
};

// A controller that takes over undo and redo while it edits.
class TEditingController : public ThxSpreadSheetCustomViewController, public IhxSpreadSheetHistoryUndoHandler {
public:
  using ThxSpreadSheetCustomViewController::ThxSpreadSheetCustomViewController;
  // Returning true tells the history that the controller has dealt with the request, so no
  // recorded action is replayed.
  bool HandleUndo(int) override { return Editing; }
  bool HandleRedo(int) override { return Editing; }
  // Adds the editor's own pending step to the undo count alone; the redo count stays as it is.
  void AdjustActionCount(bool AUndo, int& ACount) override
  {
    if (Editing && AUndo) ++ACount;
  }
  bool Editing = false;
};

class TEditingView : public ThxSpreadSheetTableView {
public:
  using ThxSpreadSheetTableView::ThxSpreadSheetTableView;
  // The cast holds because CreateController below makes this very type.
  TEditingController& Editor() const { return static_cast<TEditingController&>(Controller()); }

protected:
  std::unique_ptr<ThxSpreadSheetCustomViewController> CreateController() override
  {
    return std::make_unique<TEditingController>(this);
  }
};

// Gives the tests a workbook with history switched on and a counter of change notifications. Tests
// call Change for a command outside an action and RecordAction for a complete one.
class SpreadSheetHistory : public ::testing::Test {
protected:
  void SetUp() override
  {
    FSheet = NewIoSpreadSheet();
    FSheet->OptionsBehavior().SetHistory(true);
    FSheet->OnHistoryChanged = [this](ThxCustomSpreadSheet*) { ++FChangedCount; };
  }

  ThxSpreadSheetHistory& History() const { return FSheet->RecordingHistory(); }
  // A command recorded outside an action and the change it stands for.
  void Change(std::unique_ptr<TFakeCommand> ACommand)
  {
    // The command goes in before the flag is set, so a new step remembers the flag from before its
    // change.
    History().AddCommand(std::move(ACommand));
    FSheet->SetModified(true);
  }
  std::unique_ptr<TFakeCommand> Command(const QString& AName, int AKey = 0) { return std::make_unique<TFakeCommand>(FShared, AName, AKey); }

  // One action of class T holding commands named from ANames.
  template <class T = ThxSpreadSheetHistoryAction>
  void RecordAction(const QStringList& ANames)
  {
    // The scope closes when the function returns, so the action is already in the undo list for
    // the caller. An empty ANames leaves no step at all.
    ThxSpreadSheetHistoryActionScope scope(History(), hxSpreadSheetHistoryActionClass<T>());
    for (const QString& name : ANames) History().AddCommand(Command(name));
  }

  std::unique_ptr<TIoSpreadSheet> FSheet;
  TFakeCommand::TShared FShared;
  int FChangedCount = 0;
};

}  // namespace

TEST(SpreadSheetHistoryDefaults, WithTheHistoryOffNothingIsRecordedAndCommandsAreFreed)
{
  // Declared before the sheet and so destroyed after it, which keeps the counter alive for as long
  // as the sheet could hold commands.
  TFakeCommand::TShared shared;
  auto sheet = NewIoSpreadSheet();
  ThxSpreadSheetHistory& history = sheet->RecordingHistory();
  EXPECT_FALSE(sheet->OptionsBehavior().History());
  EXPECT_FALSE(history.CanAddCommand());
  // With history off the call opens no action, yet the EndAction below may still follow it, so
  // callers need not ask first.
  history.BeginAction<ThxSpreadSheetHistoryEditCellAction>();
  EXPECT_EQ(history.CurrentAction(), nullptr);
  history.AddCommand(std::make_unique<TFakeCommand>(shared, QStringLiteral("a")));
  history.EndAction();
  history.AddCommand(std::make_unique<TFakeCommand>(shared, QStringLiteral("b")));
  // Both commands are gone: the one added between BeginAction and EndAction and the one added
  // outside.
  EXPECT_EQ(shared.Living, 0);
  EXPECT_EQ(history.UndoActionCount(), 0);
  // The control's own history accepts nothing either.
  auto plain = ThxCustomSpreadSheet::Create();
  EXPECT_FALSE(plain->History().CanAddCommand());
}

// Only the outermost EndAction files the step. The inner class is dropped, so the description
// comes from the format action although an edit action was opened inside it.
TEST_F(SpreadSheetHistory, NestedActionsFormOneUndoStepOfTheOuterClass)
{
  History().BeginAction<ThxSpreadSheetHistoryFormatCellAction>();
  History().AddCommand(Command(QStringLiteral("a")));
  History().BeginAction<ThxSpreadSheetHistoryEditCellAction>();
  EXPECT_EQ(History().ActionLockCount(), 2);
  History().AddCommand(Command(QStringLiteral("b")));
  History().EndAction();
  EXPECT_EQ(History().UndoActionCount(), 0);  // still open
  History().EndAction();
  ASSERT_EQ(History().UndoActionCount(), 1);
  EXPECT_EQ(History().GetUndoAction(0)->CommandCount(), 2);
  EXPECT_EQ(History().GetUndoAction(0)->Description(), QStringLiteral("Format Cells"));
  EXPECT_NE(dynamic_cast<ThxSpreadSheetHistoryFormatCellAction*>(History().GetUndoAction(0)), nullptr);
  // An index past the end gives null instead of failing.
  EXPECT_EQ(History().GetUndoAction(1), nullptr);
  // The whole nest reports one change, not one for each level or command.
  EXPECT_EQ(FChangedCount, 1);

  // An empty pair leaves nothing; a canceled action frees what it recorded.
  RecordAction({});
  History().BeginAction<ThxSpreadSheetHistoryEditCellAction>();
  History().AddCommand(Command(QStringLiteral("c")));
  History().EndAction(true);
  EXPECT_EQ(History().UndoActionCount(), 1);
  // "a" and "b" live on in the recorded step, while "c" was freed with its canceled action.
  EXPECT_EQ(FShared.Living, 2);
  EXPECT_EQ(FChangedCount, 1);
}

TEST_F(SpreadSheetHistory, ActionsNameThemselves)
{
  const struct {
    ThxSpreadSheetHistoryActionClass Class;
    const char* Description;
  } cases[] = {
    {hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryAction>(), ""},
    {hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryEditCellAction>(), "Cell Editing"},
    {hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryClearCellsAction>(), "Clear Cell(s)"},
    {hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryInsertCellsAction>(), "Insert Cells"},
    {hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryExpandGroupAction>(), "Show/Hide Details"},
    {hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryDeleteDefinedNameAction>(), "Delete Defined Name(s)"},
  };
  // Calling the class value with the history makes an action just to ask for its description;
  // nothing is recorded.
  for (const auto& c : cases) EXPECT_EQ(c.Class(&History())->Description(), QString::fromUtf8(c.Description));
}

// The three commands with key 1 share a step. "b" has another key and "c" and "d" have key 0,
// which gives 1 + 3 = 4 steps.
TEST_F(SpreadSheetHistory, CompatibleCommandsOutsideAnActionCollapseIntoOneStep)
{
  Change(Command(QStringLiteral("a1"), 1));
  Change(Command(QStringLiteral("a2"), 1));
  Change(Command(QStringLiteral("a3"), 1));
  ASSERT_EQ(History().UndoActionCount(), 1);
  EXPECT_EQ(History().GetUndoAction(0)->CommandCount(), 3);
  EXPECT_NE(dynamic_cast<ThxSpreadSheetHistoryEditCellAction*>(History().GetUndoAction(0)), nullptr);  // the command's action class
  Change(Command(QStringLiteral("b"), 2));
  Change(Command(QStringLiteral("c"), 0));
  Change(Command(QStringLiteral("d"), 0));  // key 0 merges with nothing
  EXPECT_EQ(History().UndoActionCount(), 4);
  // Takes "d" off into the redo list, so there is something for "e" to discard.
  History().Undo(1);
  Change(Command(QStringLiteral("e"), 0));  // a new step ends the redo chain
  EXPECT_EQ(History().RedoActionCount(), 0);
}

TEST_F(SpreadSheetHistory, AnInsertCellsActionDoesNotRecordStyleChanges)
{
  {
    ThxSpreadSheetHistoryActionScope scope(History(), hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryInsertCellsAction>());
    History().AddCommand(std::make_unique<TFakeStyleCommand>(FShared));
    EXPECT_EQ(FShared.Living, 0);  // refused and freed
    History().AddCommand(Command(QStringLiteral("insert")));
  }
  ASSERT_EQ(History().UndoActionCount(), 1);
  EXPECT_EQ(History().GetUndoAction(0)->CommandCount(), 1);
  {
    ThxSpreadSheetHistoryActionScope scope(History(), hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryFormatCellAction>());
    History().AddCommand(std::make_unique<TFakeStyleCommand>(FShared));
  }
  // The "insert" command of the first action and the style command of the second: a style change
  // is refused by the insert cells action, not by the history as a whole.
  EXPECT_EQ(FShared.Living, 2);
}

TEST_F(SpreadSheetHistory, TheOldestActionsGoBeyondMaxActionCount)
{
  // With a limit of 2, the third action pushes out "1", and its command is freed with it.
  History().SetMaxActionCount(2);
  RecordAction({QStringLiteral("1")});
  RecordAction({QStringLiteral("2")});
  RecordAction({QStringLiteral("3")});
  EXPECT_EQ(History().UndoActionCount(), 2);
  EXPECT_EQ(FShared.Living, 2);
  // This leaves "2" to undo and "3" to redo. Recording "4" drops the redo step, so "2" and "4"
  // remain and nothing older has to go.
  History().Undo(1);
  RecordAction({QStringLiteral("4")});  // undo + redo count together
  EXPECT_EQ(History().UndoActionCount(), 2);

  // Zero lifts the limit: the 2 steps already there and 5 new ones make 7.
  History().SetMaxActionCount(0);
  for (int i = 0; i < 5; ++i) RecordAction({QStringLiteral("more")});
  EXPECT_EQ(History().UndoActionCount(), 7);
  const int changes = FChangedCount;
  // A lower limit trims the list at once, from 7 steps to 3, and reports that as a single change.
  History().SetMaxActionCount(3);
  EXPECT_EQ(History().UndoActionCount(), 3);
  EXPECT_EQ(FChangedCount, changes + 1);
  // Negative limits are stored as 0, which means no limit.
  History().SetMaxActionCount(-4);
  EXPECT_EQ(History().MaxActionCount(), 0);
}

// Index 0 is the bottom of either list and the last index is its top, where the next step is
// taken. Undo runs the commands of an action backwards and Redo runs them forwards.
TEST_F(SpreadSheetHistory, UndoAndRedoRunWholeActionsFromTheTop)
{
  RecordAction({QStringLiteral("1a"), QStringLiteral("1b")});
  RecordAction({QStringLiteral("2a"), QStringLiteral("2b")});
  RecordAction({QStringLiteral("3")});
  // Counted from the oldest, index 1 is the action with "2a" and "2b", and index 2 is the action
  // with "3".
  ThxSpreadSheetHistoryAction* second = History().GetUndoAction(1);
  ThxSpreadSheetHistoryAction* third = History().GetUndoAction(2);
  History().Undo(2);
  EXPECT_EQ(FShared.Log, (QStringList{"undo 3", "undo 2b", "undo 2a"}));
  EXPECT_EQ(History().UndoActionCount(), 1);
  ASSERT_EQ(History().RedoActionCount(), 2);
  // The older action is on top of the redo list.
  EXPECT_EQ(History().GetRedoAction(0), third);
  EXPECT_EQ(History().GetRedoAction(1), second);
  FShared.Log.clear();
  History().Redo(1);
  EXPECT_EQ(FShared.Log, (QStringList{"redo 2a", "redo 2b"}));
  // Only two steps are left at this point; asking for more than there are stops at the end of the
  // list.
  History().Undo(10);  // as many as there are
  EXPECT_EQ(History().UndoActionCount(), 0);
  EXPECT_EQ(History().RedoActionCount(), 3);
  // An undo with nothing to undo and a redo of zero steps both leave the lists alone.
  History().Undo(1);
  History().Redo(0);
  EXPECT_EQ(History().RedoActionCount(), 3);
  // Replay must leave no lock or replay state behind, or later changes would not be recorded.
  EXPECT_EQ(FSheet->LockCount(), 0);
  EXPECT_FALSE(History().IsReplaying());
  EXPECT_TRUE(History().CanAddCommand());
}

TEST_F(SpreadSheetHistory, NothingIsRecordedWhileReplaying)
{
  // Starts as true, so the check below fails if the callback does not run at all.
  bool couldAdd = true;
  auto command = Command(QStringLiteral("a"));
  // Acts like a change whose undo itself tries to record. The Begin and End pair has no effect
  // during the replay, and the "nested" command is freed.
  command->OnUndo = [&] {
    couldAdd = History().CanAddCommand();
    History().BeginAction<ThxSpreadSheetHistoryEditCellAction>();
    History().AddCommand(Command(QStringLiteral("nested")));
    History().EndAction();
  };
  {
    ThxSpreadSheetHistoryActionScope scope(History(), hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryAction>());
    History().AddCommand(std::move(command));
  }
  History().Undo();
  EXPECT_FALSE(couldAdd);
  // Only "a" is left, now held by the step in the redo list.
  EXPECT_EQ(FShared.Living, 1);
  EXPECT_EQ(History().UndoActionCount(), 0);
  EXPECT_EQ(History().RedoActionCount(), 1);
}

// The exception reaches the caller, but the step stays in the undo list and can be tried again.
// The replay state and the locks are released on the way out as well.
TEST_F(SpreadSheetHistory, AFailingUndoLeavesTheActionWhereItWas)
{
  auto command = Command(QStringLiteral("a"));
  command->OnUndo = [] { throw EhxException(QStringLiteral("cannot")); };
  {
    ThxSpreadSheetHistoryActionScope scope(History(), hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryAction>());
    History().AddCommand(std::move(command));
  }
  EXPECT_THROW(History().Undo(), EhxException);
  EXPECT_EQ(History().UndoActionCount(), 1);
  EXPECT_EQ(History().RedoActionCount(), 0);
  EXPECT_FALSE(History().IsReplaying());
  EXPECT_FALSE(History().Locked());
  EXPECT_EQ(FSheet->LockCount(), 0);
}

// "a" is recorded while the flag is false and "b" while it is true. Undoing "b" therefore gives
// true and undoing "a" gives false.
TEST_F(SpreadSheetHistory, UndoRestoresTheModifiedFlagOfItsTime)
{
  FSheet->SetModified(false);
  RecordAction({QStringLiteral("a")});
  FSheet->SetModified(true);  // what the change itself did
  RecordAction({QStringLiteral("b")});
  History().Undo();
  EXPECT_TRUE(FSheet->Modified());
  History().Undo();
  EXPECT_FALSE(FSheet->Modified());
  History().Redo();  // past the state of the file
  EXPECT_TRUE(FSheet->Modified());
}

// A save moves the unmodified state to a new place in the history. The flags remembered by older
// steps no longer count, so going back past the save has to give a modified workbook.
TEST_F(SpreadSheetHistory, UndoPastASaveLeavesTheWorkbookModified)
{
  FSheet->SetModified(false);
  RecordAction({QStringLiteral("a")});
  FSheet->SetModified(true);
  FSheet->SetModified(false);  // saved
  History().Undo();
  EXPECT_TRUE(FSheet->Modified());  // differs from the saved file
  History().Redo();
  History().AddCommand(Command(QStringLiteral("b"), 7));
  FSheet->SetModified(true);
  FSheet->SetModified(false);  // saved again
  History().AddCommand(Command(QStringLiteral("c"), 7));  // does not merge across the save
  FSheet->SetModified(true);
  // "a", "b" and "c" are separate steps, although "b" and "c" share key 7.
  EXPECT_EQ(History().UndoActionCount(), 3);
  // Removes "c" alone, which leads back to the content of the second save; the two further undos
  // move away from it.
  History().Undo();
  EXPECT_FALSE(FSheet->Modified());  // back at the saved state
  History().Undo();
  EXPECT_TRUE(FSheet->Modified());
  History().Undo();
  EXPECT_TRUE(FSheet->Modified());
}

TEST_F(SpreadSheetHistory, UndoActivatesTheActionsSheetAndSwapsItsSelection)
{
  // Removes the default sheet, so the workbook holds only views that can store a selection.
  FSheet->ClearAll();
  auto* first = static_cast<TSelectionView*>(FSheet->AddSheet(QStringLiteral("First"), &hxSpreadSheetCreateView<TSelectionView>));
  auto* second = static_cast<TSelectionView*>(FSheet->AddSheet(QStringLiteral("Second"), &hxSpreadSheetCreateView<TSelectionView>));
  FSheet->SetActiveSheet(second);
  second->Selection = QStringLiteral("B2");
  RecordAction({QStringLiteral("edit")});
  EXPECT_EQ(History().GetUndoAction(0)->View(), second);
  // The selection and the active sheet both move on after recording, so Undo has something to
  // bring back and something to keep for Redo.
  second->Selection = QStringLiteral("C3:D4");
  FSheet->SetActiveSheet(first);

  History().Undo();
  EXPECT_EQ(FSheet->ActiveSheet(), second);
  EXPECT_EQ(second->Selection, QStringLiteral("B2"));
  EXPECT_EQ(first->LoadCount, 0);
  History().Redo();
  EXPECT_EQ(second->Selection, QStringLiteral("C3:D4"));
  // One load for the undo and one for the redo.
  EXPECT_EQ(second->LoadCount, 2);
}

TEST_F(SpreadSheetHistory, AnEditingControllerHandlesUndoItself)
{
  auto* view = static_cast<TEditingView*>(FSheet->AddSheet(QStringLiteral("Edit"), &hxSpreadSheetCreateView<TEditingView>));
  // The view is added and made active before anything is recorded, because adding a sheet empties
  // the history.
  FSheet->SetActiveSheet(view);
  RecordAction({QStringLiteral("a")});
  view->Editor().Editing = true;
  // One recorded action plus the one the editing controller adds.
  EXPECT_EQ(History().UndoActionCount(), 2);
  // The controller takes this call, so "a" stays unlogged and is still there for the Undo after
  // editing ends.
  History().Undo();
  EXPECT_TRUE(FShared.Log.isEmpty());
  view->Editor().Editing = false;
  History().Undo();
  EXPECT_EQ(FShared.Log, QStringList{"undo a"});
}

TEST_F(SpreadSheetHistory, AddingASheetOrTheLastUnlockEmptiesTheHistory)
{
  RecordAction({QStringLiteral("a")});
  // Locks are counted. After two locks and one unlock the history still refuses commands but keeps
  // its steps; the unlock that brings the count to zero empties it.
  History().Lock();
  History().Lock();
  History().Unlock();
  EXPECT_EQ(History().UndoActionCount(), 1);
  EXPECT_FALSE(History().CanAddCommand());
  History().Unlock();
  EXPECT_EQ(History().UndoActionCount(), 0);
  History().Unlock();  // not locked: nothing

  RecordAction({QStringLiteral("b")});
  FSheet->AddSheet(QStringLiteral("New"));
  EXPECT_EQ(History().UndoActionCount(), 0);
  // Emptying the history also frees the commands of its steps.
  EXPECT_EQ(FShared.Living, 0);
  RecordAction({QStringLiteral("c")});
  // Switching the option off drops what was recorded, not just what would come later.
  FSheet->OptionsBehavior().SetHistory(false);
  EXPECT_EQ(History().UndoActionCount(), 0);
}
