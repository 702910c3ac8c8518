#include "common/pimage/effects/blended_clone_brush.h"

#include <algorithm>
#include <cstring>

#include <opencv2/photo.hpp>

#include "common/pimage/bitmap/dib_alpha.h"
#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_pixels.h"
#include "common/pimage/effects/effect_rects.h"
#include "common/pimage/effects/opencv_bridge.h"
#include "common/pimage/filters/edges/threshold.h"
#include "common/pimage/filters/framework/crop.h"
#include "common/pimage/layers/blend_image.h"

using effects::IntersectRects;
using effects::IsEmptyRect;
using effects::OffsetRectBy;

CBlendedCloneBrush::CBlendedCloneBrush() { m_formats = {kDIB_BGR24, kDIB_BGRA32, kDIB_RGBA64}; }

CDIBPtr CBlendedCloneBrush::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CRepairBrushParams*>(&baseParams);
    auto factory = GetDIBFactory();
    if (!params || source.IsEmpty() || !factory) return {};
    SetCurrentSource(source);
    CDIBPtr target = factory->CloneDIB(source);
    const bool ok = !target.IsEmpty() && CloneArea(target, source, *params);
    ReleaseSource();
    return ok ? target : CDIBPtr();
}

bool ClipCloneRects(const CRepairBrushParams& params, const CDIBPtr& image, RECT& D, RECT& B) {
    const int W = image->GetWidth(), H = image->GetHeight();
    D = params.RepairRect;
    B = OffsetRectBy(D, params.SourceOffset.x, params.SourceOffset.y);
    if (B.left < 0) {
        D.left -= B.left;
        B.left = 0;
    }
    if (B.top < 0) {
        D.top -= B.top;
        B.top = 0;
    }
    B.right = std::min<int>(B.right, W);
    B.bottom = std::min<int>(B.bottom, H);
    const int dw = D.right - D.left, bw = B.right - B.left;
    if (bw > dw) B.right = B.left + dw;
    else if (bw < dw) D.right = D.left + bw;
    const int dh = D.bottom - D.top, bh = B.bottom - B.top;
    if (bh > dh) B.bottom = B.top + dh;
    else if (bh < dh) D.bottom = D.top + bh;
    return !(D.left >= D.right || D.top >= D.bottom);
}

bool CBlendedCloneBrush::CloneArea(CDIBPtr& target, const CDIBPtr& source, const CRepairBrushParams& params) {
    if (source.IsEmpty()) return false;
    const DIBPixelFormat format = source->GetPixelFormat();
    if (format != kDIB_BGR24 && format != kDIB_RGBA64 && format != kDIB_BGRA32) return false;
    RECT D, B;
    if (!ClipCloneRects(params, source, D, B)) return false;
    CDIBPtr patch = CropDIB(source, B);
    if (patch.IsEmpty()) return false;
    CDIBPtr twoLevel = ThresholdDIB(params.Mask, kMaskLevel, 0);
    if (twoLevel.IsEmpty()) return false;
    RECT R = GetThresholdBounds(params.Mask, kMaskLevel);
    const RECT maskRect = params.Mask->GetRect();
    R = OffsetRectBy(IntersectRects(OffsetRectBy(R, params.SourceOffset.x, params.SourceOffset.y), maskRect),
                     -params.SourceOffset.x, -params.SourceOffset.y);
    CDIBPtr result = SeamlessCloneRegion(R, D, twoLevel, target, patch);
    if (result.IsEmpty()) return false;
    target = result;
    CopyAlphaChannel(source, target);
    return true;
}

namespace {

// The four band rules over whole pixels of `bytes` bytes; positions outside
// a crop (crops narrower or lower than a band) are passed over.
void PrefillBands(const CDIBPtr& t, const CDIBPtr& s, const CDIBPtr& m, int L, int Rm, int Tm, int Bm, int bytes) {
    if (t.IsEmpty() || s.IsEmpty() || m.IsEmpty()) return;
    const int tw = t->GetWidth(), th = t->GetHeight();
    const int sw = s->GetWidth(), sh = s->GetHeight();
    const int mw = m->GetWidth(), mh = m->GetHeight();
    auto copy = [&](int tRow, int tCol, int sRow, int sCol, int mRow, int mCol) {
        if (tRow < 0 || tRow >= th || tCol < 0 || tCol >= tw || sRow < 0 || sRow >= sh || sCol < 0 || sCol >= sw ||
            mRow < 0 || mRow >= mh || mCol < 0 || mCol >= mw)
            return;
        if (m->GetScanLine(mRow)[mCol] == 0) return;
        std::memcpy(t->GetScanLine(tRow) + static_cast<size_t>(tCol) * bytes,
                    s->GetScanLine(sRow) + static_cast<size_t>(sCol) * bytes, static_cast<size_t>(bytes));
    };
    constexpr int band = CBlendedCloneBrush::kBand;
    if (Bm == 0)
        for (int r = 0; r < band; ++r)
            for (int j = 0; j < sw; ++j) copy(r, L + j, r, j, r, j);
    if (Tm == 0)
        for (int k = 0; k < band; ++k)
            for (int j = 0; j < sw; ++j) copy(th - band + k, L + j, sh - band + k, j, mh - band + k, j);
    if (L == 0)
        for (int i = 0; i < sh; ++i)
            for (int j = 0; j < band; ++j) copy(Bm + i, j, i, j, i, j);
    if (Rm == 0 || Rm == 1)
        for (int i = 0; i < sh; ++i)
            for (int j = 0; j < band; ++j) copy(Bm + i, tw - band + j, i, sw - band + j, i, mw - band + j);
}

cv::Mat DeepOrShallowToBGR(const CDIBPtr& dib, int bytes) {
    if (dib.IsEmpty() || dib->GetBitCount() != bytes * 8) return {};
    const int w = dib->GetWidth(), h = dib->GetHeight();
    cv::Mat m;
    try {
        m.create(h, w, CV_8UC3);
    } catch (const cv::Exception&) {
        return {};
    }
    for (int i = 0; i < h; ++i) {
        const std::uint8_t* s = dib->GetScanLine(h - 1 - i);
        auto* d = m.ptr<cv::Vec3b>(i);
        for (int x = 0; x < w; ++x, s += bytes) {
            if (bytes == 8)
                d[x] = cv::Vec3b(s[5], s[3], s[1]);  // high bytes of B, G, R (stored R, G, B, A)
            else
                d[x] = cv::Vec3b(s[0], s[1], s[2]);
        }
    }
    return m;
}

}  // namespace

