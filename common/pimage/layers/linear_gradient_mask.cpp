#include "common/pimage/layers/linear_gradient_mask.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/bitmap/dib_pixels.h"
#include "platform/par/par.h"

namespace {

// A uniform integer 0 .. n - 1: the output modulo n, drawn again while it
// falls in the last incomplete block of 2^32 values.
std::uint32_t DrawBelow(std::mt19937& generator, std::uint32_t n) {
    const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % n);
    std::uint32_t v;
    do {
        v = static_cast<std::uint32_t>(generator());
    } while (v >= limit);
    return v % n;
}

// Rows per block: fixed, so the dither does not depend on the thread count.
constexpr long long kBlockRows = 64;
constexpr double kQuarterTurn = 1.5707963267948966;

}  // namespace

CDIBPtr CreateGradientMask(sys::SIZE size, sys::POINT a, sys::POINT b, GradientMaskProgress progress, void* data) {
    auto factory = GetDIBFactory();
    if (!factory || size.cx <= 0 || size.cy <= 0) return {};
    CDIBPtr mask = factory->GetGrayDIB(size.cx, size.cy);
    if (mask.IsEmpty()) return {};
    const int w = size.cx, h = size.cy;
    const double d = std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
    if (d == 0.0) {
        for (int y = 0; y < h; ++y) std::memset(mask->GetScanLine(y), 0, static_cast<size_t>(w));
        return mask;
    }
    const PointD A{static_cast<double>(a.x), static_cast<double>(a.y)};
    const PointD B{static_cast<double>(b.x), static_cast<double>(b.y)};
    const PointD M = MidpointD(A, B);
    const PointD P1 = RotatePointD(M, A, kQuarterTurn), P2 = RotatePointD(M, B, kQuarterTurn);
    const PointD E1 = ExtendSegment(A, P1, 50000.0), E2 = ExtendSegment(E1, A, 50000.0);
    const PointD F1 = ExtendSegment(B, P2, 50000.0), F2 = ExtendSegment(F1, B, 50000.0);
    const double dx1 = E1.x - E2.x, dy1 = E1.y - E2.y, len1 = std::hypot(dx1, dy1);
    const double dx2 = F1.x - F2.x, dy2 = F1.y - F2.y, len2 = std::hypot(dx2, dy2);
    const bool done = par::For(h, kBlockRows, [&](par::BlockContext& block) {
        std::mt19937 generator(12);
        for (long long row = block.begin(); row < block.end(); ++row) {
            if (!block.Continue()) return;
            const double i = static_cast<double>(row);
            std::uint8_t* out = mask->GetScanLine(static_cast<int>(row));
            for (int j = 0; j < w; ++j) {
                const double t = std::fabs((j - E2.x) * dy1 - (i - E2.y) * dx1) / len1;
                const double o = std::fabs((j - F2.x) * dy2 - (i - F2.y) * dx2) / len2;
                if (o + t > d + 1.0) {
                    out[j] = o > t ? 255 : 0;
                    continue;
                }
                const double v = 255.0 * std::exp(-5.0 * (t / d) * (t / d));
                const int F = static_cast<int>((v - std::floor(v)) * 100.0);
                const int r = static_cast<int>(DrawBelow(generator, 101));
                out[j] = static_cast<std::uint8_t>(std::min(255, static_cast<int>(v) + (r < F ? 1 : 0)));
            }
            if (block.IsFirst() && progress && row % 10 == 0 && progress(data, static_cast<int>(row), h) == 0)
                block.Cancel();
        }
    });
    if (!done) return {};
    return mask;
}

int AddReliefToImage(const CDIBPtr& image, const CDIBPtr& relief) {
    if (image.IsEmpty() || relief.IsEmpty() || image->GetBitCount() != 24 || relief->GetBitCount() != 8 ||
        relief->GetWidth() < image->GetWidth() || relief->GetHeight() < image->GetHeight())
        return 0;
    const int w = image->GetWidth();
    par::ForRows(image->GetHeight(), [&](long long y, par::BlockContext&) {
        const std::uint8_t* g = relief->GetScanLine(static_cast<int>(y));
        std::uint8_t* p = image->GetScanLine(static_cast<int>(y));
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) p[3 * x + c] = static_cast<std::uint8_t>(std::clamp(p[3 * x + c] + g[x] - 98, 0, 255));
    });
    return 1;
}
