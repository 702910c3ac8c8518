// The fast routes of a per-pixel run: rows converted many pixels at a time,
// colour effects over wide groups and skipping opaque groups, and a run over
// a bitmap drawn span by span straight into the target. Each must give
// exactly what the plain pixel-at-a-time route gives.
#include "platform/gfx/tests/test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace gfx {
namespace {

using test::Make;

// Rows mixing runs of opaque pixels (alpha exactly 1) with translucent and
// transparent ones, so groups of four and eight land on both kinds.
std::vector<float> MixedRow(int32_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.25f, 1.25f);
    std::vector<float> px(size_t(n) * 4);
    for (int32_t i = 0; i < n; ++i) {
        float* p = &px[size_t(i) * 4];
        for (int c = 0; c < 3; ++c) p[c] = d(rng);
        const int32_t block = (i / 8) % 3;
        p[3] = block == 0 ? 1.0f : block == 1 ? std::clamp(d(rng), 0.0f, 1.0f) : (i % 5 == 0 ? 0.0f : 1.0f);
    }
    return px;
}

std::vector<EffectPtr> ColourEffects() {
    Matrix5x4F m;
    const float v[5][4] = {{0.9f, 0.1f, -0.2f, 0.05f},
                           {0.3f, 0.7f, 0.1f, 0.0f},
                           {-0.1f, 0.2f, 1.1f, 0.1f},
                           {0.05f, 0.0f, 0.1f, 0.8f},
                           {0.02f, -0.03f, 0.04f, 0.1f}};
    std::memcpy(m.m, v, sizeof v);
    std::vector<EffectPtr> out;
    for (uint32_t mode : {COLORMATRIX_ALPHA_MODE_PREMULTIPLIED, COLORMATRIX_ALPHA_MODE_STRAIGHT})
        for (uint32_t clamp : {0u, 1u}) {
            auto e = Make(CLSID_ColorMatrix);
            e->SetValue(COLORMATRIX_PROP_COLOR_MATRIX, m);
            e->SetValue(COLORMATRIX_PROP_ALPHA_MODE, mode);
            e->SetValue(COLORMATRIX_PROP_CLAMP_OUTPUT, clamp);
            out.push_back(e);
        }
    auto sat = Make(CLSID_Saturation);
    sat->SetValue(SATURATION_PROP_SATURATION, 0.3f);
    out.push_back(sat);
    out.push_back(Make(CLSID_Premultiply));
    out.push_back(Make(CLSID_UnPremultiply));
    return out;
}

// A long row in one call against the same pixels one call each (the
// single-pixel route, itself checked against the plain formulas).
TEST(FusedRun, ColourEffectsOverLongRowsMatchPixelByPixel) {
    const auto effects = ColourEffects();
    for (size_t k = 0; k < effects.size(); ++k) {
        for (int32_t n : {8, 15, 16, 17, 31, 40, 67}) {
            SCOPED_TRACE("effect " + std::to_string(k) + " n=" + std::to_string(n));
            std::vector<float> got = MixedRow(n, uint32_t(n * 7 + k)), want = got;
            effects[k]->ApplyRow(got.data(), n, 0, 0);
            for (int32_t i = 0; i < n; ++i) effects[k]->ApplyRow(&want[size_t(i) * 4], 1, i, 0);
            for (size_t i = 0; i < got.size(); ++i) {
                if (std::isnan(want[i])) ASSERT_TRUE(std::isnan(got[i])) << "float " << i;
                else ASSERT_EQ(got[i], want[i]) << "float " << i;
            }
        }
    }
}

