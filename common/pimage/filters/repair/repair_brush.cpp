#include "common/pimage/filters/repair/repair_brush.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/framework/crop.h"
#include "platform/par/par.h"

namespace {

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
bool SamePoints(const std::vector<sys::POINT>& a, const std::vector<sys::POINT>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    return true;
}
bool EmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Pixel (x, y top-down) of a 24- or 64-bit image.
inline std::uint8_t* PixelAt(const CDIB& img, int x, int yTop) {
    const int bytes = img.GetBitCount() / 8;
    return img.GetScanLine(img.GetHeight() - 1 - yTop) + static_cast<std::size_t>(x) * bytes;
}

inline int Brightness(const CDIB& img, const std::uint8_t* px) {
    if (img.GetBitCount() == 64) {
        const auto* p = reinterpret_cast<const std::uint16_t*>(px);
        return (p[0] + p[1] + p[2]) / 3;
    }
    return (px[0] + px[1] + px[2]) / 3;
}

// Row loop of the texture filters: block 0 reports (row, height); 0 stops.
template <class Fn>
bool RowLoop(int height, const CFilterParams& p, Fn&& fn) {
    return par::For(height, 0, [&](par::BlockContext& block) {
        for (long long y = block.begin(); y < block.end(); ++y) {
            if (!block.Continue()) return;
            fn(static_cast<int>(y));
            if (block.IsFirst() && p.ProgressCallback &&
                p.ProgressCallback(p.ProgressUserData, static_cast<int>(y), height) == 0)
                block.Cancel();
        }
    });
}

// Lays `patch` onto `dest` at (left, top) through the grey `mask` (the
// patch's size): weight m of full scale; a full weight copies the patch.
bool BlendThroughMask(const CDIBPtr& dest, const CDIBPtr& patch, const CDIBPtr& mask, int left, int top) {
    if (dest.IsEmpty() || patch.IsEmpty() || mask.IsEmpty()) return false;
    if (dest->GetBitCount() != patch->GetBitCount() || mask->GetWidth() != patch->GetWidth() ||
        mask->GetHeight() != patch->GetHeight())
        return false;
    const bool deep = dest->GetBitCount() == 64;
    const bool maskDeep = mask->GetBitCount() == 16;
    const int step = deep ? 4 : 3;
    for (int y = 0; y < patch->GetHeight(); ++y) {
        const int dy = top + y;
        if (dy < 0 || dy >= dest->GetHeight()) continue;
        const std::uint8_t* prow = patch->GetScanLine(patch->GetHeight() - 1 - y);
        const std::uint8_t* mrow = mask->GetScanLine(mask->GetHeight() - 1 - y);
        std::uint8_t* drow = dest->GetScanLine(dest->GetHeight() - 1 - dy);
        for (int x = 0; x < patch->GetWidth(); ++x) {
            const int dx = left + x;
            if (dx < 0 || dx >= dest->GetWidth()) continue;
            std::int64_t m = maskDeep ? reinterpret_cast<const std::uint16_t*>(mrow)[x] : mrow[x];
            const std::int64_t full = maskDeep ? 65535 : 255;
            for (int c = 0; c < 3; ++c) {
                const std::size_t si = static_cast<std::size_t>(x) * step + c, di = static_cast<std::size_t>(dx) * step + c;
                if (deep) {
                    const std::int64_t s = reinterpret_cast<const std::uint16_t*>(prow)[si];
                    auto& d = reinterpret_cast<std::uint16_t*>(drow)[di];
                    const std::int64_t w = maskDeep ? m : m * 257;  // weight of 65535
                    d = static_cast<std::uint16_t>(w >= 65535 ? s : d + ((w * (s - d)) >> 16));
                } else {
                    const std::int64_t s = prow[si];
                    std::uint8_t& d = drow[di];
                    const std::int64_t w = maskDeep ? m >> 8 : m;
                    d = static_cast<std::uint8_t>(w > 254 || (maskDeep && m >= full) ? s : d + ((w * (s - d)) >> 8));
                }
            }
        }
    }
    return true;
}

}  // namespace

bool CRepairBrushParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CRepairBrushParams*>(&other);
    return o && o->Feathering == Feathering && o->NibWidth == NibWidth && o->Mask == Mask &&
           SameRect(o->RepairRect, RepairRect) && o->SourceOffset.x == SourceOffset.x &&
           o->SourceOffset.y == SourceOffset.y && SamePoints(o->StrokePoints, StrokePoints);
}

