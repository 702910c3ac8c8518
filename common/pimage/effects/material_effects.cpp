#include "common/pimage/effects/material_effects.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <vector>

#include "common/pimage/bitmap/dib_alpha.h"
#include "common/pimage/filters/artistic/emboss.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/color/colorize.h"
#include "common/pimage/filters/framework/resample.h"
#include "common/pimage/filters/texture/add_noise.h"
#include "common/pimage/filters/noise/perlin_noise.h"
#include "common/pimage/layers/blend_image.h"
#include "platform/par/par.h"

namespace {

const bool kOilPaintBands =
    (RegisterBandFilter(COilPaint::kFilterId, [] { return std::make_unique<COilPaint>(); }), true);

// A cloud texture of the current source through the filter's cloud cache.
CDIBPtr Clouds(CImageFilter& f, const CFilterParams& caller, int octaves, double persistence, double frequency,
               int cover, double sharpness) {
    auto cp = SubFilterParams<CCloudParams>(caller);
    cp.octaves = octaves, cp.persistence = persistence, cp.frequency = frequency, cp.cover = cover;
    cp.sharpness = sharpness;
    return f.GetCloudCache(cp);
}

BlendParams Blend(int mode, int opacity) {
    BlendParams b;
    b.mode = mode;
    b.opacity = opacity;
    return b;
}

bool Report(const CFilterParams& p, int row, int rows) {
    return !p.ProgressCallback || p.ProgressCallback(p.ProgressUserData, row, rows) != 0;
}

}  // namespace

bool COilPaintParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const COilPaintParams*>(&other);
    return o && o->BrushWidth == BrushWidth && o->Intensity == Intensity && o->Vibrance == Vibrance;
}
bool CGraniteParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CGraniteParams*>(&other);
    return o && o->Angle == Angle && o->Radius == Radius && o->Threshold == Threshold;
}
bool COldParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const COldParams*>(&other);
    return o && o->Age == Age;
}
bool CGrainParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CGrainParams*>(&other);
    return o && o->Amount == Amount && o->Sharpness == Sharpness && o->Size == Size;
}

// ---- oil paint -------------------------------------------------------------------------

int COilPaint::ClassShift(int c) {
    if (c > 255) return 5;
    int shift = 7;
    for (int classes = 2; classes < c && shift > 0; classes *= 2) --shift;
    return shift;
}

int COilPaint::GetBandOverlap(int, const CFilterParams& params) const {
    const auto* p = dynamic_cast<const COilPaintParams*>(&params);
    return p ? std::clamp(p->BrushWidth, 0, 64) : 0;
}

