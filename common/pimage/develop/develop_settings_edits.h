// Changes of a stored develop settings text made without the Develop page:
// quarter turns of the image (its crop and rotation turn with it) and the
// working colour space, and the four working colour-space profiles the
// colour-profile group may name.
#pragma once

#include <string>
#include <string_view>

#include "common/pimage/filters/develop/develop_params.h"

// "sRGB Color Space Profile.icm", "DuvPhoto.icm", "ColorMatchRGB.icc" or
// "AdobeRGB1998.icc", exactly (case counts).
bool IsWorkingColorSpaceProfile(std::string_view profileName);

// A text holding only the platform and an active colour-profile group naming
// `profileName`.
void MakeColorProfileSettingsText(std::string& text, std::string_view profileName);
// `current` with its colour profile replaced by an active one naming
// `profileName`; the groups `current` carried stay (every group when it is
// empty or not XML). Always true.
bool SetColorProfileInSettingsText(std::string_view current, std::string& text, std::string_view profileName);
// `current` turned by the quarter turns in `turn.Rotation.Rotate90` (1 = 90
// degrees clockwise, 2 = 180, -1 = 270): the crop rectangle turns and the
// rotation adds up. An active perspective correction cannot be turned: it is
// dropped with the crop, and the result is false. An empty `current` gives
// `turn` itself, written whole.
bool RotateDevelopSettingsText(std::string_view current, std::string& text, const CDevelopParams& turn);
