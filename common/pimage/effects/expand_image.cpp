#include "common/pimage/effects/expand_image.h"

#include "common/pimage/bitmap/dib_alpha.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/bitmap/dib_pixels.h"
#include "common/pimage/filters/framework/filter_rows.h"
#include "common/pimage/layers/blend_image.h"

bool CResizeCanvasParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CResizeCanvasParams*>(&other);
    return o && o->Background == Background && o->Alpha == Alpha && o->Reserved == Reserved &&
           o->BottomMargin == BottomMargin && o->LeftMargin == LeftMargin &&
           o->FilteredImageSize.cx == FilteredImageSize.cx && o->FilteredImageSize.cy == FilteredImageSize.cy &&
           o->SourceSize.cx == SourceSize.cx && o->SourceSize.cy == SourceSize.cy;
}

CExpandImage::CExpandImage() : m_factory(GetDIBFactory()) {
    m_formats = {kDIB_Gray8, kDIB_Gray16, kDIB_BGR24, kDIB_BGRA32, kDIB_RGBA64};
    m_alphaPolicy = 2;
}

CDIBPtr CExpandImage::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CResizeCanvasParams*>(&baseParams);
    if (!params || source.IsEmpty() || !m_factory) return {};
    const sys::SIZE size = params->FilteredImageSize;
    if (size.cx <= 0 || size.cy <= 0) return {};
    const bool grey16 = source->GetPixelFormat() == kDIB_Gray16;
    CDIBPtr canvas = m_factory->GetDIB(size.cx, size.cy, source->GetBitCount(), source->GetPaletteSize(),
                                       source->GetPalette(), nullptr, grey16);
    if (canvas.IsEmpty()) return {};
    switch (BackgroundMode) {
        case 0: FillDIB(canvas, params->Background, params->Alpha); break;
        case 1: {
            const DIBPixelFormat f = source->GetPixelFormat();
            const std::uint32_t grey = (f == kDIB_Gray8 || f == kDIB_Gray16) ? GetUniformGreyValue(source) : 0xFFFFFFFFu;
            FillDIB(canvas, grey != 0xFFFFFFFFu ? grey : FallbackColor, 65535);
            break;
        }
        case 2: FillDIB(canvas, FixedColor, 65535); break;
        case 3: FillDIB(canvas, params->Background, 0); break;
        default: break;
    }
    BlendParams bp;
    bp.alphaMode = 2;
    bp.x = params->LeftMargin;
    // Sizes and margins far outside the canvas simply place nothing.
    bp.y = SaturateToInt(static_cast<double>(size.cy) - params->SourceSize.cy - params->BottomMargin);
    BlendImage(canvas, CDIBPtr(), source, CDIBPtr(), bp);
    return canvas;
}
