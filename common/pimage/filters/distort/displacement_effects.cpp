#include "common/pimage/filters/distort/displacement_effects.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/pimage/bitmap/dib_sample.h"
#include "common/pimage/filters/lines/line_table.h"
#include "platform/par/par.h"

namespace {

const bool kShearBands = (RegisterBandFilter(CShear::kFilterId, [] { return std::make_unique<CShear>(); }), true);

void Colour(std::uint8_t* d, std::uint32_t c) {
    d[0] = static_cast<std::uint8_t>(c >> 16), d[1] = static_cast<std::uint8_t>(c >> 8), d[2] = static_cast<std::uint8_t>(c);
}

// Lines of a table in two passes, even lines and then odd ones: a pixel lies
// on at most two neighbouring lines, so each pass writes disjoint pixels and
// the odd line's value is the one kept, whatever the number of threads.
// `line(i)` handles line i; `report(i)` answers false to stop. False when
// stopped.
template <class Line, class Report>
bool ForLinesByParity(int count, Line&& line, Report&& report) {
    std::atomic<int> done{0};
    for (int parity = 0; parity < 2; ++parity) {
        const int n = (count - parity + 1) / 2;
        const bool ok = par::For(n, 0, [&](par::BlockContext& block) {
            for (long long k = block.begin(); k < block.end(); ++k) {
                if (!block.Continue()) return;
                line(parity + 2 * static_cast<int>(k));
                const int finished = done.fetch_add(1) + 1;
                if (block.IsFirst() && !report(finished)) block.Cancel();
            }
        });
        if (!ok) return false;
    }
    return true;
}

CDIBPtr CopyOf(const CDIBPtr& source) {
    auto factory = GetDIBFactory();
    return factory ? factory->CloneDIB(source) : CDIBPtr();
}

}  // namespace

bool CRadialWavesParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CRadialWavesParams*>(&other);
    return o && o->HorizontalPos == HorizontalPos && o->VerticalPos == VerticalPos && o->Amplitude == Amplitude &&
           o->Wavelength == Wavelength && o->LightStrength == LightStrength && o->WaveHorizontally == WaveHorizontally &&
           o->WaveVertically == WaveVertically && o->UseOriginalColor == UseOriginalColor && o->Color == Color;
}
bool CShearParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CShearParams*>(&other);
    return o && o->Amount == Amount && o->Fulcrum == Fulcrum && o->Horizontal == Horizontal && o->Quality == Quality &&
           o->Color == Color;
}
bool CWaterParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CWaterParams*>(&other);
    return o && o->MirrorPos == MirrorPos && o->HAmplitude == HAmplitude && o->HWavelength == HWavelength &&
           o->HPerspective == HPerspective && o->VAmplitude == VAmplitude && o->VWavelength == VWavelength &&
           o->VPerspective == VPerspective && o->Lighting == Lighting;
}
bool CWavesParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CWavesParams*>(&other);
    return o && o->Angle == Angle && o->WaveLength == WaveLength && o->Amplitude == Amplitude &&
           o->UseOriginalColor == UseOriginalColor && o->Color == Color;
}
bool CLinearBlurParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CLinearBlurParams*>(&other);
    return o && o->Angle == Angle && o->Strength == Strength;
}

// ---- radial waves ----------------------------------------------------------------------

CRadialWaves::CRadialWaves() {
    m_formats = {kDIB_BGR24, kDIB_BGRA32};
    m_alphaPolicy = 2;
}

