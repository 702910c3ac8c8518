// The one call by which code outside develop mode turns an image and its
// stored develop settings text into a developed image (a full render of a
// fresh develop processor), and its companion that develops a raw image
// with nothing but the camera colour profile.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>

#include "common/pimage/develop/develop_render_settings.h"
#include "common/pimage/filters/develop/develop_params.h"
#include "common/pimage/filters/framework/filter_params.h"

// Mask images of one selective group, keyed by (shape, family): shape 2
// brushes, 3 gradients, 4 radial gradients; family 2 tuning, 3 detail.
using DevelopMaskMap = std::map<std::pair<std::int32_t, std::int32_t>, std::array<CDIBPtr, 8>>;

// Rebuilds the mask image of every selective adjustment of the settings from
// its strokes at an image size (and from the image where a stroke needs
// it), and sets each group's mask state to 0. Installed by the application.
using DevelopMaskBuilder = void (*)(CDevelopParams& settings, sys::SIZE size, const CDIBPtr& image);
void SetDevelopMaskBuilder(DevelopMaskBuilder builder);

// A tuning-brush stroke depends on the picture's content (instruction kind 4).
bool NeedsImageForMasks(const CDevelopParams& settings);

CDIBPtr ApplyDevelopProcessing(const CDIBPtr& source, unsigned raw, const float* cropRect,
                               const RawRenderSettings* rawInfo, const char* cameraCurveText,
                               const char* settingsText, double scale, FilterProgressCallback callback,
                               void* userData, int inPlace, int eightBitOutput, const DevelopMaskMap& masks,
                               int maskState);

CDIBPtr DevelopRawWithProfile(const CDIBPtr& raw, double scale, const float* cropRect,
                              const RawRenderSettings* rawInfo, const char* cameraCurveText);
