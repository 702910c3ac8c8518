#include "common/pimage/filters/framework/d2d_effect_runner.h"

CD2DEffectRunner::CD2DEffectRunner(bool need16Bit) {
    if (!pgpu::GetOffscreenD2DContext(m_context, m_deviceContext, need16Bit)) {
        m_context.reset();
        m_deviceContext.reset();
    }
}

CD2DEffectRunner::~CD2DEffectRunner() {
    m_effect.reset();
    m_input.reset();
    m_deviceContext.reset();
    m_context.reset();
}

bool CD2DEffectRunner::SetInputImage(const CDIBPtr& image) {
    if (!m_context || image.IsEmpty()) return false;
    gfx::BitmapPtr bitmap = m_context->GetD2DBitmapFromDIB(image, false, false, true);
    if (!bitmap) return false;
    m_input = std::move(bitmap);
    m_width = image->GetWidth();
    m_height = image->GetHeight();
    m_sixteenBit = image->Is16BitPerChannel() ? 1 : 0;
    return true;
}

CDIBPtr CD2DEffectRunner::Render() {
    if (!m_context || !m_deviceContext || !m_input || !m_effect) return {};
    const gfx::SizeU size{static_cast<uint32_t>(m_width), static_cast<uint32_t>(m_height)};
    gfx::BitmapPtr target = m_context->GetBlankD2DBitmap(
        size, m_sixteenBit ? gfx::DxgiFormat::R16G16B16A16_UNorm : gfx::DxgiFormat::B8G8R8A8_UNorm,
        gfx::BITMAP_OPTIONS_TARGET, true);
    if (!target) return {};
    m_context->BeginDraw();
    m_deviceContext->SetTarget(target);
    m_deviceContext->Clear();
    m_effect->SetInput(0, m_input);
    // Over the cleared target a copy is what source-over composition gives.
    m_deviceContext->DrawImage(m_effect->GetOutput(), nullptr, nullptr, gfx::InterpolationMode::Linear,
                               gfx::CompositeMode::SourceCopy);
    const gfx::HRESULT hr = m_context->EndDraw();
    m_deviceContext->SetTarget(nullptr);
    CDIBPtr result;
    if (hr >= 0) result = m_context->GetDIBFromD2DBitmap(target, true);
    m_context->ReturnD2DBitmap(target);
    return result;
}
