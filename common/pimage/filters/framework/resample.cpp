#include "common/pimage/filters/framework/resample.h"

#include <algorithm>
#include <cstring>
#include <atomic>
#include <cmath>
#include <vector>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/filters/framework/shrink.h"
#include "common/pimage/gpu/enhanced_resample.h"
#include "platform/par/par.h"
#include "platform/system/eventlog.h"

bool CResampleParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CResampleParams*>(&other);
    return o && o->Width == Width && o->Height == Height && o->Method == Method && o->Sharpen == Sharpen &&
           o->SharpenInt == SharpenInt && o->Reserved2 == Reserved2 && o->Reserved3 == Reserved3;
}

CResample::CResample() {
    m_formats = {kDIB_Gray8, kDIB_BGR24, kDIB_BGRA32, kDIB_RGBA64};
    m_threadLimit = 2;  // at most two bands
}

sys::SIZE CResample::GetOutputSize(const CDIBPtr&, const CFilterParams& params) const {
    const auto* p = dynamic_cast<const CResampleParams*>(&params);
    return p ? sys::SIZE{p->Width, p->Height} : sys::SIZE{0, 0};
}

namespace {
double Sinc(double t) {
    if (t == 0.0) return 1.0;
    const double pt = M_PI * t;
    return std::sin(pt) / pt;
}
}  // namespace

double CResample::Support(int method) {
    switch (method) {
        case 0: return 0.5;
        case 1:
        case 2: return 1.0;
        case 3: return 1.5;
        case 4:
        case 6: return 2.0;
        default: return 3.0;
    }
}

double CResample::Weight(int method, double x) {
    const double a = std::fabs(x);
    switch (method) {
        case 0: return (x > -0.5 && x <= 0.5) ? 1.0 : 0.0;
        case 1: return a < 1.0 ? 1.0 - a : 0.0;
        case 2: return a < 1.0 ? (2.0 * a - 3.0) * a * a + 1.0 : 0.0;
        case 3:
            if (a < 0.5) return 0.75 - a * a;
            if (a < 1.5) return 0.5 * (a - 1.5) * (a - 1.5);
            return 0.0;
        case 4:
            if (a < 1.0) return 0.5 * a * a * a - a * a + 2.0 / 3.0;
            if (a < 2.0) return (2.0 - a) * (2.0 - a) * (2.0 - a) / 6.0;
            return 0.0;
        case 6: {
            const double B = 1.0 / 3.0, C = 1.0 / 3.0;
            if (a < 1.0)
                return ((12 - 9 * B - 6 * C) * a * a * a + (-18 + 12 * B + 6 * C) * a * a + (6 - 2 * B)) / 6.0;
            if (a < 2.0)
                return ((-B - 6 * C) * a * a * a + (6 * B + 30 * C) * a * a + (-12 * B - 48 * C) * a +
                        (8 * B + 24 * C)) /
                       6.0;
            return 0.0;
        }
        default: return a < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0;
    }
}

