#include "common/pimage/effects/inpaint_core.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "common/pimage/bitmap/dib_alpha.h"
#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_pixels.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/blur/smart_blur.h"
#include "common/pimage/filters/color/channel_mixer.h"
#include "common/pimage/filters/convolution/convolve.h"
#include "common/pimage/filters/edges/sobel.h"
#include "common/pimage/filters/edges/threshold.h"
#include "common/pimage/filters/framework/resample.h"
#include "common/pimage/layers/blend_image.h"
#include "common/pimage/layers/blend_pixel.h"
#include "core/util/delta_timer.h"

namespace {

constexpr std::uint8_t kFillValue = 128;

CDIBPtr Resample(const CDIBPtr& image, int w, int h) {
    CResample filter;
    CResampleParams p(w, h);
    return filter.Apply(image, p);
}

CDIBPtr Blur(const CDIBPtr& image, float radius) {
    CGaussianBlur blur;
    CGaussianBlurParams p;
    p.Radius = radius;
    return blur.Apply(image, p);
}

CDIBPtr Convolve(const CDIBPtr& image, std::vector<int> matrix) {
    CConvolve filter;
    CConvolveParams p;
    p.Matrix = std::move(matrix);
    p.DivisionFactor = 1;
    p.Bias = 0;
    return filter.Apply(image, p);
}

// Milliseconds of the monotonic clock, for pacing the progress reports.
long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

CDIBPtr BuildEdgeMap(const CDIBPtr& source, const CInpaintDParams& params) {
    if (source.IsEmpty()) return {};
    const int w = source->GetWidth(), h = source->GetHeight();
    CDIBPtr map = Resample(source, w / 7, h / 7);
    if (!map.IsEmpty()) {
        map = Blur(map, 0.03f * static_cast<float>(std::min(map->GetWidth(), map->GetHeight())));
    }
    if (!map.IsEmpty()) {
        CSmartBlur smart;
        CSmartBlurParams sp;
        sp.Radius = 100;
        sp.Threshold = 100;
        map = smart.Apply(map, sp);
    }
    if (!map.IsEmpty()) {
        CSobel sobel;
        CSobelParams sp;
        map = sobel.Apply(map, sp);
    }
    if (!map.IsEmpty()) map = ThresholdDIB(map, params.EdgeThreshold, 1);
    if (!map.IsEmpty()) map = Resample(map, w, h);
    if (!map.IsEmpty()) map = ThresholdDIB(map, params.EdgeThreshold, 1);
    if (map.IsEmpty()) {
        // A picture too small for the shrunk steps steers nothing: a black map.
        auto factory = GetDIBFactory();
        if (factory) map = factory->GetDIB(w, h, 24);
        if (!map.IsEmpty()) FillDIB(map, 0, 255);
    }
    return map;
}

bool BuildIsophoteMap(const CDIBPtr& grey, std::vector<InpaintPair>& pairs, int level) {
    if (grey.IsEmpty()) return false;
    const int w = grey->GetWidth(), h = grey->GetHeight();
    const CDIBPtr A = ThresholdDIB(Convolve(grey, {1, 1, 1, 0, 0, 0, -1, -1, -1}), level, 0);
    const CDIBPtr B = ThresholdDIB(Convolve(grey, {-1, 0, 1, -1, 0, 1, -1, 0, 1}), level, 0);
    pairs.assign(static_cast<size_t>(w) * h, InpaintPair{});
    // Pictures smaller than the kernel have no responses: all pairs stay 0.
    if (A.IsEmpty() || B.IsEmpty()) return true;
    const int bytesA = A->GetBitCount() / 8, bytesB = B->GetBitCount() / 8;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* a = A->GetScanLine(y);
        const std::uint8_t* b = B->GetScanLine(y);
        for (int x = 0; x < w; ++x)
            pairs[static_cast<size_t>(x) + static_cast<size_t>(y) * w] = {-static_cast<float>(a[x * bytesA]),
                                                                          static_cast<float>(b[x * bytesB])};
    }
    return true;
}

int CountHoleBorderPixels(const CDIBPtr& mask, InpaintPatch r) {
    if (mask.IsEmpty() || mask->GetBitCount() != 8) return 0;
    const int W = mask->GetWidth(), H = mask->GetHeight();
    r.ClampTo(W, H);
    if (r.Width() <= 0 || r.Height() <= 0) return 0;
    int count = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        const std::uint8_t* row = mask->GetScanLine(y);
        if (y == r.top || y == r.bottom - 1) {
            for (int x = r.left; x < r.right; ++x) count += row[x] != 0;
        } else {
            count += row[r.left] != 0;
            if (r.right - 1 != r.left) count += row[r.right - 1] != 0;
        }
    }
    return count;
}

