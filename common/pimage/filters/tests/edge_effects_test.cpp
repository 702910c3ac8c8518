// Posterize, the dodge-and-burn tone tables and the edge and line-drawing
// effects on small generated pictures.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include "common/pimage/filters/edges/edge_effects.h"
#include "common/pimage/filters/tests/test_images.h"
#include "common/pimage/filters/tone/posterize.h"
#include "common/pimage/filters/tone/tone_curves.h"
#include "platform/par/par.h"

namespace {

ft::Rgb At(const CDIBPtr& img, int x, int y) { return {ft::Get(img, x, y, 2), ft::Get(img, x, y, 1), ft::Get(img, x, y, 0)}; }

TEST(Posterize, LevelTables) {
    struct Case {
        int levels;
        std::vector<std::pair<int, int>> starts;  // (first input, value) of every level
    };
    const Case cases[] = {
        {2, {{0, 0}, {129, 255}}},
        {3, {{0, 0}, {86, 129}, {173, 255}}},
        {4, {{0, 0}, {65, 86}, {131, 174}, {197, 255}}},
        {5, {{0, 0}, {52, 65}, {105, 131}, {158, 197}, {211, 255}}},
        {1, {{0, 0}, {129, 255}}},      // below 2 behaves as 2
        {-50, {{0, 0}, {129, 255}}},
    };
    for (const Case& c : cases) {
        const auto table = CPosterize::BuildTable(c.levels);
        for (size_t k = 0; k < c.starts.size(); ++k) {
            const int from = c.starts[k].first;
            const int to = k + 1 < c.starts.size() ? c.starts[k + 1].first : 256;
            for (int j = from; j < to; ++j) ASSERT_EQ(table[j], c.starts[k].second) << c.levels << " levels, input " << j;
        }
    }
    const auto many = CPosterize::BuildTable(255);
    EXPECT_EQ(std::set<int>(many.begin(), many.end()).size(), 86u);
    EXPECT_EQ(CPosterize::BuildTable(300), many);  // above 255 behaves as 255
}

TEST(Posterize, PicturesBandsAndRefusals) {
    CDIBPtr src = ft::Make(37, 41, 24, [](int x, int y, int c) { return static_cast<unsigned>((x * 7 + y * 5 + c * 40) % 256); });
    CPosterizeParams p;
    p.NumLevels = 4;
    CPosterize one;
    p.ThreadsAllowed = 0;
    CDIBPtr single = one.Apply(src, p);
    p.ThreadsAllowed = 1;
    CPosterize banded;
    CDIBPtr bands = banded.Apply(src, p);
    ASSERT_FALSE(single.IsEmpty());
    EXPECT_TRUE(ft::SamePixels(single, bands));
    const auto table = CPosterize::BuildTable(4);
    EXPECT_EQ(ft::Get(single, 3, 9, 1), table[ft::Get(src, 3, 9, 1)]);
    // Run itself takes 24-bit pictures only; Apply converts the others.
    CPosterize direct;
    EXPECT_TRUE(direct.Run(ft::MakeConst(4, 4, 32, 9), p).IsEmpty());
    CDIBPtr from32 = direct.Apply(ft::MakeConst(4, 4, 32, 100), p);
    ASSERT_FALSE(from32.IsEmpty());
    EXPECT_EQ(from32->GetBitCount(), 32);
    EXPECT_EQ(ft::Get(from32, 1, 1, 0), table[100]);
}

// Rows of 300 bytes holding every byte value: the wide steps of the row
// loop and its tail both meet every input, for every level count.
TEST(Posterize, EveryLevelCountMapsEveryByteThroughItsTable) {
    CDIBPtr src = ft::Make(100, 3, 24, [](int x, int y, int c) { return static_cast<unsigned>((3 * x + c + 89 * y) % 256); });
    for (int levels = 2; levels <= 255; ++levels) {
        CPosterizeParams p;
        p.NumLevels = levels;
        p.ThreadsAllowed = 0;
        CPosterize f;
        CDIBPtr out = f.Apply(src, p);
        ASSERT_FALSE(out.IsEmpty());
        const auto table = CPosterize::BuildTable(levels);
        for (int y = 0; y < 3; ++y)
            for (int i = 0; i < 300; ++i)
                ASSERT_EQ(out->GetScanLine(y)[i], table[src->GetScanLine(y)[i]]) << levels << " levels, byte " << i;
    }
}

TEST(ToneCurves, AnchorsIdentityStretchesAndSizes) {
    std::vector<int> t(256);
    ASSERT_EQ(BuildMidtonesToneCurve(t.data(), 20, 256), 1);
    EXPECT_EQ(t[128], 148);
    ASSERT_EQ(BuildMidtonesToneCurve(t.data(), -20, 256), 1);
    EXPECT_EQ(t[128], 108);
    EXPECT_EQ(t[0], 0);
    // Shadows: the identity from 192 - b upward (b = trunc((100 - range) x 0.92)).
    struct Case {
        int range;
        int identityFrom;
    };
    for (const Case& c : {Case{100, 192}, Case{0, 100}, Case{50, 146}, Case{300, 192}, Case{-40, 100}}) {
        ASSERT_EQ(BuildShadowsToneCurve(t.data(), 30, c.range, 256), 1);
        for (int i = c.identityFrom; i < 256; ++i) ASSERT_EQ(t[i], i) << c.range;
        EXPECT_GT(t[64], 64) << c.range;  // lifted
    }
    // Highlights: the identity below 64 + b.
    ASSERT_EQ(BuildHighlightsToneCurve(t.data(), -30, 0, 256), 1);
    for (int i = 0; i < 156; ++i) ASSERT_EQ(t[i], i);
    EXPECT_EQ(t[192], 162);
    // 16-bit tables: the same curve at 256 times the resolution.
    std::vector<int> wide(65536);
    ASSERT_EQ(BuildMidtonesToneCurve(wide.data(), 20, 65536), 1);
    EXPECT_EQ(wide[128 * 256], 148 * 256);
    EXPECT_EQ(BuildMidtonesToneCurve(t.data(), 20, 0), 0);
    // Strengths far outside the levels stay finite.
    ASSERT_EQ(BuildShadowsToneCurve(t.data(), 2000000000, 50, 256), 1);
    ASSERT_EQ(BuildHighlightsToneCurve(t.data(), -2000000000, 50, 256), 1);
}

// ---- the chains ------------------------------------------------------------------

// A dark picture with one brighter pixel in the middle of 7 x 7.
CDIBPtr Spot(unsigned base, unsigned spot) {
    return ft::Make(7, 7, 24, [=](int x, int y, int) { return (x == 3 && y == 3) ? spot : base; });
}

TEST(EdgeChains, FlatPicturesAndASpot) {
    struct Case {
        const char* name;
        std::function<CDIBPtr(const CDIBPtr&)> run;
        unsigned flat;                   // result of a flat picture of 77
        unsigned centre, side, corner;   // results around a spot of 10 on 0
    };
    auto with = [](auto filter, auto params) {
        return [=](const CDIBPtr& src) mutable { return filter->Apply(src, params); };
    };
    const Case cases[] = {
        // 1 1 1 / 1 -8 1 / 1 1 1: the spot goes below 0, its neighbours see +10.
        {"edge detect", with(std::make_shared<CEdgeDetect>(), CEdgeDetectParams{}), 0, 0, 10, 10},
        // 0 -1 0 / -1 4 -1 / 0 -1 0 then the negative: 255 - 40, 255 - 0, 255.
        {"pencil", with(std::make_shared<CPencil>(), CPencilParams{}), 255, 215, 255, 255},
        // The Sobel edges of the spot (centre 0, sides 20, corners 10), then the negative.
        {"crayon", with(std::make_shared<CCrayonDrawing>(), CCrayonDrawingParams{}), 255, 255, 235, 245},
        // The 5 x 5 kernel sums to 5: a flat picture stays; the spot's 5 x 5
        // neighbourhood sees it with weights 1, 1, and 0 / 5.
        {"crosshatch", with(std::make_shared<CCrosshatch>(), CCrosshatchParams{}), 77, 2, 2, 0},
    };
    for (const Case& c : cases) {
        CDIBPtr flat = c.run(ft::MakeConst(7, 7, 24, 77));
        ASSERT_FALSE(flat.IsEmpty()) << c.name;
        EXPECT_EQ(ft::MaxDiff(flat, ft::MakeConst(7, 7, 24, c.flat)), 0u) << c.name;
        CDIBPtr spot = c.run(Spot(0, 10));
        ASSERT_FALSE(spot.IsEmpty()) << c.name;
        EXPECT_EQ(ft::Get(spot, 3, 3, 1), c.centre) << c.name;
        EXPECT_EQ(ft::Get(spot, 3, 4, 1), c.side) << c.name;
        EXPECT_EQ(ft::Get(spot, 4, 4, 1), c.corner) << c.name;
    }
}

TEST(EdgeChains, CrosshatchBandsMatchOneThread) {
    CDIBPtr src = ft::Make(23, 60, 24, [](int x, int y, int c) { return static_cast<unsigned>((x * x + 3 * y + c * 17) % 256); });
    CCrosshatchParams p;
    p.ThreadsAllowed = 0;
    CCrosshatch a;
    CDIBPtr single = a.Apply(src, p);
    p.ThreadsAllowed = 1;
    CCrosshatch b;
    CDIBPtr banded = b.Apply(src, p);
    ASSERT_FALSE(single.IsEmpty());
    EXPECT_TRUE(ft::SamePixels(single, banded));
}

TEST(EdgeChains, EveryFilterRefusesOtherDepthsAndStopsOnCancel) {
    std::vector<std::pair<std::unique_ptr<CImageFilter>, std::unique_ptr<CFilterParams>>> filters;
    filters.emplace_back(std::make_unique<CEdgeDetect>(), std::make_unique<CEdgeDetectParams>());
    filters.emplace_back(std::make_unique<CPencil>(), std::make_unique<CPencilParams>());
    filters.emplace_back(std::make_unique<CCrayonDrawing>(), std::make_unique<CCrayonDrawingParams>());
    filters.emplace_back(std::make_unique<CCrosshatch>(), std::make_unique<CCrosshatchParams>());
    filters.emplace_back(std::make_unique<CColoredEdges>(), std::make_unique<CColoredEdgesParams>());
    filters.emplace_back(std::make_unique<CContours>(), std::make_unique<CContoursParams>());
    filters.emplace_back(std::make_unique<COutline>(), std::make_unique<COutlineParams>());
    filters.emplace_back(std::make_unique<CGlowingEdges>(), std::make_unique<CGlowingEdgesParams>());
    CDIBPtr src = ft::Make(16, 24, 24, [](int x, int y, int c) { return static_cast<unsigned>((x * 13 + y * 7 + c) % 256); });
    for (auto& [filter, params] : filters) {
        EXPECT_TRUE(filter->Run(ft::MakeConst(8, 8, 32, 5), *params).IsEmpty()) << filter->GetNameStringId();
        EXPECT_FALSE(filter->SupportsAlpha(*params));
        ft::ProgressLog log;
        log.cancelAfter = 0;
        params->ProgressCallback = &ft::ProgressLog::Callback;
        params->ProgressUserData = &log;
        EXPECT_TRUE(filter->Apply(src, *params).IsEmpty()) << filter->GetNameStringId();
        EXPECT_FALSE(log.positions.empty()) << filter->GetNameStringId();
    }
}

// ---- coloured edges and contours ------------------------------------------------------

TEST(ColoredEdges, PullTowardTheColour) {
    // A 1 x 1 kernel of 1 makes the edge image the source itself, so
    // v = min(1, (blue + green + red) x gain / 2304).
    ConvolutionKernel identity{};
    identity.Size = 1;
    identity.Matrix[0] = 1;
    identity.DivisionFactor = 1;
    struct Case {
        int intensity;
        ft::Rgb source, colour, expect;  // red, green, blue
    };
    const Case cases[] = {
        // v = 60 x 20 / 2304 = 0.52: red 30 + trunc(170 v), green 20 + trunc(80 v), blue 10 + trunc(-10 v).
        {20, {30, 20, 10}, {200, 100, 0}, {118, 61, 5}},
        // Intensity 0 behaves as 1: v = 60 / 2304.
        {0, {30, 20, 10}, {200, 100, 0}, {34, 22, 10}},
        // 100 with an edge sum of 24 or more: the full colour (5000 as 100).
        {100, {8, 8, 8}, {200, 100, 50}, {200, 100, 50}},
        {5000, {8, 8, 8}, {200, 100, 50}, {200, 100, 50}},
        // No edge: the source stays.
        {100, {0, 0, 0}, {200, 100, 50}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        CColoredEdgesParams p;
        p.Intensity = c.intensity;
        p.Color = c.colour[0] | (c.colour[1] << 8) | (c.colour[2] << 16);
        p.Filter = identity;
        p.UseBlurFilter = 0;
        CColoredEdges f;
        CDIBPtr out = f.Apply(ft::Row24({c.source, c.source}), p);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(ft::RgbAt(out, 1), c.expect) << c.intensity;
    }
    // With the default Sobel and blur records a flat picture has no edges.
    CColoredEdgesParams defaults;
    defaults.Color = 0xFFFFFF;
    CColoredEdges f;
    CDIBPtr flat = ft::MakeConst(6, 6, 24, 90);
    EXPECT_TRUE(ft::SamePixels(f.Apply(flat, defaults), flat));
    // A record of an impossible size fails the run.
    defaults.Filter.Size = 9;
    EXPECT_TRUE(f.Apply(flat, defaults).IsEmpty());
    // Equals compares both records byte for byte.
    CColoredEdgesParams a, b;
    EXPECT_TRUE(a.Equals(b));
    b.BlurFilter.Bias = 1;
    EXPECT_FALSE(a.Equals(b));
}

TEST(Contours, PosterizedBlurOutlined) {
    CDIBPtr flat = ft::MakeConst(12, 12, 24, 100);
    CContoursParams p;
    p.Lines = 8;
    CContours f;
    // Coloured edges of a flat posterized picture: no edges, the posterized level.
    CDIBPtr out = f.Apply(flat, p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(ft::MaxDiff(out, ft::MakeConst(12, 12, 24, CPosterize::BuildTable(8)[100])), 0u);
    // The blur is kept on the filter for the next run.
    const auto* cache = dynamic_cast<const CDIBResultCache*>(f.GetCacheObject(CImageFilter::kBlurCacheSlot));
    ASSERT_NE(cache, nullptr);
    EXPECT_TRUE(cache->HasImage());
    // Just the outline: a Laplacian of a flat picture is black.
    p.JustOutline = 1;
    EXPECT_EQ(ft::MaxDiff(f.Apply(flat, p), ft::MakeConst(12, 12, 24, 0)), 0u);
    // A step between two levels is outlined along the step only.
    CDIBPtr step = ft::Make(12, 12, 24, [](int x, int, int) { return x < 6 ? 20u : 230u; });
    p.Rounding = 1;
    CContours g;
    CDIBPtr edges = g.Apply(step, p);
    ASSERT_FALSE(edges.IsEmpty());
    EXPECT_EQ(ft::Get(edges, 1, 5, 0), 0u);
    EXPECT_EQ(ft::Get(edges, 10, 5, 0), 0u);
    EXPECT_GT(ft::Get(edges, 5, 5, 0) + ft::Get(edges, 6, 5, 0), 0u);
}

// ---- outline and glowing edges ---------------------------------------------------------

TEST(Outline, LinesAndBackground) {
    CDIBPtr step = ft::Make(20, 8, 24, [](int x, int, int) { return x < 10 ? 0u : 240u; });
    COutlineParams p;
    p.LineWidth = 2;
    p.Threshold = 40;
    p.UseOriginalLineColor = 0;
    p.LineColor = 0x0000FF;  // red lines
    p.UseOriginalBGColor = 0;
    p.BGColor = 0xFF0000;    // blue background
    COutline f;
    CDIBPtr out = f.Apply(step, p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(At(out, 1, 4), (ft::Rgb{0, 0, 255}));
    EXPECT_EQ(At(out, 18, 4), (ft::Rgb{0, 0, 255}));
    EXPECT_EQ(At(out, 9, 4), (ft::Rgb{255, 0, 0}));
    EXPECT_EQ(At(out, 10, 4), (ft::Rgb{255, 0, 0}));
    // Threshold 255: no line anywhere; the background rule keeps the source.
    p.Threshold = 255;
    p.UseOriginalBGColor = 1;
    EXPECT_TRUE(ft::SamePixels(f.Apply(step, p), step));
}

TEST(GlowingEdges, OpacityStepsAndBlend) {
    struct Case {
        int intensity;
        int fullFrom;  // the smallest edge strength painted fully
    };
    for (const Case& c : {Case{500, 73}, Case{1000, 16}, Case{1, 130}, Case{0, 130}, Case{5000, 16}}) {
        EXPECT_GT(CGlowingEdges::GlowOpacity(c.fullFrom, c.intensity), 254) << c.intensity;
        EXPECT_EQ(CGlowingEdges::GlowOpacity(c.fullFrom - 1, c.intensity), c.fullFrom - 1) << c.intensity;
    }
    // A vertical step from 0 to 30: Sobel 120 on both columns beside it;
    // with intensity 1 that is opacity 120 of a white glow.
    CDIBPtr step = ft::Make(8, 6, 24, [](int x, int, int) { return x >= 4 ? 30u : 0u; });
    CGlowingEdgesParams p;
    p.Intensity = 1;
    p.Color = 0xFFFFFF;
    CGlowingEdges f;
    CDIBPtr out = f.Apply(step, p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(ft::Get(out, 3, 2, 0), (120u * 255) >> 8);           // 0 + (120 x 255) >> 8
    EXPECT_EQ(ft::Get(out, 4, 2, 0), 30u + ((120u * 225) >> 8));   // 30 + (120 x 225) >> 8
    EXPECT_EQ(ft::Get(out, 0, 2, 0), 0u);                          // no edge
    EXPECT_EQ(ft::Get(out, 4, 0, 0), 30u);                         // the Sobel border is black
    // The Sobel image went with the run (caching is off) ...
    const auto* sobel = dynamic_cast<const CDIBResultCache*>(f.GetCacheObject(CImageFilter::kSobelCacheSlot));
    EXPECT_TRUE(!sobel || !sobel->HasImage());
    // ... and stays with caching on; a flat picture is unchanged.
    f.SetCaching(1);
    CDIBPtr flat = ft::MakeConst(9, 9, 24, 60);
    EXPECT_TRUE(ft::SamePixels(f.Apply(flat, p), flat));
    sobel = dynamic_cast<const CDIBResultCache*>(f.GetCacheObject(CImageFilter::kSobelCacheSlot));
    ASSERT_NE(sobel, nullptr);
    EXPECT_TRUE(sobel->HasImage());
}

TEST(GlowingEdges, ThreadCountDoesNotChangeTheResult) {
    CDIBPtr src = ft::Make(31, 45, 24, [](int x, int y, int c) { return static_cast<unsigned>((x * 31 + y * y + c * 7) % 256); });
    CGlowingEdgesParams p;
    p.Color = 0x40A0FF;
    par::SetMaxThreads(1);
    CGlowingEdges a;
    CDIBPtr one = a.Apply(src, p);
    par::SetMaxThreads(0);
    CGlowingEdges b;
    EXPECT_TRUE(ft::SamePixels(one, b.Apply(src, p)));
}

}  // namespace
