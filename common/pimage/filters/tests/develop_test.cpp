// The develop forms of the sharpening and the variable blur: the settings
// object, mask lists, region arithmetic, per-pixel local amounts, overlay
// and soft-focus blur.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "common/pimage/filters/blur/variable_blur.h"
#include "common/pimage/filters/develop/develop_params.h"
#include "common/pimage/filters/develop/selective_collectors.h"
#include "common/pimage/filters/framework/crop.h"
#include "common/pimage/filters/sharpen/unsharp_mask.h"
#include "common/pimage/filters/tests/test_images.h"

namespace {

using sys::RECT;

// A detail group with one masked local adjustment of the given sharpness.
void AddLocal(CDevelopParams& dev, int detailGroup, int record, const CDIBPtr& mask, int sharpness,
              bool highlighted = false) {
    CSelectiveAdjustmentGroup& g = dev.GetDetailGroup(detailGroup);
    g.Active = 1;
    CSelectiveAdjustment& a = g.Adjustments[static_cast<std::size_t>(record)];
    a.Mask = mask;
    a.Sharpness = sharpness;
    a.Enabled = 1;
    a.Active = 1;
    a.LastExtra = highlighted ? 1 : 0;
}

CDIBPtr Sharpen(const CDIBPtr& src, CUnsharpMaskParams p) {
    CUnsharpMask f;
    return f.Apply(src, p);
}

// An image with texture everywhere (so sharpening changes most pixels).
CDIBPtr Textured(int w, int h, int bpp, unsigned seed) {
    std::mt19937 rng(seed);
    const unsigned top = bpp == 16 || bpp == 64 ? 65535u : 255u;
    return ft::Make(w, h, bpp, [&](int x, int y, int c) {
        if (c == 3) return top;
        return ((x / 2 + y) % 3 ? top / 4 : top * 3 / 4) + static_cast<unsigned>(rng() % 40u) * (top / 255u);
    });
}

}  // namespace

// ---- the settings object and its helpers ----

TEST(DevelopParams, GroupsKeysCopyAndCompare) {
    CDevelopParams a;
    EXPECT_STREQ(CDevelopParams::GroupKey(0), "TuningBrushes");
    EXPECT_STREQ(CDevelopParams::GroupKey(3), "DetailBrushes");
    EXPECT_STREQ(CDevelopParams::GroupKey(5), "DetailRadialGradients");
    EXPECT_STREQ(CDevelopParams::GroupKey(6), "");
    EXPECT_EQ(&a.GetDetailGroup(0), &a.Groups[3]);
    AddLocal(a, 1, 2, ft::MakeConst(4, 4, 8, 255), -40);
    a.Sharpening.Amount = 12;
    CDevelopParams b(a);
    EXPECT_TRUE(b.Equals(a));
    EXPECT_EQ(b.GetDetailGroup(1).Adjustments[2].Mask, a.GetDetailGroup(1).Adjustments[2].Mask);
    b.Sharpening.Amount = 13;
    EXPECT_FALSE(b.Equals(a));
    b = a;
    b.GetDetailGroup(1).Adjustments[2].Sharpness = 41;
    EXPECT_FALSE(b.Equals(a));
}

