#include "common/pimage/layers/blend_image.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/layers/blend_pixel.h"
#include "common/pimage/layers/blend_rows.h"
#include "platform/par/par.h"

namespace {

struct Region {
    int left, bottom, right, top;  // memory rows bottom..top (exclusive), columns left..right
    bool Empty() const { return left >= right || bottom >= top; }
};

inline int MaskValue(const std::uint8_t* row, int col, bool wide) {
    return wide ? reinterpret_cast<const std::uint16_t*>(row)[col] : row[col];
}

inline int GetIndex(const std::uint8_t* row, int col, int bpp) {
    if (bpp == 1) return (row[col >> 3] >> (7 - (col & 7))) & 1;
    return (col & 1) ? (row[col >> 1] & 0x0F) : (row[col >> 1] >> 4);
}

inline void SetIndex(std::uint8_t* row, int col, int bpp, int v) {
    if (bpp == 1) {
        const int bit = 7 - (col & 7);
        row[col >> 3] = static_cast<std::uint8_t>((row[col >> 3] & ~(1 << bit)) | ((v & 1) << bit));
    } else if (col & 1) {
        row[col >> 1] = static_cast<std::uint8_t>((row[col >> 1] & 0xF0) | (v & 0x0F));
    } else {
        row[col >> 1] = static_cast<std::uint8_t>((row[col >> 1] & 0x0F) | ((v & 0x0F) << 4));
    }
}

// Runs body(memoryRow) over the region's rows split statically over threads.
// Block 0 reports every tenth row; a 0 answer stops all blocks. Returns false
// when cancelled.
template <class Body>
bool ForRegionRows(const Region& rg, ProgressProc progress, void* user, Body&& body) {
    const long long rows = rg.top - rg.bottom;
    std::atomic<bool> go{true};
    par::For(rows, 0, [&](par::BlockContext& ctx) {
        for (long long i = ctx.begin(); i < ctx.end(); ++i) {
            if (!go.load(std::memory_order_relaxed)) return;
            body(static_cast<int>(rg.bottom + i));
            if (ctx.IsFirst() && progress && user && i % 10 == 0) {
                if (progress(user, static_cast<unsigned>(i), static_cast<unsigned>(rows)) == 0)
                    go.store(false, std::memory_order_relaxed);
            }
        }
    });
    return go.load();
}

// A bitmap whose rows can be read: a header and pixel memory (whole or in
// strips). A bitmap left without pixels (a failed load) is refused; one of
// no area has nothing to read and is let through.
bool HasPixels(const CDIBPtr& dib) {
    return dib && dib->GetInfo() &&
           (dib->GetWidth() == 0 || dib->GetHeight() == 0 || dib->GetBits() || dib->IsStriped());
}

bool ValidInputs(const CDIBPtr& dst, const CDIBPtr& dstMask, const CDIBPtr& src, const CDIBPtr& srcMask) {
    if (!HasPixels(dst) || !HasPixels(src)) return false;
    if ((dstMask && !HasPixels(dstMask)) || (srcMask && !HasPixels(srcMask))) return false;
    if (dst->GetBitCount() != src->GetBitCount()) return false;
    // 16 bits per pixel are blended as grey values only; 5-5-5 colour is refused.
    if (dst->GetBitCount() == 16 && (!dst->Is16BitPerChannel() || !src->Is16BitPerChannel())) return false;
    for (const CDIBPtr* m : {&dstMask, &srcMask}) {
        if (!*m) continue;
        const int bpp = (*m)->GetBitCount();
        if (bpp != 8 && bpp != 16) return false;
        if ((*m)->Is16BitPerChannel() != dst->Is16BitPerChannel()) return false;
    }
    if (dstMask && srcMask && dstMask->GetBitCount() != srcMask->GetBitCount()) return false;
    if (dstMask && (dstMask->GetWidth() != dst->GetWidth() || dstMask->GetHeight() != dst->GetHeight()))
        return false;
    if (srcMask && (srcMask->GetWidth() != src->GetWidth() || srcMask->GetHeight() != src->GetHeight()))
        return false;
    return true;
}

// A blend of one source into one destination, worked out once: the
// region, the placement and the function that blends a row.
struct Blend {
    CDIBPtr dst, dstMask, src, srcMask;  // own handles for the duration
    Region rg{};
    long long x = 0;        // destination column of the source's left edge
    long long rowBase = 0;  // source memory row = destination memory row - rowBase
    int bpp = 0, bytesPP = 0, srcBytesPP = 0, maskBytes = 1;
    bool copy = false;   // plain copy of the rows
    bool quiet = false;  // no progress reports and no cancel
    bool dissolve = false;
    blend_rows::Row row;  // when not valid: pixel by pixel
    // What the pixel-by-pixel path needs.
    int mode = 0, op = 0, max = 0, alphaMode = 0;
    double f = 0.0;
    bool wide = false, maskWide = false;
    const std::int32_t* level = nullptr;
    const ColourMap* map = nullptr;  // the source is dst's own row through it

