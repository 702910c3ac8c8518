#include "common/pimage/layers/em_layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/layers/blend_image.h"

CDIBPtr CEMLayer::GetImage() const {
    std::lock_guard<std::mutex> g(m_imageLock);
    return m_image;
}
void CEMLayer::SetImage(const CDIBPtr& dib) {
    std::lock_guard<std::mutex> g(m_imageLock);
    m_image = dib;
}
CDIBPtr CEMLayer::GetMask() const {
    std::lock_guard<std::mutex> g(m_maskLock);
    return m_mask;
}
void CEMLayer::SetMask(const CDIBPtr& dib) {
    std::lock_guard<std::mutex> g(m_maskLock);
    m_mask = dib;
}

std::int32_t CEMLayer::GetLayerTypeId() const {
    if (m_text) return kLayerTypeTextId;
    if (m_adjustment) return m_adjustment->GetTypeId();
    return kLayerTypePixel;
}

void CEMLayer::CopyPropertiesTo(CEMLayer& t) const {
    t.m_opacity = m_opacity;
    t.m_blendMode = m_blendMode;
    t.m_visible = m_visible;
    t.m_transform = m_transform;
    t.m_adjustment = m_adjustment;
    t.m_effects = m_effects;
    t.m_text = m_text ? m_text->Clone() : nullptr;
    t.m_clipped = m_clipped;
    t.m_maskFeathering = m_maskFeathering;
    t.m_maskSwitch = m_maskSwitch;
    t.m_name = m_name;
    t.m_camera = m_camera;
}

std::shared_ptr<CEMLayer> CEMLayer::Duplicate() const {
    auto copy = std::make_shared<CEMLayer>();
    CopyPropertiesTo(*copy);
    auto factory = GetDIBFactory();
    if (CDIBPtr image = GetImage(); image && factory) copy->SetImage(factory->CloneDIB(image));
    if (CDIBPtr mask = GetMask(); mask && factory) copy->SetMask(factory->CloneDIB(mask));
    return copy;
}

CEMLayerPtr CEMMultiLayerManager::GetLayer(int index) const {
    if (index < 0 || index >= GetLayerCount()) return nullptr;
    return m_layers[static_cast<std::size_t>(index)];
}

int CEMMultiLayerManager::InsertLayer(const CEMLayerPtr& layer, int index) {
    index = std::clamp(index, 0, GetLayerCount());
    m_layers.insert(m_layers.begin() + index, layer);
    return index;
}

bool CEMMultiLayerManager::DeleteLayer(int index) {
    if (index < 0 || index >= GetLayerCount()) return false;
    m_layers.erase(m_layers.begin() + index);
    return true;
}

namespace {

CDIBPtr To32(const CDIBPtr& dib) {
    if (!dib || dib->GetPixelFormat() == kDIB_BGRA32) return dib;
    return ConvertDIBToFormat(dib, kDIB_BGRA32);
}

CDIBPtr To8BitMask(const CDIBPtr& mask) {
    if (!mask || mask->GetPixelFormat() == kDIB_Gray8) return mask;
    return ConvertDIBToFormat(mask, kDIB_Gray8);
}

// Coverage of a layer over the document (8-bit grey, document size): its
// alpha (opaque for 24-bit pixels) through its mask, at its offset.
CDIBPtr LayerCoverage(const CDIBPtr& image, const CDIBPtr& mask, int x, int y, int width, int height) {
    CDIBPtr cover = GetDIBFactory()->GetGrayDIB(width, height);
    if (!cover) return {};
    for (int r = 0; r < height; ++r) std::memset(cover->GetScanLine(r), 0, static_cast<std::size_t>(cover->GetStride()));
    if (!image) return cover;
    const int w = image->GetWidth(), h = image->GetHeight(), bpp = image->GetBitCount();
    for (int sy = 0; sy < h; ++sy) {
        const int ty = y + sy;  // top-down
        if (ty < 0 || ty >= height) continue;
        const std::uint8_t* in = image->GetScanLine(h - 1 - sy);
        const std::uint8_t* m = mask ? mask->GetScanLine(h - 1 - sy) : nullptr;
        std::uint8_t* out = cover->GetScanLine(height - 1 - ty);
        for (int sx = 0; sx < w; ++sx) {
            const int tx = x + sx;
            if (tx < 0 || tx >= width) continue;
            int a = bpp == 32 ? in[sx * 4 + 3] : 255;
            if (m) a = a * m[sx] / 255;
            out[tx] = static_cast<std::uint8_t>(a);
        }
    }
    return cover;
}

}  // namespace

CDIBPtr CEMMultiLayerManager::RenderComposite() const {
    auto factory = GetDIBFactory();
    if (!factory || m_width <= 0 || m_height <= 0) return {};
    CDIBPtr canvas = factory->GetDIB(m_width, m_height, 32);
    if (!canvas) return {};
    for (int r = 0; r < m_height; ++r) std::memset(canvas->GetScanLine(r), 0, static_cast<std::size_t>(canvas->GetStride()));
    // The nearest unclipped pixel layer below; its coverage is made when a
    // clipped layer first needs it.
    struct Base {
        CDIBPtr image, mask, coverage;
        int x = 0, y = 0;
    } base;
    for (const auto& layer : m_layers) {
        if (!layer) continue;
        CDIBPtr mask = layer->GetMaskSwitch() ? To8BitMask(layer->GetMask()) : CDIBPtr();
        const bool clipped = layer->IsClipped() && !layer->IsAdjustmentLayer();
        if (!clipped && !layer->IsAdjustmentLayer()) base = Base{};
        if (!layer->IsVisible()) continue;
        if (layer->IsAdjustmentLayer()) {
            CDIBPtr adjusted = factory->CloneDIB(canvas);
            if (!adjusted || !layer->GetAdjustmentSettings()->Apply(adjusted)) continue;
            BlendParams p;
            p.mode = layer->GetBlendMode();
            p.opacity = layer->GetOpacity();
            p.alphaMode = 0;  // colours only: an adjustment never changes coverage
            // The mask lies over the document; a mask of another size is ignored.
            if (mask && (mask->GetWidth() != m_width || mask->GetHeight() != m_height)) mask = CDIBPtr();
            BlendImage(canvas, {}, adjusted, mask, p);
            continue;
        }
        CDIBPtr image = To32(layer->GetImage());
        if (!image) continue;
        if (mask && (mask->GetWidth() != image->GetWidth() || mask->GetHeight() != image->GetHeight())) mask = CDIBPtr();
        BlendParams p;
        p.mode = layer->GetBlendMode();
        p.opacity = layer->GetOpacity();
        p.alphaMode = 1;
        p.x = static_cast<std::int32_t>(std::lround(layer->GetTransform()[4]));
        p.y = static_cast<std::int32_t>(std::lround(layer->GetTransform()[5]));
        if (!clipped) {
            // Kept for the layers clipped to this one.
            base = Base{image, mask, CDIBPtr(), p.x, p.y};
            BlendImage(canvas, {}, image, mask, p);
        } else if (base.image) {
            // Only where the base layer covers the document.
            if (!base.coverage) base.coverage = LayerCoverage(base.image, base.mask, base.x, base.y, m_width, m_height);
            if (base.coverage) BlendImage(canvas, base.coverage, image, mask, p);
        }
    }
    return canvas;
}
