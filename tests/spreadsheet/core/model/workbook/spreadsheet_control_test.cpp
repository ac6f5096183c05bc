/*
 * Tests the workbook control through its public interface: batching of changes, handling of
 * sheets, and protection with passwords. Changes enter as flags through AddChanges on the control
 * or on a sheet, wait while an update is open, and are worked off at the outermost EndUpdate,
 * where calculation, events and listeners follow. The batching tests build the control with
 * NewTestSpreadSheet, whose formula controller counts calculations; the sheet and protection tests
 * need no counting and use plain Create. Where a dialog would ask the user, the test queues the
 * answer before the call that asks.
 */
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"

#include "spreadsheet/core/model/workbook/spreadsheet_dialog_services.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/protection/spreadsheet_workbook_protection.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "tests/spreadsheet/core/model/workbook_test_support.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

namespace {

// A sheet kind that is not a table view. It inherits the constructors so that
// hxSpreadSheetCreateView can build it, and serves to make ActiveSheetAsTable fail.
class TPlainSheet : public ThxSpreadSheetCustomView {
public:
  using ThxSpreadSheetCustomView::ThxSpreadSheetCustomView;
};

// Counts notifications. The control keeps a plain pointer to it, and a test declares it after the
// control, so it is destroyed first: RemoveListener has to run before the test's scope ends.
class TCountingListener : public IhxSpreadSheetListener, public IhxSpreadSheetListener2 {
public:
  void DataChanged(ThxCustomSpreadSheet*) override { ++DataChangedCount; }
  void ActiveSheetChanged(ThxCustomSpreadSheet*) override { ++ActiveSheetChangedCount; }
  void DefinedNamesChanged(ThxCustomSpreadSheet*) override {}
  int DataChangedCount = 0;
  int ActiveSheetChangedCount = 0;
};

// Lists the captions by sheet index, so one comparison checks number, order and names together.
QStringList Captions(const ThxCustomSpreadSheet& S)
{
  QStringList result;
  for (int i = 0; i < S.SheetCount(); ++i) result << S.Sheet(i)->Caption();
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Change batching

TEST(WorkbookControlChanges, TenEditsInOneUpdateCalculateAndNotifyOnce)
{
  auto S = NewTestSpreadSheet();
  TCountingListener listener;
  S->AddListener(&listener);
  int dataChanged = 0;
  S->OnDataChanged = [&](ThxCustomSpreadSheet*) { ++dataChanged; };
  ThxSpreadSheetCustomView* sheet = S->ActiveSheet();
  S->BeginUpdate();
  // The flags form a set: ten calls with the same two flags leave two pending, not twenty.
  for (int i = 0; i < 10; ++i) sheet->AddChanges({sscData, sscModified});
  EXPECT_EQ(S->Formulas().CalculateCount, 0);
  S->EndUpdate();
  EXPECT_EQ(S->Formulas().CalculateCount, 1);
  EXPECT_EQ(dataChanged, 1);
  EXPECT_EQ(listener.DataChangedCount, 1);
  EXPECT_TRUE(S->Modified());
  // The round takes out what it has handled; a flag left behind would be processed again at the
  // next EndUpdate.
  EXPECT_TRUE(S->Changes().Empty());
  S->RemoveListener(&listener);
}

TEST(WorkbookControlChanges, NestedUpdatesProcessAtTheOutermostEnd)
{
  auto S = NewTestSpreadSheet();
  S->BeginUpdate();
  S->BeginUpdate();
  S->AddChanges(sscData);
  // The lock count goes from 2 to 1 here, so the flag stays pending; only the step to 0 starts the
  // round.
  S->EndUpdate();
  EXPECT_EQ(S->Formulas().CalculateCount, 0);
  EXPECT_TRUE(S->Changes().Contains(sscData));
  S->EndUpdate();
  EXPECT_EQ(S->Formulas().CalculateCount, 1);
}

TEST(WorkbookControlChanges, AutomaticCalculationOffSkipsTheCalculation)
{
  auto S = NewTestSpreadSheet();
  S->OptionsBehavior().SetAutomaticCalculation(false);
  int dataChanged = 0;
  S->OnDataChanged = [&](ThxCustomSpreadSheet*) { ++dataChanged; };
  // No update is open, so the round runs inside this call. Turning calculation off drops just that
  // step: the event still fires.
  S->AddChanges(sscData);
  EXPECT_EQ(S->Formulas().CalculateCount, 0);
  EXPECT_EQ(dataChanged, 1);
}

TEST(WorkbookControlChanges, AnExceptionMidRoundLeavesTheRestForTheNextEndUpdate)
{
  auto S = NewTestSpreadSheet();
  // Captured by reference, so the same handler fails in the first round and passes in the second.
  bool fail = true;
  S->OnDataChanged = [&](ThxCustomSpreadSheet*) {
    if (fail) throw EhxException(QStringLiteral("handler failed"));
  };
  S->BeginUpdate();
  S->AddChanges({sscData, sscModified});
  EXPECT_THROW(S->EndUpdate(), EhxException);
  // Both the lock and the processing state must be undone while the exception unwinds. If either
  // stayed set, later updates would be taken for nested ones and never be processed.
  EXPECT_EQ(S->LockCount(), 0);
  EXPECT_FALSE(S->ProcessingChanges());
  // The data step was done; the layout it asked for and the modification are still pending.
  EXPECT_FALSE(S->Changes().Contains(sscData));
  // The test never added this flag; the data step did, before the handler threw.
  EXPECT_TRUE(S->Changes().Contains(sscLayout));
  EXPECT_TRUE(S->Changes().Contains(sscModified));
  EXPECT_FALSE(S->Modified());
  fail = false;
  // An empty update is enough to resume: EndUpdate looks at what is pending, not at what was added
  // since BeginUpdate.
  S->BeginUpdate();
  S->EndUpdate();
  EXPECT_TRUE(S->Changes().Empty());
  EXPECT_TRUE(S->Modified());
}

TEST(WorkbookControlChanges, CancelUpdateDropsTheControlsFlagsButNotTheSheets)
{
  auto S = NewTestSpreadSheet();
  ThxSpreadSheetCustomView* sheet = S->ActiveSheet();
  S->BeginUpdate();
  S->AddChanges(sscModified);
  S->CancelUpdate();
  EXPECT_FALSE(S->Modified());

  // The sheet has its own lock and its own pending flags. Its change has not reached the control
  // when CancelUpdate runs there, so the cancel cannot drop it.
  sheet->BeginUpdate();
  sheet->AddChanges(sscModified);
  S->BeginUpdate();
  S->CancelUpdate();
  EXPECT_FALSE(S->Modified());
  sheet->EndUpdate();  // forwarded at the sheet's next check
  EXPECT_TRUE(S->Modified());
}

TEST(WorkbookControlChanges, SheetChangesInsideItsUpdateReachTheControlOnce)
{
  auto S = NewTestSpreadSheet();
  int dataChanged = 0;
  S->OnDataChanged = [&](ThxCustomSpreadSheet*) { ++dataChanged; };
  ThxSpreadSheetCustomView* sheet = S->ActiveSheet();
  sheet->BeginUpdate();
  sheet->AddChanges(sscData);
  sheet->AddChanges(sscStyle);
  // A repeat of a flag already pending merges with it and causes no second round.
  sheet->AddChanges(sscData);
  EXPECT_EQ(dataChanged, 0);
  // The collected flags go to the control together. The control itself is not locked, so it
  // processes them at once, in one round.
  sheet->EndUpdate();
  EXPECT_EQ(dataChanged, 1);
  EXPECT_EQ(S->Formulas().CalculateCount, 1);
}

TEST(WorkbookControlChanges, CircularReferenceRaisesAndSkipsTheListeners)
{
  auto S = NewTestSpreadSheet();
  TCountingListener listener;
  S->AddListener(&listener);
  // The counting controller hands this message out once and clears it, which is why the second
  // edit below meets no circular reference.
  S->Formulas().NextCircularMessage = QStringLiteral("circular");
  EXPECT_THROW(S->AddChanges(sscData), EhxSpreadSheetCircularReferencesError);
  EXPECT_EQ(listener.DataChangedCount, 0);
  // Unlike a failing handler, which leaves the later steps pending, a circular reference leaves
  // nothing behind for the next round.
  EXPECT_TRUE(S->Changes().Empty());
  // Reported once: the next edit raises nothing.
  EXPECT_NO_THROW(S->AddChanges(sscData));
  EXPECT_EQ(listener.DataChangedCount, 1);
  S->RemoveListener(&listener);
}

TEST(WorkbookControlChanges, DeferredCircularReferenceIsAnnouncedOnceAfterwards)
{
  auto S = NewTestSpreadSheet();
  QStringList warnings;
  S->OnCircularReferencesWarning = [&](ThxCustomSpreadSheet*, const QString& AMessage) { warnings << AMessage; };
  // Between this call and its End counterpart a circular reference neither raises nor warns; the
  // message is kept until the deferral ends.
  S->BeginDeferCircularReferenceWarnings();
  S->Formulas().NextCircularMessage = QStringLiteral("circular");
  EXPECT_NO_THROW({
    S->BeginUpdate();
    S->AddChanges(sscData);
    S->EndUpdate();
  });
  EXPECT_TRUE(warnings.isEmpty());
  S->EndDeferCircularReferenceWarnings();
  EXPECT_EQ(warnings, QStringList{QStringLiteral("circular")});
  // A second, empty deferral shows that the message was dropped once announced: the count stays at
  // 1.
  S->BeginDeferCircularReferenceWarnings();
  S->EndDeferCircularReferenceWarnings();
  EXPECT_EQ(warnings.size(), 1);
}

// ---------------------------------------------------------------------------------------------
// Sheets

TEST(WorkbookControlSheets, NewControlHasSheet1Active)
{
  auto S = ThxCustomSpreadSheet::Create();
  ASSERT_EQ(S->SheetCount(), 1);
  EXPECT_EQ(S->Sheet(0)->Caption(), QStringLiteral("Sheet1"));
  EXPECT_EQ(S->ActiveSheetIndex(), 0);
  EXPECT_EQ(S->VisibleSheetCount(), 1);
  // The sheet every new control starts with does not count as a modification.
  EXPECT_FALSE(S->Modified());
  EXPECT_NE(S->ActiveSheetAsTable(), nullptr);
  EXPECT_EQ(S->Sheet(0)->SpreadSheet(), S.get());
  auto published = ThxCustomSpreadSheet::Create<ThxSpreadSheet>();
  EXPECT_EQ(published->SheetCount(), 1);
}

TEST(WorkbookControlSheets, AddSheetReusesCaptionsAndNumbersFreeOnes)
{
  auto S = ThxCustomSpreadSheet::Create();
  // An existing caption is matched without regard to case, and its sheet is returned instead of a
  // new one.
  EXPECT_EQ(S->AddSheet(QStringLiteral("sheet1")), S->Sheet(0));
  EXPECT_EQ(S->SheetCount(), 1);
  S->AddSheet();
  S->AddSheet();
  EXPECT_EQ(Captions(*S), (QStringList{"Sheet1", "Sheet2", "Sheet3"}));
  EXPECT_TRUE(S->Modified());
  // Sheet1 and Sheet3 remain, so the next automatic caption takes the lowest free number, 2, and
  // not 4.
  S->DeleteSheet(S->GetSheetByName(QStringLiteral("SHEET2")));
  EXPECT_EQ(S->AddSheet()->Caption(), QStringLiteral("Sheet2"));
}

TEST(WorkbookControlSheets, LongCaptionsAreCutWithANumberedSuffix)
{
  auto S = ThxCustomSpreadSheet::Create();
  // 40 characters against a limit of 31. The first sheet keeps 31 of them; the next ones would
  // collide, so they keep 30 and end in a digit, which again makes 31. The last case below also
  // has 40 characters, 3 + 37, and is cut to 3 + 28.
  const QString caption = QString(40, u'a');
  EXPECT_EQ(S->AddSheet(caption)->Caption(), QString(31, u'a'));
  EXPECT_EQ(S->AddSheet(caption)->Caption(), QString(30, u'a') + u'1');
  EXPECT_EQ(S->AddSheet(caption)->Caption(), QString(30, u'a') + u'2');
  // Forbidden characters become spaces when the caption is stored.
  EXPECT_EQ(S->AddSheet(QStringLiteral("a/b") + QString(37, u'c'))->Caption(), QStringLiteral("a b") + QString(28, u'c'));
}

TEST(WorkbookControlSheets, HidingTheActiveSheetSelectsThePreviousVisibleOne)
{
  auto S = ThxCustomSpreadSheet::Create();
  S->AddSheet();
  S->AddSheet();
  int activeChanged = 0;
  S->OnActiveSheetChanged = [&](ThxCustomSpreadSheet*) { ++activeChanged; };
  S->SetActiveSheetIndex(2);
  EXPECT_EQ(activeChanged, 1);
  S->SetActiveSheetIndex(2);  // the current value: no event
  // Null is ignored: it does not clear the active sheet, and no event fires.
  S->SetActiveSheet(nullptr);
  EXPECT_EQ(activeChanged, 1);
  EXPECT_EQ(S->ActiveSheetIndex(), 2);

  // Sheet 2 is active and gets hidden, so the search goes backwards first and finds sheet 1.
  S->Sheet(2)->SetVisible(false);
  EXPECT_EQ(S->ActiveSheet(), S->Sheet(1));
  EXPECT_EQ(S->VisibleSheetCount(), 2);
  S->Sheet(2)->SetVisible(true);
  S->SetActiveSheetIndex(0);
  S->Sheet(0)->SetVisible(false);  // none before it: the first visible one
  EXPECT_EQ(S->ActiveSheet(), S->Sheet(1));
  S->Sheet(1)->SetVisible(false);
  S->Sheet(2)->SetVisible(false);
  // With no visible sheet left there is no active one either, so callers must expect null and
  // index -1 even though the workbook still has three sheets.
  EXPECT_EQ(S->ActiveSheet(), nullptr);
  EXPECT_EQ(S->ActiveSheetIndex(), -1);
  EXPECT_EQ(S->VisibleSheetCount(), 0);
  // With nothing active, the sheet that becomes visible is activated.
  S->Sheet(1)->SetVisible(true);
  EXPECT_EQ(S->ActiveSheet(), S->Sheet(1));
}

TEST(WorkbookControlSheets, RenamingIsCheckedCaseInsensitively)
{
  auto S = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetCustomView* sheet2 = S->AddSheet();
  // AddSheet has marked the workbook modified; without this reset the check further down could not
  // tell whether a rename did.
  S->ClearModified();
  // Another sheet owns this caption once case is ignored, so the rename is aborted and the old
  // caption stays.
  EXPECT_THROW(sheet2->SetCaption(QStringLiteral("SHEET1")), EhxAbort);
  EXPECT_EQ(sheet2->Caption(), QStringLiteral("Sheet2"));
  // The sheet's own caption in other letters is no conflict but no change either: the old spelling
  // stays and nothing is marked modified.
  sheet2->SetCaption(QStringLiteral("sheet2"));
  EXPECT_EQ(sheet2->Caption(), QStringLiteral("Sheet2"));
  EXPECT_FALSE(S->Modified());
  sheet2->SetCaption(QStringLiteral("My sheet"));
  EXPECT_EQ(sheet2->Caption(), QStringLiteral("My sheet"));
  EXPECT_TRUE(sheet2->IsCaptionMustBeEscaped());
  EXPECT_TRUE(S->Modified());
}

TEST(WorkbookControlSheets, InsertMoveAndDeleteKeepTheActiveSheet)
{
  auto S = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetCustomView* sheet2 = S->AddSheet();
  // An inserted sheet becomes the active one, in contrast to AddSheet, which left the first sheet
  // active.
  ThxSpreadSheetCustomView* first = S->InsertSheet(0, QStringLiteral("First"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Captions(*S), (QStringList{"First", "Sheet1", "Sheet2"}));
  EXPECT_EQ(S->ActiveSheet(), first);
  EXPECT_EQ(S->InsertSheet(2, QStringLiteral("first")), first);  // existing: unmoved
  EXPECT_EQ(first->Index(), 0);

  S->SetActiveSheet(sheet2);
  // First goes from index 0 to 2, which shifts the active Sheet2 from 2 to 1. The control has to
  // follow the sheet and not its index, or another sheet would become active. The deletion below
  // shifts it once more, from 1 to 0.
  first->SetIndex(2);  // moved across the active sheet
  EXPECT_EQ(Captions(*S), (QStringList{"Sheet1", "Sheet2", "First"}));
  EXPECT_EQ(S->ActiveSheet(), sheet2);
  S->DeleteSheet(S->Sheet(0));  // a sheet before the active one
  EXPECT_EQ(S->ActiveSheet(), sheet2);

  int activeChanged = 0;
  S->OnActiveSheetChanged = [&](ThxCustomSpreadSheet*) { ++activeChanged; };
  S->DeleteSheet(sheet2);  // the active one: the next sheet takes its place
  EXPECT_EQ(S->ActiveSheet(), first);
  EXPECT_EQ(activeChanged, 1);
}

TEST(WorkbookControlSheets, ProtectedStructureRefusesInsertSheet)
{
  auto S = ThxCustomSpreadSheet::Create();
  // Sets the same state that OptionsProtection reports. Changing the structure is not allowed by
  // default once protection is on.
  S->OptionsBehavior().SetProtected(true);
  EXPECT_TRUE(S->OptionsProtection().Protected());
  EXPECT_FALSE(S->OptionsProtection().AllowChangeStructure());
  // The refusal is a null result, not an exception, so callers have to check what they get.
  EXPECT_EQ(S->InsertSheet(), nullptr);
  EXPECT_EQ(S->SheetCount(), 1);
}

TEST(WorkbookControlSheets, ActiveSheetAsTableRejectsOtherSheetKinds)
{
  auto S = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetCustomView* plain = S->AddSheet(QStringLiteral("Plain"), &hxSpreadSheetCreateView<TPlainSheet>);
  S->SetActiveSheet(plain);
  // A sheet of the wrong kind raises; null is the answer for a workbook without an active sheet,
  // as after ClearAll below.
  EXPECT_THROW(S->ActiveSheetAsTable(), EhxConvertError);
  // Leaves no sheet at all, whereas CreateNew puts a fresh Sheet1 in place.
  S->ClearAll();
  EXPECT_EQ(S->SheetCount(), 0);
  EXPECT_EQ(S->ActiveSheetAsTable(), nullptr);
}

TEST(WorkbookControlSheets, SheetLinksBecomeInvalidWhenTheSheetGoes)
{
  auto S = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetCustomView* sheet = S->AddSheet();
  // The reference keeps the link alive after its sheet is deleted. From then on the link yields a
  // marker to be tested with IsInvalid, not the old pointer.
  const Ref<IhxSpreadSheetObjectLink> link(sheet->ReferenceLinkHost());
  EXPECT_EQ(link->GetObject(), sheet);
  S->DeleteSheet(sheet);
  EXPECT_TRUE(ThxSpreadSheetInvalidObject::IsInvalid(link->GetObject()));
}

TEST(WorkbookControlSheets, CreateNewGivesAFreshUnmodifiedWorkbook)
{
  auto S = ThxCustomSpreadSheet::Create();
  S->AddSheet();
  S->OptionsMetadata().SetTitle(QStringLiteral("Old"));
  S->CreateNew();
  EXPECT_EQ(Captions(*S), QStringList{"Sheet1"});
  EXPECT_EQ(S->ActiveSheetIndex(), 0);
  EXPECT_FALSE(S->Modified());
  EXPECT_TRUE(S->OptionsMetadata().Title().isEmpty());
  // The old title is gone, yet the metadata is not blank: a new workbook comes with some of its
  // own.
  EXPECT_TRUE(S->OptionsMetadata().HasData());
}

// ---------------------------------------------------------------------------------------------
// Protection and password

namespace {

// Protection data that accepts one fixed password. It deletes itself when the last reference goes,
// so it must be created with new.
class TTestProtectionInfo : public IhxSpreadSheetProtectionInfo {
public:
  explicit TTestProtectionInfo(const QString& APassword) : FPassword(APassword) {}
  void AddRef() noexcept override { ++FRefCount; }
  void Release() noexcept override
  {
    if (--FRefCount == 0) delete this;
  }
  bool CheckPassword(const QString& APassword) override { return APassword == FPassword; }

private:
  QString FPassword;
  // Starts at zero, so an owner must call AddRef before Release: 0 to 1 and back to 0 deletes the
  // object.
  int FRefCount = 0;
};

}  // namespace

TEST(WorkbookControlProtection, UnprotectAsksForThePassword)
{
  // Never handed to the control: it answers the control's dialogs just by being alive, so it has
  // to exist before the first call that asks.
  ThxSpreadSheetScriptedDialogs dialogs;
  auto S = ThxCustomSpreadSheet::Create();
  S->OptionsProtection().SetProtectionInfo(Ref<IhxSpreadSheetProtectionInfo>(new TTestProtectionInfo("secret")));
  S->OptionsProtection().SetProtected(true);

  // Cancelling is not an error: Unprotect returns quietly and the protection stays. A wrong
  // password, in contrast, raises.
  dialogs.QueueCancel();
  EXPECT_NO_THROW(S->Unprotect());
  EXPECT_TRUE(S->OptionsProtection().Protected());

  dialogs.QueuePassword(QStringLiteral("wrong"));
  EXPECT_THROW(S->Unprotect(), EhxSpreadSheetInvalidPasswordError);
  EXPECT_TRUE(S->OptionsProtection().Protected());

  dialogs.QueuePassword(QStringLiteral("secret"));
  S->Unprotect();
  EXPECT_FALSE(S->OptionsProtection().Protected());
  // Success also drops the protection info, so the old password does not carry over to a later
  // protection.
  EXPECT_FALSE(S->OptionsProtection().ProtectionInfo());
  EXPECT_EQ(dialogs.Requests().size(), 3u);
}

TEST(WorkbookControlProtection, ProtectShowsTheDialogOnlyWhenUnprotected)
{
  ThxSpreadSheetScriptedDialogs dialogs;
  auto S = ThxCustomSpreadSheet::Create();
  // Plays the part of the dialog: the control only asks, and it is the dialog that switches the
  // protection on.
  dialogs.OnProtectWorkbook = [](ThxCustomSpreadSheet* ASpreadSheet) { ASpreadSheet->OptionsProtection().SetProtected(true); };
  S->ClearModified();
  S->Protect();
  EXPECT_TRUE(S->OptionsProtection().Protected());
  EXPECT_TRUE(S->Modified());
  // Already protected, so no dialog is requested; the request list still has one entry.
  S->Protect();
  EXPECT_EQ(dialogs.Requests(), std::vector<QString>{QStringLiteral("ProtectWorkbook")});
  // Without a password, Unprotect needs no dialog.
  S->Unprotect();
  EXPECT_FALSE(S->OptionsProtection().Protected());
}

TEST(WorkbookControlProtection, PasswordIsForgottenByClearAllAndCreateNew)
{
  auto S = ThxCustomSpreadSheet::Create();
  S->SetPassword(QStringLiteral("open sesame"));
  S->ClearAll();
  EXPECT_TRUE(S->Password().isEmpty());
  // ClearAll has emptied the password, so it is set anew; otherwise the check after CreateNew
  // would hold trivially.
  S->SetPassword(QStringLiteral("open sesame"));
  S->CreateNew();
  EXPECT_TRUE(S->Password().isEmpty());
}

TEST(WorkbookControlProtection, GetPasswordUsesTheEventElseTheDialog)
{
  ThxSpreadSheetScriptedDialogs dialogs;
  auto S = ThxCustomSpreadSheet::Create();
  // Starts non-empty to show that the parameter is overwritten by an answer and emptied by a
  // cancel.
  QString password = QStringLiteral("stale");
  dialogs.QueuePassword(QStringLiteral("typed"));
  EXPECT_TRUE(S->DoGetPassword(password));
  EXPECT_EQ(password, QStringLiteral("typed"));
  // Nothing is queued any more, which the scripted dialogs treat as a cancel.
  EXPECT_FALSE(S->DoGetPassword(password));  // cancelled
  EXPECT_TRUE(password.isEmpty());
  S->OnGetPassword = [](ThxCustomSpreadSheet*, QString& APassword) {
    APassword = QStringLiteral("from event");
    return true;
  };
  EXPECT_TRUE(S->DoGetPassword(password));
  EXPECT_EQ(password, QStringLiteral("from event"));
  // The typed and the cancelled request; with a handler set, the third call did not reach the
  // dialog.
  EXPECT_EQ(dialogs.Requests().size(), 2u);
}
