#include "common/pimage/filters/edges/edge_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/filters/color/colorize.h"
#include "common/pimage/filters/convolution/convolve.h"
#include "common/pimage/filters/edges/sobel.h"
#include "common/pimage/filters/tone/posterize.h"
#include "platform/par/par.h"

namespace {

const bool kCrosshatchBands =
    (RegisterBandFilter(CCrosshatch::kFilterId, [] { return std::make_unique<CCrosshatch>(); }), true);

CDIBPtr Convolve(const CDIBPtr& source, std::initializer_list<int> kernel, const CFilterParams& caller,
                 bool copyRange = false) {
    CConvolveParams p = SubFilterParams<CConvolveParams>(caller);
    p.Matrix.assign(kernel);
    p.DivisionFactor = 1;
    p.Bias = 0;
    if (copyRange) {
        p.ProgressStart = caller.ProgressStart;
        p.ProgressEnd = caller.ProgressEnd;
    }
    CConvolve filter;
    return filter.Apply(source, p);
}

// CConvolve with a preset record's size x size entries, divisor and bias,
// without a progress callback. Empty for a record whose size is not 1 .. 7.
CDIBPtr ConvolveRecord(const CDIBPtr& source, const ConvolutionKernel& kernel) {
    if (kernel.Size < 1 || kernel.Size > 7) return {};
    CConvolveParams p;
    p.Matrix.assign(kernel.Matrix, kernel.Matrix + kernel.Size * kernel.Size);
    p.DivisionFactor = kernel.DivisionFactor;
    p.Bias = kernel.Bias;
    CConvolve filter;
    return filter.Apply(source, p);
}

CDIBPtr Negative(const CDIBPtr& source, const CFilterParams& caller) {
    if (source.IsEmpty()) return {};
    CNegativeParams p = SubFilterParams<CNegativeParams>(caller);
    CNegative filter;
    return filter.Apply(source, p);
}

bool Report(const CFilterParams& p, int row, int rows) {
    return !p.ProgressCallback || p.ProgressCallback(p.ProgressUserData, row, rows) != 0;
}

// Blue, green and red bytes of a 0x00BBGGRR colour.
void ColorBytes(sys::COLORREF c, std::uint8_t* bgr) {
    bgr[0] = static_cast<std::uint8_t>((c >> 16) & 0xFF);
    bgr[1] = static_cast<std::uint8_t>((c >> 8) & 0xFF);
    bgr[2] = static_cast<std::uint8_t>(c & 0xFF);
}

bool Usable24(const CDIBPtr& source) { return !source.IsEmpty() && source->GetBitCount() == 24; }

}  // namespace

// ---- the chains ------------------------------------------------------------------

bool CEdgeDetectParams::Equals(const CFilterParams& other) const {
    return dynamic_cast<const CEdgeDetectParams*>(&other) != nullptr;
}
bool CPencilParams::Equals(const CFilterParams& other) const {
    return dynamic_cast<const CPencilParams*>(&other) != nullptr;
}
bool CCrayonDrawingParams::Equals(const CFilterParams& other) const {
    return dynamic_cast<const CCrayonDrawingParams*>(&other) != nullptr;
}
bool CCrosshatchParams::Equals(const CFilterParams& other) const {
    return dynamic_cast<const CCrosshatchParams*>(&other) != nullptr;
}

CDIBPtr CEdgeDetect::Run(const CDIBPtr& source, CFilterParams& params) {
    if (!Usable24(source)) return {};
    return Convolve(source, {1, 1, 1, 1, -8, 1, 1, 1, 1}, params, true);
}

CDIBPtr CPencil::Run(const CDIBPtr& source, CFilterParams& params) {
    if (!Usable24(source)) return {};
    return Negative(Convolve(source, {0, -1, 0, -1, 4, -1, 0, -1, 0}, params), params);
}

CDIBPtr CCrayonDrawing::Run(const CDIBPtr& source, CFilterParams& params) {
    if (!Usable24(source)) return {};
    CSobelParams p = SubFilterParams<CSobelParams>(params);
    CSobel sobel;
    return Negative(sobel.Apply(source, p), params);
}

CDIBPtr CCrosshatch::Run(const CDIBPtr& source, CFilterParams& params) {
    if (!Usable24(source)) return {};
    return Convolve(source,
                    {1, 0, -1, 0, 1,  //
                     0, 0, 1, 0, 0,   //
                     -1, 1, 1, 1, -1,  //
                     0, 0, 1, 0, 0,   //
                     1, 0, -1, 0, 1},
                    params);
}

CDIBPtr CImageFilter::GetCrayonEdgesCache(FilterProgressCallback callback, void* userData) {
    return GetKeylessCache<CCrayonDrawing, CCrayonDrawingParams>(kCrayonEdgesCacheSlot, callback, userData);
}

