#include "common/pimage/filters/photo/weather_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/pimage/bitmap/dib_sample.h"
#include "common/pimage/filters/blur/blur_bits.h"
#include "common/pimage/filters/convolution/convolve.h"
#include "common/pimage/filters/lines/line_table.h"
#include "platform/par/crt_rand.h"

namespace {

bool Report(const CFilterParams& p, long long done, long long total) {
    return !p.ProgressCallback ||
           p.ProgressCallback(p.ProgressUserData, static_cast<int>(done), static_cast<int>(total)) != 0;
}

std::uint8_t Byte(double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)); }

// The colour's blue, green and red bytes (stored order).
void Bgr(std::uint32_t c, double out[3]) {
    out[0] = (c >> 16) & 0xFF, out[1] = (c >> 8) & 0xFF, out[2] = c & 0xFF;
}

}  // namespace

bool CSunspotParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CSunspotParams*>(&other);
    return o && o->HorizontalPos == HorizontalPos && o->VerticalPos == VerticalPos && o->Brightness == Brightness;
}
bool CRainParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CRainParams*>(&other);
    return o && o->Angle == Angle && o->Strength == Strength && o->Opacity == Opacity && o->Amount == Amount &&
           o->AngleVariance == AngleVariance && o->StrengthVariance == StrengthVariance &&
           o->BackgroundBlur == BackgroundBlur && o->Color == Color;
}
bool CWaterDropsParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CWaterDropsParams*>(&other);
    return o && o->DropDensity == DropDensity && o->Radius == Radius && o->Strength == Strength &&
           o->RandomSeed == RandomSeed && o->Quality == Quality;
}
CWindParams::CWindParams() { GetConvolutionPreset(&Filter, 3); }
bool CWindParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CWindParams*>(&other);
    return o && o->Angle == Angle && o->Strength == Strength && o->Threshold == Threshold && o->Color == Color &&
           o->ChanceOfWind == ChanceOfWind && o->UseOriginalColor == UseOriginalColor &&
           o->UseOriginalBGColor == UseOriginalBGColor && o->BackgroundColor == BackgroundColor &&
           std::memcmp(&o->Filter, &Filter, sizeof Filter) == 0 && o->RandomSeed == RandomSeed;
}

long long RandomInRange(long long a, long long b) {
    if (a == b) return a;
    const long long k = 32767 / (b - a);
    return k == 0 ? a : a + crt::rand() / k;
}

void DrawAntialiasedLine(const CDIBPtr& image, long long x0, long long y0, long long x1, long long y1) {
    const long long W = image->GetWidth(), H = image->GetHeight();
    const long long dx = x1 - x0, dy = y1 - y0;
    const long long steps = std::max(std::llabs(dx), std::llabs(dy));
    auto put = [&](long long x, long long y, double v) {
        if (x < 0 || y < 0 || x >= W || y >= H) return;
        std::uint8_t* p = image->GetScanLine(static_cast<int>(y)) + 3 * x;
        p[0] = p[1] = p[2] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
    };
    if (steps == 0) {
        put(x0, y0, 255);
        return;
    }
    const bool alongX = std::llabs(dx) >= std::llabs(dy);
    for (long long t = 0; t <= steps; ++t) {
        const double f = static_cast<double>(t) / steps;
        const double level = 255.0 * (1.0 - std::fabs(2.0 * f - 1.0));
        const double minor = alongX ? y0 + dy * f : x0 + dx * f;
        const long long major = alongX ? x0 + (dx > 0 ? t : -t) : y0 + (dy > 0 ? t : -t);
        const double base = std::floor(minor), cover = minor - base;
        const long long m = static_cast<long long>(base);
        if (alongX) {
            put(major, m, level * (1.0 - cover));
            put(major, m + 1, level * cover);
        } else {
            put(m, major, level * (1.0 - cover));
            put(m + 1, major, level * cover);
        }
    }
}

