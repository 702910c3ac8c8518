#include "common/pimage/filters/blur/gaussian_blur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <sys/mman.h>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/filters/blur/gaussian_blur_passes.h"
#include "common/pimage/filters/framework/d2d_effect.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "platform/gfx/fx/builtin/builtin.h"

namespace {
// Entry 98 of the program's feature table (on): 32-bit sources of the blur
// convert to 24-bit when a conversion is asked for directly.
constexpr bool kConvert32To24 = true;
}  // namespace

void AdviseLargePages(const CDIB& dib) {
    constexpr std::uintptr_t kHuge = std::uintptr_t{1} << 21;
    const int h = dib.GetHeight();
    if (h <= 0 || dib.IsStriped()) return;
    const std::uint8_t* top = dib.GetScanLine(0);
    const std::uint8_t* bottom = dib.GetScanLine(h - 1);
    if (!top || !bottom) return;
    const std::int64_t stride = dib.GetStride();
    const std::size_t rowBytes = static_cast<std::size_t>(stride < 0 ? -stride : stride);
    const auto lo = std::min(reinterpret_cast<std::uintptr_t>(top), reinterpret_cast<std::uintptr_t>(bottom));
    const std::uintptr_t hi = std::max(reinterpret_cast<std::uintptr_t>(top), reinterpret_cast<std::uintptr_t>(bottom)) +
                              rowBytes;
    // Whole 2 MB pages inside the pixels only: memory around them is not ours.
    const std::uintptr_t begin = (lo + kHuge - 1) & ~(kHuge - 1), end = hi & ~(kHuge - 1);
    if (end <= begin) return;
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

bool CGaussianBlurParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CGaussianBlurParams*>(&other);
    return o && o->Radius == Radius && o->IntegerRadius == IntegerRadius &&
           o->StopBlurringAtBorders == StopBlurringAtBorders && o->UseGPUFor64Bit == UseGPUFor64Bit;
}

CGaussianBlur::CGaussianBlur() {
    m_formats = {kDIB_BGR24, kDIB_BGRA32, kDIB_RGBA64, kDIB_Gray8, kDIB_Gray16};
    m_alphaPolicy = 2;
}

CDIBPtr CGaussianBlur::ConvertToSupportedFormat(const CDIBPtr& source, const CFilterParams& params) {
    if (m_formats.empty() || source.IsEmpty()) return {};
    if (source->GetPixelFormat() == kDIB_BGRA32 && kConvert32To24) {
        const DIBPixelFormat only = kDIB_BGR24;
        return ConvertDIBToFormat(source, FindBestPixelFormat(source->GetPixelFormat(), &only, 1));
    }
    return CImageFilter::ConvertToSupportedFormat(source, params);
}


std::shared_ptr<gfx::Image> CGaussianBlur::CreateBlurEffect(const std::shared_ptr<CDirect2DContextWrapper>& context,
                                                            const std::shared_ptr<gfx::Image>& input,
                                                            float radius) const {
    gfx::DeviceContextPtr dc = context ? context->GetDeviceContext() : nullptr;
    if (!dc) return nullptr;
    gfx::EffectPtr effect = dc->CreateEffect(gfx::CLSID_GaussianBlur);
    if (!effect) return nullptr;
    effect->SetValue(gfx::GAUSSIANBLUR_PROP_STANDARD_DEVIATION, radius * 0.33333334f);
    effect->SetValue(gfx::GAUSSIANBLUR_PROP_BORDER_MODE, static_cast<uint32_t>(gfx::BorderMode::Hard));
    effect->SetInput(0, input, true);
    return effect;
}

int CGaussianBlur::BlurFractionalRadius(const CDIBPtr& result, const CDIBPtr& source,
                                        const CGaussianBlurParams& params) {
    return blur_passes::DispatchPasses(result, source, params, false);
}

int CGaussianBlur::BlurIntegerRadius(const CDIBPtr& result, const CDIBPtr& source,
                                     const CGaussianBlurParams& params) {
    return blur_passes::DispatchPasses(result, source, params, true);
}

CDIBPtr CGaussianBlur::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CGaussianBlurParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    SetCurrentSource(source);
    if (params->Radius < 0.0f || !std::isfinite(params->Radius)) return {};
    const DIBPixelFormat format = source->GetPixelFormat();
    if (format == kDIB_BGRA32 || (format == kDIB_RGBA64 && params->UseGPUFor64Bit)) {
        CDIBPtr out;
        ApplyD2DEffectToDIB(this, out, source, source->GetSize(),
                            [this, radius = params->Radius](const std::shared_ptr<CDirect2DContextWrapper>& ctx,
                                                            const std::shared_ptr<gfx::Image>& input) {
                                return CreateBlurEffect(ctx, input, radius);
                            });
        return out;
    }
    CDIBPtr result = AllocateLike(source, source->GetWidth(), source->GetHeight());
    int outcome = 0;
    if (!result.IsEmpty()) {
        outcome = params->IntegerRadius ? BlurIntegerRadius(result, source, *params)
                                        : BlurFractionalRadius(result, source, *params);
    }
    ReleaseSource();
    if (outcome != 1) return {};
    return result;
}
