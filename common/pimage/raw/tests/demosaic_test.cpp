// Demosaicing of small hand-made mosaics: flat fields come back exactly in
// every pattern phase, size and method; single pixels follow the green
// interpolation rules; white balance, cancel, repeated rows and the 6 x 6
// pattern.
#include "common/pimage/raw/demosaic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "common/pimage/bitmap/dib_factory.h"
#include "platform/par/par.h"

namespace {

using Px = std::array<unsigned, 4>;

constexpr std::uint32_t kRGGB = 0x94949494, kBGGR = 0x16161616, kGRBG = 0x61616161, kGBRG = 0x49494949;

// The 6 x 6 pattern used by the tests (0 red, 1 green, 2 blue).
constexpr int kSixBySix[6][6] = {{1, 1, 0, 1, 1, 2}, {1, 1, 2, 1, 1, 0}, {2, 0, 1, 0, 2, 1},
                                 {1, 1, 2, 1, 1, 0}, {1, 1, 0, 1, 1, 2}, {0, 2, 1, 2, 0, 1}};

std::uint16_t* At(const CDIBPtr& img, int row, int col) {
    return reinterpret_cast<std::uint16_t*>(img->GetScanLine(row)) + 4 * col;
}

Px Get(const CDIBPtr& img, int row, int col) {
    const std::uint16_t* p = At(img, row, col);
    return {p[0], p[1], p[2], p[3]};
}

// A mosaic: sample(row, col, colour) in the pattern colour's channel, the
// other channels 0 and channel 3 `fourth`.
CDIBPtr Mosaic(int w, int h, const std::function<int(int, int)>& colorOf,
               const std::function<unsigned(int, int, int)>& sample, unsigned fourth = 0) {
    CDIBPtr img = GetDIBFactory()->GetDIB(w, h, 64);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            std::uint16_t* p = At(img, r, c);
            p[0] = p[1] = p[2] = 0;
            p[3] = static_cast<std::uint16_t>(fourth);
            const int k = colorOf(r, c);
            p[k] = static_cast<std::uint16_t>(sample(r, c, k));
        }
    return img;
}

std::function<int(int, int)> Bayer(std::uint32_t filters) {
    return [filters](int r, int c) { return CDemosaik::PatternColor(filters, r, c); };
}

CDemosaikParams Params(std::uint32_t filters, int method, int quality, bool balance = false) {
    CDemosaikParams p;
    p.Filters = filters;
    p.Method = method;
    p.Quality = quality;
    p.ApplyWhiteBalance = balance ? 1 : 0;
    return p;
}

// The full sequence's weighted green is truncated from a double, so that a
// flat field may come back one level low there; and its second round reads
// difference planes that the first could not fill within two rows of the
// edges, so that it is exact only from five rows and columns in.
struct MethodCase {
    int method, quality, tolerance, margin;
};
constexpr MethodCase kMethods[] = {{0, 0, 0, 0}, {0, 1, 1, 5}, {0, 2, 1, 5}, {1, 1, 0, 0}};

TEST(Demosaic, FlatColourFieldsComeBackInEveryPhaseSizeAndMethod) {
    const Px colour = {1200, 3400, 2100, 0};
    const std::uint32_t phases[] = {kRGGB, kBGGR, kGRBG, kGBRG};
    const std::pair<int, int> sizes[] = {{4, 4}, {3, 5}, {9, 7}, {17, 16}, {24, 23}};
    for (auto m : kMethods)
        for (auto f : phases)
            for (auto [w, h] : sizes) {
                CDIBPtr img = Mosaic(w, h, Bayer(f), [&](int, int, int k) { return colour[k]; });
                CDemosaik filter;
                CDemosaikParams p = Params(f, m.method, m.quality);
                ASSERT_EQ(filter.Apply(img, p).Get(), img.Get());
                for (int r = m.margin; r < h - m.margin; ++r)
                    for (int c = m.margin; c < w - m.margin; ++c) {
                        const Px got = Get(img, r, c);
                        for (int k = 0; k < 3; ++k)
                            ASSERT_NEAR(int(got[k]), int(colour[k]), m.tolerance)
                                << m.method << m.quality << std::hex << " " << f << std::dec << " " << w << "x" << h
                                << " at " << r << "," << c << " channel " << k;
                    }
            }
}

