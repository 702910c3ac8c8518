// The tree a theme is made of: elements (Theme::Renderable) that hold named
// colours, named child elements and named solid brushes, and fill
// themselves from theme data (JSON) and write themselves back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/system/wintypes.h"

namespace Json {
class Value;
}

// A solid brush of one colour, made from an element's colour when its
// brushes are made; it keeps that colour until the element makes it again.
class CBrush {
public:
    explicit CBrush(sys::COLORREF colour) : m_colour(colour) {}
    sys::COLORREF GetColor() const { return m_colour; }

private:
    sys::COLORREF m_colour;
};

// The answer for a colour an element does not hold: all 32 bits set, "no
// colour".
extern const sys::COLORREF ThemeColorFallback;

namespace Theme {

// "#RRGGBB" of a COLORREF (eight digits when its top byte is not 0).
std::string ColorToText(sys::COLORREF c);
// The colour a text gives: "#" and up to six hexadecimal digits (fewer are
// the low-order ones, the rest of the text is ignored); anything else #000000.
sys::COLORREF ColorFromText(const std::string& text);

class Renderable;
using RenderablePtr = std::shared_ptr<Renderable>;
using ChildFunction = std::function<void(const std::string& name, const RenderablePtr& child)>;
using ColorFunction = std::function<void(const std::string& key, sys::COLORREF& colour)>;

class Renderable {
public:
    explicit Renderable(std::string name) : m_name(std::move(name)) {}
    virtual ~Renderable() = default;
    Renderable(const Renderable&) = delete;
    Renderable& operator=(const Renderable&) = delete;

    // The base step of every element's defaults: the children make their
    // brushes, then the element counts as initialised.
    virtual void SetDefaults();
    virtual int IsInitialized() const { return m_initialized; }
    virtual void CreateBrushes() {}
    // Reads the element's colours from its object inside `parent` (keys it
    // does not hold are ignored) and loads its children; 1.
    virtual int Load(const Json::Value* parent);
    // Writes the element as an object into `parent`; 0 for a null parent.
    virtual int Save(Json::Value* parent);
    virtual void SetColor(const char* key, sys::COLORREF colour);
    // The colour of `key`, or ThemeColorFallback.
    virtual const sys::COLORREF& GetColor(const char* key) const;
    // alpha << 24 | R << 16 | G << 8 | B; 0xFF000000 for a missing key.
    virtual std::uint32_t GetColorArgb(const char* key, sys::BYTE alpha) const;
    // The child, or a new empty element named "Dummy".
    virtual RenderablePtr GetChild(const char* name) const;
    // The brush of `key`, or a new brush of ThemeColorFallback.
    virtual std::shared_ptr<CBrush> GetBrush(const char* key) const;
    virtual void ForEachChild(const ChildFunction& f) const;
    virtual void ForEachColor(const ColorFunction& f);

    const std::string& GetName() const { return m_name; }
    bool HasColor(const char* key) const { return m_colors.count(key) != 0; }
    size_t ColorCount() const { return m_colors.size(); }
    size_t ChildCount() const { return m_children.size(); }

protected:
    // A solid brush of the key's colour, stored under the key (a key the
    // element does not hold is added as #000000 first).
    void MakeBrush(const char* key);
    void SetChild(const std::string& name, RenderablePtr child) { m_children[name] = std::move(child); }
    sys::COLORREF ColorOr0(const char* key) const;

    std::string m_name;
    int m_initialized = 0;
    std::unordered_map<std::string, sys::COLORREF> m_colors;
    std::unordered_map<std::string, RenderablePtr> m_children;
    std::unordered_map<std::string, std::shared_ptr<CBrush>> m_brushes;
};

}  // namespace Theme
