// The inpainting filter, its core, its patch search and its building blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "common/pimage/effects/inpaint.h"
#include "common/pimage/effects/inpaint_core.h"
#include "common/pimage/effects/inpaint_front.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/framework/crop.h"
#include "common/pimage/filters/tests/test_images.h"

namespace {

// An 8-bit mask (buffer rows) with the given pixels set to 255.
CDIBPtr Mask(int w, int h, const std::function<bool(int, int)>& set) {
    return ft::Make(w, h, 8, [&](int x, int y, int) { return set(x, y) ? 255u : 0u; });
}

// Diagonal stripes with a little noise: a background that patches can continue.
CDIBPtr Stripes(int w, int h, int bpp = 24) {
    return ft::Make(w, h, bpp, [bpp](int x, int y, int c) {
        if (c == 3) return bpp == 64 ? 65535u : 200u;
        const unsigned v = ((x + y) / 6) % 2 ? 180u : 60u;
        const unsigned n = static_cast<unsigned>((x * 7 + y * 13 + c * 5) % 9);
        return bpp == 64 ? (v + n) * 257u : v + n;
    });
}

TEST(InpaintFront, TracingRegionsAndEdges) {
    // A single hole pixel: a front of one point (the trace runs to its limit).
    InpaintFront one(Mask(7, 5, [](int x, int y) { return x == 3 && y == 2; }));
    ASSERT_EQ(one.Points().size(), 1u);
    EXPECT_EQ(one.Points()[0].x, 3);
    EXPECT_EQ(one.CurrentX(), -1);
    // A block touching the left edge: its outline, along the edge too, and
    // nothing outside the mask.
    CDIBPtr block = Mask(8, 6, [](int x, int y) { return x <= 2 && y >= 1 && y <= 4; });
    InpaintFront left(block);
    std::set<std::pair<int, int>> seen;
    for (const auto& p : left.Points()) {
        ASSERT_TRUE(p.x >= 0 && p.x <= 2 && p.y >= 1 && p.y <= 4);
        seen.insert({p.x, p.y});
    }
    EXPECT_TRUE(seen.count({0, 1}) && seen.count({0, 4}) && seen.count({2, 1}) && seen.count({2, 4}));
    EXPECT_EQ(seen.count({1, 2}), 0u);  // inner pixels are not on the outline
    EXPECT_TRUE(InpaintFront(CDIBPtr()).IsEmpty());
    EXPECT_TRUE(InpaintFront(Mask(4, 4, [](int, int) { return false; })).IsEmpty());
}

TEST(InpaintFront, UpdateRemovesFilledPointsAndRetracesOtherRegions) {
    // Two regions; filling the first completely moves the front to the second.
    CDIBPtr mask = Mask(20, 10, [](int x, int y) { return (x >= 2 && x <= 4 && y >= 2 && y <= 4) || (x >= 14 && x <= 16 && y == 6); });
    InpaintFront front(mask);
    for (const auto& p : front.Points()) ASSERT_LE(p.x, 4);
    const InpaintPatch filled = InpaintPatch::FromBounds(1, 6, 6, 1);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 8; ++x) mask->GetScanLine(y)[x] = 0;
    front.UpdateFront(mask, filled, InpaintPatch::Empty(), 3, 3);
    ASSERT_FALSE(front.IsEmpty());
    for (const auto& p : front.Points()) EXPECT_GE(p.x, 14);
    // The ring around a filled patch brings its remaining hole pixels in,
    // remembering the source and the tag.
    CDIBPtr ring = Mask(10, 10, [](int x, int y) { return x >= 2 && x <= 7 && y >= 2 && y <= 7; });
    InpaintFront f2(ring);
    const InpaintPatch source = InpaintPatch::FromBounds(0, 3, 3, 0);
    for (int y = 3; y < 6; ++y)
        for (int x = 3; x < 6; ++x) ring->GetScanLine(y)[x] = 0;
    f2.UpdateFront(ring, InpaintPatch::FromBounds(3, 6, 6, 3), source, 4, 4);
    bool tagged = false;
    for (const auto& p : f2.Points()) {
        EXPECT_FALSE(p.x >= 3 && p.x <= 5 && p.y >= 3 && p.y <= 6) << p.x << "," << p.y;
        if (p.tagX == 4 && !p.source.IsNone()) tagged = true;
    }
    EXPECT_TRUE(tagged);
}

