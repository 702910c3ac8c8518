// The retouch brushes: dodge and burn (one tonal band lightened or
// darkened), saturation, and blur. Each filters the whole source, or, while
// the user paints, only the rectangle the newest paint step changed, which it
// pastes into the image being painted (the target) and returns.
#pragma once

#include "common/pimage/filters/framework/image_filter.h"

// The common frame of the three brushes.
class CRetouchBrush : public CImageFilter {
public:
    CRetouchBrush();
    bool SupportsAlpha(const CFilterParams&) const override { return true; }

    // Target use applies when the target and the stroke rectangle are not
    // empty, `rect` lies inside the target and covers less than 90 % of it.
    static bool UsesTarget(const CDIBPtr& target, const RECT& strokeRect, const RECT& rect);

protected:
    // Filters the whole source, or the part `rect` of it and pastes that
    // into the target at (pasteX, pasteY) after cutting `keep` (in the
    // cut-out's coordinates; empty rectangle: all of it) out of the filtered
    // cut-out. `filter` turns a picture into its filtered form.
    template <class Filter>
    CDIBPtr RunBrush(const CDIBPtr& source, const CDIBPtr& target, const RECT& strokeRect, const RECT& rect,
                     int margin, const CFilterParams& params, bool blendProgress, Filter&& filter);
};

class CDodgeAndBurnBrushParams : public CFilterParamsT<CDodgeAndBurnBrushParams> {
public:
    // Every own field but the target.
    bool Equals(const CFilterParams& other) const override;

    int ToneBand = 4;  // 0 shadows, 1 midtones, 2 highlights; others change nothing
    RECT StrokeRect{0, 0, 0, 0};
    CDIBPtr TargetImage;
    int Strength = 0;  // lift in 8-bit levels: positive dodges, negative burns
    int Range = 0;     // 0 .. 100: how far shadows or highlights reach
};

class CDodgeAndBurnBrush : public CRetouchBrush {
public:
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    // The master tone table of the band (256 entries, or 65,536 for 64-bit
    // pictures); the identity for a band other than 0, 1 and 2.
    static std::vector<int> BuildToneTable(int band, int strength, int range, int count);
};

class CSaturationBrushParams : public CFilterParamsT<CSaturationBrushParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    RECT StrokeRect{0, 0, 0, 0};
    CDIBPtr TargetImage;
    int Strength = 0;     // signed saturation change
    int UseVibrance = 0;  // the change as vibrance rather than flat over all hues
};

class CSaturationBrush : public CRetouchBrush {
public:
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
};

class CBlurBrushParams : public CFilterParamsT<CBlurBrushParams> {
public:
    // All three fields, the target by identity.
    bool Equals(const CFilterParams& other) const override;

    RECT StrokeRect{0, 0, 0, 0};
    CDIBPtr TargetImage;
    int Strength = 0;  // radius Strength x diagonal x 0.0001, at least 0.7
};

class CBlurBrush : public CRetouchBrush {
public:
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    // The blur radius and the (even) margin the stroke rectangle grows by.
    static float BlurRadius(int strength, double diagonal);
    static int BlurMargin(float radius);
};