// ---- coloured edges and contours ------------------------------------------------------

CColoredEdgesParams::CColoredEdgesParams() {
    GetConvolutionPreset(&Filter, 8);
    GetConvolutionPreset(&BlurFilter, 0);
}

bool CColoredEdgesParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CColoredEdgesParams*>(&other);
    return o && o->Intensity == Intensity && o->Color == Color && o->UseBlurFilter == UseBlurFilter &&
           std::memcmp(&o->Filter, &Filter, sizeof Filter) == 0 &&
           std::memcmp(&o->BlurFilter, &BlurFilter, sizeof BlurFilter) == 0;
}

CDIBPtr CColoredEdges::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CColoredEdgesParams*>(&baseParams);
    if (!params || !Usable24(source)) return {};
    SetCurrentSource(source);
    CDIBPtr edges = ConvolveRecord(source, params->Filter);
    if (params->UseBlurFilter && !edges.IsEmpty()) edges = ConvolveRecord(edges, params->BlurFilter);
    const int w = source->GetWidth(), h = source->GetHeight();
    CDIBPtr out = edges.IsEmpty() ? CDIBPtr() : AllocateLike(source, w, h);
    if (!out.IsEmpty()) {
        const double gain = std::clamp(params->Intensity, 1, 100);
        std::uint8_t colour[3];
        ColorBytes(params->Color, colour);
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* s = source->GetScanLine(y);
            const std::uint8_t* e = edges->GetScanLine(y);
            std::uint8_t* o = out->GetScanLine(y);
            for (int x = 0; x < w; ++x, s += 3, e += 3, o += 3) {
                const double v = std::min(1.0, (e[0] + e[1] + e[2]) * gain / 2304.0);
                for (int c = 0; c < 3; ++c)
                    o[c] = static_cast<std::uint8_t>(std::min(255, s[c] + static_cast<int>((colour[c] - s[c]) * v)));
            }
            if (!Report(*params, y, h)) {
                out.Release();
                break;
            }
        }
    }
    ReleaseSource();
    return out;
}

ConvolutionKernel MakeEdgeDetectKernel() {
    ConvolutionKernel k{};
    GetConvolutionPreset(&k, 3);
    static const int kMatrix[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
    std::fill(std::begin(k.Matrix), std::end(k.Matrix), 0);
    std::copy(std::begin(kMatrix), std::end(kMatrix), k.Matrix);
    k.Size = 3;
    k.DivisionFactor = 1;
    k.Bias = 0;
    k.PresetId = 3;
    return k;
}

bool CContoursParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CContoursParams*>(&other);
    return o && o->Rounding == Rounding && o->Lines == Lines && o->JustOutline == JustOutline &&
           o->Strength == Strength && o->LineColor == LineColor;
}

CDIBPtr CContours::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CContoursParams*>(&baseParams);
    if (!params || !Usable24(source)) return {};
    SetCurrentSource(source);
    // The blur of this source (kept while the filter lives), not whatever
    // the cache last held.
    CDIBPtr blurred = GetBlurCache(static_cast<float>(params->Rounding), 1, params->ProgressCallback,
                                   params->ProgressUserData, source, 0.0, 1.0, 1, 1);
    CDIBPtr result;
    if (!blurred.IsEmpty()) {
        CPosterizeParams pp = SubFilterParams<CPosterizeParams>(*params);
        pp.NumLevels = params->Lines;
        CPosterize posterize;
        CDIBPtr levels = posterize.Apply(blurred, pp);
        if (!levels.IsEmpty()) {
            if (params->JustOutline) {
                CEdgeDetectParams ep = SubFilterParams<CEdgeDetectParams>(*params);
                CEdgeDetect edges;
                result = edges.Apply(levels, ep);
            } else {
                CColoredEdgesParams cp = SubFilterParams<CColoredEdgesParams>(*params);
                cp.Intensity = params->Strength;
                cp.Color = params->LineColor;
                cp.Filter = cp.BlurFilter = MakeEdgeDetectKernel();
                cp.UseBlurFilter = 0;
                CColoredEdges edges;
                result = edges.Apply(levels, cp);
            }
        }
    }
    ReleaseSource();
    return result;
}

// ---- outline ---------------------------------------------------------------------

bool COutlineParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const COutlineParams*>(&other);
    return o && o->LineWidth == LineWidth && o->Threshold == Threshold &&
           o->UseOriginalLineColor == UseOriginalLineColor && o->LineColor == LineColor &&
           o->UseOriginalBGColor == UseOriginalBGColor && o->BGColor == BGColor;
}

