// Sparse list of owned items kept sorted by their integer index (rows, columns, the cells of a row):
// exact and at-or-after lookups, insertion, deletion, index shifts for inserted or deleted bands,
// iteration in index order.
//
// T provides `int Index() const` and `void SetIndex(int)`. When T also has `void ShiftIndex(int
// delta)`, shifts call it instead of SetIndex (so an item can move what hangs off it too); it must
// change Index() by delta. Indexes must only change through the list while an item is in it.
//
// Items live in a vector sorted by index, with free room kept before the first one: lookups are
// binary searches (the last position found is tried first, so walking neighbouring indexes is
// cheap), adding at either end is amortized constant (items that come in descending order cost no
// more than ascending ones), inserting or deleting elsewhere moves the pointers on the shorter side. Lookups may run on several threads at
// once (a parallel calculation reads the cells): the hint is a relaxed atomic, written only when it
// moves, and a hit where the position equals the index leaves it alone.
#pragma once

#include "platform/core/hx_exception.h"

#include <algorithm>
#include <atomic>
#include <concepts>
#include <cstddef>
#include <iterator>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

template <class T>
class hxSortedItemList {
  using Storage = std::vector<std::unique_ptr<T>>;

public:
  class Iterator {
  public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = T*;
    using reference = T&;

    Iterator() = default;
    explicit Iterator(typename Storage::const_iterator it) : FIt(it) {}
    T& operator*() const { return **FIt; }
    T* operator->() const { return FIt->get(); }
    Iterator& operator++() { ++FIt; return *this; }
    Iterator operator++(int) { Iterator r = *this; ++FIt; return r; }
    Iterator& operator--() { --FIt; return *this; }
    Iterator operator--(int) { Iterator r = *this; --FIt; return r; }
    Iterator& operator+=(difference_type n) { FIt += n; return *this; }
    Iterator operator+(difference_type n) const { return Iterator(FIt + n); }
    Iterator operator-(difference_type n) const { return Iterator(FIt - n); }
    difference_type operator-(const Iterator& o) const { return FIt - o.FIt; }
    T& operator[](difference_type n) const { return *FIt[n]; }
    bool operator==(const Iterator& o) const = default;
    auto operator<=>(const Iterator& o) const = default;

  private:
    typename Storage::const_iterator FIt;
  };

  hxSortedItemList() = default;
  hxSortedItemList(const hxSortedItemList&) = delete;
  hxSortedItemList& operator=(const hxSortedItemList&) = delete;
  virtual ~hxSortedItemList() { Clear(); }

  int Count() const { return static_cast<int>(FItems.size() - FFront); }
  bool Empty() const { return Count() == 0; }
  // True while Clear (or the destructor) frees the items, for items that look at their list then.
  bool IsDeleting() const { return FIsDeletion; }

  Iterator begin() const { return Iterator(FItems.cbegin() + static_cast<std::ptrdiff_t>(FFront)); }
  Iterator end() const { return Iterator(FItems.cend()); }

  T* First() const { return Empty() ? nullptr : At(0); }
  T* Last() const { return Empty() ? nullptr : FItems.back().get(); }
  // The item at a position 0..Count()-1 in index order.
  T* ItemAt(int position) const { return At(position); }

  // Position of the first item whose index is index or more (Count() when there is none).
  int LowerBound(int index) const
  {
    const int n = Count();
    const int hint = FCursor.load(std::memory_order_relaxed);
    // Neighbourhood of the last lookup first.
    for (int p = hint; p <= hint + 1; ++p)
      if (p >= 0 && p <= n && (p == n || At(p)->Index() >= index) && (p == 0 || At(p - 1)->Index() < index)) {
        if (p != hint) SetCursor(p);
        return p;
      }
    const auto first = FItems.begin() + static_cast<std::ptrdiff_t>(FFront);
    const auto it = std::lower_bound(first, FItems.end(), index,
                                     [](const std::unique_ptr<T>& item, int i) { return item->Index() < i; });
    const int p = static_cast<int>(it - first);
    SetCursor(p);
    return p;
  }

  // The item at index, or nil.
  T* Find(int index) const
  {
    // Where every index up to this one is taken, the item sits at the position of its index.
    if (index >= 0 && index < Count() && At(index)->Index() == index) return At(index);
    const int p = LowerBound(index);
    return p < Count() && At(p)->Index() == index ? At(p) : nullptr;
  }
  // The first item whose index is not below index, or nil.
  T* FindAtOrAfter(int index) const
  {
    const int p = LowerBound(index);
    return p < Count() ? At(p) : nullptr;
  }
  // The last item whose index is not above index, or nil.
  T* FindAtOrBefore(int index) const
  {
    const int p = index == std::numeric_limits<int>::max() ? Count() : LowerBound(index + 1);
    return p > 0 ? At(p - 1) : nullptr;
  }
  // Neighbours in index order of an item of the list.
  T* Next(const T& item) const { return FindAtOrAfter(item.Index() + 1); }
  T* Prev(const T& item) const { return item.Index() > std::numeric_limits<int>::min() ? FindAtOrBefore(item.Index() - 1) : nullptr; }

  // Takes item into the list at its index; an index already taken raises EhxException.
  T& Insert(std::unique_ptr<T> item)
  {
    const int index = item->Index();
    const int p = LowerBound(index);
    if (p < Count() && At(p)->Index() == index)
      throw EhxException(QStringLiteral("List index %1 is already taken").arg(index));
    T& result = *item;
    InsertAt(p, std::move(item));
    SetCursor(p);
    ItemAdded(result);
    return result;
  }