CDIBPtr CRadialWaves::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CRadialWavesParams*>(&baseParams);
    if (!p || source.IsEmpty() || (source->GetBitCount() != 24 && source->GetBitCount() != 32)) return {};
    SetCurrentSource(source);
    const int W = source->GetWidth(), H = source->GetHeight(), k = source->GetBitCount() / 8;
    CDIBPtr out = p->Destination.IsEmpty() ? AllocateLike(source, W, H) : OutputLike(source, *p);
    if (out.IsEmpty()) {
        ReleaseSource();
        return {};
    }
    const float cx = static_cast<float>(p->HorizontalPos) * 0.001f * static_cast<float>(W);
    const float cy = static_cast<float>(p->VerticalPos) * 0.001f * static_cast<float>(H);
    const double diag = std::sqrt(static_cast<double>(W) * W + static_cast<double>(H) * H);
    const float amp = static_cast<float>(p->Amplitude) * 0.0001f * static_cast<float>(diag);
    const long long N = 500LL - p->Wavelength;
    std::atomic<int> rows{0};
    const bool ok = par::For(H, 0, [&](par::BlockContext& block) {
        for (long long yy = block.begin(); yy < block.end(); ++yy) {
            if (!block.Continue()) return;
            const int y = static_cast<int>(yy);
            std::uint8_t* d = out->GetScanLine(y);
            for (int x = 0; x < W; ++x, d += k) {
                const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
                const double theta = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
                const double dist = std::sqrt(static_cast<double>(dx * dx) + static_cast<double>(dy * dy));
                const double s = std::sin(static_cast<double>(N) * theta);
                const double shadeD = std::trunc(std::trunc(-static_cast<double>(p->LightStrength) * s) * (dist / diag));
                const int shade = static_cast<int>(std::clamp(shadeD, -1e6, 1e6));
                const double moved = dist + amp * s * (dist / diag);
                float X = static_cast<float>(x), Y = static_cast<float>(y);
                bool fill = false;
                if (p->WaveHorizontally) {
                    X = static_cast<float>(std::cos(theta) * moved) + cx + 0.5f;
                    if (!(X >= 0 && X < W)) {
                        if (p->UseOriginalColor) X = static_cast<float>(x);
                        else fill = true;
                    }
                }
                if (p->WaveVertically) {
                    Y = static_cast<float>(std::sin(theta) * moved) + cy + 0.5f;
                    if (!(Y >= 0 && Y < H)) {
                        if (p->UseOriginalColor) Y = static_cast<float>(y);
                        else fill = true;
                    }
                }
                if (fill) {
                    Colour(d, p->Color);
                    if (k == 4) d[3] = 255;
                    continue;
                }
                const std::uint8_t* s0 = source->GetScanLine(static_cast<int>(Y)) + k * static_cast<int>(X);
                for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>(std::clamp(s0[c] + shade, 0, 255));
                if (k == 4) d[3] = s0[3];
            }
            const int n = rows.fetch_add(1) + 1;
            if (block.IsFirst() && p->ProgressCallback && p->ProgressCallback(p->ProgressUserData, n, H) == 0)
                block.Cancel();
        }
    });
    ReleaseSource();
    return ok ? out : CDIBPtr();
}

// ---- shear -----------------------------------------------------------------------------

