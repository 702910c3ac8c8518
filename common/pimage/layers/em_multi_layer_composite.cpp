#include "common/pimage/layers/em_multi_layer_manager.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "common/pimage/layers/blend_image.h"
#include "platform/gfx/fx/device_context.h"
#include "platform/par/par.h"
// The document's composite: blending-cache invalidation, the layers the
// composite starts from, hit testing, and the CPU composite with the key
// that says whether the kept one is current.

using Guard = std::lock_guard<std::recursive_mutex>;

void CEMMultiLayerManager::InvalidateBlendingCacheFrom(int index, int kind) {
    Guard g(m_lock);
    if (!Valid(index) || !m_layers[static_cast<std::size_t>(index)]->IsClipped()) return;
    for (int j = index - 1; j >= 0; --j)
        if (IsClippingBase(j)) {
            m_layerCache->InvalidateFrom(kind, j);
            DropRegionPrefixFrom(j);
            return;
        }
}

int CEMMultiLayerManager::FindLowestVisibleLayer(bool bottomTest) const {
    Guard g(m_lock);
    for (int i = 0; i < static_cast<int>(m_layers.size()); ++i) {
        const auto& l = m_layers[static_cast<std::size_t>(i)];
        if (!l || !l->IsVisible() || l->IsAdjustmentLayer()) continue;
        if (bottomTest && i == 0) {
            CDIBPtr image = l->GetImage(0);
            if (image && image->GetBitCount() == 64 && !l->GetHighBitDepthDisplay()) continue;
        }
        return i;
    }
    return -1;
}

bool CEMMultiLayerManager::HasAdjustmentAboveNeedingBase(int index) const {
    Guard g(m_lock);
    for (int i = index + 1; Valid(i); ++i) {
        const auto& l = m_layers[static_cast<std::size_t>(i)];
        const std::shared_ptr<CAdjustmentLayerSettings> settings = l->GetAdjustmentSettings();
        if (!settings) return false;
        // An adjustment served by the display conversion decides first.
        if (settings->AcceptsDisplaySource()) return false;
        if (settings->NeedsFullDepthSource()) return true;
    }
    return false;
}

int CEMMultiLayerManager::HitTestLayers(int x, int y) const {
    Guard g(m_lock);
    for (int i = static_cast<int>(m_layers.size()) - 1; i >= 0; --i) {
        const auto& l = m_layers[static_cast<std::size_t>(i)];
        if (!l || !l->IsVisible() || l->IsAdjustmentLayer()) continue;
        if (l->IsTextLayer()) {
            std::uint32_t position = 0;
            const auto& text = l->GetTextSettings();
            if (text && text->HitTestPoint(static_cast<float>(x), static_cast<float>(y), position)) return i;
            continue;
        }
        CDIBPtr image = l->GetImage(0);
        if (!image || x < 0 || y < 0 || x >= image->GetWidth() || y >= image->GetHeight()) continue;
        const std::uint8_t* row = image->GetScanLine(image->GetHeight() - 1 - y);
        int alpha = 255;
        if (image->GetBitCount() == 32) alpha = row[x * 4 + 3];
        else if (image->GetBitCount() == 64) alpha = reinterpret_cast<const std::uint16_t*>(row)[x * 4 + 3];
        if (alpha != 0) return i;
    }
    return -1;
}

