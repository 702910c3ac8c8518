// CExpandImage: a picture placed on a canvas of another size, filled with a
// background, at a distance from the canvas's left and bottom edges (the
// resize-canvas action, and the layer view's canvas with a black background).
#pragma once

#include "common/pimage/filters/framework/image_filter.h"

class CResizeCanvasParams : public CFilterParamsT<CResizeCanvasParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    sys::COLORREF Background = 0;  // canvas colour (modes 0 and 3)
    std::uint16_t Alpha = 0;       // canvas alpha of mode 0
    int Reserved = 0;              // compared, not read
    int BottomMargin = 0;          // canvas bottom edge to the source's bottom edge
    int LeftMargin = 0;            // canvas left edge to the source's left edge
    sys::SIZE FilteredImageSize{0, 0};  // the canvas
    sys::SIZE SourceSize{0, 0};
};

class CExpandImage : public CImageFilter {
public:
    CExpandImage();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    bool SupportsAlpha(const CFilterParams&) const override { return true; }

    // 0 Background with Alpha, 1 the source's own uniform grey or else
    // FallbackColor, 2 FixedColor, 3 Background transparent, others: no fill.
    int BackgroundMode = 0;
    sys::COLORREF FallbackColor = 0x00FFFFFF;
    sys::COLORREF FixedColor = 0;

private:
    std::shared_ptr<CDIBFactory> m_factory;
};