    void RunRow(int r) const;
    void PixelRow(int r) const;
};

// Whether two bitmaps share pixel memory.
bool SharePixels(const CDIBPtr& a, const CDIBPtr& b) {
    if (a->GetBufferKey() && a->GetBufferKey() == b->GetBufferKey()) return true;
    if (!a->GetBits() || !b->GetBits()) return false;
    const std::uint8_t* a0 = a->GetBits();
    const std::uint8_t* b0 = b->GetBits();
    return a0 < b0 + b->GetImageSize() && b0 < a0 + a->GetImageSize();
}

// False when the inputs are refused. `rgbInto32`: a 24-bit source may go
// into a 32-bit destination under "over" (read as opaque).
bool Prepare(Blend& b, const CDIBPtr& dst, const CDIBPtr& dstMask, const CDIBPtr& srcIn, const CDIBPtr& srcMask,
             const BlendParams& p, bool rgbInto32) {
    CDIBPtr src = srcIn;
    const bool rgbSource = rgbInto32 && dst && src && p.alphaMode == 1 && dst->GetBitCount() == 32 &&
                           src->GetPixelFormat() == kDIB_BGR24;
    if (rgbSource) {
        // Checked as the 32-bit source it stands for.
        if (!HasPixels(src) || !HasPixels(dst) || dst->GetPixelFormat() != kDIB_BGRA32) return false;
        if (!ValidInputs(dst, dstMask, dst, {})) return false;
        if (srcMask && (!HasPixels(srcMask) || srcMask->GetBitCount() != 8 || srcMask->GetWidth() != src->GetWidth() ||
                        srcMask->GetHeight() != src->GetHeight() || (dstMask && dstMask->GetBitCount() != 8)))
            return false;
    } else if (!ValidInputs(dst, dstMask, src, srcMask)) {
        return false;
    }
    const int bpp = dst->GetBitCount();
    b.bpp = bpp;
    b.wide = bpp == 64 || (bpp == 16 && dst->Is16BitPerChannel());
    b.max = b.wide ? 65535 : 255;
    const int opacity = std::clamp(p.opacity, 0, 100);
    b.op = opacity * b.max / 100;
    b.f = static_cast<double>(b.op) / b.max;
    b.mode = p.mode;
    if (b.mode < 0 || b.mode > 27) b.mode = kBlendNormal;  // no formula: Normal
    b.dissolve = b.mode == kBlendDissolve;
    b.alphaMode = p.alphaMode;

    const int H = dst->GetHeight();
    const int sw = src->GetWidth(), sh = src->GetHeight();
    // Placement in 64 bits: offsets come from documents and may sit anywhere
    // in the int range; the region is cut to the destination before narrowing.
    b.x = p.x;
    b.rowBase = static_cast<long long>(H) - p.y - sh;
    auto inside = [](long long v, int limit) { return static_cast<int>(std::clamp<long long>(v, 0, limit)); };
    b.rg = Region{inside(b.x, dst->GetWidth()), inside(b.rowBase, H), inside(b.x + sw, dst->GetWidth()),
                  inside(b.rowBase + sh, H)};
    if (p.clip) {
        b.rg.left = std::max<int>(b.rg.left, p.clip->left);
        b.rg.right = std::min<int>(b.rg.right, p.clip->right);
        b.rg.bottom = std::max(b.rg.bottom, inside(static_cast<long long>(H) - p.clip->bottom, H));
        b.rg.top = std::min(b.rg.top, inside(static_cast<long long>(H) - p.clip->top, H));
    }
    if (b.rg.Empty()) return true;

    // A source that shares the destination's memory is read from a copy, so
    // that no pixel is read after it was blended.
    if (!b.map && SharePixels(dst, src)) {
        auto factory = GetDIBFactory();
        src = factory ? factory->CloneDIB(src) : CDIBPtr();
        if (!src) return false;
    }
    b.dst = dst;
    b.dstMask = dstMask;
    b.src = src;
    b.srcMask = srcMask;
    b.bytesPP = bpp / 8;
    b.srcBytesPP = src->GetBitCount() / 8;
    b.maskWide = (dstMask ? dstMask->GetBitCount() : srcMask ? srcMask->GetBitCount() : 8) == 16;
    b.maskBytes = b.maskWide ? 2 : 1;
    b.level = bpp == 24 ? p.overlayLevel : nullptr;
    const bool whole = bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32 || bpp == 64;
    b.copy = whole && !rgbSource && !dstMask && !srcMask && b.op == b.max && b.mode == kBlendNormal && p.alphaMode != 1;
    b.quiet = b.copy || (whole && opacity == 100 && b.mode == kBlendNormal && !dstMask && srcMask);
    if (rgbSource && b.dissolve) return false;  // pixel by pixel needs 32-bit source pixels
    if (b.copy || b.dissolve || !whole) return true;
    blend_rows::RowSpec spec;
    spec.bpp = bpp;
    spec.srcBpp = src->GetBitCount();
    spec.mode = b.mode;
    spec.alphaMode = p.alphaMode;
    spec.opacity = opacity;
    spec.dstMask = static_cast<bool>(dstMask);
    spec.srcMask = static_cast<bool>(srcMask);
    spec.maskWide = b.maskWide;
    spec.level = b.level;
    b.row = blend_rows::Row::Choose(spec);
    return b.row.Valid() || !rgbSource;
}

void Blend::RunRow(int r) const {
    std::uint8_t* d = dst->GetScanLine(r);
    const std::uint8_t* s = src->GetScanLine(static_cast<int>(r - rowBase));
    const std::size_t left = static_cast<std::size_t>(rg.left);
    const std::size_t sourceLeft = static_cast<std::size_t>(rg.left - x);
    if (map) {
        // The destination's row as it stands, through the map (the source
        // is the destination itself, at no offset).
        thread_local std::vector<std::uint8_t> mapped;
        const std::size_t bytes = static_cast<std::size_t>(rg.right) * bytesPP;
        if (mapped.size() < bytes) mapped.resize(bytes);
        const ColourMap& m = *map;
        for (std::size_t i = left * bytesPP; i < bytes; i += static_cast<std::size_t>(bytesPP)) {
            mapped[i] = m[d[i]];
            mapped[i + 1] = m[d[i + 1]];
            mapped[i + 2] = m[d[i + 2]];
            if (bytesPP == 4) mapped[i + 3] = d[i + 3];
        }
        s = mapped.data();
    }
    if (copy) {
        std::memcpy(d + left * bytesPP, s + sourceLeft * bytesPP, static_cast<std::size_t>(rg.right - rg.left) * bytesPP);
    } else if (row.Valid()) {
        const std::uint8_t* dm = dstMask ? dstMask->GetScanLine(r) + left * maskBytes : nullptr;
        const std::uint8_t* sm = srcMask ? srcMask->GetScanLine(static_cast<int>(r - rowBase)) + sourceLeft * maskBytes : nullptr;
        row.Run(d + left * bytesPP, s + sourceLeft * srcBytesPP, dm, sm, rg.right - rg.left);
    } else {
        PixelRow(r);
    }
}

// Pixel by pixel: palette indices (1 and 4 bits) and Dissolve, whose draws
// follow the pixel order.
void Blend::PixelRow(int r) const {
    const bool greyWide = bpp == 16;
    std::uint8_t* d = dst->GetScanLine(r);
    const std::uint8_t* s = src->GetScanLine(static_cast<int>(r - rowBase));
    const std::uint8_t* dmRow = dstMask ? dstMask->GetScanLine(r) : nullptr;
    const std::uint8_t* smRow = srcMask ? srcMask->GetScanLine(static_cast<int>(r - rowBase)) : nullptr;
    for (int c = rg.left; c < rg.right; ++c) {
        const int sc = static_cast<int>(c - x);
        const int dm = dmRow ? MaskValue(dmRow, c, maskWide) : -1;
        const int sm = smRow ? MaskValue(smRow, sc, maskWide) : -1;
        if (bpp == 1 || bpp == 4) {
            if (op == 0 || dm == 0 || sm == 0) continue;
            SetIndex(d, c, bpp, GetIndex(s, sc, bpp));
            continue;
        }
        int k;
        if (dm >= 0 && sm >= 0) {
            if (bpp == 8) k = static_cast<int>(std::lround(static_cast<float>(sm) * static_cast<float>(dm) / 255.0f));
            else if (wide) k = static_cast<int>((static_cast<long long>(sm) * dm) >> 16);
            else k = (sm * dm) >> 8;
        } else if (dm >= 0) {
            k = dm;
        } else if (sm >= 0) {
            k = sm;
        } else {
            k = max;
        }
        switch (bpp) {
            case 8: {
                const int w = static_cast<int>(std::lround(static_cast<float>(k * f)));
                if (w == 0) break;
                BlendModeGray8(d + c, s[sc], w, mode, nullptr);
                break;
            }
            case 16: {
                if (!greyWide) break;
                const int w = static_cast<int>(std::lround(static_cast<float>(k * f)));
                if (w == 0) break;
                BlendModeGray16(reinterpret_cast<std::uint16_t*>(d) + c,
                                reinterpret_cast<const std::uint16_t*>(s)[sc], w, mode);
                break;
            }
            case 24: {
                if (k * op <= 254) break;
                BlendModeColor8(d + c * 3, s + sc * 3, k * op / 255, mode, 3, level);
                break;
            }
            case 32: {
                const int w = k * op / 255;
                if (w == 0) break;
                BlendMode8(d + c * 4, s + sc * 4, w, mode, 4, alphaMode, nullptr);
                break;
            }
            case 64: {
                const int w = static_cast<int>(static_cast<long long>(k) * op / 65535);
                if (w == 0) break;
                BlendMode16(reinterpret_cast<std::uint16_t*>(d) + c * 4,
                            reinterpret_cast<const std::uint16_t*>(s) + sc * 4, w, mode, 4, alphaMode);
                break;
            }
            default: break;
        }
    }
}

}  // namespace

