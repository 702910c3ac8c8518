// Bilateral weights and kernel: table values, flat areas, masked and
// weightless neighbourhoods, the cut at the plane's edges, an edge kept by
// narrow range weights, and the size of the 16-bit spatial tables.
#include "common/pimage/gpu/bilateral_weights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace pgpu {
namespace {

// A plane inside a frame of outliers, so that reading outside shows.
struct Plane8 {
    int w, h, pad = 3;
    std::vector<uint8_t> data;
    Plane8(int w_, int h_, uint8_t (*f)(int, int)) : w(w_), h(h_), data(size_t(w_ + 2 * pad) * (h_ + 2 * pad), 255) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) At(x, y) = f(x, y);
    }
    uint8_t& At(int x, int y) { return data[size_t(y + pad) * (w + 2 * pad) + x + pad]; }
    // rows[i] for i in -r .. r around row y, based at column 0.
    std::vector<const uint8_t*> Rows(int y, int r) {
        std::vector<const uint8_t*> rows(size_t(2 * r + 1));
        for (int i = -r; i <= r; ++i) rows[size_t(i + r)] = &data[size_t(y + i + pad) * (w + 2 * pad) + pad];
        return rows;
    }
};

std::vector<int> DiscMask(int r, int centre) {
    std::vector<int> m(size_t(2 * r + 1) * (2 * r + 1));
    for (int i = -r; i <= r; ++i)
        for (int j = -r; j <= r; ++j) m[size_t(i + r) * (2 * r + 1) + j + r] = i * i + j * j <= r * r;
    m[size_t(r) * (2 * r + 1) + r] = centre;
    return m;
}

uint8_t Smooth(const BilateralWeights& w, Plane8& p, int x, int y, int r, const std::vector<int>& mask) {
    auto rows = p.Rows(y, r);
    return BilateralSample8(w, rows.data() + r, x, y, p.w, p.h, r, mask.data());
}

TEST(BilateralWeights, RangeTableValues) {
    BilateralWeights w;
    InitBilateralWeights(w, 255);
    FillRangeWeights(w, 12, 1.0);
    EXPECT_EQ(w.range[0], 2607);  // 4096 / (pi / 4) x 0.5
    EXPECT_EQ(w.range[255], 521);  // 4096 / (pi + pi / 4) x 0.5
    EXPECT_EQ(w.range[-255], 521);
    FillRangeSpatialWeights(w, 12, 2.718281828459045, 0.5, 2.0, 3);
    ASSERT_EQ(w.tables.size(), 16u);
    EXPECT_EQ(w.tables[0][255], 4096);  // no distance, no difference
    EXPECT_EQ(w.tables[3 * 4 + 3][255], int(std::exp(-0.5 / 4.0 * 18 / 9) * 4096));
    EXPECT_EQ(w.tables[0][0], int(std::exp(-1.0 / 0.25) * 4096));
    FreeBilateralWeights(w);
    EXPECT_FALSE(w.range);
}

TEST(BilateralWeights, SamplesFlatMaskedEdgesAndBorders) {
    BilateralWeights w;
    InitBilateralWeights(w, 255);
    FillRangeWeights(w, 12, 0.1);
    const int r = 2;
    const auto disc = DiscMask(r, 1);
    Plane8 flat(9, 7, [](int, int) -> uint8_t { return 77; });
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) ASSERT_EQ(Smooth(w, flat, x, y, r, disc), 77) << "flat stays flat, also at edges";

    // A step from 40 to 200 between columns 3 and 4: narrow range weights
    // keep it; each side's noise-free value stays.
    Plane8 step(8, 5, [](int x, int) -> uint8_t { return x < 4 ? 40 : 200; });
    EXPECT_EQ(Smooth(w, step, 3, 2, r, disc), 40);
    EXPECT_EQ(Smooth(w, step, 4, 2, r, disc), 200);
    // Wide range weights blur it.
    BilateralWeights wide;
    InitBilateralWeights(wide, 255);
    FillRangeWeights(wide, 12, 100.0);
    EXPECT_GT(Smooth(wide, step, 3, 2, r, disc), 70);

    // A mask that leaves nothing keeps the value; so do weights all 0.
    const std::vector<int> none(size_t(2 * r + 1) * (2 * r + 1), 0);
    EXPECT_EQ(Smooth(w, step, 3, 2, r, none), 40);
    BilateralWeights zero;
    InitBilateralWeights(zero, 255);
    EXPECT_EQ(Smooth(zero, step, 4, 2, r, disc), 200);

    // Spatial weights and the centre left out: a lone spike takes its
    // neighbours' value; in the corner only the plane's samples count.
    Plane8 spike(5, 5, [](int x, int y) -> uint8_t { return x == 0 && y == 0 ? 90 : 100; });
    BilateralWeights both;
    InitBilateralWeights(both, 255);
    FillRangeSpatialWeights(both, 12, 2.718281828459045, 1.0, 2.0, r);
    EXPECT_EQ(Smooth(both, spike, 0, 0, r, DiscMask(r, 0)), 100);
}

TEST(BilateralWeights, SixteenBitSpatialTables) {
    BilateralWeights w;
    InitBilateralWeights(w, 65535);
    FillRangeSpatialWeights(w, 12, 2.718281828459045, 20.0 * 256 / 2 / 65535, 2 * 1.5, 2);
    ASSERT_EQ(w.tables.size(), 9u);
    for (const auto& t : w.tables) ASSERT_EQ(t.size(), 131071u);
    std::vector<uint16_t> rows(5 * 5, 30000);
    rows[12] = 30100;  // the centre, a little above its neighbours
    std::vector<const uint16_t*> r = {&rows[0], &rows[5], &rows[10], &rows[15], &rows[20]};
    const auto mask = DiscMask(2, 1);
    const uint16_t v = BilateralSample16(w, r.data() + 2, 2, 2, 5, 5, 2, mask.data());
    EXPECT_GT(v, 30000);
    EXPECT_LT(v, 30100);
}

}  // namespace
}  // namespace pgpu
