// A theme: a named tree of 34 top-level elements of named colours, of a
// light (0) or dark (1) kind, with the resource id of its display name.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "common/themelib/model/renderable.h"

class CTolvexTheme {
public:
    // Every element exists afterwards but holds no colour: the owner applies
    // the theme's scheme mode and then loads it before drawing with it.
    CTolvexTheme(const char* name, int kind, sys::WORD stringId);
    virtual ~CTolvexTheme() = default;
    CTolvexTheme(const CTolvexTheme&) = delete;
    CTolvexTheme& operator=(const CTolvexTheme&) = delete;

    virtual int IsValid() const { return 1; }
    // For every top-level element: its defaults when not initialised, the
    // colours of `colors` (a theme's "Colors" object; null for defaults
    // only), its brushes. 1.
    virtual int Load(const Json::Value* colors);
    // Every top-level element into `colors`; 0 in every case.
    virtual int Save(Json::Value* colors);
    // The element of that JSON name; empty for a name the theme does not have.
    virtual Theme::RenderablePtr GetElement(const char* name) const;
    // The element at a path of JSON names ("FileListController/Group"): the
    // top-level element, then each child by name. An unknown top-level name
    // gives nothing, an unknown child the empty "Dummy" element (GetChild).
    Theme::RenderablePtr GetElementAt(const std::string& path) const;
    virtual int IsDark() const { return m_dark; }
    virtual void SetDark(int dark) { m_dark = dark; }
    // Makes this theme's colour scheme current (light for kind 0, dark for
    // kind 1); the first call of the run fills the scheme table.
    virtual void ApplySchemeMode();
    // Every element of the tree makes its brushes again, each before its children.
    virtual void CreateAllBrushes();
    virtual int GetKind() const { return m_kind; }
    virtual sys::WORD GetStringId() const { return m_stringId; }
    virtual std::string GetName() const { return m_name; }
    virtual int HasMenuImageMargin() const { return m_menuImageMargin; }
    virtual void ForEachElement(const Theme::ChildFunction& f) const;

    int IsDarkTheme() const { return IsDark(); }

private:
    int m_menuImageMargin = 1;
    int m_dark = 0;
    std::string m_name;
    int m_kind = 0;
    sys::WORD m_stringId = 0;
    std::unordered_map<std::string, Theme::RenderablePtr> m_elements;
};
