#include "common/themelib/model/renderable.h"

#include <json/json.h>

#include <cstdio>

const sys::COLORREF ThemeColorFallback = 0xFFFFFFFFu;

namespace Theme {

std::string ColorToText(sys::COLORREF c) {
    const std::uint32_t v = (c & 0xFF000000u) | (static_cast<std::uint32_t>(sys::GetRValue(c)) << 16) |
                            (static_cast<std::uint32_t>(sys::GetGValue(c)) << 8) | sys::GetBValue(c);
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%06X", v);
    return buf;
}

sys::COLORREF ColorFromText(const std::string& text) {
    if (text.empty() || text[0] != '#') return 0;
    std::uint32_t v = 0;
    size_t digits = 0;
    for (size_t i = 1; i < text.size() && digits < 6; ++i, ++digits) {
        const char c = text[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        v = v << 4 | static_cast<std::uint32_t>(d);
    }
    return sys::RGB(static_cast<sys::BYTE>(v >> 16), static_cast<sys::BYTE>(v >> 8), static_cast<sys::BYTE>(v));
}

void Renderable::SetDefaults() {
    for (auto& [name, child] : m_children) child->CreateBrushes();
    m_initialized = 1;
}

int Renderable::Load(const Json::Value* parent) {
    // Theme data whose members have the wrong type (an element that is not
    // an object, a colour that is not a string) is passed over, never fatal.
    const Json::Value* object = nullptr;
    Json::Value copy;
    if (parent && parent->isObject() && parent->isMember(m_name)) {
        copy = (*parent)[m_name];
        if (copy.isObject()) object = &copy;
    }
    if (object) {
        for (auto& [key, colour] : m_colors) {
            const Json::Value& v = (*object)[key];
            if (v.isString()) colour = ColorFromText(v.asString());
        }
    }
    for (auto& [name, child] : m_children) {
        if (!child->IsInitialized()) child->SetDefaults();
        child->Load(object);
        child->CreateBrushes();
    }
    return 1;
}

int Renderable::Save(Json::Value* parent) {
    if (!parent) return 0;
    Json::Value object;
    for (const auto& [key, colour] : m_colors) object[key] = ColorToText(colour);
    for (const auto& [name, child] : m_children) child->Save(&object);
    (*parent)[m_name] = std::move(object);
    return 1;
}

void Renderable::SetColor(const char* key, sys::COLORREF colour) { m_colors[key] = colour; }

const sys::COLORREF& Renderable::GetColor(const char* key) const {
    auto it = m_colors.find(key);
    return it == m_colors.end() ? ThemeColorFallback : it->second;
}

std::uint32_t Renderable::GetColorArgb(const char* key, sys::BYTE alpha) const {
    auto it = m_colors.find(key);
    if (it == m_colors.end()) return 0xFF000000u;
    const sys::COLORREF c = it->second;
    return static_cast<std::uint32_t>(alpha) << 24 | static_cast<std::uint32_t>(sys::GetRValue(c)) << 16 |
           static_cast<std::uint32_t>(sys::GetGValue(c)) << 8 | sys::GetBValue(c);
}

RenderablePtr Renderable::GetChild(const char* name) const {
    auto it = m_children.find(name);
    return it == m_children.end() ? std::make_shared<Renderable>("Dummy") : it->second;
}

std::shared_ptr<CBrush> Renderable::GetBrush(const char* key) const {
    auto it = m_brushes.find(key);
    return it == m_brushes.end() ? std::make_shared<CBrush>(ThemeColorFallback) : it->second;
}

void Renderable::ForEachChild(const ChildFunction& f) const {
    for (const auto& [name, child] : m_children) f(name, child);
}

void Renderable::ForEachColor(const ColorFunction& f) {
    for (auto& [key, colour] : m_colors) f(key, colour);
}

void Renderable::MakeBrush(const char* key) {
    m_brushes[key] = std::make_shared<CBrush>(m_colors[key]);  // a missing key is added as #000000
}

sys::COLORREF Renderable::ColorOr0(const char* key) const {
    auto it = m_colors.find(key);
    return it == m_colors.end() ? 0 : it->second;
}

}  // namespace Theme
