#include "common/pimage/develop/tone_curve_table.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "common/pimage/filters/tone/cubic_spline.h"
#include "platform/par/par.h"

int CurveNodesToTable(int nodeCount, const double* x, const double* y, std::int32_t* table, int length) {
    if (nodeCount > 256 || nodeCount < 0 || !table || length < 1) return 0;
    if (nodeCount == 2 && x[0] == 0.0 && y[0] == 0.0 && x[1] == 1.0 && y[1] == 1.0) {
        for (int i = 0; i < length; ++i) table[i] = i;
        return 1;
    }
    // Control points on a 1000 x 1000 grid with y growing downwards, as the
    // curve controls draw them.
    std::vector<int> points(2 * static_cast<size_t>(nodeCount));
    for (int i = 0; i < nodeCount; ++i) {
        points[2 * i] = static_cast<int>(std::trunc(x[i] * 1000.0 + 0.5));
        points[2 * i + 1] = static_cast<int>(std::trunc((1.0 - y[i]) * 1000.0 + 0.5));
    }
    CCubicSpline spline;
    spline.SplineInit();
    spline.SplineSetPoints(points.data(), nodeCount);
    if (!spline.ComputeCubicSpline()) return 0;
    return spline.SplineToTable(table, 1000.0, 0.0, 1000.0, 0.0, length) ? 1 : 0;
}

int BuildToneCurveTable(std::uint16_t* table, const ToneCurveNodes& rgb, const ToneCurveNodes& red,
                        const ToneCurveNodes& green, const ToneCurveNodes& blue, int n, int grey) {
    if (!table || n < 1 || n > kToneCurvePlane) return 0;
    const ToneCurveNodes* channels[3] = {&red, &green, &blue};
    double exponent[3];
    for (int k = 0; k < 3; ++k) exponent[k] = 1.0 / (rgb.gamma * (grey ? 1.0 : channels[k]->gamma));

    std::vector<std::int32_t> master(static_cast<size_t>(n));
    std::vector<std::int32_t> channel[3];
    if (!CurveNodesToTable(rgb.count, rgb.x, rgb.y, master.data(), n)) return 0;
    for (int k = 0; k < 3; ++k) {
        channel[k].resize(static_cast<size_t>(n));
        if (grey) {
            for (int i = 0; i < n; ++i) channel[k][i] = i;
        } else if (!CurveNodesToTable(channels[k]->count, channels[k]->x, channels[k]->y, channel[k].data(), n)) {
            return 0;
        }
    }
    const double d = n - 1;
    auto clampLevel = [n](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, n - 1)); };
    par::For(n, 0, [&](par::BlockContext& block) {
        for (long long i = block.begin(); i < block.end(); ++i)
            for (int k = 0; k < 3; ++k) {
                // Spline levels may overshoot the range: held to it before
                // the power, so that a negative level cannot become NaN.
                const double v = clampLevel(master[clampLevel(channel[k][i])]);
                const double out = n == 1 ? 0.0 : std::trunc(std::pow(v / d, exponent[k]) * d + 0.5);
                table[k * kToneCurvePlane + i] =
                    static_cast<std::uint16_t>(std::isnan(out) ? 0 : std::clamp(out, 0.0, d));
            }
    });
    return 1;
}

void BuildCrossProcessCurves(std::uint16_t** out16, std::uint8_t** out8, int count, int sixteenBit) {
    if (count < 1) return;
    auto level = [count](double v) {
        const float f = std::nearbyint(static_cast<float>(v));
        return static_cast<int>(std::clamp(f, 0.0f, static_cast<float>(count)));
    };
    const size_t entries = static_cast<size_t>(count) + 1;
    std::uint16_t* curves16 = nullptr;
    std::uint8_t* curves8 = nullptr;
    if (sixteenBit) {
        if (!out16) return;
        curves16 = new std::uint16_t[entries * 4];
        *out16 = curves16;
    } else {
        if (!out8) return;
        curves8 = new std::uint8_t[entries * 4];
        *out8 = curves8;
    }
    for (int i = 0; i <= count; ++i) {
        const double x = static_cast<double>(i) / count;
        const int r = level(1.1 * std::pow(x, 1.3) * count);
        const int g = level((std::sin((x - 0.5) * std::numbers::pi) + 1.0) * 0.5 * count);
        const int b = level((0.8 * x + 0.1) * count);
        if (curves16) {
            curves16[4 * i] = static_cast<std::uint16_t>(r);
            curves16[4 * i + 1] = static_cast<std::uint16_t>(g);
            curves16[4 * i + 2] = static_cast<std::uint16_t>(b);
        } else {
            curves8[4 * i] = static_cast<std::uint8_t>(std::min(b, 255));
            curves8[4 * i + 1] = static_cast<std::uint8_t>(std::min(g, 255));
            curves8[4 * i + 2] = static_cast<std::uint8_t>(std::min(r, 255));
        }
    }
}
