// The vectorised pixel paths: per-pixel effects over rows of every length
// (groups of four plus a tail), the blur passes in both directions, and
// the 8-bit row conversions with their rounding and limits.
#include "platform/gfx/tests/test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

// The blur of a tile (transparent outside it) against a plain double
// precision Gaussian, weights exp(-i^2 / 2 sigma^2) out to 3 sigma: small
// deviations are that Gaussian to float precision, whatever the tile's shape
// (narrower or shorter than the kernel, a single pixel, odd widths).
TEST(PixelPaths, BlurFollowsTheSampledGaussian) {
    const struct {
        int32_t w, h;
        float sigma;
    } cases[] = {{23, 17, 0.5f}, {31, 12, 1.0f}, {3, 19, 1.9f}, {26, 2, 1.5f}, {1, 1, 0.8f}, {9, 40, 1.2f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " sigma " + std::to_string(c.sigma));
        Tile t;
        t.Reset({5, -3, 5 + c.w, -3 + c.h});
        std::mt19937 rng(11);
        for (auto& v : t.px) v = float(rng() % 1000) / 999.0f;
        const std::vector<float> src = t.px;
        const int32_t R = int32_t(std::ceil(3 * c.sigma));
        std::vector<double> k(size_t(2 * R + 1));
        double sum = 0;
        for (int32_t i = -R; i <= R; ++i) sum += k[size_t(i + R)] = std::exp(-double(i) * i / (2.0 * c.sigma * c.sigma));
        for (auto& v : k) v /= sum;
        GaussianBlurTile(t, c.sigma);
        double worst = 0;
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x)
                for (int ch = 0; ch < 4; ++ch) {
                    double want = 0;
                    for (int32_t j = std::max(0, y - R); j <= std::min(c.h - 1, y + R); ++j)
                        for (int32_t i = std::max(0, x - R); i <= std::min(c.w - 1, x + R); ++i)
                            want += k[size_t(j - y + R)] * k[size_t(i - x + R)] * src[(size_t(j) * size_t(c.w) + size_t(i)) * 4 + size_t(ch)];
                    worst = std::max(worst, std::fabs(want - t.px[(size_t(y) * size_t(c.w) + size_t(x)) * 4 + size_t(ch)]));
                }
        EXPECT_LE(worst, 1e-6);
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

// Keys' cubic (a = -0.5), in double precision.
double CubicRef(double t) {
    t = std::fabs(t);
    if (t < 1) return (1.5 * t - 2.5) * t * t + 1;
    if (t < 2) return ((-0.5 * t + 2.5) * t - 4) * t + 2;
    return 0;
}

// What a cubic transform gives at output pixel (x, y), computed plainly: the
// pixel centre mapped back through the inverse matrix, 4 x 4 taps with
// transparency outside the input, the result held in the premultiplied range.
std::array<double, 4> CubicTransformRef(const Tile& src, const RectL& in, const Matrix3x2F& m, bool hard, int32_t x,
                                        int32_t y) {
    const double det = double(m._11) * m._22 - double(m._12) * m._21;
    const double cx = x + 0.5 - m._31, cy = y + 0.5 - m._32;
    double px = (cx * m._22 - cy * m._21) / det, py = (cy * m._11 - cx * m._12) / det;
    std::array<double, 4> o{0, 0, 0, 0};
    if (hard) {
        if (px < in.left || py < in.top || px >= in.right || py >= in.bottom) return o;
        px = std::clamp(px, in.left + 0.5, in.right - 0.5);
        py = std::clamp(py, in.top + 0.5, in.bottom - 0.5);
    }
    const int32_t x0 = int32_t(std::floor(px - 0.5)), y0 = int32_t(std::floor(py - 0.5));
    for (int32_t j = y0 - 1; j <= y0 + 2; ++j)
        for (int32_t i = x0 - 1; i <= x0 + 2; ++i)
            if (const float* p = src.At(i, j))
                for (int c = 0; c < 4; ++c) o[size_t(c)] += p[c] * CubicRef(px - 0.5 - i) * CubicRef(py - 0.5 - j);
    o[3] = std::clamp(o[3], 0.0, 1.0);
    for (int c = 0; c < 3; ++c) o[size_t(c)] = std::clamp(o[size_t(c)], 0.0, o[3]);
    return o;
}

// Cubic transforms, rendered over their whole bounds and a margin (points
// inside, at and beyond the input's edges), against the plain formula. The
// weights are tabulated over 1/1024-pixel steps: within a fraction of an
// 8-bit level.
TEST(PixelPaths, CubicTransformFollowsThePlainFormula) {
    const struct {
        const char* name;
        Matrix3x2F m;
        BorderMode border;
        InterpolationMode mode;
    } cases[] = {
        {"rotate and enlarge", Matrix3x2F::Rotation(7, {22, 15}) * Matrix3x2F::Scale(1.05f, 1.05f), BorderMode::Soft,
         InterpolationMode::Cubic},
        {"same, hard edges", Matrix3x2F::Rotation(7, {22, 15}) * Matrix3x2F::Scale(1.05f, 1.05f), BorderMode::Hard,
         InterpolationMode::HighQualityCubic},
        {"reduce and move", Matrix3x2F::Scale(0.6f, 0.8f) * Matrix3x2F::Translation(-3.3f, 4.7f), BorderMode::Soft,
         InterpolationMode::Cubic},
        {"shear, negative scale", Matrix3x2F{-1.3f, 0.2f, 0.45f, 0.9f, 70.25f, -5.5f}, BorderMode::Hard,
         InterpolationMode::Cubic},
        {"upside down by whole rows", Matrix3x2F{1, 0, 0, -1, 3, 31}, BorderMode::Soft, InterpolationMode::Cubic},
        {"upside down, hard border", Matrix3x2F{1, 0, 0, -1, -7, 12}, BorderMode::Hard, InterpolationMode::Cubic},
    };
    auto img = test::Random8(45, 31, 5);
    const RectL in{0, 0, 45, 31};
    const Tile src = test::RenderRect(img, in);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = Make(CLSID_2DAffineTransform, img);
        e->SetValue(AFFINE_PROP_TRANSFORM_MATRIX, c.m);
        e->SetValue(AFFINE_PROP_BORDER_MODE, uint32_t(c.border));
        e->SetValue(AFFINE_PROP_INTERPOLATION_MODE, uint32_t(c.mode));
        const RectL area = Inflate(e->Bounds(), 2, 2);
        const Tile got = test::RenderRect(e, area);
        double worst = 0;
        for (int32_t y = area.top; y < area.bottom; ++y)
            for (int32_t x = area.left; x < area.right; ++x) {
                const auto want = CubicTransformRef(src, in, c.m, c.border == BorderMode::Hard, x, y);
                for (int k = 0; k < 4; ++k) worst = std::max(worst, std::fabs(got.At(x, y)[k] - want[size_t(k)]));
            }
        EXPECT_LE(worst, 1.5e-3);
    }
}