bool COutsideInParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const COutsideInParams*>(&other);
    return o && o->NibWidth == NibWidth && o->FillMode == FillMode && SameRect(o->FillRect, FillRect) &&
           SamePoints(o->StrokePoints, StrokePoints);
}

bool CExtractTextureParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CExtractTextureParams*>(&other);
    return o && o->Level == Level;
}

bool CRepairParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CRepairParams*>(&other);
    return o && o->Flag == Flag && o->TextureImage == TextureImage && o->BaseImage == BaseImage;
}

int GetMaskedMeanBrightness(const CDIBPtr& image, const CDIBPtr& mask) {
    if (image.IsEmpty() || (image->GetBitCount() != 24 && image->GetBitCount() != 64)) return -1;
    const bool useMask = !mask.IsEmpty() && mask->GetWidth() == image->GetWidth() &&
                         mask->GetHeight() == image->GetHeight();
    const bool maskDeep = useMask && mask->GetBitCount() == 16;
    const int step = image->GetBitCount() / 8;
    long long sum = 0, count = 0;
    for (int y = 0; y < image->GetHeight(); ++y) {
        const std::uint8_t* row = image->GetScanLine(y);
        const std::uint8_t* mrow = useMask ? mask->GetScanLine(y) : nullptr;
        for (int x = 0; x < image->GetWidth(); ++x) {
            if (mrow && (maskDeep ? reinterpret_cast<const std::uint16_t*>(mrow)[x] : mrow[x]) == 0) continue;
            sum += Brightness(*image, row + static_cast<std::size_t>(x) * step);
            ++count;
        }
    }
    return count ? static_cast<int>(sum / count) : 0;
}

// ---- rectangles -----------------------------------------------------------------

bool CRepairBrush::ComputeRepairRects(const CRepairBrushParams& p, const CDIBPtr& image, RECT& D, RECT& T) {
    if (image.IsEmpty()) return false;
    const int W = image->GetWidth(), H = image->GetHeight();
    D = p.RepairRect;
    T = p.RepairRect;
    T.left += p.SourceOffset.x;
    T.right += p.SourceOffset.x;
    T.top += p.SourceOffset.y;
    T.bottom += p.SourceOffset.y;
    if (T.left < 0) {
        D.left += -T.left;
        T.left = 0;
    }
    if (T.top < 0) {
        D.top += -T.top;
        T.top = 0;
    }
    T.right = std::min(T.right, W);
    T.bottom = std::min(T.bottom, H);
    D.left = std::max(D.left, 0);
    D.top = std::max(D.top, 0);
    D.right = std::min(D.right, W);
    D.bottom = std::min(D.bottom, H);
    const int w = std::min(D.right - D.left, T.right - T.left);
    const int h = std::min(D.bottom - D.top, T.bottom - T.top);
    D.right = D.left + w;
    T.right = T.left + w;
    D.bottom = D.top + h;
    T.bottom = T.top + h;
    return D.left < D.right && D.top < D.bottom;
}

// ---- outside-in fill ---------------------------------------------------------------

namespace {

struct RayFill {
    const CDIB& src;
    const CDIB& out;
    RECT rect;  // output origin in source pixels
    int d;
    std::vector<double> s;
    int bytes;