namespace {

struct Contribution {
    int first = 0;
    std::vector<float> weights;
};

// Weights for every target position along one axis.
std::vector<Contribution> BuildContributions(int srcLen, int dstLen, int method) {
    std::vector<Contribution> out(dstLen);
    const double scale = static_cast<double>(dstLen) / srcLen;
    const double stretch = scale < 1.0 ? 1.0 / scale : 1.0;
    const double support = CResample::Support(method) * stretch;
    for (int i = 0; i < dstLen; ++i) {
        const double center = (i + 0.5) / scale - 0.5;
        int lo = static_cast<int>(std::floor(center - support));
        int hi = static_cast<int>(std::ceil(center + support));
        std::vector<double> w;
        double sum = 0.0;
        Contribution& c = out[i];
        c.first = std::max(lo, 0);
        lo = c.first;
        hi = std::min(hi, srcLen - 1);
        for (int k = lo; k <= hi; ++k) {
            const double v = CResample::Weight(method, (k - center) / stretch);
            w.push_back(v);
            sum += v;
        }
        if (w.empty() || std::fabs(sum) < 1e-12) {
            // Nearest sample.
            c.first = std::clamp(static_cast<int>(std::lround(center)), 0, srcLen - 1);
            c.weights = {1.0f};
            continue;
        }
        c.weights.resize(w.size());
        for (std::size_t k = 0; k < w.size(); ++k) c.weights[k] = static_cast<float>(w[k] / sum);
    }
    return out;
}

template <class T, int C>
bool ResampleTyped(const CDIB& src, const CDIB& dst, int method, const CFilterParams& params) {
    const int sw = src.GetWidth(), sh = src.GetHeight(), dw = dst.GetWidth(), dh = dst.GetHeight();
    const float maxV = sizeof(T) == 1 ? 255.0f : 65535.0f;
    const auto cx = BuildContributions(sw, dw, method);
    const auto cy = BuildContributions(sh, dh, method);
    // Horizontal pass into a float buffer of sh rows x dw pixels.
    std::vector<float> mid(static_cast<std::size_t>(sh) * dw * C);
    std::atomic<long long> done{0};
    const long long total = static_cast<long long>(sh) + dh;
    auto report = [&](par::BlockContext& block) {
        const long long n = done.fetch_add(1) + 1;
        if (block.IsFirst() && !params.ReportProgress(static_cast<double>(n), static_cast<double>(total)))
            block.Cancel();
    };
    bool ok = par::For(sh, 0, [&](par::BlockContext& block) {
        for (long long y = block.begin(); y < block.end() && block.Continue(); ++y) {
            const T* s = reinterpret_cast<const T*>(src.GetScanLine(static_cast<int>(y)));
            float* m = mid.data() + static_cast<std::size_t>(y) * dw * C;
            for (int x = 0; x < dw; ++x) {
                const Contribution& c = cx[x];
                float acc[C] = {};
                for (std::size_t k = 0; k < c.weights.size(); ++k) {
                    const T* p = s + static_cast<std::size_t>(c.first + static_cast<int>(k)) * C;
                    for (int ch = 0; ch < C; ++ch) acc[ch] += c.weights[k] * static_cast<float>(p[ch]);
                }
                for (int ch = 0; ch < C; ++ch) m[static_cast<std::size_t>(x) * C + ch] = acc[ch];
            }
            report(block);
        }
    });
    if (!ok) return false;
    ok = par::For(dh, 0, [&](par::BlockContext& block) {
        std::vector<float> acc(static_cast<std::size_t>(dw) * C);
        for (long long y = block.begin(); y < block.end() && block.Continue(); ++y) {
            const Contribution& c = cy[y];
            std::fill(acc.begin(), acc.end(), 0.0f);
            for (std::size_t k = 0; k < c.weights.size(); ++k) {
                const float* m = mid.data() + static_cast<std::size_t>(c.first + static_cast<int>(k)) * dw * C;
                const float wk = c.weights[k];
                for (std::size_t i = 0; i < acc.size(); ++i) acc[i] += wk * m[i];
            }
            T* d = reinterpret_cast<T*>(dst.GetScanLine(static_cast<int>(y)));
            for (std::size_t i = 0; i < acc.size(); ++i)
                d[i] = static_cast<T>(std::clamp(std::nearbyint(acc[i]), 0.0f, maxV));
            report(block);
        }
    });
    return ok;
}

}  // namespace

CDIBPtr CResample::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CResampleParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    SetCurrentSource(source);
    CDIBPtr out;
    const int w = params->Width, h = params->Height;
    if (w > 0 && h > 0 && w <= kDIBMaxDimension && h <= kDIBMaxDimension) {
        int method = params->Method;
        // The sharpness-controlled method: the enhanced resampler for 24-bit
        // and 64-bit images of at least 8 x 8 pixels.
        if (method == 7 && w >= 8 && h >= 8 && (source->GetBitCount() == 24 || source->GetBitCount() == 64)) {
            CDIBPtr src = MakeContiguousDIB(source);
            CDIBPtr dest = src.IsEmpty() ? CDIBPtr() : AllocateLike(src, w, h);
            // A strong reduction leaves the target's alpha words as they are:
            // a fresh target starts cleared, so the result never depends on
            // what its memory held before.
            if (!dest.IsEmpty() && dest->GetBits())
                std::memset(dest->GetBits(), 0, static_cast<std::size_t>(dest->GetStride()) * static_cast<std::size_t>(h));
            if (!dest.IsEmpty() && dest->GetBits() &&
                pgpu::EnhancedResample(src, dest, params->Sharpen, params->SharpenInt, params->ProgressCallback,
                                       params->ProgressUserData)) {
                ReleaseSource();
                return dest;
            }
        }
        if (method == 9) {
            // The graphics-card cubic path is not available here.
            sys::DebugOut("IP_HighQualityCubicOnGPU resampling failed to resize a %d x %d, %d bit image to %d x %d\n",
                          source->GetWidth(), source->GetHeight(), source->GetBitCount(), w, h);
            method = 5;
        }
        // Methods 7 (the sharpness-controlled method) and 8 (the 8-bit grey
        // path) have no weights of their own here: they resample with the
        // three-lobe windowed sinc, which method 7 also uses for targets with
        // a side below 8 pixels. Any unlisted number does the same.
        if (method < 0 || method > 6) method = 5;
        if (Support(method) > w || Support(method) > h) method = 0;
        // A result of more than 2,147,483,647 bytes is refused before any
        // allocation.
        const double bytes = static_cast<double>(DIBContiguousStride(w, source->GetBitCount())) * h;
        if (bytes <= 2147483647.0) out = AllocateLike(source, w, h);
        if (!out.IsEmpty()) {
            bool ok = false;
            switch (source->GetBitCount()) {
                case 8: ok = ResampleTyped<std::uint8_t, 1>(*source, *out, method, *params); break;
                case 24: ok = ResampleTyped<std::uint8_t, 3>(*source, *out, method, *params); break;
                case 32: ok = ResampleTyped<std::uint8_t, 4>(*source, *out, method, *params); break;
                case 64: ok = ResampleTyped<std::uint16_t, 4>(*source, *out, method, *params); break;
                default: break;
            }
            if (!ok) out.Release();
        }
    }
    ReleaseSource();
    return out;
}