TEST(InpaintFront, PrioritiesConfidenceAndGuideCopies) {
    CDIBPtr mask = Mask(6, 6, [](int x, int y) { return x >= 2 && x <= 3 && y >= 2 && y <= 3; });
    InpaintFront front(mask);
    InpaintConfidenceMap conf(mask);
    ASSERT_TRUE(conf.HasData());
    EXPECT_EQ(conf.At(0, 0), 255.0f);
    EXPECT_EQ(conf.At(2, 2), 0.0f);
    // A 3 x 3 window mean at each point: (2, 2) sees 5 known pixels of 9.
    front.ComputePatchConfidences(InpaintPatch::FromBounds(0, 3, 3, 0), conf, 6, 6);
    EXPECT_NEAR(conf.At(2, 2), 5 * 255.0f / 9, 1e-3);
    // Data terms pick the point: the largest |a + b| wins, ties to the first.
    std::vector<InpaintPair> terms(36);
    terms[3 + 3 * 6] = {0, 255};
    const InpaintFrontPoint& best = front.PickBestFrontPoint(InpaintConfidenceMap(), terms, CDIBPtr());
    EXPECT_EQ(best.x, 3);
    EXPECT_EQ(best.y, 3);
    EXPECT_FLOAT_EQ(best.priority, 1.0f - 1000 + 2 + 1);  // outside any confidence map
    // Guide values copied into the hole from the source patch.
    std::vector<InpaintPair> values(36);
    values[0] = {1, 2};
    CDIBPtr m2 = Mask(6, 6, [](int x, int y) { return x == 4 && y == 4; });
    m2->GetScanLine(4)[4] = 128;
    long long remaining = 1;
    InpaintFiller(128).CopyIntoHole(InpaintPatch::FromBounds(0, 2, 2, 0), InpaintPatch::FromBounds(4, 6, 6, 4), m2,
                                    values, remaining);
    EXPECT_EQ(remaining, 0);
    EXPECT_EQ(m2->GetScanLine(4)[4], 0);
    EXPECT_EQ(values[4 + 4 * 6].b, 2.0f);
}

TEST(InpaintFront, BoundsCropsAndDistances) {
    InpaintPatch none = FindMaskBounds(Mask(5, 4, [](int, int) { return false; }), 128);
    EXPECT_EQ(none.left, 5);
    EXPECT_EQ(none.right, 0);
    EXPECT_EQ(none.top, 4);
    EXPECT_EQ(none.bottom, 0);
    InpaintPatch b = FindMaskBounds(Mask(5, 4, [](int x, int y) { return (x == 1 && y == 3) || (x == 3 && y == 1); }), 128);
    EXPECT_EQ(b.left, 1);
    EXPECT_EQ(b.right, 3);
    EXPECT_EQ(b.top, 1);
    EXPECT_EQ(b.bottom, 3);
    EXPECT_EQ(FindMaskBounds(ft::MakeConst(3, 3, 24, 255), 1).right, 0);
    // A crop counts its rows from the buffer's start.
    CDIBPtr img = ft::Make(6, 5, 8, [](int x, int y, int) { return static_cast<unsigned>(10 * y + x); });
    CDIBPtr crop = CropToPatch(img, InpaintPatch::FromBounds(1, 4, 3, 2));
    ASSERT_FALSE(crop.IsEmpty());
    EXPECT_EQ(crop->GetWidth(), 2);
    EXPECT_EQ(crop->GetHeight(), 2);
    EXPECT_EQ(ft::Get(crop, 0, 0), 21u);
    EXPECT_TRUE(CropToPatch(img, InpaintPatch::Empty()).IsEmpty());
    const std::uint8_t a[3] = {10, 20, 30}, c[3] = {40, 20, 30};
    EXPECT_EQ(ColorDistance(a, a, 30), 0.0f);
    EXPECT_FLOAT_EQ(ColorDistance(a, c, 30), std::log(2.0f));
    RECT r{-3, 4, 20, -1};
    ClampRectToBitmap(10, 4, r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 3);
    EXPECT_EQ(r.right, 9);
    EXPECT_EQ(r.bottom, 0);
}

