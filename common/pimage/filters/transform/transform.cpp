#include "common/pimage/filters/transform/transform.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <vector>

#include "platform/par/par.h"
#include "platform/system/eventlog.h"

bool TransformMatrix::Invert(TransformMatrix& out) const {
    const float det = m11 * m22 - m12 * m21;
    if (det == 0.0f || !std::isfinite(det)) return false;
    TransformMatrix r;
    r.m11 = m22 / det;
    r.m12 = -m12 / det;
    r.m21 = -m21 / det;
    r.m22 = m11 / det;
    r.dx = (m21 * dy - m22 * dx) / det;
    r.dy = (m12 * dx - m11 * dy) / det;
    out = r;
    return true;
}

bool CTransformParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CTransformParams*>(&other);
    return o && o->Color == Color && o->UseTransparentBg == UseTransparentBg &&
           std::memcmp(&o->Matrix, &Matrix, sizeof(Matrix)) == 0 && o->quality == quality &&
           o->OutputSize.cx == OutputSize.cx && o->OutputSize.cy == OutputSize.cy &&
           o->RevertToNearestNeighborInterpolationIfAlphaIsZero == RevertToNearestNeighborInterpolationIfAlphaIsZero;
}

CTransform::CTransform() {
    m_formats = {kDIB_BGRA32, kDIB_RGBA64};
    m_alphaPolicy = 2;
}

namespace {

// Writes the elapsed time of a pass to the debugger output when it ends.
class DeltaTimer {
public:
    explicit DeltaTimer(const char* label) : label_(label), start_(std::chrono::steady_clock::now()) {}
    ~DeltaTimer() {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
        sys::DebugOut("%s: %5d ms", label_, static_cast<int>(ms.count()));
    }

private:
    const char* label_;
    std::chrono::steady_clock::time_point start_;
};

inline float CubicWeight(float t) {
    if (t < 1.0f) return 1.0f - 2.0f * t * t + t * t * t;
    if (t < 2.0f) return 4.0f - 8.0f * t + 5.0f * t * t - t * t * t;
    return 0.0f;
}

// |a - b| with the difference formed in double and narrowed to float first.
inline float Dist(float a, int b) {
    return std::fabs(static_cast<float>(static_cast<double>(a) - static_cast<double>(b)));
}

template <class T>
struct Pixels {
    static constexpr float kMax = sizeof(T) == 1 ? 255.0f : 65535.0f;
};

// One bicubic sample; false when the alpha rule declines.
template <class T>
bool Bicubic(const T* const* rows, int w, int h, float xs, float ys, bool revert, T out[4]) {
    const int ix = static_cast<int>(xs), iy = static_cast<int>(ys);
    float wx[4];
    for (int k = 0; k < 4; ++k) {
        const int c = ix - 1 + k;
        wx[k] = CubicWeight((c >= 0 && c < w) ? Dist(xs, c) : Dist(xs, ix));
    }
    // Four sums in registers (the channel order of the additions is kept).
    float a0 = 0, a1 = 0, a2 = 0, a3 = 0;
    if (ix > 0 && iy > 0 && ix < w - 4 && iy < h - 4) {
        if (revert) {
            // Any fully transparent neighbour declines the sample.
            bool clear = false;
            for (int k = 0; k < 4; ++k) {
                const T* row = rows[iy - 1 + k] + static_cast<std::size_t>(ix - 1) * 4;
                clear |= (row[3] == 0) | (row[7] == 0) | (row[11] == 0) | (row[15] == 0);
            }
            if (clear) return false;
        }
        // The four channels of a pixel go through one vector: each lane does
        // the same multiply and then add as the scalar sums, in the same order.
        __m128 acc = _mm_setzero_ps();
        const __m128i zero = _mm_setzero_si128();
        for (int k = 0; k < 4; ++k) {
            const float wy = CubicWeight(Dist(ys, iy - 1 + k));
            const T* row = rows[iy - 1 + k] + static_cast<std::size_t>(ix - 1) * 4;
            for (int m = 0; m < 4; ++m) {
                const T* p = row + m * 4;
                const __m128 wgt = _mm_set1_ps(wy * wx[m]);
                __m128i v;
                if constexpr (sizeof(T) == 1) {
                    std::int32_t bytes;
                    std::memcpy(&bytes, p, 4);
                    v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
                } else {
                    v = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
                }
                acc = _mm_add_ps(acc, _mm_mul_ps(wgt, _mm_cvtepi32_ps(v)));
            }
        }
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, acc);
        a0 = lanes[0];
        a1 = lanes[1];
        a2 = lanes[2];
        a3 = lanes[3];
    } else {
        float sum = 0.0f;
        const int cx = std::clamp(ix, 0, w - 1);
        for (int k = 0; k < 4; ++k) {
            const int r = std::clamp(iy - 1 + k, 0, h - 1);
            const float wy = CubicWeight(Dist(ys, r));
            for (int m = 0; m < 4; ++m) {
                int c = ix - 1 + m;
                if (c < 0 || c >= w) c = cx;
                const T* p = rows[r] + static_cast<std::size_t>(c) * 4;
                const float wgt = wy * wx[m];
                sum += wgt;
                a0 += wgt * static_cast<float>(p[0]);
                a1 += wgt * static_cast<float>(p[1]);
                a2 += wgt * static_cast<float>(p[2]);
                a3 += wgt * static_cast<float>(p[3]);
            }
        }
        if (sum == 0.0f) return false;
        a0 = a0 / sum;
        a1 = a1 / sum;
        a2 = a2 / sum;
        a3 = a3 / sum;
    }
    const float acc[4] = {a0, a1, a2, a3};
    for (int ch = 0; ch < 4; ++ch)
        out[ch] = static_cast<T>(std::clamp(std::floor(acc[ch]), 0.0f, Pixels<T>::kMax));
    return true;
}

