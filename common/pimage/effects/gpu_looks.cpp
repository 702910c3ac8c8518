#include "common/pimage/effects/gpu_looks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/pimage/filters/color/pixel_targeting_mask.h"
#include "common/pimage/filters/framework/d2d_effect.h"
#include "common/pimage/filters/framework/d2d_effect_runner.h"
#include "common/pimage/filters/framework/resample.h"
#include "common/pimage/filters/photo/turbulence.h"
#include "common/pimage/gpu/d2d_advanced_color.h"
#include "common/pimage/gpu/d2d_photo_effects.h"
#include "common/pimage/gpu/d2d_single_shader_effects.h"
#include "common/pimage/gpu/resource_bitmap.h"
#include "common/pimage/layers/blend_image.h"
#include "platform/system/eventlog.h"

namespace {

using ImagePtr = std::shared_ptr<gfx::Image>;

bool SetFloats(const gfx::EffectPtr& e, std::initializer_list<float> values) {
    std::uint32_t i = 0;
    for (float v : values)
        if (e->SetValue(i++, gfx::PropertyType::Unknown, &v, 4) < 0) return false;
    return true;
}

// The colour graph of grunge and gloom: sharpen, desaturate most hue bands,
// levels with the tone shift's gammas, and for a tinted grunge the tint.
// `tint` null: no tint stage. Null on any failure.
ImagePtr ColourGraph(const CDirect2DContextWrapper& context, const ImagePtr& input, float radius, float threshold,
                     int color, const std::array<float, 3>* tint) {
    gfx::EffectPtr sharpen = CreateRegisteredEffect<pgpu::CD2DEffectUnsharpMask>(context, "Unsharp mask");
    gfx::EffectPtr colour = sharpen ? CreateRegisteredEffect<pgpu::CD2DEffectAdvancedColor>(context, "Advanced color") : nullptr;
    gfx::EffectPtr rgb = colour && tint ? CreateRegisteredEffect<pgpu::CD2DEffectRGB>(context, "RGB") : nullptr;
    gfx::EffectPtr levels = colour && (!tint || rgb) ? CreateRegisteredEffect<pgpu::CD2DEffectLevels>(context, "Levels") : nullptr;
    if (!levels) return nullptr;
    // Strength and threshold are percentages; the sharpening kernel takes
    // fractions (as the adjustment layers hand them over).
    if (!SetFloats(sharpen, {100.0f * 0.01f, radius, threshold * 0.01f, 50.0f})) return nullptr;
    sharpen->SetInput(0, input);
    if (!SetFloats(colour, {0, 0, 0, 0, 0, 0, 0, 0, 0, -70, -70, -70, -40, -70, 0, -70, -70, 0, 0, 0, 0, 0, 0, 0, 0}))
        return nullptr;
    colour->SetInput(0, sharpen->GetOutput());
    const std::array<float, 3> g = GloomGammas(color);
    if (!SetFloats(levels, {0, 1.0f, 0.9f, 0, 1.0f, g[0], 0, 1.0f, g[1], 0, 1.0f, g[2]})) return nullptr;
    levels->SetInput(0, colour->GetOutput());
    if (!tint) return levels->GetOutput();
    // Our RGB kernel adds its values: 0.5, the neutral tint, adds nothing.
    if (!SetFloats(rgb, {(*tint)[0] - 0.5f, (*tint)[1] - 0.5f, (*tint)[2] - 0.5f})) return nullptr;
    rgb->SetInput(0, levels->GetOutput());
    return rgb->GetOutput();
}

// The texture multiplied into the drawing, laid over the source through the
// tone mask (highlight weight `highlight`).
CDIBPtr TextureOver(const CDIBPtr& source, const CDIBPtr& drawing, const CDIBPtr& texture, int highlight) {
    if (drawing.IsEmpty() || texture.IsEmpty()) return {};
    BlendParams bp;
    bp.mode = 2;
    bp.opacity = 100;
    if (!BlendImage(drawing, CDIBPtr(), texture, CDIBPtr(), bp)) return {};
    PixelTargetingMaskParams mp;
    mp.BlackPoint = mp.ShadowPoint = mp.MidtonePoint = 255;
    mp.HighlightPoint = highlight;
    mp.WhitePoint = 0;
    CPixelTargetingMask targeting(mp);
    const CDIBPtr mask = targeting.BuildMask(source);
    if (mask.IsEmpty()) return {};
    bp.mode = 0;
    return CompositeImages(source, mask, drawing, CDIBPtr(), bp);
}

}  // namespace

bool CGrungeParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CGrungeParams*>(&other);
    return o && o->Color == Color;
}
bool CGloomParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CGloomParams*>(&other);
    return o && o->Color == Color && o->UseReferenceSize == UseReferenceSize &&
           o->ReferenceSize.cx == ReferenceSize.cx && o->ReferenceSize.cy == ReferenceSize.cy;
}
bool CPhotoEffectParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CPhotoEffectParams*>(&other);
    return o && o->Filter == Filter;
}

