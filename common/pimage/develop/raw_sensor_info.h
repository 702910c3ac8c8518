// The raw decoder's sensor-data information as the develop pipeline's raw
// render settings: levels, pattern, repeat factors, names, orientation,
// as-shot balance and the camera's colour data, baseline exposure and lens
// warp.
#pragma once

#include "common/pimage/develop/develop_render_settings.h"
#include "platform/plugins/abi/decoder_abi.h"

// False, `out` untouched, for a block of another size or version or one whose
// levels or pattern make no sense (white at or below black, no pattern, a
// pattern colour other than red, green or blue); numbers that are not finite
// become the defaults.
bool RawRenderSettingsFromSensorInfo(const apl::RawSensorInfo& info, RawRenderSettings& out);
