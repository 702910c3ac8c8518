#include "common/pimage/filters/photo/red_eye.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "common/pimage/filters/color/hsl_model.h"
#include "common/pimage/filters/framework/filter_rows.h"
#include "platform/system/eventlog.h"

namespace {

// Picture coordinates stay well inside int arithmetic.
constexpr int kCoordinateLimit = 1 << 29;

int Coordinate(double v) { return SaturateToInt(std::trunc(v), -kCoordinateLimit, kCoordinateLimit); }

float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }  // NaN gives 0

// Eye centres and sizes from stored settings, held where the develop
// geometry's integer pixel arithmetic stays defined (NaN gives 0).
double HoldFraction(double v, double lo, double hi) { return v > lo ? (v < hi ? v : hi) : lo; }

std::atomic<RedEyeGeometryMaker> g_geometryMaker{nullptr};

bool ValidSize(sys::SIZE s) { return s.cx > 0 && s.cy > 0 && s.cx <= kDIBMaxDimension && s.cy <= kDIBMaxDimension; }

}  // namespace

void SetRedEyeGeometryMaker(RedEyeGeometryMaker maker) { g_geometryMaker.store(maker); }

bool CRedEyeParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CRedEyeParams*>(&other);
    if (!o || o->RedEyeCenterPoints.size() != RedEyeCenterPoints.size() || o->RedEyeSizes != RedEyeSizes ||
        o->RedEyeDarkeningAmounts != RedEyeDarkeningAmounts)
        return false;
    for (std::size_t i = 0; i < RedEyeCenterPoints.size(); ++i)
        if (!(std::fabs(RedEyeCenterPoints[i].x - o->RedEyeCenterPoints[i].x) < 0.001) ||
            !(std::fabs(RedEyeCenterPoints[i].y - o->RedEyeCenterPoints[i].y) < 0.001))
            return false;
    return true;
}

CDevelopRedEye::CDevelopRedEye() { m_formats = {kDIB_RGBA64, kDIB_BGR24}; }

CDevelopRedEye::~CDevelopRedEye() = default;

void CDevelopRedEye::SetGeometry(const sys::RECT& region, sys::SIZE baseSize, sys::SIZE outputSize,
                                 const DevelopOrientation* orientation, const CDevelopParams* developParams) {
    m_region = region;
    m_baseSize = baseSize;
    m_outputSize = outputSize;
    m_orientation = orientation ? *orientation : DevelopOrientation{};
    m_developParams = developParams;
    m_geometrySet = true;
}

void CDevelopRedEye::BuildTables(int n) {
    if (n == m_tableLevels && m_hueWeights.size() == static_cast<std::size_t>(n) + 1) return;
    m_hueWeights.resize(static_cast<std::size_t>(n) + 1);
    m_saturationWeights.resize(m_hueWeights.size());
    m_lightnessWeights.resize(m_hueWeights.size());
    for (int i = 0; i <= n; ++i) {
        const double b = static_cast<double>(i) / n;
        // Two bells over the hue circle, both red: a wide one at hue 1, a narrow one at 0.
        m_hueWeights[i] = std::max(std::exp(-12.499999999999998 * (b - 1) * (b - 1)),
                                   std::exp(-199.99999999999997 * b * b));
        m_saturationWeights[i] = b;
        m_lightnessWeights[i] = 1.0 - b * b;
    }
    m_tableLevels = n;
}

CDIBPtr CDevelopRedEye::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CRedEyeParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    SetCurrentSource(source);
    m_mapper.reset();
    if (m_developParams) {
        const RedEyeGeometryMaker maker = g_geometryMaker.load();
        if (maker && ValidSize(m_baseSize)) {
            m_mapper = maker(*m_developParams, m_baseSize, m_orientation);
            if (m_mapper && !ValidSize(m_mapper->FinalSize())) m_mapper.reset();
        }
        if (!maker)
            sys::DebugOut("CDevelopRedEye: mapping the eyes through the develop geometry is skipped: no develop "
                          "geometry is registered; eyes are placed on the unedited picture");
    }
    CDIBPtr result = params->InPlace ? source : (GetDIBFactory() ? GetDIBFactory()->CloneDIB(source) : CDIBPtr());
    if (!result.IsEmpty() && !Correct(result, *params)) result.Release();
    ReleaseSource();
    return result;
}

