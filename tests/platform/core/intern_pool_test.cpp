#include "platform/core/intern_pool.h"

#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

int GLiveItems = 0;

// A pooled text with a colour; names compare without regard to ASCII case, like font names.
class TextItem : public hxPooledItem {
public:
  TextItem(QString name, int color, std::uint32_t forcedKey = 0) : FName(std::move(name)), FColor(color), FForcedKey(forcedKey)
  {
    ++GLiveItems;
  }
  ~TextItem() override { --GLiveItems; }

  QString FName;
  int FColor;
  std::uint32_t FForcedKey;  // lets a test put items into one bucket
  mutable int FKeyCalculations = 0;

protected:
  std::uint32_t CalculateKey() const override
  {
    ++FKeyCalculations;
    if (FForcedKey) return FForcedKey;
    return hxKeyBuilder().AddString(FName.toUpper()).AddInt(FColor, 4).Key();
  }
  bool IsEqual(const hxPooledItem& other) const override
  {
    const auto& o = static_cast<const TextItem&>(other);
    return FColor == o.FColor && FName.compare(o.FName, Qt::CaseInsensitive) == 0;
  }
};

class CountingPool : public hxInternPool {
public:
  std::vector<QString> FReleased;

protected:
  void ItemReleased(hxPooledItem& item) override
  {
    FReleased.push_back(static_cast<TextItem&>(item).FName);
    EXPECT_EQ(item.Pool(), nullptr);
  }
};

TEST(InternPool, HashLittleKnownValues)
{
  EXPECT_EQ(hxHashLittle("", 0, 0), 0xdeadbeefu);
  EXPECT_EQ(hxHashLittle("", 0, 0xdeadbeef), 0xbd5b7ddeu);
  const char* text = "Four score and seven years ago";
  EXPECT_EQ(hxHashLittle(text, std::strlen(text), 0), 0x17770551u);
  EXPECT_EQ(hxHashLittle(text, std::strlen(text), 1), 0xcd628161u);
}

TEST(InternPool, EqualItemsAreSharedAndFreedAtZero)
{
  GLiveItems = 0;
  {
    CountingPool pool;
    Ref<TextItem> a = pool.Add(std::make_unique<TextItem>(QStringLiteral("Arial"), 255));
    Ref<TextItem> b = pool.Add(std::make_unique<TextItem>(QStringLiteral("ARIAL"), 255));
    Ref<TextItem> c = pool.Add(std::make_unique<TextItem>(QStringLiteral("Arial"), 0));
    EXPECT_EQ(a, b);  // the second offer was freed
    EXPECT_NE(a, c);
    EXPECT_EQ(GLiveItems, 2);
    EXPECT_EQ(pool.ItemCount(), 2);
    EXPECT_EQ(pool.Count(), 3);  // the sum of the reference counts
    EXPECT_EQ(a->RefCount(), 2);
    EXPECT_EQ(a->FKeyCalculations, 1);
    EXPECT_EQ(a->Pool(), &pool);

    b = nullptr;
    EXPECT_EQ(pool.Count(), 2);
    EXPECT_TRUE(pool.FReleased.empty());
    a = nullptr;  // last reference: leaves the pool and is freed
    EXPECT_EQ(pool.FReleased, std::vector<QString>{QStringLiteral("Arial")});
    EXPECT_EQ(GLiveItems, 1);
    EXPECT_EQ(pool.ItemCount(), 1);
    EXPECT_EQ(pool.Count(), 1);

    // A referenced offer that loses stays with its holder and is not pooled.
    Ref<TextItem> own(new TextItem(QStringLiteral("arial"), 0));
    Ref<TextItem> interned = pool.Add(own);
    EXPECT_EQ(interned, c);
    EXPECT_EQ(own->Pool(), nullptr);
    own = nullptr;  // frees itself, the pool hears nothing
    EXPECT_EQ(pool.FReleased.size(), 1u);
    EXPECT_EQ(GLiveItems, 1);

    // Adding an unreferenced item that nobody takes leaves it in the pool until Clear.
    pool.AddItem(new TextItem(QStringLiteral("Loose"), 1));
    EXPECT_EQ(pool.ItemCount(), 2);
    EXPECT_EQ(pool.Count(), 2);  // c is held twice (c and interned), the loose item not at all
  }
  EXPECT_EQ(GLiveItems, 0);
}