TEST(InpaintCore, GrowthBorderCountsAndEmptyMasks) {
    // A 20 x 20 target whose outline meets 40 hole pixels grows to 24 x 24
    // when the grown outline meets 38 (0.5 - 0.396 > 0.1), not at 39.
    for (int extra : {38, 39}) {
        CDIBPtr mask = Mask(40, 40, [&](int x, int y) {
            if (y == 10 && x >= 10 && x < 30) return true;  // the target's first row: 20
            if (y == 29 && x >= 10 && x < 30) return true;  // last row: 20
            if (y == 8 && x >= 8 && x < 8 + std::min(24, extra)) return true;   // grown first row
            if (y == 31 && x >= 8 && x < 8 + std::max(0, extra - 24)) return true;
            return false;
        });
        const InpaintPatch t = InpaintPatch::FromBounds(10, 30, 30, 10);
        ASSERT_EQ(CountHoleBorderPixels(mask, t), 40);
        InpaintPatch g = t;
        g.Inflate(2, 2);
        ASSERT_EQ(CountHoleBorderPixels(mask, g), extra);
        const InpaintPatch grown = GrowTargetPatch(t, mask);
        EXPECT_EQ(grown.Width(), extra == 38 ? 24 : 20) << extra;
    }
    // Below 10 pixels a tenth truncates to 0: no growth.
    CDIBPtr full = Mask(20, 20, [](int, int) { return true; });
    EXPECT_EQ(GrowTargetPatch(InpaintPatch::FromBounds(2, 11, 11, 2), full).Width(), 9);
    // An empty mask: nothing to fill, the output is the source.
    CInpaintD filter;
    CInpaintDParams params;
    params.PatchSize = 9;
    CDIBPtr src = Stripes(40, 30);
    CDIBPtr out = GetDIBFactory()->GetDIB(40, 30, 24);
    EXPECT_EQ(IP_Inpaint(filter, out, src, Mask(40, 30, [](int, int) { return false; }), params), 1);
    EXPECT_TRUE(ft::SamePixels(out, src));
    EXPECT_TRUE(filter.TargetPatches.empty());
    EXPECT_EQ(IP_Inpaint(filter, out, src, CDIBPtr(), params), 0);
}

