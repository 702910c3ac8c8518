#include "common/pimage/filters/blur/gaussian_blur.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/filters/framework/d2d_effect.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "platform/gfx/fx/builtin/builtin.h"
#include "platform/par/par.h"

namespace {
// Entry 98 of the program's feature table (on): 32-bit sources of the blur
// convert to 24-bit when a conversion is asked for directly.
constexpr bool kConvert32To24 = true;
}  // namespace

bool CGaussianBlurParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CGaussianBlurParams*>(&other);
    return o && o->Radius == Radius && o->IntegerRadius == IntegerRadius &&
           o->StopBlurringAtBorders == StopBlurringAtBorders && o->UseGPUFor64Bit == UseGPUFor64Bit;
}

CGaussianBlur::CGaussianBlur() {
    m_formats = {kDIB_BGR24, kDIB_BGRA32, kDIB_RGBA64, kDIB_Gray8, kDIB_Gray16};
    m_alphaPolicy = 2;
}

CDIBPtr CGaussianBlur::ConvertToSupportedFormat(const CDIBPtr& source, const CFilterParams& params) {
    if (m_formats.empty() || source.IsEmpty()) return {};
    if (source->GetPixelFormat() == kDIB_BGRA32 && kConvert32To24) {
        const DIBPixelFormat only = kDIB_BGR24;
        return ConvertDIBToFormat(source, FindBestPixelFormat(source->GetPixelFormat(), &only, 1));
    }
    return CImageFilter::ConvertToSupportedFormat(source, params);
}

namespace {

// Shared state of the two passes of one blur.
struct PassState {
    const CGaussianBlurParams* params;
    std::atomic<int> counter{0};
    std::atomic<int> keepGoing{1};
    int total = 1;

