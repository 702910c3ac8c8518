#include "common/pimage/raw/develop_debug_settings.h"

#include <cstdlib>

#include "platform/system/profile_ini.h"

std::filesystem::path DevelopDebugSettingsPath() {
    const char* over = std::getenv("TOLVEX_DEBUG_INI");
    return (over && *over) ? std::filesystem::path(over) : std::filesystem::path("/tmp/Tolvex.ini");
}

int ReadDevelopDebugSetting(std::string_view section, std::string_view key, int defaultValue) {
    return sys::GetPrivateProfileInt(section, key, defaultValue, DevelopDebugSettingsPath());
}
