#include "common/pimage/bitmap/dib_alpha.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_bytes.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "platform/par/par.h"

namespace {

using dib_bytes::Load16;
using dib_bytes::SameSize;
using dib_bytes::Store16;

constexpr float kByteScale = 0.003921569f;  // 1 / 255

bool AlphaFormat(const CDIBPtr& dib) {
    return !dib.IsEmpty() && dib->HasAlpha() &&
           (dib->GetPixelFormat() == kDIB_BGRA32 || dib->GetPixelFormat() == kDIB_RGBA64);
}

// An 8-bit mask of the bitmap's size, or empty.
CDIBPtr NewMask(const CDIBPtr& like) {
    auto factory = GetDIBFactory();
    return factory ? factory->GetGrayDIB(like->GetWidth(), like->GetHeight()) : CDIBPtr();
}

// The rows both bitmaps have.
int CommonRows(const CDIBPtr& a, const CDIBPtr& b) { return std::min(a->GetHeight(), b->GetHeight()); }

}  // namespace

bool FillDIB(const CDIBPtr& dib, sys::COLORREF colour, unsigned alpha) {
    if (dib.IsEmpty()) return false;
    const int bpp = dib->GetBitCount(), w = dib->GetWidth(), h = dib->GetHeight();
    const std::uint8_t r = sys::GetRValue(colour), g = sys::GetGValue(colour), b = sys::GetBValue(colour);
    if (bpp == 64) {
        const std::uint16_t px[4] = {static_cast<std::uint16_t>(r * 257.0), static_cast<std::uint16_t>(g * 257.0),
                                     static_cast<std::uint16_t>(b * 257.0), static_cast<std::uint16_t>(alpha)};
        par::ForRows(h, [&](long long y, par::BlockContext&) {
            std::uint8_t* p = dib->GetScanLine(static_cast<int>(y));
            for (int x = 0; x < w; ++x) std::memcpy(p + 8 * x, px, 8);
        });
        return true;
    }
    if (dib->IsStriped() || !dib->GetBits() || h == 0) return false;
    std::uint8_t* row0 = dib->GetScanLine(0);
    const std::size_t stride = static_cast<std::size_t>(dib->GetStride());
    switch (bpp) {
        case 8: std::memset(row0, r, stride); break;
        case 16:
            for (std::size_t i = 0; i + 1 < stride; i += 2) Store16(row0 + i, static_cast<std::uint16_t>(r * 257));
            break;
        case 24:
            for (int x = 0; x < w; ++x) {
                row0[3 * x] = b;
                row0[3 * x + 1] = g;
                row0[3 * x + 2] = r;
            }
            break;
        case 32:
            for (int x = 0; x < w; ++x) {
                row0[4 * x] = b;
                row0[4 * x + 1] = g;
                row0[4 * x + 2] = r;
                row0[4 * x + 3] = static_cast<std::uint8_t>(alpha >> 8);
            }
            break;
        default: return false;
    }
    for (int y = 1; y < h; ++y) std::memcpy(dib->GetScanLine(y), row0, stride);
    return true;
}

bool IsDIBFullyOpaque(CDIBPtr dib) {
    if (!AlphaFormat(dib)) return false;
    const bool deep = dib->GetBitCount() == 64;
    const int w = dib->GetWidth();
    std::atomic<bool> opaque{true};
    par::For(dib->GetHeight(), 0, [&](par::BlockContext& block) {
        for (long long y = block.begin(); y < block.end() && opaque.load(std::memory_order_relaxed); ++y) {
            const std::uint8_t* p = dib->GetScanLine(static_cast<int>(y));
            for (int x = 0; x < w; ++x)
                if (deep ? Load16(p + 8 * x + 6) != 0xFFFF : p[4 * x + 3] != 255) {
                    opaque = false;
                    break;
                }
        }
    });
    return opaque;
}

bool IsDIBFullyTransparent(CDIBPtr dib) {
    if (!AlphaFormat(dib)) return false;
    const bool deep = dib->GetBitCount() == 64;
    for (int y = 0; y < dib->GetHeight(); ++y) {
        const std::uint8_t* p = dib->GetScanLine(y);
        for (int x = 0; x < dib->GetWidth(); ++x)
            if (deep ? Load16(p + 8 * x + 6) != 0 : p[4 * x + 3] != 0) return false;
    }
    return true;
}