InpaintPatch GrowTargetPatch(const InpaintPatch& target, const CDIBPtr& mask) {
    const int a = CountHoleBorderPixels(mask, target);
    const int w = target.Width(), h = target.Height();
    InpaintPatch G = target;
    G.Inflate(static_cast<int>(static_cast<float>(w) * 0.1f), static_cast<int>(static_cast<float>(h) * 0.1f));
    G.ClampTo(mask->GetWidth(), mask->GetHeight());
    const int e = CountHoleBorderPixels(mask, G);
    const int w2 = G.Width(), h2 = G.Height();
    const float before = static_cast<float>(a) / static_cast<float>(2 * w + 2 * h);
    const float after = static_cast<float>(e) / static_cast<float>(2 * w2 + 2 * h2);
    const InpaintPatch result = static_cast<double>(before) - static_cast<double>(after) > 0.1 ? G : target;
    if (result.Width() < 1 || result.Height() < 1) return target;
    return result;
}

void PastePatch(const InpaintPatch& target, const CDIBPtr& image, const CDIBPtr& sourcePixels, const CDIBPtr& mask,
                const CDIBPtr& targetMask, int fillValue) {
    const int W = mask->GetWidth(), H = mask->GetHeight();
    if (!sourcePixels.IsEmpty()) {
        // The feathered mask is read only inside the target: blur the target
        // plus the blur's reach instead of the whole mask.
        const float radius = 0.2f * static_cast<float>(std::min(target.Width(), target.Height()));
        const int reach = static_cast<int>(std::ceil(2.0f * radius)) + 2;
        InpaintPatch area = target;
        area.Inflate(reach, reach);
        area.ClampTo(W, H);
        const CDIBPtr maskArea = CropToPatch(mask, area);
        CDIBPtr blurred = maskArea.IsEmpty() ? CDIBPtr() : Blur(maskArea, radius);
        if (!blurred.IsEmpty() && blurred.Get() != maskArea.Get()) {
            for (int y = 0; y < blurred->GetHeight(); ++y) {
                std::uint8_t* row = blurred->GetScanLine(y);
                for (int x = 0; x < blurred->GetWidth(); ++x) row[x] = static_cast<std::uint8_t>(std::min(255, 2 * row[x]));
            }
            BlendParams lighter;
            lighter.mode = kBlendLighterColor;
            CDIBPtr feathered = CompositeImages(maskArea, CDIBPtr(), blurred, CDIBPtr(), lighter);
            InpaintPatch local = target;
            local.Offset(-area.left, -area.top);
            CDIBPtr weights = feathered.IsEmpty() ? CDIBPtr() : CropToPatch(feathered, local);
            if (!weights.IsEmpty() && image->GetBitCount() == 64) weights = ConvertDIBToFormat(weights, kDIB_Gray16);
            CDIBPtr piece = CropToPatch(image, target);
            if (!weights.IsEmpty() && !piece.IsEmpty()) {
                BlendParams normal;
                if (BlendImage(piece, weights, sourcePixels, CDIBPtr(), normal))
                    PasteImageAt(image, piece, target.left, image->GetHeight() - target.bottom);
            }
        }
    }
    // The target's hole pixels take the fill value.
    if (targetMask.IsEmpty()) return;
    for (int y = 0; y < targetMask->GetHeight(); ++y) {
        const int row = target.top + y;
        if (row < 0 || row >= H) continue;
        const std::uint8_t* t = targetMask->GetScanLine(y);
        std::uint8_t* m = mask->GetScanLine(row);
        for (int x = 0; x < targetMask->GetWidth(); ++x) {
            const int col = target.left + x;
            if (t[x] && col >= 0 && col < W) m[col] = static_cast<std::uint8_t>(fillValue);
        }
    }
}

