#include "common/pimage/effects/inpaint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/pimage/bitmap/dib_alpha.h"
#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_pixels.h"
#include "common/pimage/effects/blended_clone_brush.h"
#include "common/pimage/effects/effect_rects.h"
#include "common/pimage/effects/inpaint_core.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/edges/threshold.h"
#include "common/pimage/filters/framework/crop.h"
#include "common/pimage/filters/framework/resample.h"
#include "common/pimage/imaging/resize.h"
#include "common/pimage/layers/blend_image.h"
#include "core/util/delta_timer.h"
#include "platform/par/par.h"

void CInpaintDParams::Init() {
    CFilterParams::Init();
    if (!Mask.IsEmpty()) {
        const int b = std::min(Mask->GetWidth(), Mask->GetHeight());
        PatchSize = std::max(b / 8, 5);
        if (PatchSize % 2 == 0) ++PatchSize;
    }
    EdgeThreshold = 50;
    MatcherDisabled = 0;
}

bool CInpaintDParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CInpaintDParams*>(&other);
    return o && o->Mask == Mask && o->PatchSize == PatchSize && o->EdgeThreshold == EdgeThreshold &&
           o->MatcherDisabled == MatcherDisabled;
}

std::shared_ptr<CInpaintDParams> MakeInpaintParams(const CDIBPtr& mask, const CFilterParams& caller) {
    auto q = std::make_shared<CInpaintDParams>();
    q->Mask = mask;
    q->Init();
    q->ProgressCallback = caller.ProgressCallback;
    q->ProgressUserData = caller.ProgressUserData;
    return q;
}

CInpaintD::CInpaintD() { m_formats = {kDIB_BGR24, kDIB_BGRA32, kDIB_RGBA64}; }

int CInpaintD::ChooseShrinkFactor(int width, int height, long long holePixels) {
    if (width < 500 || height < 500) return 1;
    if (holePixels < 375000) return 2;
    if (holePixels < 1500000) return 4;
    return 8;
}

void FillLeftoverPixels(const CDIBPtr& image, const CDIBPtr& mask) {
    if (image.IsEmpty() || mask.IsEmpty() || mask->GetBitCount() != 8) return;
    const int bytes = image->GetBitCount() / 8;
    if (bytes != 3 && bytes != 4 && bytes != 8) return;
    const int w = std::min(image->GetWidth(), mask->GetWidth()), h = std::min(image->GetHeight(), mask->GetHeight());
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* m = mask->GetScanLine(y);
        std::uint8_t* row = image->GetScanLine(y);
        for (int x = 0; x < w; ++x) {
            if (!m[x]) continue;
            // Near the buffer's end the pixel below; elsewhere the one before.
            // Where that neighbour does not exist, the other one stands in;
            // a pixel with neither keeps its colour.
            const bool lastRows = h - y <= 8;
            const std::uint8_t* from = nullptr;
            if (lastRows ? y > 0 : x == 0 && y > 0) from = image->GetScanLine(y - 1) + static_cast<size_t>(x) * bytes;
            else if (x > 0) from = row + static_cast<size_t>(x - 1) * bytes;
            if (from) std::memcpy(row + static_cast<size_t>(x) * bytes, from, static_cast<size_t>(bytes));
        }
    }
}

