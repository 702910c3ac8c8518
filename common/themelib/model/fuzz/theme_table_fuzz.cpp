// Theme tables come from the resource library and from the user's files:
// any text must leave the manager working.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/themelib/model/theme_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CTolvexThemeManager* manager = [] {
        auto* m = new CTolvexThemeManager;
        m->InitBuiltInThemes();
        return m;
    }();
    manager->ApplyThemeTableText(std::string_view(reinterpret_cast<const char*>(data), size));
    manager->SaveThemesToText();
    return 0;
}
