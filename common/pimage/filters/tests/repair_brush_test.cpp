#include <gtest/gtest.h>

#include <cmath>

#include "common/pimage/filters/repair/repair_brush.h"
#include "common/pimage/filters/tests/test_images.h"

namespace {
unsigned Pic(const CDIBPtr& img, int x, int yTop, int c = 0) { return ft::Get(img, x, img->GetHeight() - 1 - yTop, c); }

// 40 x 30, background 100 with a faint diagonal texture, a bright blemish
// disc of radius 3 around (10, 12).
CDIBPtr Scene() {
    return ft::Make(40, 30, 24, [](int x, int y, int) {
        const int yTop = 29 - y;
        if ((x - 10) * (x - 10) + (yTop - 12) * (yTop - 12) <= 9) return 250u;
        return 100u + static_cast<unsigned>((x + yTop) % 3);
    });
}
CDIBPtr DiscMask(int cx, int cy, int r) {
    return ft::Make(40, 30, 8, [=](int x, int y, int) {
        const int yTop = 29 - y;
        return (x - cx) * (x - cx) + (yTop - cy) * (yTop - cy) <= r * r ? 255u : 0u;
    });
}
}  // namespace

TEST(RepairBrush, RectangleRule) {
    struct Case {
        RECT repair;
        sys::POINT offset;
        bool valid;
        RECT d, t;
    };
    const Case cases[] = {
        {{10, 10, 20, 20}, {5, 0}, true, {10, 10, 20, 20}, {15, 10, 25, 20}},
        {{10, 10, 20, 20}, {-13, 0}, true, {13, 10, 20, 20}, {0, 10, 7, 20}},    // partly off the left
        {{10, 10, 20, 20}, {0, -15}, true, {10, 15, 20, 20}, {10, 0, 20, 5}},    // partly off the top
        {{30, 10, 40, 20}, {5, 0}, true, {30, 10, 35, 20}, {35, 10, 40, 20}},    // texture cut at the right
        {{10, 10, 20, 20}, {-40, 0}, false, {}, {}},                             // wholly off
    };
    CDIBPtr img = ft::MakeConst(40, 30, 24, 0);
    for (const Case& k : cases) {
        CRepairBrushParams p;
        p.RepairRect = k.repair;
        p.SourceOffset = k.offset;
        RECT D, T;
        const bool ok = CRepairBrush::ComputeRepairRects(p, img, D, T);
        EXPECT_EQ(ok, k.valid) << k.offset.x << "," << k.offset.y;
        if (!ok || !k.valid) continue;
        EXPECT_EQ(D.left, k.d.left);
        EXPECT_EQ(D.top, k.d.top);
        EXPECT_EQ(D.right, k.d.right);
        EXPECT_EQ(D.bottom, k.d.bottom);
        EXPECT_EQ(T.left, k.t.left);
        EXPECT_EQ(T.top, k.t.top);
        EXPECT_EQ(T.right, k.t.right);
        EXPECT_EQ(T.bottom, k.t.bottom);
    }
}

TEST(RepairBrush, TextureFilters) {
    CDIBPtr src = ft::Make(3, 1, 24, [](int x, int, int c) { return x == 0 ? 30u : (x == 1 ? 90u + c : 250u); });
    CExtractTexture ex;
    CExtractTextureParams ep;
    ep.Level = 60;
    CDIBPtr tex = ex.Apply(src, ep);
    ASSERT_FALSE(tex.IsEmpty());
    EXPECT_EQ(ft::Get(tex, 0, 0, 0), 98u);   // 30 + 128 - 60
    EXPECT_EQ(ft::Get(tex, 1, 0, 2), 159u);  // 91 + 68
    EXPECT_EQ(ft::Get(tex, 2, 0, 1), 255u);  // clamped

    CDIBPtr base = ft::Make(3, 1, 24, [](int x, int, int) { return x == 2 ? 255u : 50u; });
    CDIBPtr t = ft::Make(3, 1, 24, [](int x, int, int) { return x == 0 ? 128u : 129u; });
    CRepair rep;
    CRepairParams rp;
    rp.TextureImage = t;
    rp.BaseImage = base;
    CDIBPtr out = rep.Apply(base, rp);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(ft::Get(out, 0, 0), 50u);
    EXPECT_EQ(ft::Get(out, 1, 0), 51u);
    EXPECT_EQ(ft::Get(out, 2, 0), 255u);
    rp.BaseImage = CDIBPtr();
    EXPECT_TRUE(rep.Apply(base, rp).IsEmpty());
}

