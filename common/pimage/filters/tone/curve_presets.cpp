#include "common/pimage/filters/tone/curve_presets.h"

#include "common/pimage/filters/tone/cubic_spline.h"
#include "platform/par/par.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <initializer_list>

namespace {

// The table of the spline through the points (x, y pairs).
int Curve(int* table, std::initializer_list<int> xy, int N) {
    if (!table || N <= 0) return 0;
    const std::vector<int> points(xy);
    for (size_t i = 2; i < points.size(); i += 2)
        if (points[i] <= points[i - 2]) return 0;
    CCubicSpline spline;
    spline.SplineInit();
    spline.SplineSetPoints(points.data(), int(points.size() / 2));
    if (!spline.ComputeCubicSpline()) return 0;
    return spline.SplineToTable(table, 256.0, 0.0, 256.0, 0.0, N) ? 1 : 0;
}

}  // namespace

int MakeFivePointCurve(int* table, int a, int b, int c, int d, int e, int N) {
    if (!Curve(table, {0, 255 - a, 64, 255 - b, 128, 255 - c, 192, 255 - d, 256, 255 - e}, N)) return 0;
    for (int i = 0; i < std::min(N, 256); ++i) table[i] = std::clamp(table[i], 0, 255);
    return 1;
}

int MakeFadeCurve(int* table, int N) { return Curve(table, {0, 224, 64, 192, 192, 32, 256, 0}, N); }

int MakeShadowCurve(int* table, int a, int e, int N) {
    const int t = int((100 - e) * 0.92);
    if (!Curve(table, {0, 256, 64 + t, 192 - t, 192, 64 - a, 256, 0}, N)) return 0;
    for (int i = 0; i <= std::min(63 + t, N - 1); ++i) table[i] = i;
    return 1;
}

int MakeMidtoneHumpCurve(int* table, int N) {
    return Curve(table, {0, 256, 48, 224, 64, 208, 128, 208, 192, 208, 208, 224, 256, 256}, N);
}

int MakeMidtoneCurve(int* table, int a, int N) { return Curve(table, {0, 256, 128, 128 - a, 256, 0}, N); }

int MakeBlackLiftCurve(int* table, int a, int N) { return Curve(table, {0, 256 - a, 256, 0}, N); }

int MakeContrastCurve(int* table, int a, int N) {
    return Curve(table, {0, 256, 64, 192 + a, 192, 64 - a, 256, 0}, N);
}

int MakeHighlightCurve(int* table, int a, int b, int N) {
    const int t = int((100 - b) * 0.92);
    if (!Curve(table, {0, 256, 64, 192 - a, 192 - t, 64 + t, 256, 0}, N)) return 0;
    for (int i = std::max(0, 192 - t); i <= std::min(255, N - 1); ++i) table[i] = i;
    return 1;
}

int MakeBrightnessContrastCurve(int* table, int a, int b, int N) {
    const int bp = b <= 0 ? int(b * 0.8) : b / 2;
    const int x1 = std::max(1, (b <= 0 ? bp : 2 * bp) + 64);
    const int y1 = a - (bp >= 16 ? bp - 15 : (b <= 0 ? bp / 2 : 0)) + 192;
    const int x2 = std::min(255, (b <= 0 ? 2 * bp : bp) + 192);
    const int y2 = (bp < -15 ? int((-bp - 15) * 2.5) : (b <= 0 ? 0 : bp / 2)) - a + 64;
    return Curve(table, {0, 256, x1, y1, x2, y2, 256, 0}, N);
}

bool CCurveVisualizerParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CCurveVisualizerParams*>(&other);
    return o && curve == o->curve;
}

CDIBPtr CCurveVisualizer::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CCurveVisualizerParams*>(&baseParams);
    if (!p || !source || source->GetBitCount() != 24 || p->curve.size() < 256) return {};
    const int w = source->GetWidth(), h = source->GetHeight();
    auto factory = GetDIBFactory();
    CDIBPtr out = factory ? factory->GetGrayDIB(w, h) : CDIBPtr{};
    if (!out) return {};
    int most = 0;
    for (int i = 0; i < 256; ++i) most = std::max(most, std::abs(p->curve[size_t(i)] - i));
    const int k = most ? 128 / most : 0;  // an identity curve changes nothing: an all-zero map
    int weight[256];
    for (int i = 0; i < 256; ++i) weight[i] = std::abs(p->curve[size_t(i)] - i) * k;
    std::atomic<bool> cancelled{false};
    par::For(h, 0, [&](par::BlockContext& block) {
        for (long long r = block.begin(); r < block.end(); ++r) {
            if (cancelled.load(std::memory_order_relaxed)) return;
            const std::uint8_t* s = source->GetScanLine(int(r));
            std::uint8_t* d = out->GetScanLine(int(r));
            for (int x = 0; x < w; ++x, s += 3) d[x] = std::uint8_t(weight[(s[0] + s[1] + s[2]) / 3] & 0xFF);
            if (block.IsFirst() && p->ProgressCallback && !p->ProgressCallback(p->ProgressUserData, int(r), h))
                cancelled.store(true);
        }
    });
    return cancelled.load() ? CDIBPtr{} : out;
}
