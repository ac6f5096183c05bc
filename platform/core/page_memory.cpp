#include "platform/core/page_memory.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

unsigned char* hxAllocatePages(std::size_t ABytes)
{
#if defined(__linux__)
  const bool huge = ABytes % hxHugePageBytes == 0;
  // Map a huge page more than needed and give back the unaligned ends.
  const std::size_t mappedBytes = huge ? ABytes + hxHugePageBytes : ABytes;
  void* mapped = mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  auto* result = static_cast<unsigned char*>(mapped);
  if (huge) {
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(result);
    const std::size_t head = std::size_t((hxHugePageBytes - address % hxHugePageBytes) % hxHugePageBytes);
    if (head > 0) munmap(result, head);
    result += head;
    munmap(result + ABytes, hxHugePageBytes - head);
    // No hint to back it with huge pages: where the system asks for one, a fault of a huge page
    // compacts memory first, and a slab's last huge page is resident whole however little of it
    // is used. The system's own policy decides.
  }
  return result;
#else
  auto* result = static_cast<unsigned char*>(std::malloc(ABytes));
  if (!result) throw std::bad_alloc();
  return result;
#endif
}

void hxFreePages(unsigned char* APages, std::size_t ABytes) noexcept
{
  if (!APages) return;
#if defined(__linux__)
  munmap(APages, ABytes);
#else
  (void)ABytes;
  std::free(APages);
#endif
}