  // The item at index; when missing, create() (giving a std::unique_ptr<T> with that index) makes it.
  template <class Factory>
  T& GetOrCreate(int index, Factory&& create)
  {
    if (T* item = Find(index)) return *item;
    std::unique_ptr<T> item = create();
    return Insert(std::move(item));
  }

  // Takes the item at index out of the list and hands it over (nil when there is none).
  std::unique_ptr<T> Extract(int index)
  {
    const int p = LowerBound(index);
    if (p >= Count() || At(p)->Index() != index) return nullptr;
    return ExtractAt(p);
  }
  // Frees the item at index; false when there was none.
  bool Delete(int index) { return Extract(index) != nullptr; }
  // Frees every item with an index in from..to.
  void DeleteRange(int from, int to)
  {
    if (to < from) return;
    const int first = LowerBound(from);
    const int last = to == std::numeric_limits<int>::max() ? Count() : LowerBound(to + 1);
    // Move them out first so that the items' destructors see a consistent list.
    const auto begin = FItems.begin() + static_cast<std::ptrdiff_t>(FFront);
    Storage doomed(std::make_move_iterator(begin + first), std::make_move_iterator(begin + last));
    FItems.erase(begin + first, begin + last);
    if (FItems.size() == FFront) ResetStorage();
    SetCursor(first);
    doomed.clear();
  }

  // Adds delta to the index of every item at fromIndex or after. A negative delta must not move
  // items onto or past the ones before fromIndex (delete the band first): that raises EhxException
  // before anything changes.
  void ShiftIndexes(int fromIndex, int delta)
  {
    if (delta == 0) return;
    const int first = LowerBound(fromIndex);
    if (first == Count()) return;
    if (delta < 0 && first > 0 && At(first - 1)->Index() >= At(first)->Index() + delta)
      throw EhxException(QStringLiteral("Shifting list indexes would reorder the items"));
    for (size_t p = FFront + static_cast<size_t>(first); p < FItems.size(); ++p) {
      T& item = *FItems[p];
      if constexpr (requires { item.ShiftIndex(delta); }) item.ShiftIndex(delta);
      else item.SetIndex(item.Index() + delta);
    }
  }

  // Calls proc(T&) for each item with an index in from..to, in ascending order or (forward false)
  // descending. proc may return bool: false stops. proc must not add or remove items.
  template <class Proc>
  void ForEachInRange(int from, int to, Proc&& proc, bool forward = true) const
  {
    if (to < from) return;
    const int first = LowerBound(from);
    const int last = to == std::numeric_limits<int>::max() ? Count() : LowerBound(to + 1);
    auto call = [&](T& item) -> bool {
      if constexpr (std::is_same_v<decltype(proc(item)), bool>) return proc(item);
      else { proc(item); return true; }
    };
    if (forward) {
      for (int p = first; p < last; ++p)
        if (!call(*At(p))) return;
    } else {
      for (int p = last - 1; p >= first; --p)
        if (!call(*At(p))) return;
    }
  }

  void Clear()
  {
    FIsDeletion = true;
    Storage doomed = std::move(FItems);
    FItems.clear();
    FFront = 0;
    SetCursor(0);
    doomed.clear();
    FIsDeletion = false;
  }

protected:
  // Told about every item right after it joined the list.
  virtual void ItemAdded(T& item) {}

private:
  T* At(int position) const { return FItems[FFront + static_cast<size_t>(position)].get(); }

  void SetCursor(int p) const
  {
    if (FCursor.load(std::memory_order_relaxed) != p) FCursor.store(p, std::memory_order_relaxed);
  }

  // Puts item at position p (0..Count()), moving the pointers of the shorter side.
  void InsertAt(int p, std::unique_ptr<T> item)
  {
    const size_t count = FItems.size() - FFront;
    const size_t position = static_cast<size_t>(p);
    if (position == count || position > count / 2) {
      FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(FFront + position), std::move(item));
      return;
    }
    if (FFront == 0) {
      // Room before the first item as large as the list (at least a few), so that a run of
      // items each before the last costs amortized constant time.
      const size_t room = std::max<size_t>(count, 4);
      Storage grown(room + count);
      std::move(FItems.begin(), FItems.end(), grown.begin() + static_cast<std::ptrdiff_t>(room));
      FItems = std::move(grown);
      FFront = room;
    }
    const auto first = FItems.begin() + static_cast<std::ptrdiff_t>(FFront);
    std::move(first, first + static_cast<std::ptrdiff_t>(position), first - 1);
    --FFront;
    FItems[FFront + position] = std::move(item);
  }

  // Takes the item at position p out, moving the pointers of the shorter side.
  std::unique_ptr<T> ExtractAt(int p)
  {
    const size_t count = FItems.size() - FFront;
    const size_t position = static_cast<size_t>(p);
    const auto first = FItems.begin() + static_cast<std::ptrdiff_t>(FFront);
    std::unique_ptr<T> item = std::move(first[static_cast<std::ptrdiff_t>(position)]);
    if (position < count / 2) {
      std::move_backward(first, first + static_cast<std::ptrdiff_t>(position), first + static_cast<std::ptrdiff_t>(position) + 1);
      ++FFront;
    } else {
      FItems.erase(first + static_cast<std::ptrdiff_t>(position));
    }
    if (FItems.size() == FFront) ResetStorage();
    return item;
  }

  // An empty list gives its room back to the front.
  void ResetStorage()
  {
    FItems.clear();
    FFront = 0;
  }

  Storage FItems;
  size_t FFront = 0;  // free (empty) places before the first item
  mutable std::atomic<int> FCursor{0};
  bool FIsDeletion = false;
};
