#include "common/pimage/filters/artistic/ripple.h"

#include <cmath>
#include <cstring>

#include "platform/par/par.h"

using namespace artistic;

bool CRippleParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CRippleParams*>(&other);
    return o && o->HorizontalPos == HorizontalPos && o->VerticalPos == VerticalPos && o->Amplitude == Amplitude &&
           o->Wavelength == Wavelength && o->LightStrength == LightStrength &&
           o->RippleHorizontally == RippleHorizontally && o->RippleVertically == RippleVertically &&
           o->UseOriginalColor == UseOriginalColor && o->Color == Color;
}

CRipple::CRipple() {
    m_formats = {kDIB_BGR24, kDIB_BGRA32};
    m_alphaPolicy = 2;
}

CDIBPtr CRipple::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CRippleParams*>(&baseParams);
    if (!params) return {};
    return RunCommon(source, *params, true, kNoPalette,
                     [&](const CDIBPtr& out, const CDIBPtr& src) { return Process(out, src, *params); });
}

bool CRipple::Process(const CDIBPtr& output, const CDIBPtr& source, const CRippleParams& p) {
    if (output.IsEmpty() || source.IsEmpty()) return false;
    const DIBPixelFormat format = source->GetPixelFormat();
    if (format != kDIB_BGR24 && format != kDIB_BGRA32) return false;
    const int W = source->GetWidth(), H = source->GetHeight();
    if (output->GetWidth() != W || output->GetHeight() != H || output->GetBitCount() != source->GetBitCount())
        return false;
    const int C = format == kDIB_BGRA32 ? 4 : 3;
    const double D = Diagonal(W, H);
    const double cx = ClampInt(p.HorizontalPos, 0, 1000) * 0.001 * W;
    const double cy = ClampInt(p.VerticalPos, 0, 1000) * 0.001 * H;
    const double A = ClampInt(p.Amplitude, 1, 100) * D * 0.002;
    const double L = ClampInt(p.Wavelength, 1, 100) * D * 0.0004;
    const double S = ClampInt(p.LightStrength, 0, 100);
    const std::uint8_t fill[3] = {static_cast<std::uint8_t>(p.Color >> 16), static_cast<std::uint8_t>(p.Color >> 8),
                                  static_cast<std::uint8_t>(p.Color)};
    return par::For(H, 0, [&](par::BlockContext& block) {
        for (long long row = block.begin(); row < block.end(); ++row) {
            if (!block.Continue()) return;
            const int y = static_cast<int>(row);
            std::uint8_t* d = output->GetScanLine(y);
            for (int x = 0; x < W; ++x, d += C) {
                const double dx = x - cx, dy = y - cy;
                const double angle = std::atan2(dy, dx);
                const double r = std::sqrt(dx * dx + dy * dy);
                const double s = std::sin(r / L);
                const double r2 = r + s * A;
                const int light = static_cast<int>(-S * s);
                bool useFill = false;
                double sx = x, sy = y;
                if (p.RippleHorizontally) {
                    sx = std::cos(angle) * r2 + cx + 0.5;
                    if (!(sx >= 0 && sx < W)) {
                        if (p.UseOriginalColor) sx = x;
                        else useFill = true;
                    }
                }
                if (p.RippleVertically) {
                    sy = std::sin(angle) * r2 + cy + 0.5;
                    if (!(sy >= 0 && sy < H)) {
                        if (p.UseOriginalColor) sy = y;
                        else useFill = true;
                    }
                }
                if (useFill) {
                    d[0] = fill[0], d[1] = fill[1], d[2] = fill[2];
                    if (C == 4) d[3] = 255;
                    continue;
                }
                const std::uint8_t* s8 = source->GetScanLine(static_cast<int>(sy)) + C * static_cast<int>(sx);
                d[0] = static_cast<std::uint8_t>(Clamp255(s8[0] + light));
                d[1] = static_cast<std::uint8_t>(Clamp255(s8[1] + light));
                d[2] = static_cast<std::uint8_t>(Clamp255(s8[2] + light));
                if (C == 4) d[3] = s8[3];
            }
            if (block.IsFirst() && !Report(p, y, H)) block.Cancel();
        }
    });
}