TEST(InternPool, FindProbesWithAStackCandidate)
{
  CountingPool pool;
  Ref<TextItem> a = pool.Add(std::make_unique<TextItem>(QStringLiteral("Calibri"), 7));
  const TextItem probe(QStringLiteral("calibri"), 7);
  EXPECT_EQ(pool.Find(probe), a.Get());
  EXPECT_EQ(pool.Find(TextItem(QStringLiteral("Calibri"), 8)), nullptr);
  EXPECT_EQ(probe.RefCount(), 0);
  EXPECT_EQ(probe.Pool(), nullptr);
}

TEST(InternPool, SameBucketAndSameKeyItemsStayApart)
{
  CountingPool pool;
  // Keys 5, 65540 and 131075 share bucket 5 of a full table; two items share key 65540 but differ.
  Ref<TextItem> k3 = pool.Add(std::make_unique<TextItem>(QStringLiteral("c"), 0, 131075));
  Ref<TextItem> k1 = pool.Add(std::make_unique<TextItem>(QStringLiteral("a"), 0, 5));
  Ref<TextItem> k2 = pool.Add(std::make_unique<TextItem>(QStringLiteral("b"), 0, 65540));
  Ref<TextItem> k2b = pool.Add(std::make_unique<TextItem>(QStringLiteral("B2"), 0, 65540));
  Ref<TextItem> k2again = pool.Add(std::make_unique<TextItem>(QStringLiteral("B"), 0, 65540));
  EXPECT_EQ(pool.ItemCount(), 4);
  EXPECT_EQ(k2again, k2);
  std::vector<std::uint32_t> keys;
  pool.ForEach([&](hxPooledItem& item) { keys.push_back(item.Key()); });
  EXPECT_EQ(keys, (std::vector<std::uint32_t>{5, 65540, 65540, 131075}));  // ordered within the bucket
  k2 = nullptr;
  k2again = nullptr;  // unlinks from the middle of the bucket
  EXPECT_EQ(pool.Find(TextItem(QStringLiteral("b2"), 0, 65540)), k2b.Get());
  EXPECT_EQ(pool.Find(TextItem(QStringLiteral("c"), 0, 131075)), k3.Get());
  EXPECT_EQ(pool.Find(TextItem(QStringLiteral("b"), 0, 65540)), nullptr);
  EXPECT_EQ(pool.ItemCount(), 3);
}

TEST(InternPool, ClearDetachesLiveItemsWhichThenFreeThemselves)
{
  GLiveItems = 0;
  Ref<TextItem> survivor;
  {
    auto pool = std::make_unique<CountingPool>();
    survivor = pool->Add(std::make_unique<TextItem>(QStringLiteral("kept"), 1));
    Ref<TextItem> other = pool->Add(std::make_unique<TextItem>(QStringLiteral("other"), 2));
    pool->AddItem(new TextItem(QStringLiteral("unreferenced"), 3));
    EXPECT_EQ(GLiveItems, 3);
    pool->Clear();
    EXPECT_EQ(GLiveItems, 2);  // the unreferenced one went at once
    EXPECT_EQ(pool->ItemCount(), 0);
    EXPECT_EQ(pool->Count(), 0);
    EXPECT_EQ(survivor->Pool(), nullptr);
    other = nullptr;  // detached: freed without telling the pool
    EXPECT_TRUE(pool->FReleased.empty());
    EXPECT_EQ(GLiveItems, 1);

    // The cleared pool works again; then it is destroyed while survivor lives on.
    Ref<TextItem> again = pool->Add(std::make_unique<TextItem>(QStringLiteral("kept"), 1));
    EXPECT_NE(again, survivor);
    Ref<TextItem> held = again;
    again = nullptr;
    pool.reset();
    EXPECT_EQ(held->Pool(), nullptr);
  }
  EXPECT_EQ(GLiveItems, 1);
  Ref<TextItem> copy = survivor;
  survivor = nullptr;
  EXPECT_EQ(GLiveItems, 1);
  copy = nullptr;  // the pool is long gone: ASan would see any touch of it
  EXPECT_EQ(GLiveItems, 0);
}