int BlendImagesCore(const CDIBPtr& dst, const CDIBPtr& dstMask, const CDIBPtr& src, const CDIBPtr& srcMask,
                    const BlendParams& p, ProgressProc progress, void* user) {
    Blend b;
    if (!Prepare(b, dst, dstMask, src, srcMask, p, false)) return 0;
    if (b.dissolve) crt::srand(1);
    if (b.rg.Empty()) return 1;
    if (b.quiet) {
        ForRegionRows(b.rg, nullptr, nullptr, [&](int r) { b.RunRow(r); });
        return 1;
    }
    return ForRegionRows(b.rg, progress, user, [&](int r) { b.RunRow(r); }) ? 1 : 0;
}

namespace {

// A copy of a 24- or 32-bit bitmap with its colours through the map.
CDIBPtr MappedCopy(const CDIBPtr& image, const ColourMap& map) {
    auto factory = GetDIBFactory();
    CDIBPtr copy = factory ? factory->CloneDIB(image) : CDIBPtr();
    if (!copy) return {};
    const std::size_t step = copy->GetBitCount() / 8, row = static_cast<std::size_t>(copy->GetWidth()) * step;
    par::ForRows(copy->GetHeight(), [&](long long r, par::BlockContext&) {
        std::uint8_t* p = copy->GetScanLine(static_cast<int>(r));
        for (std::size_t i = 0; i < row; i += step)
            for (std::size_t c = 0; c < 3; ++c) p[i + c] = map[p[i + c]];
    });
    return copy;
}

}  // namespace

