#include "common/pimage/effects/lens_blur.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/blur/variable_blur.h"
#include "common/pimage/filters/edges/threshold.h"
#include "common/pimage/filters/framework/filter_rows.h"
#include "common/pimage/filters/framework/resample.h"
#include "common/pimage/gpu/resource_bitmap.h"
#include "common/pimage/imaging/resize.h"
#include "common/pimage/layers/blend_image.h"
#include "platform/par/par.h"
#include "platform/system/eventlog.h"

namespace {

constexpr unsigned kShapeIds[CLensBlur::kShapeCount] = {8207, 8211, 8212, 8213, 8214, 8215, 8216,
                                                         8217, 8218, 8209, 8223, 8222, 8219, 8221,
                                                         8220, 8208, 8226, 8210, 8225, 8224, 8227};

// Rows handed out together, as the pass schedules them; fixed, so the
// per-chunk random draws do not depend on the thread count.
constexpr long long kChunkRows = 50;

// Stored sizes far outside the slider are held to a range the work image
// can carry (a kernel at most a fifth of the diagonal).
double ClampSize(double size) { return std::isfinite(size) ? std::clamp(size, 0.0001, 2.0) : 0.2; }

// The nearest whole number, ties to even, of a single-precision value.
inline int Nearest(float v) { return static_cast<int>(std::nearbyint(v)); }

CDIBPtr Resample(const CDIBPtr& image, int width, int height, const CFilterParams& caller, double start,
                 double end) {
    auto p = SubFilterParams<CResampleParams>(caller);
    p.Width = width;
    p.Height = height;
    p.ProgressStart = start;
    p.ProgressEnd = end;
    CResample filter;
    return filter.Apply(image, p);
}

// Stretches of non-zero pixels of every kernel row, and their count.
void MeasureKernel(LensBlurKernel& k) {
    k.runs.assign(static_cast<size_t>(k.width), {});
    k.count = 0;
    for (int y = 0; y < k.width; ++y) {
        const std::uint8_t* row = k.image->GetScanLine(y);
        for (int x = 0; x < k.width;) {
            if (!row[x]) {
                ++x;
                continue;
            }
            const int first = x;
            while (x < k.width && row[x]) ++x;
            k.runs[y].push_back({first, x - 1});
            k.count += x - first;
        }
    }
}

// Prefix sums of the rows first .. end - 1 of the work image, three channels
// interleaved: sums[r][3 (x + 1) + c] is the total of columns 0 .. x.
struct RowSums {
    int first = 0;
    int width = 0;
    std::vector<std::int32_t> data;
    const std::int32_t* Row(int y) const { return data.data() + static_cast<size_t>(y - first) * (3 * width + 3); }
};

template <class Value>
void BuildRowSums(RowSums& sums, const CDIBPtr& work, int first, int end, Value&& value) {
    const int w = work->GetWidth();
    sums.first = first;
    sums.width = w;
    sums.data.resize(static_cast<size_t>(end - first) * (3 * w + 3));
    for (int y = first; y < end; ++y) {
        const std::uint8_t* p = work->GetScanLine(y);
        std::int32_t* s = sums.data.data() + static_cast<size_t>(y - first) * (3 * w + 3);
        s[0] = s[1] = s[2] = 0;
        for (int x = 0; x < w; ++x, p += 3, s += 3)
            for (int c = 0; c < 3; ++c) s[3 + c] = s[c] + value(p, c);
    }
}

}  // namespace

bool CLensBlurParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CLensBlurParams*>(&other);
    return o && o->Type == Type && o->Size == Size && o->BokehBrightness == BokehBrightness &&
           o->BokehFrequency == BokehFrequency && o->DepthMap.Get() == DepthMap.Get() && o->Quality == Quality;
}

unsigned CLensBlur::GetShapeBitmapId(int type) { return type >= 0 && type < kShapeCount ? kShapeIds[type] : 0; }

int CLensBlur::KernelWidth(double diagonal, double size) {
    const double b = diagonal * 0.1 * ClampSize(size);
    int width = b < 1e6 ? static_cast<int>(b) : 1000000;
    if (width % 2 == 0) ++width;
    return std::max(width, 3);
}