// A neutral step edge (left and right halves, or top and bottom halves)
// stays neutral inside the picture with the colour-difference passes. (The
// gradient method's fallback mean is corrected by the green step and so
// overshoots at a hard edge.)
TEST(Demosaic, NeutralStepEdgesStayNeutral) {
    for (bool vertical : {true, false})
        for (auto m : kMethods) {
            if (m.method != 0) continue;
            const int w = 24, h = 22;
            CDIBPtr img = Mosaic(w, h, Bayer(kGRBG), [&](int r, int c, int) {
                return (vertical ? c : r) < 11 ? 1000u : 5000u;
            });
            CDemosaik filter;
            CDemosaikParams p = Params(kGRBG, m.method, m.quality);
            ASSERT_FALSE(filter.Apply(img, p).IsEmpty());
            for (int r = std::max(3, m.margin); r < h - std::max(3, m.margin); ++r)
                for (int c = std::max(3, m.margin); c < w - std::max(3, m.margin); ++c) {
                    const Px got = Get(img, r, c);
                    const int spread = std::max({got[0], got[1], got[2]}) - std::min({got[0], got[1], got[2]});
                    EXPECT_LE(spread, m.tolerance)
                        << m.method << m.quality << " vertical " << vertical << " at " << r << "," << c << ": "
                        << got[0] << " " << got[1] << " " << got[2];
                }
        }
}

// The green at the blue site (3, 3) of a 7 x 7 RGGB mosaic (fast sequence,
// no balance): the neighbours of the table, every other sample 1000.
TEST(Demosaic, GreenAtColourSitesFollowsTheSmallerGradient) {
    struct Case {
        const char* what;
        int c, cl2, cr2, cu2, cd2, gl, gr, gu, gd;
        unsigned green;
    } cases[] = {
        // gradH = gradV = 800: (8000 - 6400) / 8 + 4000 / 4
        {"equal gradients", 2000, 1600, 1600, 1600, 1600, 1000, 1000, 1000, 1000, 1200},
        // gradH 604 < gradV 2000: floor(2001 / 2) + floor(-3 / 2)
        {"horizontal", 2000, 2001, 2002, 1000, 1000, 700, 1301, 1000, 1000, 998},
        // gradV 200 < gradH 800
        {"vertical", 2000, 1600, 1600, 2000, 2000, 1000, 1000, 900, 1101, 1000},
        // a negative estimate is held at 0
        {"clamped", 0, 60000, 60000, 60000, 60000, 10, 10, 10, 10, 0},
    };
    for (const auto& k : cases) {
        CDIBPtr img = Mosaic(7, 7, Bayer(kRGGB), [&](int r, int c, int) -> unsigned {
            if (r == 3 && c == 3) return k.c;
            if (r == 3 && c == 1) return k.cl2;
            if (r == 3 && c == 5) return k.cr2;
            if (r == 1 && c == 3) return k.cu2;
            if (r == 5 && c == 3) return k.cd2;
            if (r == 3 && c == 2) return k.gl;
            if (r == 3 && c == 4) return k.gr;
            if (r == 2 && c == 3) return k.gu;
            if (r == 4 && c == 3) return k.gd;
            return 1000;
        });
        CDemosaik filter;
        CDemosaikParams p = Params(kRGGB, 0, 0);
        ASSERT_FALSE(filter.Apply(img, p).IsEmpty()) << k.what;
        EXPECT_EQ(Get(img, 3, 3)[1], k.green) << k.what;
        EXPECT_EQ(Get(img, 3, 3)[2], static_cast<unsigned>(k.c)) << k.what;  // own sample kept
    }
}

// The gradient method takes up, then right, left and down, each only when
// its gradient is strictly smaller.
TEST(Demosaic, GradientMethodPicksTheFlattestSide) {
    struct Case {
        const char* what;
        int cd2;
        unsigned green;
    } cases[] = {
        {"down is flattest", 2000, 1002},  // gD 3: (3 x 1003 + 1000) / 4
        {"right beats a tied left", 2100, 1050},  // gR = gL = 200 < gU = gD = 203: (3 x 1100 + 900) / 4
    };
    for (const auto& k : cases) {
        CDIBPtr img = Mosaic(9, 9, Bayer(kRGGB), [&](int r, int c, int colour) -> unsigned {
            if (r == 1 && c == 3) return 2100;  // CU2
            if (r == 5 && c == 3) return k.cd2;
            if (r == 3 && c == 2) return 900;  // GL
            if (r == 3 && c == 4) return 1100;  // GR
            if (r == 4 && c == 3) return 1003;  // GD
            return colour == 1 ? 1000 : 2000;
        });
        CDemosaik filter;
        CDemosaikParams p = Params(kRGGB, 1, 1);
        ASSERT_FALSE(filter.Apply(img, p).IsEmpty()) << k.what;
        EXPECT_EQ(Get(img, 3, 3)[1], k.green) << k.what;
    }
}

