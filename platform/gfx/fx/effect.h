// Effects: image nodes with inputs and properties addressed by index.
//
// A built-in effect describes its properties with PropertyDesc entries (type,
// size, default, optional check) and stores their bytes itself. An effect
// registered from an XML description (custom effect) reaches its properties
// only through the binding table given at registration; see custom.h.
#pragma once

#include "platform/gfx/core/image.h"
#include "platform/system/guid.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gfx {

using sys::GUID;

struct Vector2F {
    float x = 0, y = 0;
};
struct Vector3F {
    float x = 0, y = 0, z = 0;
};
struct Vector4F {
    float x = 0, y = 0, z = 0, w = 0;
};
// Row-vector 5x4 colour matrix (rows: R, G, B, A weights, then the offsets).
struct Matrix5x4F {
    float m[5][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}};
};

constexpr uint32_t PropertySize(PropertyType t) {
    switch (t) {
        case PropertyType::Bool:
        case PropertyType::UInt32:
        case PropertyType::Int32:
        case PropertyType::Float:
        case PropertyType::Enum: return 4;
        case PropertyType::Vector2: return 8;
        case PropertyType::Vector3: return 12;
        case PropertyType::Vector4: return 16;
        case PropertyType::Clsid: return 16;
        case PropertyType::Matrix3x2: return 24;
        case PropertyType::Matrix4x3: return 48;
        case PropertyType::Matrix4x4: return 64;
        case PropertyType::Matrix5x4: return 80;
        default: return 0;  // variable size (blob, array of floats)
    }
}

struct PropertyDesc {
    std::string name;
    PropertyType type = PropertyType::Float;
    std::vector<uint8_t> initial;
    // Optional validity check of a new value (bytes already of the right
    // size); false gives E_INVALIDARG and keeps the stored value.
    std::function<bool(const uint8_t*, uint32_t)> check;
};

class Effect;
using EffectPtr = std::shared_ptr<Effect>;

class Effect : public Image, public std::enable_shared_from_this<Effect> {
public:
    explicit Effect(uint32_t inputCount = 1) : inputs_(inputCount) {}

    // ---- inputs ----
    uint32_t GetInputCount() const { return uint32_t(inputs_.size()); }
    // Effects with a variable input count answer S_OK; fixed ones E_INVALIDARG
    // for a different count.
    virtual HRESULT SetInputCount(uint32_t count);
    void SetInput(uint32_t index, ImagePtr image, bool invalidate = true);
    void SetInputEffect(uint32_t index, const EffectPtr& effect, bool invalidate = true) {
        SetInput(index, effect, invalidate);
    }
    ImagePtr GetInput(uint32_t index) const { return index < inputs_.size() ? inputs_[index] : nullptr; }
    ImagePtr GetOutput() { return shared_from_this(); }

    // ---- properties by index ----
    virtual uint32_t GetPropertyCount() const { return uint32_t(props_.size()); }
    virtual std::string GetPropertyName(uint32_t index) const;
    // Index of a property by name, or -1.
    int FindProperty(std::string_view name) const;
    // type Unknown skips the type check; the size must fit the property.
    virtual HRESULT SetValue(uint32_t index, PropertyType type, const void* data, uint32_t size);
    virtual HRESULT GetValue(uint32_t index, PropertyType type, void* data, uint32_t size) const;
    template <class T>
    HRESULT SetValue(uint32_t index, const T& v) {
        return SetValue(index, PropertyType::Unknown, &v, sizeof(T));
    }
    template <class T>
    T GetValue(uint32_t index) const {
        T v{};
        GetValue(index, PropertyType::Unknown, &v, sizeof(T));
        return v;
    }

    // The first failure met while rendering (a custom effect without a
    // usable graph); the device context reports it at EndDraw.
    virtual HRESULT RenderStatus() const { return S_OK; }

protected:
    // Built-in effects declare their properties once, in their constructor.
    void AddProperty(std::string name, PropertyType type, const void* initial, uint32_t size,
                     std::function<bool(const uint8_t*, uint32_t)> check = {});
    template <class T>
    void AddProperty(std::string name, PropertyType type, const T& initial,
                     std::function<bool(const uint8_t*, uint32_t)> check = {}) {
        AddProperty(std::move(name), type, &initial, sizeof(T), std::move(check));
    }
    template <class T>
    T Prop(uint32_t index) const {
        T v{};
        std::memcpy(&v, values_[index].data(), std::min(sizeof(T), values_[index].size()));
        return v;
    }
    const std::vector<uint8_t>& PropBytes(uint32_t index) const { return values_[index]; }
    // Bounds of input i (empty without an input).
    RectL InputBounds(uint32_t i) const {
        return i < inputs_.size() && inputs_[i] ? inputs_[i]->Bounds() : RectL{};
    }
    // Renders input i over r into t.
    void RenderInput(uint32_t i, const RectL& r, Tile& t) const {
        if (i < inputs_.size() && inputs_[i] && WritesWholeTile(inputs_[i].get())) t.ResetForOverwrite(r);
        else t.Reset(r);
        if (i < inputs_.size() && inputs_[i] && !r.Empty()) RenderImage(inputs_[i].get(), t);
    }

    std::vector<ImagePtr> inputs_;
    bool variableInputs_ = false;

private:
    std::vector<PropertyDesc> props_;
    std::vector<std::vector<uint8_t>> values_;
};

// Checks for property declarations.
std::function<bool(const uint8_t*, uint32_t)> EnumBelow(uint32_t count);
std::function<bool(const uint8_t*, uint32_t)> FloatIn(float lo, float hi);

}  // namespace gfx