    // After a line: count it; block 0 reports. False = stop.
    void LineDone(bool firstBlock) {
        const int c = counter.fetch_add(1, std::memory_order_relaxed) + 1;
        if (!firstBlock || !params->ProgressCallback) return;
        const double pos =
            (static_cast<double>(c) / total * (params->ProgressEnd - params->ProgressStart) + params->ProgressStart) *
            100.0;
        if (params->ProgressCallback(params->ProgressUserData, static_cast<int>(pos), 100) == 0) keepGoing = 0;
    }
};

// The lines of one pass, `lanes` independent samples per position. Column
// lines: a group of adjacent columns, every sample of their pixels (the alpha
// word of 64-bit pixels too; the row pass overwrites it). Row lines: a group
// of rows, the blurred channels of each.
template <class T>
struct ColumnGroup {
    std::uint8_t* const* inRows;
    std::uint8_t* const* outRows;
    std::size_t offset;  // bytes to the group's first sample
    int lanes;
    void Load(int k, std::int32_t* dst) const {
        const T* px = reinterpret_cast<const T*>(inRows[k] + offset);
        for (int l = 0; l < lanes; ++l) dst[l] = px[l];
    }
    void Store(int k, const std::int32_t* v) const {
        T* px = reinterpret_cast<T*>(outRows[k] + offset);
        for (int l = 0; l < lanes; ++l) px[l] = static_cast<T>(v[l]);
    }
};

template <class T, int C, int P>
struct RowGroup {
    std::uint8_t* const* rows;  // the group's rows (read and written in place)
    int count;
    int lanes;  // count * C
    void Load(int k, std::int32_t* dst) const {
        for (int r = 0; r < count; ++r) {
            const T* px = reinterpret_cast<const T*>(rows[r]) + static_cast<std::size_t>(k) * P;
            for (int c = 0; c < C; ++c) dst[r * C + c] = px[c];
        }
    }
    void Store(int k, const std::int32_t* v) const {
        for (int r = 0; r < count; ++r) {
            T* px = reinterpret_cast<T*>(rows[r]) + static_cast<std::size_t>(k) * P;
            for (int c = 0; c < C; ++c) px[c] = static_cast<T>(v[r * C + c]);
            if constexpr (P == 4) px[3] = static_cast<T>(65535);
        }
    }
};

// Per-chunk scratch: a ring of recent samples, the edge samples, the sums
// and the outputs of one position, per lane.
struct LineScratch {
    std::vector<std::int32_t> ring, x0, xLast, out;
    std::vector<float> f1, f2;
    std::vector<std::int64_t> i1, i2;
};

// Fractional-radius kernel over one line. The samples the sweep needs lag at
// most 2f + 1 positions behind the newest read, so a ring of 2f + 2
// positions holds them; reading runs ahead of writing, which lets the row
// pass work in place.
template <class T, class Access>
void BlurLineFractional(const Access& acc, int len, int f, float a, float N, bool stop, bool roundHalf,
                        LineScratch& s) {
    constexpr float kMax = sizeof(T) == 1 ? 255.0f : 65535.0f;
    const int lanes = acc.lanes;
    const int ringSize = std::bit_ceil(static_cast<unsigned>(2 * f + 2));  // power of two: masks, not divisions
    const int lo = f + 1;
    s.ring.resize(static_cast<std::size_t>(ringSize) * lanes);
    s.x0.resize(lanes);
    s.xLast.resize(lanes);
    s.out.resize(lanes);
    s.f1.resize(lanes);
    s.f2.resize(lanes);
    auto slot = [&](int k) { return s.ring.data() + static_cast<std::size_t>((k + lo) & (ringSize - 1)) * lanes; };
    acc.Load(0, s.x0.data());
    acc.Load(len - 1, s.xLast.data());
    float* S1 = s.f1.data();
    float* S2 = s.f2.data();
    std::int32_t* o = s.out.data();
    for (int l = 0; l < lanes; ++l) {
        S2[l] = static_cast<float>(s.x0[l]);
        S1[l] = -static_cast<float>(s.x0[l]);
    }
    const float half = roundHalf ? 0.5f : 0.0f;
    for (int j = -2 * f - 1; j <= len - 1; ++j) {
        std::int32_t* v = slot(j + f);
        acc.Load(std::clamp(j + f, 0, len - 1), v);
        if (j < 0) {
            for (int l = 0; l < lanes; ++l) {
                const float fv = static_cast<float>(v[l]);
                S2[l] = S2[l] + (a * fv + S1[l]);
                S1[l] = S1[l] + fv;
            }
            if (j >= -f) {
                const std::int32_t* xj = slot(j);
                for (int l = 0; l < lanes; ++l) S1[l] = S1[l] - static_cast<float>(2 * xj[l]);
            }
            continue;
        }
        const std::int32_t* xOld = slot(j - f - 1);
        const std::int32_t* xMid = slot(j - f);
        const std::int32_t* xj = slot(j);
        for (int l = 0; l < lanes; ++l) {
            const float fv = static_cast<float>(v[l]);
            S2[l] = S2[l] + (a * fv + S1[l]);
            S1[l] = S1[l] + fv;
            S2[l] = S2[l] - a * static_cast<float>(xOld[l]);
            S1[l] = S1[l] + static_cast<float>(xMid[l] - 2 * xj[l]);
        }
        int wLo = 0, wHi = 0;
        if (stop) {
            const int nLo = f - j, nHi = j + f + 1 - len;
            if (nLo > 0) wLo = static_cast<int>(static_cast<float>(nLo * (nLo - 1) / 2) + static_cast<float>(nLo) * a);
            if (nHi > 0) wHi = static_cast<int>(static_cast<float>(nHi * (nHi - 1) / 2) + static_cast<float>(nHi) * a);
        }
        const float den = N - static_cast<float>(wLo + wHi);
        if (wLo == 0 && wHi == 0) {
            for (int l = 0; l < lanes; ++l) {
                const float q = std::min(std::max(S2[l] / den + half, 0.0f), kMax);
                o[l] = static_cast<std::int32_t>(q);
            }
        } else {
            for (int l = 0; l < lanes; ++l) {
                const std::int64_t edge =
                    static_cast<std::int64_t>(s.x0[l]) * wLo + static_cast<std::int64_t>(s.xLast[l]) * wHi;
                const float q = std::min(std::max((S2[l] - static_cast<float>(edge)) / den + half, 0.0f), kMax);
                o[l] = static_cast<std::int32_t>(q);
            }
        }
        acc.Store(j, o);
    }
}

// Integer-radius kernel over one line (ring of 2d + 1 positions).
template <class T, class Access>
void BlurLineInteger(const Access& acc, int len, int d, bool stop, LineScratch& s) {
    constexpr std::int64_t kMax = sizeof(T) == 1 ? 255 : 65535;
    const int lanes = acc.lanes;
    const int ringSize = std::bit_ceil(static_cast<unsigned>(2 * d + 1));
    const int lo = d;
    s.ring.resize(static_cast<std::size_t>(ringSize) * lanes);
    s.x0.resize(lanes);
    s.xLast.resize(lanes);
    s.out.resize(lanes);
    s.i1.assign(lanes, 0);
    s.i2.assign(lanes, 0);
    auto slot = [&](int k) { return s.ring.data() + static_cast<std::size_t>((k + lo) & (ringSize - 1)) * lanes; };
    acc.Load(0, s.x0.data());
    acc.Load(len - 1, s.xLast.data());
    std::int64_t* S1 = s.i1.data();
    std::int64_t* S2 = s.i2.data();
    std::int32_t* o = s.out.data();
    const std::int64_t N = static_cast<std::int64_t>(d) * d;
    for (int j = -2 * d; j <= len - 1; ++j) {
        if (j >= 0) {
            std::int64_t wLo = 0, wHi = 0;
            if (stop) {
                const std::int64_t nLo = d - j, nHi = static_cast<std::int64_t>(d) - len + j + 1;
                if (nLo > 0) wLo = (nLo - 1) * nLo / 2;
                if (nHi > 0) wHi = (nHi - 1) * nHi / 2;
            }
            const std::int64_t div = N - wLo - wHi;
            const std::int32_t* xOld = slot(j - d);
            const std::int32_t* xj = slot(j);
            for (int l = 0; l < lanes; ++l) {
                S1[l] += xOld[l] - 2 * static_cast<std::int64_t>(xj[l]);
                const std::int64_t num = S2[l] - s.x0[l] * wLo - s.xLast[l] * wHi;
                o[l] = static_cast<std::int32_t>(std::clamp<std::int64_t>((num + div / 2) / div, 0, kMax));
            }
            acc.Store(j, o);
        } else if (j >= -d) {
            const std::int32_t* xj = slot(j);
            for (int l = 0; l < lanes; ++l) S1[l] -= 2 * static_cast<std::int64_t>(xj[l]);
        }
        std::int32_t* v = slot(j + d);
        acc.Load(std::clamp(j + d, 0, len - 1), v);
        for (int l = 0; l < lanes; ++l) {
            S1[l] += v[l];
            S2[l] += S1[l];
        }
    }
}

// Pixels of a column group in the column pass, rows of a row group in the
// row pass.
constexpr int kColumnGroup = 32;
constexpr int kRowGroup = 8;
constexpr int kGroupsPerBlock = 2;

template <class T, int C, int P>
int BlurPasses(const CDIB& result, const CDIB& source, const CGaussianBlurParams& params, bool integer,
               bool roundHalf) {
    const int w = source.GetWidth(), h = source.GetHeight();
    std::vector<std::uint8_t*> srcRows(h), dstRows(h);
    for (int y = 0; y < h; ++y) {
        srcRows[y] = source.GetScanLine(y);
        dstRows[y] = result.GetScanLine(y);
        if (!srcRows[y] || !dstRows[y]) return 0;
    }
    const float r = params.Radius;
    int f = 0, d = 0;
    float a = 0.0f, N = 0.0f;
    if (integer) {
        d = static_cast<int>(r * 0.75f + 0.5f) + 1;
    } else {
        const float R = std::sqrt(r * r * 0.5625f + 1.0f);
        f = static_cast<int>(std::floor(R));
        a = R - static_cast<float>(f);
        N = static_cast<float>(2 * f + 1) * a + static_cast<float>(f * f);
    }
    const bool stop = params.StopBlurringAtBorders != 0;
    PassState state;
    state.params = &params;
    state.total = w + h;
    const std::size_t pixelBytes = sizeof(T) * P;

    auto blur = [&](const auto& acc, int len, LineScratch& s) {
        if (integer)
            BlurLineInteger<T>(acc, len, d, stop, s);
        else
            BlurLineFractional<T>(acc, len, f, a, N, stop, roundHalf, s);
    };
    // A fresh result is first touched here. The column pass would fault its
    // pages in from every thread at once, all in the same regions, and the
    // threads then queue on the page-table locks; touch it in row bands first.
    if (&result != &source && w > 0) {
        const std::size_t rowBytes = static_cast<std::size_t>(w) * pixelBytes;
        par::For(h, 0, [&](par::BlockContext& block) {
            for (long long y = block.begin(); y < block.end(); ++y) {
                volatile std::uint8_t* row = dstRows[y];
                for (std::size_t x = 0; x < rowBytes; x += 4096) row[x] = 0;
                row[rowBytes - 1] = 0;
            }
        });
    }
    const int columnGroups = (w + kColumnGroup - 1) / kColumnGroup;
    // Small fixed blocks: lines are independent, so the result does not
    // depend on the split, and a busy core does not hold up the others.
    par::For(columnGroups, kGroupsPerBlock, [&](par::BlockContext& block) {
        LineScratch s;
        for (long long g = block.begin(); g < block.end(); ++g) {
            if (!state.keepGoing.load(std::memory_order_relaxed)) return;
            const int first = static_cast<int>(g) * kColumnGroup;
            const int count = std::min(kColumnGroup, w - first);
            const ColumnGroup<T> acc{srcRows.data(), dstRows.data(), first * pixelBytes, count * P};
            blur(acc, h, s);
            for (int c = 0; c < count; ++c) state.LineDone(block.IsFirst());
        }
    });
    if (!state.keepGoing) return 0;
    const int rowGroups = (h + kRowGroup - 1) / kRowGroup;
    par::For(rowGroups, kGroupsPerBlock, [&](par::BlockContext& block) {
        LineScratch s;
        for (long long g = block.begin(); g < block.end(); ++g) {
            if (!state.keepGoing.load(std::memory_order_relaxed)) return;
            const int first = static_cast<int>(g) * kRowGroup;
            const int count = std::min(kRowGroup, h - first);
            const RowGroup<T, C, P> acc{dstRows.data() + first, count, count * C};
            blur(acc, w, s);
            for (int c = 0; c < count; ++c) state.LineDone(block.IsFirst());
        }
    });
    return state.keepGoing.load();
}

int Dispatch(const CDIBPtr& result, const CDIBPtr& source, const CGaussianBlurParams& params, bool integer) {
    if (result.IsEmpty() || source.IsEmpty()) return 0;
    if (result->GetWidth() != source->GetWidth() || result->GetHeight() != source->GetHeight() ||
        result->GetBitCount() != source->GetBitCount())
        return 0;
    const bool strips = source->IsStriped() || result->IsStriped();
    const int bpp = source->GetBitCount();
    switch (bpp) {
        // Every variant rounds its quotient half up: truncating the
        // single-precision quotient loses a level per pass on flat areas
        // (100 comes back as 98), and grey planes and striped bitmaps must
        // blur like the others.
        case 8:
            if (strips) return 0;
            return BlurPasses<std::uint8_t, 1, 1>(*result, *source, params, integer, true);
        case 16:
            if (strips) return 0;
            return BlurPasses<std::uint16_t, 1, 1>(*result, *source, params, integer, true);
        case 24: return BlurPasses<std::uint8_t, 3, 3>(*result, *source, params, integer, true);
        case 64: return BlurPasses<std::uint16_t, 3, 4>(*result, *source, params, integer, true);
        default: return 0;
    }
}

}  // namespace

