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

namespace {

int IntParam(const std::map<std::string, std::string>& params, const char* name, int fallback) {
    auto it = params.find(name);
    if (it == params.end()) return fallback;
    char* end = nullptr;
    const long v = std::strtol(it->second.c_str(), &end, 10);
    return end == it->second.c_str() ? fallback : static_cast<int>(std::clamp<long>(v, -100000, 100000));
}

template <class F>
bool ForEachPixel(const CDIBPtr& image, F&& f) {
    if (!image) return false;
    const int bpp = image->GetBitCount();
    if (bpp != 24 && bpp != 32) return false;
    const int step = bpp / 8;
    for (int r = 0; r < image->GetHeight(); ++r) {
        std::uint8_t* row = image->GetScanLine(r);
        for (int x = 0; x < image->GetWidth(); ++x) f(row + x * step);
    }
    return true;
}

std::uint8_t Clamp8(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

std::array<float, 100> CAdjustmentLayerPosterizeSettings::Table(int levels) {
    std::array<float, 100> t{};
    const float x = 1.0f / static_cast<float>(levels - 1);
    const float limit = x * x * 100.0f;
    int b = 0;
    for (int k = 1; k <= 98; ++k) {
        if (static_cast<float>(k) * x > static_cast<float>(b + 1) * limit) ++b;
        t[static_cast<std::size_t>(k)] = static_cast<float>(b) * x;
    }
    t[99] = 1.0f;
    return t;
}

bool CAdjustmentLayerPosterizeSettings::Apply(const CDIBPtr& image) const {
    // Fewer than two levels define no table: the pixels are left alone.
    const int levels = IntParam(Params, "Levels", 4);
    if (levels < 2) return false;
    const auto table = Table(levels);
    std::uint8_t lut[256];
    for (int i = 0; i < 256; ++i) {
        // A discrete transfer: the input range split into 100 equal steps.
        const int k = std::min(99, i * 100 / 255);
        lut[i] = Clamp8(table[static_cast<std::size_t>(k)] * 255.0);
    }
    return ForEachColour(image, [&](std::uint8_t v) { return lut[v]; });
}
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerPosterizeSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerPosterizeSettings>(*this);
}

bool CAdjustmentLayerAddSolidColorSettings::Apply(const CDIBPtr& image) const {
    const int colour[3] = {std::clamp(IntParam(Params, "Blue", 0), 0, 255),
                           std::clamp(IntParam(Params, "Green", 200), 0, 255),
                           std::clamp(IntParam(Params, "Red", 200), 0, 255)};
    const double density = std::clamp(IntParam(Params, "Density", 30), 0, 100) / 100.0;
    return ForEachPixel(image, [&](std::uint8_t* p) {
        for (int c = 0; c < 3; ++c) p[c] = Clamp8(p[c] + (colour[c] - p[c]) * density);
    });
}
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerAddSolidColorSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerAddSolidColorSettings>(*this);
}

bool CAdjustmentLayerBlackAndWhiteSettings::Apply(const CDIBPtr& image) const {
    const double r = IntParam(Params, "Red", 30) / 100.0, g = IntParam(Params, "Green", 59) / 100.0,
                 b = IntParam(Params, "Blue", 11) / 100.0;
    const double brightness = IntParam(Params, "Brightness", 0) / 100.0 * 255.0;
    return ForEachPixel(image, [&](std::uint8_t* p) {
        const std::uint8_t v = Clamp8(p[2] * r + p[1] * g + p[0] * b + brightness);
        p[0] = p[1] = p[2] = v;
    });
}
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerBlackAndWhiteSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerBlackAndWhiteSettings>(*this);
}

bool CAdjustmentLayerThresholdSettings::Apply(const CDIBPtr& image) const {
    const double threshold = std::clamp(IntParam(Params, "Threshold", 50), 0, 100) / 100.0 * 255.0;
    return ForEachPixel(image, [&](std::uint8_t* p) {
        const double luma = 0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0];
        p[0] = p[1] = p[2] = luma >= threshold ? 255 : 0;
    });
}
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerThresholdSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerThresholdSettings>(*this);
}

CAdjustmentLayerFactory::CAdjustmentLayerFactory() {
    for (const auto& e : kAdjustmentLayerTypes) {
        Maker make;
        if (e.id == 6) make = [] { return std::make_shared<CAdjustmentLayerInvertSettings>(); };
        else if (e.id == 1) make = [] { return std::make_shared<CAdjustmentLayerExposureSettings>(); };
        else if (e.id == 4) make = [] { return std::make_shared<CAdjustmentLayerPosterizeSettings>(); };
        else if (e.id == 8) make = [] { return std::make_shared<CAdjustmentLayerAddSolidColorSettings>(); };
        else if (e.id == 9) make = [] { return std::make_shared<CAdjustmentLayerBlackAndWhiteSettings>(); };
        else if (e.id == 10) make = [] { return std::make_shared<CAdjustmentLayerThresholdSettings>(); };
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
