#include "common/pimage/raw/develop_final_tuning.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/color/color_temperature.h"
#include "common/pimage/filters/develop/develop_params.h"
#include "common/pimage/filters/develop/selective_collectors.h"
#include "common/pimage/layers/blend_pixel.h"
#include "common/pimage/raw/light_eq_curve.h"
#include "platform/par/par.h"

namespace {

// Nearest integer, ties to even.
inline long long Near(double v) { return std::llrint(v); }
inline long long NearF(float v) { return std::llrint(v); }

// Distance of (dx, dy) from the vignette's shape: negative inside, positive
// outside.
struct VignetteShape {
    double a = 1, b = 1, ia = 0, ib = 0, ca = 1, cb = 1, z = 1, s2 = 1;
    bool round = false;

    double Distance(double dx, double dy) const {
        if (round) return std::sqrt(dx * dx / (a * a) + dy * dy / (b * b)) - 1.0;
        const double t = (std::sqrt(std::min((ib - dy) * (ib - dy), (-ib - dy) * (-ib - dy)) / (cb * cb) +
                                    std::min((ia - dx) * (ia - dx), (-ia - dx) * (-ia - dx)) / (ca * ca)) -
                          1.0) *
                         z;
        const double A = std::fabs(dx) > ia ? 1.0 : std::fabs(dy / b) - 1.0;
        double E;
        if (std::fabs(dy) > ib) {
            E = std::min(1.0, A);
        } else {
            const double E2 = std::fabs(dx / a) - 1.0;
            E = std::fabs(dx) <= ia ? std::max(E2, A) : std::min(E2, 1.0);
        }
        return std::min(E, t);
    }
};

VignetteShape MakeShape(double r, double f, double q, double e, double g) {
    VignetteShape s;
    const double u = (std::min(0.2 * r, 0.0) + 0.3) * f + 0.001;
    s.s2 = 2 * u * u;
    const double v = std::clamp(r, 0.0, 1.0);
    const double w = q * 0.25 * std::min(0.6 * r + 1, 1.0) + 0.4 + u;
    const double m = (e + g) * 0.5 * v;
    s.a = (e * (1 - v) + m) * w;
    s.b = (g * (1 - v) + m) * w;
    const double k = (3 * u - 1) * std::max(std::min(r, 0.0), -1.0);
    s.ia = s.a * k;
    s.ib = s.b * k;
    s.ca = s.a - s.a * k;
    s.cb = s.b - s.b * k;
    s.z = (s.cb + s.ca) / (s.b + s.a);
    s.round = r > 0;
    return s;
}

bool RectSet(const sys::RECT& r) { return r.right != r.left && r.bottom != r.top; }

// One tuning group's clarity masks: the masks, their amounts and where each
// mask row starts for the current output row.
struct ClarityMasks {
    AdjustmentCollection<int> set;
};

}  // namespace

void FillTuningPartIIIParams(const CDevelopParams& s, sys::SIZE size, CDevelopTuningPartIIIParams& p) {
    p.ClarityStrength = s.Exposure.ClarityStrength;
    const double diagonal = std::hypot(static_cast<double>(size.cx), static_cast<double>(size.cy));
    p.ClarityRadius = std::max(1, static_cast<int>(Near(0.02 * diagonal)));
    p.SoftFocusStrength = s.SoftFocus.Strength;
    p.SoftFocusBrightness = s.SoftFocus.Brightness;
    p.SoftFocusContrast = s.SoftFocus.Contrast;
    p.SoftFocusTonalWidth = s.SoftFocus.TonalWidth;
    p.VignetteStrength = s.PostCropVignette.Strength;
    p.VignetteRadius = s.PostCropVignette.Radius;
    p.VignetteFeathering = s.PostCropVignette.Feathering;
    p.VignetteRoundness = s.PostCropVignette.Roundness;
    p.DevelopSettings = &s;
}

CDevelopTuningPartIII::CDevelopTuningPartIII() { m_formats = {kDIB_Gray8, kDIB_Gray16, kDIB_BGR24, kDIB_RGBA64}; }

CDevelopTuningPartIII::~CDevelopTuningPartIII() = default;

