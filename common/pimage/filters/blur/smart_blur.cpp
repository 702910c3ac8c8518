#include "common/pimage/filters/blur/smart_blur.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/pimage/filters/geometry/projective.h"
#include "platform/par/par.h"

bool CSmartBlurParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CSmartBlurParams*>(&other);
    return o && o->Radius == Radius && o->Threshold == Threshold;
}

int CSmartBlur::Reach(int radius, double diagonal) {
    const double b = radius * 0.01 * (diagonal * 0.04);
    // Settings far outside the slider's range cannot ask for more than the
    // picture's diagonal.
    if (!(b >= 2.0)) return 1;
    return static_cast<int>(std::min(b, std::max(2.0, diagonal)));
}

// One pass along the rows into a new 24-bit picture.
CDIBPtr CSmartBlur::FilterRows(const CDIBPtr& image, const CSmartBlurParams& params, int reach, int threshold) {
    const int w = image->GetWidth(), h = image->GetHeight();
    CDIBPtr out = AllocateLike(image, w, h);
    if (out.IsEmpty()) return {};
    std::vector<std::int64_t> weight(static_cast<size_t>(reach) + 1);
    for (int d = 0; d <= reach; ++d) weight[d] = static_cast<std::int64_t>(reach + 1 - d) * (reach + 1 - d);

    // Progress over the two passes: the first fills start..middle, the second
    // middle..end of the range, in percent.
    const int s = static_cast<int>(params.ProgressStart * 100.0);
    const int e = static_cast<int>(params.ProgressEnd * 100.0);
    const int m = s - (s - e) / 2;
    const int from = m_pass == 0 ? s : m;
    const int to = m_pass == 0 ? m : e;
    std::atomic<long long> finished{0};

    const bool completed = par::For(h, 0, [&](par::BlockContext& block) {
        for (long long row = block.begin(); row < block.end(); ++row) {
            if (!block.Continue()) return;
            const std::uint8_t* src = image->GetScanLine(static_cast<int>(row));
            std::uint8_t* dst = out->GetScanLine(static_cast<int>(row));
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* c = src + 3 * x;
                std::int64_t sum = 0, b = 0, g = 0, r = 0;
                auto walk = [&](int step) {
                    for (int d = 0; d <= reach; ++d) {
                        const int nx = x + step * d;
                        if (nx < 0 || nx >= w) break;
                        const std::uint8_t* p = src + 3 * nx;
                        if (std::abs(p[0] - c[0]) >= threshold || std::abs(p[1] - c[1]) >= threshold ||
                            std::abs(p[2] - c[2]) >= threshold)
                            break;
                        sum += weight[d];
                        b += weight[d] * p[0];
                        g += weight[d] * p[1];
                        r += weight[d] * p[2];
                    }
                };
                walk(-1);
                walk(+1);
                std::uint8_t* o = dst + 3 * x;
                if (sum > 0) {
                    const double inv = 1.0 / static_cast<double>(sum);
                    o[0] = static_cast<std::uint8_t>(inv * static_cast<double>(b));
                    o[1] = static_cast<std::uint8_t>(inv * static_cast<double>(g));
                    o[2] = static_cast<std::uint8_t>(inv * static_cast<double>(r));
                } else {
                    o[0] = c[0], o[1] = c[1], o[2] = c[2];
                }
            }
            const long long n = finished.fetch_add(1, std::memory_order_relaxed) + 1;
            if (block.IsFirst() && params.ProgressCallback) {
                const int pos = from + static_cast<int>(0.5 * static_cast<double>(n) * (m - s) / h);
                if (params.ProgressCallback(params.ProgressUserData, pos, to) == 0) block.Cancel();
            }
        }
    });
    if (!completed) return {};
    return out;
}

CDIBPtr CSmartBlur::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CSmartBlurParams*>(&baseParams);
    if (!params || source.IsEmpty() || source->GetBitCount() != 24) return {};
    SetCurrentSource(source);
    m_pass = 0;
    CDIBPtr result;
    const int reach = Reach(params->Radius, source->GetDiagonal());
    const int threshold = static_cast<int>(params->Threshold * 0.75);
    CDIBPtr rows = FilterRows(source, *params, reach, threshold);
    CDIBPtr turned = rows.IsEmpty() ? CDIBPtr() : RotateDIB90(rows, 90);
    if (!turned.IsEmpty()) {
        m_pass = 1;
        CDIBPtr columns = FilterRows(turned, *params, reach, threshold);
        if (!columns.IsEmpty()) {
            result = RotateDIB90(columns, 270);
            m_pass = 2;
        }
    }
    ReleaseSource();
    return result;
}
