#include "common/themelib/model/theme_manager.h"

#include <json/json.h>

#include <fstream>
#include <sstream>

#include "platform/system/eventlog.h"
#include "platform/system/fs.h"

CTolvexThemeManager* g_ThemeManager = nullptr;

CTolvexThemeManager::CTolvexThemeManager() {
    sys::DebugOut("Themes: the scroll-bar redraw hook is not applicable here (the lists draw their own bars)\n");
}

int CTolvexThemeManager::InitBuiltInThemes() {
    if (!m_builtIn) {
        auto light = std::make_shared<CTolvexTheme>("Light", 0, IDS_THEME_LIGHT);
        light->ApplySchemeMode();
        light->Load(nullptr);
        auto dark = std::make_shared<CTolvexTheme>("Dark", 1, IDS_THEME_DARK);
        dark->ApplySchemeMode();
        dark->Load(nullptr);
        m_themes["Light"] = std::move(light);
        m_themes["Dark"] = std::move(dark);
        m_builtIn = 1;
    }
    return m_builtIn;
}

int CTolvexThemeManager::SelectTheme(const char* name) {
    auto it = m_themes.find(name ? name : "");
    if (it == m_themes.end()) return 0;
    m_current = it->second;
    m_current->ApplySchemeMode();
    return 1;
}

ThemePtr CTolvexThemeManager::GetTheme(const char* name) const {
    auto it = m_themes.find(name ? name : "");
    return it == m_themes.end() ? nullptr : it->second;
}

void CTolvexThemeManager::ForEachTheme(const std::function<void(const std::string&, const ThemePtr&)>& f) const {
    for (const auto& [name, theme] : m_themes) f(name, theme);
}

bool CTolvexThemeManager::ApplyThemeTableText(std::string_view text) {
    Json::Value root;
    Json::Reader reader;
    if (!reader.parse(text.data(), text.data() + text.size(), root, false) || !root.isObject()) return false;
    for (const std::string& name : root.getMemberNames()) {
        const Json::Value& entry = root[name];
        if (!entry.isObject()) continue;
        const Json::Value& colors = entry["Colors"];
        if (!colors.isObject()) continue;
        const Json::Value& templ = entry["Template"];
        const int kind = templ.isString() && templ.asString() == "Light" ? 0 : 1;
        ThemePtr& slot = m_themes[name];
        if (!slot) {
            const Json::Value& id = entry["StringID"];
            const sys::WORD stringId = id.isUInt64() ? static_cast<sys::WORD>(id.asUInt64() % 65536) : 0;
            slot = std::make_shared<CTolvexTheme>(name.c_str(), kind, stringId);
        }
        slot->ApplySchemeMode();
        slot->Load(&colors);
    }
    return true;
}

int CTolvexThemeManager::LoadThemesFromResource(const ThemeResourceModule& module) {
    if (!module) return 0;
    const auto text = module(kThemeResourceType, IDR_THEME_TABLE);
    if (!text || text->empty()) return 0;
    return ApplyThemeTableText(*text) ? 1 : 0;
}

int CTolvexThemeManager::LoadThemes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    if (auto cut = text.find('\xFF'); cut != std::string::npos) text.resize(cut);
    return ApplyThemeTableText(text) ? 1 : 0;
}

std::string CTolvexThemeManager::SaveThemesToText() const {
    Json::Value root(Json::objectValue);
    for (const auto& [name, theme] : m_themes) {
        Json::Value entry(Json::objectValue);
        if (theme->GetKind() == 0) entry["Template"] = "Light";
        else if (theme->GetKind() == 1) entry["Template"] = "Dark";
        Json::Value colors(Json::objectValue);
        theme->Save(&colors);
        entry["Colors"] = std::move(colors);
        entry["StringID"] = static_cast<Json::UInt>(theme->GetStringId());
        root[name] = std::move(entry);
    }
    return Json::StyledWriter().write(root);
}

int CTolvexThemeManager::SaveThemes(const std::filesystem::path& path) {
    std::error_code ec;
    const auto folder = path.parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) return 0;
    return sys::AtomicWriteFile(path, SaveThemesToText()) ? 1 : 0;
}