CDIBPtr COilPaint::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<COilPaintParams*>(&baseParams);
    if (!p || source.IsEmpty() || source->GetBitCount() != 24 || !source->GetInfo() ||
        source->GetInfo()->bmiHeader.biCompression != 0)
        return {};
    SetCurrentSource(source);
    const int w = source->GetWidth(), h = source->GetHeight();
    CDIBPtr out = AllocateLike(source, w, h);
    if (out.IsEmpty()) {
        ReleaseSource();
        return {};
    }
    const int shift = ClassShift(p->Intensity);
    const int r = std::clamp(p->BrushWidth, 0, 64);
    const int e = p->Vibrance;
    std::vector<std::uint8_t> bright(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = source->GetScanLine(y);
        for (int x = 0; x < w; ++x)
            bright[static_cast<size_t>(y) * w + x] =
                static_cast<std::uint8_t>((2 * s[3 * x + 2] + 5 * s[3 * x + 1] + s[3 * x]) >> 3);
    }
    auto strong = [e](int v) { return (e > 0 && v < 140) || (e < 0 && v > 100); };
    auto weak = [e](int v) { return (e > 0 && v < 180) || (e < 0 && v > 60); };
    std::atomic<int> rowsDone{0};
    const bool ok = par::For(h, 0, [&](par::BlockContext& block) {
        std::array<int, 256> count{};
        for (long long yy = block.begin(); yy < block.end(); ++yy) {
            if (!block.Continue()) return;
            const int y = static_cast<int>(yy);
            const int y0 = std::max(0, y - r), y1 = std::min(h - 1, y + r);
            std::uint8_t* d = out->GetScanLine(y);
            for (int x = 0; x < w; ++x) {
                const int x0 = std::max(0, x - r), x1 = std::min(w - 1, x + r);
                count.fill(0);
                for (int j = y0; j <= y1; ++j) {
                    const std::uint8_t* b = bright.data() + static_cast<size_t>(j) * w;
                    for (int i = x0; i <= x1; ++i) ++count[static_cast<size_t>(b[i] >> shift)];
                }
                int best = 0;
                for (int c = 1; c < 256; ++c)
                    if (count[static_cast<size_t>(c)] > count[static_cast<size_t>(best)]) best = c;
                int sum[3] = {0, 0, 0};
                for (int j = y0; j <= y1; ++j) {
                    const std::uint8_t* b = bright.data() + static_cast<size_t>(j) * w;
                    const std::uint8_t* s = source->GetScanLine(j);
                    for (int i = x0; i <= x1; ++i)
                        if ((b[i] >> shift) == best) sum[0] += s[3 * i], sum[1] += s[3 * i + 1], sum[2] += s[3 * i + 2];
                }
                const int n = count[static_cast<size_t>(best)];
                std::uint8_t B = static_cast<std::uint8_t>(sum[0] / n), G = static_cast<std::uint8_t>(sum[1] / n),
                             R = static_cast<std::uint8_t>(sum[2] / n);
                if (e != 0) {
                    if (B > R && B > G) {
                        if (strong(B)) B = static_cast<std::uint8_t>(B + 10 * e);
                        else if (weak(B)) B = static_cast<std::uint8_t>(B + 5 * e);
                    } else if (R > G) {
                        if (strong(R)) R = static_cast<std::uint8_t>(R + 6 * e);
                        else if (weak(R)) R = static_cast<std::uint8_t>(R + 3 * e);
                    } else {
                        if (strong(G)) G = static_cast<std::uint8_t>(G + 3 * e);
                        else if (weak(G)) G = static_cast<std::uint8_t>(G + e);
                    }
                }
                d[3 * x] = B, d[3 * x + 1] = G, d[3 * x + 2] = R;
            }
            const int done = rowsDone.fetch_add(1) + 1;
            if (block.IsFirst() && !Report(*p, done, h)) block.Cancel();
        }
    });
    ReleaseSource();
    return ok ? out : CDIBPtr();
}

// ---- granite ---------------------------------------------------------------------------

CDIBPtr CGranite::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CGraniteParams*>(&baseParams);
    if (!p || source.IsEmpty() || source->GetBitCount() != 24) return {};
    SetCurrentSource(source);
    struct Release {
        CImageFilter* f;
        ~Release() { f->ReleaseSource(); }
    } release{this};
    const CDIBPtr clouds = Clouds(*this, *p, 7, 0.56, 0.033, 103, 0.91);
    if (clouds.IsEmpty()) return {};
    CEmboss emboss;
    auto ep = SubFilterParams<CEmbossParams>(*p);
    ep.Azimuth = p->Angle, ep.Elevation = 15, ep.Weight = 4, ep.KeepOriginalFormat = 0;
    const CDIBPtr relief = emboss.Apply(clouds, ep);
    const int w = source->GetWidth(), h = source->GetHeight();
    if (relief.IsEmpty() || relief->GetBitCount() != 8 || relief->GetWidth() != w || relief->GetHeight() != h) return {};
    CDIBPtr out = AllocateLike(source, w, h);
    if (out.IsEmpty()) return {};
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = source->GetScanLine(y);
        const std::uint8_t* g = relief->GetScanLine(y);
        std::uint8_t* d = out->GetScanLine(y);
        for (int x = 0; x < w; ++x) {
            const int lift = g[x] - 128;
            for (int c = 0; c < 3; ++c) {
                const int v = s[3 * x + c];
                const int soft = v + ((100 * (100 - v)) >> 8);
                d[3 * x + c] = static_cast<std::uint8_t>(std::clamp(soft + lift, 0, 255));
            }
        }
        if (!Report(*p, y, h)) return {};
    }
    return out;
}

// ---- old photo -------------------------------------------------------------------------

