// Memory mapped from the system in whole pages, outside the heap, for allocators that cut their
// own blocks from large slabs.
#pragma once

#include <cstddef>

// The size of a huge page where the system offers them.
inline constexpr std::size_t hxHugePageBytes = std::size_t(2) << 20;

// ABytes of private read-write memory, never given back: the callers keep their slabs until the
// process ends. Mapped outside the heap where the system allows (the pages are touched only when
// used); a size that is a whole number of huge pages starts at a huge-page boundary, where the
// system's policy may back it with huge pages. Elsewhere the heap serves. std::bad_alloc when the
// system has no memory to give.
unsigned char* hxAllocatePages(std::size_t ABytes);
// Gives back the ABytes of pages at APages that hxAllocatePages(ABytes) gave, for the few callers
// whose buffers end before the process does.
void hxFreePages(unsigned char* APages, std::size_t ABytes) noexcept;

// ABytes of pages of hxAllocatePages, given back to the system when the buffer is freed: large
// buffers freed while the workbook they helped to build grows on.
class hxPageBuffer {
public:
  hxPageBuffer() = default;
  explicit hxPageBuffer(std::size_t ABytes) : FData(hxAllocatePages(ABytes)), FSize(ABytes) {}
  ~hxPageBuffer() { Reset(); }
  hxPageBuffer(hxPageBuffer&& AOther) noexcept : FData(AOther.FData), FSize(AOther.FSize)
  {
    AOther.FData = nullptr;
    AOther.FSize = 0;
  }
  hxPageBuffer& operator=(hxPageBuffer&& AOther) noexcept
  {
    if (this != &AOther) {
      Reset();
      FData = AOther.FData;
      FSize = AOther.FSize;
      AOther.FData = nullptr;
      AOther.FSize = 0;
    }
    return *this;
  }
  hxPageBuffer(const hxPageBuffer&) = delete;
  hxPageBuffer& operator=(const hxPageBuffer&) = delete;

  unsigned char* Data() const { return FData; }
  std::size_t Size() const { return FSize; }
  void Reset() noexcept
  {
    if (FData) hxFreePages(FData, FSize);
    FData = nullptr;
    FSize = 0;
  }

private:
  unsigned char* FData = nullptr;
  std::size_t FSize = 0;
};
