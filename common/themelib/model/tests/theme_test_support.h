// Shared by the theme tests: the defaults fixture and a tree walk.
#pragma once

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/themelib/model/color_scheme.h"
#include "common/themelib/model/tolvex_theme.h"
#include "platform/system/syscolors.h"

namespace themetest {

struct DefaultRow {
    std::string path, key, light, dark;
};

// theme_defaults.tsv: every element of a built-in theme, each key with its
// light and dark default.
inline std::vector<DefaultRow> LoadDefaults() {
    std::vector<DefaultRow> rows;
    std::ifstream in(std::string(TOLVEX_THEME_FIXTURES) + "/theme_defaults.tsv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ss(line);
        DefaultRow r;
        std::getline(ss, r.path, '\t');
        std::getline(ss, r.key, '\t');
        std::getline(ss, r.light, '\t');
        std::getline(ss, r.dark, '\t');
        rows.push_back(r);
    }
    return rows;
}

// The element at "A/B/C"; null when a step is missing.
inline Theme::RenderablePtr Find(const CTolvexTheme& theme, const std::string& path) {
    std::istringstream ss(path);
    std::string part;
    std::getline(ss, part, '/');
    Theme::RenderablePtr e = theme.GetElement(part.c_str());
    while (e && std::getline(ss, part, '/')) {
        Theme::RenderablePtr child;
        e->ForEachChild([&](const std::string& n, const Theme::RenderablePtr& c) {
            if (n == part) child = c;
        });
        e = child;
    }
    return e;
}

// Every element path and its keys.
inline std::map<std::string, std::set<std::string>> Tree(const CTolvexTheme& theme) {
    std::map<std::string, std::set<std::string>> out;
    std::function<void(const std::string&, const Theme::RenderablePtr&)> walk = [&](const std::string& path,
                                                                                 const Theme::RenderablePtr& e) {
        auto& keys = out[path];
        e->ForEachColor([&](const std::string& k, sys::COLORREF&) { keys.insert(k); });
        e->ForEachChild([&](const std::string& n, const Theme::RenderablePtr& c) { walk(path + "/" + n, c); });
    };
    theme.ForEachElement([&](const std::string& n, const Theme::RenderablePtr& e) { walk(n, e); });
    return out;
}

// "#RRGGBB" or "sys:COLOR_X" as the COLORREF expected now.
inline sys::COLORREF Expected(const std::string& text) {
    static const std::map<std::string, int> sysIndex = {
        {"COLOR_WINDOWFRAME", sys::COLOR_WINDOWFRAME},
        {"COLOR_HIGHLIGHT", sys::COLOR_HIGHLIGHT},
        {"COLOR_HIGHLIGHTTEXT", sys::COLOR_HIGHLIGHTTEXT},
        {"COLOR_CAPTIONTEXT", sys::COLOR_CAPTIONTEXT},
        {"COLOR_MENUTEXT", sys::COLOR_MENUTEXT},
        {"COLOR_INACTIVECAPTION", sys::COLOR_INACTIVECAPTION},
        {"COLOR_GRADIENTACTIVECAPTION", sys::COLOR_GRADIENTACTIVECAPTION},
        {"COLOR_GRADIENTINACTIVECAPTION", sys::COLOR_GRADIENTINACTIVECAPTION},
        {"COLOR_ACTIVEBORDER", sys::COLOR_ACTIVEBORDER},
        {"COLOR_INACTIVEBORDER", sys::COLOR_INACTIVEBORDER},
        {"COLOR_INACTIVECAPTIONTEXT", sys::COLOR_INACTIVECAPTIONTEXT},
    };
    if (text.rfind("sys:", 0) == 0) return sys::GetSysColor(sysIndex.at(text.substr(4)));
    const unsigned v = static_cast<unsigned>(std::stoul(text.substr(1), nullptr, 16));
    return sys::RGB(static_cast<sys::BYTE>(v >> 16), static_cast<sys::BYTE>(v >> 8), static_cast<sys::BYTE>(v));
}

}  // namespace themetest