// Drawn in tiles through a device context, a large cubic rotation shows no
// seams: every pixel is the plain formula's.
TEST(PixelPaths, CubicTransformAcrossTiles) {
    auto img = test::Random8(600, 530, 9);
    const RectL in{0, 0, 600, 530};
    const Tile src = test::RenderRect(img, in);
    const Matrix3x2F m = Matrix3x2F::Rotation(-4, {300, 265}) * Matrix3x2F::Scale(0.97f, 0.97f);
    auto e = Make(CLSID_2DAffineTransform, img);
    e->SetValue(AFFINE_PROP_TRANSFORM_MATRIX, m);
    e->SetValue(AFFINE_PROP_INTERPOLATION_MODE, uint32_t(InterpolationMode::Cubic));
    DeviceContext dc(Factory::Create());
    auto target = Bitmap::Create({600, 530}, {DxgiFormat::R32G32B32A32_Float, AlphaMode::Premultiplied});
    dc.SetTarget(target);
    dc.BeginDraw();
    dc.DrawImage(e, nullptr, nullptr, InterpolationMode::Linear, CompositeMode::SourceCopy);
    ASSERT_EQ(dc.EndDraw(), S_OK);
    double worst = 0;
    for (int32_t y = 0; y < 530; ++y)
        for (int32_t x = 0; x < 600; ++x) {
            const auto want = CubicTransformRef(src, in, m, false, x, y);
            const float* p = reinterpret_cast<const float*>(target->Data() + size_t(y) * target->Stride() + size_t(x) * 16);
            for (int k = 0; k < 4; ++k) worst = std::max(worst, std::fabs(p[k] - want[size_t(k)]));
        }
    EXPECT_LE(worst, 1.5e-3);
}

// Keys' cubic reproduces a straight ramp: moved a quarter pixel, each row
// is the same ramp a quarter pixel later, wherever all four taps fall
// inside the image (and the rows, sampled at whole pixels, do not mix).
TEST(PixelPaths, CubicQuarterPixelShiftKeepsARamp) {
    auto img = test::Solid(12, 6, {0, 0, 0, 1});
    for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 0; x < 12; ++x) test::SetPixel(img, x, y, {0.1f + 0.05f * float(x), 0.5f, 0.02f * float(y), 1});
    auto e = Make(CLSID_2DAffineTransform, img);
    e->SetValue(AFFINE_PROP_TRANSFORM_MATRIX, Matrix3x2F::Translation(0.25f, 0));
    e->SetValue(AFFINE_PROP_INTERPOLATION_MODE, uint32_t(InterpolationMode::Cubic));
    const Tile t = test::RenderRect(e, {0, 0, 13, 6});
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 2; x <= 10; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            EXPECT_NEAR(t.At(x, y)[0], 0.1f + 0.05f * (float(x) - 0.25f), 1e-6f);
            EXPECT_NEAR(t.At(x, y)[1], 0.5f, 1e-6f);
            EXPECT_NEAR(t.At(x, y)[2], 0.02f * float(y), 1e-6f);
            EXPECT_NEAR(t.At(x, y)[3], 1.0f, 1e-6f);
        }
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