CDIBPtr CInpaintD::Run(const CDIBPtr& S, CFilterParams& baseParams) {
    DeltaTimer timer("CInpaintD::RunBasic");
    if (S.IsEmpty()) return {};
    auto factory = GetDIBFactory();
    if (!factory) return {};
    const CFilterParams& P = baseParams;
    const auto* inpaintParams = dynamic_cast<const CInpaintDParams*>(&baseParams);
    if (!inpaintParams) return {};
    const CDIBPtr callerMask = inpaintParams->Mask;
    SetCurrentSource(S);
    Stats = std::make_shared<InpaintStats>();
    TargetPatches.clear();
    SourcePatches.clear();
    struct Release {
        CInpaintD* f;
        ~Release() { f->ReleaseSource(); }
    } release{this};
    auto report = [&](int value) {
        return !P.ProgressCallback || P.ProgressCallback(P.ProgressUserData, value, 100) != 0;
    };
    const int w = S->GetWidth(), h = S->GetHeight();
    CDIBPtr R = factory->GetDIB(w, h, S->GetBitCount());
    if (R.IsEmpty()) return {};
    // A mask of another size than the photo is refused.
    if (callerMask.IsEmpty() || callerMask->GetWidth() != w || callerMask->GetHeight() != h) return {};
    auto Q = MakeInpaintParams(callerMask, P);
    int n = 0;
    RECT B{};
    const CDIBPtr M = MakeThresholdMask(callerMask, 128, &n, &B);
    if (M.IsEmpty() || n > (static_cast<long long>(w) * h) / 2) return {};
    // The crop reaches the photo's last column and row too (right and bottom
    // are exclusive), so that a hole touching them is repaired as well.
    RECT C = effects::InflateRectBy(B, 2 * Q->PatchSize, 2 * Q->PatchSize);
    C = {std::clamp<int>(C.left, 0, w - 1), std::clamp<int>(C.top, 0, h - 1), std::clamp<int>(C.right, 0, w),
         std::clamp<int>(C.bottom, 0, h)};
    const CDIBPtr Sc = CropDIB(S, C);
    const CDIBPtr Mc = CropDIB(M, C);
    if (Sc.IsEmpty() || Mc.IsEmpty()) return {};
    if (!report(5)) return {};

    // The matte: the photo's colours, transparent in the hole, blurred. Only
    // its part over the crop is used, so it is made and blurred over the
    // crop and the blur's reach (there the same pixels as a whole-photo blur,
    // within one level of the blur's rounding).
    const float matteRadius = static_cast<float>(0.006 * S->GetDiagonal());
    const int reach = 2 * static_cast<int>(std::ceil(matteRadius)) + 4;
    const RECT area{std::max<int>(C.left - reach, 0), std::max<int>(C.top - reach, 0),
                    std::min<int>(C.right + reach, w), std::min<int>(C.bottom + reach, h)};
    const int aw = area.right - area.left, ah = area.bottom - area.top;
    CDIBPtr matte = factory->GetDIB(aw, ah, 32);
    if (matte.IsEmpty()) return {};
    const int bytes = S->GetBitCount() / 8;
    par::For(ah, 0, [&](par::BlockContext& block) {
        for (long long r = block.begin(); r < block.end(); ++r) {
            // Matte row r is the photo's stored row h - area.bottom + r.
            const int row = h - area.bottom + static_cast<int>(r);
            const std::uint8_t* s = S->GetScanLine(row) + static_cast<size_t>(area.left) * bytes;
            const std::uint8_t* m = M->GetScanLine(row) + area.left;
            std::uint8_t* d = matte->GetScanLine(static_cast<int>(r));
            for (int x = 0; x < aw; ++x, s += bytes, d += 4) {
                if (bytes == 8) {  // the high bytes of R, G, B
                    d[0] = s[5], d[1] = s[3], d[2] = s[1];
                } else {
                    d[0] = s[0], d[1] = s[1], d[2] = s[2];
                }
                d[3] = m[x] ? 0 : 255;
            }
        }
    });
    if (!report(10)) return {};
    {
        CGaussianBlur blur;
        CGaussianBlurParams bp;
        bp.Radius = matteRadius;
        matte = blur.Apply(matte, bp);
        if (matte.IsEmpty()) return {};
    }
    if (!report(15)) return {};
    ShrinkFactor = ChooseShrinkFactor(w, h, n);
    const int s = ShrinkFactor;
    const CDIBPtr Mc1 = ThresholdDIB(Mc, 1, 0);
    if (Mc1.IsEmpty() || !report(20)) return {};
    CDIBPtr matteCrop = CropDIB(matte, effects::OffsetRectBy(C, -area.left, -area.top));
    if (matteCrop.IsEmpty() || !report(20)) return {};
    SetDIBAlpha(matteCrop, 1.0f);
    BlendImage(Sc, CDIBPtr(), matteCrop, Mc, BlendParams());
    if (!report(25)) return {};
    const CDIBPtr Wf = factory->CloneDIB(Sc);
    if (Wf.IsEmpty() || !report(25)) return {};
    const CDIBPtr Mf = factory->CloneDIB(Mc);
    if (Mf.IsEmpty() || !report(25)) return {};
    const CDIBPtr Ss = ResampleDIB(Sc, {Sc->GetWidth() / s, Sc->GetHeight() / s}, 0);
    if (Ss.IsEmpty() || !report(30)) return {};
    const CDIBPtr Out = factory->GetDIB(Ss->GetWidth(), Ss->GetHeight(), 24);
    if (Out.IsEmpty() || !report(30)) return {};
    CDIBPtr Ms = ResampleDIB(Mc1, {Mc1->GetWidth() / s, Mc1->GetHeight() / s}, 0);
    if (Ms.IsEmpty() || !report(30)) return {};
    Ms = ThresholdDIB(Ms, 1, 0);
    if (Ms.IsEmpty() || !report(35)) return {};
    {
        CResample resample;
        CResampleParams rp(Sc->GetWidth() / (30 * s), Sc->GetHeight() / (30 * s), 0);
        Thumbnail = resample.Apply(Sc, rp);  // empty for a crop below 30 pixels: read as black
    }
    if (!report(35)) return {};
    Q->PatchSize /= s;
    const CDIBPtr Ss24 = ConvertDIBToFormat(Ss, kDIB_BGR24);
    if (Ss24.IsEmpty() || !report(35)) return {};
    if (!IP_Inpaint(*this, Out, Ss24, Ms, *Q)) return {};

    // Replay the pairs at full size, sources from the pre-filled crop.
    for (size_t i = 0; i < TargetPatches.size(); ++i) {
        InpaintPatch T = TargetPatches[i], Sp = SourcePatches[i];
        T.Scale(s);
        Sp.Scale(s);
        const CDIBPtr pixels = Sp.IsNone() ? CDIBPtr() : CropToPatch(Sc, Sp);
        const CDIBPtr targetMask = CropToPatch(Mf, T);
        PastePatch(T, Wf, pixels, Mf, targetMask, 0);
        TargetPatches[i] = T;
        SourcePatches[i] = Sp;
    }
    FillLeftoverPixels(Wf, Mf);
    // The known pixels get their own values back.
    InvertGreyDIB(Mc);
    BlendImage(Wf, CDIBPtr(), Sc, Mc, BlendParams());
    InvertGreyDIB(Mc);
    if (!CopyDIBPixels(S, R) || !report(70)) return {};

    // The region cloned back covers every hole pixel with a one-pixel ring
    // (the cloning leaves the outer ring of its mask's box as it is).
    const RECT holeBox{B.left, B.top - 1, B.right + 1, B.bottom};
    const RECT region = effects::IntersectRects(effects::InflateRectBy(holeBox, 1, 1), C);
    CDIBPtr result = SeamlessCloneRegion(region, C, M, R, Wf);
    if (result.IsEmpty()) return {};
    CopyAlphaChannel(S, result);
    if (!report(99)) return {};
    return result;
}