template <class T>
int TransformCPU(const CDIBPtr& dest, const CDIBPtr& source, const CTransformParams& params, const char* label) {
    DeltaTimer timer(label);
    if (dest.IsEmpty() || source.IsEmpty()) return 0;
    const int sw = source->GetWidth(), sh = source->GetHeight();
    const int dw = dest->GetWidth(), dh = dest->GetHeight();
    std::vector<const T*> rows;
    try {
        rows.resize(sh);
    } catch (...) {
        return 0;
    }
    for (int y = 0; y < sh; ++y) rows[y] = reinterpret_cast<const T*>(source->GetScanLine(y));
    TransformMatrix inv;
    const bool invertible = params.Matrix.Invert(inv);
    T fill[4];
    const std::uint32_t c = params.Color;
    const unsigned scale = sizeof(T) == 1 ? 1u : 256u;
    const T opaque = static_cast<T>(Pixels<T>::kMax);
    if (sizeof(T) == 1) {  // B, G, R, A
        fill[0] = static_cast<T>((c >> 16) & 255);
        fill[1] = static_cast<T>((c >> 8) & 255);
        fill[2] = static_cast<T>(c & 255);
    } else {  // R, G, B, A
        fill[0] = static_cast<T>((c & 255) * scale);
        fill[1] = static_cast<T>(((c >> 8) & 255) * scale);
        fill[2] = static_cast<T>(((c >> 16) & 255) * scale);
    }
    fill[3] = params.UseTransparentBg ? T(0) : opaque;
    const bool revert = params.RevertToNearestNeighborInterpolationIfAlphaIsZero != 0;
    const T* const* src = rows.data();
    const int quality = params.quality;
    // One destination pixel.
    auto pixel = [&](int i, int j, T* out) {
        T* px = out + static_cast<std::size_t>(j) * 4;
        if (!invertible) {
            std::memcpy(px, fill, sizeof(fill));
            return;
        }
        const float fi = static_cast<float>(i);
        const float fj = static_cast<float>(j);
        const float xs = fj * inv.m11 + fi * inv.m21 + inv.dx;
        const float ys = fj * inv.m12 + fi * inv.m22 + inv.dy;
        if (!(xs >= 0.0f && xs < static_cast<float>(sw) && ys >= 0.0f && ys < static_cast<float>(sh))) {
            std::memcpy(px, fill, sizeof(fill));
            return;
        }
        const int ix = std::min(static_cast<int>(xs), sw - 1), iy = std::min(static_cast<int>(ys), sh - 1);
        const T* nearest = src[iy] + static_cast<std::size_t>(ix) * 4;
        if (quality == 0) {
            std::memcpy(px, nearest, sizeof(T) * 4);
        } else if (quality == 1) {
            const double fx = xs - ix, fy = ys - iy;
            const int ix1 = ix + 1 < sw ? ix + 1 : ix, iy1 = iy + 1 < sh ? iy + 1 : iy;
            const T* p00 = src[iy] + static_cast<std::size_t>(ix) * 4;
            const T* p01 = src[iy] + static_cast<std::size_t>(ix1) * 4;
            const T* p10 = src[iy1] + static_cast<std::size_t>(ix) * 4;
            const T* p11 = src[iy1] + static_cast<std::size_t>(ix1) * 4;
            for (int ch = 0; ch < 4; ++ch) {
                const double v = (p00[ch] * (1 - fx) + p01[ch] * fx) * (1 - fy) + (p10[ch] * (1 - fx) + p11[ch] * fx) * fy;
                px[ch] = static_cast<T>(v);
            }
        } else if (!Bicubic<T>(src, sw, sh, xs, ys, revert, px)) {
            std::memcpy(px, nearest, sizeof(T) * 4);
        }
    };
    // Destination rows are walked in short strips, each strip in narrow
    // column tiles, so that the source area a tile reads stays in cache
    // while the rows of the strip revisit it.
    constexpr int kStripRows = 32;
    constexpr int kTileCols = 256;
    std::atomic<int> finished{0};
    return par::For(dh, 0, [&](par::BlockContext& block) {
        for (long long s0 = block.begin(); s0 < block.end(); s0 += kStripRows) {
            if (!block.Continue()) return;
            const int i0 = static_cast<int>(s0);
            const int i1 = static_cast<int>(std::min<long long>(s0 + kStripRows, block.end()));
            for (int j0 = 0; j0 < dw; j0 += kTileCols) {
                const int j1 = std::min(j0 + kTileCols, dw);
                for (int i = i0; i < i1; ++i) {
                    T* out = reinterpret_cast<T*>(dest->GetScanLine(i));
                    for (int j = j0; j < j1; ++j) pixel(i, j, out);
                }
            }
            const int done = finished.fetch_add(i1 - i0) + (i1 - i0);
            if (block.IsFirst() && params.ProgressCallback) {
                const double pos =
                    (static_cast<double>(done) / dh * (params.ProgressEnd - params.ProgressStart) + params.ProgressStart) *
                    100.0;
                if (params.ProgressCallback(params.ProgressUserData, static_cast<int>(std::lround(pos)), 100) == 0)
                    block.Cancel();
            }
        }
    }) ? 1 : 0;
}

}  // namespace

