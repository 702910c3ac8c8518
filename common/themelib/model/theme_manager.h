// The theme manager: every theme by name and the current one, the built-in
// "Light" and "Dark" themes, theme tables read from the resource library and
// from JSON files, and all themes written back to a JSON file.
//
// A theme table is a JSON object with one member per theme:
//   { "Dark" : { "Colors" : { "TreeView" : { "Background" : "#252525", ... }, ... },
//                "StringID" : 22129, "Template" : "Dark" } }
// "Colors" holds the elements by JSON name, each an object of its colour keys
// ("#RRGGBB") and its children, nested; "Template" "Light" makes a new theme
// light (anything else dark); "StringID" is its display-name string id.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/themelib/model/tolvex_theme.h"

// The resource library a theme table is read from: the custom resource of a
// type and id, if it has one.
using ThemeResourceModule = std::function<std::optional<std::string>(const char* type, sys::UINT id)>;

inline constexpr sys::UINT IDR_THEME_TABLE = 17362;
inline constexpr const char* kThemeResourceType = "THEME";
inline constexpr sys::WORD IDS_THEME_LIGHT = 22127;
inline constexpr sys::WORD IDS_THEME_DARK = 22129;

using ThemePtr = std::shared_ptr<CTolvexTheme>;

class CTolvexThemeManager {
public:
    // An empty manager. The system scroll-bar routine that the themed lists
    // would have redrawn through does not exist here: our lists draw their
    // own bars, so there is nothing to hook (logged).
    CTolvexThemeManager();
    virtual ~CTolvexThemeManager() = default;
    CTolvexThemeManager(const CTolvexThemeManager&) = delete;
    CTolvexThemeManager& operator=(const CTolvexThemeManager&) = delete;

    // Makes "Light" (kind 0, string 22127) and "Dark" (kind 1, string 22129)
    // once, each with the defaults of its own scheme; 1.
    virtual int InitBuiltInThemes();
    // 1 when a theme of that name exists and is now current (its scheme too).
    virtual int SelectTheme(const char* name);
    virtual ThemePtr GetCurrentTheme() const { return m_current; }
    virtual ThemePtr GetTheme(const char* name) const;
    virtual void ForEachTheme(const std::function<void(const std::string&, const ThemePtr&)>& f) const;
    // Writes every theme (atomically); 1 when the file was written.
    virtual int SaveThemes(const std::filesystem::path& path);
    // Reads and applies a theme table file; 1 when it was read, parsed and applied.
    virtual int LoadThemes(const std::filesystem::path& path);
    // Reads and applies the table of resource IDR_THEME_TABLE (type "THEME").
    virtual int LoadThemesFromResource(const ThemeResourceModule& module);

    // Parses and applies a theme table text; false when it is not JSON or
    // its root is not an object.
    bool ApplyThemeTableText(std::string_view text);
    // The table text SaveThemes writes.
    std::string SaveThemesToText() const;

private:
    int m_builtIn = 0;
    ThemePtr m_current;
    std::unordered_map<std::string, ThemePtr> m_themes;
};

// The program's theme manager (the visual style's); null before it exists.
extern CTolvexThemeManager* g_ThemeManager;