CDIBPtr CShear::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CShearParams*>(&baseParams);
    // 64-bit sources would be read as 24-bit pixels: refused like other depths.
    if (!p || source.IsEmpty() || source->GetBitCount() != 24) return {};
    SetCurrentSource(source);
    const int W = source->GetWidth(), H = source->GetHeight();
    int first = 0, end = H;
    if (!p->Destination.IsEmpty()) {
        first = std::clamp(p->FirstRow, 0, H);
        end = std::clamp(p->EndRow, first, H);
    }
    CDIBPtr out = OutputLike(source, *p);
    if (out.IsEmpty()) {
        ReleaseSource();
        return {};
    }
    const double e = p->Fulcrum * 0.001 + 0.5;
    const double g = std::trunc(e * H), h = std::trunc(e * W);
    const double slope = p->Amount * 0.003;
    const std::uint8_t* bits = source->GetScanLine(0);
    const int stride = static_cast<int>(source->GetStride());
    for (int i = first; i < end; ++i) {
        std::uint8_t* d = out->GetScanLine(i);
        for (int j = 0; j < W; ++j, d += 3) {
            const double X = p->Horizontal ? j : j + (i - g) * slope;
            const double Y = p->Horizontal ? i + (j - h) * slope : i;
            if (!(X >= 0 && X < W && Y >= 0 && Y < H)) {
                Colour(d, p->Color);
            } else if (p->Quality == 0) {
                const std::uint8_t* s = source->GetScanLine(static_cast<int>(Y)) + 3 * static_cast<int>(X);
                d[0] = s[0], d[1] = s[1], d[2] = s[2];
            } else if (p->Quality == 1) {
                SampleBilinear24(bits, stride, W, H, X, Y, d);
            } else {
                SampleBicubic24(bits, stride, W, H, X, Y, d, kSampleClamp, 0);
            }
        }
        if (p->ProgressCallback && p->ProgressCallback(p->ProgressUserData, i, H) == 0) {
            ReleaseSource();
            return {};
        }
    }
    ReleaseSource();
    return out;
}

// ---- water -----------------------------------------------------------------------------

CDIBPtr CWater::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CWaterParams*>(&baseParams);
    if (!p || source.IsEmpty() || source->GetBitCount() != 24) return {};
    SetCurrentSource(source);
    const int W = source->GetWidth(), H = source->GetHeight();
    CDIBPtr out = AllocateLike(source, W, H);
    // Mirror rows past the picture have no meaning: the position is held to 0 .. 100 percent.
    const int m = static_cast<int>(static_cast<float>(std::clamp(p->MirrorPos, 0, 100)) * 0.01f * static_cast<float>(H));
    const size_t rowBytes = static_cast<size_t>(3 * W);
    for (int i = 0; i < H && !out.IsEmpty(); ++i) {
        std::uint8_t* d = out->GetScanLine(i);
        if (i > m) {
            std::memcpy(d, source->GetScanLine(i), rowBytes);
        } else {
            long long e = 0;
            double a = 0;
            if (i > 0 && m > 0 && p->VAmplitude != 0 && p->VWavelength != 0 && p->VPerspective != 0) {
                const double t = static_cast<double>(i) / m;
                a = p->VAmplitude / t;
                const double w = p->VWavelength / (p->VPerspective * t);
                const double off = std::trunc(std::sin(i / (w * w)) * a);
                const long long o = std::isfinite(off) ? static_cast<long long>(std::clamp(off, -1e15, 1e15)) : 0;
                e = 2LL * m - o - i >= 0 ? o : 0;
                if (2LL * m - e - i > H) e = 0;
            }
            const int f = static_cast<int>(std::clamp(2LL * m - e - i, 0LL, static_cast<long long>(H - 1)));
            long long lighting = 0;
            if (e != 0) {
                const double l = std::trunc(p->Lighting * static_cast<double>(e) / a);
                lighting = std::isfinite(l) ? std::max(0LL, static_cast<long long>(std::clamp(l, -1e15, 1e15))) : 0;
            }
            const int delta = static_cast<int>(std::max(-1000LL, -20 - lighting));
            const std::uint8_t* s = source->GetScanLine(f);
            for (size_t b = 0; b < rowBytes; ++b) d[b] = static_cast<std::uint8_t>(std::clamp(s[b] + delta, 0, 255));
        }
        if (p->ProgressCallback && p->ProgressCallback(p->ProgressUserData, i, H) == 0) out.Release();
    }
    ReleaseSource();
    return out;
}

// ---- waves and the linear blur ---------------------------------------------------------