int IP_Transform(const CDIBPtr& dest, const CDIBPtr& source, const CTransformParams& params) {
    if (dest.IsEmpty() || source.IsEmpty() || dest->GetBitCount() != 32 || source->GetBitCount() != 32) return 0;
    return TransformCPU<std::uint8_t>(dest, source, params, "IP_Transform");
}

int IP_Transform64(const CDIBPtr& dest, const CDIBPtr& source, const CTransformParams& params) {
    if (dest.IsEmpty() || source.IsEmpty() || dest->GetBitCount() != 64 || source->GetBitCount() != 64) return 0;
    return TransformCPU<std::uint16_t>(dest, source, params, "IP_Transform64");
}

CDIBPtr CTransform::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CTransformParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    SetCurrentSource(source);
    auto factory = GetDIBFactory();
    CDIBPtr result;
    if (factory) {
        if (params->Matrix.IsIdentity()) {
            result = factory->CloneDIB(source);
        } else if (params->OutputSize.cx > 0 && params->OutputSize.cy > 0 &&
                   params->OutputSize.cx <= kDIBMaxDimension && params->OutputSize.cy <= kDIBMaxDimension) {
            result = factory->GetDIB(params->OutputSize.cx, params->OutputSize.cy, source->GetBitCount(),
                                     source->GetPaletteSize(), source->GetPalette());
            if (!result.IsEmpty()) {
                int ok = 0;
                if (result->GetPixelFormat() == kDIB_BGRA32 && source->GetPixelFormat() == kDIB_BGRA32) {
                    ok = IP_TransformGPU(result, source, *params);
                    if (!ok) {
                        sys::DebugOutString("IP_TransformGPU failed");
                        ok = IP_Transform(result, source, *params);
                    }
                } else if (result->GetPixelFormat() == kDIB_RGBA64 && source->GetPixelFormat() == kDIB_RGBA64) {
                    ok = IP_TransformGPU_64(result, source, *params);
                    if (!ok) {
                        sys::DebugOutString("IP_TransformGPU_64 failed");
                        ok = IP_Transform64(result, source, *params);
                    }
                }
                if (!ok) result.Release();
            }
        }
    }
    ReleaseSource();
    return result;
}
