// Luma and colour-difference planes and back.
#include "common/pimage/raw/luma_chroma.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(LumaChroma, TablesPlanesAndRoundTrips) {
    for (float power : {2.2f, 1.5f}) {
        CLumaChromaConverter c;
        c.SetPower(power);
        c.BuildTables();
        EXPECT_EQ(c.Decode(0), 0.0f);
        EXPECT_EQ(c.Encode(0), 0.0f);
        EXPECT_NEAR(c.Decode(65535), 65535.0f, 0.5f);
        EXPECT_EQ(c.Encode(65536), c.Encode(65535));

        // 8-bit black and white, and grey pixels with no colour difference.
        const std::uint8_t px[9] = {0, 0, 0, 255, 255, 255, 90, 90, 90};
        std::uint16_t y[3], cb[3], cr[3];
        c.RowToPlanes8(px, y, cb, cr, 3, 3);
        EXPECT_EQ(y[0], 127) << power;
        EXPECT_EQ(y[1], 65407) << power;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(cb[k], 32768) << power << " " << k;
            EXPECT_EQ(cr[k], 32768) << power << " " << k;
        }
        // Back to 8 bits: v or v + 1 (the dither), 255 stays.
        std::uint8_t back[9];
        c.PlanesToRow8(y, cb, cr, back, 3, 3);
        for (int k = 0; k < 9; ++k) {
            EXPECT_GE(back[k], px[k]) << k;
            EXPECT_LE(back[k], std::min(255, px[k] + 1)) << k;
        }

        // A coloured 64-bit pixel comes back within the curves' rounding.
        const std::uint16_t deep[8] = {52000, 21000, 9000, 1234, 300, 40000, 65535, 5};
        std::uint16_t dy[2], dcb[2], dcr[2], out[8];
        c.RowToPlanes16(deep, dy, dcb, dcr, 2);
        c.PlanesToRow16(dy, dcb, dcr, out, 2);
        for (int k = 0; k < 2; ++k)
            for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(out[4 * k + ch], deep[4 * k + ch], 80) << power << " " << k;
        EXPECT_EQ(out[3], 65535);
    }
}

}  // namespace
