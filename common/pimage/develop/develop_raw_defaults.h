// The user's default raw settings: per camera ("Generic" for every raw
// image), a develop settings text holding the groups the user saved as
// defaults, kept under HKEY_CURRENT_USER "Software\QEL Systems\Develop
// Mode\Default Raw Settings" in a string value named after the camera.
#pragma once

#include <string_view>

#include "common/pimage/filters/develop/develop_params.h"

inline constexpr const char* kDevelopRawDefaultsKey = "Software\\QEL Systems\\Develop Mode\\Default Raw Settings";

// Reads the defaults of `camera` into `defaults` and reports their groups in
// `groups`; false when there are none (no value, or a text that is not XML).
bool LoadDevelopRawDefaults(std::string_view camera, CDevelopParams& defaults, DevelopGroupFlags& groups);

// Makes every settings object made or reset for a raw image take the stored
// defaults (the program does this once at start-up).
void RegisterDevelopRawDefaults();