int DropShade(double t, double q) {
    auto in = [t](double lo, double hi) { return lo < t && t <= hi; };
    if (q >= 0.9) return in(-2.25, 0) ? -80 : (in(-2.5, -2.25) || in(0, 0.25)) ? -40 : 0;
    if (q >= 0.8) return in(-1.5, -0.75) ? -40 : (in(-0.75, 0.1) || in(-2.35, -1.5)) ? -30 : 0;
    if (q >= 0.7) return in(-2, -0.1) ? -20 : in(1.9, 2.5) ? 60 : 0;
    if (q >= 0.6) return in(-1.75, -0.5) ? -20 : (in(-0.25, 0) || in(-2.25, -2)) ? 20 : 0;
    if (q >= 0.5) return (in(-0.5, -0.25) || in(-2, -1.75)) ? 30 : 0;
    if (q >= 0.4) return in(-1.75, -0.5) ? 40 : 0;
    if (q >= 0.3) return in(-2.25, 0) ? 30 : 0;
    if (q >= 0.2) return in(-1.75, -0.5) ? 20 : 0;
    return 0;
}

// ---- sunspot ---------------------------------------------------------------------------

CDIBPtr CSunspot::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CSunspotParams*>(&baseParams);
    if (!p || source.IsEmpty() || source->GetBitCount() != 24) return {};
    SetCurrentSource(source);
    const int W = source->GetWidth(), H = source->GetHeight();
    CDIBPtr out = AllocateLike(source, W, H);
    const double R = std::sqrt(static_cast<double>(H) * H + static_cast<double>(W) * W) * std::clamp(p->Brightness, 0, 100) * 0.1;
    const int cx = static_cast<int>(static_cast<float>(std::clamp(p->HorizontalPos, 0, 1000)) * 0.001f * static_cast<float>(W));
    const int cy = static_cast<int>(static_cast<float>(std::clamp(p->VerticalPos, 0, 1000)) * 0.001f * static_cast<float>(H));
    for (int y = 0; y < H && !out.IsEmpty(); ++y) {
        const std::uint8_t* s = source->GetScanLine(y);
        std::uint8_t* d = out->GetScanLine(y);
        for (int x = 0; x < W; ++x) {
            const double dist = std::hypot(static_cast<double>(x - cx), static_cast<double>(y - cy));
            int add = 0;
            if (dist < R) add = dist == 0 ? 255 : static_cast<int>(std::clamp(std::trunc(1.5707963 / (dist / R)), 0.0, 255.0));
            for (int c = 0; c < 3; ++c) d[3 * x + c] = static_cast<std::uint8_t>(std::min(255, s[3 * x + c] + add));
        }
        if (!Report(*p, y, H)) out.Release();
    }
    ReleaseSource();
    return out;
}

// ---- rain ------------------------------------------------------------------------------

CDIBPtr CRain::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CRainParams*>(&baseParams);
    if (!p || source.IsEmpty() || source->GetBitCount() != 24) return {};
    SetCurrentSource(source);
    struct Release {
        CImageFilter* f;
        ~Release() {
            f->ReleaseSource();
            if (!f->GetCaching()) f->SetCaching(0);
        }
    } release{this};
    const int W = source->GetWidth(), H = source->GetHeight();
    CDIBPtr out = AllocateLike(source, W, H);
    CDIBPtr streaks = AllocateLike(source, W, H);
    if (out.IsEmpty() || streaks.IsEmpty()) return {};
    for (int y = 0; y < H; ++y) std::memset(streaks->GetScanLine(y), 0, static_cast<size_t>(3 * W));
    const double diag = std::sqrt(static_cast<double>(W) * W + static_cast<double>(H) * H);
    // Streaks longer than four diagonals, or more than 100000 of them, add
    // nothing a picture can show; such settings are held there.
    const double raw = static_cast<double>(static_cast<float>(p->Strength) * 0.001f) * diag * 0.3;
    const long long len = std::max(1LL, static_cast<long long>(std::clamp(std::trunc(raw), 0.0, 4.0 * diag + 1)));
    const long long var = static_cast<long long>(std::trunc(std::clamp(p->StrengthVariance, -1000, 1000) * 0.01 * len));
    const long long count = 10LL * std::clamp(p->Amount, 0, 10000);
    const long long angle = p->Angle, spread = std::clamp(p->AngleVariance, -3600, 3600);
    for (long long n = 0; n < count; ++n) {
        const long long x0 = RandomInRange(-len, W + len), y0 = RandomInRange(-len, H + len);
        const long long L = RandomInRange(len - var, len + var);
        const long long a = RandomInRange(angle - spread, angle + spread);
        const double t = static_cast<double>(a) / 57.3;
        const long long x1 = static_cast<long long>(std::trunc(x0 + std::cos(t) * L));
        const long long y1 = static_cast<long long>(std::trunc(y0 + std::sin(t) * L));
        DrawAntialiasedLine(streaks, x0, y0, x1, y1);
    }
    CDIBPtr background = source;
    if (p->BackgroundBlur > 0) {
        background = GetBlurCache(static_cast<float>(std::min(p->BackgroundBlur, 1000)), 1, p->ProgressCallback,
                                  p->ProgressUserData, source, 0.0, 1.0);
        if (background.IsEmpty()) return {};
    }
    double colour[3];
    Bgr(p->Color, colour);
    const double opacity = p->Opacity;
    for (int y = 0; y < H; ++y) {
        const std::uint8_t* b = background->GetScanLine(y);
        const std::uint8_t* s = streaks->GetScanLine(y);
        std::uint8_t* d = out->GetScanLine(y);
        for (int x = 0; x < W; ++x) {
            const double o = s[3 * x] * opacity / 65025.0;
            for (int c = 0; c < 3; ++c)
                d[3 * x + c] = o > 0.001 ? Byte(std::trunc(b[3 * x + c] * (1.0 - o) + colour[c] * o)) : b[3 * x + c];
        }
        if (!Report(*p, y, H)) return {};
    }
    return out;
}

