#include "common/themelib/model/tolvex_theme.h"

#include <json/json.h>

#include "common/themelib/model/color_scheme.h"
#include "common/themelib/model/theme_elements.h"

CTolvexTheme::CTolvexTheme(const char* name, int kind, sys::WORD stringId)
    : m_dark(kind == 1 ? 1 : 0), m_name(name ? name : ""), m_kind(kind), m_stringId(stringId) {
    for (const Theme::TopLevelElement& e : Theme::TopLevelElements())
        m_elements[e.name] = std::make_shared<Theme::TableElement>(e.name, *e.cls);
}

int CTolvexTheme::Load(const Json::Value* colors) {
    for (auto& [name, element] : m_elements) {
        if (!element->IsInitialized()) element->SetDefaults();
        element->Load(colors);
        element->CreateBrushes();
    }
    return 1;
}

int CTolvexTheme::Save(Json::Value* colors) {
    if (colors)
        for (auto& [name, element] : m_elements) element->Save(colors);
    return 0;
}

Theme::RenderablePtr CTolvexTheme::GetElement(const char* name) const {
    auto it = m_elements.find(name);
    return it == m_elements.end() ? nullptr : it->second;
}

Theme::RenderablePtr CTolvexTheme::GetElementAt(const std::string& path) const {
    const size_t slash = path.find('/');
    Theme::RenderablePtr e = GetElement(path.substr(0, slash).c_str());
    for (size_t from = slash; e && from != std::string::npos;) {
        const size_t next = path.find('/', from + 1);
        e = e->GetChild(path.substr(from + 1, next == std::string::npos ? std::string::npos : next - from - 1).c_str());
        from = next;
    }
    return e;
}

void CTolvexTheme::ApplySchemeMode() {
    g_SystemColorSchemeMode = m_kind == 0 ? Theme::kLightSchemeMode : Theme::kDarkSchemeMode;
    if (!SystemColorSchemesInitialized()) InitSystemColorSchemes();
}

void CTolvexTheme::CreateAllBrushes() {
    std::function<void(const std::string&, const Theme::RenderablePtr&)> walk = [&walk](const std::string&,
                                                                                      const Theme::RenderablePtr& c) {
        c->CreateBrushes();
        c->ForEachChild(walk);
    };
    for (auto& [name, element] : m_elements) walk(name, element);
}

void CTolvexTheme::ForEachElement(const Theme::ChildFunction& f) const {
    for (const auto& [name, element] : m_elements) f(name, element);
}
