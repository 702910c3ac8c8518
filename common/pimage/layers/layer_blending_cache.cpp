#include "common/pimage/layers/layer_blending_cache.h"

#include <algorithm>

#include "platform/gfx/fx/builtin/builtin.h"

namespace {
bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
}  // namespace

void CEMLayerBlendingCache::Clear() {
    std::lock_guard<std::mutex> g(m_lock);
    m_composite = nullptr;
    m_context = nullptr;
    m_layerIndex = -1;
    m_size = {0, 0};
    m_rect = RECT{0, 0, 0, 0};
    m_preview = CDIBPtr();
    ++m_generation;
}

gfx::BitmapPtr CEMLayerBlendingCache::Get(const pgpu::Direct2DContextPtr& context, const RECT& rect,
                                          gfx::SizeU size) const {
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_composite || !context || context != m_context || !SameRect(rect, m_rect) || size.width != m_size.width ||
        size.height != m_size.height)
        return nullptr;
    return m_composite;
}

CDIBPtr CEMLayerBlendingCache::GetPreview() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_preview;
}

void CEMLayerBlendingCache::InvalidateFrom(int kind, int index) {
    if ((kind == 0 || kind == 1) && m_layerIndex.load(std::memory_order_relaxed) >= index) Clear();
}

void CEMLayerBlendingCache::Store(gfx::BitmapPtr composite, const pgpu::Direct2DContextPtr& context, int layerIndex,
                                  const RECT& rect, gfx::SizeU size, bool withPreview) {
    std::lock_guard<std::mutex> g(m_lock);
    m_composite = std::move(composite);
    m_context = context;
    m_layerIndex = layerIndex;
    m_size = size;
    m_rect = rect;
    m_preview = CDIBPtr();
    if (!withPreview || !m_context || !m_composite || !m_context->GetDeviceContext()) return;

    const gfx::SizeU cs = m_composite->GetPixelSize();
    if (cs.width == 0 || cs.height == 0) return;
    const double f = std::max(300.0 / cs.height, 300.0 / cs.width);
    const gfx::SizeU ps{static_cast<std::uint32_t>(cs.width * f), static_cast<std::uint32_t>(cs.height * f)};
    gfx::BitmapPtr preview =
        m_context->GetBlankD2DBitmap(ps, gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::BITMAP_OPTIONS_TARGET, false);
    if (!preview) return;
    auto dc = m_context->GetDeviceContext();
    gfx::BitmapPtr saved = dc->GetTarget();
    dc->SetTarget(preview);
    dc->Clear();
    auto scale = gfx::CreateBuiltinEffect(gfx::CLSID_Scale);
    scale->SetInput(0, m_composite);
    scale->SetValue(gfx::SCALE_PROP_SCALE, gfx::Vector2F{static_cast<float>(f), static_cast<float>(f)});
    scale->SetValue(gfx::SCALE_PROP_INTERPOLATION_MODE, static_cast<std::uint32_t>(gfx::InterpolationMode::Linear));
    dc->DrawImage(scale, nullptr, nullptr, gfx::InterpolationMode::Linear, gfx::CompositeMode::SourceOver);
    dc->SetTarget(saved);
    if (m_context->Flush() < 0) return;
    m_preview = m_context->GetDIBFromD2DBitmap(preview, false);
}
