// The Gaussian blur's integer route for 8-bit premultiplied BGRA: drawn into
// an 8-bit target it must give the float passes' pixels within one level,
// across tile seams, on odd sizes, with soft and hard edges, and leave the
// cases it does not serve to the float route.
#include "platform/gfx/tests/test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

namespace gfx {
namespace {

BitmapPtr Target8(uint32_t w, uint32_t h) {
    return Bitmap::Create({w, h}, {DxgiFormat::B8G8R8A8_UNorm, AlphaMode::Premultiplied});
}

// Random pixels with a few hard edges: an opaque white block and a
// transparent one, so the sums meet both extremes.
BitmapPtr Source(uint32_t w, uint32_t h, uint32_t seed) {
    auto b = test::Random8(w, h, seed);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = b->Data() + y * b->Stride() + x * 4;
            if (x < w / 3 && y < h / 2) std::memset(p, 255, 4);
            else if (x >= 2 * w / 3 && y >= h / 2) std::memset(p, 0, 4);
        }
    return b;
}

// The float route: the effect rendered as a float tile, stored to 8 bits.
BitmapPtr FloatRoute(const EffectPtr& e, uint32_t w, uint32_t h) {
    auto out = Target8(w, h);
    const Tile t = test::RenderRect(e, {0, 0, int32_t(w), int32_t(h)});
    for (uint32_t y = 0; y < h; ++y) StoreRow(out->View(), y, 0, w, t.Row(int32_t(y)));
    return out;
}

// The drawing route: the effect drawn (copied) into an 8-bit target.
BitmapPtr Drawn(const EffectPtr& e, uint32_t w, uint32_t h) {
    auto out = Target8(w, h);
    std::memset(out->Data(), 0x5a, size_t(out->Stride()) * h);  // every pixel must be written
    DeviceContext dc(Factory::Create());
    dc.SetTarget(out);
    dc.BeginDraw();
    dc.DrawImage(e, nullptr, nullptr, InterpolationMode::Linear, CompositeMode::SourceCopy);
    EXPECT_EQ(dc.EndDraw(), S_OK);
    return out;
}

// Largest difference of any channel, and where.
struct Diff {
    int max = 0;
    uint32_t x = 0, y = 0;
};
Diff Compare(const BitmapPtr& a, const BitmapPtr& b) {
    Diff d;
    const SizeU s = a->GetPixelSize();
    for (uint32_t y = 0; y < s.height; ++y)
        for (uint32_t x = 0; x < s.width * 4; ++x) {
            const int v = std::abs(int(a->Data()[y * a->Stride() + x]) - int(b->Data()[y * b->Stride() + x]));
            if (v > d.max) d = {v, x / 4, y};
        }
    return d;
}

struct Case {
    uint32_t w, h;
    float sigma;
    bool hard;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.w << "x" << c.h << " sigma " << c.sigma << (c.hard ? " hard" : " soft");
}

class BlurBgra8 : public ::testing::TestWithParam<Case> {};

TEST_P(BlurBgra8, MatchesFloatRouteWithinOneLevel) {
    const Case c = GetParam();
    auto src = Source(c.w, c.h, c.w * 31 + c.h);
    auto e = test::Make(CLSID_GaussianBlur, src);
    e->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, c.sigma);
    e->SetValue(GAUSSIANBLUR_PROP_BORDER_MODE, uint32_t(c.hard ? BorderMode::Hard : BorderMode::Soft));
    // Soft edges spread beyond the bitmap: the target takes in the right and
    // bottom halo (the blur's bounds; a draw leaves what lies beyond alone).
    const int32_t halo = GaussianHalo(c.sigma);
    const uint32_t tw = c.hard ? c.w : c.w + uint32_t(halo), th = c.hard ? c.h : c.h + uint32_t(halo);
    const Diff d = Compare(Drawn(e, tw, th), FloatRoute(e, tw, th));
    EXPECT_LE(d.max, 1) << "at " << d.x << "," << d.y;
}