TEST(FusedRun, EightBitRowsConvertAlikeInGroupsAndSingly) {
    auto bmp = test::Random8(37, 1, 5);
    const ImageView v = bmp->View();
    std::vector<float> many(37 * 4), one(37 * 4);
    LoadRow(v, 0, 0, 37, many.data());
    for (uint32_t i = 0; i < 37; ++i) LoadRow(v, 0, i, 1, &one[i * 4]);
    EXPECT_EQ(many, one);

    // Out-of-range, not-a-number and halfway values on the way back.
    const float odd[] = {-0.5f, 0.0f, 0.5f / 255, 1.5f / 255, 0.5f, 1.0f, 1.25f,
                         std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 200.5f / 255, 254.5f / 255};
    std::vector<float> src(37 * 4);
    for (size_t i = 0; i < src.size(); ++i) src[i] = odd[(i * 5) % std::size(odd)];
    auto a = Bitmap::Create({37, 1}, {DxgiFormat::B8G8R8A8_UNorm, AlphaMode::Premultiplied});
    auto b = Bitmap::Create({37, 1}, {DxgiFormat::B8G8R8A8_UNorm, AlphaMode::Premultiplied});
    StoreRow(a->View(), 0, 0, 37, src.data());
    for (uint32_t i = 0; i < 37; ++i) StoreRow(b->View(), 0, i, 1, &src[i * 4]);
    EXPECT_EQ(0, std::memcmp(a->Data(), b->Data(), 37 * 4));
    // Spot check of the order and rounding: B, G, R, A from R, G, B, A.
    const float px[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    StoreRow(a->View(), 0, 4, 1, px);
    EXPECT_EQ(a->Data()[16], 0);
    EXPECT_EQ(a->Data()[17], 128);
    EXPECT_EQ(a->Data()[18], 255);
    EXPECT_EQ(a->Data()[19], 255);
}

// Draws `img` as a copy into a new target of `format`, and separately
// renders it as one float tile stored row by row: the two must agree byte
// for byte.
void ExpectDrawMatchesTileRoute(const ImagePtr& img, SizeU size, DxgiFormat format) {
    const PixelFormat pf{format, AlphaMode::Premultiplied};
    auto drawn = Bitmap::Create(size, pf), stored = Bitmap::Create(size, pf);
    DeviceContext dc(Factory::Create());
    dc.SetTarget(drawn);
    dc.BeginDraw();
    dc.DrawImage(img, nullptr, nullptr, InterpolationMode::Linear, CompositeMode::SourceCopy);
    ASSERT_EQ(dc.EndDraw(), S_OK);
    const RectL r = Intersect(img->Bounds(), {0, 0, int32_t(size.width), int32_t(size.height)});
    const Tile t = test::RenderRect(img, r);
    for (int32_t y = r.top; y < r.bottom; ++y)
        StoreRow(stored->View(), uint32_t(y), uint32_t(r.left), uint32_t(r.Width()), t.Row(y));
    const size_t rowBytes = size_t(size.width) * size_t(BytesPerPixel(format));
    for (uint32_t y = 0; y < size.height; ++y)
        ASSERT_EQ(0, std::memcmp(drawn->Data() + y * drawn->Stride(), stored->Data() + y * stored->Stride(), rowBytes))
            << "row " << y;
}

TEST(FusedRun, DrawnChainMatchesTheTileRoute) {
    // Wider than a tile and than a span, with a ragged right edge; pixels
    // both opaque and translucent.
    auto src = test::Random8(613, 21, 9);
    for (uint32_t y = 0; y < 21; y += 2)
        for (uint32_t x = 0; x < 613; ++x) {
            uint8_t* p = src->Data() + y * src->Stride() + x * 4;
            p[3] = 255;
        }
    ImagePtr cur = src;
    for (size_t k : {6u, 4u, 0u, 4u, 5u}) {  // unpremultiply, saturation, matrix, saturation, premultiply
        auto e = ColourEffects()[k];
        e->SetInput(0, cur);
        cur = e;
    }
    struct Case {
        const char* name;
        ImagePtr img;
        SizeU target;
        DxgiFormat format;
    };
    const Case cases[] = {
        {"chain into 8-bit", cur, {613, 21}, DxgiFormat::B8G8R8A8_UNorm},
        {"chain into float", cur, {613, 21}, DxgiFormat::R32G32B32A32_Float},
        {"chain into a larger target", cur, {700, 30}, DxgiFormat::B8G8R8A8_UNorm},
        {"chain into a smaller target", cur, {300, 10}, DxgiFormat::B8G8R8A8_UNorm},
        {"plain bitmap", src, {613, 21}, DxgiFormat::B8G8R8A8_UNorm},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectDrawMatchesTileRoute(c.img, c.target, c.format);
    }
}

TEST(FusedRun, DirectRouteRefusesWhatItCannotDraw) {
    auto src = test::Random8(20, 10, 2);
    auto sat = Make(CLSID_Saturation, src);
    auto target = Bitmap::Create({40, 40}, {DxgiFormat::B8G8R8A8_UNorm, AlphaMode::Premultiplied});
    std::vector<uint8_t> before(target->Data(), target->Data() + target->Stride() * 40);
    // Partly outside the bitmap, outside the target, not a run over a bitmap.
    EXPECT_FALSE(RenderRunToTarget(sat.get(), {10, 0, 30, 10}, target->View()));
    EXPECT_FALSE(RenderRunToTarget(sat.get(), {-2, 0, 10, 10}, target->View()));
    auto blur = Make(CLSID_GaussianBlur, src);
    EXPECT_FALSE(RenderRunToTarget(Make(CLSID_Saturation, blur).get(), {0, 0, 10, 10}, target->View()));
    EXPECT_FALSE(RenderRunToTarget(nullptr, {0, 0, 10, 10}, target->View()));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), target->Data()));
    EXPECT_TRUE(RenderRunToTarget(sat.get(), {0, 0, 20, 10}, target->View()));
}

}  // namespace
}  // namespace gfx