TEST(DevelopParams, CollectorsTakeActiveAdjustmentsWithMasksInOrder) {
    CDevelopParams dev;
    CDIBPtr m8 = ft::MakeConst(6, 4, 8, 200), m24 = ft::MakeConst(6, 4, 24, 200);
    CSelectiveAdjustmentGroup& g = dev.GetGroup(CDevelopParams::TuningGradients);
    auto set = [&](int i, CDIBPtr mask, int active, int contrast) {
        CSelectiveAdjustment& a = g.Adjustments[static_cast<std::size_t>(i)];
        a.Mask = std::move(mask);
        a.Active = active;
        a.Enabled = 0;  // not consulted
        a.Contrast = contrast;
        a.Exposure = contrast * 0.5;
        a.OverlaySaturation = 0.25f;
        a.OverlayHue = 0.75f;
    };
    set(0, m8, 1, 10);
    set(1, CDIBPtr(), 1, 20);  // no mask
    set(2, m8, 1, 30);
    set(3, m8, 0, 40);   // switched off
    set(4, m24, 1, 50);  // not an 8-bit mask
    const int group = CDevelopParams::TuningGradients;

    AdjustmentCollection<int> positions, contrast;
    CollectAdjustmentPositions(group, &dev, &positions);
    EXPECT_EQ(positions.Values, (std::vector<int>{0, 2}));
    ASSERT_EQ(positions.Count, 2);
    EXPECT_EQ(positions.Masks[1], m8);
    CollectAdjustmentContrast(group, &dev, &contrast);
    EXPECT_EQ(contrast.Values, (std::vector<int>{10, 30}));
    AdjustmentCollection<double> exposure;
    CollectAdjustmentExposure(group, &dev, &exposure);
    EXPECT_EQ(exposure.Values, (std::vector<double>{5, 15}));
    AdjustmentCollection<AdjustmentOverlay> overlay;
    CollectAdjustmentOverlay(group, &dev, &overlay);
    ASSERT_EQ(overlay.Values.size(), 2u);
    EXPECT_EQ(overlay.Values[0].Saturation, 0.25f);  // saturation first
    EXPECT_EQ(overlay.Values[0].Hue, 0.75f);

    // All eight in order.
    for (int i = 0; i < 8; ++i) set(i, m8, 1, i);
    CollectAdjustmentContrast(group, &dev, &contrast);
    EXPECT_EQ(contrast.Count, 8);
    EXPECT_EQ(contrast.Values, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));

    // Nothing collected: the collection stays as it was.
    struct Empty {
        int group;
        const CDevelopParams* settings;
    } empties[] = {{CDevelopParams::TuningBrushes, &dev}, {group, nullptr}, {-1, &dev}, {6, &dev}};
    for (const Empty& e : empties) {
        AdjustmentMasks masks;
        EXPECT_FALSE(CollectAdjustmentMasks(e.group, e.settings, &masks)) << e.group;
        EXPECT_EQ(masks.Count, 0);
        EXPECT_TRUE(masks.Masks.empty());
    }
    EXPECT_FALSE(CollectAdjustmentMasks(group, &dev, nullptr));
    // Sharpness belongs to the detail groups, the tone values to the tuning ones.
    AdjustmentCollection<int> sharp;
    CollectAdjustmentSharpness(group, &dev, &sharp);
    EXPECT_EQ(sharp.Count, 0);
    AddLocal(dev, 1, 2, m8, -40);
    CollectAdjustmentSharpness(CDevelopParams::DetailGradients, &dev, &sharp);
    EXPECT_EQ(sharp.Values, (std::vector<int>{-40}));
    AdjustmentCollection<int> none;
    CollectAdjustmentContrast(CDevelopParams::DetailGradients, &dev, &none);
    EXPECT_EQ(none.Count, 0);
}

TEST(DevelopParams, MaskSizeOfTheFirstActiveGroupOfACategory) {
    CDevelopParams dev;
    sys::SIZE size{0, 0};
    EXPECT_FALSE(GetSelectiveMaskSize(3, &dev, &size));
    AddLocal(dev, 1, 2, ft::MakeConst(30, 20, 8, 255), 10);
    AddLocal(dev, 2, 0, ft::MakeConst(7, 5, 8, 255), 10);
    ASSERT_TRUE(GetSelectiveMaskSize(3, &dev, &size));
    EXPECT_EQ(size.cx, 30);
    EXPECT_EQ(size.cy, 20);
    EXPECT_FALSE(GetSelectiveMaskSize(2, &dev, &size));  // tuning groups are empty
    EXPECT_FALSE(GetSelectiveMaskSize(4, &dev, &size));
    dev.GetDetailGroup(1).Active = 0;  // an inactive group has no active adjustments
    ASSERT_TRUE(GetSelectiveMaskSize(3, &dev, &size));
    EXPECT_EQ(size.cx, 7);
}

