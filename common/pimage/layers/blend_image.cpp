#include "common/pimage/layers/blend_image.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/layers/blend_pixel.h"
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

}  // namespace

int BlendImagesCore(const CDIBPtr& dstIn, const CDIBPtr& dstMaskIn, const CDIBPtr& srcIn,
                    const CDIBPtr& srcMaskIn, const BlendParams& p, ProgressProc progress, void* user) {
    // Own handles for the duration of the call.
    const CDIBPtr dst = dstIn, dstMask = dstMaskIn, src = srcIn, srcMask = srcMaskIn;
    if (!ValidInputs(dst, dstMask, src, srcMask)) return 0;

    const int bpp = dst->GetBitCount();
    const bool wide = bpp == 64 || (bpp == 16 && dst->Is16BitPerChannel());
    const int max = wide ? 65535 : 255;
    const int opacity = std::clamp(p.opacity, 0, 100);
    const int op = opacity * max / 100;
    const double f = static_cast<double>(op) / max;
    int mode = p.mode;
    if (mode < 0 || mode > 27) mode = kBlendNormal;  // no formula: Normal
    if (mode == kBlendDissolve) crt::srand(1);

    const int H = dst->GetHeight();
    const int sw = src->GetWidth(), sh = src->GetHeight();
    // Placement in 64 bits: offsets come from documents and may sit anywhere
    // in the int range; the region is cut to the destination before narrowing.
    const long long x = p.x;
    const long long rowBase = static_cast<long long>(H) - p.y - sh;  // source memory row = r - rowBase
    auto inside = [](long long v, int limit) { return static_cast<int>(std::clamp<long long>(v, 0, limit)); };
    Region rg{inside(x, dst->GetWidth()), inside(rowBase, H), inside(x + sw, dst->GetWidth()),
              inside(rowBase + sh, H)};
    if (p.clip) {
        rg.left = std::max<int>(rg.left, p.clip->left);
        rg.right = std::min<int>(rg.right, p.clip->right);
        rg.bottom = std::max(rg.bottom, inside(static_cast<long long>(H) - p.clip->bottom, H));
        rg.top = std::min(rg.top, inside(static_cast<long long>(H) - p.clip->top, H));
    }
    if (rg.Empty()) return 1;
    const int bytesPP = bpp / 8;

    // Fast path: plain copy.
    if (!dstMask && !srcMask && op == max && mode == kBlendNormal && p.alphaMode != 1 &&
        (bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32 || bpp == 64)) {
        const std::size_t bytes = static_cast<std::size_t>(rg.right - rg.left) * bytesPP;
        return ForRegionRows(rg, nullptr, nullptr, [&](int r) {
                   std::memcpy(dst->GetScanLine(r) + static_cast<std::size_t>(rg.left) * bytesPP,
                               src->GetScanLine(static_cast<int>(r - rowBase)) + static_cast<std::size_t>(rg.left - x) * bytesPP,
                               bytes);
               })
                   ? 1
                   : 0;
    }

    const bool maskWide = (dstMask ? dstMask->GetBitCount() : srcMask ? srcMask->GetBitCount() : 8) == 16;

    // Fast path: Normal through the source's own mask.
    if (opacity == 100 && mode == kBlendNormal && !dstMask && srcMask &&
        (bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32 || bpp == 64)) {
        const int am = p.alphaMode;
        ForRegionRows(rg, nullptr, nullptr, [&](int r) {
            std::uint8_t* d = dst->GetScanLine(r);
            const std::uint8_t* s = src->GetScanLine(static_cast<int>(r - rowBase));
            const std::uint8_t* sm = srcMask->GetScanLine(static_cast<int>(r - rowBase));
            for (int c = rg.left; c < rg.right; ++c) {
                const int sc = static_cast<int>(c - x);
                const int m = MaskValue(sm, sc, maskWide);
                if (m == 0) continue;
                switch (bpp) {
                    case 24: BlendNormal8(d + c * 3, s + sc * 3, m, 3, 0); break;
                    case 32: BlendNormal8(d + c * 4, s + sc * 4, m, 4, am); break;
                    case 8: {
                        const int dv = d[c];
                        d[c] = static_cast<std::uint8_t>(
                            dv + std::lround(static_cast<float>(s[sc] - dv) * static_cast<float>(m) * (1.0f / 255.0f)));
                        break;
                    }
                    case 16: {
                        auto* dd = reinterpret_cast<std::uint16_t*>(d);
                        const auto* ss = reinterpret_cast<const std::uint16_t*>(s);
                        dd[c] = static_cast<std::uint16_t>(dd[c] + (((ss[sc] - dd[c]) * static_cast<long long>(m)) >> 16));
                        break;
                    }
                    case 64: {
                        auto* dd = reinterpret_cast<std::uint16_t*>(d) + c * 4;
                        const auto* ss = reinterpret_cast<const std::uint16_t*>(s) + sc * 4;
                        if (am != 0) {
                            BlendNormal16(dd, ss, m, 4, am);
                        } else if (m >= 65535) {
                            for (int i = 0; i < 3; ++i) dd[i] = ss[i];
                        } else {
                            for (int i = 0; i < 3; ++i)
                                dd[i] = static_cast<std::uint16_t>(dd[i] + ((static_cast<long long>(m) * (ss[i] - dd[i])) >> 16));
                        }
                        break;
                    }
                }
            }
        });
        return 1;
    }

    // General path.
    const int am = p.alphaMode;
    const bool greyWide = bpp == 16;
    const bool opaqueOver32 = bpp == 32 && am == 1 && mode == kBlendNormal && !dstMask && !srcMask && op == 255;
    const bool finished = ForRegionRows(rg, progress, user, [&](int r) {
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
                    const int w = k * op / 255;
                    if (mode == kBlendNormal) BlendNormal8(d + c * 3, s + sc * 3, w, 3, 0);
                    else BlendModeColor8(d + c * 3, s + sc * 3, w, mode, 3, p.overlayLevel);
                    break;
                }
                case 32: {
                    std::uint8_t* dp = d + c * 4;
                    const std::uint8_t* sp = s + sc * 4;
                    if (opaqueOver32) {
                        if (dp[3] == 255) {
                            const float a = sp[3] / 255.0f;
                            for (int i = 0; i < 3; ++i)
                                dp[i] = static_cast<std::uint8_t>(std::min(sp[i] * a + dp[i] * (1.0f - a), 255.0f));
                        } else {
                            BlendNormal8(dp, sp, 255, 4, 1);
                        }
                        break;
                    }
                    const int w = k * op / 255;
                    if (w == 0) break;
                    if (mode == kBlendNormal) BlendNormal8(dp, sp, w, 4, am);
                    else BlendMode8(dp, sp, w, mode, 4, am, nullptr);
                    break;
                }
                case 64: {
                    const int w = static_cast<int>(static_cast<long long>(k) * op / 65535);
                    if (w == 0) break;
                    auto* dp = reinterpret_cast<std::uint16_t*>(d) + c * 4;
                    const auto* sp = reinterpret_cast<const std::uint16_t*>(s) + sc * 4;
                    if (mode == kBlendNormal) BlendNormal16(dp, sp, w, 4, am);
                    else BlendMode16(dp, sp, w, mode, 4, am);
                    break;
                }
                default: break;
            }
        }
    });
    return finished ? 1 : 0;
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
