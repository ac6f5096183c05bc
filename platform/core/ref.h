// Intrusive reference-counted handle: stands in for the class library's counted interfaces. Pooled
// items (fonts, brushes, cell styles, shared strings, ...) are held through Ref<T>; only the pools
// themselves call AddRef/Release directly. T provides AddRef() and Release(); Release frees or
// detaches the item when its count reaches zero.
#pragma once

#include <cstddef>
#include <utility>

template <class T>
class Ref {
public:
  Ref() noexcept = default;
  Ref(std::nullptr_t) noexcept {}
  // Takes a new reference on p.
  explicit Ref(T* p) noexcept : FPtr(p) { if (FPtr) FPtr->AddRef(); }
  Ref(const Ref& other) noexcept : FPtr(other.FPtr) { if (FPtr) FPtr->AddRef(); }
  Ref(Ref&& other) noexcept : FPtr(other.FPtr) { other.FPtr = nullptr; }
  template <class U>
  Ref(const Ref<U>& other) noexcept : FPtr(other.Get()) { if (FPtr) FPtr->AddRef(); }
  ~Ref() { Reset(); }

  Ref& operator=(const Ref& other) noexcept { Ref(other).Swap(*this); return *this; }
  Ref& operator=(Ref&& other) noexcept { Ref(std::move(other)).Swap(*this); return *this; }
  Ref& operator=(std::nullptr_t) noexcept { Reset(); return *this; }

  // Adopts p without adding a reference (p's count already includes this holder).
  static Ref Adopt(T* p) noexcept { Ref r; r.FPtr = p; return r; }
  // Gives up the pointer without releasing it.
  T* Detach() noexcept { T* p = FPtr; FPtr = nullptr; return p; }

  void Reset() noexcept { if (T* p = FPtr) { FPtr = nullptr; p->Release(); } }
  void Swap(Ref& other) noexcept { std::swap(FPtr, other.FPtr); }

  T* Get() const noexcept { return FPtr; }
  T* operator->() const noexcept { return FPtr; }
  T& operator*() const noexcept { return *FPtr; }
  explicit operator bool() const noexcept { return FPtr != nullptr; }

  friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.FPtr == b.FPtr; }
  friend bool operator==(const Ref& a, const T* b) noexcept { return a.FPtr == b; }
  friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return a.FPtr == nullptr; }

private:
  T* FPtr = nullptr;
};
