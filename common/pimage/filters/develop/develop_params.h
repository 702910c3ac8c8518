// CDevelopParams: the develop settings as far as the pixel filters read them.
// The raw-develop subsystem owns this object and fills it (from the develop
// settings text, the develop panels and the brush tools); the filters only
// read it: the sharpening uses the three detail groups and the render
// rectangles of the first of them, the variable blur the detail groups'
// negative sharpness (soft focus) and the global sharpness.
//
// Also here: the helpers both filters share to turn those settings into
// per-pixel work: the mask lists, the mask size, the overlay of the
// highlighted adjustment and the region arithmetic of a partial render.
#pragma once

#include <array>
#include <memory>
#include <cstdint>
#include <vector>

#include "common/pimage/bitmap/dib_ptr.h"
#include "common/pimage/filters/develop/develop_groups.h"
#include "common/pimage/filters/develop/selective_adjustments.h"
#include "platform/system/wintypes.h"

class CDevelopParams {
public:
    // The six selective adjustment groups, in their stored order. The first
    // three (category 2) hold tone and colour adjustments, the last three
    // (category 3, the detail groups) sharpness only.
    enum Group {
        TuningBrushes = 0,
        TuningGradients,
        TuningRadialGradients,
        DetailBrushes,
        DetailGradients,
        DetailRadialGradients,
        kGroupCount
    };
    static constexpr int kFirstDetailGroup = DetailBrushes;
    // The keys of the groups in the develop settings text.
    static const char* GroupKey(int group);

    CDevelopParams() = default;
    CDevelopParams(const CDevelopParams& other) { CopyFrom(other); }
    CDevelopParams& operator=(const CDevelopParams& other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }

    // Copies every group (settings, masks, strokes, flags and rectangles),
    // the lens-distortion part and the global values.
    void CopyFrom(const CDevelopParams& other);
    // A new copy owned by the caller.
    std::unique_ptr<CDevelopParams> Clone() const { return std::make_unique<CDevelopParams>(*this); }
    // Compares the groups and the lens-distortion part with their own
    // comparisons, and the global values.
    bool Equals(const CDevelopParams& other) const;

    CSelectiveAdjustmentGroup& GetGroup(int group) { return Groups[static_cast<std::size_t>(group)]; }
    const CSelectiveAdjustmentGroup& GetGroup(int group) const { return Groups[static_cast<std::size_t>(group)]; }
    CSelectiveAdjustmentGroup& GetDetailGroup(int i) { return GetGroup(kFirstDetailGroup + i); }
    const CSelectiveAdjustmentGroup& GetDetailGroup(int i) const { return GetGroup(kFirstDetailGroup + i); }

    // The overlay of the highlighted selective adjustment (the first record
    // of a flagged detail group that CSelectiveAdjustmentGroup::FindFirstActive
    // names): its 8-bit mask and the overlay colour as bytes (blue, green,
    // red) and as 16-bit values (each byte times 256). The mask is empty
    // when no flagged group has a highlighted record with an 8-bit mask.
    struct SelectiveOverlay {
        CDIBPtr Mask;
        std::uint8_t Color[3] = {0, 0, 0};
        std::uint16_t Color16[3] = {0, 0, 0};
    };
    SelectiveOverlay GetSelectiveOverlay(const std::array<bool, 3>& detailGroupFlags) const;

    std::array<CSelectiveAdjustmentGroup, kGroupCount> Groups;
    CDevelopLensDistortionParams LensDistortion;
    CDevelopCropParams Crop;
    CDevelopToneCurveParams ToneCurves;
    CDevelopChromaticAberrationParams ChromaticAberration;
    CDevelopRotationParams Rotation;
    CDevelopPerspectiveParams Perspective;
    CDevelopVignetteParams LensVignette;
    CDevelopCloneHealParams CloneHeal;
    CDevelopSkinTuneParams SkinTune;
    CDevelopExposureParams Exposure;
    CDevelopLUTParams LUT;
    CDevelopCrossProcessParams CrossProcess;
    // Colour of the selective-mask overlay (COLORREF: red in the low byte).
    std::uint32_t OverlayColor = 0x000000FF;
    // The global sharpening setting of the detail panel (-100..100); its
    // negative part softens the whole image in the variable blur's develop
    // passes.
    int GlobalSharpness = 0;
};

// The masks and sharpening weights of one detail group: one 8-bit mask and
// its weight (the adjustment's sharpness) per enabled adjustment with a mask.
struct SelectiveMaskList {
    int Count = 0;
    std::vector<CDIBPtr> Masks;
    std::vector<int> Weights;
};

// Fills `list` from detail group `detailGroup` (0..2) of the settings; the
// list stays empty when the group has no enabled adjustment with an 8-bit
// mask, or when the settings are missing or the index is out of range.
void BuildSelectiveMaskList(const CDevelopParams* settings, int detailGroup, SelectiveMaskList& list);

// Width and height of the mask of the first enabled adjustment with a mask in
// the first group of `category` (2: tuning groups, 3: detail groups) that has
// active adjustments; false when there is none.
bool GetSelectiveMaskSize(int category, const CDevelopParams* settings, sys::SIZE* size);

// `b` translated by (-a.left, -a.top).
sys::RECT RelativeRect(const sys::RECT& b, const sys::RECT& a);

inline bool IsRectEmptyOrInverted(const sys::RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The part of an image a develop render processes and where its masks are
// read. Rows count in memory order (bottom row first), like the bitmaps.
struct DevelopRegion {
    int FirstRow = 0, LastRow = 0;  // output rows, last exclusive
    int FirstCol = 0, LastCol = 0;  // output columns, last exclusive
    int RowOffset = 0, ColOffset = 0;          // into the source planes
    int MaskRowOffset = 0, MaskColOffset = 0;  // into the masks
    double MaskScale = 1.0;                    // mask pixels per target pixel
};

struct DevelopRegionInput {
    sys::RECT MaskAreaRect{0, 0, 0, 0};  // of the first detail group
    sys::RECT RenderRect{0, 0, 0, 0};    // of the first detail group
    sys::RECT SourceRect{0, 0, 0, 0};    // the source's place in the full image
    sys::SIZE OutputSize{0, 0};
    sys::SIZE SourceSize{0, 0};
    int TargetWidth = 0;
    sys::SIZE MaskSize{0, 0};
    bool HasSettings = false;
};

DevelopRegion ComputeDevelopRegion(const DevelopRegionInput& in);

// The mask row (memory order) of output row k of a region, and the mask
// column of region column x, both held inside a mask of the given size.
int DevelopMaskRow(const DevelopRegion& region, int k, int maskHeight);
int DevelopMaskCol(const DevelopRegion& region, int x, int maskWidth);

// pixel += floor(opacity x (colour - pixel) / 256) per byte (blue, green,
// red); an opacity above 254 copies the colour.
void MixColorIntoPixel(std::uint8_t* pixel, const std::uint8_t* color, int opacity);