CDIBPtr ExtractAlphaDIB(CDIBPtr dib) {
    if (!AlphaFormat(dib)) return {};
    auto factory = GetDIBFactory();
    if (!factory) return {};
    const bool deep = dib->GetBitCount() == 64;
    const int w = dib->GetWidth();
    CDIBPtr out = deep ? factory->GetDIB(w, dib->GetHeight(), 16, 0, nullptr, nullptr, true)
                       : factory->GetGrayDIB(w, dib->GetHeight());
    if (out.IsEmpty()) return {};
    par::ForRows(dib->GetHeight(), [&](long long y, par::BlockContext&) {
        const std::uint8_t* s = dib->GetScanLine(static_cast<int>(y));
        std::uint8_t* d = out->GetScanLine(static_cast<int>(y));
        for (int x = 0; x < w; ++x) {
            if (deep)
                Store16(d + 2 * x, Load16(s + 8 * x + 6));
            else
                d[x] = s[4 * x + 3];
        }
    });
    return out;
}

bool CopyAlphaChannel(CDIBPtr source, CDIBPtr destination) {
    if (!SameSize(source, destination) || !AlphaFormat(source) ||
        source->GetPixelFormat() != destination->GetPixelFormat())
        return false;
    const bool deep = source->GetBitCount() == 64;
    const int w = source->GetWidth();
    par::ForRows(source->GetHeight(), [&](long long y, par::BlockContext&) {
        const std::uint8_t* s = source->GetScanLine(static_cast<int>(y));
        std::uint8_t* d = destination->GetScanLine(static_cast<int>(y));
        for (int x = 0; x < w; ++x) {
            if (deep)
                std::memcpy(d + 8 * x + 6, s + 8 * x + 6, 2);
            else
                d[4 * x + 3] = s[4 * x + 3];
        }
    });
    return true;
}

CDIBPtr ApplyMaskToAlpha(const CDIBPtr& dib, CDIBPtr mask) {
    if (!SameSize(dib, mask)) return {};
    const DIBPixelFormat f = dib->GetPixelFormat();
    if (f != kDIB_BGRA32 && f != kDIB_RGBA64 && f != kDIB_Gray8 && f != kDIB_Gray16) return {};
    auto factory = GetDIBFactory();
    if (!factory) return {};
    CDIBPtr out = factory->CloneDIB(dib);
    if (out.IsEmpty()) return {};
    const int w = dib->GetWidth();
    par::ForRows(dib->GetHeight(), [&](long long y, par::BlockContext&) {
        const std::uint8_t* m = mask->GetScanLine(static_cast<int>(y));
        std::uint8_t* p = out->GetScanLine(static_cast<int>(y));
        for (int x = 0; x < w; ++x) {
            const float k = static_cast<float>(m[x]) * kByteScale;
            switch (f) {
                case kDIB_BGRA32: p[4 * x + 3] = static_cast<std::uint8_t>(k * p[4 * x + 3]); break;
                case kDIB_RGBA64: Store16(p + 8 * x + 6, static_cast<std::uint16_t>(k * Load16(p + 8 * x + 6))); break;
                case kDIB_Gray8: p[x] = static_cast<std::uint8_t>(k * p[x]); break;
                default: Store16(p + 2 * x, static_cast<std::uint16_t>(Load16(p + 2 * x) * k)); break;
            }
        }
    });
    return out;
}

CDIBPtr MakeBinaryMask(CDIBPtr dib) {
    if (dib.IsEmpty()) return {};
    if (dib->GetPixelFormat() == kDIB_Gray8) return dib;
    CDIBPtr out = NewMask(dib);
    if (out.IsEmpty()) return {};
    const bool bgra = dib->GetPixelFormat() == kDIB_BGRA32;
    const int w = dib->GetWidth();
    par::ForRows(dib->GetHeight(), [&](long long y, par::BlockContext&) {
        const std::uint8_t* s = dib->GetScanLine(static_cast<int>(y));
        std::uint8_t* d = out->GetScanLine(static_cast<int>(y));
        for (int x = 0; x < w; ++x) d[x] = bgra && s[4 * x + 2] ? 255 : 0;
    });
    return out;
}