TEST(InternPool, RemoveTakesAnItemOutWithoutFreeingItWhileReferenced)
{
  GLiveItems = 0;
  CountingPool pool;
  Ref<TextItem> a = pool.Add(std::make_unique<TextItem>(QStringLiteral("a"), 1));
  pool.Remove(a.Get());
  EXPECT_EQ(pool.ItemCount(), 0);
  EXPECT_EQ(pool.Count(), 0);
  EXPECT_EQ(pool.Find(TextItem(QStringLiteral("a"), 1)), nullptr);
  EXPECT_EQ(a->RefCount(), 1);
  a = nullptr;
  EXPECT_TRUE(pool.FReleased.empty());
  EXPECT_EQ(GLiveItems, 0);
}

TEST(InternPool, ManyItems)
{
  GLiveItems = 0;
  CountingPool pool;
  std::vector<Ref<TextItem>> held;
  for (int i = 0; i < 200000; ++i) held.push_back(pool.Add(std::make_unique<TextItem>(QString::number(i), i % 7)));
  for (int i = 0; i < 200000; i += 1000)
    EXPECT_EQ(pool.Add(std::make_unique<TextItem>(QString::number(i), i % 7)), held[i]);
  EXPECT_EQ(pool.ItemCount(), 200000);
  held.clear();
  EXPECT_EQ(pool.ItemCount(), 0);
  EXPECT_EQ(GLiveItems, 0);
}

TEST(InternPool, TablesGrowFromASmallStartAndShrinkWhenCleared)
{
  GLiveItems = 0;
  CountingPool pool;
  EXPECT_EQ(pool.BucketCount(), hxInternPool::InitialBucketCount);
  // Three different items of one key, then enough others to make the table grow several times:
  // items of one key keep the order they came in, and every item is still found.
  std::vector<Ref<TextItem>> sameKey;
  for (const char* name : {"first", "second", "third"})
    sameKey.push_back(pool.Add(std::make_unique<TextItem>(QString::fromLatin1(name), 0, 77)));
  std::vector<Ref<TextItem>> held;
  std::uint32_t last = pool.BucketCount();
  int growths = 0;
  for (int i = 0; i < 5000; ++i) {
    held.push_back(pool.Add(std::make_unique<TextItem>(QString::number(i), 1)));
    if (pool.BucketCount() != last) {
      ++growths;
      EXPECT_EQ(pool.BucketCount(), last * 2 + 1);
      last = pool.BucketCount();
    }
  }
  EXPECT_GE(growths, 6);
  EXPECT_GE(pool.BucketCount(), std::uint32_t(pool.ItemCount()) / 2);
  for (int i = 0; i < 5000; ++i) EXPECT_EQ(pool.Find(TextItem(QString::number(i), 1)), held[i].Get()) << i;
  std::vector<QString> order;
  pool.ForEach([&](hxPooledItem& item) {
    if (item.Key() == 77) order.push_back(static_cast<TextItem&>(item).FName);
  });
  EXPECT_EQ(order, (std::vector<QString>{"first", "second", "third"}));
  EXPECT_EQ(pool.Find(TextItem(QStringLiteral("SECOND"), 0, 77)), sameKey[1].Get());

  // Releasing every item keeps the table; clearing gives the small one back.
  held.clear();
  EXPECT_EQ(pool.ItemCount(), 3);
  EXPECT_EQ(pool.BucketCount(), last);
  pool.Clear();
  EXPECT_EQ(pool.BucketCount(), hxInternPool::InitialBucketCount);
  sameKey.clear();
  EXPECT_EQ(GLiveItems, 0);

  // A full table stops growing at the largest size.
  const int many = int(hxInternPool::MaxBucketCount / 2) + 1000;
  for (int i = 0; i < many; ++i) held.push_back(pool.Add(std::make_unique<TextItem>(QString::number(i), 2)));
  EXPECT_EQ(pool.BucketCount(), hxInternPool::MaxBucketCount);
  EXPECT_EQ(pool.Find(TextItem(QString::number(many - 1), 2)), held.back().Get());
  held.clear();
  EXPECT_EQ(GLiveItems, 0);
}