CDIBPtr CLensBlur::LoadShape(int type, int size) {
    const unsigned id = GetShapeBitmapId(type);
    pgpu::ResourceBitmap bitmap;
    auto factory = GetDIBFactory();
    if (!id || size < 1 || !factory || !pgpu::LoadResourceBitmap(id, bitmap)) return {};
    CDIBPtr colour = factory->GetDIB(bitmap.width, bitmap.height, 32);
    if (colour.IsEmpty()) return {};
    const size_t rowBytes = static_cast<size_t>(bitmap.width) * 4;
    for (int y = 0; y < bitmap.height; ++y)
        std::memcpy(colour->GetScanLine(bitmap.height - 1 - y), bitmap.pixels.data() + y * rowBytes, rowBytes);
    CDIBPtr grey = ConvertDIBToFormat(colour, kDIB_Gray8);
    CDIBPtr shape = grey.IsEmpty() ? CDIBPtr() : FlipDIB(grey, true, true, nullptr, nullptr, 0.0, 1.0);
    if (shape.IsEmpty() || shape->GetWidth() == size) return shape;
    CResampleParams rp(size, size);
    CResample resample;
    CDIBPtr sized = resample.Apply(shape, rp);
    if (sized.IsEmpty()) return {};
    CThresholdParams tp;
    tp.Threshold = 128;
    CThreshold threshold;
    return threshold.Apply(sized, tp);
}

std::vector<LensBlurKernel> CLensBlur::BuildKernelSet(const CDIBPtr& shape) {
    std::vector<LensBlurKernel> set;
    if (shape.IsEmpty()) return set;
    for (int n = 3; n <= shape->GetWidth(); n += 2) {
        CResampleParams rp(n, n);
        CResample resample;
        LensBlurKernel k;
        k.image = resample.Apply(shape, rp);
        if (k.image.IsEmpty() || k.image->GetBitCount() != 8) return {};
        k.width = n;
        for (int y = 0; y < n; ++y) {
            std::uint8_t* row = k.image->GetScanLine(y);
            for (int x = 0; x < n; ++x) row[x] = (n == 3 || row[x]) ? 1 : 0;
        }
        set.push_back(std::move(k));
    }
    return set;
}