void CDevelopTuningPartIII::EnsureTables(int n) {
    if (static_cast<int>(m_contrastWeight.size()) != n) {
        m_contrastWeight.assign(static_cast<std::size_t>(n), 0.0);
        GaussianProfile(0.5, 0, 1, 0.15, n, false, false, m_contrastWeight.data());
    }
    if (static_cast<int>(m_sine.size()) != n) {
        m_sine.assign(static_cast<std::size_t>(n), 1.0);
        const int h = n == 256 ? 128 : 32767;
        for (int i = 0; i < h && i < n; ++i) m_sine[static_cast<std::size_t>(i)] = std::sin(i * 3.14 / (n - 1));
    }
}

CDIBPtr CDevelopTuningPartIII::Run(const CDIBPtr& source, CFilterParams& params) {
    if (source.IsEmpty()) return {};
    auto* p = dynamic_cast<CDevelopTuningPartIIIParams*>(&params);
    if (!p) return {};
    const double b = p->ProgressStart, e = p->ProgressEnd;
    m_progress[0] = b;
    m_progress[1] = b + 0.1 * (e - b);
    m_progress[2] = b + 0.7 * (e - b);
    m_progress[3] = e;
    SetCurrentSource(source);
    CDIBPtr work = p->InPlace ? source : GetDIBFactory()->CloneDIB(source);
    bool ok = !work.IsEmpty();
    if (ok) {
        const int bpp = source->GetBitCount();
        if (bpp == 8 || bpp == 24)
            ok = Pass<std::uint8_t>(source, work, *p);
        else if (bpp == 16 || bpp == 64)
            ok = Pass<std::uint16_t>(source, work, *p);
        else
            ok = false;
    }
    ReleaseSource();
    return ok ? work : CDIBPtr();
}

