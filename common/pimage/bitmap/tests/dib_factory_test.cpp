#include "common/pimage/bitmap/dib_factory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

class DIBFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateDIBFactory();
        factory = GetDIBFactory();
        DIBSetDebugSink([this](const std::string& line) { lines.push_back(line); });
    }
    void TearDown() override {
        DIBSetDebugSink(nullptr);
        DIBSetAllocationLimit(SIZE_MAX);
        factory.reset();
        DestroyDIBFactory();
    }
    std::string Output() const {
        std::string all;
        for (const auto& l : lines) all += l;
        return all;
    }
    std::shared_ptr<CDIBFactory> factory;
    std::vector<std::string> lines;
};

TEST_F(DIBFactoryTest, CountsAndDestructionThroughTheRegistry) {
    CDIBPtr dib = factory->GetDIB(8, 8, 24);
    ASSERT_FALSE(dib.IsEmpty());
    EXPECT_EQ(dib.GetRefCount(), 2);  // caller + registry
    const void* key = dib->GetBits();
    {
        CDIBPtr copy = dib;
        EXPECT_EQ(dib.GetRefCount(), 3);
    }
    EXPECT_EQ(dib.GetRefCount(), 2);
    EXPECT_EQ(factory->RegisteredEntryCount(key), 1u);
    dib.Release();
    EXPECT_TRUE(dib.IsEmpty());
    EXPECT_EQ(factory->RegisteredEntryCount(key), 0u);
    EXPECT_EQ(factory->RegisteredBufferCount(), 0u);
}

TEST_F(DIBFactoryTest, RequestsOverARegisteredBufferShareIt) {
    CDIBPtr first = factory->GetDIB(4, 4, 24);
    std::uint8_t* buffer = first->GetBits();
    // Same image size: the registered bitmap itself.
    CDIBPtr same = factory->GetDIB(4, 4, 24, 0, nullptr, buffer);
    EXPECT_EQ(same.Get(), first.Get());
    // Another size: a sub-bitmap over the same pixels that keeps the first alive.
    CDIBPtr smaller = factory->GetDIB(2, 2, 24, 0, nullptr, buffer);
    ASSERT_FALSE(smaller.IsEmpty());
    EXPECT_NE(smaller.Get(), first.Get());
    EXPECT_EQ(smaller->GetBits(), buffer);
    EXPECT_EQ(factory->RegisteredEntryCount(buffer), 2u);
    first.Reset();
    same.Reset();
    buffer[0] = 9;  // still valid memory: the sub-bitmap's parent lives
    EXPECT_EQ(smaller->GetBits()[0], 9);
    // A larger view than the buffer holds is refused rather than overrun.
    EXPECT_TRUE(factory->GetDIB(40, 40, 24, 0, nullptr, buffer).IsEmpty());
    smaller.Reset();
    EXPECT_EQ(factory->RegisteredBufferCount(), 0u);
}

TEST_F(DIBFactoryTest, RegisteringASecondBitmapOverOneBufferReturnsTheFirst) {
    CDIBPtr first = factory->GetDIB(4, 4, 24);
    auto* header = reinterpret_cast<BITMAPINFO*>(DIBAllocArray(40));
    std::memcpy(header, first->GetInfo(), 40);
    CDIBPtr second(new CDIB(CDIB::AdoptTag{}, header, first->GetBits()));
    CDIBPtr registered = factory->RegisterDIB(second);
    EXPECT_EQ(registered.Get(), first.Get());
    EXPECT_FALSE(second->OwnsMemory());
    second.Reset();  // must not free the shared pixels
    first->GetBits()[0] = 1;
    EXPECT_EQ(first.GetRefCount(), 3);
}

TEST_F(DIBFactoryTest, HeaderOverRegisteredPixels) {
    CDIBPtr first = factory->GetDIB(4, 4, 24);
    auto* header = reinterpret_cast<BITMAPINFO*>(DIBAllocArray(40));
    std::memcpy(header, first->GetInfo(), 40);
    EXPECT_EQ(factory->GetDIBFromHeader(header, first->GetBits()).Get(), first.Get());
    auto* other = reinterpret_cast<BITMAPINFO*>(DIBAllocArray(40));
    std::memcpy(other, first->GetInfo(), 40);
    other->bmiHeader.biHeight = 2;
    CDIBPtr view = factory->GetDIBFromHeader(other, first->GetBits());
    ASSERT_FALSE(view.IsEmpty());
    EXPECT_NE(view.Get(), first.Get());
    EXPECT_EQ(view->GetHeight(), 2);
    EXPECT_TRUE(factory->GetDIBFromHeader(nullptr, first->GetBits()).IsEmpty());
}