TEST(DevelopParams, OverlayOfTheHighlightedAdjustment) {
    CDevelopParams dev;
    dev.OverlayColor = 0x00336699;  // red 0x99, green 0x66, blue 0x33
    CDIBPtr plain = ft::MakeConst(4, 4, 8, 1), lit = ft::MakeConst(4, 4, 8, 2);
    AddLocal(dev, 0, 0, plain, 10);
    AddLocal(dev, 1, 1, lit, 10, true);
    auto o = dev.GetSelectiveOverlay({true, true, true});
    EXPECT_EQ(o.Mask, lit);
    EXPECT_EQ(o.Color[0], 0x33);
    EXPECT_EQ(o.Color[1], 0x66);
    EXPECT_EQ(o.Color[2], 0x99);
    EXPECT_EQ(o.Color16[2], 0x9900);
    EXPECT_TRUE(dev.GetSelectiveOverlay({true, false, true}).Mask.IsEmpty());
}

TEST(DevelopParams, MixColorIntoPixelByHand) {
    struct Case {
        int pixel, color, opacity, expected;
    };
    for (const Case& k : {Case{100, 200, 128, 150}, Case{200, 100, 128, 150}, Case{10, 0, 1, 9},
                          Case{10, 0, 0, 10}, Case{10, 250, 150, 150}, Case{10, 250, 255, 250}}) {
        std::uint8_t px[3] = {static_cast<std::uint8_t>(k.pixel), 0, 0};
        const std::uint8_t col[3] = {static_cast<std::uint8_t>(k.color), 0, 0};
        MixColorIntoPixel(px, col, k.opacity);
        EXPECT_EQ(px[0], k.expected) << k.pixel << " " << k.color << " " << k.opacity;
    }
}