std::shared_ptr<gfx::Image> CGaussianBlur::CreateBlurEffect(const std::shared_ptr<CDirect2DContextWrapper>& context,
                                                            const std::shared_ptr<gfx::Image>& input,
                                                            float radius) const {
    gfx::DeviceContextPtr dc = context ? context->GetDeviceContext() : nullptr;
    if (!dc) return nullptr;
    gfx::EffectPtr effect = dc->CreateEffect(gfx::CLSID_GaussianBlur);
    if (!effect) return nullptr;
    effect->SetValue(gfx::GAUSSIANBLUR_PROP_STANDARD_DEVIATION, radius * 0.33333334f);
    effect->SetValue(gfx::GAUSSIANBLUR_PROP_BORDER_MODE, static_cast<uint32_t>(gfx::BorderMode::Hard));
    effect->SetInput(0, input, true);
    return effect;
}

int CGaussianBlur::BlurFractionalRadius(const CDIBPtr& result, const CDIBPtr& source,
                                        const CGaussianBlurParams& params) {
    return Dispatch(result, source, params, false);
}

int CGaussianBlur::BlurIntegerRadius(const CDIBPtr& result, const CDIBPtr& source,
                                     const CGaussianBlurParams& params) {
    return Dispatch(result, source, params, true);
}

CDIBPtr CGaussianBlur::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CGaussianBlurParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    SetCurrentSource(source);
    if (params->Radius < 0.0f || !std::isfinite(params->Radius)) return {};
    const DIBPixelFormat format = source->GetPixelFormat();
    if (format == kDIB_BGRA32 || (format == kDIB_RGBA64 && params->UseGPUFor64Bit)) {
        CDIBPtr out;
        ApplyD2DEffectToDIB(this, out, source, source->GetSize(),
                            [this, radius = params->Radius](const std::shared_ptr<CDirect2DContextWrapper>& ctx,
                                                            const std::shared_ptr<gfx::Image>& input) {
                                return CreateBlurEffect(ctx, input, radius);
                            });
        return out;
    }
    CDIBPtr result = AllocateLike(source, source->GetWidth(), source->GetHeight());
    int outcome = 0;
    if (!result.IsEmpty()) {
        outcome = params->IntegerRadius ? BlurIntegerRadius(result, source, *params)
                                        : BlurFractionalRadius(result, source, *params);
    }
    ReleaseSource();
    if (outcome != 1) return {};
    return result;
}