    void Ray(int cx, int cy, double theta) const {
        const double c = std::cos(theta), sn = std::sin(theta);
        for (int i = 0; i < d; ++i) {
            const int ox = cx + static_cast<int>(i * c) - rect.left;
            const int oy = cy - static_cast<int>(i * sn) - rect.top;
            const int sx = cx + static_cast<int>(s[i] * c), sy = cy - static_cast<int>(s[i] * sn);
            if (ox < 0 || oy < 0 || ox >= out.GetWidth() || oy >= out.GetHeight()) return;
            if (sx < 0 || sy < 0 || sx >= src.GetWidth() || sy >= src.GetHeight()) return;
            std::memcpy(PixelAt(out, ox, oy), PixelAt(src, sx, sy), static_cast<std::size_t>(bytes));
        }
    }
};

double Direction(const sys::POINT& from, const sys::POINT& to) {
    return std::atan2(-static_cast<double>(to.y - from.y), static_cast<double>(to.x - from.x));
}

bool StrokeFill(const CDIB& src, const CDIB& out, const COutsideInParams& p) {
    if (src.GetBitCount() != 24 && src.GetBitCount() != 64) return false;
    const auto& pts = p.StrokePoints;
    if (pts.empty()) return true;  // nothing to fill from
    const double r = p.NibWidth * 0.5;
    if (r <= 0) return true;
    // Every ray reads its first source pixel at distance r from a stroke
    // point: a nib wider than the picture's diagonal (plus the stroke's
    // reach beyond it) reads nothing, so nothing is filled, and walking its
    // rays would only cost time and memory.
    double reach = std::hypot(static_cast<double>(src.GetWidth()), static_cast<double>(src.GetHeight()));
    for (const sys::POINT& q : pts)
        reach = std::max({reach, std::fabs(static_cast<double>(q.x)) + src.GetWidth(),
                          std::fabs(static_cast<double>(q.y)) + src.GetHeight()});
    if (r > 2.0 * reach + 2.0) return true;
    RayFill fill{src, out, EmptyRect(p.FillRect) ? RECT{0, 0, 0, 0} : p.FillRect, static_cast<int>(std::ceil(r)), {},
                 src.GetBitCount() == 64 ? 8 : 3};
    for (int i = 0; i < fill.d; ++i) fill.s.push_back(r + std::min(i * 0.125, 1.0));
    const double a = 0.9999999710297988 / r;
    auto centre = [](const sys::POINT& q) { return sys::POINT{q.x, q.y - 1}; };
    auto fan = [&](const sys::POINT& q, double base, double half) {
        const sys::POINT c = centre(q);
        for (double t = -half; t < half; t += a) fill.Ray(c.x, c.y, base + t);
    };
    const int n = static_cast<int>(pts.size());
    if (n < 3) {
        fan(pts[0], 0.0, 3.1415926499999998);
        return true;
    }
    fan(pts[0], Direction(pts[2], pts[0]), 1.74532925);
    fan(pts[n - 1], Direction(pts[n - 2], pts[n - 1]), 1.74532925);
    // The body in stroke order: a pixel met by several rays keeps the last.
    for (int v = 2; v <= n - 3; ++v) {
        const double theta = Direction(pts[v + 2], pts[v - 2]) - 1.5707963249999999;
        bool sameX = true, sameY = true;
        for (int k = v - 2; k <= v + 2; ++k) {
            sameX = sameX && pts[k].x == pts[v].x;
            sameY = sameY && pts[k].y == pts[v].y;
        }
        const double K = (sameX || sameY) ? 0.0174532925 : 0.2617993875;
        const sys::POINT c = centre(pts[v]);
        for (double t = -K; t < K; t += a) {
            fill.Ray(c.x, c.y, theta + t);
            fill.Ray(c.x, c.y, theta + t + M_PI);
        }
    }
    return true;
}

bool DiscFill(const CDIB& src, const CDIB& out, const CFilterParams& p) {
    if (src.GetBitCount() != 24) return false;
    const int W = std::min(src.GetWidth(), out.GetWidth()), H = std::min(src.GetHeight(), out.GetHeight());
    const int g = static_cast<int>(0.4 * std::sqrt(static_cast<double>(src.GetWidth()) * src.GetWidth() +
                                                   static_cast<double>(src.GetHeight()) * src.GetHeight()));
    const int cx = src.GetWidth() / 2, cy = src.GetHeight() / 2;
    auto dist = [&](int x, int y) {
        return static_cast<int>(std::sqrt(static_cast<double>(x - cx) * (x - cx) + static_cast<double>(y - cy) * (y - cy)));
    };
    long long sum[3] = {0, 0, 0}, count = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x)
            if (dist(x, y) > g) {
                const std::uint8_t* px = PixelAt(src, x, y);
                for (int c = 0; c < 3; ++c) sum[c] += px[c];
                ++count;
            }
        if (p.ProgressCallback && !p.ProgressCallback(p.ProgressUserData, y, H)) return false;
    }
    if (count == 0) return true;  // no outside pixel: the area stays as it is
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            std::uint8_t* o = PixelAt(out, x, y);
            if (dist(x, y) < g) {
                for (int c = 0; c < 3; ++c) o[c] = static_cast<std::uint8_t>(sum[c] / count);
            } else {
                std::memcpy(o, PixelAt(src, x, y), 3);
            }
        }
        if (p.ProgressCallback && !p.ProgressCallback(p.ProgressUserData, y, H)) return false;
    }
    return true;
}

}  // namespace