bool CEMMultiLayerManager::IsSimpleDocument() const {
    Guard g(m_lock);
    if (m_layers.empty()) return true;
    if (CountVisibleLayers() > 1) return false;
    int lowest = -1;
    for (int i = 0; i < static_cast<int>(m_layers.size()); ++i)
        if (m_layers[static_cast<std::size_t>(i)]->IsVisible() && !m_layers[static_cast<std::size_t>(i)]->IsAdjustmentLayer()) {
            lowest = i;
            break;
        }
    const int a = GetActiveLayerIndex();
    if (m_layers.size() != 1 && lowest != a) return false;
    CEMLayerPtr active = GetLayer(a);
    if (active && active->GetOpacity() != 100) return false;
    if (active && active->GetMask()) return false;
    return !HasPendingTransforms(false);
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

// The layer's pixels with its effects drawn in (straight 32-bit, the size
// of `image`), made the way the document renderer makes them: premultiplied,
// turned upright for the effects (they measure angles with y pointing down
// while the bitmaps keep their bottom row first) and turned back. `image`
// itself when the layer has no active effect or the effects cannot run.
CDIBPtr WithLayerEffects(const CEMLayer& layer, const CDIBPtr& image, pgpu::Direct2DContextPtr& context) {
    if (!image || layer.EffectValues().empty()) return image;
    const CLayerEffectStack stack = LayerEffectsFromStyleValues(layer.EffectValues());
    if (!stack.AnyActive()) return image;
    if (!context) {
        // The processor composite also runs where the application's graphics
        // manager was never started (saving, command-line work): then a
        // context of its own, so the effects are never silently left out.
        gfx::DeviceContextPtr dc;
        if (!pgpu::GetOffscreenD2DContext(context, dc, false))
            context = pgpu::CDirect2DManager().CreateDirect2DDeviceContext(false);
        if (!context) return image;
    }
    auto dc = context->GetDeviceContext();
    if (!dc) return image;
    context->BeginDraw();
    CDIBPtr result;
    if (gfx::BitmapPtr source = context->GetD2DBitmapFromDIB(image, false, false, true)) {
        const gfx::SizeU size = source->GetPixelSize();
        const gfx::Matrix3x2F flip{1, 0, 0, -1, 0, static_cast<float>(size.height)};
        gfx::ImagePtr upright = gfx::MakeTransformedImage(source, flip, gfx::InterpolationMode::NearestNeighbor);
        const float opacity = static_cast<float>(layer.GetOpacity()) * 0.01f;
        gfx::EffectPtr effect = stack.Apply(context, upright, 1.0f, size, opacity);
        gfx::BitmapPtr out = effect ? context->GetBlankD2DBitmap(size, gfx::DxgiFormat::B8G8R8A8_UNorm,
                                                                 gfx::BITMAP_OPTIONS_TARGET, false)
                                    : nullptr;
        if (out) {
            gfx::BitmapPtr savedTarget = dc->GetTarget();
            const gfx::Matrix3x2F savedTransform = dc->GetTransform();
            dc->SetTarget(out);
            dc->Clear();
            dc->SetTransform(flip);
            dc->DrawImage(effect, nullptr, nullptr, gfx::InterpolationMode::NearestNeighbor);
            dc->SetTransform(savedTransform);
            dc->SetTarget(savedTarget);
            if (context->EndDraw() >= 0) result = context->GetDIBFromD2DBitmap(out, true);
            return result && result->GetWidth() == image->GetWidth() && result->GetHeight() == image->GetHeight()
                       ? To32(result)
                       : image;
        }
    }
    context->EndDraw();
    return image;
}

}  // namespace

void CEMMultiLayerManager::DropKeptComposite() const {
    Guard g(m_lock);
    ++m_changeCount;
    m_keptComposite = CDIBPtr();
    m_keptKey = CompositeKey{};
}

bool CEMMultiLayerManager::CompositeKey::Matches(const CompositeKey& o) const {
    if (width != o.width || height != o.height || changeCount != o.changeCount ||
        layerCacheGeneration != o.layerCacheGeneration || compositeCacheGeneration != o.compositeCacheGeneration ||
        layers.size() != o.layers.size())
        return false;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const Entry& a = layers[i];
        const Entry& b = o.layers[i];
        // The weak handle tells a live layer from a new one at a freed address.
        if (a.raw != b.raw || a.layer.lock().get() != a.raw || b.layer.lock().get() != b.raw ||
            a.revision != b.revision || a.effects != b.effects || a.settings != b.settings)
            return false;
    }
    return true;
}

CEMMultiLayerManager::CompositeKey CEMMultiLayerManager::MakeCompositeKey() const {
    Guard g(m_lock);
    CompositeKey key;
    const sys::SIZE size = GetDocumentSize();
    key.width = size.cx;
    key.height = size.cy;
    key.changeCount = m_changeCount.load();
    key.layerCacheGeneration = m_layerCache->GetGeneration();
    key.compositeCacheGeneration = m_compositeCache->GetGeneration();
    key.layers.reserve(m_layers.size());
    for (const auto& layer : m_layers) key.layers.push_back(MakeKeyEntry(layer));
    return key;
}

