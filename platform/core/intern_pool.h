// Interning hash table of reference-counted items: equal items are stored once and shared through
// Ref<T>; an item frees itself when its last reference goes.
//
// - An item's bucket is its key modulo BucketCount(), and a bucket keeps its items ordered by key.
//   A pool starts with 63 buckets and doubles its table (127, 255, ...) when it holds more items
//   than buckets, up to MaxBucketCount (about a million, so that the unique texts of a large
//   workbook still find their bucket in a step or two): an empty workbook's pools cost little to
//   make and to clear. The key is computed once per item (CalculateKey), on first use.
// - Add interns: the first item of the same key for which IsEqual holds is returned and the offered
//   one is dropped; otherwise the offered item joins the pool.
// - Release at a count of 0 unlinks the item from its pool, tells the pool (ItemReleased) and frees
//   the item. An item in no pool simply frees itself.
// - Clear frees the unreferenced items and detaches the referenced ones: they live on outside any
//   pool until their last Release. Destroying a pool clears it.
// - Count is the sum of the reference counts of the pool's items; ItemCount the number of items.
// - Lookups build nothing on the heap: Find takes a candidate that the caller may build on the stack.
// Single-threaded, like the rest of the model.
#pragma once

#include "platform/core/ref.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

class hxInternPool;

// Bob Jenkins' lookup3 "hashlittle" of count bytes, starting from initval.
std::uint32_t hxHashLittle(const void* data, std::size_t count, std::uint32_t initval);

// Chains field hashes into a key: each field is hashed with the key so far as the initial value.
class hxKeyBuilder {
public:
  explicit hxKeyBuilder(std::uint32_t initial = 0) : FKey(initial) {}
  hxKeyBuilder& AddBytes(const void* data, std::size_t count) { FKey = hxHashLittle(data, count, FKey); return *this; }
  // The value's own bytes, width bytes wide (1, 2, 4 or 8; little-endian low bytes).
  hxKeyBuilder& AddInt(std::int64_t value, int width);
  // The UTF-16 units' bytes.
  hxKeyBuilder& AddString(const QString& text) { return AddBytes(text.constData(), std::size_t(text.size()) * 2); }
  hxKeyBuilder& AddBytes(const QByteArray& bytes) { return AddBytes(bytes.constData(), std::size_t(bytes.size())); }
  std::uint32_t Key() const { return FKey; }

private:
  std::uint32_t FKey;
};

// Base of the items of an hxInternPool.
class hxPooledItem {
public:
  hxPooledItem() = default;
  hxPooledItem(const hxPooledItem&) = delete;
  hxPooledItem& operator=(const hxPooledItem&) = delete;
  virtual ~hxPooledItem();

  void AddRef() noexcept;
  void Release() noexcept;
  int RefCount() const noexcept { return FRefCount; }

  // The key, computed on the first call and then kept.
  std::uint32_t Key() const { return FKeyComputed ? FKey : ComputeKey(); }
  // The pool the item belongs to, nil when unpooled or detached.
  hxInternPool* Pool() const noexcept { return FPool; }

protected:
  // Mixes the item's fields into its key (see hxKeyBuilder).
  virtual std::uint32_t CalculateKey() const = 0;
  // Whether other (an item of the same pool, with the same key) has the same content.
  virtual bool IsEqual(const hxPooledItem& other) const = 0;
  // To be called when fields that make up the key change while the item is not pooled.
  void ResetKey() noexcept { FKeyComputed = false; }
  // Gives an unpooled item the key its caller has already computed, which must be what
  // CalculateKey returns (a reader that hashed a text for Prefetch looks it up without hashing
  // it again).
  void SetKnownKey(std::uint32_t AKey) noexcept
  {
    FKey = AKey;
    FKeyComputed = true;
  }

private:
  friend class hxInternPool;

  std::uint32_t ComputeKey() const;

  mutable std::uint32_t FKey = 0;
  mutable bool FKeyComputed = false;
  int FRefCount = 0;
  hxInternPool* FPool = nullptr;
  hxPooledItem* FNext = nullptr;  // within the bucket
  hxPooledItem* FPrev = nullptr;
};

class hxInternPool {
public:
  // The size of a full table; a pool starts with InitialBucketCount and grows towards it.
  static constexpr std::uint32_t MaxBucketCount = 1048575;
  static constexpr std::uint32_t InitialBucketCount = 63;