TEST(InpaintSearch, DistancesWeightsAndRefusals) {
    InpaintStats stats;
    CDIBPtr TP = ft::MakeConst(4, 3, 24, 100);
    CDIBPtr CP = ft::Make(4, 3, 24, [](int x, int y, int c) { return (x == 1 && y == 1 && c == 0) ? 130u : 100u; });
    CDIBPtr TM = ft::MakeConst(4, 3, 8, 0);
    CDIBPtr CM = ft::MakeConst(4, 3, 8, 0);
    CDIBPtr WB = ft::MakeConst(4, 3, 8, 96);
    // One pixel 30 apart in one channel at weight 96: ln 2.
    EXPECT_FLOAT_EQ(PatchDistance(stats, TP, CP, TM, CM, WB, 1e30f), std::log(2.0f));
    EXPECT_EQ(PatchDistance(stats, TP, TP, TM, CM, WB, 1e30f), 0.0f);
    // Weights of 15 or less are not compared; hole pixels of the target neither.
    EXPECT_EQ(PatchDistance(stats, TP, CP, TM, CM, ft::MakeConst(4, 3, 8, 15), 1e30f), 0.0f);
    // A candidate touching the reference hole is refused however well it fits.
    CM->GetScanLine(2)[3] = 255;
    EXPECT_EQ(PatchDistance(stats, TP, TP, TM, CM, WB, 1e30f), FLT_MAX);
    EXPECT_EQ(stats.selectionAborts.load(), 1);
    CM->GetScanLine(2)[3] = 0;
    // Over the threshold after a row: refused.
    EXPECT_EQ(PatchDistance(stats, TP, CP, TM, CM, WB, 0.1f), FLT_MAX);
    EXPECT_EQ(stats.thresholdAborts.load(), 1);

    // The colour penalty: known mean 100, hole mean 160 (one channel 60 apart),
    // equal shares: ln(1 + 3600 / 900) x base.
    CDIBPtr half = ft::Make(4, 2, 8, [](int, int y, int) { return y == 1 ? 255u : 0u; });
    CDIBPtr cand = ft::Make(4, 2, 24, [](int, int, int c) { return c == 0 ? 160u : 100u; });
    CDIBPtr targ = ft::MakeConst(4, 2, 24, 100);
    EXPECT_FLOAT_EQ(GetKnownUnknownDiffError(cand, targ, half, 2.0f), std::log(5.0f) * 2.0f);
    EXPECT_EQ(GetKnownUnknownDiffError(cand, targ, ft::MakeConst(4, 2, 8, 0), 2.0f), 0.0f);
    std::uint8_t mean[3];
    ASSERT_TRUE(MeanKnownColour(cand, half, mean));
    EXPECT_EQ(mean[0], 160);
    EXPECT_FALSE(MeanKnownColour(cand, ft::MakeConst(4, 2, 8, 9), mean));

    // Weights: d at most 10 gives 0, else min(255, 3 e + d / 2).
    CDIBPtr wb = ft::Make(3, 1, 8, [](int x, int, int) { return std::vector<unsigned>{10, 11, 200}[x]; });
    CDIBPtr te = ft::Make(3, 1, 24, [](int x, int, int) { return std::vector<unsigned>{50, 20, 90}[x]; });
    BuildMatchWeights(wb, te);
    EXPECT_EQ(ft::Get(wb, 0, 0), 0u);
    EXPECT_EQ(ft::Get(wb, 1, 0), 65u);
    EXPECT_EQ(ft::Get(wb, 2, 0), 255u);
    CDIBPtr me = ft::Make(3, 1, 8, [](int x, int, int) { return x == 1 ? 2u : 1u; });
    RemoveHoleEdges(te, me);
    EXPECT_EQ(ft::Get(te, 1, 0, 2), 0u);
    EXPECT_EQ(ft::Get(te, 2, 0, 2), 90u);
}

TEST(Inpaint, SettingsShrinkFactorsAndLeftovers) {
    struct SizeCase {
        int side, patch;
    };
    for (const SizeCase c : {SizeCase{47, 5}, SizeCase{48, 7}, SizeCase{64, 9}, SizeCase{100, 13}, SizeCase{600, 75},
                             SizeCase{1000, 125}}) {
        CInpaintDParams caller;
        EXPECT_EQ(MakeInpaintParams(ft::MakeConst(c.side, c.side + 10, 8, 0), caller)->PatchSize, c.patch) << c.side;
    }
    EXPECT_EQ(CInpaintD::ChooseShrinkFactor(499, 2000, 1000000), 1);
    EXPECT_EQ(CInpaintD::ChooseShrinkFactor(1000, 1000, 374999), 2);
    EXPECT_EQ(CInpaintD::ChooseShrinkFactor(1000, 1000, 375000), 4);
    EXPECT_EQ(CInpaintD::ChooseShrinkFactor(3000, 3000, 1500000), 8);
    // Leftovers take the pixel before them, near the buffer's end the one below.
    CDIBPtr img = ft::Make(4, 12, 24, [](int x, int y, int) { return static_cast<unsigned>(10 * y + x); });
    CDIBPtr mask = Mask(4, 12, [](int x, int y) { return (y == 2 && (x == 1 || x == 2)) || (y == 6 && x == 2); });
    FillLeftoverPixels(img, mask);
    EXPECT_EQ(ft::Get(img, 1, 2), 20u);
    EXPECT_EQ(ft::Get(img, 2, 2), 20u);  // a run takes the colour before it
    EXPECT_EQ(ft::Get(img, 2, 6), 52u);  // h - y = 6: the pixel of row 5
}

