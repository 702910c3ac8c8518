// 2D affine transform, Scale and Border.
#include "platform/gfx/fx/builtin/builtin.h"
#include "platform/gfx/fx/builtin/effects_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace gfx {

namespace {

inline void AddScaled(const float* p, float w, float* acc) {
    if (!p) return;
    for (int c = 0; c < 4; ++c) acc[c] += p[c] * w;
}

// Keys' cubic with a = -0.5 (Catmull-Rom).
inline float CubicWeight(float t) {
    t = std::fabs(t);
    if (t < 1) return (1.5f * t - 2.5f) * t * t + 1;
    if (t < 2) return ((-0.5f * t + 2.5f) * t - 4) * t + 2;
    return 0;
}

// The four tap weights of a cubic sample, tabulated over 1/1024-pixel steps
// of the fractional position (the last entry is the next whole pixel).
constexpr int32_t kCubicSteps = 1024;

struct CubicTable {
    alignas(16) float w[kCubicSteps + 1][4];
    CubicTable() {
        for (int32_t s = 0; s <= kCubicSteps; ++s)
            for (int i = 0; i < 4; ++i) w[s][i] = CubicWeight(float(s) / float(kCubicSteps) - float(i - 1));
    }
};

const CubicTable& Cubic() {
    static const CubicTable table;
    return table;
}

// Ringing must not leave the premultiplied range: alpha within [0, 1], each
// colour within [0, alpha].
inline __m128 ClampPremultiplied(__m128 v) {
    const __m128 zero = _mm_setzero_ps();
    const __m128 a = _mm_min_ps(_mm_max_ps(_mm_shuffle_ps(v, v, 0xFF), zero), _mm_set1_ps(1.0f));
    return _mm_min_ps(_mm_max_ps(v, zero), a);
}

// One output row of cubic samples. Output pixel i samples the input at
// (sx + i * dx, sy + i * dy) (pixel-centre coordinates). With `hard`, points
// outside `in` stay transparent and the others are held half a pixel inside
// it. Every pixel of the row is written. Samples whose 4 x 4 taps all lie in the tile read the rows directly;
// the others read tap by tap, with transparency outside the tile.
void CubicRow(const Tile& src, double sx, double sy, double dx, double dy, int32_t n, float* o, bool hard,
              const RectL& in) {
    const CubicTable& tab = Cubic();
    const RectL& r = src.rect;
    const size_t stride = size_t(src.Width()) * 4;
    // Beyond this the point is far outside any tile (and would not fit an int).
    constexpr double kFar = 1 << 30;
    for (int32_t i = 0; i < n; ++i, o += 4) {
        _mm_storeu_ps(o, _mm_setzero_ps());  // what a point outside the input gets
        double px = sx + double(i) * dx, py = sy + double(i) * dy;
        if (hard) {
            if (!(px >= in.left && py >= in.top && px < in.right && py < in.bottom)) continue;
            px = std::clamp(px, double(in.left) + 0.5, double(in.right) - 0.5);
            py = std::clamp(py, double(in.top) + 0.5, double(in.bottom) - 0.5);
        }
        const double fx = px - 0.5, fy = py - 0.5;
        if (!(fx > -kFar && fx < kFar && fy > -kFar && fy < kFar)) continue;
        int32_t x0 = int32_t(fx), y0 = int32_t(fy);  // towards zero, then down
        x0 -= fx < double(x0);
        y0 -= fy < double(y0);
        if (x0 + 2 < r.left || x0 - 1 >= r.right || y0 + 2 < r.top || y0 - 1 >= r.bottom) continue;
        const float* wx = tab.w[int32_t((fx - double(x0)) * kCubicSteps + 0.5)];
        const float* wy = tab.w[int32_t((fy - double(y0)) * kCubicSteps + 0.5)];
        __m128 acc = _mm_setzero_ps();
        if (x0 - 1 >= r.left && x0 + 2 < r.right && y0 - 1 >= r.top && y0 + 2 < r.bottom) {
            const __m128 w = _mm_load_ps(wx);
            const __m128 w0 = _mm_shuffle_ps(w, w, 0x00), w1 = _mm_shuffle_ps(w, w, 0x55);
            const __m128 w2 = _mm_shuffle_ps(w, w, 0xAA), w3 = _mm_shuffle_ps(w, w, 0xFF);
            const float* row = src.px.data() + size_t(y0 - 1 - r.top) * stride + size_t(x0 - 1 - r.left) * 4;
            for (int j = 0; j < 4; ++j, row += stride) {
                __m128 h = _mm_mul_ps(_mm_loadu_ps(row), w0);
                h = _mm_add_ps(h, _mm_mul_ps(_mm_loadu_ps(row + 4), w1));
                h = _mm_add_ps(h, _mm_mul_ps(_mm_loadu_ps(row + 8), w2));
                h = _mm_add_ps(h, _mm_mul_ps(_mm_loadu_ps(row + 12), w3));
                acc = _mm_add_ps(acc, _mm_mul_ps(h, _mm_set1_ps(wy[j])));
            }
        } else {
            for (int j = 0; j < 4; ++j) {
                __m128 h = _mm_setzero_ps();
                for (int k = 0; k < 4; ++k)
                    if (const float* p = src.At(x0 - 1 + k, y0 - 1 + j))
                        h = _mm_add_ps(h, _mm_mul_ps(_mm_loadu_ps(p), _mm_set1_ps(wx[k])));
                acc = _mm_add_ps(acc, _mm_mul_ps(h, _mm_set1_ps(wy[j])));
            }
        }
        _mm_storeu_ps(o, ClampPremultiplied(acc));
    }
}

}  // namespace

