// Memory: aligned blocks, the global-memory blocks plug-ins and the host hand
// to each other, and allocation-failure injection for tests.
//
// Global blocks: an HGLOBAL is simply a pointer from malloc. GlobalLock returns
// it unchanged, GlobalUnlock does nothing, GlobalFree is free(). So a block a
// plug-in got from malloc can be handed to the host as an HGLOBAL and the other
// way round. GlobalSize is malloc_usable_size(): it can be MORE than the size
// asked for (never less). GMEM_MOVEABLE and GMEM_FIXED behave the same (a
// block may move on GlobalReAlloc; the pointer returned is the one to use).
#pragma once

#include "platform/system/wintypes.h"

#include <cstddef>

namespace sys {

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_NOCOMPACT = 0x0010;
inline constexpr UINT GMEM_NODISCARD = 0x0020;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_MODIFY = 0x0080;
inline constexpr UINT GMEM_DISCARDABLE = 0x0100;
inline constexpr UINT GMEM_SHARE = 0x2000;
inline constexpr UINT GMEM_DDESHARE = GMEM_SHARE;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// A block of `size` bytes (a zero size gives a small valid block); null when
// out of memory. GMEM_ZEROINIT zeroes every usable byte.
HGLOBAL GlobalAlloc(UINT flags, size_t size);
// Resizes, keeping the contents up to the smaller size; GMEM_ZEROINIT zeroes
// the bytes gained. Null on failure, the old block then still valid. With
// GMEM_MODIFY only the attributes change: the block is returned as it is.
// A null block is allocated as by GlobalAlloc.
HGLOBAL GlobalReAlloc(HGLOBAL block, size_t size, UINT flags);
void* GlobalLock(HGLOBAL block);      // the block itself
bool GlobalUnlock(HGLOBAL block);     // always false: the lock count is 0
size_t GlobalSize(HGLOBAL block);     // usable size, 0 for null
HGLOBAL GlobalFree(HGLOBAL block);    // frees; returns null (success)

// malloc/realloc/free that honour failure injection.
void* Alloc(size_t size);
void* ReAlloc(void* block, size_t size);
void Free(void* block);

// `alignment` must be a power of two; null when it is not, or out of memory.
// Free with AlignedFree (which is free()).
void* AlignedAlloc(size_t size, size_t alignment);
void AlignedFree(void* block);

// ---- failure injection ------------------------------------------------------

// After `n` more successful allocations through the functions above, every
// further one fails (returns null) until ResetAllocationFailures. Process-wide.
// n = 0 fails the next one.
void FailAllocationsAfter(long n);
void ResetAllocationFailures();
// True when the next allocation is to fail; counts the allocation otherwise.
// Other allocators of the program call this to take part in injection.
bool ShouldFailAllocation();

class ScopedAllocationFailure {
public:
    explicit ScopedAllocationFailure(long n) { FailAllocationsAfter(n); }
    ~ScopedAllocationFailure() { ResetAllocationFailures(); }
    ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
    ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;
};

}  // namespace sys
