// The photo collage: tile counts, frames, tile fills and whole runs.
#include <gtest/gtest.h>

#include <climits>

#include "common/pimage/effects/collage.h"
#include "common/pimage/filters/tests/test_images.h"

namespace {

TEST(Collage, TileCountsAndFrames) {
    const std::array<int, 3> counts[] = {{50, 50, 50}, {50, 100, 13}, {50, 0, 113}, {0, 50, 1},
                                         {1, 100, 1},  {INT_MAX, 50, 5000}, {50, INT_MAX, 13}};  // sizes held at 200
    for (const auto& c : counts) EXPECT_EQ(CCollage::TileCount(c[0], c[1]), c[2]) << c[0] << " " << c[1];
    // A narrow tile still has a 2-pixel border and a 5-row bottom margin.
    const CDIBPtr f = CCollage::MakeFrame(30, 36);
    ASSERT_FALSE(f.IsEmpty());
    ASSERT_EQ(f->GetBitCount(), 24);
    auto at = [&](int x, int memoryRow) { return ft::Get(f, x, memoryRow, 0); };
    EXPECT_EQ(at(15, 4), 255u);   // bottom margin (memory rows 0 .. 4)
    EXPECT_EQ(at(15, 5), 0u);     // window
    EXPECT_EQ(at(15, 33), 0u);
    EXPECT_EQ(at(15, 34), 255u);  // top border, 2 rows
    EXPECT_EQ(at(1, 20), 255u);
    EXPECT_EQ(at(2, 20), 0u);
    EXPECT_EQ(at(27, 20), 0u);
    EXPECT_EQ(at(28, 20), 255u);
}

TEST(Collage, TilesShowThePictureThroughTheWindow) {
    const CDIBPtr src = ft::Make(10, 8, 24, [](int x, int y, int c) { return unsigned(20 * x + 3 * y + c); });
    // A 3 x 2 "frame": black, white, mid grey; placed at (4, 1) from the top.
    const CDIBPtr frame = ft::Make(3, 2, 24, [](int x, int, int) { return x == 0 ? 0u : (x == 1 ? 255u : 128u); });
    const CDIBPtr tile = CCollage::FillTile(src, frame, 4, 1);
    ASSERT_FALSE(tile.IsEmpty());
    // Tile top row (memory row 1) lies over picture row 1 from the top (memory row 6).
    EXPECT_EQ(ft::Get(tile, 0, 1, 0), ft::Get(src, 4, 6, 0));
    EXPECT_EQ(ft::Get(tile, 1, 1, 0), 255u);
    const unsigned s = ft::Get(src, 6, 6, 2);
    EXPECT_EQ(ft::Get(tile, 2, 1, 2), (50 * s + 255 * 50 + 50) / 100);  // k = round(100 - 128 x 0.392) = 50
    // Past the picture's edge the tile stays white.
    const CDIBPtr outside = CCollage::FillTile(src, frame, 9, -1);
    EXPECT_EQ(ft::Get(outside, 0, 1, 0), 255u);  // row -1: outside
    EXPECT_EQ(ft::Get(outside, 0, 0, 1), ft::Get(src, 9, 7, 1));
    EXPECT_EQ(ft::Get(outside, 2, 0, 1), 255u);  // column 11: outside
}

TEST(Collage, WholeRuns) {
    const CDIBPtr src = ft::Make(80, 60, 24, [](int x, int y, int c) { return unsigned((x * 3 + y * 5 + c * 40) & 255); });
    auto collage = [&](auto set) {
        CCollage f;
        CCollageParams p;
        p.BGColor = 0x00FF00;
        set(p);
        return f.Apply(src, p);
    };
    const CDIBPtr a = collage([](CCollageParams& p) { p.NumPhotos = 6; });
    ASSERT_FALSE(a.IsEmpty());
    EXPECT_TRUE(ft::SamePixels(a, collage([](CCollageParams& p) { p.NumPhotos = 6, p.Spread = 99; })));
    EXPECT_FALSE(ft::SamePixels(a, collage([](CCollageParams& p) { p.NumPhotos = 6, p.RandomSeed = 9; })));
    EXPECT_FALSE(ft::SamePixels(a, collage([](CCollageParams& p) { p.NumPhotos = 6, p.Quality = 0; })));
    // One tile over a green background: some green stays, some picture shows.
    const CDIBPtr one = collage([](CCollageParams& p) { p.NumPhotos = 0; });
    int green = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) green += ft::Get(one, x, y, 1) == 255 && ft::Get(one, x, y, 0) == 0;
    EXPECT_GT(green, 0);
    EXPECT_LT(green, 80 * 60);
    EXPECT_FALSE(collage([](CCollageParams& p) { p.NumPhotos = 3, p.PhotoSize = INT_MAX; }).IsEmpty());
    ft::ProgressLog log;
    log.cancelAfter = 1;
    EXPECT_TRUE(collage([&](CCollageParams& p) {
                    p.ProgressCallback = &ft::ProgressLog::Callback, p.ProgressUserData = &log;
                }).IsEmpty());
}

}  // namespace
