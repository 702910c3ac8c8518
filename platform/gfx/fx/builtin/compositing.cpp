// Composite (Porter-Duff), Blend (the separable and non-separable blend modes
// of the W3C compositing model) and Arithmetic composite.
#include "platform/gfx/fx/builtin/builtin.h"
#include "platform/gfx/fx/builtin/effects_internal.h"

#include <algorithm>
#include <cmath>

namespace gfx {

namespace {

inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

float ColorDodge(float b, float s) {
    if (b <= 0) return 0;
    if (s >= 1) return 1;
    return std::min(1.0f, b / (1 - s));
}
float ColorBurn(float b, float s) {
    if (b >= 1) return 1;
    if (s <= 0) return 0;
    return 1 - std::min(1.0f, (1 - b) / s);
}
float HardLight(float b, float s) { return s <= 0.5f ? b * 2 * s : b + (2 * s - 1) - b * (2 * s - 1); }
float SoftLight(float b, float s) {
    if (s <= 0.5f) return b - (1 - 2 * s) * b * (1 - b);
    const float d = b <= 0.25f ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
    return b + (2 * s - 1) * (d - b);
}

float Separable(BlendMode m, float b, float s) {
    switch (m) {
        case BlendMode::Multiply: return b * s;
        case BlendMode::Screen: return b + s - b * s;
        case BlendMode::Darken: return std::min(b, s);
        case BlendMode::Lighten: return std::max(b, s);
        case BlendMode::ColorBurn: return ColorBurn(b, s);
        case BlendMode::LinearBurn: return std::max(0.0f, b + s - 1);
        case BlendMode::ColorDodge: return ColorDodge(b, s);
        case BlendMode::LinearDodge: return std::min(1.0f, b + s);
        case BlendMode::Overlay: return HardLight(s, b);
        case BlendMode::SoftLight: return SoftLight(b, s);
        case BlendMode::HardLight: return HardLight(b, s);
        case BlendMode::VividLight: return s <= 0.5f ? ColorBurn(b, 2 * s) : ColorDodge(b, 2 * s - 1);
        case BlendMode::LinearLight: return Clamp01(b + 2 * s - 1);
        case BlendMode::PinLight: return s <= 0.5f ? std::min(b, 2 * s) : std::max(b, 2 * s - 1);
        case BlendMode::HardMix: return b + s >= 1 ? 1.0f : 0.0f;
        case BlendMode::Difference: return std::fabs(b - s);
        case BlendMode::Exclusion: return b + s - 2 * b * s;
        case BlendMode::Subtract: return std::max(0.0f, b - s);
        case BlendMode::Division:
            if (s <= 0) return b <= 0 ? 0.0f : 1.0f;
            return std::min(1.0f, b / s);
        default: return s;
    }
}

// Non-separable helpers (W3C): luminosity, saturation, clip.
inline float Lum(const float* c) { return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2]; }
void ClipColor(float* c) {
    const float l = Lum(c);
    const float n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
    for (int i = 0; i < 3; ++i) {
        if (n < 0 && l - n != 0) c[i] = l + (c[i] - l) * l / (l - n);
        if (x > 1 && x - l != 0) c[i] = l + (c[i] - l) * (1 - l) / (x - l);
    }
}
void SetLum(const float* c, float l, float* out) {
    const float d = l - Lum(c);
    for (int i = 0; i < 3; ++i) out[i] = c[i] + d;
    ClipColor(out);
}
inline float Sat(const float* c) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }
void SetSat(const float* c, float s, float* out) {
    int imax = 0, imin = 0;
    for (int i = 1; i < 3; ++i) {
        if (c[i] > c[imax]) imax = i;
        if (c[i] < c[imin]) imin = i;
    }
    if (imax == imin) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    const int imid = 3 - imax - imin;
    out[imid] = (c[imid] - c[imin]) * s / (c[imax] - c[imin]);
    out[imax] = s;
    out[imin] = 0;
}

uint32_t Hash(int32_t x, int32_t y) {
    uint32_t h = uint32_t(x) * 0x9E3779B1u ^ (uint32_t(y) * 0x85EBCA77u);
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

}  // namespace

