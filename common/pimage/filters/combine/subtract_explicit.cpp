#include "common/pimage/filters/combine/subtract_explicit.h"

#include "common/pimage/filters/framework/d2d_effect.h"
#include "common/pimage/gpu/d2d_single_shader_effects.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"

bool CSubtractExplicitParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CSubtractExplicitParams*>(&other);
    return o && o->Subtrahend.Get() == Subtrahend.Get() && o->Factor1 == Factor1 && o->Factor2 == Factor2;
}

CSubtractExplicit::CSubtractExplicit() { m_formats = {kDIB_BGRA32, kDIB_RGBA64}; }

CDIBPtr CSubtractExplicit::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CSubtractExplicitParams*>(&baseParams);
    if (!params || source.IsEmpty() || params->Subtrahend.IsEmpty()) return {};
    if (params->Subtrahend->GetWidth() != source->GetWidth() || params->Subtrahend->GetHeight() != source->GetHeight())
        return {};
    CDIBPtr out;
    ApplyD2DEffectToDIB(this, out, source, source->GetSize(),
                        [params](const std::shared_ptr<CDirect2DContextWrapper>& context,
                                 const std::shared_ptr<gfx::Image>& input) -> std::shared_ptr<gfx::Image> {
                            const gfx::DeviceContextPtr dc = context->GetDeviceContext();
                            const gfx::FactoryPtr factory = context->GetFactory();
                            if (!dc || !factory || gfx::FAILED(pgpu::CD2DEffectSubtract::Register(factory.get())))
                                return nullptr;
                            gfx::EffectPtr subtract = dc->CreateEffect(pgpu::CD2DEffectSubtract::kClsid);
                            gfx::BitmapPtr subtrahend = context->GetD2DBitmapFromDIB(params->Subtrahend, false, false, true);
                            if (!subtract || !subtrahend) return nullptr;
                            subtract->SetInput(0, input);
                            subtract->SetInput(1, subtrahend);
                            subtract->SetValue(0, params->Factor1);
                            subtract->SetValue(1, params->Factor2);
                            return subtract;
                        });
    return out;
}
