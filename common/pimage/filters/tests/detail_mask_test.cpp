#include <gtest/gtest.h>

#include "common/pimage/filters/denoise/detail_mask.h"
#include "common/pimage/filters/tests/test_images.h"

namespace {

CDIBPtr Zeros(int w, int h, int bpp) { return ft::MakeConst(w, h, bpp, 0); }

}  // namespace

TEST(DetailMask, ThresholdedSobelMagnitude) {
    // A vertical step 0 -> 100 between columns 2 and 3: m = 400 beside it.
    const CDIBPtr step = ft::Make(6, 5, 8, [](int x, int, int) { return x < 3 ? 0u : 100u; });
    struct Case {
        float scale;
        int threshold;
        unsigned beside;
    };
    const Case cases[] = {{0.5f, 10, 200}, {0.5f, 400, 0}, {1.0f, 10, 255}, {0.00125f, 0, 0} /* 0.5 ties to even */};
    const std::atomic<int> go{1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        CDIBPtr mask = Zeros(6, 5, 8);
        DetailEdgeRows(go, 6, 5, mask, c.scale, c.threshold, step);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                const bool frame = x == 0 || y == 0 || x == 5 || y == 4;
                const unsigned want = !frame && (x == 2 || x == 3) ? c.beside : 0u;
                EXPECT_EQ(ft::Get(mask, x, y), want) << x << "," << y;
            }
    }
    // A flat picture gives nothing; a cleared flag skips every row.
    CDIBPtr mask = Zeros(6, 5, 8);
    DetailEdgeRows(go, 6, 5, mask, 3.0f, 0, ft::MakeConst(6, 5, 8, 77));
    EXPECT_EQ(ft::MaxDiff(mask, Zeros(6, 5, 8)), 0u);
    const std::atomic<int> stop{0};
    DetailEdgeRows(stop, 6, 5, mask, 0.5f, 10, step);
    EXPECT_EQ(ft::MaxDiff(mask, Zeros(6, 5, 8)), 0u);
    // 16-bit grey: the same in 16-bit units (threshold times 257).
    const CDIBPtr deep = ft::Make(6, 5, 16, [](int x, int, int) { return x < 3 ? 0u : 25700u; });
    CDIBPtr mask16 = Zeros(6, 5, 16);
    DetailEdgeRows(go, 6, 5, mask16, 0.5f, 10, deep);
    EXPECT_EQ(ft::Get(mask16, 2, 2), 51400u);
    DetailEdgeRows(go, 6, 5, mask16, 0.5f, 400, deep);  // 400 x 257 = 102800: not above
    EXPECT_EQ(ft::Get(mask16, 3, 2), 0u);
}

TEST(DetailMask, BuildFromColourPicture) {
    const CDIBPtr src = ft::Make(24, 16, 24, [](int x, int, int) { return x < 12 ? 20u : 220u; });
    CDIBPtr mask = BuildDetailMask(src, 1.0f, 5.0f * 0.5f, 1.0f - 0.5f);
    ASSERT_FALSE(mask.IsEmpty());
    EXPECT_EQ(mask->GetPixelFormat(), kDIB_Gray8);
    EXPECT_GT(ft::Get(mask, 11, 8), 100u);
    EXPECT_EQ(ft::Get(mask, 3, 8), 0u);
    EXPECT_EQ(ft::Get(mask, 11, 0), 0u);  // frame
    CDIBPtr deep = BuildDetailMask(ft::MakeConst(8, 8, 64, 3000), 1.0f, 1.0f, 0.0f);
    ASSERT_FALSE(deep.IsEmpty());
    EXPECT_EQ(deep->GetPixelFormat(), kDIB_Gray16);
    EXPECT_TRUE(BuildDetailMask(ft::MakeConst(8, 8, 8, 3), 1.0f, 1.0f, 0.0f).IsEmpty());
}
