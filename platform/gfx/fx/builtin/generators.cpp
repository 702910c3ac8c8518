// Brightness (a transfer curve), Displacement map and Turbulence.
#include "platform/gfx/fx/builtin/builtin.h"
#include "platform/gfx/fx/builtin/effects_internal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <mutex>

namespace gfx {

namespace {

// The transfer curve is the cubic Bezier from (0, 0) to (1, 1) with the black
// point and the white point as its control points (so (0, 0) and (1, 1)
// leave colours as they are), applied to each straight colour channel.
class BrightnessEffect final : public Effect {
public:
    BrightnessEffect() : Effect(1) {
        AddProperty("WhitePoint", PropertyType::Vector2, Vector2F{1, 1});
        AddProperty("BlackPoint", PropertyType::Vector2, Vector2F{0, 0});
    }
    RectL Bounds() override { return InputBounds(0); }
    Image* PerPixelInput() override { return inputs_[0].get(); }
    void Render(Tile& out) override {
        RenderInput(0, out.rect, out);
        for (int32_t y = out.rect.top; y < out.rect.bottom; ++y) ApplyRow(out.Row(y), out.Width(), out.rect.left, y);
    }
    static float Bezier(float a, float b, float t) {
        const float u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    }
    // y on the curve where x = v (x(t) rises monotonically for control
    // points inside the unit square).
    static float Curve(Vector2F p1, Vector2F p2, float v) {
        float lo = 0, hi = 1;
        for (int i = 0; i < 30; ++i) {
            const float mid = (lo + hi) * 0.5f;
            (Bezier(p1.x, p2.x, mid) < v ? lo : hi) = mid;
        }
        return Bezier(p1.y, p2.y, (lo + hi) * 0.5f);
    }
    void ApplyRow(float* p, int32_t n, int32_t, int32_t) const override {
        const auto white = Prop<Vector2F>(0), black = Prop<Vector2F>(1);
        if (white.x == 1 && white.y == 1 && black.x == 0 && black.y == 0) return;
        // A 1024-entry table keeps the per-pixel cost flat.
        std::array<float, 1025> lut;
        for (size_t i = 0; i < lut.size(); ++i) lut[i] = Curve(black, white, float(i) / 1024.0f);
        for (int32_t i = 0; i < n; ++i, p += 4) {
            const float a = p[3];
            if (a <= 0) continue;
            for (int c = 0; c < 3; ++c) {
                const float v = std::clamp(p[c] / a, 0.0f, 1.0f) * 1024.0f;
                const size_t k = std::min<size_t>(1023, size_t(v));
                p[c] = (lut[k] + (v - float(k)) * (lut[k + 1] - lut[k])) * a;
            }
        }
    }
};

// out(x, y) = source(x + scale * (X(x, y) - 0.5), y + scale * (Y(x, y) - 0.5))
// with X and Y the selected straight channels of input 1 (the map).
class DisplacementMapEffect final : public Effect {
public:
    DisplacementMapEffect() : Effect(2) {
        AddProperty("Scale", PropertyType::Float, 0.0f);
        AddProperty("XChannelSelect", PropertyType::Enum, uint32_t(3), EnumBelow(4));
        AddProperty("YChannelSelect", PropertyType::Enum, uint32_t(3), EnumBelow(4));
    }
    int32_t Halo() const { return int32_t(std::ceil(std::fabs(Prop<float>(0)) * 0.5f)) + 2; }
    RectL Bounds() override { return Inflate(InputBounds(0), Halo(), Halo()); }
    void Render(Tile& out) override {
        const float scale = Prop<float>(0);
        const uint32_t cx = Prop<uint32_t>(1), cy = Prop<uint32_t>(2);
        Tile src, map;
        RenderInput(0, Inflate(out.rect, Halo(), Halo()), src);
        RenderInput(1, out.rect, map);
        for (int32_t y = out.rect.top; y < out.rect.bottom; ++y) {
            float* o = out.Row(y);
            const float* m = map.Row(y);
            for (int32_t x = out.rect.left; x < out.rect.right; ++x, o += 4, m += 4) {
                auto straight = [&](uint32_t c) { return c == 3 ? m[3] : (m[3] > 0 ? m[c] / m[3] : 0.0f); };
                const float dx = scale * (straight(cx) - 0.5f), dy = scale * (straight(cy) - 0.5f);
                SampleTile(src, InterpolationMode::Linear, float(x) + 0.5f + dx, float(y) + 0.5f + dy, o);
            }
        }
    }
};

// Perlin turbulence as the SVG filter effects define it (lattice from the
// seeded Park-Miller generator, four gradient sets for R, G, B, A).
class TurbulenceEffect final : public Effect {
public:
    TurbulenceEffect() : Effect(0) {
        AddProperty("Offset", PropertyType::Vector2, Vector2F{0, 0});
        AddProperty("Size", PropertyType::Vector2, Vector2F{0, 0});
        AddProperty("BaseFrequency", PropertyType::Vector2, Vector2F{0.01f, 0.01f});
        AddProperty("NumOctaves", PropertyType::UInt32, uint32_t(1));
        AddProperty("Seed", PropertyType::Int32, int32_t(0));
        AddProperty("Noise", PropertyType::Enum, uint32_t(0), EnumBelow(2));
        AddProperty("Stitchable", PropertyType::Bool, uint32_t(0));
    }
    RectL Bounds() override {
        const auto o = Prop<Vector2F>(0), s = Prop<Vector2F>(1);
        if (s.x <= 0 || s.y <= 0) return kInfiniteRect;
        return OuterPixels({o.x, o.y, o.x + s.x, o.y + s.y});
    }
    void Render(Tile& out) override {
        Init(Prop<int32_t>(4));
        const auto freq = Prop<Vector2F>(2);
        const auto off = Prop<Vector2F>(0);
        const int octaves = int(std::min<uint32_t>(Prop<uint32_t>(3), 16));
        const bool fractal = Prop<uint32_t>(5) == 0;
        const RectL b = Bounds();
        const bool stitch = Prop<uint32_t>(6) != 0 && !(b == kInfiniteRect);
        for (int32_t y = out.rect.top; y < out.rect.bottom; ++y) {
            float* o = out.Row(y);
            for (int32_t x = out.rect.left; x < out.rect.right; ++x, o += 4) {
                if (x < b.left || x >= b.right || y < b.top || y >= b.bottom) {
                    o[0] = o[1] = o[2] = o[3] = 0;
                    continue;
                }
                const double pt[2] = {double(x) - off.x, double(y) - off.y};
                float c[4];
                for (int ch = 0; ch < 4; ++ch) {
                    double v = Turbulence(ch, pt, freq.x, freq.y, octaves, fractal, stitch ? &b : nullptr);
                    if (fractal) v = (v + 1) / 2;
                    c[ch] = float(std::clamp(v, 0.0, 1.0));
                }
                o[0] = c[0] * c[3];
                o[1] = c[1] * c[3];
                o[2] = c[2] * c[3];
                o[3] = c[3];
            }
        }
    }

private:
    static constexpr int kB = 0x100, kBM = 0xff, kN = 0x1000;
    int lattice_[kB + kB + 2];
    double gradient_[4][kB + kB + 2][2];
    std::atomic<int64_t> seeded_{INT64_MIN};