void SampleTile(const Tile& t, InterpolationMode mode, float x, float y, float* out) {
    out[0] = out[1] = out[2] = out[3] = 0;
    if (mode == InterpolationMode::NearestNeighbor) {
        const float* p = t.At(int32_t(std::floor(x)), int32_t(std::floor(y)));
        if (p) std::copy(p, p + 4, out);
        return;
    }
    const float fx = x - 0.5f, fy = y - 0.5f;
    const int32_t x0 = int32_t(std::floor(fx)), y0 = int32_t(std::floor(fy));
    const float tx = fx - float(x0), ty = fy - float(y0);
    if (mode == InterpolationMode::Cubic || mode == InterpolationMode::HighQualityCubic) {
        float wx[4], wy[4];
        for (int i = 0; i < 4; ++i) {
            wx[i] = CubicWeight(tx - float(i - 1));
            wy[i] = CubicWeight(ty - float(i - 1));
        }
        const RectL& r = t.rect;
        if (x0 - 1 >= r.left && x0 + 2 < r.right && y0 - 1 >= r.top && y0 + 2 < r.bottom) {
            // All 16 taps inside: straight from the rows.
            for (int j = 0; j < 4; ++j) {
                const float* row = t.Row(y0 - 1 + j) + size_t(x0 - 1 - r.left) * 4;
                float acc[4] = {0, 0, 0, 0};
                for (int i = 0; i < 4; ++i)
                    for (int c = 0; c < 4; ++c) acc[c] += row[i * 4 + c] * wx[i];
                for (int c = 0; c < 4; ++c) out[c] += acc[c] * wy[j];
            }
        } else {
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) AddScaled(t.At(x0 - 1 + i, y0 - 1 + j), wx[i] * wy[j], out);
        }
        // Ringing must not leave the premultiplied range.
        out[3] = std::clamp(out[3], 0.0f, 1.0f);
        for (int c = 0; c < 3; ++c) out[c] = std::clamp(out[c], 0.0f, out[3]);
        return;
    }
    AddScaled(t.At(x0, y0), (1 - tx) * (1 - ty), out);
    AddScaled(t.At(x0 + 1, y0), tx * (1 - ty), out);
    AddScaled(t.At(x0, y0 + 1), (1 - tx) * ty, out);
    AddScaled(t.At(x0 + 1, y0 + 1), tx * ty, out);
}

namespace {

// Shared by the affine and scale effects: the matrix maps input pixels to
// output pixels; each output pixel centre is mapped back and sampled.
class TransformingEffect : public Effect {
    static void Clear(Tile& out, bool needed) {
        if (needed) std::fill(out.px.begin(), out.px.end(), 0.0f);
    }

public:
    TransformingEffect() : Effect(1) {}
    virtual Matrix3x2F Matrix() const = 0;
    virtual InterpolationMode Interpolation() const = 0;
    virtual BorderMode Border() const = 0;

