/*
 * Checks how workbook changes are collected, announced and stored. The aggregator turns a burst of
 * changes into one delayed call, which the workbook uses to stamp its metadata after an edit.
 * Listeners are called from the last added to the first and may leave the list during a call.
 * Object lists pass the changes of their items on to the control. Most of the timing tests replace
 * the clock and call TimerTick by hand, so they do not have to wait.
 */
#include "spreadsheet/core/model/workbook/spreadsheet_changes.h"

#include "platform/core/steady_clock.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/workbook/spreadsheet_listeners.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/workbook/spreadsheet_persistent_objects.h"
#include "tests/test_support.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>

#include <gtest/gtest.h>

TEST(WorkbookChangeFlags, SheetsForwardTheWorkbookMask)
{
  EXPECT_EQ(hxSpreadSheetWorkbookChanges.Bits(), 0x00C9u);
  // Bit 0x0100 lies outside the mask 0x00C9, so a metadata change is not among the workbook
  // changes.
  EXPECT_EQ(ThxSpreadSheetChanges(sscMetadata).Bits(), 0x0100u);
}

TEST(WorkbookChangeAggregator, RunsOnceAfterTheWaitSinceTheLastChange)
{
  FakeClock clock(1000);
  // The fake clock is in force before the aggregator exists and stays so until the test ends.
  ScopedClock scope(clock);
  int runs = 0;
  ThxSpreadSheetChangeAggregator aggregator([&] { ++runs; }, 300);
  aggregator.Changed();
  clock.Advance(200);
  // This restarts the wait at 1200. The tick at 1499 is therefore 1 ms early, and the one at 1500
  // runs the action.
  aggregator.Changed();  // the burst goes on
  clock.Advance(299);
  aggregator.TimerTick();
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(aggregator.IsPending());
  clock.Advance(1);
  aggregator.TimerTick();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(aggregator.IsPending());
  // A tick with nothing pending does not run the action again.
  aggregator.TimerTick();
  EXPECT_EQ(runs, 1);
}

TEST(WorkbookChangeAggregator, FlushDropsAndForceProcessRunsThePendingStamp)
{
  FakeClock clock;
  ScopedClock scope(clock);
  int runs = 0;
  ThxSpreadSheetChangeAggregator aggregator([&] { ++runs; }, 300);
  aggregator.ForceProcess();  // nothing pending
  EXPECT_EQ(runs, 0);
  aggregator.Changed();
  // Flush forgets the change without running the action, so even a tick long after the wait does
  // nothing.
  aggregator.Flush();
  clock.Advance(1000);
  aggregator.TimerTick();
  EXPECT_EQ(runs, 0);
  aggregator.Changed();
  // No time has passed since Changed: ForceProcess runs the action without the wait and clears the
  // pending state.
  aggregator.ForceProcess();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(aggregator.IsPending());
}

TEST(WorkbookChangeAggregator, MetadataIsStampedAfterAnEditButNotAfterAPropertyEdit)
{
  FakeClock clock;
  ScopedClock scope(clock);
  auto S = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetOptionsMetadata& metadata = S->OptionsMetadata();

  metadata.SetLastModified(12345.0);  // the user's own edit of a property
  EXPECT_TRUE(S->Modified());
  // A stamp left pending here would later overwrite the date the user has just set.
  EXPECT_FALSE(S->UpdateMetadataHelper().IsPending());
  EXPECT_EQ(metadata.LastModified(), 12345.0);

  S->ActiveSheet()->AddChanges(sscModified);  // an ordinary edit
  ASSERT_TRUE(S->UpdateMetadataHelper().IsPending());
  clock.Advance(299);
  S->UpdateMetadataHelper().TimerTick();
  EXPECT_EQ(metadata.LastModified(), 12345.0);
  clock.Advance(1);
  S->UpdateMetadataHelper().TimerTick();
  // Milliseconds since 1970 become days, and 25569 is the day number of 1 January 1970 in this
  // count. The stamp holds real time, not the fake clock's, hence the tolerance of five seconds.
  const double nowUtc = 25569.0 + double(QDateTime::currentMSecsSinceEpoch()) / 86400000.0;
  EXPECT_NEAR(metadata.LastModified(), nowUtc, 5.0 / 86400.0);
  EXPECT_EQ(metadata.LastModifiedBy(), ThxSpreadSheetOptionsMetadata::UserDisplayName());
}

TEST(WorkbookChangeAggregator, RealTimerFiresOnTheEventLoop)
{
  int runs = 0;
  ThxSpreadSheetChangeAggregator aggregator([&] { ++runs; }, 20);
  aggregator.Changed();
  // No fake clock here: the timer needs a running event loop, so events are pumped until it fires
  // or two seconds have passed.
  const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + 2000;
  while (runs == 0 && QDateTime::currentMSecsSinceEpoch() < deadline) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(runs, 1);
}

// ---------------------------------------------------------------------------------------------

