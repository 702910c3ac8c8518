#include "common/pimage/filters/framework/d2d_effect.h"

#include "common/pimage/gpu/direct2d_context_wrapper.h"

void ApplyD2DEffectToDIB(CImageFilter*, CDIBPtr& result, const CDIBPtr& source, sys::SIZE size,
                         const D2DGraphFunction& graph) {
    result.Release();
    if (source.IsEmpty() || !graph || size.cx <= 0 || size.cy <= 0) return;
    const bool wide = source->GetPixelFormat() == kDIB_RGBA64;
    pgpu::Direct2DContextPtr wrapper;
    gfx::DeviceContextPtr context;
    if (!pgpu::GetOffscreenD2DContext(wrapper, context, wide)) return;
    gfx::BitmapPtr input = wrapper->GetD2DBitmapFromDIB(source, false, false, true);
    if (!input) return;
    const gfx::SizeU targetSize{static_cast<uint32_t>(size.cx), static_cast<uint32_t>(size.cy)};
    gfx::BitmapPtr target = wrapper->GetBlankD2DBitmap(
        targetSize, wide ? gfx::DxgiFormat::R16G16B16A16_UNorm : gfx::DxgiFormat::B8G8R8A8_UNorm,
        gfx::BITMAP_OPTIONS_TARGET, false);
    if (!target) return;
    std::shared_ptr<gfx::Image> output = graph(wrapper, input);
    if (!output) return;
    context->SetTarget(target);
    wrapper->BeginDraw();
    context->Clear();
    // Over a cleared target a copy is what source-over composition gives,
    // without reading the target back.
    context->DrawImage(output, nullptr, nullptr, gfx::InterpolationMode::Linear, gfx::CompositeMode::SourceCopy);
    const gfx::HRESULT hr = wrapper->EndDraw();
    context->SetTarget(nullptr);
    if (hr < 0) return;  // a failed end of drawing
    result = wrapper->GetDIBFromD2DBitmap(target, true);
}