CDIBPtr ResampleImage(const CDIBPtr& image, int width, int height) {
    CResample r;
    CResampleParams p(width, height);
    return r.Apply(image, p);
}

int ResampleToSize(const CDIBPtr& source, CDIBPtr& result, int) {
    if (source.IsEmpty() || result.IsEmpty()) return 0;
    CResample r;
    CResampleParams p(result->GetWidth(), result->GetHeight());
    result = r.Apply(source, p);
    return result.IsEmpty() ? 0 : 1;
}

int ResampleTwoStep(const CDIBPtr& source, CDIBPtr& result, int shrinkerOption) {
    if (source.IsEmpty() || result.IsEmpty()) return 0;
    const int sw = source->GetWidth(), sh = source->GetHeight();
    const int tw = result->GetWidth(), th = result->GetHeight();
    const bool growW = tw > sw, growH = th > sh;
    auto shrink = [&](const CDIBPtr& from) {
        if (from->GetPixelFormat() == kDIB_Gray16) {
            // The general shrinker reads 16-bit pixels as 5-5-5 colour: grey
            // goes through the 16-bit colour layout instead.
            CDIBPtr deep = ConvertGray16To64(from);
            return deep.IsEmpty() ? 0 : ShrinkDIBArea64(deep, result, shrinkerOption);
        }
        return from->GetPixelFormat() == kDIB_RGBA64 ? ShrinkDIBArea64(from, result, shrinkerOption)
                                                     : ShrinkDIBArea(from, result, shrinkerOption);
    };
    if (growW && growH) return ResampleToSize(source, result, 0);
    if (!growW && !growH) return shrink(source);
    auto factory = GetDIBFactory();
    if (!factory) return 0;
    CDIBPtr middle = factory->GetDIB(std::max(sw, tw), std::max(sh, th), source->GetBitCount(),
                                     source->GetPaletteSize(), source->GetPalette(), nullptr,
                                     source->GetPixelFormat() == kDIB_Gray16);
    if (middle.IsEmpty() || !ResampleToSize(source, middle, 0)) return 0;
    return shrink(middle);
}

int ResampleImage(const CDIBPtr& source, CDIBPtr& result, sys::SIZE target, int skipGreyShortcut) {
    if (source.IsEmpty()) return 0;
    auto factory = GetDIBFactory();
    if (!factory) return 0;
    const DIBPixelFormat f = source->GetPixelFormat();
    if (!skipGreyShortcut && f == kDIB_Gray8 && target.cx < source->GetWidth() && target.cy < source->GetHeight()) {
        result = factory->GetDIB(target.cx, target.cy, 8);
        return result.IsEmpty() ? 0 : ShrinkDIBArea8(source, result, 1);
    }
    if (f == kDIB_BGRA32) {
        CResample r;
        CResampleParams p(target.cx, target.cy, 9);
        result = r.Apply(source, p);
        return result.IsEmpty() ? 0 : 1;
    }
    result = factory->GetDIB(target.cx, target.cy, 24);
    if (result.IsEmpty()) return 0;
    return ResampleTwoStep(source, result, 1);
}
