#include "common/pimage/filters/blur/radial_zoom_blur.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>

#include "platform/par/par.h"

namespace {

// Centres from stored settings are held within three picture sizes of the
// picture: farther out the rings and rays grow without bound while hardly
// touching it.
int CentrePosition(int thousandths) { return std::clamp(thousandths, -3000, 4000); }

// Means over windows of a sample run, per channel with whole-number
// division, from prefix sums: window [first, last] of the run.
struct PrefixSums {
    std::vector<std::array<std::int64_t, 3>> p;
    void Build(const std::vector<const std::uint8_t*>& pixels) {
        p.assign(pixels.size() + 1, {0, 0, 0});
        for (size_t i = 0; i < pixels.size(); ++i)
            for (int c = 0; c < 3; ++c) p[i + 1][static_cast<size_t>(c)] = p[i][static_cast<size_t>(c)] + pixels[i][c];
    }
    void Mean(size_t first, size_t last, std::uint8_t* out) const {
        const std::int64_t n = static_cast<std::int64_t>(last - first + 1);
        for (size_t c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>((p[last + 1][c] - p[first][c]) / n);
    }
};

double DistanceToCorner(int cx, int cy, int x, int y) {
    const double dx = static_cast<double>(x) - cx, dy = static_cast<double>(y) - cy;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

bool CRadialBlurParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CRadialBlurParams*>(&other);
    return o && o->HorizontalPos == HorizontalPos && o->VerticalPos == VerticalPos && o->Angle == Angle &&
           o->Clockwise == Clockwise;
}

bool CZoomBlurParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CZoomBlurParams*>(&other);
    return o && o->HorizontalPos == HorizontalPos && o->VerticalPos == VerticalPos && o->Intensity == Intensity &&
           o->ZoomIn == ZoomIn;
}

void WalkRing(int cx, int cy, int r, int width, int height, int capacity, std::vector<RingPoint>& out) {
    out.clear();
    const double step = std::atan2(0.4, static_cast<double>(r));
    const double bound = static_cast<double>(6.2831855f);
    bool gap = false;
    for (double t = 0.0; t < bound; t += step) {
        const int x = static_cast<int>(std::cos(t) * r) + cx;
        const int y = static_cast<int>(std::sin(t) * r) + cy;
        if (x < 0 || y < 0 || x >= width || y >= height) {
            gap = true;
            continue;
        }
        if (static_cast<int>(out.size()) >= capacity) break;
        out.push_back({x, y, gap});
        gap = false;
    }
}

CDIBPtr CRadialBlur::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CRadialBlurParams*>(&baseParams);
    if (!params || source.IsEmpty() || source->GetBitCount() != 24) return {};
    SetCurrentSource(source);
    // Pixels that no ring point reaches keep the source's value.
    CDIBPtr out = GetDIBFactory()->CloneDIB(source);
    if (out.IsEmpty()) {
        ReleaseSource();
        return {};
    }
    const int w = source->GetWidth(), h = source->GetHeight();
    const int cx = static_cast<int>(CentrePosition(params->HorizontalPos) * 0.001 * w);
    const int cy = static_cast<int>(CentrePosition(params->VerticalPos) * 0.001 * h);
    const double a = params->Angle * 0.0174532925;
    const int corners[4][2] = {{0, 0}, {0, h}, {w, h}, {w, 0}};
    int farthest = 0;
    for (const auto& c : corners) farthest = std::max(farthest, static_cast<int>(DistanceToCorner(cx, cy, c[0], c[1])));
    const int R = 2 + farthest;
    const int capacity = static_cast<int>(std::min<long long>(3 + 3LL * static_cast<long long>(6.2831855 * R), 1 << 30));
    // Rings nearer than the picture's nearest point store nothing.
    const double nx = std::clamp(cx, 0, w - 1) - cx, ny = std::clamp(cy, 0, h - 1) - cy;
    const int first = std::max(0, static_cast<int>(std::sqrt(nx * nx + ny * ny)) - 2);
    const bool clockwise = params->Clockwise != 0;
    const auto caller = std::this_thread::get_id();
    std::atomic<int> ringsDone{first};

    auto ring = [&](int r, std::vector<RingPoint>& points, std::vector<const std::uint8_t*>& pixels,
                    PrefixSums& sums, std::vector<std::size_t>& nextGap, std::vector<std::array<std::uint8_t, 3>>& means) {
        WalkRing(cx, cy, r, w, h, capacity, points);
        const size_t n = points.size();
        if (n == 0) return;
        const double windowLength = std::clamp(std::trunc(r * a) + 1.0, 1.0, static_cast<double>(n));
        const size_t m = static_cast<size_t>(windowLength);
        // Windows run forward in working order: the walk's order, or the
        // reverse of it for windows toward decreasing angles. The run is
        // extended by m - 1 samples so that windows can wrap.
        auto at = [&](size_t i) -> const RingPoint& { return points[clockwise ? i % n : n - 1 - i % n]; };
        const size_t extended = n + m - 1;
        pixels.resize(extended);
        nextGap.assign(extended + 1, extended);
        for (size_t i = 0; i < extended; ++i) pixels[i] = source->GetScanLine(at(i).y) + 3 * at(i).x;
        for (size_t i = extended; i-- > 0;) nextGap[i] = at(i).gapBefore ? i : nextGap[i + 1];
        sums.Build(pixels);
        means.resize(n);
        for (size_t k = 0; k < n; ++k) {
            // A sample after a gap stands alone; a window ends after the
            // first such sample it takes in.
            const size_t last = at(k).gapBefore ? k : std::min(k + m - 1, nextGap[k + 1]);
            sums.Mean(k, last, means[k].data());
        }
        // Later samples of the walk overwrite earlier ones on one pixel.
        for (size_t i = 0; i < n; ++i) {
            const size_t k = clockwise ? i : n - 1 - i;
            std::uint8_t* d = out->GetScanLine(points[i].y) + 3 * points[i].x;
            d[0] = means[k][0], d[1] = means[k][1], d[2] = means[k][2];
        }
    };