std::array<float, 3> GloomGammas(int m) {
    const float o = m < 33 ? static_cast<float>(33 - m) * 0.0030303032f : 0.0f;
    const float n = m >= 33 && m < 66 ? static_cast<float>(16 - std::abs(50 - m)) * 0.00625f : 0.0f;
    const float p = m >= 66 ? static_cast<float>(std::abs(66 - m)) * 0.0030303032f : 0.0f;
    return {0.9f + o, 0.9f + n, 0.9f + p};
}

std::array<float, 3> GrungeTint(int color) {
    const float x = static_cast<float>(color) * 0.01f;
    if (x == -1.0f) return {0.5f, 0.5f, 0.5f};
    const float h = 6.0f * x;
    const int k = static_cast<int>(h);
    const float f = (h - static_cast<float>(k)) * 0.5f;
    const float up = 0.25f + f, down = 0.75f - f;
    switch (k) {
        case 1: return {down, 0.75f, 0.25f};
        case 2: return {0.25f, 0.75f, up};
        case 3: return {0.25f, down, 0.75f};
        case 4: return {up, 0.25f, 0.75f};
        case 5: return {0.75f, 0.25f, down};
        default: return {0.75f, up, 0.25f};
    }
}

CGrunge::CGrunge() { m_formats = {kDIB_RGBA64, kDIB_BGRA32}; }
CGloom::CGloom() { m_formats = {kDIB_RGBA64, kDIB_BGRA32}; }
CPhotoEffect::CPhotoEffect() { m_formats = {kDIB_RGBA64, kDIB_BGRA32}; }

CDIBPtr CGrunge::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CGrungeParams*>(&baseParams);
    if (!p || source.IsEmpty()) return {};
    // Hues past 0 .. 100 would wrap the tint; they are held.
    const int color = std::clamp(p->Color, -100, 100);
    const std::array<float, 3> tint = GrungeTint(color);
    CDIBPtr drawing;
    ApplyD2DEffectToDIB(this, drawing, source, source->GetSize(),
                        [&](const std::shared_ptr<CDirect2DContextWrapper>& context, const ImagePtr& input) {
                            return ColourGraph(*context, input, 50.0f, 1.0f, color, color == 0 ? nullptr : &tint);
                        });
    if (drawing.IsEmpty()) return {};
    pgpu::ResourceBitmap bitmap;
    if (!pgpu::LoadResourceJpeg(kTextureId, bitmap)) {
        sys::DebugOut("CGrunge: the texture %u is missing", kTextureId);
        return {};
    }
    CDIBPtr texture = pgpu::ResourceBitmapToDIB24(bitmap);
    if (texture.IsEmpty()) return {};
    CResample resample;
    CResampleParams rp(source->GetWidth(), source->GetHeight());
    texture = resample.Apply(texture, rp);
    return TextureOver(source, drawing, texture, 150);
}

CDIBPtr CGloom::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CGloomParams*>(&baseParams);
    if (!p || source.IsEmpty()) return {};
    const sys::SIZE size = p->UseReferenceSize ? p->ReferenceSize : source->GetSize();
    const double diagonal = std::sqrt(static_cast<double>(size.cx) * size.cx + static_cast<double>(size.cy) * size.cy);
    const float scale = std::isfinite(p->FilterFloat) ? std::clamp(p->FilterFloat, 0.0f, 100.0f) : 1.0f;
    // The kernel's blur reads a halo of the radius: held to the picture's own diagonal.
    const float radius = static_cast<float>(std::min(static_cast<double>(static_cast<float>(diagonal) * 0.04f * scale),
                                                     source->GetDiagonal()));
    const int color = std::clamp(p->Color, 0, 100);
    CDIBPtr drawing;
    ApplyD2DEffectToDIB(this, drawing, source, source->GetSize(),
                        [&](const std::shared_ptr<CDirect2DContextWrapper>& context, const ImagePtr& input) {
                            return ColourGraph(*context, input, radius, 0.01f, color, nullptr);
                        });
    if (drawing.IsEmpty()) return {};
    CTurbulence turbulence;
    CTurbulenceParams tp;
    const CDIBPtr clouds = turbulence.Apply(source, tp);
    return TextureOver(source, drawing, clouds, 100);
}

CDIBPtr CPhotoEffect::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CPhotoEffectParams*>(&baseParams);
    // Only the 21 looks of the table; anything else has no texture.
    if (!p || source.IsEmpty() || p->Filter < 0 || p->Filter > 20) return {};
    const pgpu::CPhotoEffectResourceSource looks;
    const std::uint32_t textureId = looks.GetEffect(static_cast<size_t>(p->Filter)).lutResourceId;
    CDIBPtr result;
    ApplyD2DEffectToDIB(this, result, source, source->GetSize(),
                        [&](const std::shared_ptr<CDirect2DContextWrapper>& context, const ImagePtr& input) -> ImagePtr {
                            gfx::EffectPtr look = CreateRegisteredEffect<pgpu::CD2DEffectPhotoEffect>(*context, "Photo effect");
                            if (!look || look->SetValue(0, gfx::PropertyType::Unknown, &textureId, 4) < 0) return nullptr;
                            look->SetInput(0, input);
                            return look->GetOutput();
                        });
    return result;
}
