#include "common/pimage/filters/texture/sheet_metal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/pimage/filters/blur/blur_bits.h"
#include "common/pimage/filters/lines/line_table.h"
#include "common/pimage/filters/tone/posterize.h"

bool CSheetMetalParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CSheetMetalParams*>(&other);
    return o && o->Rounding == Rounding && o->Detail == Detail && o->Angle == Angle && o->Indented == Indented &&
           o->MetalColor == MetalColor;
}

bool ShadeAlongLines(const CDIBPtr& toned, const CDIBPtr& output, const CSheetMetalParams& params) {
    if (toned.IsEmpty() || output.IsEmpty() || toned->GetBitCount() != 24 || !toned->GetInfo() || !toned->GetBits())
        return false;
    LineTable table;
    table.Init(nullptr, nullptr, 1.0);
    const int angle = std::clamp(params.Angle, 0, 359);
    if (!BuildLineTable(table, toned->GetWidth(), toned->GetHeight(), angle, &toned->GetInfo()->bmiHeader,
                        toned->GetBits()))
        return false;
    const double metal[3] = {static_cast<double>((params.MetalColor >> 16) & 0xFF),
                             static_cast<double>((params.MetalColor >> 8) & 0xFF),
                             static_cast<double>(params.MetalColor & 0xFF)};  // blue, green, red
    const bool indented = params.Indented != 0;
    const int height = toned->GetHeight();
    std::vector<int> tone;
    for (int li = 0; li < table.GetLineCount(); ++li) {
        const int count = table.GetLine(li).Count();
        const LinePoint* pts = table.GetPoints(li);
        tone.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            tone[static_cast<size_t>(i)] = static_cast<int>(0.3 * pts[i].r + 0.59 * pts[i].g + 0.11 * pts[i].b + 0.5);
        int s = 0;
        while (s < count) {
            // Grow while the next point has the start's tone and is not the
            // line's last; the point after that closes the stretch.
            int e = s;
            while (e + 1 < count - 1 && tone[static_cast<size_t>(e + 1)] == tone[static_cast<size_t>(s)]) ++e;
            if (e + 1 >= count) break;  // a lone last point stays as it is
            ++e;
            const int n = e - s;
            const double half = n / 2.0;
            for (int l = 0; l <= n; ++l) {
                const LinePoint& p = pts[s + l];
                const double wgt = std::fabs(half - l) / half;
                const double pixel[3] = {static_cast<double>(p.b), static_cast<double>(p.g), static_cast<double>(p.r)};
                std::uint8_t* d = output->GetScanLine(p.y) + 3 * p.x;
                for (int c = 0; c < 3; ++c) {
                    const double v = indented ? pixel[c] * (1.0 - wgt) + metal[c] * wgt
                                              : pixel[c] * wgt + metal[c] * (1.0 - wgt);
                    d[c] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(v), 0, 255));
                }
            }
            s = e + 1;
        }
        if (params.ProgressCallback && params.ProgressCallback(params.ProgressUserData, li, height) == 0) return false;
    }
    return true;
}

CDIBPtr CSheetMetal::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CSheetMetalParams*>(&baseParams);
    if (!params || source.IsEmpty() || source->GetBitCount() != 24) return {};
    SetCurrentSource(source);
    struct Release {
        CSheetMetal* f;
        ~Release() { f->ReleaseSource(); }
    } release{this};
    const int w = source->GetWidth(), h = source->GetHeight();
    CDIBPtr work = AllocateLike(source, w, h);
    CDIBPtr out = AllocateLike(source, w, h);
    if (work.IsEmpty() || out.IsEmpty()) return {};
    if (!BlurBits(source, work, params->Rounding, params->ProgressCallback, params->ProgressUserData, 0.0, 1.0))
        return {};
    CPosterize posterize;
    CPosterizeParams pp = SubFilterParams<CPosterizeParams>(*params);
    pp.NumLevels = params->Detail;
    pp.ConversionAllowed = 0;
    CDIBPtr toned = posterize.Apply(work, pp);
    work.Release();
    if (toned.IsEmpty()) return {};
    // Points on no stretch (a lone last point of a line) keep the toned colour.
    for (int y = 0; y < h; ++y) std::memcpy(out->GetScanLine(y), toned->GetScanLine(y), static_cast<size_t>(3 * w));
    if (!ShadeAlongLines(toned, out, *params)) return {};
    return out;
}