    // Ring r lies between r - sqrt 2 and r from the centre, so rings two
    // apart never meet: even rings run together, then odd ones, and where
    // neighbouring rings land on one pixel the odd ring's mean is kept,
    // whatever the number of threads.
    bool ok = true;
    for (int parity = 0; parity < 2 && ok; ++parity) {
        const int start = first + ((first % 2) != parity ? 1 : 0);
        const long long count = start < R ? (R - start + 1) / 2 : 0;
        ok = par::For(count, 1, [&](par::BlockContext& block) {
            struct Work {
                std::vector<RingPoint> points;
                std::vector<const std::uint8_t*> pixels;
                PrefixSums sums;
                std::vector<std::size_t> nextGap;
                std::vector<std::array<std::uint8_t, 3>> means;
            };
            Work& work = block.Scratch<Work>();
            for (long long i = block.begin(); i < block.end(); ++i) {
                if (!block.Continue()) return;
                ring(start + 2 * static_cast<int>(i), work.points, work.pixels, work.sums, work.nextGap, work.means);
                const int done = ringsDone.fetch_add(1) + 1;
                if (params->ProgressCallback && std::this_thread::get_id() == caller &&
                    params->ProgressCallback(params->ProgressUserData, done, R) == 0)
                    block.Cancel();
            }
        });
    }
    ReleaseSource();
    return ok ? out : CDIBPtr();
}

CDIBPtr CZoomBlur::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CZoomBlurParams*>(&baseParams);
    if (!params || source.IsEmpty() || source->GetBitCount() != 24) return {};
    SetCurrentSource(source);
    CDIBPtr out = GetDIBFactory()->CloneDIB(source);
    if (out.IsEmpty()) {
        ReleaseSource();
        return {};
    }
    const int w = source->GetWidth(), h = source->GetHeight();
    const int cx = static_cast<int>(static_cast<float>(CentrePosition(params->HorizontalPos)) * 0.001f * static_cast<float>(w));
    const int cy = static_cast<int>(static_cast<float>(CentrePosition(params->VerticalPos)) * 0.001f * static_cast<float>(h));
    const double d = std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h);
    const size_t capacity = static_cast<size_t>(2.0 * d);
    const double length = std::trunc(static_cast<double>(static_cast<float>(params->Intensity) * 0.001f) * d * 0.2);
    const size_t m = static_cast<size_t>(std::clamp(length, 1.0, std::max(1.0, static_cast<double>(capacity))));
    const bool zoomIn = params->ZoomIn != 0;
    double farthest = 0;
    for (const auto& c : {std::array<int, 2>{0, 0}, {0, h}, {w, h}, {w, 0}})
        farthest = std::max(farthest, DistanceToCorner(cx, cy, c[0], c[1]));

    std::vector<RingPoint> points;
    std::vector<const std::uint8_t*> pixels;
    PrefixSums sums;
    points.reserve(capacity);
    auto ray = [&](int X, int Y) {
        const double dx = static_cast<double>(X) - cx, dy = static_cast<double>(Y) - cy;
        const double theta = std::atan2(dy, dx), c = std::cos(theta), s = std::sin(theta);
        double D = std::sqrt(dx * dx + dy * dy);
        // Steps beyond the farthest corner land outside: skip them whole.
        if (D > farthest + 2) D -= std::ceil(D - (farthest + 2));
        points.clear();
        for (; D > 0 && points.size() < capacity; D -= 1.0) {
            const int x = static_cast<int>(c * D) + cx, y = static_cast<int>(s * D) + cy;
            if (x >= 0 && y >= 0 && x < w && y < h) points.push_back({x, y, false});
        }
        const size_t n = points.size();
        pixels.resize(n);
        for (size_t i = 0; i < n; ++i) pixels[i] = source->GetScanLine(points[i].y) + 3 * points[i].x;
        sums.Build(pixels);
        for (size_t i = 0; i < n; ++i) {
            const size_t first = zoomIn ? (i + 1 >= m ? i + 1 - m : 0) : i;
            const size_t last = zoomIn ? i : std::min(n - 1, i + m - 1);
            sums.Mean(first, last, out->GetScanLine(points[i].y) + 3 * points[i].x);
        }
        return n;
    };
    bool ok = true;
    for (int j = 0; j < 4 && ok; ++j) {
        const int count = j % 2 == 0 ? h : w;
        for (int k = 0; k <= count && ok; ++k) {
            const int X = j == 0 ? 0 : (j == 1 ? k : (j == 2 ? w : k));
            const int Y = j == 0 ? k : (j == 1 ? h : (j == 2 ? k : 0));
            const size_t n = ray(X, Y);
            // A ray that met no pixel reports nothing (its position would be 0 of 0).
            if (n > 0 && params->ProgressCallback &&
                params->ProgressCallback(params->ProgressUserData, static_cast<int>((j + 1) * n),
                                         static_cast<int>(4 * n)) == 0)
                ok = false;
        }
    }
    ReleaseSource();
    return ok ? out : CDIBPtr();
}
