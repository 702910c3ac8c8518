#include "common/pimage/filters/photo/skin_tune.h"

#include <cmath>

#include "common/pimage/gpu/d2d_photo_effects.h"

bool CSkinTuneParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CSkinTuneParams*>(&other);
    return o && o->Smoothing == Smoothing && o->Glow == Glow && o->Radius == Radius;
}

float CSkinTuneParams::EffectRadius(double sourceDiagonal) const {
    float g = 1.0f;
    if (ReferenceSize.cx != 0 && sourceDiagonal > 0) {
        const double w = ReferenceSize.cx, h = ReferenceSize.cy;
        g = static_cast<float>(std::sqrt(w * w + h * h) / sourceDiagonal);
    }
    return (Radius * Radius * 0.02f + 0.0005f) * g;
}

CDIBPtr CSkinTune::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CSkinTuneParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    CD2DEffectRunner* runner = PrepareRunner<pgpu::CD2DEffectSkinTune>(source, "Skin tune");
    if (!runner) return {};
    const gfx::EffectPtr effect = runner->GetEffect();
    using E = pgpu::CD2DEffectSkinTune;
    const float radius = params->EffectRadius(source->GetDiagonal());
    const float size[2] = {static_cast<float>(source->GetWidth()), static_cast<float>(source->GetHeight())};
    if (effect->SetValue(E::kSmoothing, gfx::PropertyType::Unknown, &params->Smoothing, 4) < 0 ||
        effect->SetValue(E::kGlow, gfx::PropertyType::Unknown, &params->Glow, 4) < 0 ||
        effect->SetValue(E::kRadius, gfx::PropertyType::Unknown, &radius, 4) < 0 ||
        effect->SetValue(E::kImageSize, gfx::PropertyType::Unknown, size, 8) < 0)
        return {};
    return runner->Render();
}
