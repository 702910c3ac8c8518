// The enhanced resampler: what it refuses, which passes run and how they
// report, the first pass's weights, the tables, and pixels of both depths
// (flat stays flat, an enlarged edge stays sharp).
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/gpu/enhanced_resample.h"
#include "common/pimage/filters/framework/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace pgpu {
namespace {

class EnhancedResampleTest : public ::testing::Test {
protected:
    void SetUp() override { CreateDIBFactory(); }
    // A bitmap whose memory row y, column x has the grey f(x, y) (32-bit:
    // alpha too; 64-bit: times 257, alpha 0x1234).
    static CDIBPtr Grey(int w, int h, int bpp, const std::function<int(int, int)>& f) {
        CDIBPtr dib = GetDIBFactory()->GetDIB(w, h, bpp);
        for (int y = 0; y < h; ++y) {
            uint8_t* row = dib->GetScanLine(y);
            for (int x = 0; x < w; ++x) {
                const int v = f(x, y);
                if (bpp != 64) {
                    const int step = bpp / 8;
                    for (int c = 0; c < step; ++c) row[x * step + c] = uint8_t(v);
                } else {
                    auto* p = reinterpret_cast<uint16_t*>(row) + x * 4;
                    p[0] = p[1] = p[2] = uint16_t(v * 257);
                    p[3] = 0x1234;
                }
            }
        }
        return dib;
    }
    static int At(const CDIBPtr& d, int x, int y, int c = 0) {
        const uint8_t* row = d->GetScanLine(y);
        return d->GetBitCount() == 24 ? row[x * 3 + c] : reinterpret_cast<const uint16_t*>(row)[x * 4 + c];
    }
};

struct Calls {
    std::vector<std::pair<int, int>> seen;
    int stopAfter = -1;
};
int Record(void* user, int done, int total) {
    auto* c = static_cast<Calls*>(user);
    c->seen.emplace_back(done, total);
    return c->stopAfter < 0 || int(c->seen.size()) < c->stopAfter;
}

TEST_F(EnhancedResampleTest, RefusalsPassesAndProgress) {
    auto flat = [](int, int) { return 128; };
    EXPECT_EQ(EnhancedResample(Grey(100, 100, 24, flat), Grey(100, 100, 24, flat), 1, 0, nullptr, nullptr), 0);
    EXPECT_EQ(EnhancedResample(Grey(100, 100, 32, flat), Grey(50, 50, 32, flat), 1, 0, nullptr, nullptr), 0);
    EXPECT_EQ(EnhancedResample(Grey(100, 100, 24, flat), Grey(50, 50, 64, flat), 1, 0, nullptr, nullptr), 0);
    const struct {
        int sw, sh, dw, dh;
        std::pair<int, int> last;
        size_t calls;
    } cases[] = {
        {100, 100, 150, 120, {600, 600}, 240},  // first pass (0 .. 119) and refinement (ends at 5H)
        {300, 300, 250, 250, {249, 1250}, 250},  // cubic mode, no refinement
        {300, 300, 100, 300, {299, 300}, 300},   // strong reduction along x
    };
    for (const auto& c : cases) {
        Calls calls;
        const CDIBPtr dest = Grey(c.dw, c.dh, 24, [](int, int) { return 0; });
        ASSERT_EQ(EnhancedResample(Grey(c.sw, c.sh, 24, flat), dest, 1, 0, &Record, &calls), 1);
        ASSERT_EQ(calls.seen.size(), c.calls) << c.dw << "x" << c.dh;
        EXPECT_EQ(calls.seen.back(), c.last) << c.dw << "x" << c.dh;
        EXPECT_EQ(At(dest, c.dw / 2, c.dh / 2), 128) << "flat stays flat";
    }
    // Cancel: the first pass stops after its row; the refinement still
    // starts and stops after its first row; the answer is 1.
    Calls stop;
    stop.stopAfter = 1;
    EXPECT_EQ(EnhancedResample(Grey(100, 100, 24, flat), Grey(150, 120, 24, flat), 1, 0, &Record, &stop), 1);
    EXPECT_EQ(stop.seen.size(), 2u);
    // A side below 8 pixels: nothing written, still 1.
    const CDIBPtr small = Grey(20, 7, 24, [](int, int) { return 9; });
    EXPECT_EQ(EnhancedResample(Grey(10, 10, 24, flat), small, 1, 0, nullptr, nullptr), 1);
    EXPECT_EQ(At(small, 3, 3), 9);
}

// Death tests run first and, in their own process, before any table exists.
using EnhancedResampleDeathTest = EnhancedResampleTest;

TEST_F(EnhancedResampleDeathTest, SharpnessOutOfRangeOnTheFirstCall) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const CDIBPtr dest = Grey(150, 120, 24, [](int, int) { return 7; });
            const int r = EnhancedResample(Grey(100, 100, 24, [](int, int) { return 128; }), dest, 2.0f, 0, nullptr, nullptr);
            std::exit(r == 1 && At(dest, 50, 50) == 7 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(EnhancedResampleTest, FirstPassWeightsAtExactPositions) {
    // Equal widths (exact column positions) and a reduction of the height
    // (no refinement): one bright column.
    auto line = [](int x, int) { return x == 20 ? 255 : 0; };
    const struct {
        float sharpness;
        int centre, neighbour;
    } cases[] = {{1.5f, 255, 0}, {0.0f, 170, 42}};  // 1024 / 0 and 683 / 171 of 1024
    for (const auto& c : cases) {
        const CDIBPtr dest = Grey(40, 30, 24, [](int, int) { return 0; });
        ASSERT_EQ(EnhancedResample(Grey(40, 40, 24, line), dest, c.sharpness, 0, nullptr, nullptr), 1);
        EXPECT_NEAR(At(dest, 20, 15), c.centre, 1) << c.sharpness;
        EXPECT_NEAR(At(dest, 19, 15), c.neighbour, 1) << c.sharpness;
        EXPECT_NEAR(At(dest, 21, 15), c.neighbour, 1) << c.sharpness;
        EXPECT_EQ(At(dest, 17, 15), 0) << c.sharpness;
    }
}

TEST_F(EnhancedResampleTest, Tables) {
    EXPECT_EQ(ResampleLogEntry(0), 0);
    EXPECT_EQ(ResampleLogEntry(1), 31);
    EXPECT_EQ(ResampleLogEntry(255), 255);
    EXPECT_EQ(ResampleLanczosEntry(0), 1024);
    EXPECT_EQ(ResampleLanczosEntry(256), 0);  // L3(1)
    EXPECT_EQ(ResampleLanczosEntry(128), int(1024 * Lanczos3(0.5f) + 0.5f));
    EXPECT_EQ(ResampleCubicEntry(0), 1024);
    EXPECT_EQ(ResampleCubicEntry(256), 0);  // K(1)
    EXPECT_EQ(ResampleCubicEntry(384), int(1024 * (-0.5f * 3.375f + 2.5f * 2.25f - 4 * 1.5f + 2) + 0.5f));
    EXPECT_FLOAT_EQ(Lanczos3(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(Lanczos3(3.0f), 0.0f);
    // The iteration stops once the ratio's square is below 0.01: close, not exact.
    EXPECT_NEAR(FastHypot(3, 4), 5.0f, 0.02f);
    EXPECT_NEAR(FastHypot(-12, 5), 13.0f, 0.01f);
    EXPECT_FLOAT_EQ(FastHypot(7, 0), 7.0f);
    EXPECT_FLOAT_EQ(FastHypot(0.005f, 0.001f), 0.001f);  // below 0.01 the smaller is taken
}

TEST_F(EnhancedResampleTest, EnlargedEdgesStaySharp) {
    // A vertical edge with diagonal stripes, enlarged 2.5 times.
    auto edges = [](int x, int y) { return (x < 16 ? 40 : 210) + ((x + y) % 32 < 16 ? 0 : 30) - 15; };
    for (int bpp : {24, 64}) {
        const int one = bpp == 24 ? 1 : 257;
        for (int skin : {0, 1}) {
            const CDIBPtr big = Grey(80, 80, bpp, [](int, int) { return 0; });
            ASSERT_EQ(EnhancedResample(Grey(32, 32, bpp, edges), big, 1.0f, skin, nullptr, nullptr), 1);
            // Across the edge (source column 15.5 is destination 39.5) the step
            // is done within eight pixels.
            for (int y = 20; y < 60; y += 7) {
                EXPECT_LT(At(big, 36, y), 90 * one) << bpp << " " << y;
                EXPECT_GT(At(big, 43, y), 160 * one) << bpp << " " << y;
            }
        }
    }
    const CDIBPtr big16 = Grey(80, 80, 64, [](int, int) { return 0; });
    ASSERT_EQ(EnhancedResample(Grey(32, 32, 64, edges), big16, 1.0f, 0, nullptr, nullptr), 1);
    EXPECT_EQ(At(big16, 5, 5, 3), 0) << "the cubic first pass writes 0 alpha";
    // A strong 16-bit reduction leaves the alpha words as they were.
    const CDIBPtr reduced = Grey(10, 10, 64, [](int, int) { return 0; });
    ASSERT_EQ(EnhancedResample(Grey(32, 32, 64, edges), reduced, 1.0f, 0, nullptr, nullptr), 1);
    EXPECT_EQ(At(reduced, 5, 5, 3), 0x1234);
}

}  // namespace
}  // namespace pgpu

namespace pgpu {
namespace {

// The sharpness-controlled resample method runs the enhanced resampler into a
// target it makes itself: the same picture gives the same bytes every time,
// alpha included (a strong reduction leaves the target's alpha words as they
// were, so a fresh target must not hold whatever its memory held).
TEST_F(EnhancedResampleTest, TheResampleMethodGivesTheSameBytesEveryTime) {
    const auto ramp = [](int x, int y) { return (x * 7 + y * 13) % 256; };
    for (int bpp : {24, 64}) {
        for (const auto& [w, h] : std::vector<std::pair<int, int>>{{50, 37}, {123, 91}}) {
            std::vector<std::vector<uint8_t>> bytes;
            for (int run = 0; run < 3; ++run) {
                // Leave a different pattern in freed memory before each run.
                std::vector<uint8_t> litter(static_cast<size_t>(w) * h * 8 + 4096, uint8_t(0x5A + run * 0x4B));
                litter.clear();
                litter.shrink_to_fit();
                CResample resample;
                CResampleParams params(w, h);
                params.Method = 7;
                const CDIBPtr out = resample.Apply(Grey(80, 60, bpp, ramp), params);
                ASSERT_FALSE(out.IsEmpty());
                std::vector<uint8_t> b;
                for (int y = 0; y < h; ++y) b.insert(b.end(), out->GetScanLine(y), out->GetScanLine(y) + w * bpp / 8);
                bytes.push_back(std::move(b));
            }
            EXPECT_EQ(bytes[0], bytes[1]) << bpp << " bits, " << w << " x " << h;
            EXPECT_EQ(bytes[0], bytes[2]) << bpp << " bits, " << w << " x " << h;
        }
    }
}

}  // namespace
}  // namespace pgpu