void BlendPixel(BlendMode mode, const float* dst, const float* src, float* out, int32_t x, int32_t y) {
    const float as = src[3], ab = dst[3];
    if (mode == BlendMode::Dissolve) {
        // The source shows, fully opaque, on a share of the pixels equal to
        // its alpha; a fixed pattern keeps redraws stable.
        const float r = float(Hash(x, y) & 0xFFFFFF) / float(0x1000000);
        if (as > 0 && r < as) {
            for (int c = 0; c < 3; ++c) out[c] = src[c] / as;
            out[3] = 1;
        } else {
            for (int c = 0; c < 4; ++c) out[c] = dst[c];
        }
        return;
    }
    const float ao = as + ab - as * ab;
    if (as <= 0 || ab <= 0) {
        for (int c = 0; c < 3; ++c) out[c] = src[c] + dst[c] * (1 - as);
        out[3] = ao;
        return;
    }
    float cs[3], cb[3], bl[3];
    for (int c = 0; c < 3; ++c) {
        cs[c] = src[c] / as;
        cb[c] = dst[c] / ab;
    }
    switch (mode) {
        case BlendMode::Hue: {
            float t[3];
            SetSat(cs, Sat(cb), t);
            SetLum(t, Lum(cb), bl);
            break;
        }
        case BlendMode::Saturation: {
            float t[3];
            SetSat(cb, Sat(cs), t);
            SetLum(t, Lum(cb), bl);
            break;
        }
        case BlendMode::Color: SetLum(cs, Lum(cb), bl); break;
        case BlendMode::Luminosity: SetLum(cb, Lum(cs), bl); break;
        case BlendMode::DarkerColor:
            for (int c = 0; c < 3; ++c) bl[c] = Lum(cs) < Lum(cb) ? cs[c] : cb[c];
            break;
        case BlendMode::LighterColor:
            for (int c = 0; c < 3; ++c) bl[c] = Lum(cs) > Lum(cb) ? cs[c] : cb[c];
            break;
        default:
            for (int c = 0; c < 3; ++c) bl[c] = Separable(mode, cb[c], cs[c]);
    }
    for (int c = 0; c < 3; ++c) out[c] = src[c] * (1 - ab) + dst[c] * (1 - as) + as * ab * bl[c];
    out[3] = ao;
}

void CompositePixel(CompositeMode mode, const float* d, const float* s, float* o) {
    const float as = s[3], ad = d[3];
    switch (mode) {
        case CompositeMode::SourceOver:
            for (int c = 0; c < 4; ++c) o[c] = s[c] + d[c] * (1 - as);
            break;
        case CompositeMode::DestinationOver:
            for (int c = 0; c < 4; ++c) o[c] = d[c] + s[c] * (1 - ad);
            break;
        case CompositeMode::SourceIn:
            for (int c = 0; c < 4; ++c) o[c] = s[c] * ad;
            break;
        case CompositeMode::DestinationIn:
            for (int c = 0; c < 4; ++c) o[c] = d[c] * as;
            break;
        case CompositeMode::SourceOut:
            for (int c = 0; c < 4; ++c) o[c] = s[c] * (1 - ad);
            break;
        case CompositeMode::DestinationOut:
            for (int c = 0; c < 4; ++c) o[c] = d[c] * (1 - as);
            break;
        case CompositeMode::SourceAtop:
            for (int c = 0; c < 4; ++c) o[c] = s[c] * ad + d[c] * (1 - as);
            break;
        case CompositeMode::DestinationAtop:
            for (int c = 0; c < 4; ++c) o[c] = d[c] * as + s[c] * (1 - ad);
            break;
        case CompositeMode::Xor:
            for (int c = 0; c < 4; ++c) o[c] = s[c] * (1 - ad) + d[c] * (1 - as);
            break;
        case CompositeMode::Plus:
            for (int c = 0; c < 4; ++c) o[c] = std::min(1.0f, s[c] + d[c]);
            break;
        case CompositeMode::SourceCopy:
        case CompositeMode::BoundedSourceCopy:
            for (int c = 0; c < 4; ++c) o[c] = s[c];
            break;
        case CompositeMode::MaskInvert:
            // The destination's colour inverted (within its alpha) where the
            // source covers it.
            for (int c = 0; c < 3; ++c) o[c] = (ad - d[c]) * as + d[c] * (1 - as);
            o[3] = ad;
            break;
    }
}

