#include "platform/gfx/fx/effect.h"

#include <cmath>
#include <cstring>

namespace gfx {

HRESULT Effect::SetInputCount(uint32_t count) {
    if (!variableInputs_) return count == inputs_.size() ? S_OK : E_INVALIDARG;
    if (count == 0) return E_INVALIDARG;
    inputs_.resize(count);
    return S_OK;
}

namespace {

// True when `target` is `img` or feeds it through effect inputs.
bool Reaches(Image* img, const Image* target, int depth) {
    if (!img) return false;
    if (img == target) return true;
    if (depth > 10000) return true;  // too deep to be sound: treat as a cycle
    auto* e = dynamic_cast<Effect*>(img);
    if (!e) return false;
    for (uint32_t i = 0; i < e->GetInputCount(); ++i)
        if (Reaches(e->GetInput(i).get(), target, depth + 1)) return true;
    return false;
}

}  // namespace

void Effect::SetInput(uint32_t index, ImagePtr image, bool) {
    if (index >= inputs_.size()) return;
    // A graph with a cycle could never be drawn: such an input is refused.
    if (Reaches(image.get(), static_cast<Image*>(this), 0)) return;
    inputs_[index] = std::move(image);
}

std::string Effect::GetPropertyName(uint32_t index) const {
    return index < props_.size() ? props_[index].name : std::string();
}

int Effect::FindProperty(std::string_view name) const {
    for (uint32_t i = 0; i < GetPropertyCount(); ++i)
        if (GetPropertyName(i) == name) return int(i);
    return -1;
}

void Effect::AddProperty(std::string name, PropertyType type, const void* initial, uint32_t size,
                         std::function<bool(const uint8_t*, uint32_t)> check) {
    PropertyDesc d;
    d.name = std::move(name);
    d.type = type;
    d.initial.assign(static_cast<const uint8_t*>(initial), static_cast<const uint8_t*>(initial) + size);
    d.check = std::move(check);
    values_.push_back(d.initial);
    props_.push_back(std::move(d));
}

HRESULT Effect::SetValue(uint32_t index, PropertyType type, const void* data, uint32_t size) {
    if (index >= props_.size()) return D2DERR_INVALID_PROPERTY;
    const PropertyDesc& d = props_[index];
    if (type != PropertyType::Unknown && type != d.type &&
        !(d.type == PropertyType::Enum && type == PropertyType::UInt32))
        return E_INVALIDARG;
    const uint32_t want = PropertySize(d.type);
    if (want ? size != want : size == 0) return E_INVALIDARG;
    if (!data) return E_INVALIDARG;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (d.type == PropertyType::Float || d.type == PropertyType::Vector2 || d.type == PropertyType::Vector3 ||
        d.type == PropertyType::Vector4 || d.type == PropertyType::Matrix3x2 || d.type == PropertyType::Matrix5x4) {
        for (uint32_t o = 0; o + 4 <= size; o += 4) {
            float f;
            std::memcpy(&f, bytes + o, 4);
            if (!std::isfinite(f)) return E_INVALIDARG;
        }
    }
    if (d.check && !d.check(bytes, size)) return E_INVALIDARG;
    values_[index].assign(bytes, bytes + size);
    return S_OK;
}

HRESULT Effect::GetValue(uint32_t index, PropertyType type, void* data, uint32_t size) const {
    if (index >= props_.size()) return D2DERR_INVALID_PROPERTY;
    const PropertyDesc& d = props_[index];
    if (type != PropertyType::Unknown && type != d.type &&
        !(d.type == PropertyType::Enum && type == PropertyType::UInt32))
        return E_INVALIDARG;
    if (!data || size < values_[index].size()) return E_INVALIDARG;
    std::memcpy(data, values_[index].data(), values_[index].size());
    return S_OK;
}

std::function<bool(const uint8_t*, uint32_t)> EnumBelow(uint32_t count) {
    return [count](const uint8_t* b, uint32_t) {
        uint32_t v;
        std::memcpy(&v, b, 4);
        return v < count;
    };
}

std::function<bool(const uint8_t*, uint32_t)> FloatIn(float lo, float hi) {
    return [lo, hi](const uint8_t* b, uint32_t) {
        float v;
        std::memcpy(&v, b, 4);
        return v >= lo && v <= hi;
    };
}

}  // namespace gfx
