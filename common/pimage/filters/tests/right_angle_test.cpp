// Right-angle turns of sizes, points and pixels agree with each other.
#include <gtest/gtest.h>

#include <cstring>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/geometry/projective.h"

namespace {

class RightAngle : public ::testing::Test {
protected:
    void SetUp() override { CreateDIBFactory(); }
};

TEST_F(RightAngle, NewBitmapsKeepTheSourceLayout) {
    CDIBPtr grey16 = GetDIBFactory()->GetDIB(5, 3, 16, 0, nullptr, nullptr, true);
    const CDIBPtr turned = RotateDIB90(grey16, -90);
    ASSERT_FALSE(turned.IsEmpty());
    EXPECT_EQ(turned->GetPixelFormat(), kDIB_Gray16);
    EXPECT_EQ(turned->GetWidth(), 3);
    EXPECT_TRUE(RotateDIB90(grey16, 45).IsEmpty());
    EXPECT_TRUE(RotateDIB90(grey16, -450).IsEmpty());
}

TEST_F(RightAngle, PointsAndSizes) {
    sys::POINT p{0, 0};
    RotatePoints90({4, 3}, 90, &p, 1);
    EXPECT_EQ(p.x, 2);
    EXPECT_EQ(p.y, 0);
    p = {0, 0};
    RotatePoints90({4, 3}, -90, &p, 1);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 3);
    p = {1, 1};
    RotatePoints90({4, 3}, -450, &p, 1);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(RotateSize90({4, 3}, 270).cx, 3);
    EXPECT_EQ(RotateSize90({4, 3}, -450).cx, 4);
}

TEST_F(RightAngle, PixelsFollowThePointTurnAtEveryDepth) {
    for (int bpp : {1, 4, 8, 24, 64}) {
        for (int angle : {0, 90, 180, 270, -90}) {
            const int w = 5, h = 3;
            CDIBPtr src = GetDIBFactory()->GetDIB(w, h, bpp);
            for (int r = 0; r < h; ++r)
                for (std::int64_t i = 0; i < src->GetStride(); ++i)
                    src->GetScanLine(r)[i] = static_cast<std::uint8_t>(r * 37 + i * 11 + 1);
            const sys::SIZE size = RotateSize90({w, h}, angle);
            CDIBPtr dst = GetDIBFactory()->GetDIB(size.cx, size.cy, bpp);
            ASSERT_TRUE(RotateDIBBits90(src, dst, angle, nullptr, nullptr, 0, 1)) << bpp << "/" << angle;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    sys::POINT p{x, y};
                    RotatePoints90({w, h}, angle, &p, 1);
                    std::uint8_t a[3], b[3];
                    std::uint64_t ra = 0, rb = 0;
                    src->GetPixel(a, x, y, &ra);
                    dst->GetPixel(b, p.x, p.y, &rb);
                    EXPECT_EQ(std::memcmp(a, b, 3), 0) << bpp << "/" << angle << " at " << x << "," << y;
                    EXPECT_EQ(ra, rb);
                }
        }
    }
}

TEST_F(RightAngle, OtherAnglesAreRefusedAfterClearingSmallDepths) {
    CDIBPtr src = GetDIBFactory()->GetDIB(10, 1, 1);
    src->GetScanLine(0)[0] = 0x80;  // pixel 0
    CDIBPtr dst = GetDIBFactory()->GetDIB(10, 1, 1);
    std::memset(dst->GetScanLine(0), 0xFF, 4);
    EXPECT_FALSE(RotateDIBBits90(src, dst, 45, nullptr, nullptr, 0, 1));
    EXPECT_EQ(dst->GetScanLine(0)[0], 0);
    EXPECT_FALSE(RotateDIBBits90(src, dst, -450, nullptr, nullptr, 0, 1));
    ASSERT_TRUE(RotateDIBBits90(src, dst, 180, nullptr, nullptr, 0, 1));
    EXPECT_EQ(dst->GetScanLine(0)[1], 0x40);  // pixel 9
    int calls = 0;
    auto cancel = [](void* data, int, int) -> int {
        ++*static_cast<int*>(data);
        return 0;
    };
    EXPECT_FALSE(RotateDIBBits90(src, dst, 180, cancel, &calls, 0, 1));
    EXPECT_EQ(calls, 1);
}

}  // namespace
