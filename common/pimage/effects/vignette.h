// CVignette: keeps a clear ellipse or rectangle of the picture and replaces
// everything outside it, through a soft transition, by a fill: a colour or
// an effect of the picture itself (blur, Sobel edges, dauber, pixelate,
// ripple and the effects of the other filter families once they are built).
// Optional soft outline rings show the clear shape's edge. The shape masks
// are drawn with shapes into 8-bit coverage bitmaps and blurred; they stay
// cached by their geometry.
#pragma once

#include <cstdint>

#include "common/pimage/filters/framework/image_filter.h"

class CVignetteParams : public CFilterParamsT<CVignetteParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int HorizontalPos = 500;     // centre x in thousandths of the width
    int VerticalPos = 500;       // centre y in thousandths of the height (memory rows)
    int ClearRadius = 40;        // clear shape's width in thousandths of the diagonal
    int TransitionRadius = 200;  // soft edge in 1/2000 of the diagonal
    int Round = 1;               // 1 ellipse, 0 rectangle
    int Outline = 0;             // draw the two outline rings
    std::uint32_t Color = 0;     // fill colour of operation 0 (0x00BBGGRR)
    int dwOperation = 0;         // fill kind 0 .. 13
    int Stretch = 0;             // -1000..1000: below 0 wider, above 0 taller
    int Setting1 = 200;          // strength of the fill effect
};

class CVignette : public CImageFilter {
public:
    // The fill kinds.
    enum Fill {
        kFillColor = 0, kFillGreyscale, kFillBlur, kFillClouds, kFillSobel, kFillRadialWaves, kFillRadialBlur,
        kFillZoomBlur, kFillCrayonEdges, kFillDauber, kFillPixelate, kFillOld, kFillGlowingEdges, kFillRipple
    };

    CVignette() { m_alphaPolicy = 2; }
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    bool SupportsAlpha(const CFilterParams&) const override { return false; }
    bool FilterAlphaChannel(const CDIBPtr& source, const CDIBPtr& result, CFilterParams& params) override;

    // 1 on success, 0 on failure or cancel (24-bit pictures of one size).
    int RenderVignette(const CDIBPtr& result, const CDIBPtr& source, const CVignetteParams& params);
    // The blurred shape of A x B with a transition T (cached by the four).
    CDIBPtr GetShapeMask(int A, int B, int T, int round, FilterProgressCallback callback, void* userData);
    CDIBPtr GetOutlineMask(int A, int B, int T, int round);

    // The clear shape's width, height and transition for a picture.
    struct Geometry {
        int cx, cy, A, B, T;
    };
    static Geometry ComputeGeometry(int width, int height, const CVignetteParams& params);

private:
    struct MaskCache {
        CDIBPtr mask;
        int A = -1, B = -1, T = -1, round = -1;
        bool Matches(int a, int b, int t, int r) const { return !mask.IsEmpty() && A == a && B == b && T == t && round == r; }
    };
    CDIBPtr MakeFill(const CDIBPtr& source, const CVignetteParams& params);
    MaskCache m_shape;
    MaskCache m_outline;
    CDIBPtr m_fill;  // the effect fill of the last colour pass, for the alpha pass
};
