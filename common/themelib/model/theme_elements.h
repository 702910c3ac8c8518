// The element classes of a theme, as tables: for each class its name, its
// colour keys with the rules of their defaults (in the order they are set),
// its children, the keys it makes brushes for, and whether its SetDefaults
// ends with the base step (the classes that do not are never initialised,
// so every load of their parent gives them their defaults again).
#pragma once

#include <span>

#include "common/themelib/model/renderable.h"

namespace Theme {

// Where a default takes a colour from: a constant, a slot of the current
// colour scheme, or a key the same SetDefaults set before.
struct ColorSource {
    enum class Kind : unsigned char { Constant, Scheme, Key };
    Kind kind = Kind::Constant;
    sys::COLORREF color = 0;
    int slot = 0;
    const char* key = nullptr;
};

// One default: a source as it is, or put through a colour operation.
struct ColorDefault {
    enum class Op : unsigned char { Source, Darken, Lighten, Lightness, ScaleByMode, Interpolate, SystemColor };
    Op op = Op::Source;
    ColorSource a, b;
    double amount = 0;                      // ratio, lightness or blend factor
    int percentLight = 100, percentDark = 100;  // ScaleByMode: light (mode 0) and dark (mode 2) percentages
    int sysIndex = 0;
};

struct KeyDefault {
    const char* key;
    ColorDefault rule;
};

struct ElementClass;
struct ChildClass {
    const char* name;
    const ElementClass* cls;
};

struct ElementClass {
    const char* name;  // "Theme::Button::Push"
    bool baseStep;
    std::span<const KeyDefault> keys;
    std::span<const ChildClass> children;
    std::span<const char* const> brushes;
};

struct TopLevelElement {
    const char* name;  // the JSON name ("ControlBar", "MessageBox"...)
    const ElementClass* cls;
};
// The 34 top-level elements of every theme, in the order the theme makes them.
std::span<const TopLevelElement> TopLevelElements();

// The colour a default gives now (the scheme mode current, the keys the
// element holds).
sys::COLORREF EvaluateDefault(const ColorDefault& rule, const Renderable& element);

// An element of a table class.
class TableElement : public Renderable {
public:
    TableElement(std::string name, const ElementClass& cls) : Renderable(std::move(name)), m_class(&cls) {}
    void SetDefaults() override;
    void CreateBrushes() override;
    const ElementClass& GetClass() const { return *m_class; }

private:
    const ElementClass* m_class;
};

}  // namespace Theme
