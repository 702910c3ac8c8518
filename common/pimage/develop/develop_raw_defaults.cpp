#include "common/pimage/develop/develop_raw_defaults.h"

#include <string>

#include "common/pimage/develop/develop_settings_text.h"
#include "platform/system/registry.h"

bool LoadDevelopRawDefaults(std::string_view camera, CDevelopParams& defaults, DevelopGroupFlags& groups) {
    // Defaults stored in the older flat keys are read onto a settings object
    // reset for a raw image, which asks for the defaults again: that inner
    // request finds none.
    static thread_local bool loading = false;
    if (loading) return false;
    sys::HKEY key = nullptr;
    if (sys::RegOpenKeyEx(sys::HKEY_CURRENT_USER, kDevelopRawDefaultsKey, 0, sys::KEY_READ, &key) != sys::ERROR_SUCCESS)
        return false;
    std::string text;
    const bool got = sys::RegGetString(key, std::string(camera).c_str(), &text) == sys::ERROR_SUCCESS;
    sys::RegCloseKey(key);
    if (!got || text.empty()) return false;
    loading = true;
    const bool read = ReadDevelopSettingsGroups(text, defaults, groups);
    loading = false;
    return read;
}

void RegisterDevelopRawDefaults() { SetDevelopRawDefaultsSource(&LoadDevelopRawDefaults); }
