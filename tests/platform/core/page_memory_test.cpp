// Pages for the block pools: usable, and huge-page sizes on a huge-page boundary.
#include "platform/core/page_memory.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(PageMemory, SlabsAreWritableAndHugeOnesAligned)
{
  for (const std::size_t bytes : {std::size_t(128) << 10, hxHugePageBytes, 2 * hxHugePageBytes}) {
    unsigned char* slab = hxAllocatePages(bytes);
    ASSERT_NE(slab, nullptr);
#if defined(__linux__)
    EXPECT_EQ(slab[0], 0);  // mapped pages start zeroed
    EXPECT_EQ(slab[bytes - 1], 0);
#endif
    slab[0] = 1;
    slab[bytes - 1] = 2;
    EXPECT_EQ(slab[0] + slab[bytes - 1], 3);
#if defined(__linux__)
    if (bytes % hxHugePageBytes == 0) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(slab) % hxHugePageBytes, 0u) << bytes;
    }
#endif
  }
}