// Multipliers {2, 1, 1.5}: the balanced samples of a camera neutral are
// equal, the inverses restore them and channel 3 ends as the balanced green.
TEST(Demosaic, WhiteBalanceScalesBeforeAndRestoresAfter) {
    const Px raw = {3000, 6000, 4000, 77};
    for (int apply : {1, 0})
        for (const auto& m : kMethods) {
            if (m.method != 0) continue;
            CDIBPtr img = Mosaic(12, 12, Bayer(kBGGR), [&](int, int, int k) { return raw[k]; }, 77);
            CDemosaik filter;
            CDemosaikParams p = Params(kBGGR, 0, m.quality, apply != 0);
            p.WhiteBalance[0] = 2.0;
            p.WhiteBalance[2] = 1.5;
            p.WhiteBalance[3] = 9.0;
            ASSERT_FALSE(filter.Apply(img, p).IsEmpty());
            // A level off in the balanced picture is two or 4/3 levels after
            // the inverses.
            const int slack = 2 * m.tolerance;
            for (int r = m.margin; r < 12 - m.margin; ++r)
                for (int c = m.margin; c < 12 - m.margin; ++c) {
                    const Px got = Get(img, r, c);
                    EXPECT_NEAR(int(got[0]), 3000, slack);
                    EXPECT_NEAR(int(got[1]), 6000, slack);
                    EXPECT_NEAR(int(got[2]), 4000, slack);
                    EXPECT_NEAR(int(got[3]), apply ? 3000 : 77, m.tolerance) << "apply " << apply;
                }
        }
}

TEST(Demosaic, RefusesWhatItCannotDoAndLeavesTheImage) {
    struct Case {
        const char* what;
        std::uint32_t filters;
        int method, quality, colors;
    } cases[] = {
        {"no pattern", 0, 0, 1, 3},       {"no pattern, gradients", 0, 1, 1, 3},
        {"unknown method", kRGGB, 2, 1, 3}, {"four colours", kRGGB, 0, 1, 4},
        {"quality 3", kRGGB, 0, 3, 3},    {"quality -1", kRGGB, 0, -1, 3},
    };
    for (const auto& k : cases) {
        CDIBPtr img = Mosaic(8, 8, Bayer(kRGGB), [](int r, int c, int) { return 100u + r * 8 + c; });
        CDemosaik filter;
        CDemosaikParams p = Params(k.filters, k.method, k.quality, true);
        p.Colors = k.colors;
        EXPECT_TRUE(filter.Apply(img, p).IsEmpty()) << k.what;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                const Px got = Get(img, r, c);
                const int own = CDemosaik::PatternColor(kRGGB, r, c);
                for (int ch = 0; ch < 4; ++ch)
                    ASSERT_EQ(got[ch], ch == own ? 100u + r * 8 + c : 0u) << k.what;
            }
    }
    // Only 64-bit pictures are taken.
    CDemosaik filter;
    CDemosaikParams p = Params(kRGGB, 0, 1);
    EXPECT_TRUE(filter.Run(GetDIBFactory()->GetDIB(8, 8, 24), p).IsEmpty());
}

struct ProgressLog {
    std::vector<int> values;
    int stopAt = -1;
    static int Callback(void* self, int done, int total) {
        auto* log = static_cast<ProgressLog*>(self);
        EXPECT_EQ(total, 100);
        log->values.push_back(done);
        return static_cast<int>(log->values.size()) - 1 == log->stopAt ? 0 : 1;
    }
};

// The full sequence ends at ten elevenths of its range; a stop on the first
// report empties the result. (One thread, so that the reporting block sees
// every row.)
TEST(Demosaic, ReportsProgressOverItsRangeAndStopsWhenAsked) {
    par::SetMaxThreads(1);
    struct Case {
        int quality;
        int last;
    } cases[] = {{0, 60}, {1, 56}, {2, 56}};  // range 0.2 .. 0.6: fast ends at 60, full at 20 + 40 x 10 / 11
    for (const auto& k : cases) {
        CDIBPtr img = Mosaic(20, 18, Bayer(kRGGB), [](int, int, int) { return 500u; });
        ProgressLog log;
        CDemosaik filter;
        CDemosaikParams p = Params(kRGGB, 0, k.quality, true);
        p.ProgressCallback = &ProgressLog::Callback;
        p.ProgressUserData = &log;
        p.ProgressStart = 0.2;
        p.ProgressEnd = 0.6;
        ASSERT_FALSE(filter.Apply(img, p).IsEmpty());
        ASSERT_FALSE(log.values.empty());
        EXPECT_GE(log.values.front(), 20);
        EXPECT_EQ(log.values.back(), k.last) << "quality " << k.quality;
        for (size_t i = 1; i < log.values.size(); ++i) EXPECT_GE(log.values[i], log.values[i - 1]);

        CDIBPtr again = Mosaic(20, 18, Bayer(kRGGB), [](int, int, int) { return 500u; });
        ProgressLog stop;
        stop.stopAt = 0;
        p.ProgressUserData = &stop;
        EXPECT_TRUE(filter.Apply(again, p).IsEmpty());
        EXPECT_EQ(stop.values.size(), 1u);  // no pass after the stopped one runs
    }
    par::SetMaxThreads(0);
}

