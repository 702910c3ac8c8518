#include "common/pimage/filters/artistic/blinds_shift.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "common/pimage/filters/artistic/scan_lines.h"
#include "platform/par/crt_rand.h"

using namespace artistic;

namespace {

// The line table of a 24-bit source; null when it cannot be built.
std::unique_ptr<AngledScanLineTable> BuildLines(const CDIBPtr& source, int angle) {
    auto lines = std::make_unique<AngledScanLineTable>();
    lines->Init(nullptr, nullptr, 1.0);
    if (!source->GetBits() ||
        !lines->Build(source->GetWidth(), source->GetHeight(), angle, &source->GetInfo()->bmiHeader,
                      source->GetBits()))
        return nullptr;
    return lines;
}

bool Check24(const CDIBPtr& output, const CDIBPtr& source) {
    return !output.IsEmpty() && !source.IsEmpty() && source->GetBitCount() == 24 && output->GetBitCount() == 24 &&
           output->GetWidth() == source->GetWidth() && output->GetHeight() == source->GetHeight();
}

}  // namespace

bool CBlindsParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CBlindsParams*>(&other);
    return o && o->Angle == Angle && o->Width == Width && o->Opacity == Opacity && o->Color == Color;
}

CDIBPtr CBlinds::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CBlindsParams*>(&baseParams);
    if (!params) return {};
    return RunCommon(source, *params, false, kSourcePalette,
                     [&](const CDIBPtr& out, const CDIBPtr& src) { return Process(out, src, *params); });
}

bool CBlinds::Process(const CDIBPtr& output, const CDIBPtr& source, const CBlindsParams& p) {
    if (!Check24(output, source)) return false;
    const int W = source->GetWidth(), H = source->GetHeight();
    const float D = static_cast<float>(Diagonal(W, H));
    const int stripe = std::max(1, static_cast<int>(static_cast<float>(ClampInt(p.Width, 1, 1000)) * 0.001f * D));
    const double o = (ClampInt(p.Opacity, 1, 99) - 50) * 0.01;
    auto lines = BuildLines(source, ClampInt(p.Angle, 0, 359));
    if (!lines) return false;
    const std::uint8_t color[3] = {static_cast<std::uint8_t>(p.Color >> 16), static_cast<std::uint8_t>(p.Color >> 8),
                                   static_cast<std::uint8_t>(p.Color)};
    const Rows24 out(output);
    const int count = lines->GetLineCount();
    int u = 0;
    for (int i = 0; i < count; ++i) {
        const ScanLine* line = lines->GetLine(i);
        if (line && line->first >= 0) {
            const double t = std::clamp(static_cast<double>(u) / stripe + o, 0.0, 1.0);
            for (int k = line->first; k <= line->last; ++k) {
                const ScanLinePoint& s = line->points[static_cast<size_t>(k)];
                std::uint8_t* d = out.Pixel(s.x, s.y);
                const std::uint8_t sample[3] = {s.b, s.g, s.r};
                for (int c = 0; c < 3; ++c)
                    d[c] = static_cast<std::uint8_t>(Clamp255(static_cast<int>(sample[c] * (1 - t) + color[c] * t)));
            }
        }
        u = u < stripe ? u + 1 : 0;
        if (!Report(p, i, count)) return false;
    }
    return true;
}

bool CShiftParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CShiftParams*>(&other);
    return o && o->Angle == Angle && o->Strength == Strength && o->Width == Width &&
           o->UseOriginalColor == UseOriginalColor && o->Color == Color && o->RandomSeed == RandomSeed;
}

CDIBPtr CShift::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CShiftParams*>(&baseParams);
    if (!params) return {};
    return RunCommon(source, *params, false, kSourcePalette,
                     [&](const CDIBPtr& out, const CDIBPtr& src) { return Process(out, src, *params); });
}

bool CShift::Process(const CDIBPtr& output, const CDIBPtr& source, const CShiftParams& p) {
    if (!Check24(output, source)) return false;
    const int W = source->GetWidth(), H = source->GetHeight();
    crt::Rand rand(static_cast<std::uint32_t>(p.RandomSeed));
    const double base = Diagonal(W, H) * 0.3;
    const int group = std::max(1, TruncClamp(static_cast<float>(p.Width) * 0.001f * base, 1, 1 << 30));
    // The draw divides 32767 by the spread: a spread above that is held there.
    const int maxShift = std::max(1, TruncClamp(static_cast<float>(p.Strength) * 0.001f * base, 1, crt::kRandMax));
    auto lines = BuildLines(source, p.Angle);
    if (!lines) return false;
    const Rows24 out(output);
    const int count = lines->GetLineCount();
    int shift = 0;
    for (int i = 0; i < count; ++i) {
        if (i % group == 0) shift = rand() / (crt::kRandMax / maxShift) - maxShift / 2;
        const ScanLine* line = lines->GetLine(i);
        if (line && line->first >= 0) {
            for (int k = line->first; k <= line->last; ++k) {
                const ScanLinePoint& s = line->points[static_cast<size_t>(k)];
                std::uint8_t* d = out.Pixel(s.x, s.y);
                const long long from = static_cast<long long>(k) + shift;
                if (from >= line->first && from <= line->last) {
                    const ScanLinePoint& f = line->points[static_cast<size_t>(from)];
                    d[0] = f.b, d[1] = f.g, d[2] = f.r;
                } else if (p.UseOriginalColor) {
                    d[0] = s.b, d[1] = s.g, d[2] = s.r;
                } else {
                    PutColor(d, p.Color);
                }
            }
        }
        if (!Report(p, i, H)) return false;
    }
    return true;
}
