#include "platform/gfx/fx/builtin/color_management.h"

#include "platform/gfx/fx/builtin/builtin.h"
#include "platform/gfx/fx/builtin/effects_internal.h"

#include <lcms2.h>

#include <mutex>

namespace gfx {

std::shared_ptr<ColorContext> ColorContext::FromProfile(std::vector<uint8_t> icc) {
    if (!icc.empty()) {
        cmsHPROFILE p = cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size()));
        if (!p) return nullptr;
        cmsCloseProfile(p);
    }
    auto c = std::make_shared<ColorContext>();
    c->icc_ = std::move(icc);
    return c;
}

namespace {

cmsHPROFILE Open(const ColorContextPtr& c) {
    if (!c || c->IsSRGB()) return cmsCreate_sRGBProfile();
    return cmsOpenProfileFromMem(c->Profile().data(), cmsUInt32Number(c->Profile().size()));
}

// Converts straight colour from the source context to the destination one
// (floating point, no cache, so tiles may share the transform); alpha stays.
class ColorManagementEffect final : public Effect {
public:
    ColorManagementEffect() : Effect(1) {
        AddProperty("SourceColorContext", PropertyType::UInt32, uint32_t(0), [](const uint8_t*, uint32_t) { return false; });
        AddProperty("SourceRenderingIntent", PropertyType::Enum, uint32_t(0), EnumBelow(4));
        AddProperty("DestinationColorContext", PropertyType::UInt32, uint32_t(0),
                    [](const uint8_t*, uint32_t) { return false; });
        AddProperty("DestinationRenderingIntent", PropertyType::Enum, uint32_t(0), EnumBelow(4));
        AddProperty("AlphaMode", PropertyType::Enum, uint32_t(1), [](const uint8_t* b, uint32_t) {
            uint32_t v;
            std::memcpy(&v, b, 4);
            return v == 1 || v == 2;
        });
        AddProperty("Quality", PropertyType::Enum, uint32_t(1), EnumBelow(3));
    }
    ~ColorManagementEffect() override {
        if (transform_) cmsDeleteTransform(transform_);
    }
    void SetContexts(ColorContextPtr s, ColorContextPtr d) {
        std::lock_guard lock(m_);
        src_ = std::move(s);
        dst_ = std::move(d);
        if (transform_) cmsDeleteTransform(transform_);
        transform_ = nullptr;
        built_ = false;
    }
    RectL Bounds() override {
        Build();
        return InputBounds(0);
    }
    void Render(Tile& out) override {
        RenderInput(0, out.rect, out);
        Build();
        if (!transform_) return;
        std::vector<float> rgb(size_t(out.Width()) * 3);
        const bool straight = Prop<uint32_t>(COLORMANAGEMENT_PROP_ALPHA_MODE) == 2;
        for (int32_t y = out.rect.top; y < out.rect.bottom; ++y) {
            float* p = out.Row(y);
            for (int32_t x = 0; x < out.Width(); ++x) {
                const float a = p[x * 4 + 3];
                const float inv = straight ? 1.0f : (a > 0 ? 1.0f / a : 0.0f);
                for (int c = 0; c < 3; ++c) rgb[size_t(x) * 3 + c] = p[x * 4 + c] * inv;
            }
            cmsDoTransform(transform_, rgb.data(), rgb.data(), cmsUInt32Number(out.Width()));
            for (int32_t x = 0; x < out.Width(); ++x) {
                const float a = p[x * 4 + 3];
                const float k = straight ? 1.0f : a;
                for (int c = 0; c < 3; ++c) p[x * 4 + c] = std::clamp(rgb[size_t(x) * 3 + c], 0.0f, 1.0f) * k;
            }
        }
    }

private:
    void Build() {
        std::lock_guard lock(m_);
        if (built_) return;
        built_ = true;
        if ((!src_ || src_->IsSRGB()) && (!dst_ || dst_->IsSRGB())) return;  // nothing to convert
        cmsHPROFILE s = Open(src_), d = Open(dst_);
        if (s && d)
            transform_ = cmsCreateTransform(s, TYPE_RGB_FLT, d, TYPE_RGB_FLT,
                                            cmsUInt32Number(Prop<uint32_t>(COLORMANAGEMENT_PROP_DESTINATION_RENDERING_INTENT)),
                                            cmsFLAGS_NOCACHE);
        if (s) cmsCloseProfile(s);
        if (d) cmsCloseProfile(d);
    }
    std::mutex m_;
    ColorContextPtr src_, dst_;
    cmsHTRANSFORM transform_ = nullptr;
    bool built_ = false;
};

}  // namespace

EffectPtr MakeColorManagementEffect() { return std::make_shared<ColorManagementEffect>(); }

HRESULT SetColorManagementContexts(Effect& effect, ColorContextPtr source, ColorContextPtr destination) {
    auto* e = dynamic_cast<ColorManagementEffect*>(&effect);
    if (!e) return E_INVALIDARG;
    e->SetContexts(std::move(source), std::move(destination));
    return S_OK;
}

}  // namespace gfx
