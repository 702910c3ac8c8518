#include "common/pimage/filters/resize/resample_entry.h"

#include <algorithm>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/framework/resample.h"
#include "common/pimage/filters/framework/shrink.h"

namespace {

int Shrink(const CDIBPtr& source, const CDIBPtr& target, int option) {
    switch (source->GetPixelFormat()) {
        case kDIB_RGBA64: return ShrinkDIBArea64(source, target, option);
        case kDIB_Gray16: {
            // The general shrinker reads 16-bit pixels as 5-5-5 colour: grey
            // goes through the 16-bit colour layout instead.
            CDIBPtr deep = ConvertGray16To64(source);
            return deep.IsEmpty() ? 0 : ShrinkDIBArea64(deep, target, option);
        }
        default: return ShrinkDIBArea(source, target, option);
    }
}

}  // namespace

int ResampleToSize(const CDIBPtr& source, CDIBPtr& result, int) {
    if (source.IsEmpty() || result.IsEmpty()) return 0;
    CResample resample;
    CResampleParams params(result->GetWidth(), result->GetHeight());
    result = resample.Apply(source, params);
    return result.IsEmpty() ? 0 : 1;
}

int ResampleTwoStep(const CDIBPtr& source, CDIBPtr& result, int shrinkOption) {
    if (source.IsEmpty() || result.IsEmpty()) return 0;
    const int sw = source->GetWidth(), sh = source->GetHeight();
    const int tw = result->GetWidth(), th = result->GetHeight();
    const bool wider = tw > sw, higher = th > sh;
    if (wider && higher) return ResampleToSize(source, result, 0);
    if (!wider && !higher) return Shrink(source, result, shrinkOption);
    auto factory = GetDIBFactory();
    if (!factory) return 0;
    const bool grey16 = source->GetPixelFormat() == kDIB_Gray16;
    CDIBPtr between = factory->GetDIB(std::max(sw, tw), std::max(sh, th), source->GetBitCount(),
                                      source->GetPaletteSize(), source->GetPalette(), nullptr, grey16);
    if (between.IsEmpty() || !ResampleToSize(source, between, 0)) return 0;
    return Shrink(between, result, shrinkOption);
}

int ResampleImage(const CDIBPtr& source, CDIBPtr& result, std::uint64_t targetSize, int skipGreyShortcut) {
    if (source.IsEmpty()) return 0;
    const int tw = static_cast<std::int32_t>(targetSize & 0xFFFFFFFFu);
    const int th = static_cast<std::int32_t>(targetSize >> 32);
    auto factory = GetDIBFactory();
    if (!factory || tw <= 0 || th <= 0) {
        result.Release();
        return 0;
    }
    const DIBPixelFormat format = source->GetPixelFormat();
    if (!skipGreyShortcut && format == kDIB_Gray8 && tw < source->GetWidth() && th < source->GetHeight()) {
        result = factory->GetDIB(tw, th, 8);
        return result.IsEmpty() ? 0 : ShrinkDIBArea8(source, result, 0);
    }
    if (format == kDIB_BGRA32) {
        CResample resample;
        CResampleParams params(tw, th, 9);
        result = resample.Apply(source, params);
        return result.IsEmpty() ? 0 : 1;
    }
    result = factory->GetDIB(tw, th, 24);
    if (result.IsEmpty()) return 0;
    return ResampleTwoStep(source, result, 1);
}