TEST(DevelopRegion, RegionArithmetic) {
    struct Case {
        const char* name;
        DevelopRegionInput in;
        DevelopRegion want;
    };
    auto make = [](RECT area, RECT render, RECT source, sys::SIZE out, sys::SIZE src, int target, sys::SIZE mask,
                   bool settings) {
        DevelopRegionInput i;
        i.MaskAreaRect = area;
        i.RenderRect = render;
        i.SourceRect = source;
        i.OutputSize = out;
        i.SourceSize = src;
        i.TargetWidth = target;
        i.MaskSize = mask;
        i.HasSettings = settings;
        return i;
    };
    auto region = [](int lastRow, int lastCol, int rowOff, int colOff, int maskRowOff, int maskColOff, double scale) {
        DevelopRegion r;
        r.LastRow = lastRow;
        r.LastCol = lastCol;
        r.RowOffset = rowOff;
        r.ColOffset = colOff;
        r.MaskRowOffset = maskRowOff;
        r.MaskColOffset = maskColOff;
        r.MaskScale = scale;
        return r;
    };
    const RECT none{0, 0, 0, 0};
    const Case cases[] = {
        {"whole image", make(none, none, none, {40, 30}, {40, 30}, 0, {0, 0}, false), region(30, 40, 0, 0, 0, 0, 1.0)},
        {"mask twice the target", make(none, none, none, {40, 30}, {40, 30}, 50, {100, 60}, true),
         region(30, 40, 0, 0, 0, 0, 2.0)},
        // Source (10,20)-(110,120) of the picture, render (30,40)-(70,90):
        // 20 columns in, 30 rows above the source's bottom row.
        {"render rectangle", make(none, {30, 40, 70, 90}, {10, 20, 110, 120}, {40, 50}, {100, 100}, 0, {0, 0}, true),
         region(50, 40, 30, 20, 0, 10, 1.0)},
        {"render rows past the source",
         make(none, {30, 40, 70, 130}, {10, 20, 110, 120}, {40, 90}, {100, 100}, 0, {0, 0}, true),
         region(90, 40, 0, 20, 0, 10, 1.0)},
        {"render rectangle of the source's size",
         make(none, {30, 40, 70, 90}, {10, 20, 110, 120}, {100, 100}, {100, 100}, 0, {0, 0}, true),
         region(100, 100, 0, 0, 0, 10, 1.0)},
        // Mask-area rectangle held inside a 50 x 40 mask: (5, 6, 49, 39).
        {"mask area clamped", make({5, 6, 100, 100}, none, none, {40, 30}, {40, 30}, 0, {50, 40}, true),
         region(30, 40, 0, 0, 0, 5, 1.0)},
        {"mask area inside", make({5, 6, 20, 30}, none, none, {40, 30}, {40, 30}, 0, {50, 40}, true),
         region(30, 40, 0, 0, 9, 5, 1.0)},
        // Without a mask area the source rectangle places the masks: scale
        // 2, columns from 10 x 2, the bottom row 30 x 2 = 60 -> 20 rows up.
        {"source rectangle on the mask", make(none, none, {10, 0, 60, 30}, {50, 30}, {50, 30}, 50, {100, 80}, true),
         region(30, 50, 0, 0, 20, 20, 2.0)},
        {"mask area ignored without settings",
         make({5, 6, 20, 30}, none, {10, 0, 60, 30}, {50, 30}, {50, 30}, 50, {100, 80}, false),
         region(30, 50, 0, 0, 20, 20, 2.0)},
        {"whole source rectangle", make(none, none, {0, 0, 40, 30}, {40, 30}, {40, 30}, 40, {40, 30}, true),
         region(30, 40, 0, 0, 0, 0, 1.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DevelopRegion r = ComputeDevelopRegion(c.in);
        EXPECT_EQ(r.FirstRow, 0);
        EXPECT_EQ(r.FirstCol, 0);
        EXPECT_EQ(r.LastRow, c.want.LastRow);
        EXPECT_EQ(r.LastCol, c.want.LastCol);
        EXPECT_EQ(r.RowOffset, c.want.RowOffset);
        EXPECT_EQ(r.ColOffset, c.want.ColOffset);
        EXPECT_EQ(r.MaskRowOffset, c.want.MaskRowOffset);
        EXPECT_EQ(r.MaskColOffset, c.want.MaskColOffset);
        EXPECT_DOUBLE_EQ(r.MaskScale, c.want.MaskScale);
    }
    // Mask positions: row offset + trunc(k x s), column offset + rint(x x s),
    // held inside the mask.
    DevelopRegion r;
    r.MaskRowOffset = 3;
    r.MaskColOffset = 2;
    r.MaskScale = 1.5;
    EXPECT_EQ(DevelopMaskRow(r, 0, 10), 3);
    EXPECT_EQ(DevelopMaskRow(r, 3, 10), 7);  // 3 + trunc(4.5)
    EXPECT_EQ(DevelopMaskRow(r, 9, 10), 9);
    EXPECT_EQ(DevelopMaskCol(r, 1, 10), 4);  // 2 + rint(1.5), ties to even
    EXPECT_EQ(DevelopMaskCol(r, 3, 10), 6);  // 2 + rint(4.5)
    EXPECT_EQ(DevelopMaskCol(r, 20, 10), 9);
    EXPECT_EQ(RelativeRect({30, 40, 70, 90}, {10, 20, 110, 120}).left, 20);
    EXPECT_EQ(RelativeRect({30, 40, 70, 90}, {10, 20, 110, 120}).bottom, 70);
}

// ---- local sharpening ----

TEST(DevelopSharpen, SettingsWithoutLocalAdjustmentsChangeNothing) {
    CDevelopParams dev;
    for (int bpp : {8, 24, 32, 64}) {
        SCOPED_TRACE(bpp);
        CDIBPtr src = Textured(23, 17, bpp, 5);
        CUnsharpMaskParams p;
        p.Radius = 1.5f;
        p.Threshold = 3;
        CDIBPtr plain = Sharpen(src, p);
        p.DevelopSettings = &dev;
        CDIBPtr developed = Sharpen(src, p);
        ASSERT_FALSE(developed.IsEmpty());
        EXPECT_FALSE(ft::SamePixels(plain, src));
        EXPECT_TRUE(ft::SamePixels(developed, plain));
    }
    // The direct 64-bit path is not taken with settings; the cached one gives
    // the same pixels as without them.
    CDIBPtr deep = Textured(23, 17, 64, 6);
    CUnsharpMaskParams p;
    CDIBPtr cached = Sharpen(deep, p);
    p.UseNoCache = 1;
    p.DevelopSettings = &dev;
    EXPECT_TRUE(ft::SamePixels(Sharpen(deep, p), cached));
}

TEST(DevelopSharpen, LocalAmountWhereTheMaskIsSet) {
    const int w = 24, h = 16;
    CDIBPtr src = Textured(w, h, 24, 7);
    // Mask by stored row and column: full in the upper rows of the left
    // half, half strength in column 20, nothing elsewhere.
    CDIBPtr mask = ft::Make(w, h, 8, [](int x, int y, int) {
        if (x == 20) return 128u;
        return x < 12 && y >= 8 ? 255u : 0u;
    });
    struct Case {
        int amount, sharpness;
        int full, half;  // amount where the mask is 255 and 128
    };
    // 128 / 255 x 50 = 25.1 -> 25 -> +75 (and -50 -> -150 for -100); the
    // local amount is held in 1..900.
    for (const Case& k : {Case{200, 50, 350, 275}, Case{200, -100, 1, 50}, Case{800, 100, 900, 900}}) {
        SCOPED_TRACE(k.sharpness);
        CDevelopParams dev;
        AddLocal(dev, 1, 4, mask, k.sharpness);
        CUnsharpMaskParams p;
        p.Amount = k.amount;
        p.Radius = 2.0f;
        p.Threshold = 2;
        auto at = [&](int amount) {
            CUnsharpMaskParams q = p;
            q.Amount = amount;
            return Sharpen(src, q);
        };
        CDIBPtr none = at(k.amount), full = at(k.full), half = at(k.half);
        p.DevelopSettings = &dev;
        CDIBPtr out = Sharpen(src, p);
        ASSERT_FALSE(out.IsEmpty());
        int differs = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned m = ft::Get(mask, x, y);
                const CDIBPtr& want = m == 255 ? full : (m == 128 ? half : none);
                for (int c = 0; c < 3; ++c) {
                    ASSERT_EQ(ft::Get(out, x, y, c), ft::Get(want, x, y, c)) << x << "," << y << " mask " << m;
                    differs += ft::Get(out, x, y, c) != ft::Get(none, x, y, c);
                }
            }
        EXPECT_GT(differs, 0);
    }
}

TEST(DevelopSharpen, MaskOfAnotherResolutionIsScaled) {
    // A half-resolution mask: scale 12 / 24; pixel (x, k) reads mask
    // (rint(x / 2), trunc(k / 2)); rint(5.5) is 6.
    const int w = 24, h = 16;
    CDIBPtr src = Textured(w, h, 24, 13);
    CDIBPtr mask = ft::Make(12, 8, 8, [](int x, int y, int) { return x < 6 && y >= 4 ? 255u : 0u; });
    CDevelopParams dev;
    AddLocal(dev, 0, 0, mask, 60);
    CUnsharpMaskParams p;
    p.Radius = 2.0f;
    CDIBPtr none = Sharpen(src, p);
    p.Amount += 180;
    CDIBPtr full = Sharpen(src, p);
    p.Amount -= 180;
    p.DevelopSettings = &dev;
    p.TargetSize = {w, h};
    CDIBPtr out = Sharpen(src, p);
    ASSERT_FALSE(out.IsEmpty());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool set = x <= 10 && y >= 8;
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(ft::Get(out, x, y, c), ft::Get(set ? full : none, x, y, c)) << x << "," << y;
        }
}

