// Per-pixel colour effects: Premultiply, Unpremultiply, Color matrix,
// Saturation, Table and Discrete transfer; and Flood.
#include "platform/gfx/fx/builtin/builtin.h"
#include "platform/gfx/fx/builtin/effects_internal.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace gfx {

namespace {

// One input, each output pixel from the same input pixel: the renderer runs
// a chain of these row by row on one input tile.
class PerPixelEffect : public Effect {
public:
    PerPixelEffect() : Effect(1) {}
    RectL Bounds() override { return InputBounds(0); }
    Image* PerPixelInput() override { return inputs_[0].get(); }
    void Render(Tile& out) override {
        RenderInput(0, out.rect, out);
        for (int32_t y = out.rect.top; y < out.rect.bottom; ++y) ApplyRow(out.Row(y), out.Width(), out.rect.left, y);
    }
};

// Takes input values as straight colour and multiplies alpha in.
class PremultiplyEffect final : public PerPixelEffect {
public:
    void ApplyRow(float* p, int32_t n, int32_t, int32_t) const override {
        for (int32_t i = 0; i < n; ++i, p += 4) {
            p[0] *= p[3];
            p[1] *= p[3];
            p[2] *= p[3];
        }
    }
};

class UnPremultiplyEffect final : public PerPixelEffect {
public:
    void ApplyRow(float* p, int32_t n, int32_t, int32_t) const override {
        // Colour is 0 wherever alpha is 0, so the tiny floor gives 0 there
        // without a branch.
        for (int32_t i = 0; i < n; ++i, p += 4) {
            const float inv = 1.0f / std::max(p[3], 1e-30f);
            p[0] *= inv;
            p[1] *= inv;
            p[2] *= inv;
        }
    }
};

// [r g b a 1] x M (5x4). In premultiplied mode alpha is divided out first and
// multiplied back after; in straight mode the input values are used as they
// are.
class ColorMatrixEffect final : public PerPixelEffect {
public:
    ColorMatrixEffect() {
        AddProperty("ColorMatrix", PropertyType::Matrix5x4, Matrix5x4F{});
        AddProperty("AlphaMode", PropertyType::Enum, uint32_t(COLORMATRIX_ALPHA_MODE_PREMULTIPLIED),
                    [](const uint8_t* b, uint32_t) {
                        uint32_t v;
                        std::memcpy(&v, b, 4);
                        return v == 1 || v == 2;
                    });
        AddProperty("ClampOutput", PropertyType::Bool, uint32_t(0));
    }
    void ApplyRow(float* p, int32_t n, int32_t, int32_t) const override {
        const Matrix5x4F mat = Prop<Matrix5x4F>(COLORMATRIX_PROP_COLOR_MATRIX);
        const auto& m = mat.m;
        const bool premul = Prop<uint32_t>(COLORMATRIX_PROP_ALPHA_MODE) == COLORMATRIX_ALPHA_MODE_PREMULTIPLIED;
        const bool clampOut = Prop<uint32_t>(COLORMATRIX_PROP_CLAMP_OUTPUT) != 0;
        const float lo = clampOut ? 0.0f : -std::numeric_limits<float>::max();
        const float hi = clampOut ? 1.0f : std::numeric_limits<float>::max();
        auto run = [&](auto premulTag) {
            constexpr bool kPremul = decltype(premulTag)::value;
            for (int32_t i = 0; i < n; ++i, p += 4) {
                const float a = p[3];
                const float inv = kPremul ? 1.0f / std::max(a, 1e-30f) : 1.0f;
                const float r = p[0] * inv, g = p[1] * inv, b = p[2] * inv;
                float o[4];
                for (int c = 0; c < 4; ++c) o[c] = r * m[0][c] + g * m[1][c] + b * m[2][c] + a * m[3][c] + m[4][c];
                const float oa = std::min(std::max(o[3], 0.0f), 1.0f);
                const float k = kPremul ? oa : 1.0f;
                for (int c = 0; c < 3; ++c) p[c] = std::min(std::max(o[c], lo), hi) * k;
                p[3] = oa;
            }
        };
        if (premul) run(std::true_type{});
        else run(std::false_type{});
    }
};

// The saturate matrix of the W3C filter effects (Rec. 709 weights); 1 leaves
// colours, 0 makes them grey. Linear, so it works on premultiplied values.
class SaturationEffect final : public PerPixelEffect {
public:
    SaturationEffect() { AddProperty("Saturation", PropertyType::Float, 0.5f, FloatIn(0, 1)); }
    void ApplyRow(float* p, int32_t n, int32_t, int32_t) const override {
        const float s = Prop<float>(SATURATION_PROP_SATURATION);
        const float m[3][3] = {{0.213f + 0.787f * s, 0.715f - 0.715f * s, 0.072f - 0.072f * s},
                               {0.213f - 0.213f * s, 0.715f + 0.285f * s, 0.072f - 0.072f * s},
                               {0.213f - 0.213f * s, 0.715f - 0.715f * s, 0.072f + 0.928f * s}};
        for (int32_t i = 0; i < n; ++i, p += 4) {
            const float r = p[0], g = p[1], b = p[2], a = p[3];
            for (int c = 0; c < 3; ++c) p[c] = std::min(std::max(m[c][0] * r + m[c][1] * g + m[c][2] * b, 0.0f), a);
        }
    }
};

// Per-channel transfer through a table of n values on straight colour:
// table (linear between entries, C*(n-1)) or discrete (entry floor(C*n)).
class TransferEffect final : public PerPixelEffect {
public:
    explicit TransferEffect(bool discrete) : discrete_(discrete) {
        const float def[2] = {0, 1};
        auto table = [](const uint8_t*, uint32_t n) { return n >= 4 && n % 4 == 0; };
        for (const char* ch : {"Red", "Green", "Blue", "Alpha"}) {
            AddProperty(std::string(ch) + "Table", PropertyType::Blob, def, sizeof def, table);
            AddProperty(std::string(ch) + "Disable", PropertyType::Bool, uint32_t(0));
        }
        AddProperty("ClampOutput", PropertyType::Bool, uint32_t(0));
    }
    float Map(const std::vector<uint8_t>& blob, float v) const {
        const size_t n = blob.size() / 4;
        const float* t = reinterpret_cast<const float*>(blob.data());
        v = std::clamp(v, 0.0f, 1.0f);
        if (discrete_) return t[std::min(n - 1, size_t(v * float(n)))];
        if (n == 1) return t[0];
        const float f = v * float(n - 1);
        const size_t k = std::min(n - 2, size_t(f));
        return t[k] + (f - float(k)) * (t[k + 1] - t[k]);
    }
    void ApplyRow(float* p, int32_t n, int32_t, int32_t) const override {
        const bool clampOut = Prop<uint32_t>(TRANSFER_PROP_CLAMP_OUTPUT) != 0;
        bool on[4];
        for (int c = 0; c < 4; ++c) on[c] = Prop<uint32_t>(uint32_t(c * 2 + 1)) == 0;
        for (int32_t i = 0; i < n; ++i, p += 4) {
            float s[4] = {p[0], p[1], p[2], p[3]};
            if (s[3] > 0)
                for (int c = 0; c < 3; ++c) s[c] /= s[3];
            for (int c = 0; c < 4; ++c) {
                if (on[c]) s[c] = Map(PropBytes(uint32_t(c * 2)), s[c]);
                if (clampOut) s[c] = std::clamp(s[c], 0.0f, 1.0f);
            }
            s[3] = std::clamp(s[3], 0.0f, 1.0f);
            for (int c = 0; c < 3; ++c) p[c] = s[c] * s[3];
            p[3] = s[3];
        }
    }

private:
    bool discrete_;
};

class FloodEffect final : public Effect {
public:
    FloodEffect() : Effect(0) { AddProperty("Color", PropertyType::Vector4, Vector4F{0, 0, 0, 1}); }
    RectL Bounds() override { return kInfiniteRect; }
    void Render(Tile& out) override {
        const auto c = Prop<Vector4F>(FLOOD_PROP_COLOR);
        const float px[4] = {c.x * c.w, c.y * c.w, c.z * c.w, c.w};
        for (size_t i = 0; i < out.px.size(); i += 4) std::copy(px, px + 4, &out.px[i]);
    }
};

}  // namespace

