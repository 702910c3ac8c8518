#include "common/pimage/filters/photo/add_color.h"

#include "common/pimage/filters/framework/d2d_effect.h"
#include "common/pimage/filters/framework/d2d_effect_runner.h"
#include "common/pimage/gpu/d2d_single_shader_effects.h"

bool CAddSolidColorParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CAddSolidColorParams*>(&other);
    return o && o->Color == Color;
}

CAddColor::CAddColor() { m_formats = {kDIB_RGBA64, kDIB_BGRA32}; }

std::array<float, 4> CAddColor::EffectValues(sys::COLORREF color) {
    return {static_cast<float>(color & 0xFF) / 256.0f, static_cast<float>((color >> 8) & 0xFF) / 256.0f,
            static_cast<float>((color >> 16) & 0xFF) / 256.0f, 0.3f};
}

CDIBPtr CAddColor::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CAddSolidColorParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    const std::array<float, 4> values = EffectValues(params->Color);
    CDIBPtr result;
    ApplyD2DEffectToDIB(this, result, source, source->GetSize(),
                        [&](const std::shared_ptr<CDirect2DContextWrapper>& context,
                            const std::shared_ptr<gfx::Image>& input) -> std::shared_ptr<gfx::Image> {
                            gfx::EffectPtr effect =
                                CreateRegisteredEffect<pgpu::CD2DEffectAddSolidColor>(*context, "Add solid color");
                            if (!effect) return nullptr;
                            for (uint32_t i = 0; i < 4; ++i)
                                if (effect->SetValue(i, gfx::PropertyType::Unknown, &values[i], 4) < 0) return nullptr;
                            effect->SetInput(0, input);
                            return effect->GetOutput();
                        });
    return result;
}