void PrefillBorderBands24(const CDIBPtr& t, const CDIBPtr& s, const CDIBPtr& m, int L, int Rm, int Tm, int Bm) {
    PrefillBands(t, s, m, L, Rm, Tm, Bm, 3);
}
void PrefillBorderBands32(const CDIBPtr& t, const CDIBPtr& s, const CDIBPtr& m, int L, int Rm, int Tm, int Bm) {
    PrefillBands(t, s, m, L, Rm, Tm, Bm, 4);
}
void PrefillBorderBands64(const CDIBPtr& t, const CDIBPtr& s, const CDIBPtr& m, int L, int Rm, int Tm, int Bm) {
    PrefillBands(t, s, m, L, Rm, Tm, Bm, 8);
}

cv::Mat DIB32ToMatBGR(const CDIBPtr& dib) { return DeepOrShallowToBGR(dib, 4); }
cv::Mat DIB64ToMatBGR(const CDIBPtr& dib) { return DeepOrShallowToBGR(dib, 8); }

CDIBPtr SeamlessCloneDIB(const CDIBPtr& destination, const CDIBPtr& source, const CDIBPtr& mask, sys::POINT centre) {
    if (destination.IsEmpty()) return {};
    auto toMat = [&](const CDIBPtr& dib) {
        switch (destination->GetBitCount()) {
            case 32: return DIB32ToMatBGR(dib);
            case 64: return DIB64ToMatBGR(dib);
            default: return DIBToMat(dib);
        }
    };
    const cv::Mat d = toMat(destination);
    if (d.empty()) return {};
    const cv::Mat s = toMat(source);
    if (s.empty()) return {};
    const cv::Mat m = DIBToMat(ConvertDIBToFormat(mask, kDIB_BGR24));
    if (m.empty()) return {};
    cv::Mat result;
    cv::seamlessClone(s, d, m, cv::Point(centre.x, centre.y), result, cv::NORMAL_CLONE);
    return MatToDIB(result);
}

CDIBPtr SeamlessCloneRegion(const RECT& R, const RECT& A, const CDIBPtr& M, const CDIBPtr& T, const CDIBPtr& P) {
    if (M.IsEmpty() || T.IsEmpty() || P.IsEmpty()) return {};
    const RECT C = IntersectRects(OffsetRectBy(R, -A.left, -A.top), P->GetRect());
    CDIBPtr sourceCrop = CropDIB(P, C);
    if (sourceCrop.IsEmpty()) return {};
    RECT K = R;
    if (R.bottom - R.top != C.bottom - C.top) K.bottom = R.bottom - 1;
    CDIBPtr maskCrop = CropDIB(M, K);
    if (maskCrop.IsEmpty()) return {};
    constexpr int margin = CBlendedCloneBrush::kMargin;
    RECT G = effects::InflateRectBy(R, margin, margin);
    const int L = G.left < 0 ? R.left : margin;
    const int Tm = G.top < 0 ? R.top : margin;
    G = IntersectRects(G, T->GetRect());
    const int Rm = G.right - R.right, Bm = G.bottom - R.bottom;
    CDIBPtr targetCrop = CropDIB(T, G);
    if (targetCrop.IsEmpty()) return {};
    switch (targetCrop->GetPixelFormat()) {
        case kDIB_BGR24: PrefillBorderBands24(targetCrop, sourceCrop, maskCrop, L, Rm, Tm, Bm); break;
        case kDIB_BGRA32: PrefillBorderBands32(targetCrop, sourceCrop, maskCrop, L, Rm, Tm, Bm); break;
        case kDIB_RGBA64: PrefillBorderBands64(targetCrop, sourceCrop, maskCrop, L, Rm, Tm, Bm); break;
        default: break;
    }
    const sys::POINT centre{L + sourceCrop->GetWidth() / 2, Tm + sourceCrop->GetHeight() / 2};
    CDIBPtr cloned = SeamlessCloneDIB(targetCrop, sourceCrop, maskCrop, centre);
    if (cloned.IsEmpty()) return {};
    BlendParams blend;
    blend.x = G.left;
    blend.y = G.top;
    blend.mode = 0;
    blend.opacity = 100;
    if (!BlendImage(T, CDIBPtr(), cloned, CDIBPtr(), blend)) return {};
    return T;
}
