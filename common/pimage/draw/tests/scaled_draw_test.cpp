// The bits entries draw nothing for arguments their scaler refuses.
#include <gtest/gtest.h>

#include "common/pimage/draw/scaled_draw.h"
#include "common/pimage/filters/tests/scaled_bits_fixture.h"

namespace {

TEST(ScaledDraw, RefusedArgumentsDrawNothing) {
    scaled_bits_test::Bmp b(4, 4, 24);
    scaled_bits_test::Bmp pal8(4, 4, 8);
    for (const scaled_bits_test::RefusedCase& c : scaled_bits_test::RefusedCases(b, pal8)) {
        EXPECT_EQ(DrawScaledBitsReduce(nullptr, 0, 0, c.dw, c.dh, c.h, c.bits, nullptr, c.sx, c.sy, c.sw, c.sh, true,
                                       false, false, 1, 254, nullptr, nullptr, false, nullptr),
                  0)
            << c.name;
    }
}

}  // namespace
