#include "common/pimage/filters/photo/dehaze.h"

#include "common/pimage/gpu/d2d_dehaze.h"

bool CDehazeParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CDehazeParams*>(&other);
    return o && o->Amount == Amount;
}

CDIBPtr CDehaze::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CDehazeParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    CD2DEffectRunner* runner = PrepareRunner<pgpu::CD2DEffectDehaze>(source, "Dehaze");
    if (!runner) return {};
    const gfx::EffectPtr effect = runner->GetEffect();
    const float size[2] = {static_cast<float>(source->GetWidth()), static_cast<float>(source->GetHeight())};
    if (effect->SetValue(pgpu::CD2DEffectDehaze::kAmount, gfx::PropertyType::Unknown, &params->Amount, 4) < 0 ||
        effect->SetValue(pgpu::CD2DEffectDehaze::kImageSize, gfx::PropertyType::Unknown, size, 8) < 0)
        return {};
    return runner->Render();
}
