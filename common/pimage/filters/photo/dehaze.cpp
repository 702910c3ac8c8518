#include "common/pimage/filters/photo/dehaze.h"

#include "common/pimage/gpu/d2d_dehaze.h"

bool CDehazeParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CDehazeParams*>(&other);
    return o && o->Amount == Amount;
}

CDehaze::CDehaze() { m_formats = {kDIB_RGBA64, kDIB_BGRA32}; }

CDehaze::~CDehaze() = default;

CDIBPtr CDehaze::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CDehazeParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    CD2DEffectRunner* runner = PrepareEffectRunner(m_runner, source, [](const pgpu::CDirect2DContextWrapper& c) {
        return CreateRegisteredEffect<pgpu::CD2DEffectDehaze>(c, "Dehaze");
    });
    if (!runner) return {};
    const gfx::EffectPtr effect = runner->GetEffect();
    const float size[2] = {static_cast<float>(source->GetWidth()), static_cast<float>(source->GetHeight())};
    if (effect->SetValue(pgpu::CD2DEffectDehaze::kAmount, gfx::PropertyType::Unknown, &params->Amount, 4) < 0 ||
        effect->SetValue(pgpu::CD2DEffectDehaze::kImageSize, gfx::PropertyType::Unknown, size, 8) < 0)
        return {};
    return runner->Render();
}