namespace {

class CompositeEffect final : public Effect {
public:
    CompositeEffect() : Effect(2) {
        variableInputs_ = true;
        AddProperty("Mode", PropertyType::Enum, uint32_t(CompositeMode::SourceOver),
                    EnumBelow(13));
    }
    RectL Bounds() override {
        RectL r{};
        for (uint32_t i = 0; i < inputs_.size(); ++i) r = Union(r, InputBounds(i));
        return r;
    }
    void Render(Tile& out) override {
        const auto mode = CompositeMode(Prop<uint32_t>(COMPOSITE_PROP_MODE));
        RenderInput(0, out.rect, out);
        Tile src;
        for (uint32_t i = 1; i < inputs_.size(); ++i) {
            RenderInput(i, out.rect, src);
            const RectL sb = InputBounds(i);
            for (int32_t y = out.rect.top; y < out.rect.bottom; ++y) {
                float* d = out.Row(y);
                const float* s = src.Row(y);
                for (int32_t x = out.rect.left; x < out.rect.right; ++x, d += 4, s += 4) {
                    if (mode == CompositeMode::BoundedSourceCopy &&
                        (x < sb.left || x >= sb.right || y < sb.top || y >= sb.bottom))
                        continue;
                    float o[4];
                    CompositePixel(mode, d, s, o);
                    std::copy(o, o + 4, d);
                }
            }
        }
    }
};

class BlendEffect final : public Effect {
public:
    BlendEffect() : Effect(2) { AddProperty("Mode", PropertyType::Enum, uint32_t(BlendMode::Multiply), EnumBelow(26)); }
    RectL Bounds() override { return Union(InputBounds(0), InputBounds(1)); }
    void Render(Tile& out) override {
        const auto mode = BlendMode(Prop<uint32_t>(BLEND_PROP_MODE));
        Tile dst, src;
        RenderInput(0, out.rect, dst);
        RenderInput(1, out.rect, src);
        for (int32_t y = out.rect.top; y < out.rect.bottom; ++y) {
            const float* d = dst.Row(y);
            const float* s = src.Row(y);
            float* o = out.Row(y);
            for (int32_t x = out.rect.left; x < out.rect.right; ++x, d += 4, s += 4, o += 4)
                BlendPixel(mode, d, s, o, x, y);
        }
    }
};

// result = k1 * A * B + k2 * A + k3 * B + k4 per premultiplied channel, with
// A input 0 (destination) and B input 1 (source).
class ArithmeticEffect final : public Effect {
public:
    ArithmeticEffect() : Effect(2) {
        AddProperty("Coefficients", PropertyType::Vector4, Vector4F{1, 0, 0, 0});
        AddProperty("ClampOutput", PropertyType::Bool, uint32_t(0));
    }
    RectL Bounds() override {
        const auto k = Prop<Vector4F>(ARITHMETICCOMPOSITE_PROP_COEFFICIENTS);
        if (k.w != 0) return kInfiniteRect;
        return Union(InputBounds(0), InputBounds(1));
    }
    void Render(Tile& out) override {
        const auto k = Prop<Vector4F>(ARITHMETICCOMPOSITE_PROP_COEFFICIENTS);
        const bool clampOut = Prop<uint32_t>(ARITHMETICCOMPOSITE_PROP_CLAMP_OUTPUT) != 0;
        Tile a, b;
        RenderInput(0, out.rect, a);
        RenderInput(1, out.rect, b);
        for (size_t i = 0; i < out.px.size(); i += 4) {
            float px[4];
            for (int c = 0; c < 4; ++c)
                px[c] = k.x * a.px[i + c] * b.px[i + c] + k.y * a.px[i + c] + k.z * b.px[i + c] + k.w;
            // Clamped, the result is a valid premultiplied colour; unclamped
            // it goes on as computed (a graph may carry signed differences
            // or colours above their alpha between its nodes).
            if (clampOut) {
                px[3] = Clamp01(px[3]);
                for (int c = 0; c < 3; ++c) px[c] = std::min(std::max(px[c], 0.0f), px[3]);
            }
            std::copy(px, px + 4, &out.px[i]);
        }
    }
};

}  // namespace

EffectPtr MakeCompositeEffect() { return std::make_shared<CompositeEffect>(); }
EffectPtr MakeBlendEffect() { return std::make_shared<BlendEffect>(); }
EffectPtr MakeArithmeticCompositeEffect() { return std::make_shared<ArithmeticEffect>(); }

}  // namespace gfx
