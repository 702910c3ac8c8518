#include "common/pimage/filters/photo/turbulence.h"

#include <algorithm>
#include <cmath>

#include "common/pimage/filters/framework/d2d_effect.h"
#include "common/pimage/filters/framework/d2d_effect_runner.h"
#include "common/pimage/gpu/d2d_single_shader_effects.h"
#include "platform/gfx/fx/builtin/builtin.h"

namespace {

// The noise graph over `input`: turbulence covering every picture, made grey
// by the black-and-white effect and laid over the input source-atop (the
// picture's own coverage). Null when an effect cannot be had.
std::shared_ptr<gfx::Image> NoiseGraph(const CDirect2DContextWrapper& context, const std::shared_ptr<gfx::Image>& input,
                                       int octaves, float frequency, int seed) {
    gfx::DeviceContextPtr dc = context.GetDeviceContext();
    if (!dc) return nullptr;
    gfx::EffectPtr noise = dc->CreateEffect(gfx::CLSID_Turbulence);
    if (!noise) return nullptr;
    noise->SetValue(gfx::TURBULENCE_PROP_NUM_OCTAVES, static_cast<std::uint32_t>(std::max(0, octaves)));
    noise->SetValue(gfx::TURBULENCE_PROP_BASE_FREQUENCY, gfx::Vector2F{frequency, frequency});
    noise->SetValue(gfx::TURBULENCE_PROP_SIZE, gfx::Vector2F{200000.0f, 200000.0f});
    noise->SetValue(gfx::TURBULENCE_PROP_OFFSET, gfx::Vector2F{-100000.0f, -100000.0f});
    noise->SetValue(gfx::TURBULENCE_PROP_SEED, static_cast<std::int32_t>(seed));
    noise->SetValue(gfx::TURBULENCE_PROP_NOISE, std::uint32_t{0});
    // The noise's own alpha varies too: its colours are made opaque first,
    // so that the grey covers the picture fully.
    gfx::EffectPtr opaque = dc->CreateEffect(gfx::CLSID_ColorMatrix);
    if (!opaque) return nullptr;
    gfx::Matrix5x4F m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 1.0f;
    m.m[4][3] = 1.0f;
    opaque->SetValue(gfx::COLORMATRIX_PROP_COLOR_MATRIX, m);
    opaque->SetValue(gfx::COLORMATRIX_PROP_CLAMP_OUTPUT, std::uint32_t{1});
    opaque->SetInput(0, noise->GetOutput());
    gfx::EffectPtr grey = CreateRegisteredEffect<pgpu::CD2DEffectBlackAndWhite>(context, "Black and white");
    if (!grey) return nullptr;
    if (grey->SetValue(4, 1.0f) < 0) return nullptr;
    grey->SetInput(0, opaque->GetOutput());
    gfx::EffectPtr atop = dc->CreateEffect(gfx::CLSID_Composite);
    if (!atop) return nullptr;
    atop->SetValue(gfx::COMPOSITE_PROP_MODE, static_cast<std::uint32_t>(gfx::CompositeMode::SourceAtop));
    atop->SetInput(0, input);
    atop->SetInput(1, grey->GetOutput());
    return atop->GetOutput();
}

float HeldBaseFrequency(float v) { return std::isfinite(v) ? std::clamp(v, -1e6f, 1e6f) : 90.0f; }

}  // namespace

float TurbulenceBaseFrequency(float baseFrequency, sys::SIZE reference, sys::SIZE size) {
    double d = std::sqrt(static_cast<double>(reference.cx) * reference.cx + static_cast<double>(reference.cy) * reference.cy);
    if (!(d >= 0.00001)) d = std::sqrt(static_cast<double>(size.cx) * size.cx + static_cast<double>(size.cy) * size.cy);
    return static_cast<float>((101.0f - HeldBaseFrequency(baseFrequency)) / d);
}

bool CTurbulenceParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CTurbulenceParams*>(&other);
    return o && o->Octaves == Octaves && o->BaseFrequency == BaseFrequency && o->ReferenceSize.cx == ReferenceSize.cx &&
           o->ReferenceSize.cy == ReferenceSize.cy && o->RandomSeed == RandomSeed;
}

bool CJiggleParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CJiggleParams*>(&other);
    return o && o->Octaves == Octaves && o->BaseFrequency == BaseFrequency && o->ReferenceSize.cx == ReferenceSize.cx &&
           o->ReferenceSize.cy == ReferenceSize.cy && o->Strength == Strength && o->RandomSeed == RandomSeed;
}

CTurbulence::CTurbulence() { m_formats = {kDIB_RGBA64, kDIB_BGRA32}; }
CJiggle::CJiggle() { m_formats = {kDIB_RGBA64, kDIB_BGRA32}; }

CDIBPtr CTurbulence::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CTurbulenceParams*>(&baseParams);
    if (!p || source.IsEmpty()) return {};
    const float frequency = TurbulenceBaseFrequency(p->BaseFrequency, p->ReferenceSize, source->GetSize());
    CDIBPtr result;
    ApplyD2DEffectToDIB(this, result, source, source->GetSize(),
                        [&](const std::shared_ptr<CDirect2DContextWrapper>& context,
                            const std::shared_ptr<gfx::Image>& input) -> std::shared_ptr<gfx::Image> {
                            return NoiseGraph(*context, input, p->Octaves, frequency, p->RandomSeed);
                        });
    return result;
}

CDIBPtr CJiggle::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CJiggleParams*>(&baseParams);
    if (!p || source.IsEmpty()) return {};
    const sys::SIZE size = source->GetSize();
    const float frequency = TurbulenceBaseFrequency(p->BaseFrequency, p->ReferenceSize, size);
    // A shift of more than four diagonals moves every pixel off the picture
    // anyway; larger ones would only widen what the graph must read.
    const double reach = 4.0 * source->GetDiagonal();
    const float base = std::isfinite(p->FilterFloat) ? p->FilterFloat : 1.0f;
    const float scale = static_cast<float>(std::clamp(static_cast<double>(static_cast<float>(p->Strength) * base * 8.0f), -reach, reach));
    CDIBPtr result;
    ApplyD2DEffectToDIB(this, result, source, size,
                        [&](const std::shared_ptr<CDirect2DContextWrapper>& context,
                            const std::shared_ptr<gfx::Image>& input) -> std::shared_ptr<gfx::Image> {
                            auto noise = NoiseGraph(*context, input, p->Octaves, frequency, p->RandomSeed);
                            gfx::DeviceContextPtr dc = context->GetDeviceContext();
                            gfx::EffectPtr shift = noise && dc ? dc->CreateEffect(gfx::CLSID_DisplacementMap) : nullptr;
                            if (!shift) return nullptr;
                            shift->SetValue(gfx::DISPLACEMENTMAP_PROP_SCALE, scale);
                            shift->SetValue(gfx::DISPLACEMENTMAP_PROP_X_CHANNEL_SELECT, std::uint32_t{0});
                            shift->SetValue(gfx::DISPLACEMENTMAP_PROP_Y_CHANNEL_SELECT, std::uint32_t{0});
                            shift->SetInput(0, input);
                            shift->SetInput(1, noise);
                            return shift->GetOutput();
                        });
    return result;
}