double MeanAbsDiffInHole(const CDIBPtr& a, const CDIBPtr& b, const CDIBPtr& mask) {
    double s = 0;
    int n = 0;
    for (int y = 0; y < a->GetHeight(); ++y)
        for (int x = 0; x < a->GetWidth(); ++x)
            if (ft::Get(mask, x, y)) {
                for (int c = 0; c < 3; ++c) s += std::abs(static_cast<int>(ft::Get(a, x, y, c)) - static_cast<int>(ft::Get(b, x, y, c)));
                n += 3;
            }
    return s / n;
}

TEST(Inpaint, RemovesAnObjectAndContinuesTheBackground) {
    for (int bpp : {24, 32}) {
        const int w = 120, h = 90;
        CDIBPtr clean = Stripes(w, h, bpp);
        CDIBPtr photo = GetDIBFactory()->CloneDIB(clean);
        // A grey blob on the stripes, and a selection a few pixels larger (the
        // cloning keeps the photo's gradients in the selection's outer band).
        CDIBPtr mask = Mask(w, h, [](int x, int y) { return std::hypot(x - 60, y - 45) <= 13; });
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (std::hypot(x - 60, y - 45) <= 8)
                    for (int c = 0; c < 3; ++c) ft::Set(photo, x, y, c, 120);
        CInpaintD filter;
        CInpaintDParams params;
        params.Mask = mask;
        ft::ProgressLog log;
        params.ProgressCallback = &ft::ProgressLog::Callback;
        params.ProgressUserData = &log;
        CDIBPtr out = filter.Apply(photo, params);
        ASSERT_FALSE(out.IsEmpty()) << bpp;
        ASSERT_EQ(out->GetBitCount(), bpp);
        EXPECT_FALSE(filter.TargetPatches.empty());

        // Much closer to the clean stripes than the blob was, and no grey left.
        EXPECT_LT(MeanAbsDiffInHole(out, clean, mask), 0.25 * MeanAbsDiffInHole(photo, clean, mask)) << bpp;
        int grey = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (std::hypot(x - 60, y - 45) <= 8 && std::abs(static_cast<int>(ft::Get(out, x, y, 1)) - 120) < 4) ++grey;
        EXPECT_LT(grey, 20) << bpp;
        // Far from the hole nothing changes; the alpha is the photo's.
        EXPECT_EQ(ft::Get(out, 2, 2, 1), ft::Get(photo, 2, 2, 1));
        if (bpp == 32) {
            EXPECT_EQ(ft::Get(out, 60, 45, 3), 200u);
        }
        EXPECT_EQ(log.positions.front(), 5);
        EXPECT_EQ(log.positions.back(), 99);
    }
}

