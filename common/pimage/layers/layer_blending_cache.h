// CEMLayerBlendingCache: one kept composite of the document with what it
// takes to reuse it (the drawing context it was made on, the rectangle and
// size it covers, the topmost layer it contains) and, optionally, a preview
// bitmap whose smaller side is 300 pixels.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"

class CEMLayerBlendingCache {
public:
    CEMLayerBlendingCache() { Clear(); }
    CEMLayerBlendingCache(const CEMLayerBlendingCache&) = delete;
    CEMLayerBlendingCache& operator=(const CEMLayerBlendingCache&) = delete;

    // Empties the cache and raises its generation.
    void Clear();
    // Raised by every Clear (also the ones InvalidateFrom makes): a count of
    // the invalidations made by the document or by callers that changed
    // layers themselves.
    std::uint64_t GetGeneration() const { return m_generation.load(); }
    // The composite when context (the same object), rectangle and size all
    // match the stored ones; empty otherwise.
    gfx::BitmapPtr Get(const pgpu::Direct2DContextPtr& context, const RECT& rect, gfx::SizeU size) const;
    std::int32_t GetLayerIndex() const { return m_layerIndex.load(std::memory_order_relaxed); }
    CDIBPtr GetPreview() const;
    // Kinds 0 (pixels, masks, list) and 1 (properties) clear the cache when
    // it contains the layer at index; other kinds leave it.
    void InvalidateFrom(int kind, int index);
    // Replaces the contents; with withPreview, the preview is drawn on the
    // context (which must be drawing) and read back.
    void Store(gfx::BitmapPtr composite, const pgpu::Direct2DContextPtr& context, int layerIndex, const RECT& rect,
               gfx::SizeU size, bool withPreview);

private:
    mutable std::mutex m_lock;
    gfx::BitmapPtr m_composite;
    pgpu::Direct2DContextPtr m_context;
    CDIBPtr m_preview;
    // Read without the lock (GetLayerIndex, the test in InvalidateFrom).
    std::atomic<std::int32_t> m_layerIndex{-1};
    std::atomic<std::uint64_t> m_generation{0};
    gfx::SizeU m_size{0, 0};
    RECT m_rect{0, 0, 0, 0};
};