CDIBPtr CWaves::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CWavesParams*>(&baseParams);
    if (!p || source.IsEmpty() || source->GetBitCount() != 24) return {};
    SetCurrentSource(source);
    struct Release {
        CImageFilter* f;
        ~Release() { f->ReleaseSource(); }
    } release{this};
    LineTable* table = GetLinearArrayManager<LineTable>(p->Angle);
    // Pixels on no line (angles outside 0 .. 360) keep the source's colour.
    CDIBPtr out = table ? CopyOf(source) : CDIBPtr();
    if (out.IsEmpty()) return {};
    const int H = source->GetHeight();
    const bool ok = ForLinesByParity(
        table->GetLineCount(),
        [&](int i) {
            const int count = table->GetLine(i).Count();
            if (count == 0) return;
            const LinePoint* pts = table->GetPoints(i);
            const double shift = std::trunc(std::sin(static_cast<double>(i) / p->WaveLength) * p->Amplitude + 0.5);
            const bool valid = std::isfinite(shift) && std::fabs(shift) < 1e9;
            const long long b = valid ? static_cast<long long>(shift) : 0;
            for (int j = 0; j < count; ++j) {
                std::uint8_t* d = out->GetScanLine(pts[j].y) + 3 * pts[j].x;
                const long long from = j + b;
                if (valid && from >= 0 && from < count) {
                    d[0] = pts[from].b, d[1] = pts[from].g, d[2] = pts[from].r;
                } else if (p->UseOriginalColor) {
                    d[0] = pts[j].b, d[1] = pts[j].g, d[2] = pts[j].r;
                } else {
                    Colour(d, p->Color);
                }
            }
        },
        [&](int done) { return !p->ProgressCallback || p->ProgressCallback(p->ProgressUserData, done, H) != 0; });
    return ok ? out : CDIBPtr();
}

CDIBPtr CLinearBlur::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CLinearBlurParams*>(&baseParams);
    if (!p || source.IsEmpty() || source->GetBitCount() != 24) return {};
    SetCurrentSource(source);
    struct Release {
        CImageFilter* f;
        ~Release() { f->ReleaseSource(); }
    } release{this};
    LineTable* table = GetLinearArrayManager<LineTable>(p->Angle);
    CDIBPtr out = table ? CopyOf(source) : CDIBPtr();
    if (out.IsEmpty()) return {};
    const int n = table->GetLineCount();
    const long long L = p->Strength;
    const int s = table->GetDirection();
    const bool ok = ForLinesByParity(
        n,
        [&](int i) {
            const int count = table->GetLine(i).Count();
            if (count == 0 || L <= 0) return;
            const LinePoint* pts = table->GetPoints(i);
            // Prefix sums of the line: a window of points [lo, hi] in O(1).
            std::vector<std::array<std::int64_t, 3>> sum(static_cast<size_t>(count) + 1, {0, 0, 0});
            for (int j = 0; j < count; ++j) {
                sum[static_cast<size_t>(j) + 1] = {sum[static_cast<size_t>(j)][0] + pts[j].b,
                                                   sum[static_cast<size_t>(j)][1] + pts[j].g,
                                                   sum[static_cast<size_t>(j)][2] + pts[j].r};
            }
            for (int m = 0; m < count; ++m) {
                // The window m, m + s, ..., m + (L - 1) s, cut to the line.
                const long long far = m + (L - 1) * s;
                const long long lo = std::max<long long>(0, std::min<long long>(m, far));
                const long long hi = std::min<long long>(count - 1, std::max<long long>(m, far));
                const std::int64_t k = hi - lo + 1;
                std::uint8_t* d = out->GetScanLine(pts[m].y) + 3 * pts[m].x;
                for (int c = 0; c < 3; ++c)
                    d[c] = static_cast<std::uint8_t>((sum[static_cast<size_t>(hi) + 1][static_cast<size_t>(c)] -
                                                      sum[static_cast<size_t>(lo)][static_cast<size_t>(c)]) / k);
            }
        },
        [&](int done) {
            return !p->ProgressCallback || p->ProgressCallback(p->ProgressUserData, n + done, 2 * n) != 0;
        });
    return ok ? out : CDIBPtr();
}