int BlendImageStack(const CDIBPtr& dst, const std::vector<BlendStackLayer>& layers) {
    int result = 1;
    std::vector<Blend> group;
    // The rows of the group, a band at a time; each band goes through every
    // blend of the group in order.
    auto blendGroup = [&] {
        if (group.empty()) return;
        int bottom = group[0].rg.bottom, top = group[0].rg.top;
        for (const Blend& b : group) {
            bottom = std::min(bottom, b.rg.bottom);
            top = std::max(top, b.rg.top);
        }
        constexpr long long kBandBytes = 256 * 1024;
        const long long band = std::max<long long>(1, kBandBytes / std::max<std::int64_t>(1, dst->GetStride()));
        par::For(top - bottom, band, [&](par::BlockContext& block) {
            const int first = bottom + static_cast<int>(block.begin()), end = bottom + static_cast<int>(block.end());
            for (const Blend& b : group)
                for (int r = std::max(first, b.rg.bottom), last = std::min(end, b.rg.top); r < last; ++r) b.RunRow(r);
        });
        group.clear();
    };
    for (const BlendStackLayer& layer : layers) {
        if (dst && layer.map) {
            const bool colours = dst->GetPixelFormat() == kDIB_BGR24 || dst->GetPixelFormat() == kDIB_BGRA32;
            Blend b;
            b.map = layer.map.get();
            if (colours && Prepare(b, dst, layer.dstMask, dst, layer.srcMask, layer.params, false) && !b.dissolve &&
                (b.rg.Empty() || b.copy || b.row.Valid())) {
                if (!b.rg.Empty()) group.push_back(std::move(b));
                continue;
            }
            // Anything the rows cannot take goes through a mapped copy of the
            // destination as it stands.
            blendGroup();
            const CDIBPtr source = colours ? MappedCopy(dst, *layer.map) : CDIBPtr();
            if (!source || BlendImage(dst, layer.dstMask, source, layer.srcMask, layer.params) != 1) result = 0;
            continue;
        }
        if (!dst || !layer.src) {
            result = 0;
            continue;
        }
        CDIBPtr src = layer.src;
        const bool rgbInto32 = src->GetPixelFormat() == kDIB_BGR24 && dst->GetPixelFormat() == kDIB_BGRA32 &&
                               layer.params.alphaMode == 1;
        if (src->GetPixelFormat() != dst->GetPixelFormat() && !rgbInto32) {
            src = ConvertDIBToFormat(src, dst->GetPixelFormat());
            if (!src) {
                result = 0;
                continue;
            }
        }
        Blend b;
        if (!Prepare(b, dst, layer.dstMask, src, layer.srcMask, layer.params, true)) {
            // A 24-bit source the rows cannot read goes through a 32-bit copy.
            if (!rgbInto32) {
                result = 0;
                continue;
            }
            blendGroup();
            if (BlendImage(dst, layer.dstMask, src, layer.srcMask, layer.params) != 1) result = 0;
            continue;
        }
        if (b.dissolve) {
            // Its draws follow the pixel order of a blend of its own.
            blendGroup();
            if (BlendImagesCore(dst, layer.dstMask, src, layer.srcMask, layer.params) != 1) result = 0;
            continue;
        }
        if (!b.rg.Empty()) group.push_back(std::move(b));
    }
    blendGroup();
    return result;
}