CDIBPtr COutsideIn::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<COutsideInParams*>(&baseParams);
    auto factory = GetDIBFactory();
    if (!p || source.IsEmpty() || !factory) return {};
    SetCurrentSource(source);
    CDIBPtr out = EmptyRect(p->FillRect) ? factory->CloneDIB(source) : CropDIB(source, p->FillRect);
    if (!out.IsEmpty()) {
        const bool ok = p->FillMode ? StrokeFill(*source, *out, *p) : DiscFill(*source, *out, *p);
        if (!ok) out.Release();
    }
    ReleaseSource();
    return out;
}

// ---- texture filters -----------------------------------------------------------------

CDIBPtr CExtractTexture::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CExtractTextureParams*>(&baseParams);
    if (!p || source.IsEmpty() || (source->GetBitCount() != 24 && source->GetBitCount() != 64)) return {};
    SetCurrentSource(source);
    CDIBPtr out = AllocateLike(source, source->GetWidth(), source->GetHeight());
    const bool deep = source->GetBitCount() == 64;
    const int M = deep ? 32768 : 128, X = deep ? 65535 : 255;
    const int w = source->GetWidth();
    if (!out.IsEmpty()) {
        const bool ok = RowLoop(source->GetHeight(), *p, [&](int y) {
            const std::uint8_t* s = source->GetScanLine(y);
            std::uint8_t* d = out->GetScanLine(y);
            for (int x = 0; x < w; ++x) {
                if (deep) {
                    const auto* sp = reinterpret_cast<const std::uint16_t*>(s) + 4 * x;
                    auto* dp = reinterpret_cast<std::uint16_t*>(d) + 4 * x;
                    const int v = std::clamp((sp[0] + sp[1] + sp[2]) / 3 + M - p->Level, 0, X);
                    dp[0] = dp[1] = dp[2] = static_cast<std::uint16_t>(v);
                } else {
                    const std::uint8_t* sp = s + 3 * x;
                    const int v = std::clamp((sp[0] + sp[1] + sp[2]) / 3 + M - p->Level, 0, X);
                    d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = static_cast<std::uint8_t>(v);
                }
            }
        });
        if (!ok) out.Release();
    }
    ReleaseSource();
    return out;
}

CDIBPtr CRepair::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CRepairParams*>(&baseParams);
    if (!p || source.IsEmpty() || p->TextureImage.IsEmpty() || p->BaseImage.IsEmpty()) return {};
    const int bpp = source->GetBitCount();
    if (bpp != 24 && bpp != 64) return {};
    const int w = source->GetWidth(), h = source->GetHeight();
    for (const CDIBPtr* img : {&p->TextureImage, &p->BaseImage})
        if ((*img)->GetWidth() != w || (*img)->GetHeight() != h || (*img)->GetBitCount() != bpp) return {};
    SetCurrentSource(source);
    CDIBPtr out = AllocateLike(source, w, h);
    const bool deep = bpp == 64;
    if (!out.IsEmpty()) {
        const bool ok = RowLoop(h, *p, [&](int y) {
            const std::uint8_t* t = p->TextureImage->GetScanLine(y);
            const std::uint8_t* b = p->BaseImage->GetScanLine(y);
            std::uint8_t* d = out->GetScanLine(y);
            for (int x = 0; x < w; ++x) {
                if (deep) {
                    const auto* tp = reinterpret_cast<const std::uint16_t*>(t) + 4 * x;
                    const auto* bp = reinterpret_cast<const std::uint16_t*>(b) + 4 * x;
                    auto* dp = reinterpret_cast<std::uint16_t*>(d) + 4 * x;
                    const int delta = tp[2] - 32768;
                    for (int c = 0; c < 3; ++c) dp[c] = static_cast<std::uint16_t>(std::clamp(bp[c] + delta, 0, 65535));
                } else {
                    const int delta = t[3 * x] - 128;
                    for (int c = 0; c < 3; ++c)
                        d[3 * x + c] = static_cast<std::uint8_t>(std::clamp(b[3 * x + c] + delta, 0, 255));
                }
            }
        });
        if (!ok) out.Release();
    }
    ReleaseSource();
    return out;
}

// ---- the brush -----------------------------------------------------------------------