// Sizes across the 512-pixel tiles (seams at 512 and 1024), odd widths (an
// odd last pixel), images smaller than the halo, deviations from the
// smallest the box passes serve to a halo wider than a tile's share.
INSTANTIATE_TEST_SUITE_P(Sizes, BlurBgra8,
                         ::testing::Values(Case{1031, 530, 2.0f, false}, Case{1031, 530, 2.0f, true},
                                           Case{1031, 530, 3.2f, false}, Case{1031, 530, 10.0f, false},
                                           Case{1031, 530, 10.0f, true},
                                           Case{600, 517, 37.3f, false}, Case{600, 517, 37.3f, true},
                                           Case{7, 5, 2.5f, false}, Case{7, 5, 6.0f, true}, Case{1, 1, 3.0f, false},
                                           Case{1, 1, 3.0f, true}, Case{513, 3, 4.0f, false},
                                           Case{3, 700, 4.0f, true}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             const Case& c = i.param;
                             return std::to_string(c.w) + "x" + std::to_string(c.h) + "_sigma" +
                                    std::to_string(int(c.sigma * 10)) + (c.hard ? "_hard" : "_soft");
                         });

// The route itself: a part straddling a tile seam, written straight from
// the bitmap, next to the float tile of the same part; nothing outside the
// part is touched.
TEST(BlurBgra8Direct, WritesOnlyThePartAndMatches) {
    auto src = Source(700, 300, 5);
    auto e = test::Make(CLSID_GaussianBlur, src);
    e->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 3.0f);
    auto out = Target8(700, 300);
    std::memset(out->Data(), 0x5a, size_t(out->Stride()) * 300);
    const RectL part{500, 100, 531, 171};
    ASSERT_TRUE(GaussianBlurBgra8(src->View(), out->View(), part, 3.0f, false));
    const Tile t = test::RenderRect(e, part);
    std::vector<uint8_t> want(size_t(part.Width()) * 4);
    const ImageView wantView{want.data(), int64_t(want.size()), uint32_t(part.Width()), 1, out->GetPixelFormat(), false};
    for (int32_t y = 0; y < 300; ++y) {
        const uint8_t* row = out->Data() + size_t(y) * size_t(out->Stride());
        if (y >= part.top && y < part.bottom) StoreRow(wantView, 0, 0, uint32_t(part.Width()), t.Row(y));
        for (int32_t x = 0; x < 700; ++x)
            for (int c = 0; c < 4; ++c) {
                const int got = row[x * 4 + c];
                if (y >= part.top && y < part.bottom && x >= part.left && x < part.right)
                    ASSERT_LE(std::abs(got - int(want[size_t(x - part.left) * 4 + c])), 1) << x << "," << y;
                else
                    ASSERT_EQ(got, 0x5a) << x << "," << y;
            }
    }
}

// What the integer route does not serve goes the float way and still comes
// out right: the exact small-deviation kernel, a straight-alpha bitmap, a
// float bitmap, a blending draw.
TEST(BlurBgra8Direct, OtherCasesTakeTheFloatRoute) {
    auto src8 = Source(70, 40, 9);
    EXPECT_FALSE(GaussianBlurBgra8(src8->View(), src8->View(), {0, 0, 70, 40}, 1.5f, false));
    EXPECT_FALSE(GaussianBlurBgra8(src8->View(), src8->View(), {0, 0, 70, 40}, 0.0f, false));

    auto straight = Bitmap::CreateFrom({70, 40}, {DxgiFormat::B8G8R8A8_UNorm, AlphaMode::Straight}, src8->Data(),
                                       src8->Stride());
    auto floats = test::Solid(70, 40, {0.2f, 0.4f, 0.1f, 0.5f});
    const std::pair<ImagePtr, float> cases[] = {{src8, 1.5f}, {straight, 4.0f}, {floats, 4.0f}};
    for (const auto& [in, sigma] : cases) {
        auto e = test::Make(CLSID_GaussianBlur, in);
        e->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, sigma);
        EXPECT_FALSE(e->RenderBgra8({0, 0, 70, 40}, src8->View()));
        EXPECT_EQ(Compare(Drawn(e, 70, 40), FloatRoute(e, 70, 40)).max, 0);
    }

    // Source-over onto a transparent target blends through the float route.
    auto e = test::Make(CLSID_GaussianBlur, src8);
    e->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 4.0f);
    auto out = Target8(70, 40);
    DeviceContext dc(Factory::Create());
    dc.SetTarget(out);
    dc.BeginDraw();
    dc.Clear(nullptr);
    dc.DrawImage(e, nullptr, nullptr, InterpolationMode::Linear, CompositeMode::SourceOver);
    EXPECT_EQ(dc.EndDraw(), S_OK);
    EXPECT_EQ(Compare(out, FloatRoute(e, 70, 40)).max, 0);
}

}  // namespace
}  // namespace gfx