void BlendQueue::AddMapped(std::shared_ptr<const ColourMap> map, const CDIBPtr& srcMask, const BlendParams& params) {
    Queue(BlendStackLayer{{}, srcMask, {}, params, std::move(map)});
}

void BlendQueue::Add(const CDIBPtr& dstMask, const CDIBPtr& src, const CDIBPtr& srcMask, const BlendParams& params,
                     bool own) {
    if (own && holdsOwn_) Flush();
    Queue(BlendStackLayer{src, srcMask, dstMask, params, {}});
    holdsOwn_ = holdsOwn_ || own;
}

void BlendQueue::Queue(BlendStackLayer layer) {
    Entry e;
    e.layer = std::move(layer);
    if (e.layer.params.clip) {
        e.clip = *e.layer.params.clip;
        e.hasClip = true;
    }
    entries_.push_back(std::move(e));
}

int BlendQueue::Flush() {
    if (!entries_.empty()) {
        std::vector<BlendStackLayer> layers;
        layers.reserve(entries_.size());
        for (Entry& e : entries_) {
            layers.push_back(e.layer);
            layers.back().params.clip = e.hasClip ? &e.clip : nullptr;
        }
        if (BlendImageStack(dst_, layers) != 1) result_ = 0;
        entries_.clear();
        holdsOwn_ = false;
    }
    const int result = result_;
    result_ = 1;
    return result;
}