  hxInternPool();
  hxInternPool(const hxInternPool&) = delete;
  hxInternPool& operator=(const hxInternPool&) = delete;
  virtual ~hxInternPool();

  // Interns item: the pool's equal item, or item itself once added. An unreferenced offered item
  // that loses to an equal one is freed. item must belong to no other pool.
  hxPooledItem* AddItem(hxPooledItem* item);
  template <class T> Ref<T> Add(std::unique_ptr<T> item) { return Ref<T>(static_cast<T*>(AddItem(item.release()))); }
  template <class T> Ref<T> Add(const Ref<T>& item) { return Ref<T>(static_cast<T*>(AddItem(item.Get()))); }

  // The pool's item equal to candidate (which may live anywhere, the stack included), or nil.
  hxPooledItem* FindItem(const hxPooledItem& candidate) const;
  template <class T> T* Find(const T& candidate) const { return static_cast<T*>(FindItem(candidate)); }
  // The pool's item equal to candidate, or else the item make() returns, added: it must equal
  // candidate (its key is taken from candidate, not computed again) and belong to no pool. One
  // look-up and one key for the common "find, else make and add" of a reader.
  template <class T, class F> Ref<T> FindOrAdd(const T& candidate, F&& make)
  {
    if (hxPooledItem* existing = FindItem(candidate)) return Ref<T>(static_cast<T*>(existing));
    std::unique_ptr<T> item = make();
    return Ref<T>(static_cast<T*>(AddAbsentItem(item.release(), candidate.Key())));
  }

  // Grows the table at once to the size it would reach while count more items are added (a reader
  // that knows how many texts follow), so that adding them moves no item again.
  void Reserve(int count);

  // A hint that an item of this key is looked up soon, for a reader that looks up a batch at a
  // time: step 0 fetches the key's bucket into the cache, step 1 (once that has arrived) the
  // bucket's first item. Changes nothing.
  void Prefetch(std::uint32_t key, int step) const noexcept
  {
    hxPooledItem* const* bucket = &FBuckets[key % FBucketCount];
    if (step == 0) __builtin_prefetch(bucket);
    else if (*bucket) __builtin_prefetch(*bucket);
  }

  // A hint that item, one of the pool's that has arrived in the cache, is unlinked soon (as
  // Release at a count of 0 unlinks it): fetches what the unlinking writes, its bucket's head or
  // the item before it and the item after it. For a caller that releases a batch at a time; changes
  // nothing.
  void PrefetchUnlink(const hxPooledItem& item) const noexcept
  {
    if (item.FPrev) __builtin_prefetch(item.FPrev, 1);
    else __builtin_prefetch(&FBuckets[item.FKey % FBucketCount], 1);
    if (item.FNext) __builtin_prefetch(item.FNext, 1);
  }

  // Takes item out of the pool without freeing it while it is referenced; an unreferenced item is
  // freed. Items of other pools are left alone.
  void Remove(hxPooledItem* item);
  void Clear();

  int Count() const noexcept { return FCount; }
  int ItemCount() const noexcept { return FItemCount; }
  // The table's current number of buckets.
  std::uint32_t BucketCount() const noexcept { return FBucketCount; }

  // Calls proc(hxPooledItem&) for every item, bucket by bucket; proc must not add or release items.
  template <class F> void ForEach(F&& proc) const
  {
    for (std::uint32_t b = 0; b < FBucketCount; ++b)
      for (hxPooledItem* item = FBuckets[b]; item; item = item->FNext) proc(*item);
  }

protected:
  // Told when an item's last reference went, after it left the buckets and before it is freed.
  virtual void ItemReleased(hxPooledItem& item) {}

private:
  friend class hxPooledItem;

  void Unlink(hxPooledItem* item) noexcept;
  // Adds an item no equal of which is in the pool, with its known key.
  hxPooledItem* AddAbsentItem(hxPooledItem* item, std::uint32_t key);
  void ChangeCount(int delta) noexcept { FCount += delta; }
  // Links item into its bucket after the items of smaller or equal key.
  void Link(hxPooledItem* item) noexcept;
  // Moves every item into a table of ACount buckets, keeping the order of equal keys.
  void Rehash(std::uint32_t ACount);

  std::unique_ptr<hxPooledItem*[]> FBuckets;
  std::uint32_t FBucketCount = 0;
  int FCount = 0;
  int FItemCount = 0;
};
