#include "common/pimage/layers/adjustment_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/constants/adjustment_layer_types.h"

qel::CXMLNode* CAdjustmentLayerSettings::WriteXml(qel::CXMLNode* parent) const {
    auto e = std::make_unique<qel::CXMLNode>(m_typeName);
    e->AppendAttribute("version", std::to_string(m_major));
    for (const auto& [key, value] : Params) {
        auto* c = e->AppendChild(std::make_unique<qel::CXMLNode>(key));
        c->SetText(std::string_view(value));
    }
    return parent ? parent->AppendChild(std::move(e)) : e.release();
}

bool CAdjustmentLayerSettings::ReadXml(const qel::CXMLNode* element) {
    if (!element || !element->HasName() || element->GetName() != m_typeName) return false;
    if (const auto* v = element->FindAttribute("version")) {
        char* end = nullptr;
        const long major = std::strtol(v->GetValue().c_str(), &end, 10);
        if (end == v->GetValue().c_str() || major > m_major || major < 0) return false;
    }
    Params.clear();
    for (std::size_t i = 0; i < element->ChildCount(); ++i) {
        const qel::CXMLNode* c = element->ChildAt(i);
        if (c->HasName()) Params[c->GetName()] = c->HasText() ? c->GetText() : std::string();
    }
    return true;
}

bool CAdjustmentLayerSettings::Apply(const CDIBPtr&) const { return false; }

std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerSettings>(*this);
}

namespace {
template <class F>
bool ForEachColour(const CDIBPtr& image, F&& f) {
    if (!image) return false;
    const int bpp = image->GetBitCount();
    if (bpp != 24 && bpp != 32) return false;
    const int step = bpp / 8;
    for (int r = 0; r < image->GetHeight(); ++r) {
        std::uint8_t* row = image->GetScanLine(r);
        for (int x = 0; x < image->GetWidth(); ++x)
            for (int c = 0; c < 3; ++c) row[x * step + c] = f(row[x * step + c]);
    }
    return true;
}
}  // namespace

bool CAdjustmentLayerInvertSettings::Apply(const CDIBPtr& image) const {
    return ForEachColour(image, [](std::uint8_t v) { return static_cast<std::uint8_t>(255 - v); });
}
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerInvertSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerInvertSettings>(*this);
}

bool CAdjustmentLayerExposureSettings::Apply(const CDIBPtr& image) const {
    auto it = Params.find("Exposure");
    const double stops = it == Params.end() ? 0.0 : std::strtod(it->second.c_str(), nullptr);
    const double gain = std::pow(2.0, std::clamp(stops, -10.0, 10.0));
    std::uint8_t lut[256];
    for (int i = 0; i < 256; ++i) lut[i] = static_cast<std::uint8_t>(std::min(255.0, std::floor(i * gain + 0.5)));
    return ForEachColour(image, [&](std::uint8_t v) { return lut[v]; });
}
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerExposureSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerExposureSettings>(*this);
}

CAdjustmentLayerFactory::CAdjustmentLayerFactory() {
    for (const auto& e : kAdjustmentLayerTypes) {
        Maker make;
        if (e.id == 6) make = [] { return std::make_shared<CAdjustmentLayerInvertSettings>(); };
        else if (e.id == 1) make = [] { return std::make_shared<CAdjustmentLayerExposureSettings>(); };
        else {
            const std::int32_t id = e.id;
            const std::string name(e.name);
            make = [id, name] { return std::make_shared<CAdjustmentLayerSettings>(id, name); };
        }
        m_byName.emplace(std::string(e.name), make);
        m_byId.emplace(e.id, make);
    }
}

std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerFactory::Create(std::int32_t typeId) const {
    auto it = m_byId.find(typeId);
    return it == m_byId.end() ? nullptr : it->second();
}
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerFactory::Create(const std::string& typeName) const {
    auto it = m_byName.find(typeName);
    return it == m_byName.end() ? nullptr : it->second();
}