int BlendImage(const CDIBPtr& dst, const CDIBPtr& dstMask, const CDIBPtr& src, const CDIBPtr& srcMask,
               const BlendParams& params, ProgressProc progress, void* user) {
    if (!dst || !src) return 0;
    CDIBPtr source = src;
    if (src->GetPixelFormat() != dst->GetPixelFormat()) {
        source = ConvertDIBToFormat(src, dst->GetPixelFormat(), progress, user);
        if (!source) return 0;
    }
    return BlendImagesCore(dst, dstMask, source, srcMask, params, nullptr, nullptr);
}

namespace {

// A 16-bit grey copy of an 8-bit mask, each value times 256. Empty on cancel.
CDIBPtr WidenMask(const CDIBPtr& mask, ProgressProc progress, void* user) {
    auto factory = GetDIBFactory();
    if (!factory) return {};
    CDIBPtr wide = factory->GetDIB(mask->GetWidth(), mask->GetHeight(), 16, 0, nullptr, nullptr, true);
    if (!wide) return {};
    const int h = mask->GetHeight(), w = mask->GetWidth();
    for (int r = 0; r < h; ++r) {
        const std::uint8_t* in = mask->GetScanLine(r);
        auto* out = reinterpret_cast<std::uint16_t*>(wide->GetScanLine(r));
        for (int c = 0; c < w; ++c) out[c] = static_cast<std::uint16_t>(in[c] * 256);
        if (progress && progress(user, static_cast<unsigned>(r + 1), static_cast<unsigned>(h)) == 0) return {};
    }
    return wide;
}

}  // namespace

CDIBPtr CompositeImages(const CDIBPtr& dst, const CDIBPtr& dstMask, const CDIBPtr& src, const CDIBPtr& srcMask,
                        const BlendParams& params, ProgressProc progress, void* user) {
    if (!dst || !src) return {};
    auto factory = GetDIBFactory();
    if (!factory) return {};
    CDIBPtr clone = factory->CloneDIB(dst);
    if (!clone) return {};
    CDIBPtr source = src;
    if (src->GetPixelFormat() != clone->GetPixelFormat()) {
        source = ConvertDIBToFormat(src, clone->GetPixelFormat());
        if (!source) return {};
    }
    CDIBPtr sm = srcMask, dm = dstMask;
    if (sm && source->Is16BitPerChannel() && sm->GetBitCount() == 8) {
        sm = WidenMask(sm, progress, user);
        if (!sm) return {};
    }
    if (dm && clone->Is16BitPerChannel() && dm->GetBitCount() == 8) {
        dm = WidenMask(dm, progress, user);
        if (!dm) return {};
    }
    if (BlendImagesCore(clone, dm, source, sm, params, progress, user) != 1) return {};
    return clone;
}
