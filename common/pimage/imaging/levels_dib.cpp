#include "common/pimage/imaging/levels_dib.h"

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/gpu/cpu_pixels.h"

namespace {

CDIBPtr Like(const CDIBPtr& source) {
    auto factory = GetDIBFactory();
    if (!factory) return {};
    return factory->GetDIB(source->GetWidth(), source->GetHeight(), source->GetBitCount(),
                           std::min(source->GetPaletteSize(), 256), source->GetPalette(), nullptr,
                           source->GetPixelFormat() == kDIB_Gray16);
}

}  // namespace

CDIBPtr ApplyLevelsToDIB(const CDIBPtr& source, const LevelsSettings& settings, ProgressProc progress, void* userData,
                         int clippingDisplay) {
    if (source.IsEmpty()) return {};
    const int bpp = source->GetBitCount();
    if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32 && bpp != 64) return {};
    CDIBPtr out = Like(source);
    if (out.IsEmpty() || !ApplyToneLevels(source, out, settings, progress, userData, clippingDisplay)) return {};
    return out;
}

CDIBPtr ApplyChannelLevelsToDIB(const CDIBPtr& source, const LevelsSettings& red, const LevelsSettings& green,
                                const LevelsSettings& blue, ProgressProc progress, void* userData,
                                int clippingDisplay) {
    if (source.IsEmpty()) return {};
    const int bpp = source->GetBitCount();
    if (bpp != 24 && bpp != 32 && bpp != 64) return {};
    auto factory = GetDIBFactory();
    CDIBPtr out = factory ? factory->GetDIB(source->GetWidth(), source->GetHeight(), bpp) : CDIBPtr();
    if (out.IsEmpty() || !ApplyChannelLevels(source, out, red, green, blue, progress, userData, clippingDisplay))
        return {};
    return out;
}

CDIBPtr AutoLevelsDIB(const CDIBPtr& source, double shadowClip, double highlightClip, ProgressProc progress,
                      void* userData) {
    LevelsSettings s;
    if (!FindAutoLevels(source, &s.BlackPoint, &s.WhitePoint, shadowClip, highlightClip, progress, userData)) return {};
    return ApplyLevelsToDIB(source, s, progress, userData, 0);
}

CDIBPtr AutoLevelsFromHistogram(const CDIBPtr& source, double shadowClip, double highlightClip,
                                const CHistogramData& histogram, ProgressProc progress, void* userData,
                                int clippingDisplay) {
    LevelsSettings s;
    if (!FindAutoLevelsFromHistogram(source, &s.BlackPoint, &s.WhitePoint, histogram, shadowClip, highlightClip,
                                     progress, userData))
        return {};
    return ApplyLevelsToDIB(source, s, progress, userData, clippingDisplay);
}

CDIBPtr AutoChannelLevelsDIB(const CDIBPtr& source, double shadowClip, double highlightClip, ProgressProc progress,
                             void* userData) {
    if (source.IsEmpty()) return {};
    const int bpp = source->GetBitCount();
    if (bpp == 8 || source->GetPixelFormat() == kDIB_Gray16)
        return AutoLevelsDIB(source, shadowClip, highlightClip, progress, userData);
    if (bpp != 24) return {};
    LevelsSettings r, g, b;
    if (!FindAutoChannelLevels(source, &r.BlackPoint, &r.WhitePoint, &g.BlackPoint, &g.WhitePoint, &b.BlackPoint,
                               &b.WhitePoint, shadowClip, highlightClip, progress, userData))
        return {};
    return ApplyChannelLevelsToDIB(source, r, g, b, progress, userData, 0);
}

CDIBPtr AutoChannelLevelsFromHistogram(const CDIBPtr& source, double shadowClip, double highlightClip,
                                       const CHistogramData& histogram, ProgressProc progress, void* userData,
                                       int clippingDisplay) {
    if (source.IsEmpty()) return {};
    const int bpp = source->GetBitCount();
    if (bpp == 8)
        return AutoLevelsFromHistogram(source, shadowClip, highlightClip, histogram, progress, userData,
                                       clippingDisplay);
    if (bpp != 24 && bpp != 32 && bpp != 64) return {};
    LevelsSettings r, g, b;
    if (!FindAutoChannelLevelsFromHistogram(&source->GetInfo()->bmiHeader, &r.BlackPoint, &r.WhitePoint,
                                            &g.BlackPoint, &g.WhitePoint, &b.BlackPoint, &b.WhitePoint, histogram,
                                            shadowClip, highlightClip, progress, userData))
        return {};
    return ApplyChannelLevelsToDIB(source, r, g, b, progress, userData, clippingDisplay);
}

bool ExportToneCurve(const CDIBPtr& first, const CDIBPtr& second, ProgressProc progress, void* userData,
                     const std::filesystem::path& file) {
    // Both 24-bit and of one size: the second is read at the first's pixels.
    if (first.IsEmpty() || second.IsEmpty() || first->GetBitCount() != 24 || second->GetBitCount() != 24 ||
        !first->SameSize(second))
        return false;
    const CDIBPtr a = MakeContiguousDIB(first), b = MakeContiguousDIB(second);
    return ExportToneCurve(&a->GetInfo()->bmiHeader, a->GetBits(), &b->GetInfo()->bmiHeader, b->GetBits(), progress,
                           userData, file) != 0;
}