CDIBPtr MultiplyMasks(CDIBPtr a, CDIBPtr b) {
    if (!SameSize(a, b)) return {};
    if (a->GetPixelFormat() != kDIB_Gray8) a = ConvertDIBToFormat(a, kDIB_Gray8);
    if (b->GetPixelFormat() != kDIB_Gray8) b = ConvertDIBToFormat(b, kDIB_Gray8);
    if (a.IsEmpty() || b.IsEmpty()) return {};
    CDIBPtr out = NewMask(a);
    if (out.IsEmpty()) return {};
    const int w = a->GetWidth();
    par::ForRows(a->GetHeight(), [&](long long y, par::BlockContext&) {
        const std::uint8_t* pa = a->GetScanLine(static_cast<int>(y));
        const std::uint8_t* pb = b->GetScanLine(static_cast<int>(y));
        std::uint8_t* d = out->GetScanLine(static_cast<int>(y));
        for (int x = 0; x < w; ++x)
            d[x] = (pa[x] && pb[x]) ? static_cast<std::uint8_t>(pb[x] * kByteScale * pa[x]) : 0;
    });
    return out;
}

bool CombineMasksMax(CDIBPtr destination, CDIBPtr source) {
    if (!SameSize(destination, source) || destination->GetBitCount() != 8 || source->GetBitCount() != 8) return false;
    const int w = destination->GetWidth();
    par::ForRows(destination->GetHeight(), [&](long long y, par::BlockContext&) {
        const std::uint8_t* s = source->GetScanLine(static_cast<int>(y));
        std::uint8_t* d = destination->GetScanLine(static_cast<int>(y));
        for (int x = 0; x < w; ++x) d[x] = std::max(d[x], s[x]);
    });
    return true;
}

void CopyMaskedPixels(const CDIBPtr& destination, const CDIBPtr& source, const CDIBPtr& mask) {
    if (destination.IsEmpty() || source.IsEmpty() || mask.IsEmpty()) return;
    const int db = destination->GetBitCount(), sb = source->GetBitCount();
    if ((db != 8 && db != 16) || (sb != 8 && sb != 16)) return;
    const int w = std::min({destination->GetWidth(), source->GetWidth(), mask->GetWidth()});
    const int h = std::min({destination->GetHeight(), source->GetHeight(), mask->GetHeight()});
    par::ForRows(h, [&](long long y, par::BlockContext&) {
        const std::uint8_t* s = source->GetScanLine(static_cast<int>(y));
        const std::uint8_t* m = mask->GetScanLine(static_cast<int>(y));
        std::uint8_t* d = destination->GetScanLine(static_cast<int>(y));
        for (int x = 0; x < w; ++x) {
            if (!m[x]) continue;
            if (db == 8)
                d[x] = sb == 8 ? s[x] : s[2 * x + 1];
            else
                Store16(d + 2 * x, sb == 8 ? static_cast<std::uint16_t>(s[x] << 8) : Load16(s + 2 * x));
        }
    });
}

bool CopyDIBPixels(CDIBPtr source, CDIBPtr destination) {
    if (source.IsEmpty() || destination.IsEmpty() || source->GetPixelFormat() != destination->GetPixelFormat())
        return false;
    const std::size_t bytes = static_cast<std::size_t>(std::min(source->GetStride(), destination->GetStride()));
    par::ForRows(CommonRows(source, destination), [&](long long y, par::BlockContext&) {
        std::memcpy(destination->GetScanLine(static_cast<int>(y)), source->GetScanLine(static_cast<int>(y)), bytes);
    });
    return true;
}

bool CompareDIBs(CDIBPtr a, CDIBPtr b) {
    if (!SameSize(a, b)) return false;
    const std::size_t bytes = static_cast<std::size_t>(a->GetWidth()) * a->GetBitCount() / 8;
    if (bytes != static_cast<std::size_t>(b->GetWidth()) * b->GetBitCount() / 8) return false;
    for (int y = 0; y < a->GetHeight(); ++y)
        if (std::memcmp(a->GetScanLine(y), b->GetScanLine(y), bytes) != 0) return false;
    return true;
}

