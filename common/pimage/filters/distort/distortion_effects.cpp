#include "common/pimage/filters/distort/distortion_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/pimage/bitmap/dib_sample.h"
#include "platform/par/crt_rand.h"

namespace {

const bool kBulgeBands = (RegisterBandFilter(CBulge::kFilterId, [] { return std::make_unique<CBulge>(); }), true);

// The common frame of the four runs: a 24-bit source, an output, rows
// [first, end) and `row(y, out)` per output row with progress (row, H) after
// each; empty on a refusal or a cancel.
template <class RowFn>
CDIBPtr RunRows(const CDIBPtr& source, const CFilterParams& params, CDIBPtr out, int first,
                int end, RowFn&& row) {
    if (source.IsEmpty() || out.IsEmpty() || source->GetBitCount() != 24) return {};
    const int h = source->GetHeight();
    for (int y = first; y < end; ++y) {
        row(y, out->GetScanLine(y));
        if (params.ProgressCallback && params.ProgressCallback(params.ProgressUserData, y, h) == 0) return {};
    }
    return out;
}

const std::uint8_t* Pixel(const CDIBPtr& img, int x, int y) { return img->GetScanLine(y) + 3 * x; }

void Copy(std::uint8_t* d, const std::uint8_t* s) { d[0] = s[0], d[1] = s[1], d[2] = s[2]; }

}  // namespace

bool CBathroomWindowParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CBathroomWindowParams*>(&other);
    return o && o->Privacy == Privacy && o->Horizontal == Horizontal;
}
bool CBulgeParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CBulgeParams*>(&other);
    return o && o->HorizontalPos == HorizontalPos && o->VerticalPos == VerticalPos && o->Radius == Radius &&
           o->Strength == Strength && o->BulgeHorizontally == BulgeHorizontally &&
           o->BulgeVertically == BulgeVertically && o->UseOriginalColor == UseOriginalColor && o->Color == Color &&
           o->Quality == Quality;
}
bool CMirrorParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CMirrorParams*>(&other);
    return o && o->MirrorPos == MirrorPos && o->Horizontal == Horizontal;
}
bool CPixelExplosionParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CPixelExplosionParams*>(&other);
    return o && o->HorizontalPos == HorizontalPos && o->VerticalPos == VerticalPos && o->Intensity == Intensity &&
           o->ExplodeHorizontally == ExplodeHorizontally && o->ExplodeVertically == ExplodeVertically &&
           o->RandomSeed == RandomSeed;
}

CDIBPtr CBathroomWindow::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CBathroomWindowParams*>(&baseParams);
    if (!p || source.IsEmpty()) return {};
    SetCurrentSource(source);
    const int w = source->GetWidth(), h = source->GetHeight();
    const float f = static_cast<float>(std::clamp(p->Privacy, 1, 20)) * 0.01f;
    const bool rows = p->Horizontal != 0;
    const int strip = std::max(1, static_cast<int>(static_cast<float>(rows ? h : w) * f));
    CDIBPtr out = RunRows(source, *p, AllocateLike(source, w, h), 0, h, [&](int y, std::uint8_t* d) {
        int sy = y;
        if (rows) {
            sy = y + (y % (2 * strip)) - strip;
            if (sy < 0 || sy >= h) sy = y;
        }
        const std::uint8_t* s = source->GetScanLine(sy);
        for (int x = 0; x < w; ++x) {
            int sx = x;
            if (!rows) {
                sx = x + (x % (2 * strip)) - strip;
                if (sx < 0 || sx >= w) sx = x;
            }
            Copy(d + 3 * x, s + 3 * sx);
        }
    });
    ReleaseSource();
    return out;
}

