// Bitmap records read back from archives and files, and the records that are
// refused.
#include <cereal/archives/binary.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/pimage/bitmap/tests/dib_factory_fixture.h"
#include "platform/system/testing/temp_dir.h"

namespace {

using dib_test::FactoryTest;

// A record: the five fields, then `rows` rows of `rowLength` bytes where byte
// i of row r is r * 16 + i.
std::string Record(std::int32_t w, std::int32_t h, std::int32_t bpp, std::int32_t rowLength, std::int32_t compression,
                   int rows = -1) {
    std::ostringstream out(std::ios::binary);
    {
        cereal::BinaryOutputArchive ar(out);
        ar(w, h, bpp, rowLength, compression);
        for (int r = 0; r < (rows < 0 ? h : rows); ++r)
            for (int i = 0; i < rowLength; ++i) {
                const auto b = static_cast<std::uint8_t>(r * 16 + i);
                ar(b);
            }
    }
    return out.str();
}

CDIBPtr Read(CDIBFactory& f, const std::string& bytes, bool forceStrips = false) {
    std::istringstream in(bytes, std::ios::binary);
    cereal::BinaryInputArchive ar(in);
    return f.GetDIBFromArchive(ar, forceStrips, bytes.size());
}

TEST_F(FactoryTest, RecordsReadBackRowByRow) {
    const CDIBPtr rgb = Read(*factory, Record(3, 2, 24, 12, 0));
    ASSERT_FALSE(rgb.IsEmpty());
    EXPECT_EQ(rgb->GetPixelFormat(), kDIB_BGR24);
    EXPECT_EQ(rgb->GetScanLine(1)[0], 16);  // row 1 is the second stored row
    EXPECT_EQ(rgb.GetRefCount(), 2);  // registered

    const CDIBPtr bgra = Read(*factory, Record(3, 2, 32, 16, 1002));
    ASSERT_FALSE(bgra.IsEmpty());
    EXPECT_TRUE(bgra->RowsPadded());
    EXPECT_EQ(bgra->GetScanLine(1)[15], 31);

    // 8-bit records are grey whatever palette the bitmap had.
    const CDIBPtr grey = Read(*factory, Record(4, 1, 8, 4, 0));
    ASSERT_FALSE(grey.IsEmpty());
    EXPECT_EQ(grey->GetPixelFormat(), kDIB_Gray8);
    EXPECT_EQ(grey->GetPalette()[200].rgbGreen, 200);

    const CDIBPtr none = Read(*factory, Record(5, 0, 24, 16, 0));
    ASSERT_FALSE(none.IsEmpty());
    EXPECT_EQ(none->GetHeight(), 0);

    // A stored row longer than the bitmap's own keeps the following rows in place.
    const CDIBPtr wide = Read(*factory, Record(3, 2, 24, 20, 0));
    ASSERT_FALSE(wide.IsEmpty());
    EXPECT_EQ(wide->GetScanLine(1)[0], 16);

    const CDIBPtr strips = Read(*factory, Record(4, 3, 64, 32, 1001), true);
    ASSERT_FALSE(strips.IsEmpty());
    EXPECT_TRUE(strips->IsStriped());
    EXPECT_EQ(strips->GetScanLine(2)[5], 37);
}

TEST_F(FactoryTest, BadRecordsAreRefusedBeforeAllocation) {
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"depth 48", Record(2, 2, 48, 12, 1001)},
        {"rows shorter than the pixels", Record(4, 2, 24, 8, 0)},
        {"more rows than bytes", Record(3, 1000, 24, 12, 0, 2)},
        {"cut in a row", Record(3, 2, 24, 12, 0, 2).substr(0, 20 + 12 + 5)},
        {"cut in the header", Record(3, 2, 24, 12, 0).substr(0, 10)},
        {"huge width", Record(1 << 24, 1, 8, 1 << 24, 0, 0)},
        {"negative width", Record(-3, 2, 24, 12, 0)},
        {"a row longer than the bytes", Record(4, 1, 24, 1 << 30, 0, 0)},
        {"16-bit colour", Record(2, 2, 16, 4, 0)},
        {"grey code on 24-bit", Record(2, 2, 24, 8, 1000)},
    };
    for (const Case& c : cases) {
        factory->ClearAllocationFailed();
        EXPECT_TRUE(Read(*factory, c.bytes).IsEmpty()) << c.what;
        EXPECT_TRUE(factory->HasAllocationFailed()) << c.what;
    }
    EXPECT_EQ(factory->RegisteredBufferCount(), 0u);
}

TEST_F(FactoryTest, FilesHoldOneRecord) {
    sys::testing::TempDir dir("dibload");
    const std::string bytes = Record(3, 2, 24, 12, 0);
    std::ofstream(dir / "whole", std::ios::binary) << bytes;
    std::ofstream(dir / "cut", std::ios::binary) << bytes.substr(0, bytes.size() - 4);
    const CDIBPtr back = factory->GetDIBFromFile(dir / "whole", false);
    ASSERT_FALSE(back.IsEmpty());
    EXPECT_EQ(back->GetScanLine(1)[11], 27);
    EXPECT_TRUE(factory->GetDIBFromFile(dir / "cut", false).IsEmpty());
    EXPECT_TRUE(factory->HasAllocationFailed());
    EXPECT_TRUE(factory->GetDIBFromFile(dir / "missing", false).IsEmpty());
    EXPECT_TRUE(factory->GetDIBFromFile("", false).IsEmpty());
}

}  // namespace