CDIBPtr COld::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<COldParams*>(&baseParams);
    if (!p || source.IsEmpty() || source->GetBitCount() != 24) return {};
    SetCurrentSource(source);
    struct Release {
        COld* f;
        ~Release() {
            f->ReleaseSource();
            if (!f->GetCaching()) f->SetCaching(0);
        }
    } release{this};
    const int w = source->GetWidth(), h = source->GetHeight();
    const CDIBPtr paper = Clouds(*this, *p, 10, 0.54, 0.014, 62, 0.99);
    CDIBPtr white = AllocateLike(source, w, h);
    if (paper.IsEmpty() || white.IsEmpty() || !FillDIB(white, 0xFFFFFF, 255)) return {};
    CAddNoise noise;
    auto np = SubFilterParams<CAddNoiseParams>(*p);
    np.Intensity = 900, np.ColorProximity = 100, np.AdjustColor = 0, np.AdjustArea = 0, np.MonochromeNoise = 1;
    np.noiseColorAdjust = 0, np.noiseSource = 0, np.RandomSeed = 1;
    const CDIBPtr speckle = noise.Apply(white, np);
    if (speckle.IsEmpty()) return {};
    const CDIBPtr mottled = CompositeImages(paper, CDIBPtr(), speckle, CDIBPtr(), Blend(0, 20));
    if (mottled.IsEmpty()) return {};
    CColorize colorize;
    auto cp = SubFilterParams<CColorizeParams>(*p);
    cp.HuePer = 8, cp.SatPer = 24;
    const CDIBPtr tint = colorize.Apply(mottled, cp);
    if (tint.IsEmpty() || tint->GetBitCount() != 24) return {};
    CDIBPtr out = AllocateLike(source, w, h);
    if (out.IsEmpty()) return {};
    // Ages outside 0 .. 255 would extrapolate past the paper or the picture.
    const long long a = 255LL - std::clamp(p->Age, 0, 255);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = source->GetScanLine(y);
        const std::uint8_t* t = tint->GetScanLine(y);
        std::uint8_t* d = out->GetScanLine(y);
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* sp = s + 3 * x;
            const std::uint8_t* tp = t + 3 * x;
            const double diff = (0.3 * sp[2] + 0.59 * sp[1] + 0.11 * sp[0]) - (0.3 * tp[2] + 0.59 * tp[1] + 0.11 * tp[0]);
            for (int c = 0; c < 3; ++c) {
                const long long target = static_cast<long long>(std::clamp(tp[c] + diff, 0.0, 255.0));
                const long long v = a > 254 ? target : tp[c] + ((a * (target - tp[c])) >> 8);
                d[3 * x + c] = static_cast<std::uint8_t>(std::clamp(v, 0LL, 255LL));
            }
        }
        if (!Report(*p, y, h)) return {};
    }
    return out;
}

// ---- film grain ------------------------------------------------------------------------

CGrain::CGrain() { m_formats = {kDIB_RGBA64, kDIB_BGRA32, kDIB_BGR24}; }

CDIBPtr CGrain::MakeNoiseTexture(const CDIBPtr& image) {
    if (image.IsEmpty() || image->GetBitCount() != 24 || !FillDIB(image, 0x808080, 255)) return {};
    CAddNoise noise;
    CAddNoiseParams np;
    np.Intensity = 500, np.MonochromeNoise = 1, np.FillWithNoise = 1;
    return noise.Apply(image, np);
}

CDIBPtr CGrain::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CGrainParams*>(&baseParams);
    if (!p || source.IsEmpty()) return {};
    SetCurrentSource(source);
    struct Release {
        CImageFilter* f;
        ~Release() { f->ReleaseSource(); }
    } release{this};
    const int w = source->GetWidth(), h = source->GetHeight();
    // Sizes outside 1 .. 100 would scale the texture past the picture or to nothing.
    const float k = GetSizeScale(std::clamp(p->Size, 1, 100));
    const int tw = std::max(1, static_cast<int>(static_cast<float>(w) * (1.0f / k)));
    const int th = std::max(1, static_cast<int>(static_cast<float>(h) * (1.0f / k)));
    if (m_texture.IsEmpty() || m_texture->GetWidth() != tw || m_texture->GetHeight() != th) {
        auto factory = GetDIBFactory();
        CDIBPtr blank = factory ? factory->GetDIB(tw, th, 24) : CDIBPtr();
        m_texture = MakeNoiseTexture(blank);
        if (m_texture.IsEmpty()) return {};
    }
    CDIBPtr grain = m_texture;
    // A blur radius past 100 pixels (sharpness 1500) leaves a flat grey.
    const int sharpness = std::clamp(p->Sharpness, 0, 1500);
    if (sharpness != 0) {
        CGaussianBlur blur;
        auto bp = SubFilterParams<CGaussianBlurParams>(*p);
        bp.Radius = GetBlurRadius(sharpness);
        grain = blur.Apply(grain, bp);
        if (grain.IsEmpty()) return {};
    }
    CResample resample;
    auto rp = SubFilterParams<CResampleParams>(*p);
    rp.Width = w, rp.Height = h;
    grain = resample.Apply(grain, rp);
    if (grain.IsEmpty()) return {};
    return CompositeImages(source, CDIBPtr(), grain, CDIBPtr(), Blend(5, std::clamp(p->Amount, 0, 100)));
}