CDIBPtr COutline::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<COutlineParams*>(&baseParams);
    if (!params || !Usable24(source)) return {};
    SetCurrentSource(source);
    CDIBPtr blurred;
    {
        CDIBPtr grey = ConvertDIBToFormat(source, kDIB_Gray8);
        if (!grey.IsEmpty())
            blurred = GetBlurCache(static_cast<float>(params->LineWidth), 1, params->ProgressCallback,
                                   params->ProgressUserData, grey, 0.0, 1.0, 1, 1);
    }
    const int w = source->GetWidth(), h = source->GetHeight();
    CDIBPtr out;
    if (!blurred.IsEmpty() && blurred->GetBitCount() == 8 && blurred->SameSize(source)) out = AllocateLike(source, w, h);
    if (!out.IsEmpty()) {
        std::uint8_t line[3], background[3];
        ColorBytes(params->LineColor, line);
        ColorBytes(params->BGColor, background);
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* s = source->GetScanLine(y);
            const std::uint8_t* b = blurred->GetScanLine(y);
            std::uint8_t* o = out->GetScanLine(y);
            for (int x = 0; x < w; ++x, s += 3, o += 3) {
                const int t = (s[0] + s[1] + s[2]) / 3;
                const bool isLine = std::abs(b[x] - t) > params->Threshold;
                const bool keep = isLine ? params->UseOriginalLineColor != 0 : params->UseOriginalBGColor != 0;
                std::memcpy(o, keep ? s : (isLine ? line : background), 3);
            }
            if (!Report(*params, y, h)) {
                out.Release();
                break;
            }
        }
    }
    ReleaseSource();
    return out;
}

// ---- glowing edges -------------------------------------------------------------------

bool CGlowingEdgesParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CGlowingEdgesParams*>(&other);
    return o && o->Intensity == Intensity && o->Color == Color;
}

int CGlowingEdges::GlowOpacity(int t, int intensity) {
    const double k = std::clamp(intensity, 1, 1000) * 0.00045 - 0.7;
    const double u = std::pow(0.1, -2.0 * k - 2.0 * (t * 0.00392156862745098));
    const int n = static_cast<int>(-2.4 * u);
    return t - 900 * n;
}

CDIBPtr CGlowingEdges::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CGlowingEdgesParams*>(&baseParams);
    if (!params || !Usable24(source)) return {};
    SetCurrentSource(source);
    CDIBPtr edges = GetSobelCache(params->ProgressCallback, params->ProgressUserData);
    const int w = source->GetWidth(), h = source->GetHeight();
    CDIBPtr out;
    if (!edges.IsEmpty() && edges->SameSize(source) && edges->GetBitCount() == 24) out = AllocateLike(source, w, h);
    if (!out.IsEmpty()) {
        // The opacity depends on the edge strength alone: one table.
        int opacity[256];
        for (int t = 0; t < 256; ++t) opacity[t] = GlowOpacity(t, params->Intensity);
        std::uint8_t colour[3];
        ColorBytes(params->Color, colour);
        const int perBlock = std::max(1, h / std::max(1, par::GetMaxThreads()));
        const double start = params->ProgressStart, end = params->ProgressEnd;
        const bool done = par::For(h, 0, [&](par::BlockContext& block) {
            int rows = 0;
            for (long long row = block.begin(); row < block.end(); ++row) {
                if (!block.Continue()) return;
                const int y = static_cast<int>(row);
                const std::uint8_t* s = source->GetScanLine(y);
                const std::uint8_t* e = edges->GetScanLine(y);
                std::uint8_t* o = out->GetScanLine(y);
                for (int x = 0; x < w; ++x, s += 3, e += 3, o += 3) {
                    const int a = opacity[(e[0] + e[1] + e[2]) / 3];
                    if (a > 254) {
                        std::memcpy(o, colour, 3);
                    } else {
                        // The normal blend of one pixel at opacity a / 256.
                        for (int c = 0; c < 3; ++c) o[c] = static_cast<std::uint8_t>(s[c] + ((a * (colour[c] - s[c])) >> 8));
                    }
                }
                ++rows;
                if (block.IsFirst() && params->ProgressCallback) {
                    const int percent = static_cast<int>((start + static_cast<double>(rows) / perBlock * (end - start)) * 100.0);
                    if (params->ProgressCallback(params->ProgressUserData, percent, 100) == 0) block.Cancel();
                }
            }
        });
        if (!done) out.Release();
    }
    ReleaseSource();
    if (!m_keepCaches) SetCaching(0);
    return out;
}

CDIBPtr CImageFilter::GetGlowingEdgesCache(CGlowingEdgesParams& params) {
    return GetParamsCache<CGlowingEdges>(kGlowingEdgesCacheSlot, params);
}