bool CSwirlParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CSwirlParams*>(&other);
    return o && o->HorizontalPos == HorizontalPos && o->VerticalPos == VerticalPos && o->Radius == Radius &&
           o->Strength == Strength && o->Focus == Focus && o->SwirlHorizontally == SwirlHorizontally &&
           o->SwirlVertically == SwirlVertically && o->UseOriginalColor == UseOriginalColor && o->Color == Color;
}

CDIBPtr CSwirl::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CSwirlParams*>(&baseParams);
    if (!params) return {};
    return RunCommon(source, *params, true, kSourcePalette,
                     [&](const CDIBPtr& out, const CDIBPtr& src) { return Process(out, src, *params); });
}

bool CSwirl::Process(const CDIBPtr& output, const CDIBPtr& source, const CSwirlParams& p) {
    if (output.IsEmpty() || source.IsEmpty() || source->GetBitCount() != 24 || output->GetBitCount() != 24)
        return false;
    const int W = source->GetWidth(), H = source->GetHeight();
    if (output->GetWidth() != W || output->GetHeight() != H) return false;
    const double D = Diagonal(W, H);
    const int cx = static_cast<int>(static_cast<float>(ClampInt(p.HorizontalPos, 0, 1000)) * 0.001f * static_cast<float>(W));
    const int cy = static_cast<int>(static_cast<float>(ClampInt(p.VerticalPos, 0, 1000)) * 0.001f * static_cast<float>(H));
    const double R = D * ClampInt(p.Radius, 0, 1000) * 0.001;
    const int strength = ClampInt(p.Strength, -200, 200);
    const double w = std::fabs(strength * 0.015707963705062868);
    const int focus = ClampInt(p.Focus, 1, 100);
    int first = 0, end = H;
    if (!p.Destination.IsEmpty()) {
        first = ClampInt(p.FirstRow, 0, H);
        end = ClampInt(p.EndRow, first, H);
    }
    for (int y = first; y < end; ++y) {
        const std::uint8_t* srow = source->GetScanLine(y);
        std::uint8_t* d = output->GetScanLine(y);
        for (int x = 0; x < W; ++x, d += 3) {
            const int xr = x - cx, yr = y - cy;
            const double dist = std::sqrt(static_cast<double>(xr) * xr + static_cast<double>(yr) * yr);
            if (strength == 0 || !(dist < R)) {
                std::memcpy(d, srow + 3 * x, 3);
                continue;
            }
            double angle = std::atan2(static_cast<double>(yr), static_cast<double>(xr));
            const double f = std::pow(std::cos(dist / R * 1.5707963249999999), focus);
            angle += strength > 0 ? f * w : -f * w;
            double sx = x, sy = y;
            bool useFill = false;
            if (p.SwirlHorizontally) {
                sx = std::cos(angle) * dist + cx + 0.5;
                if (!(sx >= 0 && sx < W)) {
                    if (p.UseOriginalColor) sx = x;
                    else useFill = true;
                }
            }
            if (p.SwirlVertically) {
                sy = std::sin(angle) * dist + cy + 0.5;
                if (!(sy >= 0 && sy < H)) {
                    if (p.UseOriginalColor) sy = y;
                    else useFill = true;
                }
            }
            if (useFill) {
                PutColor(d, p.Color);
                continue;
            }
            std::memcpy(d, source->GetScanLine(static_cast<int>(sy)) + 3 * static_cast<int>(sx), 3);
        }
        if (!Report(p, y, H)) return false;
    }
    return true;
}

CDIBPtr CImageFilter::GetRippleCache(CRippleParams& params) {
    return GetParamsCache<CRipple>(kRippleCacheSlot, params);
}