namespace {

void CopyRect24(const CDIBPtr& from, const CDIBPtr& to, const RECT& rect, bool paste) {
    if (from.IsEmpty() || to.IsEmpty() || from->GetBitCount() != 24 || to->GetBitCount() != 24) return;
    for (int i = 0; i < rect.top - rect.bottom; ++i)
        for (int j = 0; j < rect.right - rect.left; ++j) {
            const int sr = paste ? i : rect.bottom + i, sc = paste ? j : rect.left + j;
            const int dr = paste ? rect.bottom + i : i, dc = paste ? rect.left + j : j;
            if (sr < 0 || sc < 0 || dr < 0 || dc < 0 || sr >= from->GetHeight() || sc >= from->GetWidth() ||
                dr >= to->GetHeight() || dc >= to->GetWidth())
                continue;
            std::memcpy(to->GetScanLine(dr) + 3 * dc, from->GetScanLine(sr) + 3 * sc, 3);
        }
}

}  // namespace

bool PasteDIB24(const CDIBPtr& source, const CDIBPtr& destination, const RECT& rect) {
    CopyRect24(source, destination, rect, true);
    return true;
}

void CopyRectFromDIB24(const CDIBPtr& source, const CDIBPtr& destination, const RECT& rect) {
    CopyRect24(source, destination, rect, false);
}

CDIBPtr CreateCheckerTile(int size, sys::COLORREF a, sys::COLORREF b) {
    auto factory = GetDIBFactory();
    if (!factory || size <= 0) return {};
    CDIBPtr tile = factory->GetDIB(size, size, 24);
    if (tile.IsEmpty()) return {};
    const int half = size / 2;
    for (int r = 0; r < size; ++r) {
        std::uint8_t* p = tile->GetScanLine(r);
        for (int c = 0; c < size; ++c) {
            const sys::COLORREF k = ((r < half) == (c < half)) ? a : b;
            p[3 * c] = sys::GetBValue(k);
            p[3 * c + 1] = sys::GetGValue(k);
            p[3 * c + 2] = sys::GetRValue(k);
        }
    }
    return ConvertDIBToFormat(tile, kDIB_BGRA32);
}

void PasteImageAt(const CDIBPtr& destination, const CDIBPtr& source, int x, int y) {
    if (destination.IsEmpty() || source.IsEmpty()) return;
    CDIBPtr src = source;
    if (src->GetPixelFormat() != destination->GetPixelFormat() || src->GetBitCount() != destination->GetBitCount())
        src = ConvertDIBToFormat(source, destination->GetPixelFormat());
    if (src.IsEmpty() || src->GetBitCount() != destination->GetBitCount()) return;
    const int bpp = destination->GetBitCount();
    const int sw = src->GetWidth(), sh = src->GetHeight(), dw = destination->GetWidth(), dh = destination->GetHeight();
    const int x0 = std::max(0, -x), x1 = std::min(sw, dw - x);
    if (x1 <= x0) return;
    for (int r = std::max(0, -y); r < sh && y + r < dh; ++r) {
        const std::uint8_t* s = src->GetScanLine(sh - 1 - r);
        std::uint8_t* d = destination->GetScanLine(dh - 1 - (y + r));
        if (bpp >= 8) {
            const int n = bpp / 8;
            std::memcpy(d + static_cast<std::size_t>(x + x0) * n, s + static_cast<std::size_t>(x0) * n,
                        static_cast<std::size_t>(x1 - x0) * n);
            continue;
        }
        const int per = 8 / bpp, mask = (1 << bpp) - 1;
        for (int k = x0; k < x1; ++k) {
            const int t = x + k;
            const int shiftS = (per - 1 - k % per) * bpp, shiftD = (per - 1 - t % per) * bpp;
            const int v = (s[k / per] >> shiftS) & mask;
            d[t / per] = static_cast<std::uint8_t>((d[t / per] & ~(mask << shiftD)) | (v << shiftD));
        }
    }
}

bool EnsureRGBFormat(CDIBPtr& dib) {
    if (dib.IsEmpty()) return false;
    const DIBPixelFormat candidates[2] = {kDIB_RGBA64, kDIB_BGR24};
    const DIBPixelFormat target = FindBestPixelFormat(dib->GetPixelFormat(), candidates, 2);
    if (target != 0xFFFFFFFFu && target != dib->GetPixelFormat()) dib = ConvertDIBToFormat(dib, target);
    return !dib.IsEmpty();
}
