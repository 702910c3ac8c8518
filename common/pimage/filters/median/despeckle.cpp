#include "common/pimage/filters/median/despeckle.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/par/par.h"

bool CDespeckleParams::Equals(const CFilterParams& other) const {
    return dynamic_cast<const CDespeckleParams*>(&other) != nullptr;
}

CDespeckle::CDespeckle() { m_formats = {kDIB_Gray8, kDIB_BGR24}; }

namespace {

// One hull pass pair over the inner samples of planes of (W + 2) x (H + 2)
// samples whose one-sample frame stays 0. Samples are T (8 or 16 bits);
// comparisons use (value + 1) mod 2^bits, the step is `s`.
template <class T>
struct Hull {
    int W, H;    // inner size
    long long o;  // neighbour offset
    int s;
    unsigned mask;  // 2^bits - 1
    int top;        // largest sample

    std::size_t Stride() const { return static_cast<std::size_t>(W) + 2; }

    // Runs f(index) over the inner samples, rows side by side.
    template <class F>
    void ForInner(F&& f) const {
        par::For(H, 0, [&](par::BlockContext& block) {
            for (long long y = block.begin(); y < block.end(); ++y) {
                const std::size_t row = (static_cast<std::size_t>(y) + 1) * Stride() + 1;
                for (int x = 0; x < W; ++x) f(row + static_cast<std::size_t>(x));
            }
        });
    }
    int Wrap(int v) const { return static_cast<int>((static_cast<unsigned>(v) + 1u) & mask); }
    T Limit(int v) const { return static_cast<T>(std::clamp(v, 0, top)); }

    void Dark(T* P, T* Tm) const {
        ForInner([&](std::size_t i) { Tm[i] = P[i + o] > P[i] ? Limit(P[i] + s) : P[i]; });
        ForInner([&](std::size_t i) {
            P[i] = Wrap(Tm[i - o]) > Tm[i] && Tm[i + o] > Tm[i] ? Limit(Tm[i] + s) : Tm[i];
        });
    }
    void Light(T* P, T* Tm) const {
        ForInner([&](std::size_t i) { Tm[i] = P[i] > Wrap(P[i + o]) ? Limit(P[i] - s) : P[i]; });
        ForInner([&](std::size_t i) {
            P[i] = Wrap(Tm[i - o]) < Tm[i] && Tm[i + o] < Tm[i] ? Limit(Tm[i] - s) : Tm[i];
        });
    }
};

template <class T>
bool DespeckleRun(const CDIBPtr& output, const CDIBPtr& source, const CFilterParams& p, int step, int bits) {
    const int W = source->GetWidth(), H = source->GetHeight();
    const int bpp = source->GetBitCount();
    const int samplesPerPixel = bpp / 8 / static_cast<int>(sizeof(T));  // 1, 3 or 4
    const int channels = samplesPerPixel == 1 ? 1 : 3;
    const int C = bpp == 64 ? 4 : channels;
    const int total = 16 * C + 8;
    const std::size_t stride = static_cast<std::size_t>(W) + 2;
    const std::size_t planeSize = stride * (static_cast<std::size_t>(H) + 2);
    std::vector<std::vector<T>> planes;
    std::vector<T> temp;
    try {
        planes.assign(static_cast<std::size_t>(channels), std::vector<T>(planeSize, T{0}));
        temp.assign(planeSize, T{0});
    } catch (...) {
        return false;
    }
    // Channel k of pixel (x, y) to plane k at (x + 1, y + 1).
    for (int y = 0; y < H; ++y) {
        const T* row = reinterpret_cast<const T*>(source->GetScanLine(y));
        for (int k = 0; k < channels; ++k) {
            T* dst = planes[k].data() + (static_cast<std::size_t>(y) + 1) * stride + 1;
            for (int x = 0; x < W; ++x) dst[x] = row[x * samplesPerPixel + k];
        }
    }
    auto report = [&](int done) { return !p.ProgressCallback || p.ProgressCallback(p.ProgressUserData, done, total) != 0; };
    if (!report(4)) return false;
    int counter = 4;
    const long long sx = static_cast<long long>(stride);
    const long long offsets[4] = {sx, 1, sx + 1, sx - 1};  // (0, 1), (1, 0), (1, 1), (-1, 1)
    for (int k = 0; k < channels; ++k) {
        std::fill(temp.begin(), temp.end(), T{0});
        T* P = planes[k].data();
        for (long long d : offsets) {
            const Hull<T> plus{W, H, d, step, (1u << bits) - 1u, (1 << bits) - 1};
            const Hull<T> minus{W, H, -d, step, (1u << bits) - 1u, (1 << bits) - 1};
            for (int pass = 0; pass < 4; ++pass) {
                switch (pass) {
                    case 0: plus.Dark(P, temp.data()); break;
                    case 1: minus.Dark(P, temp.data()); break;
                    case 2: minus.Light(P, temp.data()); break;
                    default: plus.Light(P, temp.data()); break;
                }
                if (!report(counter)) return false;
                ++counter;
            }
        }
    }
    for (int y = 0; y < H; ++y) {
        const T* src = reinterpret_cast<const T*>(source->GetScanLine(y));
        T* row = reinterpret_cast<T*>(output->GetScanLine(y));
        for (int k = 0; k < channels; ++k) {
            const T* plane = planes[k].data() + (static_cast<std::size_t>(y) + 1) * stride + 1;
            for (int x = 0; x < W; ++x) row[x * samplesPerPixel + k] = plane[x];
        }
        if (samplesPerPixel == 4)
            for (int x = 0; x < W; ++x) row[x * 4 + 3] = src[x * 4 + 3];
    }
    return report(total);
}

}  // namespace

bool CDespeckle::Despeckle8(const CDIBPtr& output, const CDIBPtr& source, const CDespeckleParams& params) {
    return DespeckleRun<std::uint8_t>(output, source, params, 1, 8);
}

bool CDespeckle::Despeckle16(const CDIBPtr& output, const CDIBPtr& source, const CDespeckleParams& params) {
    return DespeckleRun<std::uint16_t>(output, source, params, 256, 16);
}

CDIBPtr CDespeckle::Run(const CDIBPtr& source, CFilterParams& params) {
    auto* p = dynamic_cast<CDespeckleParams*>(&params);
    if (!p || source.IsEmpty()) return {};
    SetCurrentSource(source);
    CDIBPtr out = AllocateLike(source, source->GetWidth(), source->GetHeight());
    if (!out.IsEmpty()) {
        const int bpp = source->GetBitCount();
        const DIBPixelFormat format = source->GetPixelFormat();
        bool ok = false;
        if (bpp == 8 || bpp == 24) ok = Despeckle8(out, source, *p);
        else if (format == kDIB_Gray16 || format == kDIB_RGBA64) ok = Despeckle16(out, source, *p);
        if (!ok) out.Release();
    }
    ReleaseSource();
    return out;
}