CDIBPtr CBulge::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CBulgeParams*>(&baseParams);
    if (!p || source.IsEmpty()) return {};
    SetCurrentSource(source);
    const int w = source->GetWidth(), h = source->GetHeight();
    int first = 0, end = h;
    if (!p->Destination.IsEmpty()) {
        first = std::clamp(p->FirstRow, 0, h);
        end = std::clamp(p->EndRow, first, h);
    }
    const double cx = p->HorizontalPos * 0.001 * w, cy = p->VerticalPos * 0.001 * h;
    const double R = std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h) * p->Radius * 0.001;
    const double k = std::fabs(p->Strength * 0.0003);
    const double n = R / std::log(k * R + 1.0);
    const std::uint8_t colour[3] = {static_cast<std::uint8_t>(p->Color >> 16), static_cast<std::uint8_t>(p->Color >> 8),
                                    static_cast<std::uint8_t>(p->Color)};
    const std::uint8_t* bits = source->GetScanLine(0);
    const int stride = static_cast<int>(source->GetStride());
    CDIBPtr out = RunRows(source, *p, OutputLike(source, *p), first, end, [&](int y, std::uint8_t* d) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* o = d + 3 * x;
            const double dx = x - cx, dy = y - cy;
            const double dist = std::sqrt(dx * dx + dy * dy);
            if (dist >= R || p->Strength == 0) {
                Copy(o, Pixel(source, x, y));
                continue;
            }
            const double a = std::atan2(dy, dx);
            const double r = p->Strength < 0 ? std::log(dist * k + 1.0) * n : (std::pow(2.7182818, dist / n) - 1.0) / k;
            bool paint = false;
            double xs = x, ys = y;
            if (p->BulgeHorizontally) {
                xs = cx + std::cos(a) * r;
                if (!(xs < w && xs >= 0)) {
                    if (p->UseOriginalColor) xs = x;
                    else paint = true;
                }
            }
            if (p->BulgeVertically) {
                ys = cy + std::sin(a) * r;
                if (!(ys < h && ys >= 0)) {
                    if (p->UseOriginalColor) ys = y;
                    else paint = true;
                }
            }
            if (paint) {
                Copy(o, colour);
            } else if (p->Quality == 0) {
                Copy(o, Pixel(source, static_cast<int>(xs), static_cast<int>(ys)));
            } else if (p->Quality == 1) {
                SampleBilinearQuarter24(bits, stride, w, h, xs, ys, o);
            } else {
                SampleBicubic24(bits, stride, w, h, xs, ys, o, kSampleClamp, 0);
            }
        }
    });
    ReleaseSource();
    return out;
}

CDIBPtr CMirror::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CMirrorParams*>(&baseParams);
    if (!p || source.IsEmpty()) return {};
    SetCurrentSource(source);
    const int w = source->GetWidth(), h = source->GetHeight();
    const float pos = static_cast<float>(std::clamp(p->MirrorPos, 1, 1000)) * 0.001f;
    const int mx = static_cast<int>(static_cast<float>(w) * pos), my = static_cast<int>(static_cast<float>(h) * pos);
    // The narrower side takes the reflection of the wider one.
    auto reflect = [](int v, int m, int size) {
        if (m < size / 2) return v <= m ? 2 * m - v : v;
        return v >= m ? 2 * m - v : v;
    };
    const bool columns = p->Horizontal != 0;
    CDIBPtr out = RunRows(source, *p, AllocateLike(source, w, h), 0, h, [&](int y, std::uint8_t* d) {
        if (!columns) {
            std::memcpy(d, source->GetScanLine(reflect(y, my, h)), static_cast<size_t>(3 * w));
            return;
        }
        const std::uint8_t* s = source->GetScanLine(y);
        for (int x = 0; x < w; ++x) Copy(d + 3 * x, s + 3 * reflect(x, mx, w));
    });
    ReleaseSource();
    return out;
}

CDIBPtr CPixelExplosion::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CPixelExplosionParams*>(&baseParams);
    if (!p || source.IsEmpty()) return {};
    SetCurrentSource(source);
    const int w = source->GetWidth(), h = source->GetHeight();
    crt::Rand rnd(static_cast<std::uint32_t>(std::clamp(p->RandomSeed, 1, 999)));
    const int cx = static_cast<int>(static_cast<float>(std::clamp(p->HorizontalPos, 1, 1000)) * 0.001f * static_cast<float>(w));
    const int cy = static_cast<int>(static_cast<float>(std::clamp(p->VerticalPos, 1, 1000)) * 0.001f * static_cast<float>(h));
    const double R = std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h) * std::clamp(p->Intensity, 1, 100) * 0.00125;
    const int q = std::max(1, static_cast<int>(32767.0 / R));
    const double half = R * 0.5;
    CDIBPtr out = RunRows(source, *p, AllocateLike(source, w, h), 0, h, [&](int y, std::uint8_t* d) {
        for (int x = 0; x < w; ++x) {
            const double dx = x - cx, dy = y - cy;
            const double a = std::atan2(dy, dx);
            const double m = rnd() / q + std::sqrt(dx * dx + dy * dy) - half;
            int xs = x, ys = y;
            if (p->ExplodeHorizontally) {
                xs = cx + static_cast<int>(std::cos(a) * m);
                if (xs < 0 || xs >= w) xs = x;
            }
            if (p->ExplodeVertically) {
                ys = cy + static_cast<int>(std::sin(a) * m);
                if (ys < 0 || ys >= h) ys = y;
            }
            Copy(d + 3 * x, Pixel(source, xs, ys));
        }
    });
    ReleaseSource();
    return out;
}