CEMMultiLayerManager::CompositeKey::Entry CEMMultiLayerManager::MakeKeyEntry(const CEMLayerPtr& layer) const {
    CompositeKey::Entry e;
    e.layer = layer;
    e.raw = layer.get();
    if (layer) {
        e.revision = layer->GetRevision();
        e.effects = std::as_const(*layer).EffectValues();
        // Settings objects are shared and can be changed in place: their
        // written form is compared rather than trusted to a revision.
        qel::CXMLNode holder("key");
        if (const auto& a = layer->GetAdjustmentSettings()) a->WriteXml(&holder);
        if (const auto& t = layer->GetTextSettings()) t->WriteXml(&holder);
        if (holder.ChildCount() > 0) qel::CXMLParser::WriteNode(e.settings, &holder);
    }
    return e;
}

bool CEMMultiLayerManager::PrefixMatches(sys::SIZE drawn, const RECT& region, int count,
                                         const std::vector<int>& levels) const {
    const RegionPrefix& p = m_regionPrefix;
    const sys::SIZE size = GetDocumentSize();
    if (!p.canvas || p.drawn.cx != drawn.cx || p.drawn.cy != drawn.cy || p.document.cx != size.cx ||
        p.document.cy != size.cy || p.region.left != region.left || p.region.top != region.top ||
        p.region.right != region.right || p.region.bottom != region.bottom ||
        static_cast<int>(p.layers.size()) != count || p.levels != levels)
        return false;
    for (int i = 0; i < count; ++i) {
        const CompositeKey::Entry now = MakeKeyEntry(m_layers[static_cast<std::size_t>(i)]);
        const CompositeKey::Entry& was = p.layers[static_cast<std::size_t>(i)];
        if (now.raw != was.raw || was.layer.lock().get() != was.raw || now.revision != was.revision ||
            now.effects != was.effects || now.settings != was.settings)
            return false;
    }
    return true;
}

bool CEMMultiLayerManager::IsCompositeCurrent() const {
    Guard g(m_lock);
    return m_keptComposite && MakeCompositeKey().Matches(m_keptKey);
}

CDIBPtr CEMMultiLayerManager::GetCurrentComposite() const {
    Guard g(m_lock);
    CompositeKey key = MakeCompositeKey();
    if (m_keptComposite && key.Matches(m_keptKey)) return m_keptComposite;
    CDIBPtr drawn = DrawComposite();
    m_keptComposite = drawn;
    m_keptKey = drawn ? std::move(key) : CompositeKey{};
    return drawn;
}

CDIBPtr CEMMultiLayerManager::RenderComposite() const {
    Guard g(m_lock);
    // The key is taken before drawing: a change made meanwhile leaves the
    // kept composite stale rather than wrongly current.
    CompositeKey key = MakeCompositeKey();
    CDIBPtr drawn = DrawComposite();
    m_keptComposite = drawn;
    m_keptKey = drawn ? std::move(key) : CompositeKey{};
    if (!drawn) return drawn;
    CDIBPtr own = GetDIBFactory()->CloneDIB(drawn);
    if (!own) {
        // No room for a second copy: hand over the drawn one and keep nothing.
        m_keptComposite = CDIBPtr();
        m_keptKey = CompositeKey{};
        return drawn;
    }
    return own;
}

CDIBPtr CEMMultiLayerManager::DrawComposite() const {
    ++m_compositeDraws;
    const sys::SIZE size = GetDocumentSize();
    return DrawCompositeAt(size, RECT{0, 0, size.cx, size.cy}, false);
}

CDIBPtr CEMMultiLayerManager::RenderCompositeRegion(sys::SIZE drawn, const RECT& region) const {
    return DrawCompositeAt(drawn, region, true);
}

namespace {

// Rows [top, top + h) and columns [left, left + w) (from the top) of an
// 8-bit bitmap, as a bitmap of their own.
CDIBPtr CropGrey(const CDIBPtr& grey, const RECT& r) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    CDIBPtr out = GetDIBFactory()->GetGrayDIB(w, h);
    if (!out) return {};
    const int H = grey->GetHeight();
    for (int row = 0; row < h; ++row)
        std::memcpy(out->GetScanLine(h - 1 - row), grey->GetScanLine(H - 1 - (r.top + row)) + r.left,
                    static_cast<std::size_t>(w));
    return out;
}

bool Translation(const LayerMatrix& m) { return m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1; }

}  // namespace

