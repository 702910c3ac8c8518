#include "common/pimage/effects/fill_function.h"

#include <algorithm>
#include <cmath>

#include "common/pimage/bitmap/dib_alpha.h"
#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/framework/filter_rows.h"
#include "common/pimage/filters/select/magic_wand.h"
#include "common/pimage/layers/blend_image.h"
#include "core/util/build_features.h"

namespace {
// Bitmaps with partial alpha are filled too when the build offers them.
constexpr int kAlphaBitmapsFeature = 98;
}  // namespace

bool CFillFunctionParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CFillFunctionParams*>(&other);
    return o && CFilterParams::Equals(other) && std::fabs(o->TargetX - TargetX) <= 0.001f &&
           std::fabs(o->TargetY - TargetY) <= 0.001f && o->Threshold == Threshold && o->Contiguous == Contiguous &&
           o->Fill == Fill && o->Opacity == Opacity && o->BlendMode == BlendMode && o->AlphaBlend == AlphaBlend &&
           o->SelectionMask.Get() == SelectionMask.Get();
}

CFillFunction::CFillFunction() {
    m_formats = {kDIB_Gray8, kDIB_BGR24};
    if (IsFeatureEnabled(kAlphaBitmapsFeature)) m_formats.push_back(kDIB_BGRA32);
}

sys::POINT CFillFunction::SeedPoint(sys::SIZE size, float x, float y) {
    auto seed = [](float f, int n) {
        const int v = std::isnan(f) ? 0 : SaturateToInt(std::trunc(n * static_cast<double>(f) + 0.5));
        return std::min(v, n - 1);
    };
    return {seed(x, size.cx), seed(y, size.cy)};
}

CDIBPtr CFillFunction::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CFillFunctionParams*>(&baseParams);
    auto factory = GetDIBFactory();
    if (!params || source.IsEmpty() || !factory) return {};
    CDIBPtr copy = factory->CloneDIB(source);
    if (copy.IsEmpty() || copy->GetWidth() == 0 || copy->GetHeight() == 0) return {};
    const sys::POINT seed = SeedPoint(copy->GetSize(), params->TargetX, params->TargetY);
    CMagicWandSelectorParams wand;
    copy->GetPixelColor(wand.ReferenceColor, seed.x, seed.y);
    wand.Tolerance = params->Threshold;
    wand.SeedX = seed.x;
    wand.SeedY = seed.y;
    wand.ColorMetric = 3;
    wand.Contiguous = params->Contiguous;
    wand.Soft = 0;
    CMagicWandSelector selector;
    CDIBPtr selection = selector.Apply(copy, wand);
    if (selection.IsEmpty()) return copy;
    selection = ConvertDIBToFormat(selection, kDIB_Gray8);
    // Without the selection as grey nothing is known of where to fill.
    if (selection.IsEmpty()) return copy;
    CDIBPtr fill = AllocateLike(copy, copy->GetWidth(), copy->GetHeight());
    if (fill.IsEmpty() || !FillDIB(fill, params->Fill & 0xFFFFFF, 65535)) return copy;
    BlendParams bp;
    bp.alphaMode = params->AlphaBlend ? 1 : 0;
    bp.mode = params->BlendMode;
    bp.opacity = params->Opacity;
    BlendImage(copy, params->SelectionMask, fill, selection, bp);
    return copy;
}