bool CDevelopRedEye::Correct(const CDIBPtr& image, const CRedEyeParams& params) {
    const int bpp = image->GetBitCount();
    if (bpp != 24 && bpp != 64) return false;
    const int n = bpp == 64 ? 65535 : 255;
    BuildTables(n);

    // The region and sizes: as the caller set them, or the source as a whole.
    const int w = image->GetWidth(), h = image->GetHeight();
    const sys::RECT region = m_geometrySet ? m_region : sys::RECT{0, 0, w, h};
    const sys::SIZE base = m_geometrySet ? m_baseSize : sys::SIZE{w, h};
    sys::SIZE output = m_geometrySet ? m_outputSize : base;
    if (output.cx == 0 && output.cy == 0) output = m_mapper ? m_mapper->FinalSize() : base;

    if (params.RedEyeSizes.size() != params.RedEyeCenterPoints.size()) return false;
    m_squares.clear();
    const double w0 = base.cx, h0 = base.cy;
    const bool rescale = output.cx != base.cx || output.cy != base.cy;
    for (std::size_t i = 0; i < params.RedEyeCenterPoints.size(); ++i) {
        const RedEyePoint& c = params.RedEyeCenterPoints[i];
        if (m_mapper && ValidSize(output)) {
            m_squares.push_back(m_mapper->EyeSquare(HoldFraction(c.x, -4.0, 5.0), HoldFraction(c.y, -4.0, 5.0),
                                                    HoldFraction(params.RedEyeSizes[i], 0.0, 4.0), output));
            continue;
        }
        const int f = Coordinate(std::sqrt(w0 * w0 + h0 * h0) * params.RedEyeSizes[i]);
        sys::RECT s{Coordinate(w0 * c.x - f), Coordinate(h0 * c.y - f), Coordinate(w0 * c.x + f),
                    Coordinate(h0 * c.y + f)};
        if (rescale && base.cx > 0 && base.cy > 0) {
            s.left = Coordinate(static_cast<double>(s.left) / w0 * output.cx);
            s.top = Coordinate(static_cast<double>(s.top) / h0 * output.cy);
            s.right = Coordinate(static_cast<double>(s.right) / w0 * output.cx);
            s.bottom = Coordinate(static_cast<double>(s.bottom) / h0 * output.cy);
        }
        m_squares.push_back(s);
    }
    if (w != region.right - region.left || h != region.bottom - region.top) return false;
    if (params.RedEyeDarkeningAmounts.size() != m_squares.size() || m_squares.empty()) return true;

    struct Eye {
        double cx, cy, radius;
        float amount;
    };
    std::vector<Eye> eyes;
    for (std::size_t i = 0; i < m_squares.size(); ++i) {
        const sys::RECT& s = m_squares[i];
        eyes.push_back({static_cast<double>((s.left + s.right) / 2), static_cast<double>((s.top + s.bottom) / 2),
                        (s.right - s.left) * 0.5, Clamp01(static_cast<float>(params.RedEyeDarkeningAmounts[i]))});
    }
    const double* hw = m_hueWeights.data();
    const double* sw = m_saturationWeights.data();
    const double* lw = m_lightnessWeights.data();
    auto index = [n](float v) { return std::clamp(static_cast<int>(static_cast<float>(n) * v), 0, n); };
    const bool complete = ForEachFinishedRow(h, params.ProgressCallback, params.ProgressUserData, [&](int k) {
        std::uint8_t* row = image->GetScanLine(k);
        // Buffer rows run bottom-up: row k is picture row bottom - 1 - k.
        const double y = region.bottom - 1 - k;
        for (int j = 0; j < w; ++j) {
            const double x = region.left + j;
            float G = 0.0f, D = 0.0f;
            bool touched = false;
            for (const Eye& e : eyes) {
                const double t = std::sqrt((x - e.cx) * (x - e.cx) + (y - e.cy) * (y - e.cy));
                if (!(t < e.radius)) continue;
                const float d = static_cast<float>(t / e.radius);
                touched = true;
                G = Clamp01(G + Clamp01(2.0f * (1.0f - d)));
                D = Clamp01(D + Clamp01((0.7f - d) * 2.857f) * e.amount);
            }
            if (!touched) continue;
            int r, g, b;
            std::uint16_t* p16 = reinterpret_cast<std::uint16_t*>(row) + 4 * j;
            std::uint8_t* p8 = row + 3 * j;
            if (bpp == 64) r = p16[0], g = p16[1], b = p16[2];
            else r = p8[2], g = p8[1], b = p8[0];
            float hue, S, L;
            if (bpp == 64) RgbToHsl16(r, g, b, &hue, &S, &L);
            else RgbToHsl(r, g, b, &hue, &S, &L);
            const int iH = hue < 0.0f ? 0 : index(hue), iS = index(S), iL = index(L);
            const float redness = Clamp01(static_cast<float>(sw[iS] * hw[iH] * 3.5));
            const float A = redness * static_cast<float>(lw[iL]) * G;
            const float L2 = (1.0f - D) * L * A + (1.0f - A) * L;
            const float S2 = (1.0f - redness * G) * S;
            if (bpp == 64) {
                HslToRgb16(hue, S2, L2, &r, &g, &b);
                p16[0] = static_cast<std::uint16_t>(r), p16[1] = static_cast<std::uint16_t>(g);
                p16[2] = static_cast<std::uint16_t>(b);
            } else {
                HslToRgb(hue, S2, L2, &r, &g, &b);
                p8[2] = static_cast<std::uint8_t>(r), p8[1] = static_cast<std::uint8_t>(g);
                p8[0] = static_cast<std::uint8_t>(b);
            }
        }
    });
    return complete;
}
