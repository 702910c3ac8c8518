#include <gtest/gtest.h>

#include "common/pimage/filters/framework/resample.h"
#include "common/pimage/filters/tests/test_images.h"

// The resize entry: the route by format and direction.
TEST(ResampleEntry, RoutesByFormatAndDirection) {
    struct Case {
        const char* name;
        int bpp, w, h, tw, th, skipGrey;
        int wantBpp;
    };
    const Case cases[] = {
        {"shrink: area average into 24 bits", 24, 40, 30, 20, 15, 1, 24},
        {"mixed: enlarged, then shrunk", 24, 10, 10, 30, 5, 1, 24},
        {"both grow: the source's format", 64, 8, 8, 16, 12, 1, 64},
        {"32-bit keeps its alpha", 32, 8, 8, 4, 20, 1, 32},
        {"grey shrunk with the shortcut stays grey", 8, 20, 20, 5, 5, 0, 8},
        {"grey shrunk without the shortcut", 8, 20, 20, 5, 5, 1, 24},
        {"equal size counts as shrinking", 24, 9, 7, 9, 7, 1, 24},
        {"16-bit grey shrinks as grey, not as 5-5-5", 16, 8, 8, 4, 4, 1, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool wide = c.bpp == 64 || c.bpp == 16;
        CDIBPtr src = ft::Make(c.w, c.h, c.bpp, [&](int, int, int ch) {
            if (ch == 3) return wide ? 40000u : 90u;
            return wide ? 30000u : 120u;
        });
        CDIBPtr out;
        ASSERT_EQ(ResampleImage(src, out, sys::SIZE{c.tw, c.th}, c.skipGrey), 1);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(out->GetWidth(), c.tw);
        EXPECT_EQ(out->GetHeight(), c.th);
        EXPECT_EQ(out->GetBitCount(), c.wantBpp);
        // A flat picture stays flat through every route.
        const unsigned level = out->GetBitCount() == 64 ? 30000u : (wide ? 30000u >> 8 : 120u);
        EXPECT_NEAR(static_cast<int>(ft::Get(out, c.tw / 2, c.th / 2, 0)), static_cast<int>(level), 1);
        if (c.wantBpp == 32) {
            EXPECT_EQ(ft::Get(out, 1, 1, 3), 90u);
        }
    }
    CDIBPtr out;
    const CDIBPtr src = ft::MakeConst(4, 4, 24, 1);
    EXPECT_EQ(ResampleImage(src, out, sys::SIZE{0, 5}, 1), 0);
    EXPECT_EQ(ResampleImage(CDIBPtr(), out, sys::SIZE{5, 5}, 1), 0);
    EXPECT_EQ(ResampleImage(src, out, sys::SIZE{2000000000, 2000000000}, 1), 0);
    CDIBPtr target = GetDIBFactory()->GetDIB(8, 2, 24);
    ASSERT_EQ(ResampleTwoStep(src, target, 1), 1);
    EXPECT_EQ(target->GetWidth(), 8);
    CDIBPtr empty;
    EXPECT_EQ(ResampleToSize(src, empty, 0), 0);
}
