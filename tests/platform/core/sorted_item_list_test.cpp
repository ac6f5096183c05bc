/*
 * Tests a list that owns items sorted by a unique integer index: lookups, range walks, deletions
 * and shifts of whole tails. Indexes reads a list back in iteration order, so most checks compare
 * its result with a plain vector. Shifting after a deletion needs the band emptied first, because
 * a shift that would run into earlier items throws. The later tests compare random edits with a
 * std::set and put a time limit on work with a million items.
 */
#include "platform/core/sorted_item_list.h"

#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <random>
#include <set>
#include <vector>

namespace {

// Has no ShiftIndex, unlike Column, so the list is tested with both kinds of item.
struct Row {
  explicit Row(int index) : FIndex(index) {}
  int Index() const { return FIndex; }
  void SetIndex(int index) { FIndex = index; }
  int FIndex;
};

// An item that moves something of its own along with its index.
struct Column {
  explicit Column(int index) : FIndex(index) {}
  int Index() const { return FIndex; }
  void SetIndex(int index) { FIndex = index; }
  // Counts its calls, so a test can tell that an item was moved once, or not at all.
  void ShiftIndex(int delta) { FIndex += delta; FCellColumn += delta; ++FShifts; }
  int FIndex;
  // Reads FIndex, which therefore has to stay declared before it: members are initialised in
  // declaration order.
  int FCellColumn = FIndex;
  int FShifts = 0;
};

template <class T>
std::vector<int> Indexes(const hxSortedItemList<T>& list)
{
  std::vector<int> r;
  for (const T& item : list) r.push_back(item.Index());
  return r;
}

// The indexes may come in any order, but one that is already present makes Insert throw.
hxSortedItemList<Row>& Fill(hxSortedItemList<Row>& list, std::initializer_list<int> indexes)
{
  for (int i : indexes) list.Insert(std::make_unique<Row>(i));
  return list;
}

TEST(SortedItemList, LookupsAndInsertionOrder)
{
  hxSortedItemList<Row> list;
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(list.FindAtOrAfter(0), nullptr);
  Fill(list, {10, 2, 7, 1048575, 0});
  EXPECT_EQ(Indexes(list), (std::vector<int>{0, 2, 7, 10, 1048575}));
  // A refused duplicate must leave the list unchanged, hence the count of 5 afterwards.
  EXPECT_THROW(list.Insert(std::make_unique<Row>(7)), EhxException);
  EXPECT_EQ(list.Count(), 5);

  EXPECT_EQ(list.Find(7)->Index(), 7);
  EXPECT_EQ(list.Find(8), nullptr);
  EXPECT_EQ(list.FindAtOrAfter(3)->Index(), 7);
  EXPECT_EQ(list.FindAtOrAfter(7)->Index(), 7);
  EXPECT_EQ(list.FindAtOrAfter(1048576), nullptr);
  // Index 6 lies between 2 and 7: searching backward gives 2, where searching forward would give
  // 7.
  EXPECT_EQ(list.FindAtOrBefore(6)->Index(), 2);
  EXPECT_EQ(list.FindAtOrBefore(-1), nullptr);
  EXPECT_EQ(list.Next(*list.Find(7))->Index(), 10);
  EXPECT_EQ(list.Prev(*list.Find(7))->Index(), 2);
  EXPECT_EQ(list.Next(*list.Last()), nullptr);
  EXPECT_EQ(list.Prev(*list.First()), nullptr);

  // Counts factory calls: index 2 exists, so its factory is not run, while 3 is missing and is
  // made once.
  int made = 0;
  Row& existing = list.GetOrCreate(2, [&] { ++made; return std::make_unique<Row>(2); });
  Row& created = list.GetOrCreate(3, [&] { ++made; return std::make_unique<Row>(3); });
  EXPECT_EQ(made, 1);
  EXPECT_EQ(existing.Index(), 2);
  EXPECT_EQ(&created, list.Find(3));

  // Ownership passes to the caller here, so the row lives on outside the list and a second Extract
  // finds nothing.
  std::unique_ptr<Row> taken = list.Extract(10);
  ASSERT_TRUE(taken);
  EXPECT_EQ(list.Extract(10), nullptr);
  EXPECT_TRUE(list.Delete(0));
  EXPECT_FALSE(list.Delete(0));
  EXPECT_EQ(Indexes(list), (std::vector<int>{2, 3, 7, 1048575}));
}

TEST(SortedItemList, RangesForwardAndBackward)
{
  hxSortedItemList<Row> list;
  Fill(list, {1, 3, 5, 7, 9});
  std::vector<int> seen;
  // Both ends belong to the range: 2 to 7 visits 3, 5 and 7.
  list.ForEachInRange(2, 7, [&](Row& r) { seen.push_back(r.Index()); });
  EXPECT_EQ(seen, (std::vector<int>{3, 5, 7}));
  seen.clear();
  // The largest int serves as an open end, so the range code must not step past it. The final
  // false walks from high to low.
  list.ForEachInRange(0, std::numeric_limits<int>::max(), [&](Row& r) { seen.push_back(r.Index()); }, false);
  EXPECT_EQ(seen, (std::vector<int>{9, 7, 5, 3, 1}));
  seen.clear();
  // A callback that returns bool ends the walk with false, after the item it was given: 5 is still
  // seen, 7 is not.
  list.ForEachInRange(0, 100, [&](Row& r) { seen.push_back(r.Index()); return r.Index() < 5; });
  EXPECT_EQ(seen, (std::vector<int>{1, 3, 5}));
  seen.clear();
  list.ForEachInRange(6, 5, [&](Row& r) { seen.push_back(r.Index()); });
  EXPECT_TRUE(seen.empty());

  list.DeleteRange(3, 7);
  EXPECT_EQ(Indexes(list), (std::vector<int>{1, 9}));
  list.DeleteRange(0, std::numeric_limits<int>::max());
  EXPECT_TRUE(list.Empty());
}

TEST(SortedItemList, ShiftsForInsertedAndDeletedBands)
{
  hxSortedItemList<Row> list;
  Fill(list, {0, 4, 5, 9});
  // Insert two rows before row 4.
  list.ShiftIndexes(4, 2);
  EXPECT_EQ(Indexes(list), (std::vector<int>{0, 6, 7, 11}));
  EXPECT_EQ(list.Find(6)->Index(), 6);
  EXPECT_EQ(list.Find(4), nullptr);
  // Delete rows 1..7: the band goes first, then the rest moves up.
  list.DeleteRange(1, 7);
  // Seven rows went, so the rest moves by -7: the item at 11 lands on 4.
  list.ShiftIndexes(8, -7);
  EXPECT_EQ(Indexes(list), (std::vector<int>{0, 4}));
  // Moving items onto or before earlier ones is refused and changes nothing.
  EXPECT_THROW(list.ShiftIndexes(4, -4), EhxException);
  EXPECT_EQ(Indexes(list), (std::vector<int>{0, 4}));
  // The furthest move allowed: 4 becomes 1, just behind the item at 0.
  list.ShiftIndexes(4, -3);
  list.ShiftIndexes(100, 5);  // nothing at or after 100
  list.ShiftIndexes(0, 0);
  EXPECT_EQ(Indexes(list), (std::vector<int>{0, 1}));

  hxSortedItemList<Column> columns;
  for (int i : {1, 2, 3}) columns.Insert(std::make_unique<Column>(i));
  // Item 2 takes the old index of item 3, which is no clash because both move together.
  columns.ShiftIndexes(2, 1);
  EXPECT_EQ(Indexes(columns), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(columns.Find(1)->FShifts, 0);
  EXPECT_EQ(columns.Find(3)->FCellColumn, 3);
  EXPECT_EQ(columns.Find(4)->FShifts, 1);
}

// Records the index inside the hook, so the row must already carry it when ItemAdded is called.
struct Announcing : hxSortedItemList<Row> {
  std::vector<int> FAdded;
  void ItemAdded(Row& row) override { FAdded.push_back(row.Index()); }
};

TEST(SortedItemList, AddedItemsAreAnnounced)
{
  Announcing list;
  list.Insert(std::make_unique<Row>(5));
  list.GetOrCreate(5, [] { return std::make_unique<Row>(5); });
  list.GetOrCreate(1, [] { return std::make_unique<Row>(1); });
  // In order of arrival, not sorted. The GetOrCreate that found 5 announced nothing.
  EXPECT_EQ(list.FAdded, (std::vector<int>{5, 1}));
}

// Items in descending order go in before the first one, and any mix of insertions and removals at
// the front, the back and in between keeps the list sorted (compared with a std::set).
TEST(SortedItemList, ItemsInAnyOrderStaySorted)
{
  hxSortedItemList<Row> list;
  // Multiples of 3 leave gaps, so that index i * 3 + 1 below is sure to be missing.
  for (int i = 20000; i >= 1; --i) list.Insert(std::make_unique<Row>(i * 3));
  ASSERT_EQ(list.Count(), 20000);
  for (int i = 1; i <= 20000; i += 97) {
    ASSERT_EQ(list.Find(i * 3)->Index(), i * 3);
    // ItemAt counts positions from 0, not indexes: for i = 98, position 97 holds index 294.
    ASSERT_EQ(list.ItemAt(i - 1)->Index(), i * 3);
    ASSERT_EQ(list.Find(i * 3 + 1), nullptr);
  }
  EXPECT_EQ(list.First()->Index(), 3);
  EXPECT_EQ(list.Last()->Index(), 60000);
  // The front emptied item by item, then filled again from before.
  for (int i = 1; i <= 20000; ++i) ASSERT_TRUE(list.Delete(i * 3));
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(list.First(), nullptr);
  Fill(list, {5, 4, 3});
  EXPECT_EQ(Indexes(list), (std::vector<int>{3, 4, 5}));
  list.Clear();

  std::set<int> model;
  // A fixed seed repeats the same sequence of steps, so a failure can be reproduced.
  std::mt19937 random(11);
  for (int step = 0; step < 20000; ++step) {
    // Values 0 to 5 insert and 6 to 8 delete; 9 deletes a range, but just on steps divisible by 7,
    // so that the list is not emptied too often.
    const int kind = int(random() % 10);
    const int index = int(random() % 400);
    if (kind < 6) {
      // The set decides what to expect: if it already had the index, the list must throw.
      if (model.insert(index).second)
        list.Insert(std::make_unique<Row>(index));
      else
        ASSERT_THROW(list.Insert(std::make_unique<Row>(index)), EhxException);
    } else if (kind < 9) {
      ASSERT_EQ(list.Delete(index), model.erase(index) == 1);
    } else if (step % 7 == 0) {
      const int last = index + int(random() % 40);
      list.DeleteRange(index, last);
      // upper_bound keeps last inside the erased part, matching the inclusive DeleteRange.
      model.erase(model.lower_bound(index), model.upper_bound(last));
    }
    // A full comparison is slow, so it runs every 500 steps, or at once when the sizes differ.
    if (step % 500 == 0 || list.Count() != int(model.size())) {
      ASSERT_EQ(Indexes(list), std::vector<int>(model.begin(), model.end())) << step;
      for (int probe = 0; probe < 400; probe += 13) {
        const auto at = model.lower_bound(probe);
        Row* found = list.FindAtOrAfter(probe);
        // -1 can stand for "none" because no index in this test is negative.
        ASSERT_EQ(found ? found->Index() : -1, at == model.end() ? -1 : *at) << step;
      }
    }
  }
  list.ShiftIndexes(0, 1000);
  std::vector<int> shifted;
  for (const int i : model) shifted.push_back(i + 1000);
  EXPECT_EQ(Indexes(list), shifted);
}

// A million rows: filled in order, probed at random, shifted as a whole, deleted from the front.
TEST(SortedItemList, MillionItems)
{
  const auto start = std::chrono::steady_clock::now();
  hxSortedItemList<Row> list;
  const int n = 1048576;
  for (int i = 0; i < n; ++i) list.Insert(std::make_unique<Row>(i * 2));
  std::mt19937 random(7);
  for (int k = 0; k < 200000; ++k) {
    const int probe = int(random() % (2u * n));
    Row* found = list.FindAtOrAfter(probe);
    ASSERT_NE(found, nullptr);
    // The list holds even indexes, so an odd probe rounds up: 7 finds 8, while 8 finds itself.
    ASSERT_EQ(found->Index(), probe + (probe & 1));
  }
  // Walking neighbours one by one.
  int count = 0;
  for (Row* r = list.First(); r; r = list.Next(*r)) ++count;
  EXPECT_EQ(count, n);
  for (int k = 0; k < 1000; ++k) {
    // Odd numbers fall into the gaps between the even indexes. One may be drawn twice, which
    // GetOrCreate accepts and Insert would not.
    const int odd = int(random() % (2u * n)) | 1;
    list.GetOrCreate(odd, [&] { return std::make_unique<Row>(odd); });
  }
  list.ShiftIndexes(0, 1);
  EXPECT_EQ(list.First()->Index(), 1);
  list.DeleteRange(0, n);
  // The row first stored at n moved to n + 1 with the shift, just beyond the deleted range, so it
  // is now the first.
  EXPECT_EQ(list.FindAtOrAfter(0)->Index(), n + 1);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A generous bound: it catches quadratic behaviour, not a slow or busy machine.
  EXPECT_LT(seconds, 120.0);
}

}  // namespace