int IP_Inpaint(CInpaintD& filter, const CDIBPtr& output, const CDIBPtr& source, const CDIBPtr& mask,
               const CInpaintDParams& params) {
    DeltaTimer timer("IP_Inpaint");
    auto report = [&](int value) {
        return !params.ProgressCallback || params.ProgressCallback(params.ProgressUserData, value, 100) != 0;
    };
    if (mask.IsEmpty() || output.IsEmpty() || source.IsEmpty()) return 0;
    if (!CopyDIBPixels(source, output)) return 0;
    CDIBPtr edges = BuildEdgeMap(source, params);
    if (edges.IsEmpty()) return 0;
    if (!report(35)) return 0;
    auto factory = GetDIBFactory();
    CDIBPtr reference = factory ? factory->CloneDIB(mask) : CDIBPtr();
    if (reference.IsEmpty()) return 0;
    if (!report(40)) return 0;
    const int W = output->GetWidth(), H = output->GetHeight();
    const int holes = CountNonZero8(mask);
    const long long total = holes < 0 ? static_cast<long long>(W) * H : holes;
    long long remaining = total;
    long long lastReport = NowMs();

    CChannelMixer mixer;
    CChannelMixerParams mixerParams;
    mixerParams.Init();
    std::vector<InpaintPair> isophotes;
    if (!BuildIsophoteMap(mixer.Apply(source, mixerParams), isophotes, params.EdgeThreshold)) return 0;
    InpaintFront front(mask);
    InpaintConfidenceMap confidence(mask);
    edges = ConvertDIBToFormat(edges, kDIB_Gray8);
    if (edges.IsEmpty()) return 0;
    const InpaintFiller filler(kFillValue);
    filter.CurrentTarget = {0, 0, 0, params.PatchSize, params.PatchSize, 0};
    const int half = params.PatchSize / 2;

    while (!front.IsEmpty()) {
        if (NowMs() - lastReport > 100) {
            const long long x = (remaining == total && total > 1) ? total - 1 : remaining;
            const float share = total > 0 ? static_cast<float>(x) / static_cast<float>(total) : 0.0f;
            if (!report(static_cast<int>((1.0f - share) * 30.0f + 40.0f))) return 0;
            lastReport = NowMs();
        }
        front.ComputePatchConfidences(filter.CurrentTarget, confidence, W, H);
        const InpaintFrontPoint p = front.PickBestFrontPoint(confidence, isophotes, edges);

        InpaintPatch& target = filter.CurrentTarget;
        target = {p.x, p.y, p.x - half, p.x + half, p.y + half, p.y - half};
        target.ClampTo(W, H);
        // First placement: a hole running out of one side of the window pulls
        // the window over so that the window's hole edge meets the hole's own.
        if (CDIBPtr crop = CropToPatch(mask, target); !crop.IsEmpty()) {
            const InpaintPatch B = FindMaskBounds(crop, 128);
            const int cw = crop->GetWidth(), ch = crop->GetHeight();
            const int s = B.right == cw - 1 ? B.left : (B.left == 0 ? -(cw - B.right) : 0);
            target.left += s - 5;
            target.right += s + 5;
            const int t = B.bottom == ch - 1 ? B.top : (B.top == 0 ? -(ch - B.bottom) : 0);
            target.bottom += t;
            target.top += t;
        }
        target = GrowTargetPatch(target, mask);
        target.ClampTo(W, H);
        if (target.Width() < 1 || target.Height() < 1) return 0;
        // Trimming: each side pulled in to five pixels beyond the hole.
        if (CDIBPtr crop = CropToPatch(mask, target); !crop.IsEmpty()) {
            const InpaintPatch B = FindMaskBounds(crop, 128);
            const int cw = crop->GetWidth(), ch = crop->GetHeight();
            if (B.right < cw - 5) target.right += B.right - cw + 5;
            if (B.left > 5) target.left += B.left - 5;
            if (B.bottom < ch - 5) target.bottom += B.bottom - ch + 5;
            if (B.top > 5) target.top += B.top - 5;
            target.ClampTo(W, H);
        }
        ++filter.Stats->patchLookups;
        InpaintPatch candidate{0, 0, 0, 0, 0, 0};
        if (p.source.left > -1) {
            ++filter.Stats->adjacentLookups;
            InpaintPatch c = p.source;
            const int dx = p.x - p.tagX, dy = p.y - p.tagY;
            c.x += dx, c.y += dy;
            c.Offset(dx, dy);
            c.ClampTo(W, H);
            const CDIBPtr cm = CropToPatch(mask, c);
            if (!c.IsEmpty() && c.ContainsPatch(InpaintPatch::WholeBitmap(W, H)) && !cm.IsEmpty() &&
                CountNonZero8(cm) == 0)
                candidate = c;
        }
        const InpaintPatch S = FindBestPatch(filter, target, output, mask, reference, false, 0, 0, candidate);

        const CDIBPtr sourcePixels = S.IsNone() ? CDIBPtr() : CropToPatch(output, S);
        const CDIBPtr targetMask = CropToPatch(mask, target);
        const CDIBPtr sourceEdges = S.IsNone() ? CDIBPtr() : CropToPatch(edges, S);
        if (!sourceEdges.IsEmpty() && !targetMask.IsEmpty()) {
            BlendParams place;
            place.x = target.left;
            place.y = edges->GetHeight() - target.bottom;
            BlendImage(edges, CDIBPtr(), sourceEdges, targetMask, place);
        }
        PastePatch(target, output, sourcePixels, mask, targetMask, kFillValue);
        filter.TargetPatches.push_back(target);
        filter.SourcePatches.push_back(S);
        const long long before = remaining;
        filler.CopyIntoHole(S, target, mask, isophotes, remaining);
        front.UpdateFront(mask, target, S, p.x, p.y);
        // Every target holds the point it was placed on; should one ever
        // commit nothing, that point leaves the front so the loop moves on.
        if (remaining == before) {
            const auto& pts = front.Points();
            for (size_t i = 0; i < pts.size(); ++i)
                if (pts[i].x == p.x && pts[i].y == p.y) {
                    front.Remove(i);
                    break;
                }
        }
    }
    return CopyDIBPixels(reference, mask) ? 1 : 0;
}