CDIBPtr CEMMultiLayerManager::DrawCompositeAt(sys::SIZE drawn, const RECT& regionIn, bool strict) const {
    Guard g(m_lock);
    auto factory = GetDIBFactory();
    const sys::SIZE size = GetDocumentSize();
    if (!factory || size.cx <= 0 || size.cy <= 0 || drawn.cx <= 0 || drawn.cy <= 0) return {};
    const RECT region{std::max<sys::LONG>(regionIn.left, 0), std::max<sys::LONG>(regionIn.top, 0),
                      std::min<sys::LONG>(regionIn.right, drawn.cx), std::min<sys::LONG>(regionIn.bottom, drawn.cy)};
    const int m_width = region.right - region.left, m_height = region.bottom - region.top;
    if (m_width <= 0 || m_height <= 0) return {};
    const bool scaled = drawn.cx != size.cx || drawn.cy != size.cy;
    const bool whole = !scaled && m_width == size.cx && m_height == size.cy;
    const float scale = static_cast<float>(drawn.cx) / static_cast<float>(size.cx);
    if (strict)
        for (int index = 0; index < static_cast<int>(m_layers.size()); ++index) {
            const auto& layer = m_layers[static_cast<std::size_t>(index)];
            if (!layer || !layer->IsVisible()) continue;
            // The view draws a clipping group apart and lays it down with its
            // base's opacity and blend mode (and a clipped layer over an
            // adjustment unclipped); this composite blends each clipped layer
            // onto the canvas.
            if (layer->IsClipped() && !layer->IsAdjustmentLayer()) return {};
            if (layer->GetMaskSwitch() && layer->GetMask() && layer->GetMaskFeathering() != 0) return {};
            if (layer->GetLinkedLayer() || !Translation(layer->GetTransform())) return {};
            if (scaled && (layer->IsTextLayer() || layer->IsOversize() ||
                           (!layer->IsAdjustmentLayer() && !std::as_const(*layer).EffectValues().empty() &&
                            LayerEffectsFromStyleValues(layer->EffectValues()).AnyActive())))
                return {};
        }
    // A view's composite may start from the canvas blended below the active
    // layer, when no clipped layer from there up reaches below it for its
    // base (a view's composite has none; the rule holds for any caller).
    const int count = static_cast<int>(m_layers.size());
    const int active = strict ? GetActiveLayerIndex() : -1;
    bool usePrefix = active > 0 && active < count;
    for (int i = std::max(active, 0); usePrefix && i < count; ++i) {
        int b = i;
        while (b >= 0 && m_layers[static_cast<std::size_t>(b)]->IsClipped() &&
               !m_layers[static_cast<std::size_t>(b)]->IsAdjustmentLayer())
            --b;
        if (b != i && b < active) usePrefix = false;
    }
    std::vector<int> levels;
    if (usePrefix && scaled)
        for (int i = 0; i < active; ++i) levels.push_back(HasAdjustmentAboveNeedingBase(i) ? 0 : 1);
    if (!usePrefix) m_regionPrefix = RegionPrefix{};
    const bool fromPrefix = usePrefix && PrefixMatches(drawn, region, active, levels);
    CDIBPtr canvas = factory->GetDIB(m_width, m_height, 32);
    if (!canvas) return {};
    // Cleared (or the prefix copied) on every thread: the first touch of its
    // pages is spread too.
    const CDIBPtr prefix = fromPrefix ? m_regionPrefix.canvas : CDIBPtr();
    par::ForRows(m_height, [&](long long r, par::BlockContext&) {
        std::uint8_t* row = canvas->GetScanLine(static_cast<int>(r));
        if (prefix) std::memcpy(row, prefix->GetScanLine(static_cast<int>(r)), static_cast<std::size_t>(canvas->GetStride()));
        else std::memset(row, 0, static_cast<std::size_t>(canvas->GetStride()));
    });
    // A layer's pixels (or mask) as drawn: the document's own, or the cached
    // copy at the drawn scale.
    auto placedSize = [&](const CDIBPtr& full) {
        return sys::SIZE{std::max(1, static_cast<int>(std::lround(full->GetWidth() * scale))),
                         std::max(1, static_cast<int>(std::lround(full->GetHeight() * scale)))};
    };
    // The nearest unclipped pixel layer below; its coverage is made when a
    // clipped layer first needs it.
    struct Base {
        CDIBPtr image, mask, coverage;
        int x = 0, y = 0;
    } base;
    // Made when the first layer with effects needs it.
    pgpu::Direct2DContextPtr effectContext;
    // Layers are blended a band of rows at a time through as many layers as
    // can go together: until an adjustment needs the canvas as it stands.
    BlendQueue blends(canvas);
    for (int index = fromPrefix ? active : 0; index < count; ++index) {
        if (usePrefix && !fromPrefix && index == active) {
            // Everything below the active layer is blended: kept for the
            // next view of the same part.
            blends.Flush();
            RegionPrefix kept;
            kept.canvas = factory->CloneDIB(canvas);
            if (kept.canvas) {
                kept.drawn = drawn;
                kept.document = size;
                kept.region = region;
                kept.levels = levels;
                for (int i = 0; i < active; ++i) kept.layers.push_back(MakeKeyEntry(m_layers[static_cast<std::size_t>(i)]));
            }
            m_regionPrefix = std::move(kept);
        }
        const auto& layer = m_layers[static_cast<std::size_t>(index)];
        if (!layer) continue;
        CDIBPtr mask = layer->GetMaskSwitch() ? layer->GetMask() : CDIBPtr();
        const bool clipped = layer->IsClipped() && !layer->IsAdjustmentLayer();
        if (!clipped && !layer->IsAdjustmentLayer()) base = Base{};
        if (!layer->IsVisible()) continue;
        if (layer->IsAdjustmentLayer()) {
            BlendParams p;
            p.mode = layer->GetBlendMode();
            p.opacity = layer->GetOpacity();
            p.alphaMode = 0;  // colours only: an adjustment never changes coverage
            // The mask lies over the document; a mask of another size is ignored.
            if (mask && (mask->GetWidth() != size.cx || mask->GetHeight() != size.cy)) mask = CDIBPtr();
            if (mask && scaled) mask = layer->GetScaledMask(drawn.cx, drawn.cy);
            mask = To8BitMask(mask);
            if (mask && !whole) mask = CropGrey(mask, region);
            // An adjustment that maps each colour value on its own goes with
            // the queued blends, band by band over the canvas as it stands;
            // any other needs the whole canvas blended first.
            auto map = std::make_shared<ColourMap>();
            if (layer->GetAdjustmentSettings()->GetColourMap(map.get())) {
                blends.AddMapped(std::move(map), mask, p);
                continue;
            }
            blends.Flush();
            CDIBPtr adjusted = factory->CloneDIB(canvas);
            const bool applied = adjusted && (scaled ? layer->GetAdjustmentSettings()->ApplyAtScale(adjusted, scale)
                                                     : layer->GetAdjustmentSettings()->Apply(adjusted));
            if (!applied) {
                if (strict) return {};
                continue;
            }
            blends.Add({}, adjusted, mask, p, true);
            continue;
        }
        CDIBPtr raw = layer->GetDisplayImage(size.cx, size.cy);
        if (!raw) continue;
        if (scaled) {
            const sys::SIZE placed = placedSize(raw);
            const int level = HasAdjustmentAboveNeedingBase(index) ? 0 : 1;
            raw = layer->GetScaledImage(placed.cx, placed.cy, level);
            if (mask) mask = layer->GetScaledMask(placed.cx, placed.cy);
            if (!raw) continue;
        }
        mask = To8BitMask(mask);
        // 24-bit pixels are blended as they are (opaque); effects need 32 bits.
        const bool asIs = raw->GetPixelFormat() == kDIB_BGR24 && std::as_const(*layer).EffectValues().empty();
        CDIBPtr image = asIs ? raw : To32(raw);
        if (!image) continue;
        image = WithLayerEffects(*layer, image, effectContext);
        if (mask && (mask->GetWidth() != image->GetWidth() || mask->GetHeight() != image->GetHeight())) mask = CDIBPtr();
        BlendParams p;
        p.mode = layer->GetBlendMode();
        p.opacity = layer->GetOpacity();
        p.alphaMode = 1;
        p.x = static_cast<std::int32_t>(std::lround(layer->GetTransform()[4] * scale)) - region.left;
        p.y = static_cast<std::int32_t>(std::lround(layer->GetTransform()[5] * scale)) - region.top;
        const bool own = image.Get() != raw.Get();
        if (!clipped) {
            // Kept for the layers clipped to this one.
            base = Base{image, mask, CDIBPtr(), p.x, p.y};
            blends.Add({}, image, mask, p, own);
        } else if (base.image) {
            // Only where the base layer covers the document.
            const bool made = !base.coverage;
            if (made) base.coverage = LayerCoverage(base.image, base.mask, base.x, base.y, m_width, m_height);
            if (base.coverage) blends.Add(base.coverage, image, mask, p, own || made);
        }
    }
    blends.Flush();
    return canvas;
}