bool CLensBlur::BokehPass(const CDIBPtr& output, const CDIBPtr& work, CLensBlurParams& params) {
    if (output.IsEmpty() || work.IsEmpty() || !output->SameSize(work) || work->GetBitCount() != 24 ||
        output->GetBitCount() != 24)
        return false;
    const int W = work->GetWidth(), H = work->GetHeight();
    const int b = KernelWidth(work->GetDiagonal(), params.Size);
    CDIBPtr shape = LoadShape(params.Type, b);
    if (shape.IsEmpty()) return false;
    if (params.ProgressCallback && params.ProgressCallback(params.ProgressUserData, 0, 1) == 0) return false;

    CDIBPtr depth;
    std::vector<LensBlurKernel> kernels;
    if (!params.DepthMap.IsEmpty()) {
        depth = params.DepthMap;
        if (depth->GetBitCount() != 8) return false;
        if (!depth->SameSize(work))
            depth = Resample(depth, W, H, params, params.ProgressStart, params.ProgressStart);
        if (depth.IsEmpty() || depth->GetBitCount() != 8) return false;
        kernels = BuildKernelSet(shape);
    } else {
        LensBlurKernel k;
        auto factory = GetDIBFactory();
        k.image = factory ? factory->CloneDIB(shape) : CDIBPtr();
        if (k.image.IsEmpty()) return false;
        k.width = shape->GetWidth();
        for (int y = 0; y < k.width; ++y) {
            std::uint8_t* row = k.image->GetScanLine(y);
            for (int x = 0; x < k.width; ++x) row[x] = row[x] ? 1 : 0;
        }
        kernels.push_back(std::move(k));
    }
    if (kernels.empty()) return false;
    for (LensBlurKernel& k : kernels) {
        MeasureKernel(k);
        if (k.count == 0) {
            for (int y = 0; y < k.width; ++y) std::memset(k.image->GetScanLine(y), 255, static_cast<size_t>(k.width));
            MeasureKernel(k);
        }
    }

    const long long frequencyHalf = params.BokehFrequency / 2;
    const int T = static_cast<int>(std::clamp(std::trunc((100 - frequencyHalf) * 7.65), -1.0, 765.0));
    double G = std::min(params.BokehBrightness * 0.1, 10.0);
    if (G < 1.0) G = 1.0;
    const int K = static_cast<int>(kernels.size());
    const float kernelScale = static_cast<float>(K) / 256.0f;
    const int progressStart = static_cast<int>(params.ProgressStart * 100.0);
    const int span = static_cast<int>(params.ProgressEnd * 100.0) - progressStart;
    int maxHalf = 0;
    for (const LensBlurKernel& k : kernels) maxHalf = std::max(maxHalf, k.width / 2);

    // Highlights weigh N(channel x w); without a depth map w = G for every
    // pixel, so the weighted values can be summed ahead of the kernel.
    auto weighted = [&](const std::uint8_t* p, int c) {
        return p[0] + p[1] + p[2] > T ? Nearest(static_cast<float>(p[c] * G)) : static_cast<int>(p[c]);
    };
    auto plain = [](const std::uint8_t* p, int c) { return static_cast<int>(p[c]); };

    const std::uint32_t runSeed = static_cast<std::uint32_t>(crt::rand());
    const std::thread::id caller = std::this_thread::get_id();
    const int perThread = std::max(1, H / std::max(1, par::GetMaxThreads()));
    std::atomic<int> callerRows{0};

    return par::For(H, kChunkRows, [&](par::BlockContext& block) {
        const int y0 = static_cast<int>(block.begin()), y1 = static_cast<int>(block.end());
        crt::Rand random = par::BlockRand(runSeed, block.index());
        RowSums sums;
        const int first = std::max(0, y0 - maxHalf), end = std::min(H, y1 + maxHalf + 1);
        if (depth.IsEmpty())
            BuildRowSums(sums, work, first, end, weighted);
        else
            BuildRowSums(sums, work, first, end, plain);
        // Columns of the highlights of every row the chunk reads (depth path).
        std::vector<std::vector<int>> highlights;
        if (!depth.IsEmpty()) {
            highlights.resize(static_cast<size_t>(end - first));
            for (int sy = first; sy < end; ++sy) {
                const std::uint8_t* p = work->GetScanLine(sy);
                for (int x = 0; x < W; ++x, p += 3)
                    if (p[0] + p[1] + p[2] > T) highlights[sy - first].push_back(x);
            }
        }
        std::vector<std::int32_t> acc(static_cast<size_t>(3 * W));
        std::vector<std::int32_t> count(static_cast<size_t>(W));
        for (int y = y0; y < y1; ++y) {
            if (!block.Continue()) return;
            std::uint8_t* out = output->GetScanLine(y);
            if (depth.IsEmpty()) {
                // One kernel: add each kernel row's stretches for the whole
                // output row at once.
                const LensBlurKernel& k = kernels[0];
                const int h = k.width / 2;
                std::fill(acc.begin(), acc.end(), 0);
                std::fill(count.begin(), count.end(), 0);
                for (int ky = 0; ky < k.width; ++ky) {
                    const int sy = y + ky - h;
                    if (sy < 0 || sy >= H) continue;
                    const std::int32_t* s = sums.Row(sy);
                    for (const auto& [kx0, kx1] : k.runs[ky]) {
                        const int d0 = kx0 - h, d1 = kx1 - h;
                        // Columns whose stretch lies wholly inside the row.
                        const int xa = std::max(0, -d0), xb = std::min(W - 1, W - 1 - d1);
                        for (int x = 0; x < std::min(xa, W); ++x) {
                            const int lo = std::max(0, x + d0), hi = std::min(W - 1, x + d1);
                            if (lo > hi) continue;
                            for (int c = 0; c < 3; ++c) acc[3 * x + c] += s[3 * (hi + 1) + c] - s[3 * lo + c];
                            count[x] += hi - lo + 1;
                        }
                        if (xa <= xb) {
                            const int plus = 3 * (d1 + 1), minus = 3 * d0;
                            for (int i = 3 * xa; i < 3 * (xb + 1); ++i) acc[i] += s[i + plus] - s[i + minus];
                            const int len = d1 - d0 + 1;
                            for (int x = xa; x <= xb; ++x) count[x] += len;
                        }
                        for (int x = std::max(xa, xb + 1); x < W; ++x) {
                            const int lo = std::max(0, x + d0), hi = std::min(W - 1, x + d1);
                            if (lo > hi) continue;
                            for (int c = 0; c < 3; ++c) acc[3 * x + c] += s[3 * (hi + 1) + c] - s[3 * lo + c];
                            count[x] += hi - lo + 1;
                        }
                    }
                }
                for (int x = 0; x < W; ++x) {
                    const int divisor = std::max(1, count[x]);
                    for (int c = 0; c < 3; ++c)
                        out[3 * x + c] = static_cast<std::uint8_t>(std::clamp(acc[3 * x + c] / divisor, 0, 255));
                }
            } else {
                const std::uint8_t* d = depth->GetScanLine(y);
                const std::uint8_t* src = work->GetScanLine(y);
                for (int x = 0; x < W; ++x) {
                    if (d[x] < 14) {
                        std::memcpy(out + 3 * x, src + 3 * x, 3);
                        continue;
                    }
                    const float jitter = static_cast<float>(random.Next()) / 32767.0f;
                    const int index = std::clamp(Nearest(static_cast<float>(d[x]) * kernelScale) + Nearest(jitter), 0, K - 1);
                    const double w = std::clamp(d[x] / 255.0 * G, 1.0, 10.0);
                    const LensBlurKernel& k = kernels[index];
                    const int h = k.width / 2;
                    std::int64_t total[3] = {0, 0, 0};
                    int n = 0;
                    for (int ky = 0; ky < k.width; ++ky) {
                        const int sy = y + ky - h;
                        if (sy < 0 || sy >= H) continue;
                        const std::int32_t* s = sums.Row(sy);
                        const std::uint8_t* row = work->GetScanLine(sy);
                        for (const auto& [kx0, kx1] : k.runs[ky]) {
                            const int lo = std::max(0, x + kx0 - h), hi = std::min(W - 1, x + kx1 - h);
                            if (lo > hi) continue;
                            for (int c = 0; c < 3; ++c) total[c] += s[3 * (hi + 1) + c] - s[3 * lo + c];
                            n += hi - lo + 1;
                            if (w == 1.0) continue;  // N(channel x 1) is the channel
                            const std::vector<int>& marks = highlights[sy - first];
                            for (auto it = std::lower_bound(marks.begin(), marks.end(), lo); it != marks.end() && *it <= hi;
                                 ++it) {
                                const std::uint8_t* p = row + 3 * *it;
                                for (int c = 0; c < 3; ++c) total[c] += Nearest(static_cast<float>(p[c] * w)) - p[c];
                            }
                        }
                    }
                    const int divisor = std::max(1, n);
                    for (int c = 0; c < 3; ++c)
                        out[3 * x + c] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(total[c] / divisor, 0, 255));
                }
            }
            if (std::this_thread::get_id() == caller && params.ProgressCallback) {
                const int n = callerRows.fetch_add(1) + 1;
                const int value = Nearest(static_cast<float>(static_cast<double>(n) / perThread * span)) + progressStart;
                if (params.ProgressCallback(params.ProgressUserData, value, 100) == 0) block.Cancel();
            }
        }
    });
}

