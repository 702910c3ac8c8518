// Zoomed drawing of images: block averages when reducing, parts drawn again
// from the recorded maps, nearest pixels when enlarging (no display needed).
#include "common/layerengine/view/zoomed_image_drawer.h"
#include "common/pimage/bitmap/dib_factory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A w x h 24-bit picture from f(x, y) (top-down) as one grey level.
template <class F>
CDIBPtr Grey24(int w, int h, F f) {
    CDIBPtr dib = GetDIBFactory()->GetDIB(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) std::memset(dib->GetScanLine(h - 1 - y) + x * 3, f(x, y), 3);
    return dib;
}

TEST(ZoomedImageDrawer, ReducingAveragesBlocks) {
    CreateDIBFactory();
    // A picture whose 2 x 2, 4 x 4 and 8 x 8 averages differ from its pixels.
    const CDIBPtr src = Grey24(120, 120, [](int x, int y) { return (x * 7 + y * 13) % 200; });
    struct Case {
        int factor, block;
    } cases[] = {{3, 2}, {5, 4}, {10, 8}, {1, 1}};
    for (const auto& c : cases) {
        CZoomedImageDrawer drawer(120, 120);
        std::vector<std::uint8_t> got;
        int stride = 0;
        const int d = 120 / c.factor;
        ASSERT_EQ(drawer.DrawReduced(nullptr, 0, 0, d, d, &src->GetInfo()->bmiHeader, nullptr, src->GetBits(), 0, 0, 120,
                                     120, true, {},
                                     [&](std::uint8_t* buffer, int, int h, int s) {
                                         got.assign(buffer, buffer + size_t(s) * h);
                                         stride = s;
                                     }),
                  d);
        for (int r : {0, d / 2, d - 1})
            for (int k : {0, d / 3, d - 1}) {
                const int sx = drawer.ColumnMap()[size_t(k)], sy = drawer.RowMap()[size_t(r)];
                EXPECT_EQ(sx, k * c.factor);
                int sum = 0;
                for (int j = 0; j < c.block; ++j)
                    for (int i = 0; i < c.block; ++i) sum += ((sx + i) * 7 + (sy + j) * 13) % 200;
                EXPECT_EQ(got[size_t(r) * stride + size_t(k) * 3], sum / (c.block * c.block))
                    << "factor " << c.factor << " at " << k << "," << r;
            }
    }
}

TEST(ZoomedImageDrawer, PartsAndEnlargement) {
    CreateDIBFactory();
    const CDIBPtr src = Grey24(60, 40, [](int x, int y) { return x + 3 * y; });
    CZoomedImageDrawer drawer(60, 40);
    std::vector<std::uint8_t> whole, part;
    int stride = 0, partStride = 0;
    drawer.DrawReduced(nullptr, 0, 0, 20, 10, &src->GetInfo()->bmiHeader, nullptr, src->GetBits(), 0, 0, 60, 40, false,
                       {}, [&](std::uint8_t* b, int, int h, int s) {
                           whole.assign(b, b + size_t(s) * h);
                           stride = s;
                       });
    // A part drawn from the recorded maps shows what the whole drawing did.
    drawer.DrawReducedPart(nullptr, 0, 0, 5, 2, 6, 4, &src->GetInfo()->bmiHeader, nullptr, src->GetBits(), {},
                           [&](std::uint8_t* b, int, int h, int s) {
                               part.assign(b, b + size_t(s) * h);
                               partStride = s;
                           });
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(part[size_t(3 - r) * partStride + size_t(k) * 3], whole[size_t(10 - 1 - (2 + r)) * stride + size_t(5 + k) * 3]);

    // Enlarging shows the nearest pixel.
    std::vector<std::uint8_t> row(3 * 180);
    drawer.BuildRow(row.data(), 7, 180, 120, &src->GetInfo()->bmiHeader, src->GetBits(), 0, 0, 60, 40);
    EXPECT_EQ(drawer.RowMap()[7], 2);
    EXPECT_EQ(row[3 * 100], 100 / 3 + 3 * 2);
    EXPECT_EQ(drawer.DrawMapped(nullptr, 0, 0, 180, 120, &src->GetInfo()->bmiHeader, src->GetBits(), 0, 0, 60, 40), 120);
}

}  // namespace
