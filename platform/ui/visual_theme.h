// Looks as data: a visual manager whose colours come from a theme of the
// resource library (custom type "theme"), a flat JSON object of colours:
//   {"name": "Dark", "background": "#252526", "text": "#e8e8e8",
//    "accent": "#3d8ee6", "caption": "#333337"}
// The four base colours give every colour of the manager; keys named after
// single colours ("border", "tabSelected", "toolBarBackground", ...)
// override them.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/visual_manager.h"

namespace ui {

class ThemeVisualManager : public VisualManager {
public:
    // Null when the text is not such an object or lacks a base colour.
    static std::unique_ptr<ThemeVisualManager> Parse(const std::string& json);
    // From the library; null when the theme is missing or malformed.
    static std::unique_ptr<ThemeVisualManager> Load(UINT themeId);

    COLORREF GetColor(ColorId id) const override;
    bool IsDark() const override { return m_dark; }
    const std::string& GetName() const { return m_name; }

private:
    std::string m_name;
    std::map<ColorId, COLORREF> m_colors;
    bool m_dark = false;
};

// "#rrggbb" (or "#rgb") as a colour.
std::optional<COLORREF> ParseHexColor(const std::string& text);

}  // namespace ui