TEST(DevelopSharpen, OverlayTintsTheHighlightedMask) {
    const int w = 16, h = 10;
    CDIBPtr src = Textured(w, h, 24, 9);
    CDIBPtr mask = ft::Make(w, h, 8, [](int x, int, int) { return x < 4 ? 255u : (x < 8 ? 100u : 0u); });
    CDevelopParams dev;
    dev.OverlayColor = 0x000000FF;  // red
    AddLocal(dev, 0, 0, mask, 20, true);
    CUnsharpMaskParams p;
    p.DevelopSettings = &dev;
    CDIBPtr plain = Sharpen(src, p);
    p.ShowSelectiveOverlay = 1;
    CDIBPtr tinted = Sharpen(src, p);
    ASSERT_FALSE(tinted.IsEmpty());
    const std::uint8_t red[3] = {0, 0, 255};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t px[3];
            for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>(ft::Get(plain, x, y, c));
            const int m = static_cast<int>(ft::Get(mask, x, y));
            if (m) MixColorIntoPixel(px, red, m * 150 / 255);  // 150 and 58
            for (int c = 0; c < 3; ++c) ASSERT_EQ(ft::Get(tinted, x, y, c), px[c]) << x << "," << y;
        }
    // 32-bit pixels are tinted four bytes apart.
    CDIBPtr src32 = Textured(w, h, 32, 9);
    CDIBPtr out32 = Sharpen(src32, p);
    ASSERT_FALSE(out32.IsEmpty());
    p.ShowSelectiveOverlay = 0;
    CDIBPtr plain32 = Sharpen(src32, p);
    for (int x = 0; x < w; ++x) {
        std::uint8_t px[3];
        for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>(ft::Get(plain32, x, 3, c));
        if (x < 8) MixColorIntoPixel(px, red, x < 4 ? 150 : 58);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(ft::Get(out32, x, 3, c), px[c]) << x;
        EXPECT_EQ(ft::Get(out32, x, 3, 3), ft::Get(src32, x, 3, 3));  // alpha kept
    }
}

