#include "common/pimage/filters/blur/mask_blur.h"

#include "common/pimage/bitmap/dib_alpha.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/framework/crop.h"

#include <algorithm>
#include <cstring>

bool CMaskBlurParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CMaskBlurParams*>(&other);
    return o && radius == o->radius;
}

CMaskBlur::CMaskBlur() { m_formats = {kDIB_Gray8}; }

CDIBPtr CMaskBlur::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CMaskBlurParams*>(&baseParams);
    if (!params || !source || source->GetBitCount() != 8) return {};
    const int w = source->GetWidth(), h = source->GetHeight();
    // The box of the non-zero pixels, top-down, right and bottom one past.
    int left = w, top = h, right = 0, bottom = 0;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = source->GetScanLine(h - 1 - y);
        for (int x = 0; x < w; ++x)
            if (row[x]) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
    }
    const int r = std::max(0, params->radius);
    const RECT grown{std::max(0, left - r), std::max(0, top - r), std::min(w, right + r), std::min(h, bottom + r)};
    const CDIBPtr crop = CropDIB(source, grown);
    if (!crop) return {};
    CGaussianBlur blur;
    CGaussianBlurParams blurParams;
    blurParams.Radius = float(params->radius);
    blurParams.IntegerRadius = 1;
    blurParams.ProgressCallback = params->ProgressCallback;
    blurParams.ProgressUserData = params->ProgressUserData;
    const CDIBPtr blurred = blur.Apply(crop, blurParams);
    if (!blurred) return {};
    auto factory = GetDIBFactory();
    CDIBPtr out = factory ? factory->GetGrayDIB(w, h) : CDIBPtr{};
    if (!out) return {};
    for (int y = 0; y < h; ++y) std::memset(out->GetScanLine(y), 0, size_t(w));
    // Normal blending at full opacity of an opaque grey image is a copy.
    PasteImageAt(out, blurred, grown.left, grown.top);
    return out;
}