TEST(RepairBrush, OutsideInFillsAroundASinglePoint) {
    CDIBPtr src = Scene();
    COutsideIn f;
    COutsideInParams p;
    p.NibWidth = 10;
    p.FillRect = {4, 6, 18, 20};
    p.StrokePoints = {{10, 13}};  // rays are centred one row above the point
    CDIBPtr out = f.Apply(src, p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetWidth(), 14);
    EXPECT_EQ(out->GetHeight(), 14);
    // The blemish (source (10, 12)) is now background from the ring outside.
    const unsigned v = Pic(out, 10 - 4, 12 - 6);
    EXPECT_GE(v, 100u);
    EXPECT_LE(v, 102u);
    // With no stroke points the area is the source's own.
    p.StrokePoints.clear();
    EXPECT_EQ(Pic(f.Apply(src, p), 6, 6), 250u);
}

TEST(RepairBrush, HealsABlemish) {
    for (int inPlace : {0, 1}) {
        SCOPED_TRACE(inPlace);
        CDIBPtr src = Scene();
        CRepairBrush brush;
        CRepairBrushParams p;
        p.NibWidth = 10;
        p.Feathering = 1;
        p.Mask = DiscMask(10, 12, 5);
        p.RepairRect = {4, 6, 17, 19};
        p.SourceOffset = {18, 0};  // texture from the clean background
        p.StrokePoints = {{10, 13}};
        p.InPlace = inPlace;
        CDIBPtr out = brush.Apply(src, p);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(out.Get() == src.Get(), inPlace == 1);
        const unsigned healed = Pic(out, 10, 12);
        EXPECT_GE(healed, 95u);
        EXPECT_LE(healed, 108u);
        EXPECT_EQ(Pic(out, 30, 25), Pic(Scene(), 30, 25));  // outside the rectangle
        if (!inPlace) {
            EXPECT_EQ(Pic(src, 10, 12), 250u);
        }
    }
}

TEST(RepairBrush, FailuresLeaveTheSourceAlone) {
    CDIBPtr src = Scene();
    CRepairBrush brush;
    CRepairBrushParams p;
    p.NibWidth = 6;
    p.Mask = DiscMask(10, 12, 4);
    p.RepairRect = {4, 6, 17, 19};
    p.SourceOffset = {-60, 0};  // texture wholly off the picture
    p.InPlace = 1;
    EXPECT_TRUE(brush.Apply(src, p).IsEmpty());
    EXPECT_EQ(Pic(src, 10, 12), 250u);
    p.SourceOffset = {18, 0};
    p.Mask = ft::MakeConst(20, 20, 8, 255);  // not the source's size
    EXPECT_TRUE(brush.Apply(src, p).IsEmpty());
    p.Mask = CDIBPtr();
    EXPECT_TRUE(brush.Apply(src, p).IsEmpty());
    EXPECT_EQ(GetMaskedMeanBrightness(ft::MakeConst(2, 2, 8, 5), CDIBPtr()), -1);
    EXPECT_EQ(GetMaskedMeanBrightness(ft::MakeConst(2, 2, 24, 5), ft::MakeConst(2, 2, 8, 0)), 0);
}

// A nib wider than the picture reads nothing from outside the painted area:
// the fill keeps the area's own pixels, at once, and the brush still heals
// through its texture and blurs without failing.
TEST(RepairBrush, NibWiderThanThePicture) {
    CDIBPtr src = Scene();
    COutsideIn f;
    COutsideInParams p;
    p.FillRect = {4, 6, 18, 20};
    p.StrokePoints = {{10, 13}, {11, 13}, {12, 13}, {13, 13}, {14, 13}, {15, 13}};
    for (int nib : {200, 2000000000}) {
        p.NibWidth = nib;
        CDIBPtr out = f.Apply(src, p);
        ASSERT_FALSE(out.IsEmpty()) << nib;
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 14; ++x) ASSERT_EQ(Pic(out, x, y), Pic(src, x + 4, y + 6)) << nib;
    }
    CRepairBrush brush;
    CRepairBrushParams bp;
    bp.NibWidth = 2000000000;
    bp.Mask = DiscMask(10, 12, 5);
    bp.RepairRect = {4, 6, 17, 19};
    bp.SourceOffset = {18, 0};
    bp.StrokePoints = {{10, 13}};
    EXPECT_FALSE(brush.Apply(src, bp).IsEmpty());
}