template <class T>
bool CDevelopTuningPartIII::Pass(const CDIBPtr& source, const CDIBPtr& work, const CDevelopTuningPartIIIParams& p) {
    constexpr bool kDeep = std::is_same_v<T, std::uint16_t>;
    constexpr int N = kDeep ? 65536 : 256;
    constexpr double kMax = kDeep ? 65535.0 : 255.0;
    constexpr long long kMaxI = kDeep ? 65535 : 255;
    constexpr double kClarityScale = kDeep ? 16383.75 : 63.75;
    constexpr double kHalf = kDeep ? 32767.5 : 127.5;
    constexpr double kOpacityUnit = kDeep ? 151.1764705882353 : 0.5882352941176471;

    const int bpp = source->GetBitCount();
    const bool grey = bpp == 8 || bpp == 16;
    if (!grey && bpp != 24 && bpp != 64) return false;
    const int stride = grey ? 1 : (kDeep ? 4 : 3);
    // Places of red, green and blue in a pixel.
    const int iR = kDeep ? 0 : 2, iG = 1, iB = kDeep ? 2 : 0;
    const int W = source->GetWidth(), H = source->GetHeight();

    // Colour conversion tables.
    m_transferA.clear();
    m_transferB.clear();
    const bool convert = !grey && p.ColorMatrixRows > 0 && p.ColorMatrixCols > 0;
    if (convert) {
        m_transferA.assign(N, 0);
        m_transferB.assign(N, 0);
        BuildTransferCurveTable(N, p.TransferTypeA, m_transferA.data());
        BuildTransferCurveTable(N, p.TransferTypeB, m_transferB.data());
    }
    const auto& M = p.ColorMatrix;

    // Geometry.
    double Sw = W, Sh = H;
    if (p.ReferenceSize.cx != 0 && p.ReferenceSize.cy != 0) {
        Sw = p.ReferenceSize.cx;
        Sh = p.ReferenceSize.cy;
    }
    const sys::RECT R = RectSet(p.ImageRect) ? p.ImageRect : sys::RECT{0, 0, W, H};
    const bool cropSet = RectSet(p.CropRect);
    sys::RECT C = cropSet ? p.CropRect : sys::RECT{0, 0, W, H};
    double cx = static_cast<double>(NearF(static_cast<float>(Sw * 0.5)));
    double cy = static_cast<double>(NearF(static_cast<float>(Sh * 0.5)));
    double ext = Sw, gext = Sh;
    if (cropSet) {
        cx = static_cast<double>(Near((C.left + C.right) * 0.5));
        cy = static_cast<double>(Near(Sh - (C.top + C.bottom) * 0.5));
        ext = C.right - C.left;
        gext = C.bottom - C.top;
    }
    const VignetteShape shape =
        MakeShape(p.VignetteRoundness, p.VignetteFeathering, p.VignetteRadius, ext, gext);

    // Selective clarity.
    const CDevelopParams* dev = p.DevelopSettings;
    std::array<bool, 3> groupFlags{};
    bool someTuning = false;
    if (dev && p.ReferenceSize.cx >= 1 && H >= 1) {
        for (int g = 0; g < 3; ++g) someTuning = someTuning || dev->GetGroup(g).HasActiveAdjustments();
        if (someTuning) {
            for (int g = 0; g < 3; ++g) {
                const CSelectiveAdjustmentGroup& group = dev->GetGroup(g);
                if (!group.Active) continue;
                const std::size_t n = std::min<std::size_t>(8, group.Adjustments.size());
                for (std::size_t i = 0; i < n; ++i) {
                    const CSelectiveAdjustment& a = group.Adjustments[i];
                    if (a.Active && !a.Mask.IsEmpty() && a.Clarity != 0) groupFlags[static_cast<std::size_t>(g)] = true;
                }
            }
        }
    }
    const bool anyMask = groupFlags[0] || groupFlags[1] || groupFlags[2];
    const bool exposureOff = dev && !dev->Exposure.Active;
    const bool clarityOn = (p.ClarityStrength != 0 && !exposureOff) || anyMask;
    const bool softOn = p.SoftFocusStrength != 0;
    const bool vignetteOn = p.VignetteStrength != 0;
    if (clarityOn) EnsureTables(N);
    double K0 = p.ClarityStrength * kClarityScale;
    if (anyMask) K0 = exposureOff ? 0 : p.ClarityStrength;
    const double sw = 2 * p.SoftFocusTonalWidth * p.SoftFocusTonalWidth + 0.4;

    CDIBPtr blurred;
    if (clarityOn || softOn) {
        // The blur runs on the processor: the pass reads it row by row.
        blurred = GetBlurCache(static_cast<float>(p.ClarityRadius), 0, p.ProgressCallback, p.ProgressUserData, source,
                               m_progress[1], m_progress[2], 0, 0);
        if (blurred.IsEmpty()) return false;
    }

    CDevelopParams::SelectiveOverlay overlay;
    if (p.ShowOverlay && dev) {
        for (int g = 0; g < 3; ++g) {
            if (dev->GetGroup(g).FindFirstActive() < 0) continue;
            std::array<bool, 3> only{};
            only[static_cast<std::size_t>(g)] = true;
            overlay = dev->GetSelectiveOverlay(only, CDevelopParams::TuningBrushes);
            groupFlags[static_cast<std::size_t>(g)] = true;
            break;
        }
    }
    std::array<AdjustmentCollection<int>, 3> sets;
    for (int g = 0; g < 3; ++g)
        if (groupFlags[static_cast<std::size_t>(g)]) CollectAdjustmentClarity(g, dev, &sets[static_cast<std::size_t>(g)]);

    double sx = 1, sy = 1;
    int Mh = 1;
    const bool maskMapping = anyMask || !overlay.Mask.IsEmpty();
    if (maskMapping) {
        sys::SIZE ms{0, 0};
        GetSelectiveMaskSize(2, dev, &ms);
        if (p.ReferenceSize.cx > 0) sx = static_cast<double>(ms.cx) / p.ReferenceSize.cx;
        if (p.ReferenceSize.cy > 0) sy = static_cast<double>(ms.cy) / p.ReferenceSize.cy;
        Mh = std::max(1, static_cast<int>(ms.cy));
    }
    const bool showOverlay = someTuning && !overlay.Mask.IsEmpty();
    T overlayColour[4] = {0, 0, 0, 0};
    if (showOverlay) {
        if constexpr (kDeep) {
            overlayColour[0] = overlay.Color16[2];  // red, green, blue
            overlayColour[1] = overlay.Color16[1];
            overlayColour[2] = overlay.Color16[0];
        } else {
            overlayColour[0] = overlay.Color[0];  // blue, green, red
            overlayColour[1] = overlay.Color[1];
            overlayColour[2] = overlay.Color[2];
        }
    }

    // The rows processed stay inside the image.
    C.left = std::max<long>(C.left, 0);
    C.right = std::min<long>(C.right, W);
    C.top = std::max<long>(C.top, 0);
    C.bottom = std::min<long>(C.bottom, H);
    if (C.right <= C.left || C.bottom <= C.top) return true;

    const std::vector<double>& Wt = m_contrastWeight;
    const std::vector<double>& Tt = m_sine;
    const double softStrength = p.SoftFocusStrength, bright = p.SoftFocusBrightness, contrast = p.SoftFocusContrast;
    const double vStrength = p.VignetteStrength;
    const double vTarget = vStrength > 0 ? kMax : 0.0;
    const long long rows = C.bottom - C.top;

    // Soft focus of one sample c over its blurred value cb with the tone
    // weight gw: a blend toward the blur, a screen blend by the brightness and
    // an overlay blend by the contrast.
    auto softFocus = [&](long long c, long long cb, double gw) -> long long {
        const double t = (1 - std::min(bright + contrast, 1.0)) * gw * 0.75;
        const float c1 = static_cast<float>((1 - t) * c + t * cb);
        const long long rc1 = std::max(0LL, NearF(c1));
        long long c2;
        if (bright * gw != 0)
            c2 = Near((cb - static_cast<long long>(static_cast<unsigned long long>(cb) * rc1 / kMaxI)) * (bright * gw) +
                      rc1);
        else
            c2 = NearF(c1);
        long long c3 = c2;
        if (contrast * gw != 0) {
            const long long c2p = std::clamp(c2, 0LL, kMaxI);
            const long long ov = cb >= kHalf ? (c2p + cb - cb * c2p / kMaxI) * 2 - kMaxI : cb * c2p / kMaxI * 2;
            c3 = Near((ov - c2) * (contrast * gw) + c2);
        }
        return std::clamp(c3, 0LL, kMaxI);
    };

    auto maskValue = [](const CDIBPtr& mask, int U, double col) -> int {
        const int h = mask->GetHeight(), w = mask->GetWidth();
        const int row = U < h ? h - 1 - U : 0;
        const int c = std::clamp(static_cast<int>(NearF(static_cast<float>(col))), 0, w - 1);
        return mask->GetScanLine(row)[c];
    };

    par::ProgressCtl progress;
    const bool completed = par::For(rows, 0, [&](par::BlockContext& block) {
        for (long long i = block.begin(); i < block.end(); ++i) {
            if (!block.Continue()) return;
            const long long k = C.top + i;
            const long long memRow = H + k - C.bottom - C.top;
            if (memRow < 0 || memRow >= H) continue;
            const T* src = reinterpret_cast<const T*>(source->GetScanLine(static_cast<int>(memRow)));
            T* out = reinterpret_cast<T*>(work->GetScanLine(static_cast<int>(memRow)));
            const T* blur = blurred.IsEmpty() ? nullptr
                                              : reinterpret_cast<const T*>(blurred->GetScanLine(static_cast<int>(memRow)));
            const int U = std::clamp(static_cast<int>(std::trunc(R.bottom * sy)) -
                                         static_cast<int>(std::trunc(static_cast<double>(k - C.top) * sy)),
                                     0, Mh - 1);
            const double dy = Sh + static_cast<double>(memRow) - R.bottom - cy;
            for (long x = C.left; x < C.right; ++x) {
                const T* s = src + x * stride;
                T* o = out + x * stride;
                const double maskCol = (x + R.left) * sx;
                double Z = 0;
                if (anyMask)
                    for (const AdjustmentCollection<int>& set : sets)
                        for (int j = 0; j < set.Count; ++j) {
                            const int m = maskValue(set.Masks[static_cast<std::size_t>(j)], U, maskCol);
                            if (m) Z += set.Values[static_cast<std::size_t>(j)] * (m / 255.0);
                        }
                const double K = anyMask ? (K0 + 0.01 * Z) * kClarityScale : K0;
                const double fade = [&] {
                    if (!vignetteOn) return 0.0;
                    const double D = shape.Distance(R.left + x - cx, dy);
                    const double f = D > 0 ? 1.0 : std::exp(D * D * (-1.0 / shape.s2));
                    return std::fabs(vStrength * f);
                }();

                if (grey) {
                    long long v = s[0];
                    const long long sb = blur ? blur[x] : v;
                    if (clarityOn) {
                        const long long d = v - sb;
                        const double t = (d > 0 ? 1.0 : d < 0 ? -1.0 : 0.0) * Tt[static_cast<std::size_t>(std::llabs(d))];
                        v += NearF(static_cast<float>(t * K * Wt[static_cast<std::size_t>(sb)]));
                    }
                    if (softOn) {
                        const double Y = v / kMax - 0.5;
                        const double gw = std::exp(-2 / (sw * sw) * Y * Y) * softStrength;
                        v = softFocus(v, sb, gw);
                    }
                    v = std::clamp(v, 0LL, kMaxI);
                    if (vignetteOn) v = std::clamp(Near(v * (1 - fade) + vTarget * fade), 0LL, kMaxI);
                    o[0] = static_cast<T>(v);
                    continue;
                }

                long long c[3] = {s[iR], s[iG], s[iB]};
                const long long cb[3] = {blur ? blur[x * stride + iR] : c[0], blur ? blur[x * stride + iG] : c[1],
                                         blur ? blur[x * stride + iB] : c[2]};
                if (clarityOn) {
                    const long long L = NearF(static_cast<float>(0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]));
                    const double wt = Wt[static_cast<std::size_t>(std::clamp(L, 0LL, kMaxI))];
                    for (int ch = 0; ch < 3; ++ch) {
                        const long long d = c[ch] - cb[ch];
                        const double t = (d > 0 ? 1.0 : d < 0 ? -1.0 : 0.0) * Tt[static_cast<std::size_t>(std::llabs(d))];
                        c[ch] = std::clamp(c[ch] + NearF(static_cast<float>(t * K * wt)), 0LL, kMaxI);
                    }
                }
                if (softOn) {
                    const double Y = 0.2126 * c[0] / kMax + 0.7152 * c[1] / kMax + 0.0722 * c[2] / kMax - 0.5;
                    const double gw = std::exp(-2 / (sw * sw) * Y * Y) * softStrength;
                    for (int ch = 0; ch < 3; ++ch) c[ch] = softFocus(c[ch], cb[ch], gw);
                }
                if (vignetteOn)
                    for (long long& v : c) v = std::clamp(Near(v * (1 - fade) + vTarget * fade), 0LL, kMaxI);
                if (convert) {
                    const double r = m_transferA[static_cast<std::size_t>(c[0])];
                    const double g = m_transferA[static_cast<std::size_t>(c[1])];
                    const double b = m_transferA[static_cast<std::size_t>(c[2])];
                    for (int ch = 0; ch < 3; ++ch) {
                        const long long v =
                            std::clamp(Near(M[ch][0] * r + M[ch][1] * g + M[ch][2] * b), 0LL, kMaxI);
                        c[ch] = m_transferB[static_cast<std::size_t>(v)];
                    }
                }
                if (p.ClippingWarning) {
                    int n = 0;
                    for (long long v : c) n += v >= p.ClippingHigh ? 1 : 0;
                    int add = 0;
                    if (n == 0) {
                        for (long long v : c) n += v <= p.ClippingLow ? 1 : 0;
                        add = 1;
                    }
                    if (n > 0) {
                        for (long long& v : c) v = Near(v * (1 - n / 3.0));
                        c[add] = Near(c[add] + kMax * n / 3.0);
                        for (long long& v : c) v = std::clamp(v, 0LL, kMaxI);
                    }
                }
                o[iR] = static_cast<T>(c[0]);
                o[iG] = static_cast<T>(c[1]);
                o[iB] = static_cast<T>(c[2]);
                if (showOverlay) {
                    const int m = maskValue(overlay.Mask, U, maskCol);
                    if (m) {
                        const int weight = static_cast<int>(m * kOpacityUnit);
                        if constexpr (kDeep)
                            BlendNormal16(o, overlayColour, weight, 3, 0);
                        else
                            BlendNormal8(o, overlayColour, weight, 3, 0);
                    }
                }
            }
            if (k % 10 == 0 && block.IsFirst() && p.ProgressCallback) {
                const int pos = static_cast<int>(
                    100 * (m_progress[2] + (static_cast<double>(k) / H) * (m_progress[3] - m_progress[2])));
                if (!p.ProgressCallback(p.ProgressUserData, pos, 100)) block.Cancel();
            }
        }
    }, &progress);
    return completed && progress.ShouldContinue();
}

template bool CDevelopTuningPartIII::Pass<std::uint8_t>(const CDIBPtr&, const CDIBPtr&,
                                                         const CDevelopTuningPartIIIParams&);
template bool CDevelopTuningPartIII::Pass<std::uint16_t>(const CDIBPtr&, const CDIBPtr&,
                                                          const CDevelopTuningPartIIIParams&);
