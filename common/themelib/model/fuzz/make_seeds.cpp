// Writes the seed files of the theme-table fuzzer: the table of the built-in
// themes as the manager saves it, and a short table that changes a few
// colours of a built-in theme and adds a theme of its own from a template.
//
//   theme_fuzz_seeds <folder>
#include <string>

#include "common/themelib/model/theme_manager.h"
#include "platform/system/testing/seed_folder.h"

int main(int argc, char** argv) {
    const std::string folder = sys::testing::SeedFolder(argc, argv);
    if (folder.empty()) return 2;
    CTolvexThemeManager manager;
    manager.InitBuiltInThemes();
    const bool ok =
        sys::testing::WriteSeed(folder, "built-in.json", manager.SaveThemesToText()) &&
        sys::testing::WriteSeed(folder, "changes.json", R"({"Dark": {"Template": "Light", "StringID": 5,
  "Colors": {"TreeView": {"Background": "#000000", "Text": "#4080C0E0"},
             "Pane": {"Burnbasket": {"SpaceUsedBar": {"GreenTop": "#010203"}}}}},
 "Mine": {"Template": "Dark", "StringID": 22130, "Colors": {"TreeView": {"Background": "#1E90FF"}}}})");
    return ok ? 0 : 1;
}