// ---- water drops -----------------------------------------------------------------------

CDIBPtr CWaterDrops::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CWaterDropsParams*>(&baseParams);
    if (!p || source.IsEmpty() || source->GetBitCount() != 24) return {};
    SetCurrentSource(source);
    struct Release {
        CImageFilter* f;
        ~Release() { f->ReleaseSource(); }
    } release{this};
    const int W = source->GetWidth(), H = source->GetHeight();
    CDIBPtr out = AllocateLike(source, W, H);
    CDIBPtr shading = AllocateLike(source, W, H);
    if (out.IsEmpty() || shading.IsEmpty()) return {};
    crt::Rand rnd(static_cast<std::uint32_t>(p->RandomSeed));
    const size_t rowBytes = static_cast<size_t>(3 * W);
    for (int y = 0; y < H; ++y) {
        std::memcpy(out->GetScanLine(y), source->GetScanLine(y), rowBytes);
        std::memset(shading->GetScanLine(y), 0x80, rowBytes);
        if (!Report(*p, y, 4LL * H)) return {};
    }
    const double diag = std::sqrt(static_cast<double>(W) * W + static_cast<double>(H) * H);
    // Drops wider than the picture's diagonal are held there.
    const long long m = static_cast<long long>(std::min(
        static_cast<double>(static_cast<float>(std::max(0, p->Radius / 3)) * 0.001f) * diag, diag));
    const double f = std::fabs(p->Strength * 0.0003);
    struct Drop {
        long long x, y, r;
    };
    std::vector<Drop> drops;
    // More than 5000 tries only repeats the test against every kept drop.
    const int n = std::clamp(p->DropDensity, 0, 5000);
    for (int i = 0; i < n; ++i) {
        const long long x = static_cast<long long>(rnd()) * (W - 2) / 32767;
        const long long y = static_cast<long long>(rnd()) * (H - 2) / 32767;
        const long long r = std::max(5LL, static_cast<long long>(rnd()) * m / 32767);
        const bool overlaps = std::any_of(drops.begin(), drops.end(), [&](const Drop& k) {
            return x - r <= k.x + k.r && k.x - k.r <= x + r && y - r <= k.y + k.r && k.y - k.r <= y + r;
        });
        if (drops.empty() || !overlaps) drops.push_back({x, y, r});
        if (!Report(*p, n + i, 4LL * n)) return {};
    }
    const long long k = static_cast<long long>(drops.size());
    auto square = [&](const Drop& d, auto&& body) {
        for (long long py = std::max(0LL, d.y - d.r); py <= std::min<long long>(H - 1, d.y + d.r); ++py)
            for (long long px = std::max(0LL, d.x - d.r); px <= std::min<long long>(W - 1, d.x + d.r); ++px) body(px, py);
    };
    for (long long j = 0; j < k; ++j) {
        const Drop& d = drops[static_cast<size_t>(j)];
        square(d, [&](long long px, long long py) {
            const double a = std::hypot(static_cast<double>(px - d.x), static_cast<double>(py - d.y));
            if (a >= d.r) return;
            const int delta = DropShade(std::atan2(static_cast<double>(py - d.y), static_cast<double>(px - d.x)), a / d.r);
            std::uint8_t* s = shading->GetScanLine(static_cast<int>(py)) + 3 * px;
            for (int c = 0; c < 3; ++c) s[c] = static_cast<std::uint8_t>(std::clamp(s[c] + delta, 0, 255));
        });
        if (p->Quality != 0) {
            // The drop's square softened on its own (radius r / 5).
            const long long x0 = std::max(0LL, d.x - d.r), y0 = std::max(0LL, d.y - d.r);
            const long long x1 = std::min<long long>(W - 1, d.x + d.r), y1 = std::min<long long>(H - 1, d.y + d.r);
            const int sw = static_cast<int>(x1 - x0 + 1), sh = static_cast<int>(y1 - y0 + 1);
            CDIBPtr part = AllocateLike(source, sw, sh), soft = AllocateLike(source, sw, sh);
            if (!part.IsEmpty() && !soft.IsEmpty()) {
                for (int y = 0; y < sh; ++y)
                    std::memcpy(part->GetScanLine(y), shading->GetScanLine(static_cast<int>(y0) + y) + 3 * x0, static_cast<size_t>(3 * sw));
                if (BlurBits(part, soft, static_cast<int>(d.r / 5), nullptr, nullptr, 0, 1))
                    for (int y = 0; y < sh; ++y)
                        std::memcpy(shading->GetScanLine(static_cast<int>(y0) + y) + 3 * x0, soft->GetScanLine(y), static_cast<size_t>(3 * sw));
            }
        }
        if (!Report(*p, 2 * k + j, 4 * k)) return {};
    }
    const std::uint8_t* bits = source->GetScanLine(0);
    const int stride = static_cast<int>(source->GetStride());
    for (long long j = 0; j < k && p->Strength >= 0; ++j) {
        const Drop& d = drops[static_cast<size_t>(j)];
        const double S = d.r / std::log(d.r * f + 1.0);
        square(d, [&](long long px, long long py) {
            const double J = std::hypot(static_cast<double>(px - d.x), static_cast<double>(py - d.y));
            if (J >= d.r) return;
            std::uint8_t sample[3];
            if (p->Quality == 0) {
                std::memcpy(sample, source->GetScanLine(static_cast<int>(py)) + 3 * px, 3);
            } else {
                // Without refraction (strength 0) the lens is the identity.
                const double L = f > 0 ? (std::pow(2.7182818, J / S) - 1.0) / f : J;
                const double th = std::atan2(static_cast<double>(py - d.y), static_cast<double>(px - d.x));
                const double sx = d.x + std::cos(th) * L, sy = d.y + std::sin(th) * L;
                if (!(sx >= 0 && sx < W && sy >= 0 && sy < H)) return;
                if (p->Quality == 1) SampleBilinear24(bits, stride, W, H, sx, sy, sample);
                else SampleBicubic24(bits, stride, W, H, sx, sy, sample, kSampleClamp, 0);
            }
            const std::uint8_t* v = shading->GetScanLine(static_cast<int>(py)) + 3 * px;
            std::uint8_t* o = out->GetScanLine(static_cast<int>(py)) + 3 * px;
            for (int c = 0; c < 3; ++c) o[c] = static_cast<std::uint8_t>(std::clamp(sample[c] + v[c] - 128, 0, 255));
        });
        if (!Report(*p, 3 * k + j, 4 * k)) return {};
    }
    return out;
}