CDIBPtr CRepairBrush::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CRepairBrushParams*>(&baseParams);
    auto factory = GetDIBFactory();
    if (!p || source.IsEmpty() || !factory) return {};
    const int bpp = source->GetBitCount();
    if (bpp != 24 && bpp != 64) return {};
    SetCurrentSource(source);
    auto fail = [&]() {
        ReleaseSource();
        return CDIBPtr();
    };
    RECT D, T;
    if (!ComputeRepairRects(*p, source, D, T)) return fail();
    if (p->Mask.IsEmpty() || p->Mask->GetWidth() != source->GetWidth() || p->Mask->GetHeight() != source->GetHeight())
        return fail();
    CDIBPtr maskCut = CropDIB(p->Mask, D);
    CDIBPtr textureSource = CropDIB(source, T);
    if (maskCut.IsEmpty() || textureSource.IsEmpty()) return fail();

    COutsideIn outsideIn;
    COutsideInParams op;
    op.NibWidth = p->NibWidth;
    op.FillMode = 1;
    op.FillRect = D;
    op.StrokePoints = p->StrokePoints;
    CDIBPtr fillImage = outsideIn.Apply(source, op);
    if (fillImage.IsEmpty()) return fail();

    CDIBPtr edgeMask;
    if (p->Feathering > 0) {
        CGaussianBlur blur;
        CGaussianBlurParams bp;
        bp.Radius = static_cast<float>(p->Feathering);
        bp.IntegerRadius = 1;
        bp.ProgressCallback = p->ProgressCallback;
        bp.ProgressUserData = p->ProgressUserData;
        edgeMask = blur.Apply(maskCut, bp);
    } else {
        edgeMask = factory->CloneDIB(maskCut);
    }
    if (edgeMask.IsEmpty()) return fail();

    const int level = GetMaskedMeanBrightness(textureSource, maskCut);
    if (level < 0) return fail();
    CExtractTexture extract;
    CExtractTextureParams ep;
    ep.Level = level;
    CDIBPtr texture = extract.Apply(textureSource, ep);
    if (texture.IsEmpty()) return fail();

    {
        CGaussianBlur blur;
        CGaussianBlurParams bp;
        bp.Radius = static_cast<float>(p->NibWidth * 0.6);
        bp.IntegerRadius = 1;
        bp.UseGPUFor64Bit = 0;
        CDIBPtr flat = blur.Apply(textureSource, bp);
        if (!flat.IsEmpty()) {
            const bool deep = bpp == 64;
            for (int y = 0; y < texture->GetHeight(); ++y) {
                const std::uint8_t* f = flat->GetScanLine(y);
                std::uint8_t* t = texture->GetScanLine(y);
                for (int x = 0; x < texture->GetWidth(); ++x) {
                    if (deep) {
                        const auto* fp = reinterpret_cast<const std::uint16_t*>(f) + 4 * x;
                        auto* tp = reinterpret_cast<std::uint16_t*>(t) + 4 * x;
                        const int delta = level - (fp[0] + fp[1] + fp[2]) / 3;
                        for (int c = 0; c < 3; ++c) tp[c] = static_cast<std::uint16_t>(std::clamp(tp[c] + delta, 0, 65535));
                    } else {
                        const std::uint8_t* fp = f + 3 * x;
                        const int delta = level - (fp[0] + fp[1] + fp[2]) / 3;
                        for (int c = 0; c < 3; ++c)
                            t[3 * x + c] = static_cast<std::uint8_t>(std::clamp(t[3 * x + c] + delta, 0, 255));
                    }
                }
            }
        }
    }

    CGaussianBlur smooth;
    CGaussianBlurParams sp;
    sp.Radius = static_cast<float>(p->NibWidth * 0.2);
    sp.IntegerRadius = 1;
    sp.ProgressCallback = p->ProgressCallback;
    sp.ProgressUserData = p->ProgressUserData;
    if (fillImage->GetPixelFormat() == kDIB_RGBA64) sp.UseGPUFor64Bit = 0;
    CDIBPtr smoothFill = smooth.Apply(fillImage, sp);
    if (smoothFill.IsEmpty()) return fail();

    CRepair repair;
    CRepairParams rp;
    rp.Flag = 1;
    rp.TextureImage = texture;
    rp.BaseImage = smoothFill;
    CDIBPtr patch = repair.Apply(textureSource, rp);
    if (patch.IsEmpty()) return fail();

    CDIBPtr blendMask = ConvertDIBToFormat(edgeMask, bpp == 64 ? kDIB_Gray16 : kDIB_Gray8);
    if (blendMask.IsEmpty()) return fail();

    // Only the blend writes into the working image, so a failure before it
    // leaves an in-place source untouched.
    CDIBPtr work = p->InPlace ? source : factory->CloneDIB(source);
    if (work.IsEmpty() || !BlendThroughMask(work, patch, blendMask, D.left, D.top)) return fail();
    ReleaseSource();
    return work;
}