TEST(DevelopSharpen, RegionRenderIsThatPartOfTheWholeRender) {
    const int w = 20, h = 14;
    CDIBPtr src = Textured(w, h, 24, 11);
    CUnsharpMaskParams p;
    p.Radius = 1.5f;
    CDIBPtr whole = Sharpen(src, p);
    CDevelopParams dev;
    dev.GetDetailGroup(0).Active = 1;
    const RECT render{2, 3, 10, 9};  // top-down picture coordinates
    dev.GetDetailGroup(0).RenderRect = render;
    p.DevelopSettings = &dev;
    p.SourceRect = {0, 0, w, h};
    CDIBPtr part = Sharpen(src, p);
    ASSERT_FALSE(part.IsEmpty());
    EXPECT_EQ(part->GetWidth(), 8);
    EXPECT_EQ(part->GetHeight(), 6);
    EXPECT_TRUE(ft::SamePixels(part, CropDIB(whole, render)));
    // With the edge mask the same part of the source and mask is blended.
    CUnsharpMaskParams m = p;
    m.DevelopSettings = nullptr;
    m.MaskAmount = 40;
    CDIBPtr wholeMasked = Sharpen(src, m);
    m.DevelopSettings = &dev;
    CDIBPtr partMasked = Sharpen(src, m);
    ASSERT_FALSE(partMasked.IsEmpty());
    EXPECT_TRUE(ft::SamePixels(partMasked, CropDIB(wholeMasked, render)));
    // A render rectangle reaching past the source cannot be rendered.
    dev.GetDetailGroup(0).RenderRect = {14, 3, 30, 9};
    EXPECT_TRUE(Sharpen(src, p).IsEmpty());
    dev.GetDetailGroup(0).RenderRect = {2, 3, 10, 16};  // below the source
    EXPECT_TRUE(Sharpen(src, p).IsEmpty());
    dev.GetDetailGroup(0).RenderRect = {-2000000000, 0, 2000000000, 5};  // wider than any image
    EXPECT_TRUE(Sharpen(src, p).IsEmpty());
}

