#include "common/pimage/color/color_options.h"

#include "core/util/build_features.h"

int CPrintColorManagementOptions::GetColorManagementMode() const { return IsBuildSwitchSet(5) ? 1 : m_mode; }