    RectL Bounds() override {
        const RectL in = InputBounds(0);
        if (in.Empty()) return {};
        if (in == kInfiniteRect) return kInfiniteRect;
        const Matrix3x2F m = Matrix();
        return OuterPixels(m.TransformBounds({float(in.left), float(in.top), float(in.right), float(in.bottom)}));
    }
    void Render(Tile& out) override {
        const InterpolationMode mode = Interpolation();
        const bool cubic = mode == InterpolationMode::Cubic || mode == InterpolationMode::HighQualityCubic;
        // The cubic rows write every pixel themselves.
        if (!cubic) std::fill(out.px.begin(), out.px.end(), 0.0f);
        Matrix3x2F inv = Matrix();
        if (!inv.Invert()) return Clear(out, cubic);
        const RectL in = InputBounds(0);
        const RectL need = Intersect(
            Inflate(OuterPixels(inv.TransformBounds({float(out.rect.left), float(out.rect.top),
                                                     float(out.rect.right), float(out.rect.bottom)})),
                    3, 3),
            in);
        if (need.Empty()) return Clear(out, cubic);
        const bool hard = Border() == BorderMode::Hard;
        if (cubic) {
            // The input tile's memory is kept per thread from tile to tile (a
            // stack, as the input may itself hold a transform).
            thread_local std::vector<Tile> spare;
            Tile src;
            if (!spare.empty()) {
                src = std::move(spare.back());
                spare.pop_back();
            }
            RenderInput(0, need, src);
            // Along a row the sample point moves by the matrix's first row.
            for (int32_t y = out.rect.top; y < out.rect.bottom; ++y) {
                const double cx = double(out.rect.left) + 0.5, cy = double(y) + 0.5;
                CubicRow(src, cx * inv._11 + cy * inv._21 + inv._31, cx * inv._12 + cy * inv._22 + inv._32, inv._11,
                         inv._12, out.Width(), out.Row(y), hard, in);
            }
            spare.push_back(std::move(src));
            return;
        }
        Tile src;
        RenderInput(0, need, src);
        for (int32_t y = out.rect.top; y < out.rect.bottom; ++y) {
            float* o = out.Row(y);
            for (int32_t x = out.rect.left; x < out.rect.right; ++x, o += 4) {
                Point2F p = inv.TransformPoint({float(x) + 0.5f, float(y) + 0.5f});
                if (hard) {
                    if (p.x < in.left || p.y < in.top || p.x >= in.right || p.y >= in.bottom) continue;
                    p.x = std::clamp(p.x, float(in.left) + 0.5f, float(in.right) - 0.5f);
                    p.y = std::clamp(p.y, float(in.top) + 0.5f, float(in.bottom) - 0.5f);
                }
                SampleTile(src, mode, p.x, p.y, o);
            }
        }
    }
};

class AffineEffect final : public TransformingEffect {
public:
    AffineEffect() {
        AddProperty("InterpolationMode", PropertyType::Enum, uint32_t(InterpolationMode::Linear), EnumBelow(6));
        AddProperty("BorderMode", PropertyType::Enum, uint32_t(BorderMode::Soft), EnumBelow(2));
        AddProperty("TransformMatrix", PropertyType::Matrix3x2, Matrix3x2F{});
        AddProperty("Sharpness", PropertyType::Float, 0.0f, FloatIn(0, 1));
    }
    Matrix3x2F Matrix() const override { return Prop<Matrix3x2F>(AFFINE_PROP_TRANSFORM_MATRIX); }
    InterpolationMode Interpolation() const override {
        return InterpolationMode(Prop<uint32_t>(AFFINE_PROP_INTERPOLATION_MODE));
    }
    BorderMode Border() const override { return BorderMode(Prop<uint32_t>(AFFINE_PROP_BORDER_MODE)); }
    void Render(Tile& out) override {
        // The identity leaves pixels as they are.
        if (Matrix().IsIntegerTranslation()) {
            const Matrix3x2F m = Matrix();
            // A shift past any image's extent brings nothing of the input
            // into the output (and the shifted rectangle would not fit in
            // 32 bits).
            constexpr float kFar = float(1 << 30);
            if (!(std::fabs(m._31) < kFar && std::fabs(m._32) < kFar)) {
                out.Reset(out.rect);
                return;
            }
            const int32_t dx = int32_t(m._31), dy = int32_t(m._32);
            Tile src;
            RenderInput(0, {out.rect.left - dx, out.rect.top - dy, out.rect.right - dx, out.rect.bottom - dy}, src);
            out.px.swap(src.px);
            return;
        }
        // Turning rows upside down by a whole number of rows (bitmaps kept
        // bottom row first are drawn so) maps pixel centres onto pixel
        // centres: a copy of the rows in the other order.
        const Matrix3x2F m = Matrix();
        constexpr float kFar = float(1 << 30);
        if (m._11 == 1 && m._12 == 0 && m._21 == 0 && m._22 == -1 && m._31 == std::floor(m._31) &&
            m._32 == std::floor(m._32) && std::fabs(m._31) < kFar && std::fabs(m._32) < kFar) {
            const int32_t dx = int32_t(m._31), dy = int32_t(m._32);
            // Output pixel (x, y) shows input pixel (x - dx, dy - 1 - y).
            Tile src;
            RenderInput(0, {out.rect.left - dx, dy - out.rect.bottom, out.rect.right - dx, dy - out.rect.top}, src);
            out.ResetForOverwrite(out.rect);
            const size_t row = size_t(std::max(0, out.Width())) * 4 * sizeof(float);
            for (int32_t y = out.rect.top; y < out.rect.bottom; ++y) std::memcpy(out.Row(y), src.Row(dy - 1 - y), row);
            return;
        }
        TransformingEffect::Render(out);
    }
};

class ScaleEffect final : public TransformingEffect {
public:
    ScaleEffect() {
        AddProperty("Scale", PropertyType::Vector2, Vector2F{1, 1});
        AddProperty("CenterPoint", PropertyType::Vector2, Vector2F{0, 0});
        AddProperty("InterpolationMode", PropertyType::Enum, uint32_t(InterpolationMode::Linear), EnumBelow(6));
        AddProperty("BorderMode", PropertyType::Enum, uint32_t(BorderMode::Soft), EnumBelow(2));
        AddProperty("Sharpness", PropertyType::Float, 0.0f, FloatIn(0, 1));
    }
    Matrix3x2F Matrix() const override {
        const auto s = Prop<Vector2F>(SCALE_PROP_SCALE);
        const auto c = Prop<Vector2F>(SCALE_PROP_CENTER_POINT);
        return Matrix3x2F::Scale(s.x, s.y, {c.x, c.y});
    }
    InterpolationMode Interpolation() const override {
        return InterpolationMode(Prop<uint32_t>(SCALE_PROP_INTERPOLATION_MODE));
    }
    BorderMode Border() const override { return BorderMode(Prop<uint32_t>(SCALE_PROP_BORDER_MODE)); }
    void Render(Tile& out) override {
        const auto s = Prop<Vector2F>(SCALE_PROP_SCALE);
        if (s.x == 1 && s.y == 1) {
            RenderInput(0, out.rect, out);
            return;
        }
        TransformingEffect::Render(out);
    }
};

// Extends the input's edge pixels over the whole plane.
class BorderEffect final : public Effect {
public:
    BorderEffect() : Effect(1) {
        AddProperty("EdgeModeX", PropertyType::Enum, uint32_t(ExtendMode::Clamp), EnumBelow(3));
        AddProperty("EdgeModeY", PropertyType::Enum, uint32_t(ExtendMode::Clamp), EnumBelow(3));
    }
    RectL Bounds() override { return InputBounds(0).Empty() ? RectL{} : kInfiniteRect; }
    static int32_t Map(int32_t v, int32_t lo, int32_t hi, ExtendMode m) {
        const int32_t n = hi - lo;
        int32_t o = v - lo;
        switch (m) {
            case ExtendMode::Clamp: o = std::clamp(o, 0, n - 1); break;
            case ExtendMode::Wrap: o = ((o % n) + n) % n; break;
            case ExtendMode::Mirror: {
                const int32_t p = 2 * n;
                o = ((o % p) + p) % p;
                if (o >= n) o = p - 1 - o;
                break;
            }
        }
        return lo + o;
    }
    void Render(Tile& out) override {
        std::fill(out.px.begin(), out.px.end(), 0.0f);
        const RectL in = InputBounds(0);
        if (in.Empty() || in == kInfiniteRect) {
            RenderInput(0, out.rect, out);
            return;
        }
        const auto mx = ExtendMode(Prop<uint32_t>(BORDER_PROP_EDGE_MODE_X));
        const auto my = ExtendMode(Prop<uint32_t>(BORDER_PROP_EDGE_MODE_Y));
        std::vector<int32_t> xs(size_t(out.Width())), ys(size_t(out.Height()));
        RectL need{in.right, in.bottom, in.left, in.top};
        for (int32_t x = out.rect.left; x < out.rect.right; ++x) {
            xs[size_t(x - out.rect.left)] = Map(x, in.left, in.right, mx);
            need.left = std::min(need.left, xs[size_t(x - out.rect.left)]);
            need.right = std::max(need.right, xs[size_t(x - out.rect.left)] + 1);
        }
        for (int32_t y = out.rect.top; y < out.rect.bottom; ++y) {
            ys[size_t(y - out.rect.top)] = Map(y, in.top, in.bottom, my);
            need.top = std::min(need.top, ys[size_t(y - out.rect.top)]);
            need.bottom = std::max(need.bottom, ys[size_t(y - out.rect.top)] + 1);
        }
        Tile src;
        RenderInput(0, need, src);
        for (int32_t y = out.rect.top; y < out.rect.bottom; ++y) {
            float* o = out.Row(y);
            for (int32_t x = out.rect.left; x < out.rect.right; ++x, o += 4) {
                const float* p = src.At(xs[size_t(x - out.rect.left)], ys[size_t(y - out.rect.top)]);
                if (p) std::copy(p, p + 4, o);
            }
        }
    }
};

}  // namespace

EffectPtr Make2DAffineTransformEffect() { return std::make_shared<AffineEffect>(); }
EffectPtr MakeScaleEffect() { return std::make_shared<ScaleEffect>(); }
EffectPtr MakeBorderEffect() { return std::make_shared<BorderEffect>(); }

}  // namespace gfx
