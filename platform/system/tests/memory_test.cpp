#include "platform/system/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool AllZero(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

TEST(Memory, AlignedAlloc) {
    for (size_t align : {1u, 8u, 16u, 64u, 4096u}) {
        void* p = sys::AlignedAlloc(100, align);
        ASSERT_NE(p, nullptr) << align;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % align, 0u) << align;
        std::memset(p, 0xAB, 100);
        sys::AlignedFree(p);
    }
    EXPECT_EQ(sys::AlignedAlloc(16, 0), nullptr);
    EXPECT_EQ(sys::AlignedAlloc(16, 48), nullptr);  // not a power of two
}

TEST(Memory, GlobalBlocks) {
    sys::HGLOBAL h = sys::GlobalAlloc(sys::GHND, 100);
    ASSERT_NE(h, nullptr);
    EXPECT_GE(sys::GlobalSize(h), 100u);
    EXPECT_TRUE(AllZero(sys::GlobalLock(h), sys::GlobalSize(h)));
    EXPECT_EQ(sys::GlobalLock(h), h);
    EXPECT_FALSE(sys::GlobalUnlock(h));
    std::memset(h, 0x5A, 100);

    h = sys::GlobalReAlloc(h, 5000, sys::GMEM_MOVEABLE | sys::GMEM_ZEROINIT);
    ASSERT_NE(h, nullptr);
    EXPECT_GE(sys::GlobalSize(h), 5000u);
    const auto* b = static_cast<const unsigned char*>(h);
    EXPECT_EQ(b[0], 0x5A);
    EXPECT_EQ(b[99], 0x5A);
    EXPECT_TRUE(AllZero(b + sys::GlobalSize(h) - 4000, 4000));  // gained bytes are zero
    EXPECT_EQ(sys::GlobalReAlloc(h, 1, sys::GMEM_MODIFY), h);  // attributes only
    EXPECT_EQ(sys::GlobalFree(h), nullptr);

    EXPECT_EQ(sys::GlobalSize(nullptr), 0u);
    sys::HGLOBAL empty = sys::GlobalAlloc(sys::GMEM_FIXED, 0);
    EXPECT_NE(empty, nullptr);
    sys::GlobalFree(empty);
}

TEST(Memory, BlocksFromPlainMallocAreGlobalBlocks) {
    // A plug-in mallocs a block and hands it over; the host sizes, grows and frees it.
    void* p = std::malloc(40);
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "plug-in data", 13);
    EXPECT_GE(sys::GlobalSize(p), 40u);
    sys::HGLOBAL h = sys::GlobalReAlloc(p, 200, sys::GMEM_MOVEABLE);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(static_cast<const char*>(sys::GlobalLock(h)), "plug-in data");
    sys::GlobalFree(h);
}

TEST(Memory, FailureInjection) {
    {
        sys::ScopedAllocationFailure failAfterTwo(2);
        void* a = sys::GlobalAlloc(0, 10);
        void* b = sys::AlignedAlloc(10, 32);
        EXPECT_NE(a, nullptr);
        EXPECT_NE(b, nullptr);
        EXPECT_EQ(sys::GlobalAlloc(0, 10), nullptr);
        EXPECT_EQ(sys::AlignedAlloc(10, 32), nullptr);
        EXPECT_EQ(sys::Alloc(1), nullptr);
        // A failed resize leaves the block valid and unchanged.
        std::memset(a, 7, 10);
        EXPECT_EQ(sys::GlobalReAlloc(a, 100000, sys::GMEM_MOVEABLE), nullptr);
        EXPECT_EQ(static_cast<unsigned char*>(a)[9], 7);
        sys::GlobalFree(a);
        sys::AlignedFree(b);
    }
    void* c = sys::GlobalAlloc(0, 10);  // the guard is gone
    EXPECT_NE(c, nullptr);
    sys::GlobalFree(c);

    sys::FailAllocationsAfter(0);
    EXPECT_EQ(sys::Alloc(1), nullptr);
    EXPECT_TRUE(sys::ShouldFailAllocation());
    sys::ResetAllocationFailures();
    EXPECT_FALSE(sys::ShouldFailAllocation());
}

}  // namespace
