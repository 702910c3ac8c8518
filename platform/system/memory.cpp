#include "platform/system/memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace sys {

namespace {

// -1: injection off; otherwise the number of allocations still allowed.
std::atomic<long> g_allowed{-1};

}  // namespace

void FailAllocationsAfter(long n) { g_allowed.store(n < 0 ? 0 : n); }
void ResetAllocationFailures() { g_allowed.store(-1); }

bool ShouldFailAllocation() {
    long left = g_allowed.load(std::memory_order_relaxed);
    while (left >= 0) {
        if (left == 0) return true;
        if (g_allowed.compare_exchange_weak(left, left - 1)) return false;
    }
    return false;
}

void* Alloc(size_t size) {
    if (ShouldFailAllocation()) return nullptr;
    return std::malloc(size ? size : 1);
}

void* ReAlloc(void* block, size_t size) {
    if (ShouldFailAllocation()) return nullptr;
    return std::realloc(block, size ? size : 1);
}

void Free(void* block) { std::free(block); }

void* AlignedAlloc(size_t size, size_t alignment) {
    if (alignment == 0 || (alignment & (alignment - 1)) != 0) return nullptr;
    if (ShouldFailAllocation()) return nullptr;
    if (alignment < sizeof(void*)) alignment = sizeof(void*);
    void* p = nullptr;
    if (posix_memalign(&p, alignment, size ? size : 1) != 0) return nullptr;
    return p;
}

void AlignedFree(void* block) { std::free(block); }

HGLOBAL GlobalAlloc(UINT flags, size_t size) {
    void* p = Alloc(size);
    if (p && (flags & GMEM_ZEROINIT)) std::memset(p, 0, malloc_usable_size(p));
    return p;
}

HGLOBAL GlobalReAlloc(HGLOBAL block, size_t size, UINT flags) {
    if (!block) return GlobalAlloc(flags, size);
    if (flags & GMEM_MODIFY) return block;
    const size_t oldSize = malloc_usable_size(block);
    void* p = ReAlloc(block, size);
    if (!p) return nullptr;
    const size_t newSize = malloc_usable_size(p);
    if ((flags & GMEM_ZEROINIT) && newSize > oldSize)
        std::memset(static_cast<char*>(p) + oldSize, 0, newSize - oldSize);
    return p;
}

void* GlobalLock(HGLOBAL block) { return block; }
bool GlobalUnlock(HGLOBAL) { return false; }
size_t GlobalSize(HGLOBAL block) { return block ? malloc_usable_size(block) : 0; }

HGLOBAL GlobalFree(HGLOBAL block) {
    std::free(block);
    return nullptr;
}

}  // namespace sys