namespace {

// Implements two listener interfaces in one object and writes its name to a shared log, so that
// the order of calls can be compared for both kinds of notice.
class TOrderListener : public IhxSpreadSheetListener, public IhxSpreadSheetEditingListener {
public:
  TOrderListener(QStringList& ALog, const QString& AName) : FLog(ALog), FName(AName) {}
  void DataChanged(ThxCustomSpreadSheet*) override { FLog << FName; }
  void Edited(ThxSpreadSheetCustomView*) override { FLog << FName + QStringLiteral(":edited"); }
  void Editing(ThxSpreadSheetCustomView*) override {}
  void EditingValueChanged(ThxSpreadSheetCustomView*) override {}

private:
  QStringList& FLog;
  QString FName;
};

class TKeyListener : public IhxSpreadSheetKeyboardListener {
public:
  // The key is passed by reference, so setting it to 0 is seen by the caller of NotifyKeyDown.
  void KeyDown(ThxCustomSpreadSheet*, int& AKey, Qt::KeyboardModifiers) override { AKey = 0; }
};

}  // namespace

TEST(WorkbookListeners, LastAddedHearsFirstAndDuplicatesAreKeptOnce)
{
  QStringList log;
  TOrderListener a(log, "a"), b(log, "b");
  TKeyListener keys;
  ThxSpreadSheetListeners listeners;
  listeners.Add(&a);
  listeners.Add(&b);
  listeners.Add(&a);
  listeners.Add(&keys);
  // The second Add of a is ignored and does not move it: a stays the oldest and is still called
  // after b.
  EXPECT_EQ(listeners.Count(), 3);
  listeners.NotifyDataChanged(nullptr);
  EXPECT_EQ(log, (QStringList{"b", "a"}));
  log.clear();
  listeners.NotifyEdited(nullptr);
  EXPECT_EQ(log, (QStringList{"b:edited", "a:edited"}));
  int key = 'A';
  listeners.NotifyKeyDown(nullptr, key, Qt::NoModifier);
  EXPECT_EQ(key, 0);
  listeners.Remove(&b);
  log.clear();
  listeners.NotifyDataChanged(nullptr);
  EXPECT_EQ(log, QStringList{"a"});
}

TEST(WorkbookListeners, AListenerMayRemoveItselfWhileCalled)
{
  ThxSpreadSheetListeners listeners;
  class TSelfRemoving : public IhxSpreadSheetListener {
  public:
    explicit TSelfRemoving(ThxSpreadSheetListeners& AList) : FList(AList) {}
    // Removing itself changes the list in the middle of the notification; the other listener must
    // still get its one call.
    void DataChanged(ThxCustomSpreadSheet*) override { ++Calls, FList.Remove(this); }
    int Calls = 0;
    ThxSpreadSheetListeners& FList;
  } first(listeners), second(listeners);
  listeners.Add(&first);
  listeners.Add(&second);
  listeners.NotifyDataChanged(nullptr);
  EXPECT_EQ(first.Calls, 1);
  EXPECT_EQ(second.Calls, 1);
  EXPECT_EQ(listeners.Count(), 0);
}

// ---------------------------------------------------------------------------------------------

namespace {

class TCountingList : public ThxSpreadSheetObjectList {
public:
  using ThxSpreadSheetObjectList::ThxSpreadSheetObjectList;
  void Changed() override { ++ChangeCount; }
  int ChangeCount = 0;
};

}  // namespace

TEST(WorkbookObjectList, ItemsJoinAndLeaveTheirOwner)
{
  TCountingList list(nullptr);
  // The constructor enters the item in the list given as owner, so no separate Add is needed.
  auto* first = new ThxSpreadSheetObjectListItem(&list);
  auto* second = new ThxSpreadSheetObjectListItem(&list);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(second->Index(), 1);
  EXPECT_EQ(list.GetItem(2), nullptr);
  EXPECT_EQ(list.GetItem(-1), nullptr);

  ThxSpreadSheetObjectListItem outsider(nullptr);
  // An item that is not in the list is ignored and counts as no change.
  list.Remove(&outsider);
  EXPECT_EQ(list.ChangeCount, 0);
  list.Remove(second);  // the last item: a change
  EXPECT_EQ(list.ChangeCount, 1);
  EXPECT_EQ(list.Count(), 1);
  // Remove has taken the item out without destroying it, so the test deletes it itself.
  delete second;  // no longer listed: nothing more
  EXPECT_EQ(list.ChangeCount, 1);
  first->Changed();
  EXPECT_EQ(list.ChangeCount, 2);
  list.Delete(0);
  EXPECT_EQ(list.Count(), 0);
}

TEST(WorkbookObjectList, ChangesReachTheControl)
{
  auto S = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetObjectList list(S.get());
  new ThxSpreadSheetObjectListItem(&list);
  new ThxSpreadSheetObjectListItem(&list);
  // Items joining the list do not mark the workbook modified, but clearing it does.
  EXPECT_FALSE(S->Modified());
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(S->Modified());
}
