// The vectorised pixel paths: per-pixel effects over rows of every length
// (groups of four plus a tail), the box-blur passes in both directions, and
// the 8-bit row conversions with their rounding and limits.
#include "platform/gfx/tests/test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace gfx {
namespace {

using test::Make;

// Awkward values: above one, negative, zero alpha, colour above alpha.
std::vector<float> OddRow(int32_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.25f, 1.25f);
    std::vector<float> px(size_t(n) * 4);
    for (auto& v : px) v = d(rng);
    if (n > 1) px[7] = 0.0f;  // a transparent pixel
    return px;
}

// What the effect computes for one pixel, written plainly per channel.
using PixelRef = void (*)(float* p);

void SaturationRef(float* p) {  // saturation 0.3
    const float s = 0.3f;
    const float m[3][3] = {{0.213f + 0.787f * s, 0.715f - 0.715f * s, 0.072f - 0.072f * s},
                           {0.213f - 0.213f * s, 0.715f + 0.285f * s, 0.072f - 0.072f * s},
                           {0.213f - 0.213f * s, 0.715f - 0.715f * s, 0.072f + 0.928f * s}};
    const float r = p[0], g = p[1], b = p[2], a = p[3];
    for (int c = 0; c < 3; ++c) p[c] = std::min(std::max(m[c][0] * r + m[c][1] * g + m[c][2] * b, 0.0f), a);
}

Matrix5x4F TestMatrix() {
    Matrix5x4F m;
    const float v[5][4] = {{0.9f, 0.1f, -0.2f, 0.05f},
                           {0.3f, 0.7f, 0.1f, 0.0f},
                           {-0.1f, 0.2f, 1.1f, 0.1f},
                           {0.05f, 0.0f, 0.1f, 0.8f},
                           {0.02f, -0.03f, 0.04f, 0.1f}};
    std::memcpy(m.m, v, sizeof v);
    return m;
}

template <bool kPremul, bool kClamp>
void ColorMatrixRef(float* p) {
    const Matrix5x4F mat = TestMatrix();
    const auto& m = mat.m;
    const float a = p[3];
    const float inv = kPremul ? 1.0f / std::max(a, 1e-30f) : 1.0f;
    const float r = p[0] * inv, g = p[1] * inv, b = p[2] * inv;
    float o[4];
    for (int c = 0; c < 4; ++c) o[c] = r * m[0][c] + g * m[1][c] + b * m[2][c] + a * m[3][c] + m[4][c];
    const float oa = std::min(std::max(o[3], 0.0f), 1.0f);
    const float lo = kClamp ? 0.0f : -std::numeric_limits<float>::max();
    const float hi = kClamp ? 1.0f : std::numeric_limits<float>::max();
    for (int c = 0; c < 3; ++c) p[c] = std::min(std::max(o[c], lo), hi) * (kPremul ? oa : 1.0f);
    p[3] = oa;
}

void PremultiplyRef(float* p) {
    for (int c = 0; c < 3; ++c) p[c] *= p[3];
}
void UnPremultiplyRef(float* p) {
    const float inv = 1.0f / std::max(p[3], 1e-30f);
    for (int c = 0; c < 3; ++c) p[c] *= inv;
}

TEST(PixelPaths, PerPixelEffectsMatchThePlainFormulaForEveryRowLength) {
    struct Case {
        const char* name;
        EffectPtr effect;
        PixelRef ref;
    };
    auto matrix = [](uint32_t alphaMode, bool clamp) {
        auto e = Make(CLSID_ColorMatrix);
        e->SetValue(COLORMATRIX_PROP_COLOR_MATRIX, TestMatrix());
        e->SetValue(COLORMATRIX_PROP_ALPHA_MODE, alphaMode);
        e->SetValue(COLORMATRIX_PROP_CLAMP_OUTPUT, uint32_t(clamp));
        return e;
    };
    auto sat = Make(CLSID_Saturation);
    sat->SetValue(SATURATION_PROP_SATURATION, 0.3f);
    const Case cases[] = {
        {"saturation", sat, SaturationRef},
        {"matrix premultiplied", matrix(COLORMATRIX_ALPHA_MODE_PREMULTIPLIED, false), ColorMatrixRef<true, false>},
        {"matrix premultiplied clamped", matrix(COLORMATRIX_ALPHA_MODE_PREMULTIPLIED, true),
         ColorMatrixRef<true, true>},
        {"matrix straight", matrix(COLORMATRIX_ALPHA_MODE_STRAIGHT, false), ColorMatrixRef<false, false>},
        {"premultiply", Make(CLSID_Premultiply), PremultiplyRef},
        {"unpremultiply", Make(CLSID_UnPremultiply), UnPremultiplyRef},
    };
    for (const auto& c : cases) {
        for (int32_t n = 1; n <= 9; ++n) {
            SCOPED_TRACE(std::string(c.name) + " n=" + std::to_string(n));
            std::vector<float> got = OddRow(n, uint32_t(n)), want = got;
            c.effect->ApplyRow(got.data(), n, 0, 0);
            for (int32_t i = 0; i < n; ++i) c.ref(&want[size_t(i) * 4]);
            for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[i]) << "float " << i;
        }
    }
}