EffectPtr MakePremultiplyEffect() { return std::make_shared<PremultiplyEffect>(); }
EffectPtr MakeUnPremultiplyEffect() { return std::make_shared<UnPremultiplyEffect>(); }
EffectPtr MakeColorMatrixEffect() { return std::make_shared<ColorMatrixEffect>(); }
EffectPtr MakeSaturationEffect() { return std::make_shared<SaturationEffect>(); }
EffectPtr MakeTableTransferEffect() { return std::make_shared<TransferEffect>(false); }
EffectPtr MakeDiscreteTransferEffect() { return std::make_shared<TransferEffect>(true); }
EffectPtr MakeFloodEffect() { return std::make_shared<FloodEffect>(); }

EffectPtr CreateBuiltinEffect(const GUID& id) {
    struct Entry {
        const GUID* id;
        EffectPtr (*make)();
    };
    static const Entry table[] = {
        {&CLSID_Composite, MakeCompositeEffect},
        {&CLSID_Blend, MakeBlendEffect},
        {&CLSID_2DAffineTransform, Make2DAffineTransformEffect},
        {&CLSID_Scale, MakeScaleEffect},
        {&CLSID_GaussianBlur, MakeGaussianBlurEffect},
        {&CLSID_Premultiply, MakePremultiplyEffect},
        {&CLSID_UnPremultiply, MakeUnPremultiplyEffect},
        {&CLSID_TableTransfer, MakeTableTransferEffect},
        {&CLSID_DiscreteTransfer, MakeDiscreteTransferEffect},
        {&CLSID_Saturation, MakeSaturationEffect},
        {&CLSID_ConvolveMatrix, MakeConvolveMatrixEffect},
        {&CLSID_Morphology, MakeMorphologyEffect},
        {&CLSID_ColorMatrix, MakeColorMatrixEffect},
        {&CLSID_Shadow, MakeShadowEffect},
        {&CLSID_DirectionalBlur, MakeDirectionalBlurEffect},
        {&CLSID_ArithmeticComposite, MakeArithmeticCompositeEffect},
        {&CLSID_Border, MakeBorderEffect},
        {&CLSID_Flood, MakeFloodEffect},
        {&CLSID_Brightness, MakeBrightnessEffect},
        {&CLSID_DisplacementMap, MakeDisplacementMapEffect},
        {&CLSID_Turbulence, MakeTurbulenceEffect},
        {&CLSID_ColorManagement, MakeColorManagementEffect},
    };
    for (const auto& e : table)
        if (*e.id == id) return e.make();
    return nullptr;
}

}  // namespace gfx