    static long Random(long s) {
        long r = 16807 * (s % 127773) - 2836 * (s / 127773);
        if (r <= 0) r += 2147483647;
        return r;
    }
    void Init(int32_t seed) {
        if (seeded_.load(std::memory_order_acquire) == seed) return;  // tiles only read once set up
        static std::mutex m;
        std::lock_guard lock(m);
        if (seeded_.load(std::memory_order_acquire) == seed) return;
        long s = seed;
        if (s <= 0) s = -(s % (2147483647 - 1)) + 1;
        if (s > 2147483647 - 1) s = 2147483647 - 1;
        int i, j, k;
        for (k = 0; k < 4; ++k)
            for (i = 0; i < kB; ++i) {
                lattice_[i] = i;
                for (j = 0; j < 2; ++j) gradient_[k][i][j] = double(((s = Random(s)) % (kB + kB)) - kB) / kB;
                const double n = std::sqrt(gradient_[k][i][0] * gradient_[k][i][0] + gradient_[k][i][1] * gradient_[k][i][1]);
                if (n > 0) {
                    gradient_[k][i][0] /= n;
                    gradient_[k][i][1] /= n;
                }
            }
        for (i = kB - 1; i > 0; --i) {
            k = lattice_[i];
            lattice_[i] = lattice_[j = int((s = Random(s)) % kB)];
            lattice_[j] = k;
        }
        for (i = 0; i < kB + 2; ++i) {
            lattice_[kB + i] = lattice_[i];
            for (k = 0; k < 4; ++k)
                for (j = 0; j < 2; ++j) gradient_[k][kB + i][j] = gradient_[k][i][j];
        }
        seeded_.store(seed, std::memory_order_release);
    }
    struct Stitch {
        int width = 0, height = 0, wrapX = 0, wrapY = 0;
    };
    // Lattice corners are wrapped inside the stitch tile (when stitching)
    // before they are masked to the lattice size.
    double Noise2(int ch, double vx, double vy, const Stitch* st) const {
        auto sc = [](double t) { return t * t * (3. - 2. * t); };
        auto lerp = [](double t, double a, double b) { return a + t * (b - a); };
        double t = vx + kN;
        int bx0 = int(t), bx1 = bx0 + 1;
        const double rx0 = t - int(t), rx1 = rx0 - 1.0;
        t = vy + kN;
        int by0 = int(t), by1 = by0 + 1;
        const double ry0 = t - int(t), ry1 = ry0 - 1.0;
        if (st) {
            if (bx0 >= st->wrapX) bx0 -= st->width;
            if (bx1 >= st->wrapX) bx1 -= st->width;
            if (by0 >= st->wrapY) by0 -= st->height;
            if (by1 >= st->wrapY) by1 -= st->height;
        }
        bx0 &= kBM;
        bx1 &= kBM;
        by0 &= kBM;
        by1 &= kBM;
        const int i = lattice_[bx0], j = lattice_[bx1];
        const int b00 = lattice_[i + by0], b10 = lattice_[j + by0], b01 = lattice_[i + by1], b11 = lattice_[j + by1];
        const double sx = sc(rx0), sy = sc(ry0);
        const double* q = gradient_[ch][b00];
        double u = rx0 * q[0] + ry0 * q[1];
        q = gradient_[ch][b10];
        double v = rx1 * q[0] + ry0 * q[1];
        const double a = lerp(sx, u, v);
        q = gradient_[ch][b01];
        u = rx0 * q[0] + ry1 * q[1];
        q = gradient_[ch][b11];
        v = rx1 * q[0] + ry1 * q[1];
        return lerp(sy, a, lerp(sx, u, v));
    }
    // With a tile (stitching), the frequencies are first moved to the
    // nearest that fit a whole number of lattice cells in the tile.
    double Turbulence(int ch, const double* p, double fx, double fy, int octaves, bool fractal,
                      const RectL* tile) const {
        Stitch st;
        const Stitch* pst = nullptr;
        if (tile && !tile->Empty()) {
            const double w = tile->Width(), h = tile->Height();
            auto fit = [](double f, double size) {
                if (f == 0) return f;
                const double lo = std::floor(size * f) / size, hi = std::ceil(size * f) / size;
                return (lo > 0 && f / lo < hi / f) ? lo : hi;
            };
            fx = fit(fx, w);
            fy = fit(fy, h);
            st.width = int(w * fx + 0.5);
            st.height = int(h * fy + 0.5);
            st.wrapX = int(tile->left * fx + kN + st.width);
            st.wrapY = int(tile->top * fy + kN + st.height);
            pst = &st;
        }
        double sum = 0, ratio = 1, vx = p[0] * fx, vy = p[1] * fy;
        for (int o = 0; o < octaves; ++o) {
            const double n = Noise2(ch, vx, vy, pst);
            sum += (fractal ? n : std::fabs(n)) / ratio;
            vx *= 2;
            vy *= 2;
            ratio *= 2;
            if (pst) {
                st.width *= 2;
                st.wrapX = 2 * st.wrapX - kN;
                st.height *= 2;
                st.wrapY = 2 * st.wrapY - kN;
            }
        }
        return sum;
    }
};

}  // namespace

EffectPtr MakeBrightnessEffect() { return std::make_shared<BrightnessEffect>(); }
EffectPtr MakeDisplacementMapEffect() { return std::make_shared<DisplacementMapEffect>(); }
EffectPtr MakeTurbulenceEffect() { return std::make_shared<TurbulenceEffect>(); }

}  // namespace gfx
