/*
 * Hashes field values into 32-bit keys and keeps reference-counted items in chained buckets so
 * that equal content is stored once. Adding an item looks for an equal one under its key and
 * otherwise grows the table if it is full and links the item in. Items and pool share state: an
 * item holds its pool and its bucket neighbours, and each AddRef or Release on a pooled item also
 * adjusts the pool's total. Bucket and position both follow from the key, so a key must not change
 * while its item is linked.
 */
#include "platform/core/intern_pool.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// lookup3 hashlittle (byte-wise reading, so alignment and host byte order do not matter)

namespace {

// k must be 1 to 31, since a shift by 32 is undefined.
inline std::uint32_t Rot(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

inline void Mix(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c)
{
  a -= c; a ^= Rot(c, 4); c += b;
  b -= a; b ^= Rot(a, 6); a += c;
  c -= b; c ^= Rot(b, 8); b += a;
  a -= c; a ^= Rot(c, 16); c += b;
  b -= a; b ^= Rot(a, 19); a += c;
  c -= b; c ^= Rot(b, 4); b += a;
}

inline void Final(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c)
{
  c ^= b; c -= Rot(b, 14);
  a ^= c; a -= Rot(c, 11);
  b ^= a; b -= Rot(a, 25);
  c ^= b; c -= Rot(b, 16);
  a ^= c; a -= Rot(c, 4);
  b ^= a; b -= Rot(a, 14);
  c ^= b; c -= Rot(b, 24);
}

// The little-endian word of up to four bytes at p.
inline std::uint32_t Word(const std::uint8_t* p, std::size_t n)
{
  std::uint32_t w = 0;
  for (std::size_t i = 0; i < n && i < 4; ++i) w |= std::uint32_t(p[i]) << (8 * i);
  return w;
}

}  // namespace

std::uint32_t hxHashLittle(const void* data, std::size_t count, std::uint32_t initval)
{
  const auto* k = static_cast<const std::uint8_t*>(data);
  std::uint32_t a, b, c;
  a = b = c = 0xdeadbeef + static_cast<std::uint32_t>(count) + initval;
  // Stops with 1 to 12 bytes left unless the input was empty, so the last block goes through Final
  // and not Mix: 24 bytes take one Mix, then a tail of 12.
  while (count > 12) {
    a += Word(k, 4);
    b += Word(k + 4, 4);
    c += Word(k + 8, 4);
    Mix(a, b, c);
    count -= 12;
    k += 12;
  }
  if (count == 0) return c;
  a += Word(k, count);
  // Word reads at most four bytes, so the counts may overshoot: of 11 bytes, a takes 4, b takes 4
  // of the 7 offered and c takes the last 3.
  if (count > 4) b += Word(k + 4, count - 4);
  if (count > 8) c += Word(k + 8, count - 8);
  Final(a, b, c);
  return c;
}

hxKeyBuilder& hxKeyBuilder::AddInt(std::int64_t value, int width)
{
  std::uint8_t bytes[8];
  const auto v = static_cast<std::uint64_t>(value);
  // Shifting the unsigned value gives the same bytes on every host; AddInt(-2, 2) hashes FE FF.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(v >> (8 * i));
  return AddBytes(bytes, std::size_t(width < 0 ? 0 : width > 8 ? 8 : width));
}

// ---------------------------------------------------------------------------------------------
// hxPooledItem

hxPooledItem::~hxPooledItem() = default;

std::uint32_t hxPooledItem::ComputeKey() const
{
  FKey = CalculateKey();
  FKeyComputed = true;
  return FKey;
}

void hxPooledItem::AddRef() noexcept
{
  ++FRefCount;
  if (FPool) FPool->ChangeCount(1);
}

void hxPooledItem::Release() noexcept
{
  --FRefCount;
  // Unlink clears FPool, so the pool is kept in a local for the ItemReleased call after it.
  if (hxInternPool* pool = FPool) {
    pool->ChangeCount(-1);
    if (FRefCount <= 0) {
      pool->Unlink(this);
      pool->ItemReleased(*this);
      delete this;
    }
  } else if (FRefCount <= 0) {
    delete this;
  }
}

// ---------------------------------------------------------------------------------------------
// hxInternPool

hxInternPool::hxInternPool() : FBuckets(new hxPooledItem*[InitialBucketCount]()), FBucketCount(InitialBucketCount) {}

// Items that are still referenced would otherwise keep a pointer to the destroyed pool and use it
// in their next AddRef or Release.
hxInternPool::~hxInternPool() { Clear(); }

hxPooledItem* hxInternPool::FindItem(const hxPooledItem& candidate) const
{
  const std::uint32_t key = candidate.Key();
  for (hxPooledItem* item = FBuckets[key % FBucketCount]; item; item = item->FNext) {
    const std::uint32_t itemKey = item->FKey;  // every pooled item's key is computed
    // Keys ascend within a bucket: with 63 buckets, keys 5, 68 and 131 share bucket 5, and a
    // search for 68 ends at 131.
    if (itemKey > key) break;
    if (itemKey == key && (item == &candidate || item->IsEqual(candidate))) return item;
  }
  return nullptr;
}

hxPooledItem* hxInternPool::AddItem(hxPooledItem* item)
{
  if (!item) return nullptr;
  if (item->FPool == this) return item;
  if (hxPooledItem* existing = FindItem(*item)) {
    // A referenced duplicate stays alive, because its holders still have to release it.
    if (item->FRefCount <= 0 && !item->FPool) delete item;
    return existing;
  }
  if (item->FPool) item->FPool->Unlink(item);  // cannot be in two pools
  return AddAbsentItem(item, item->Key());
}

hxPooledItem* hxInternPool::AddAbsentItem(hxPooledItem* item, std::uint32_t key)
{
  item->FKey = key;
  item->FKeyComputed = true;
  // Growing before linking spares the new item a move. The 64th item takes 63 buckets to 127.
  if (std::uint32_t(FItemCount) >= FBucketCount && FBucketCount < MaxBucketCount)
    Rehash(std::min<std::uint32_t>(FBucketCount * 2 + 1, MaxBucketCount));
  Link(item);
  item->FPool = this;
  ++FItemCount;
  // The item may arrive with references, and each later Release takes one off this total.
  FCount += item->FRefCount;
  return item;
}

void hxInternPool::Reserve(int count)
{
  if (count <= 0) return;
  // The table that adding them one by one would end with: it grows while it has fewer buckets
  // than items.
  const std::uint64_t items = std::uint64_t(FItemCount) + std::uint64_t(count);
  // From 63 buckets and no items, Reserve(200) goes by way of 127 to 255 and relinks once.
  std::uint32_t target = FBucketCount;
  while (target < items && target < MaxBucketCount) target = std::min<std::uint32_t>(target * 2 + 1, MaxBucketCount);
  if (target != FBucketCount) Rehash(target);
}

void hxInternPool::Link(hxPooledItem* item) noexcept
{
  const std::uint32_t key = item->Key();
  // Pointing at the link itself lets the head of the bucket and a later place be written the same
  // way.
  hxPooledItem** link = &FBuckets[key % FBucketCount];
  hxPooledItem* prev = nullptr;
  // After the items of smaller or equal key, so the first added of a key is found first.
  while (*link && (*link)->Key() <= key) {
    prev = *link;
    link = &(*link)->FNext;
  }
  item->FNext = *link;
  item->FPrev = prev;
  if (*link) (*link)->FPrev = item;
  *link = item;
}

void hxInternPool::Rehash(std::uint32_t ACount)
{
  // Allocated before any member changes, so a failed allocation leaves the pool as it was.
  std::unique_ptr<hxPooledItem*[]> old(new hxPooledItem*[ACount]());
  old.swap(FBuckets);
  const std::uint32_t oldCount = FBucketCount;
  // Must be set before the loop, since Link picks the bucket with it.
  FBucketCount = ACount;
  // Items of one key share their old bucket, in the order they were added: relinking them in that
  // order keeps it.
  for (std::uint32_t b = 0; b < oldCount; ++b) {
    hxPooledItem* item = old[b];
    while (item) {
      // Read first, because Link overwrites FNext.
      hxPooledItem* next = item->FNext;
      Link(item);
      item = next;
    }
  }
}

void hxInternPool::Unlink(hxPooledItem* item) noexcept
{
  // No predecessor means the item heads its bucket, which is found again from its key.
  if (item->FPrev) item->FPrev->FNext = item->FNext;
  else FBuckets[item->Key() % FBucketCount] = item->FNext;
  if (item->FNext) item->FNext->FPrev = item->FPrev;
  item->FNext = item->FPrev = nullptr;
  item->FPool = nullptr;
  --FItemCount;
  // Release has already taken off the last reference, so nothing more is subtracted on that path.
  FCount -= item->FRefCount > 0 ? item->FRefCount : 0;
}

void hxInternPool::Remove(hxPooledItem* item)
{
  if (!item || item->FPool != this) return;
  Unlink(item);
  if (item->FRefCount <= 0) delete item;
}

void hxInternPool::Clear()
{
  for (std::uint32_t b = 0; b < FBucketCount; ++b) {
    hxPooledItem* item = FBuckets[b];
    FBuckets[b] = nullptr;
    while (item) {
      hxPooledItem* next = item->FNext;
      item->FNext = item->FPrev = nullptr;
      // With no pool set, the last Release of a surviving item frees it without touching any
      // bucket.
      item->FPool = nullptr;
      if (item->FRefCount <= 0) delete item;
      item = next;
    }
  }
  FCount = 0;
  FItemCount = 0;
  if (FBucketCount > InitialBucketCount) {
    FBuckets.reset(new hxPooledItem*[InitialBucketCount]());
    FBucketCount = InitialBucketCount;
  }
}