// Repeated sensor rows: every second row is demosaiced and repeated.
TEST(Demosaic, RepeatedRowsAreDemosaicedOnceAndCopied) {
    const Px colour = {800, 1600, 2400, 0};
    // Rows come in pairs (R G, R G, G B, G B, ...): the rows taken, 0, 2,
    // 4, ..., read R G / G B like an RGGB mosaic.
    const std::uint32_t filters = 0x99449944;
    const int w = 14, h = 20;
    CDIBPtr img = Mosaic(w, h, Bayer(filters), [&](int r, int c, int k) {
        return colour[k] + (r / 2) * 10 + c;  // a gentle ramp, equal on each row pair
    });
    CDemosaik filter;
    CDemosaikParams p = Params(filters, 0, 1);
    p.RowFactor = 2;
    p.RowEnd = h / 2;
    ASSERT_EQ(filter.Apply(img, p).Get(), img.Get());
    for (int r = 0; r < h; r += 2)
        for (int c = 0; c < w; ++c) {
            EXPECT_EQ(Get(img, r, c), Get(img, r + 1, c)) << r << "," << c;
            EXPECT_NE(Get(img, r, c)[0], 0u);
            EXPECT_NE(Get(img, r, c)[2], 0u);
        }
}

TEST(Demosaic, SixBySixPatternFillsEveryChannel) {
    const Px colour = {900, 1900, 2900, 0};
    auto colorOf = [](int r, int c) { return kSixBySix[r % 6][c % 6]; };
    for (auto [w, h] : {std::pair{13, 11}, std::pair{6, 6}, std::pair{40, 33}}) {
        CDIBPtr img = Mosaic(w, h, colorOf, [&](int, int, int k) { return colour[k]; });
        CDemosaik filter;
        CDemosaikParams p = Params(9, 0, 1, true);
        p.WhiteBalance[0] = 1.8;
        p.WhiteBalance[2] = 1.3;
        EXPECT_FALSE(filter.SupportsOpenCL(p));
        ASSERT_EQ(filter.Apply(img, p).Get(), img.Get());
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                for (int k = 0; k < 3; ++k)
                    ASSERT_NEAR(static_cast<int>(Get(img, r, c)[k]), static_cast<int>(colour[k]), 1)
                        << w << "x" << h << " at " << r << "," << c << " channel " << k;
    }
    // A picture flagged as demosaiced is left alone.
    CDIBPtr done = Mosaic(12, 12, colorOf, [&](int, int, int k) { return colour[k]; });
    done->AddFlags(kDIBFlagDemosaiced);
    CDemosaik filter;
    CDemosaikParams p = Params(9, 0, 1, true);
    ASSERT_FALSE(filter.Apply(done, p).IsEmpty());
    EXPECT_EQ(Get(done, 0, 0)[1], 1900u);
    EXPECT_EQ(Get(done, 0, 0)[0], 0u);
}

// A noisy mosaic gives the same picture on one thread and on many, run
// after run: no pass depends on the order of rows or columns, and no plane
// entry is read before it is written.
TEST(Demosaic, ResultsDoNotDependOnThreadsOrRuns) {
    struct Method {
        int method, quality;
    } methods[] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}};
    for (auto m : methods)
        for (std::uint32_t f : {kRGGB, kGBRG}) {
            std::vector<CDIBPtr> results;
            for (int threads : {1, 0, 0}) {
                par::SetMaxThreads(threads);
                CDIBPtr img = Mosaic(37, 29, Bayer(f), [](int r, int c, int k) {
                    return static_cast<unsigned>((r * 7919 + c * 104729 + k * 31) % 60000);
                });
                CDemosaik filter;
                CDemosaikParams p = Params(f, m.method, m.quality, true);
                p.WhiteBalance[0] = 1.9;
                ASSERT_FALSE(filter.Apply(img, p).IsEmpty());
                results.push_back(img);
            }
            par::SetMaxThreads(0);
            for (int r = 0; r < 29; ++r)
                for (int c = 0; c < 37; ++c) {
                    ASSERT_EQ(Get(results[0], r, c), Get(results[1], r, c)) << m.method << m.quality << " " << r << "," << c;
                    ASSERT_EQ(Get(results[1], r, c), Get(results[2], r, c));
                }
        }
}

}  // namespace
