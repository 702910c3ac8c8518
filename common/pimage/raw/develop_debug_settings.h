// The developer's tuning file of the develop filters: an optional
// initialisation file whose sections ("LocalLevels", "LCE", "Sigma", "GIWO",
// "SMCM") override built-in tuning values. It is /tmp/Tolvex.ini, or the
// file named by TOLVEX_DEBUG_INI; without it every value has its default.
#pragma once

#include <filesystem>
#include <string_view>

std::filesystem::path DevelopDebugSettingsPath();
// The integer of a key, read from the file at every call.
int ReadDevelopDebugSetting(std::string_view section, std::string_view key, int defaultValue);