// The horizontal and vertical passes run different code; on a transposed
// tile each must give the other's result (up to the order the passes add
// in), including tiles narrower than the box radii.
TEST(PixelPaths, BoxBlurPassesAgreeUnderTransposition) {
    const struct {
        int32_t w, h;
        float sigma;
    } cases[] = {{37, 23, 2.0f}, {5, 40, 6.0f}, {3, 2, 10.0f}, {64, 9, 3.5f}, {1, 17, 2.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " sigma " + std::to_string(c.sigma));
        Tile a, b;
        a.Reset({0, 0, c.w, c.h});
        b.Reset({0, 0, c.h, c.w});
        std::mt19937 rng(7);
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x)
                for (int k = 0; k < 4; ++k) {
                    const float v = float(rng() % 1000) / 999.0f;
                    a.Row(y)[x * 4 + k] = v;
                    b.Row(x)[y * 4 + k] = v;
                }
        double before = 0;
        for (float v : a.px) before += v;
        GaussianBlurTile(a, c.sigma);
        GaussianBlurTile(b, c.sigma);
        double after = 0;
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x)
                for (int k = 0; k < 4; ++k) {
                    ASSERT_NEAR(a.Row(y)[x * 4 + k], b.Row(x)[y * 4 + k], 2e-6f) << x << "," << y;
                    after += a.Row(y)[x * 4 + k];
                }
        // Soft edges: what spreads out of the tile is lost, never gained.
        EXPECT_LE(after, before * (1 + 1e-5));
        EXPECT_GT(after, 0);
    }
}

// A small blur renders a tile in bands of rows, each with its own halo; the
// result must be the blur of the whole image, at band seams too.
TEST(PixelPaths, BlurInRowBandsMatchesTheWholeImage) {
    auto src = test::Random8(40, 150, 3);
    auto e = Make(CLSID_GaussianBlur, src);
    e->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 2.5f);
    const int32_t halo = GaussianHalo(2.5f);
    const RectL area{-halo, -halo, 40 + halo, 150 + halo};
    const Tile got = test::RenderRect(e, area);
    Tile whole;
    whole.Reset(Inflate(area, halo, halo));
    src->Render(whole);
    GaussianBlurTile(whole, 2.5f);
    for (int32_t y = area.top; y < area.bottom; ++y)
        for (int32_t x = area.left; x < area.right; ++x)
            for (int k = 0; k < 4; ++k)
                ASSERT_NEAR(got.At(x, y)[k], whole.At(x, y)[k], 1e-5f) << x << "," << y;
}

TEST(PixelPaths, EightBitRowsRoundLimitAndKeepChannelOrder) {
    auto b = Bitmap::Create({4, 1}, {DxgiFormat::B8G8R8A8_UNorm, AlphaMode::Premultiplied});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // R, G, B, A per pixel.
    const float in[16] = {1.0f, 0.5f, 0.0f, 1.0f,            // 127.5 rounds up
                          -0.5f, 2.0f, nan, 1.0f,            // limited; NaN gives 0
                          0.5f / 255, 0.49f / 255, 0.2f, 0.4f,  // half a level rounds up
                          0.1f, 0.2f, 0.3f, 0.0f};
    StoreRow(b->View(), 0, 0, 4, in);
    const uint8_t want[16] = {0, 128, 255, 255, 0, 255, 0, 255, 51, 0, 1, 102, 77, 51, 26, 0};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(b->Data()[i], want[i]) << i;
    // Back to floats: every byte over 255, in R, G, B, A order.
    float out[16];
    LoadRow(b->View(), 0, 0, 4, out);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(out[p * 4 + 0], want[p * 4 + 2] * (1.0f / 255.0f));
        EXPECT_EQ(out[p * 4 + 1], want[p * 4 + 1] * (1.0f / 255.0f));
        EXPECT_EQ(out[p * 4 + 2], want[p * 4 + 0] * (1.0f / 255.0f));
        EXPECT_EQ(out[p * 4 + 3], want[p * 4 + 3] * (1.0f / 255.0f));
    }
}

}  // namespace
}  // namespace gfx
