// Area-averaging shrinkers.
#include <gtest/gtest.h>

#include <vector>

#include "common/pimage/filters/framework/shrink.h"
#include "common/pimage/filters/tests/test_images.h"

namespace {

TEST(ShrinkDIBArea, MeansOverRunBlocks) {
    // 5 columns into 2: runs 2 and 3; 2 rows into 1.
    const std::vector<unsigned> top{10, 20, 30, 40, 51}, bottom{10, 20, 30, 40, 50};
    auto value = [&](int x, int y) { return y == 0 ? top[x] : bottom[x]; };
    struct Case {
        const char* name;
        int bpp;
        int (*shrink)(const CDIBPtr&, const CDIBPtr&, int);
        int targetBpp;
        unsigned scale;
    } cases[] = {
        {"8-bit grey", 8, ShrinkDIBArea8, 8, 1},
        {"8-bit palette into 24", 8, ShrinkDIBArea, 24, 1},
        {"24-bit", 24, ShrinkDIBArea, 24, 1},
        {"32-bit", 32, ShrinkDIBArea, 24, 1},
        {"64-bit", 64, ShrinkDIBArea64, 24, 257},
    };
    for (const Case& c : cases) {
        CDIBPtr src = ft::Make(5, 2, c.bpp, [&](int x, int y, int) { return value(x, y) * c.scale; });
        CDIBPtr dst = ft::MakeConst(2, 1, c.targetBpp, 0);
        ASSERT_EQ(c.shrink(src, dst, 0), 1) << c.name;
        // (10+20+10+20)/4 = 15; (30+40+51+30+40+50)/6 = 40.17 -> 40.
        for (int ch = 0; ch < ft::Samples(dst); ++ch) {
            EXPECT_EQ(ft::Get(dst, 0, 0, ch), 15u) << c.name;
            EXPECT_EQ(ft::Get(dst, 1, 0, ch), 40u) << c.name;
        }
    }
}

TEST(ShrinkDIBArea, RoundsTheMeanAndKeepsChannelOrder) {
    CDIBPtr src = ft::Make(2, 1, 24, [](int x, int, int c) { return x == 0 ? 10u + c : 11u + 2 * c; });
    CDIBPtr dst = ft::MakeConst(1, 1, 24, 0);
    ASSERT_EQ(ShrinkDIBArea(src, dst), 1);
    EXPECT_EQ(ft::Get(dst, 0, 0, 0), 11u);  // (10 + 11) / 2 = 10.5 -> 11
    EXPECT_EQ(ft::Get(dst, 0, 0, 1), 12u);  // (11 + 13) / 2
    EXPECT_EQ(ft::Get(dst, 0, 0, 2), 14u);  // (12 + 15) / 2 = 13.5 -> 14
    // 64-bit red, green, blue (memory order) land in the red, green, blue
    // bytes (memory order blue, green, red).
    CDIBPtr wide = ft::Make(1, 1, 64, [](int, int, int c) { return c == 0 ? 0xAB00u : c == 2 ? 0x1200u : 0u; });
    ASSERT_EQ(ShrinkDIBArea64(wide, dst), 1);
    EXPECT_EQ(ft::Get(dst, 0, 0, 2), 0xABu);
    EXPECT_EQ(ft::Get(dst, 0, 0, 1), 0x00u);
    EXPECT_EQ(ft::Get(dst, 0, 0, 0), 0x12u);
}

TEST(ShrinkDIBArea, GrownDirectionTakesTheNearestLowerPixel) {
    CDIBPtr src = ft::Make(2, 1, 8, [](int x, int, int) { return x == 0 ? 7u : 90u; });
    CDIBPtr dst = ft::MakeConst(4, 1, 8, 0);
    ASSERT_EQ(ShrinkDIBArea8(src, dst), 1);
    const unsigned want[4] = {7, 7, 90, 90};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(ft::Get(dst, x, 0), want[x]);
}

TEST(ShrinkDIBArea, RefusesEmptyImagesAndWrongDepths) {
    CDIBPtr s24 = ft::MakeConst(4, 4, 24, 1), s8 = ft::MakeConst(4, 4, 8, 1), s64 = ft::MakeConst(4, 4, 64, 1);
    CDIBPtr t24 = ft::MakeConst(2, 2, 24, 0), t8 = ft::MakeConst(2, 2, 8, 0), t32 = ft::MakeConst(2, 2, 32, 0);
    EXPECT_EQ(ShrinkDIBArea(s24, t32), 0);
    EXPECT_EQ(ShrinkDIBArea(CDIBPtr(), t24), 0);
    EXPECT_EQ(ShrinkDIBArea(s24, CDIBPtr()), 0);
    EXPECT_EQ(ShrinkDIBArea(s64, t24), 0);   // 64-bit has its own shrinker
    EXPECT_EQ(ShrinkDIBArea64(s24, t24), 0);
    EXPECT_EQ(ShrinkDIBArea64(s64, t8), 0);
    EXPECT_EQ(ShrinkDIBArea8(s24, t8), 0);
    EXPECT_EQ(ShrinkDIBArea8(s8, t24), 0);
}

}  // namespace