CDIBPtr CLensBlur::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CLensBlurParams*>(&baseParams);
    if (!params || source.IsEmpty() || source->GetBitCount() != 24) return {};
    const auto started = std::chrono::steady_clock::now();
    const CDIBPtr& depthMap = params->DepthMap;
    if (!depthMap.IsEmpty() && (!depthMap->SameSize(source) || depthMap->GetBitCount() != 8)) return {};
    SetCurrentSource(source);
    CDIBPtr result;
    [&] {
        const bool hasDepth = !depthMap.IsEmpty();
        double target = 600.0, minimumKernel = 50.0;
        if (params->Quality == 0) {
            target = 400.0, minimumKernel = 20.0;
        } else if (params->Quality == 2) {
            target = hasDepth ? 2100.0 : 1100.0, minimumKernel = 128.0;
        }
        const int w = source->GetWidth(), h = source->GetHeight();
        const double diagonal = source->GetDiagonal();
        CDIBPtr work = source;
        if (diagonal > target) {
            const double s = target / diagonal;
            int rw = static_cast<int>(w * s), rh = static_cast<int>(h * s);
            const double k = std::trunc(std::min(10.0 / ClampSize(params->Size) * minimumKernel, 1e9));
            const double theta = std::atan(static_cast<double>(h) / w);
            int mw = static_cast<int>(k * std::cos(theta)), mh = static_cast<int>(k * std::sin(theta));
            if (mw > w || mh > h) mw = w, mh = h;
            if (rw < mw || rh < mh) rw = mw, rh = mh;
            if (rw != w || rh != h) {
                work = Resample(source, rw, rh, *params, 0.0, 0.05);
                if (work.IsEmpty()) return;
            }
        }
        CDIBPtr output = AllocateLike(work, work->GetWidth(), work->GetHeight());
        if (output.IsEmpty()) return;
        params->ProgressStart = 0.05;
        params->ProgressEnd = 0.8;
        if (!BokehPass(output, work, *params)) return;
        if (work.Get() != source.Get()) {
            output = Resample(output, w, h, *params, 0.8, 0.85);
            if (output.IsEmpty()) return;
        }
        if (!hasDepth) {
            result = output;
            return;
        }
        if (params->Quality != 0)
            sys::DebugOut("Lens blur: the denoising step is skipped: the pyramid non-local-means filter is not part of "
                          "this build yet\n");
        auto factory = GetDIBFactory();
        CDIBPtr nearMap = factory ? factory->CloneDIB(depthMap) : CDIBPtr();
        CDIBPtr mask = factory ? factory->CloneDIB(depthMap) : CDIBPtr();
        if (nearMap.IsEmpty() || mask.IsEmpty()) return;
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* d = depthMap->GetScanLine(y);
            std::uint8_t* n = nearMap->GetScanLine(y);
            std::uint8_t* m = mask->GetScanLine(y);
            for (int x = 0; x < w; ++x) {
                n[x] = d[x] > 26 ? 0 : d[x];
                m[x] = d[x] > 20 ? 0 : (d[x] == 0 ? 255 : d[x]);
            }
        }
        auto vp = SubFilterParams<CVariableBlurParams>(*params);
        vp.RadiusMap = nearMap;
        vp.Radius = static_cast<float>(KernelWidth(output->GetDiagonal(), params->Size));
        vp.Iterations = 2;
        vp.ProgressStart = 0.9;
        vp.ProgressEnd = 0.93;
        CVariableBlur variable;
        CDIBPtr nearBlurred = variable.Apply(source, vp);
        if (nearBlurred.IsEmpty()) return;
        auto tp = SubFilterParams<CThresholdParams>(*params);
        tp.Threshold = 0;
        tp.ProgressStart = 0.93;
        tp.ProgressEnd = 0.95;
        CThreshold threshold;
        mask = threshold.Apply(mask, tp);
        if (mask.IsEmpty()) return;
        CGaussianBlurParams gp;
        gp.Radius = 26.0f;
        CGaussianBlur blur;
        mask = blur.Apply(mask, gp);
        if (mask.IsEmpty()) return;
        BlendParams bp;
        BlendImage(output, CDIBPtr(), nearBlurred, mask, bp);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        sys::DebugOut("Lens blur ran in %d\n", static_cast<int>(ms.count()));
        result = output;
    }();
    ReleaseSource();
    return result;
}