// ---- soft focus (the variable blur's develop passes) ----

namespace {

CDIBPtr SoftFocus(const CDIBPtr& src, const CDevelopParams& dev, float filterFloat = 1.0f, int iterations = 1) {
    CVariableBlur f;
    CVariableBlurParams p;
    p.DevelopParams = &dev;
    p.Iterations = iterations;
    p.FilterFloat = filterFloat;
    return f.Apply(src, p);
}

// Every stored row holds `row`; colour channels equal.
CDIBPtr Rows(const std::vector<unsigned>& row, int h, int bpp) {
    return ft::Make(static_cast<int>(row.size()), h, bpp, [&](int x, int, int c) {
        if (c == 3) return 1000u;
        return row[static_cast<std::size_t>(x)];
    });
}

std::vector<unsigned> RowOf(const CDIBPtr& img, int y) {
    std::vector<unsigned> v;
    for (int x = 0; x < img->GetWidth(); ++x) v.push_back(ft::Get(img, x, y, 1));
    return v;
}

}  // namespace

TEST(DevelopSoftFocus, NothingNegativeLeavesThePicture) {
    CDevelopParams dev;
    dev.Sharpening.Amount = 40;  // sharpening, not softening
    AddLocal(dev, 0, 0, ft::MakeConst(9, 7, 8, 255), 30);
    for (int bpp : {8, 24, 64}) {
        SCOPED_TRACE(bpp);
        CDIBPtr src = Textured(9, 7, bpp, 3);
        CDIBPtr out = SoftFocus(src, dev);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(out->GetPixelFormat(), src->GetPixelFormat());
        EXPECT_TRUE(ft::SamePixels(out, src));
    }
    CVariableBlur f;
    CVariableBlurParams p;
    p.DevelopParams = &dev;
    p.Iterations = 0;
    EXPECT_TRUE(f.Apply(Textured(9, 7, 24, 3), p).IsEmpty());
}