TEST(Inpaint, RefusalsAndCancel) {
    CDIBPtr photo = Stripes(60, 40);
    CInpaintD filter;
    CInpaintDParams params;
    // More than half the photo: refused; exactly half is processed.
    params.Mask = Mask(60, 40, [](int x, int y) { return x < 30 || (x == 30 && y == 0); });
    EXPECT_TRUE(filter.Apply(photo, params).IsEmpty());
    params.Mask = Mask(60, 40, [](int x, int) { return x >= 20 && x < 50 && false; });
    EXPECT_TRUE(filter.Apply(photo, params).IsEmpty());  // nothing to remove: the crop is empty
    params.Mask = Mask(61, 40, [](int x, int y) { return x == 5 && y == 5; });
    EXPECT_TRUE(filter.Apply(photo, params).IsEmpty());  // not the photo's size
    params.Mask = CDIBPtr();
    EXPECT_TRUE(filter.Apply(photo, params).IsEmpty());
    params.Mask = Mask(60, 40, [](int x, int y) { return std::abs(x - 30) < 4 && std::abs(y - 20) < 4; });
    {
        // The reports of a run too short for the core's paced reports.
        ft::ProgressLog log;
        params.ProgressCallback = &ft::ProgressLog::Callback;
        params.ProgressUserData = &log;
        ASSERT_FALSE(filter.Apply(photo, params).IsEmpty());
        EXPECT_EQ(log.positions, (std::vector<int>{5, 10, 15, 20, 20, 25, 25, 25, 30, 30, 30, 35, 35, 35, 35, 40, 70, 99}));
    }
    for (int at : {0, 6, 13, 15, 16, 17}) {
        ft::ProgressLog log;
        log.cancelAfter = at;
        params.ProgressCallback = &ft::ProgressLog::Callback;
        params.ProgressUserData = &log;
        EXPECT_TRUE(filter.Apply(photo, params).IsEmpty()) << at;
    }
}

}  // namespace
namespace {
TEST(InpaintCore, PasteReplacesHolePixelsAndFeathersTheEdge) {
    CDIBPtr image = ft::MakeConst(30, 20, 24, 0);
    CDIBPtr mask = Mask(30, 20, [](int x, int y) { return x >= 12 && x < 18 && y >= 8 && y < 12; });
    const InpaintPatch target = InpaintPatch::FromBounds(10, 14, 20, 6);
    CDIBPtr pixels = ft::MakeConst(10, 8, 24, 200);
    CDIBPtr targetMask = CropToPatch(mask, target);
    PastePatch(target, image, pixels, mask, targetMask, 128);
    EXPECT_EQ(ft::Get(image, 14, 9), 200u);   // a hole pixel
    EXPECT_EQ(ft::Get(image, 5, 9), 0u);      // outside the target
    EXPECT_EQ(ft::Get(mask, 14, 9), 128u);    // labelled
    EXPECT_EQ(ft::Get(mask, 11, 9), 0u);
    EXPECT_GT(ft::Get(image, 11, 9), 0u);     // next to the hole: feathered
}
}  // namespace
namespace {
// The pre-fill blurs the matte only over the crop and twice the radius
// around it: inside the crop that is the whole photo's blur (within the
// rounding of the blur's running sums, one level).
TEST(Inpaint, MatteBlurOverTheCropsReachEqualsTheWholeBlur) {
    CDIBPtr photo = ft::Make(400, 300, 32, [](int x, int y, int c) {
        return static_cast<unsigned>((x * 37 + y * 91 + c * 53 + (x * y) % 29) % 256);
    });
    const RECT crop{150, 100, 230, 170};
    for (float radius : {3.0f, 12.0f, 40.0f}) {
        CGaussianBlur blur;
        CGaussianBlurParams p;
        p.Radius = radius;
        CDIBPtr whole = blur.Apply(photo, p);
        const int reach = 2 * static_cast<int>(std::ceil(radius)) + 4;
        const RECT area{std::max<int>(crop.left - reach, 0), std::max<int>(crop.top - reach, 0),
                        std::min<int>(crop.right + reach, 400), std::min<int>(crop.bottom + reach, 300)};
        CDIBPtr part = blur.Apply(CropDIB(photo, area), p);
        ASSERT_FALSE(whole.IsEmpty());
        ASSERT_FALSE(part.IsEmpty());
        const RECT inner{crop.left - area.left, crop.top - area.top, crop.right - area.left, crop.bottom - area.top};
        EXPECT_LE(ft::MaxDiff(CropDIB(whole, crop), CropDIB(part, inner)), 1u) << radius;
    }
}
}  // namespace