// ---- wind ------------------------------------------------------------------------------

CDIBPtr CWind::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CWindParams*>(&baseParams);
    if (!p || source.IsEmpty() || source->GetBitCount() != 24 || !source->GetInfo() || !source->GetBits()) return {};
    SetCurrentSource(source);
    struct Release {
        CImageFilter* f;
        ~Release() { f->ReleaseSource(); }
    } release{this};
    const int W = source->GetWidth(), H = source->GetHeight();
    CDIBPtr out = AllocateLike(source, W, H);
    if (out.IsEmpty()) return {};
    crt::Rand rnd(static_cast<std::uint32_t>(std::clamp(p->RandomSeed, 1, 999)));
    const double D = std::sqrt(static_cast<double>(W) * W + static_cast<double>(H) * H);
    const int n = std::max(1, static_cast<int>(std::clamp(p->Strength, 1, 100) * D * 0.002));
    const int T = std::clamp(p->Threshold, 1, 255);
    const int chance = std::clamp(p->ChanceOfWind, 1, 100);
    std::vector<double> weight(static_cast<size_t>(n));
    for (int q = 0; q < n; ++q) weight[static_cast<size_t>(q)] = static_cast<double>(n) / (q + 1);

    CConvolve convolve;
    CConvolveParams cp;
    const int size = std::clamp(p->Filter.Size, 1, 7);
    cp.Matrix.assign(p->Filter.Matrix, p->Filter.Matrix + size * size);
    cp.DivisionFactor = p->Filter.DivisionFactor;
    cp.Bias = p->Filter.Bias;
    const CDIBPtr structure = convolve.Apply(source, cp);
    if (structure.IsEmpty() || structure->GetBitCount() != 24 || structure->GetWidth() != W || structure->GetHeight() != H)
        return {};

    LineTable table;
    if (!table.Build(W, H, std::clamp(p->Angle, 0, 359), &source->GetInfo()->bmiHeader, source->GetBits())) return {};
    const int step = table.GetDirection();
    double bg[3], streakColour[3];
    Bgr(p->BackgroundColor, bg);
    Bgr(p->Color, streakColour);
    std::vector<int> strength;
    std::vector<int> strong;  // indices with a start strength, ascending
    for (int i = 0; i < table.GetLineCount(); ++i) {
        const int count = table.GetLine(i).Count();
        const LinePoint* pts = table.GetPoints(i);
        strength.assign(static_cast<size_t>(count), 0);
        strong.clear();
        for (int j = 0; j < count; ++j) {
            const std::uint8_t* g = structure->GetScanLine(pts[j].y) + 3 * pts[j].x;
            const int level = (g[0] + g[1] + g[2]) / 3;
            if (level < T) continue;
            const int r = rnd();
            const bool inner = pts[j].x > 0 && pts[j].y > 0 && pts[j].x < W - 1 && pts[j].y < H - 1;
            if (inner && r > 32767 - chance * 327.67) {
                strength[static_cast<size_t>(j)] = level;
                strong.push_back(j);
            }
        }
        int lastStrong = 0;  // the line's first point until a strong one comes
        for (int j = 0; j < count; ++j) {
            if (strength[static_cast<size_t>(j)] >= T) lastStrong = j;
            // Terms q = 0 .. n - 1 at j + q step inside the line.
            const long long farIndex = j + static_cast<long long>(n - 1) * step;
            const long long lo = std::max<long long>(0, std::min<long long>(j, farIndex));
            const long long hi = std::min<long long>(count - 1, std::max<long long>(j, farIndex));
            const long long k = hi - lo + 1;
            double J = 0;
            for (auto it = std::lower_bound(strong.begin(), strong.end(), static_cast<int>(lo));
                 it != strong.end() && *it <= hi; ++it) {
                const int q = std::abs(*it - j);
                J += std::trunc(strength[static_cast<size_t>(*it)] * weight[static_cast<size_t>(q)]);
            }
            const double M = J / (255.0 * k);
            const LinePoint& pt = pts[j];
            std::uint8_t* o = out->GetScanLine(pt.y) + 3 * pt.x;
            const double here[3] = {static_cast<double>(pt.b), static_cast<double>(pt.g), static_cast<double>(pt.r)};
            const LinePoint& from = pts[lastStrong];
            const double own[3] = {static_cast<double>(from.b), static_cast<double>(from.g), static_cast<double>(from.r)};
            for (int c = 0; c < 3; ++c) {
                const double back = p->UseOriginalBGColor ? here[c] : bg[c];
                const double fore = p->UseOriginalColor ? own[c] : streakColour[c];
                o[c] = Byte(std::trunc(back * (1.0 - M) + fore * M));
            }
        }
        if (!Report(*p, i, H)) return {};
    }
    return out;
}