TEST(DevelopSoftFocus, GlobalSoftnessByHand) {
    const std::vector<unsigned> ramp = {0, 10, 20, 30, 40, 50, 60};
    const std::vector<unsigned> spike = {0, 0, 0, 100, 0, 0, 0};
    struct Case {
        const char* name;
        std::vector<unsigned> row;
        int global;
        float filterFloat;
        std::vector<unsigned> want;
    };
    // Total = global / 3, radius = -total x 0.2 / FilterFloat. Radius 2: the
    // 5-pixel box mean (clipped at the ends). Radius 1: inside the line half
    // the pixel and half the mean of its neighbours; the ends take the box.
    const Case cases[] = {
        {"radius 2", ramp, -30, 1.0f, {10, 15, 20, 30, 40, 45, 50}},
        {"radius 2 at half preview scale", ramp, -15, 0.5f, {10, 15, 20, 30, 40, 45, 50}},
        {"radius 1", spike, -15, 1.0f, {0, 0, 25, 50, 25, 0, 0}},
        {"radius below 0.01", spike, -0, 1.0f, {0, 0, 0, 100, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        for (int bpp : {24, 64}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(bpp));
            CDevelopParams dev;
            dev.Sharpening.Amount = c.global;
            CDIBPtr out = SoftFocus(Rows(c.row, 5, bpp), dev, c.filterFloat);
            ASSERT_FALSE(out.IsEmpty());
            // The columns are flat, so the vertical stage keeps them.
            for (int y = 0; y < 5; ++y) EXPECT_EQ(RowOf(out, y), c.want) << y;
        }
    }
}

TEST(DevelopSoftFocus, OnlyWhereTheMaskIsSet) {
    const int h = 4;
    CDIBPtr src = Rows({0, 0, 0, 100, 0, 0, 0}, h, 24);
    // Mask set at column 3 of the top row only (stored last).
    CDIBPtr mask = ft::Make(7, h, 8, [&](int x, int y, int) { return x == 3 && y == h - 1 ? 255u : 0u; });
    CDevelopParams dev;
    AddLocal(dev, 2, 1, mask, -5);  // total -5: radius 1
    CDIBPtr out = SoftFocus(src, dev);
    ASSERT_FALSE(out.IsEmpty());
    // Across: 100 / 2 + 0 = 50. Down: the column's first pixel takes the
    // 2-pixel box (50 + 100) / 2.
    EXPECT_EQ(RowOf(out, h - 1), (std::vector<unsigned>{0, 0, 0, 75, 0, 0, 0}));
    for (int y = 0; y < h - 1; ++y) EXPECT_EQ(RowOf(out, y), (std::vector<unsigned>{0, 0, 0, 100, 0, 0, 0})) << y;
    // A disabled adjustment, or an inactive group, does nothing.
    dev.GetDetailGroup(2).Adjustments[1].Enabled = 0;
    EXPECT_TRUE(ft::SamePixels(SoftFocus(src, dev), src));
    dev.GetDetailGroup(2).Adjustments[1].Enabled = 1;
    dev.GetDetailGroup(2).Active = 0;
    EXPECT_TRUE(ft::SamePixels(SoftFocus(src, dev), src));
}

TEST(DevelopSoftFocus, RenderRectangleSizesTheResult) {
    CDIBPtr src = Rows({0, 0, 0, 100, 0, 0, 0, 0}, 6, 24);
    CDevelopParams dev;
    dev.Sharpening.Amount = -15;  // radius 1
    dev.GetDetailGroup(0).RenderRect = {2, 1, 6, 4};
    CDIBPtr out = SoftFocus(src, dev);
    ASSERT_FALSE(out.IsEmpty());
    ASSERT_EQ(out->GetWidth(), 4);
    ASSERT_EQ(out->GetHeight(), 3);
    for (int y = 0; y < 3; ++y) EXPECT_EQ(RowOf(out, y), (std::vector<unsigned>{25, 50, 25, 0})) << y;
    // A crop of the picture shown at full size: the render rectangle is in
    // picture coordinates.
    CVariableBlur f;
    CVariableBlurParams p;
    p.DevelopParams = &dev;
    p.Iterations = 1;
    p.ImageSize = {20, 10};
    p.CropRect = {1, 0, 9, 6};
    dev.GetDetailGroup(0).RenderRect = {3, 1, 7, 4};
    out = f.Apply(src, p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(RowOf(out, 0), (std::vector<unsigned>{25, 50, 25, 0}));
    // Past the work image: no result.
    dev.GetDetailGroup(0).RenderRect = {6, 1, 12, 4};
    EXPECT_TRUE(f.Apply(src, p).IsEmpty());
    dev.GetDetailGroup(0).RenderRect = {-2000000000, 1, 2000000000, 4};
    EXPECT_TRUE(f.Apply(src, p).IsEmpty());
}

TEST(DevelopSoftFocus, ProgressRisesAndCancelGivesNothing) {
    CDevelopParams dev;
    dev.Sharpening.Amount = -30;
    CVariableBlur f;
    CVariableBlurParams p;
    p.DevelopParams = &dev;
    ft::ProgressLog log;
    log.cancelAfter = 0;
    p.ProgressCallback = &ft::ProgressLog::Callback;
    p.ProgressUserData = &log;
    EXPECT_TRUE(f.Apply(Textured(30, 20, 24, 1), p).IsEmpty());
    EXPECT_FALSE(log.positions.empty());

    ft::ProgressLog full;
    p.ProgressUserData = &full;
    p.ProgressStart = 0.5;
    ASSERT_FALSE(f.Apply(Textured(30, 20, 24, 1), p).IsEmpty());
    ASSERT_FALSE(full.positions.empty());
    EXPECT_TRUE(std::is_sorted(full.positions.begin(), full.positions.end()));
    EXPECT_GE(full.positions.front(), 50);
    EXPECT_LE(full.positions.back(), 100);
}