TEST_F(DIBFactoryTest, AllocationFailureFallsBackToStripsOrReports) {
    DIBSetAllocationLimit(4 * 1024 * 1024 + 1);
    factory->m_stripsAllowed = 1;
    CDIBPtr striped = factory->GetDIB(1000, 1100, 64);
    ASSERT_FALSE(striped.IsEmpty());
    EXPECT_TRUE(striped->IsStriped());
    EXPECT_EQ(factory->RegisteredEntryCount(striped->GetStrips()[0]->bits), 1u);
    EXPECT_FALSE(factory->HasAllocationFailed());

    factory->m_stripsAllowed = 0;
    CDIBPtr none = factory->GetDIB(1000, 1100, 64);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_TRUE(factory->HasAllocationFailed());
    const std::string out = Output();
    EXPECT_NE(out.find("CDIBFactory::GetDIB: DIB allocation failed (1000 x 1100 x 64 BPP - 8594 KB)\n"),
              std::string::npos);
    EXPECT_NE(out.find("CDIBFactory DIB Report\n"), std::string::npos);
    EXPECT_NE(out.find("Total: 1 DIBs, 8.4 MB\n"), std::string::npos);
    factory->ClearAllocationFailed();
    EXPECT_FALSE(factory->HasAllocationFailed());

    // Making the striped bitmap contiguous restores the strips switch.
    DIBSetAllocationLimit(SIZE_MAX);
    factory->m_stripsAllowed = 1;
    striped->GetScanLine(600)[5] = 77;
    striped->AddFlags(4);
    CDIBPtr flat = MakeContiguousDIB(striped);
    ASSERT_FALSE(flat.IsEmpty());
    EXPECT_FALSE(flat->IsStriped());
    EXPECT_EQ(flat->GetScanLine(600)[5], 77);
    EXPECT_EQ(flat->GetFlags(), 4);
    EXPECT_EQ(factory->m_stripsAllowed, 1);
    EXPECT_EQ(MakeContiguousDIB(flat).Get(), flat.Get());
}

TEST_F(DIBFactoryTest, ReportCountsSharedBuffersOnce) {
    CDIBPtr parent = factory->GetDIB(1024, 1024, 8);  // 1 MiB
    CDIBPtr a = factory->GetSubDIB(16, 16, 8, 0, nullptr, false, parent, 0);
    CDIBPtr b = factory->GetSubDIB(32, 16, 8, 0, nullptr, false, parent, 4096);
    ASSERT_FALSE(a.IsEmpty());
    ASSERT_FALSE(b.IsEmpty());
    factory->ReportDIBs();
    EXPECT_NE(Output().find("Total: 1 DIBs, 1.0 MB\n"), std::string::npos) << Output();
}

TEST_F(DIBFactoryTest, CloneCopiesPixelsAndFlags) {
    for (int bpp : {8, 24, 32, 64}) {
        CDIBPtr src = factory->GetDIB(5, 3, bpp);
        for (int y = 0; y < 3; ++y)
            for (std::int64_t i = 0; i < src->GetStride(); ++i)
                src->GetScanLine(y)[i] = static_cast<std::uint8_t>(y * 31 + i);
        src->AddFlags(16);
        CDIBPtr copy = factory->CloneDIB(src);
        ASSERT_FALSE(copy.IsEmpty()) << bpp;
        EXPECT_NE(copy->GetBits(), src->GetBits());
        EXPECT_EQ(copy->GetPixelFormat(), src->GetPixelFormat());
        EXPECT_EQ(copy->GetFlags(), 16);
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(std::memcmp(copy->GetScanLine(y), src->GetScanLine(y), 5 * bpp / 8), 0) << bpp;
    }
}

TEST_F(DIBFactoryTest, HandlesAreSafeAcrossThreads) {
    CDIBPtr shared = factory->GetDIB(16, 16, 24);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                CDIBPtr copy = shared;
                CDIBPtr own = factory->GetDIB(4, 4, 8);
                copy = own;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(shared.GetRefCount(), 2);
    EXPECT_EQ(factory->RegisteredBufferCount(), 1u);
}

}  // namespace
