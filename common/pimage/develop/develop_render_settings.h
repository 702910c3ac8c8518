// CDevelopRenderSettings: the record of one develop render: the render mode,
// the images it works on, the region, the scales and switches, and the raw
// information of a raw source.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/pimage/bitmap/dib_ptr.h"
#include "common/pimage/bitmap/raw_render_params.h"
#include "common/pimage/filters/develop/clone_heal_cache.h"
#include "common/pimage/filters/develop/develop_tone_curve_params.h"
#include "core/containers/ref_count_ptr.h"
#include "platform/system/wintypes.h"

enum DevelopRenderMode : std::int32_t {
    kDevelopRenderFull = 0,
    kDevelopRenderPreview = 1,
    kDevelopRenderDetailRegion = 2,
    kDevelopRenderGeometryEdit = 3,
    kDevelopRenderHealEdit = 4,
};

// What a raw decode tells the develop pipeline about its sensor image.
struct RawRenderSettings {
    std::int32_t Scale = 1;
    std::int32_t BlackLevel = 0;
    std::int32_t channelCount = 3;
    std::int32_t WhiteLevel = 4095;
    std::uint32_t Filters = 0;  // colour-filter pattern word; 0 none, 9 the 6 x 6 pattern
    std::int32_t RowFactor = 1;
    std::int32_t SecondaryFactor = 1;
    std::string Make, Model, LensName;  // at most 255 characters each
    std::int32_t OrientationAngle = 0;   // degrees
    std::int32_t OrientationMirror = 0;
    std::array<double, 4> AsShotMultipliers{0, 0, 0, 0};
    CRAWRenderParams RawParams;
};

class CDevelopRenderSettings {
public:
    std::int32_t Mode = kDevelopRenderFull;
    std::int32_t FinalRender = 0;
    std::int32_t PassKind = 2;  // interpolation quality of the geometry filters; 1 the fast pass
    CDIBPtr FullImage;
    CDIBPtr LightingImage;
    CDIBPtr PreviewImage;
    std::int32_t ShowClipping = 0;
    std::int32_t DetailPreview = 0;
    std::array<std::int32_t, 3> NoiseVisualization{0, 0, 0};
    std::int32_t MaskOverlay = 0;
    sys::RECT Region{0, 0, 0, 0};
    double PreviewScale = 1.0;
    double DetailScale = 1.0;
    std::int32_t TakeHistogram = 0;
    std::int32_t TakeLightCurveHistograms = 0;
    std::int32_t BackgroundColor = 0;
    std::int32_t ConvertTo8Bit = 0;
    std::array<std::int32_t, 2> PageValues{0, 0};
    std::int32_t UseRegion = 0;
    std::int32_t IsRaw = 0;
    RawRenderSettings RawInfo;
    std::array<double, 4> NormalizedCrop{0, 0, 1, 1};
    std::int32_t DemosaicRequired = 0;
    std::int32_t DemosaicCompanion = 0;
    std::int32_t DemosaicMethod = 0;
    std::int32_t HistogramAfterTone = 0;
    std::int32_t SelectiveEditing = 0;
    std::int32_t SuppressRedEye = 0;
    RefCountPtr<CCloneHealCacheMgr> HealCache;
    DevelopCameraCurve CameraCurve;
};
