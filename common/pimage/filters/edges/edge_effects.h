// The edge and line-drawing effects: fixed chains of convolution, Sobel and
// negative filters (edge detect, pencil, crayon drawing, crosshatch), edges
// tinted toward a colour (coloured edges), posterized outlines (contours),
// lines where a pixel differs from its blurred surroundings (outline) and a
// glow colour over Sobel edges (glowing edges). All take 24-bit pictures.
#pragma once

#include "common/pimage/filters/convolution/convolution_presets.h"
#include "common/pimage/filters/framework/image_filter.h"

// ---- the chains ------------------------------------------------------------------

class CEdgeDetectParams : public CFilterParamsT<CEdgeDetectParams> {
public:
    bool Equals(const CFilterParams& other) const override;
};

// The 3 x 3 kernel 1 1 1 / 1 -8 1 / 1 1 1: a flat picture gives black.
class CEdgeDetect : public CImageFilter {
public:
    static constexpr int kNameStringId = 8196;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetNameStringId() const override { return kNameStringId; }
};

class CPencilParams : public CFilterParamsT<CPencilParams> {
public:
    bool Equals(const CFilterParams& other) const override;
};

// The kernel 0 -1 0 / -1 4 -1 / 0 -1 0, then the negative.
class CPencil : public CImageFilter {
public:
    static constexpr int kNameStringId = 8182;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetNameStringId() const override { return kNameStringId; }
};

class CCrayonDrawingParams : public CFilterParamsT<CCrayonDrawingParams> {
public:
    bool Equals(const CFilterParams& other) const override;
};

// The Sobel edges, then the negative.
class CCrayonDrawing : public CImageFilter {
public:
    static constexpr int kFilterId = 3;
    static constexpr int kNameStringId = 8143;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return kNameStringId; }
};

class CCrosshatchParams : public CFilterParamsT<CCrosshatchParams> {
public:
    bool Equals(const CFilterParams& other) const override;
};

// The 5 x 5 kernel 1 0 -1 0 1 / 0 0 1 0 0 / -1 1 1 1 -1 / 0 0 1 0 0 /
// 1 0 -1 0 1, which sums to 5 and so is divided by 5. Separate band images
// with 3 rows of overlap.
class CCrosshatch : public CImageFilter {
public:
    static constexpr int kFilterId = 12;
    static constexpr int kNameStringId = 8144;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return kNameStringId; }
    bool SupportsBands(const CFilterParams&) const override { return true; }
    int GetBandOverlap(int, const CFilterParams&) const override { return 3; }
};

// ---- coloured edges and contours ------------------------------------------------------

class CColoredEdgesParams : public CFilterParamsT<CColoredEdgesParams> {
public:
    CColoredEdgesParams();
    // Intensity, Color, UseBlurFilter and both kernel records byte for byte.
    bool Equals(const CFilterParams& other) const override;

    int Intensity = 20;        // edge gain, held within 1 .. 100
    sys::COLORREF Color = 0;   // colour the edges are pulled towards
    ConvolutionKernel Filter;  // run on the source ("Sobel North 3x3")
    ConvolutionKernel BlurFilter;  // run on that result ("Blur 3X3")
    int UseBlurFilter = 1;
};

// Each channel moves from the source toward the colour by
// v = min(1, (edge blue + green + red) x gain / 2304).
class CColoredEdges : public CImageFilter {
public:
    static constexpr int kFilterId = 15;
    static constexpr int kNameStringId = 8140;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return kNameStringId; }
    int GetBandOverlap(int, const CFilterParams&) const override { return 4; }
};

// The 3 x 3 edge-detection record the contours outline with (preset 3).
ConvolutionKernel MakeEdgeDetectKernel();

class CContoursParams : public CFilterParamsT<CContoursParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int Rounding = 10;  // blur radius in pixels before posterizing
    int Lines = 8;      // posterize levels
    int JustOutline = 0;  // non-zero: edge detect; zero: coloured edges
    int Strength = 45;    // the coloured edges' intensity
    sys::COLORREF LineColor = 0;
};

// Blur (kept in the blur cache), posterize, then outline.
class CContours : public CImageFilter {
public:
    static constexpr int kNameStringId = 8174;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetNameStringId() const override { return kNameStringId; }
};

// ---- outline ---------------------------------------------------------------------

class COutlineParams : public CFilterParamsT<COutlineParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int LineWidth = 20;  // blur radius of the grey comparison copy
    int Threshold = 50;  // a line pixel differs from its blurred grey by more
    int UseOriginalLineColor = 1;
    sys::COLORREF LineColor = 0;
    int UseOriginalBGColor = 0;
    sys::COLORREF BGColor = 0;
};

class COutline : public CImageFilter {
public:
    static constexpr int kNameStringId = 8181;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetNameStringId() const override { return kNameStringId; }
};

// ---- glowing edges -------------------------------------------------------------------

class CGlowingEdgesParams : public CFilterParamsT<CGlowingEdgesParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int Intensity = 500;  // glow strength, held within 1 .. 1000
    sys::COLORREF Color = 0;
};

// The glow colour laid over the Sobel edges of the picture with an opacity
// that grows steeply with the edge strength. Drops its caches after each run
// unless caching is on.
class CGlowingEdges : public CImageFilter {
public:
    static constexpr int kFilterId = 16;
    static constexpr int kNameStringId = 8176;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return kNameStringId; }
    int GetBandOverlap(int, const CFilterParams&) const override { return 3; }

    // The opacity of the glow over an edge of mean strength t (0 .. 255).
    static int GlowOpacity(int t, int intensity);
};