TEST(InternPool, AReservedTableIsTheOneGrowingWouldReach)
{
  GLiveItems = 0;
  // Counts around the growth steps, with items already in the pool or not.
  const struct {
    int Before, Added;
  } cases[] = {{0, 1}, {0, 63}, {0, 64}, {0, 1000}, {10, 117}, {10, 118}, {200, 5000}};
  for (const auto& c : cases) {
    CountingPool grown, reserved;
    std::vector<Ref<TextItem>> held;
    auto add = [&](CountingPool& APool, int AIndex) {
      // Every fifth item shares a key, so the order within a bucket counts too.
      const QString name = QString::number(AIndex);
      held.push_back(AIndex % 5 == 0 ? APool.Add(std::make_unique<TextItem>(name, 0, 5)) : APool.Add(std::make_unique<TextItem>(name, 3)));
    };
    for (int i = 0; i < c.Before; ++i) {
      add(grown, i);
      add(reserved, i);
    }
    reserved.Reserve(c.Added);
    const std::uint32_t buckets = reserved.BucketCount();
    for (int i = c.Before; i < c.Before + c.Added; ++i) {
      add(grown, i);
      add(reserved, i);
      ASSERT_EQ(reserved.BucketCount(), buckets) << c.Before << " + " << c.Added << ": grew again at " << i;
    }
    EXPECT_EQ(grown.BucketCount(), buckets) << c.Before << " + " << c.Added;
    std::vector<QString> grownOrder, reservedOrder;
    grown.ForEach([&](hxPooledItem& AItem) { grownOrder.push_back(static_cast<TextItem&>(AItem).FName); });
    reserved.ForEach([&](hxPooledItem& AItem) { reservedOrder.push_back(static_cast<TextItem&>(AItem).FName); });
    EXPECT_EQ(reservedOrder, grownOrder) << c.Before << " + " << c.Added;
    held.clear();
  }
  EXPECT_EQ(GLiveItems, 0);
  CountingPool full;
  full.Reserve(int(hxInternPool::MaxBucketCount) * 2);
  EXPECT_EQ(full.BucketCount(), hxInternPool::MaxBucketCount);
}

}  // namespace

TEST(InternPool, FindOrAddMakesOnlyWhatIsMissingAndKeysItOnce)
{
  GLiveItems = 0;
  {
    CountingPool pool;
    const Ref<TextItem> first = pool.Add(std::make_unique<TextItem>(QStringLiteral("Arial"), 1));
    int made = 0;
    auto make = [&](const char* AName) {
      return [&made, AName] {
        ++made;
        return std::make_unique<TextItem>(QString::fromLatin1(AName), 1);
      };
    };
    // An equal item is found: nothing is made.
    const TextItem same(QStringLiteral("ARIAL"), 1);
    EXPECT_EQ(pool.FindOrAdd(same, make("ARIAL")).Get(), first.Get());
    EXPECT_EQ(made, 0);
    // A missing one is made once, takes the candidate's key without computing its own, and is
    // found afterwards like any added item.
    const TextItem candidate(QStringLiteral("Courier"), 1);
    const Ref<TextItem> added = pool.FindOrAdd(candidate, make("Courier"));
    EXPECT_EQ(made, 1);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->FKeyCalculations, 0);
    EXPECT_EQ(added->Key(), candidate.Key());
    EXPECT_EQ(added->Pool(), &pool);
    EXPECT_EQ(pool.Find(TextItem(QStringLiteral("courier"), 1)), added.Get());
    EXPECT_EQ(pool.ItemCount(), 2);
    EXPECT_EQ(pool.Count(), 2);
  }
  EXPECT_EQ(GLiveItems, 0);
}
