// Pool of equal-sized blocks for the many small objects of a workbook (cells, rows, formula tokens
// and results).
//
// Each thread has pools of its own (the model's thread, and the worker threads that evaluate formulas
// in parallel), so that no lock is taken: a block freed on another thread than the one that made it
// joins the free list of the thread that frees it.
//
// Blocks are cut from slabs by bumping a pointer, so a new slab costs nothing until its blocks are
// used; freed blocks go to a free list and are handed out first. Slabs grow geometrically up to a
// few megabytes, each touched page by page as its blocks are handed out (no hint for huge pages:
// a slab's last huge page would be resident whole, and its fault may wait for the kernel to compact
// memory). Slabs are kept for reuse until the process ends.
//
// Under the address sanitizer every block comes from the global allocator, so that a use after free
// is still reported.
#pragma once

#include "platform/core/page_memory.h"
#include "platform/core/worker_threads.h"

#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define HX_BLOCK_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HX_BLOCK_POOL 0
#endif
#endif
#ifndef HX_BLOCK_POOL
#define HX_BLOCK_POOL 1
#endif

// The bytes the block pools of the model's threads have cut from their slabs (blocks in use or on a
// free list), for measuring memory: the rest of a slab is address space the process has not touched.
// The worker threads' pools (a parallel calculation's temporaries) are not counted.
inline std::size_t& hxSpreadSheetBlockPoolBytes()
{
  static std::size_t bytes = 0;
  return bytes;
}

// Slabs of the pools: pages mapped by the platform (platform/core/page_memory.h) where the system
// allows; those of a whole number of huge pages start at a huge page boundary.
class hxSpreadSheetBlockSlab {
public:
  static constexpr std::size_t HugePageBytes = hxHugePageBytes;

  static unsigned char* Allocate(std::size_t ABytes) { return hxAllocatePages(ABytes); }
};

template <std::size_t BlockSize, std::size_t MaxSlabBytes = hxSpreadSheetBlockSlab::HugePageBytes>
class hxSpreadSheetBlockPool {
public:
  static void* Allocate()
  {
#if HX_BLOCK_POOL
    hxSpreadSheetBlockPool& pool = Instance();
    if (TNode* node = pool.FFree) {
      pool.FFree = node->Next;
      return node;
    }
    if (pool.FNext == pool.FEnd) pool.Grow();
    void* result = pool.FNext;
    pool.FNext += BlockSize;
    if (pool.FCounted) hxSpreadSheetBlockPoolBytes() += BlockSize;
    return result;
#else
    return ::operator new(BlockSize);
#endif
  }

  static void Free(void* APointer) noexcept
  {
    if (!APointer) return;
#if HX_BLOCK_POOL
    hxSpreadSheetBlockPool& pool = Instance();
    TNode* node = static_cast<TNode*>(APointer);
    node->Next = pool.FFree;
    pool.FFree = node;
#else
    ::operator delete(APointer);
#endif
  }

private:
  struct TNode { TNode* Next; };
  static_assert(BlockSize >= sizeof(TNode) && BlockSize % alignof(TNode) == 0);

  // 128 KB doubling to MaxSlabBytes: a small workbook keeps small slabs, a large one takes the
  // memory of many blocks in one mapping.
  static constexpr std::size_t FirstSlabBytes = std::size_t(128) << 10;
  static_assert(MaxSlabBytes >= FirstSlabBytes);

  // One per thread, never destroyed: a workbook freed during exit still gives its blocks back to a
  // live pool. (A pointer set on first use: no guard on the way to it.)
  static hxSpreadSheetBlockPool& Instance()
  {
    static thread_local hxSpreadSheetBlockPool* pool = nullptr;
    if (!pool) [[unlikely]] {
      pool = new hxSpreadSheetBlockPool;
      pool->FCounted = !hxOnWorkerThread();
    }
    return *pool;
  }

  void Grow()
  {
    const std::size_t bytes = FNextSlabBytes;
    unsigned char* slab = hxSpreadSheetBlockSlab::Allocate(bytes);  // left uninitialised
    FNext = slab;
    FEnd = slab + bytes / BlockSize * BlockSize;
    if (FNextSlabBytes < MaxSlabBytes) FNextSlabBytes *= 2;
  }

  TNode* FFree = nullptr;
  unsigned char* FNext = nullptr;
  unsigned char* FEnd = nullptr;
  std::size_t FNextSlabBytes = FirstSlabBytes;
  bool FCounted = true;
};
