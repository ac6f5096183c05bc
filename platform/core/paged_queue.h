// Queues that a reader fills while it reads a file and then takes in order, in pages of their own
// (hxPageBuffer): the pages of what was taken go back to the system at once, while what it became
// (cells, formulas) grows in memory of its own. Freed heap blocks would stay with the process
// instead, mixed with what lasts.
#pragma once

#include "platform/core/page_memory.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

// Items that never move, ItemsPerPage to a page.
template <typename T, std::size_t ItemsPerPage = 4096>
class hxPagedQueue {
public:
  hxPagedQueue() = default;
  ~hxPagedQueue() { Clear(); }
  hxPagedQueue(const hxPagedQueue&) = delete;
  hxPagedQueue& operator=(const hxPagedQueue&) = delete;

  std::size_t Size() const { return FCount; }
  bool Empty() const { return FCount == 0; }
  // An item not given back yet.
  T& operator[](std::size_t AIndex) const { return *Slot(AIndex); }

  template <typename... TArgs>
  T& Emplace(TArgs&&... AArgs)
  {
    if (FCount % ItemsPerPage == 0) FPages.emplace_back(sizeof(T) * ItemsPerPage);
    T* item = new (Slot(FCount)) T{std::forward<TArgs>(AArgs)...};
    ++FCount;
    return *item;
  }

  // The first item not given back yet.
  std::size_t FirstKept() const { return FReleasedPages * ItemsPerPage; }
  // Destroys the items of the pages that hold only items before AIndex and gives those pages back.
  void ReleaseBefore(std::size_t AIndex) noexcept
  {
    for (; FReleasedPages < AIndex / ItemsPerPage && FReleasedPages < FPages.size(); ++FReleasedPages) {
      for (std::size_t i = FReleasedPages * ItemsPerPage; i < (FReleasedPages + 1) * ItemsPerPage; ++i) Slot(i)->~T();
      FPages[FReleasedPages].Reset();
    }
  }
  void Clear() noexcept
  {
    for (std::size_t i = FirstKept(); i < FCount; ++i) Slot(i)->~T();
    FPages.clear();
    FCount = 0;
    FReleasedPages = 0;
  }

private:
  T* Slot(std::size_t AIndex) const { return reinterpret_cast<T*>(FPages[AIndex / ItemsPerPage].Data()) + AIndex % ItemsPerPage; }

  std::vector<hxPageBuffer> FPages;
  std::size_t FCount = 0;
  std::size_t FReleasedPages = 0;
};

// Texts one after another: Latin-1 bytes when every character is one (most formula texts), else
// UTF-16.
class hxPagedTexts {
public:
  struct TText {
    const char* Data = nullptr;  // nullptr: no text
    int Size = 0;                // in characters
    bool Wide = false;           // UTF-16
  };

  hxPagedTexts() = default;
  hxPagedTexts(const hxPagedTexts&) = delete;
  hxPagedTexts& operator=(const hxPagedTexts&) = delete;

  // A copy of AText, after APrefix unless that is null.
  TText Store(QStringView AText, QChar APrefix = QChar());
  static QString Text(const TText& AText);
  // Gives back the pages before the one that holds AText (a text of these, not given back; a text
  // without data gives nothing back).
  void ReleaseBefore(const TText& AText) noexcept;
  void Clear() noexcept;

private:
  static constexpr std::size_t PageBytes = 0x20000;
  std::vector<hxPageBuffer> FPages;
  std::size_t FUsed = 0, FSize = 0;  // bytes of the last page
  std::size_t FReleasedPages = 0;
};
