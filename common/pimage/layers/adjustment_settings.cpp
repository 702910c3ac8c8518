#include "common/pimage/layers/adjustment_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <iterator>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/color/advanced_color_processor.h"
#include "common/pimage/filters/sharpen/unsharp_mask.h"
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
double DoubleParam(const std::map<std::string, std::string>& params, const char* name, double fallback) {
    auto it = params.find(name);
    if (it == params.end()) return fallback;
    char* end = nullptr;
    const double v = std::strtod(it->second.c_str(), &end);
    return (end == it->second.c_str() || !std::isfinite(v)) ? fallback : v;
}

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
    // The settings element stores "Brightness" (50 = one stop) and "Contrast"
    // percent; an element carrying "Exposure" in stops is honoured too.
    double stops = DoubleParam(Params, "Exposure", 0.0);
    if (Params.count("Brightness")) stops = 2.0 * DoubleParam(Params, "Brightness", 0.0) * 0.01;
    const double contrast = std::clamp(DoubleParam(Params, "Contrast", 0.0), -100.0, 100.0) * 0.01;
    const double gain = std::pow(2.0, std::clamp(stops, -10.0, 10.0));
    std::uint8_t lut[256];
    for (int i = 0; i < 256; ++i) {
        // Contrast pivots around mid-grey after the exposure gain.
        const double v = std::min(255.0, i * gain);
        lut[i] = static_cast<std::uint8_t>(std::clamp(std::floor((v - 127.5) * (1.0 + contrast) + 127.5 + 0.5), 0.0, 255.0));
    }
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

namespace {

const char* const kCurveChannels[3] = {"Red", "Green", "Blue"};

void WriteFloatArray(qel::CXMLNode* parent, const char* name, const std::vector<float>& values) {
    auto* e = parent->AppendChild(std::make_unique<qel::CXMLNode>(name));
    e->AppendAttribute("Size", std::to_string(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] == 0.0f) continue;
        char text[64];
        std::snprintf(text, sizeof text, "%.12f", static_cast<double>(values[i]));
        auto* v = e->AppendChild(std::make_unique<qel::CXMLNode>("Value"));
        v->AppendAttribute("Index", std::to_string(i));
        v->SetText(std::string_view(text));
    }
}

// A float array: "Size" entries, each listed "Value" with an "Index" inside
// the size sets its entry, the rest are 0. False without a usable size or
// with one above |maxSize| (a few thousand entries are plenty for most
// tables; larger sizes are hostile); |out| is then left as it was.
bool ReadFloatArray(const qel::CXMLNode* e, std::vector<float>& out, long maxSize = 65536) {
    const auto* size = e ? e->FindAttribute("Size") : nullptr;
    if (!size) return false;
    char* end = nullptr;
    const long n = std::strtol(size->GetValue().c_str(), &end, 10);
    if (end == size->GetValue().c_str() || n < 0 || n > maxSize) return false;
    std::vector<float> values(static_cast<std::size_t>(n), 0.0f);
    for (std::size_t i = 0; i < e->ChildCount(); ++i) {
        const qel::CXMLNode* c = e->ChildAt(i);
        if (!c->HasName() || c->GetName() != "Value") continue;
        const auto* index = c->FindAttribute("Index");
        if (!index) continue;
        const long k = std::strtol(index->GetValue().c_str(), &end, 10);
        if (end == index->GetValue().c_str() || k < 0 || k >= n) continue;
        const double v = c->HasText() ? std::strtod(c->GetText().c_str(), nullptr) : 0.0;
        values[static_cast<std::size_t>(k)] = std::isfinite(v) ? static_cast<float>(v) : 0.0f;
    }
    out = std::move(values);
    return true;
}

// The 0..255 lookup table of a transfer table (linear between entries).
void TransferLut(const std::vector<float>& table, std::uint8_t lut[256]) {
    for (int i = 0; i < 256; ++i) {
        if (table.empty()) {
            lut[i] = static_cast<std::uint8_t>(i);
            continue;
        }
        const double pos = i / 255.0 * static_cast<double>(table.size() - 1);
        const std::size_t k = std::min(table.size() - 1, static_cast<std::size_t>(pos));
        const std::size_t k1 = std::min(table.size() - 1, k + 1);
        const double f = pos - static_cast<double>(k);
        const double v = table[k] + (table[k1] - table[k]) * f;
        lut[i] = Clamp8(std::clamp(v, 0.0, 1.0) * 255.0);
    }
}

}  // namespace

std::vector<float> CAdjustmentLayerCurvesSettings::IdentityTable() {
    std::vector<float> t(256);
    for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<float>(i) * 0.003921569f;
    t[255] = 1.0f;
    return t;
}

const char* const CAdjustmentLayerCurvesSettings::kNodeListNames[4] = {"RGBNodeValues", "RedNodeValues",
                                                                       "GreenNodeValues", "BlueNodeValues"};

CAdjustmentLayerCurvesSettings::CAdjustmentLayerCurvesSettings() : CAdjustmentLayerSettings(5, "AdjustmentLayerCurves") {
    for (auto& t : Tables) t = IdentityTable();
    for (auto& n : Nodes) n = {{0.0, 1.0}, {1.0, 0.0}};
}

namespace {

bool IsCurvesOwnChild(const std::string& key) {
    if (key == "Red" || key == "Green" || key == "Blue") return true;
    for (const char* n : CAdjustmentLayerCurvesSettings::kNodeListNames)
        if (key == n) return true;
    return false;
}

// Every child named name is one point: attribute "Index", children "X" and
// "Y"; the points in ascending Index order. Empty when none is there or one
// is malformed.
std::vector<CAdjustmentLayerCurvesSettings::Node> ReadPointList(const qel::CXMLNode* e, const char* name) {
    std::vector<std::pair<long, CAdjustmentLayerCurvesSettings::Node>> points;
    for (std::size_t i = 0; i < e->ChildCount(); ++i) {
        const qel::CXMLNode* c = e->ChildAt(i);
        if (!c->HasName() || c->GetName() != name) continue;
        const auto* index = c->FindAttribute("Index");
        const qel::CXMLNode* x = c->FindChild("X");
        const qel::CXMLNode* y = c->FindChild("Y");
        if (!index || !x || !y || !x->HasText() || !y->HasText()) return {};
        char* end = nullptr;
        const long k = std::strtol(index->GetValue().c_str(), &end, 10);
        if (end == index->GetValue().c_str()) return {};
        const double xv = std::strtod(x->GetText().c_str(), nullptr), yv = std::strtod(y->GetText().c_str(), nullptr);
        if (!std::isfinite(xv) || !std::isfinite(yv)) return {};
        points.push_back({k, {xv, yv}});
    }
    std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CAdjustmentLayerCurvesSettings::Node> out;
    for (const auto& p : points) out.push_back(p.second);
    return out;
}

void WritePointList(qel::CXMLNode* parent, const char* name, const std::vector<CAdjustmentLayerCurvesSettings::Node>& nodes) {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        auto* e = parent->AppendChild(std::make_unique<qel::CXMLNode>(name));
        e->AppendAttribute("Index", std::to_string(i));
        char text[64];
        std::snprintf(text, sizeof text, "%.12f", nodes[i].x);
        e->AppendChild(std::make_unique<qel::CXMLNode>("X"))->SetText(std::string_view(text));
        std::snprintf(text, sizeof text, "%.12f", nodes[i].y);
        e->AppendChild(std::make_unique<qel::CXMLNode>("Y"))->SetText(std::string_view(text));
    }
}

}  // namespace

qel::CXMLNode* CAdjustmentLayerCurvesSettings::WriteXml(qel::CXMLNode* parent) const {
    auto e = std::make_unique<qel::CXMLNode>(m_typeName);
    e->AppendAttribute("version", std::to_string(m_major));
    for (int c = 0; c < 3; ++c) WriteFloatArray(e.get(), kCurveChannels[c], Tables[static_cast<std::size_t>(c)]);
    for (std::size_t n = 0; n < Nodes.size(); ++n) WritePointList(e.get(), kNodeListNames[n], Nodes[n]);
    for (const auto& [key, value] : Params) {
        if (IsCurvesOwnChild(key)) continue;
        auto* c = e->AppendChild(std::make_unique<qel::CXMLNode>(key));
        c->SetText(std::string_view(value));
    }
    return parent ? parent->AppendChild(std::move(e)) : e.release();
}

bool CAdjustmentLayerCurvesSettings::ReadXml(const qel::CXMLNode* element) {
    if (!CAdjustmentLayerSettings::ReadXml(element)) return false;
    for (auto it = Params.begin(); it != Params.end();) it = IsCurvesOwnChild(it->first) ? Params.erase(it) : std::next(it);
    // Tables are read in order; the first missing or malformed one stops the
    // read and leaves it and the later tables as they were.
    for (int c = 0; c < 3; ++c) {
        std::vector<float> t;
        if (!ReadFloatArray(element->FindChild(kCurveChannels[c]), t)) return false;
        Tables[static_cast<std::size_t>(c)] = std::move(t);
    }
    for (std::size_t n = 0; n < Nodes.size(); ++n) Nodes[n] = ReadPointList(element, kNodeListNames[n]);
    return true;
}

bool CAdjustmentLayerCurvesSettings::Apply(const CDIBPtr& image) const {
    std::uint8_t lut[3][256];
    // Pixels are stored blue, green, red.
    for (int c = 0; c < 3; ++c) TransferLut(Tables[static_cast<std::size_t>(2 - c)], lut[c]);
    return ForEachPixel(image, [&](std::uint8_t* p) {
        for (int c = 0; c < 3; ++c) p[c] = lut[c][p[c]];
    });
}
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerCurvesSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerCurvesSettings>(*this);
}

bool CAdjustmentLayerSaturationSettings::Apply(const CDIBPtr& image) const {
    const double s = IntParam(Params, "Saturation", 50) * 0.01;
    const double lr = 0.213, lg = 0.715, lb = 0.072;
    const double m[3][3] = {{lr + (1 - lr) * s, lg - lg * s, lb - lb * s},
                            {lr - lr * s, lg + (1 - lg) * s, lb - lb * s},
                            {lr - lr * s, lg - lg * s, lb + (1 - lb) * s}};
    return ForEachPixel(image, [&](std::uint8_t* p) {
        const double r = p[2], g = p[1], b = p[0];
        p[2] = Clamp8(m[0][0] * r + m[0][1] * g + m[0][2] * b);
        p[1] = Clamp8(m[1][0] * r + m[1][1] * g + m[1][2] * b);
        p[0] = Clamp8(m[2][0] * r + m[2][1] * g + m[2][2] * b);
    });
}
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerSaturationSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerSaturationSettings>(*this);
}

bool CAdjustmentLayerRGBSettings::Apply(const CDIBPtr& image) const {
    const double shift[3] = {std::clamp(IntParam(Params, "Blue", 0), -100, 100) * 2.55,
                             std::clamp(IntParam(Params, "Green", 0), -100, 100) * 2.55,
                             std::clamp(IntParam(Params, "Red", 0), -100, 100) * 2.55};
    return ForEachPixel(image, [&](std::uint8_t* p) {
        for (int c = 0; c < 3; ++c) p[c] = Clamp8(p[c] + shift[c]);
    });
}
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerRGBSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerRGBSettings>(*this);
}

double CAdjustmentLayerLevelsSettings::Stage(double v, double black, double white, double gamma) {
    // A white point at or below the black point is a hard step at the black
    // point; a gamma that is not positive leaves the midtones alone.
    double t;
    if (white <= black) t = v > black ? 1.0 : 0.0;
    else t = std::clamp((v - black) / (white - black), 0.0, 1.0);
    if (gamma > 0.0 && gamma != 1.0) t = std::pow(t, 1.0 / gamma);
    return t;
}

bool CAdjustmentLayerLevelsSettings::Apply(const CDIBPtr& image) const {
    auto level = [&](const char* what, const char* channel, double fallback) {
        const std::string key = std::string(what) + channel;
        if (std::string(what) == "Gamma") return DoubleParam(Params, key.c_str(), fallback);
        return static_cast<double>(std::clamp(IntParam(Params, key.c_str(), static_cast<int>(fallback)), 0, 255));
    };
    const double bAll = level("BlackPoint", "RGB", 0), wAll = level("WhitePoint", "RGB", 255),
                 gAll = level("Gamma", "RGB", 1.0);
    const char* const channels[3] = {"Blue", "Green", "Red"};  // pixel order
    std::uint8_t lut[3][256];
    for (int c = 0; c < 3; ++c) {
        const double b = level("BlackPoint", channels[c], 0), w = level("WhitePoint", channels[c], 255),
                     g = level("Gamma", channels[c], 1.0);
        for (int i = 0; i < 256; ++i) lut[c][i] = Clamp8(Stage(Stage(i, bAll, wAll, gAll) * 255.0, b, w, g) * 255.0);
    }
    return ForEachPixel(image, [&](std::uint8_t* p) {
        for (int c = 0; c < 3; ++c) p[c] = lut[c][p[c]];
    });
}
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerLevelsSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerLevelsSettings>(*this);
}

bool CAdjustmentLayerGradientMapSettings::Apply(const CDIBPtr& image) const {
    const double start[3] = {double(std::clamp(IntParam(Params, "Blue", 255), 0, 255)),
                             double(std::clamp(IntParam(Params, "Green", 0), 0, 255)),
                             double(std::clamp(IntParam(Params, "Red", 0), 0, 255))};
    const double end[3] = {double(std::clamp(IntParam(Params, "BlueEnd", 0), 0, 255)),
                           double(std::clamp(IntParam(Params, "GreenEnd", 124), 0, 255)),
                           double(std::clamp(IntParam(Params, "RedEnd", 255), 0, 255))};
    return ForEachPixel(image, [&](std::uint8_t* p) {
        const double t = (0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0]) / 255.0;
        for (int c = 0; c < 3; ++c) p[c] = Clamp8(start[c] + (end[c] - start[c]) * t);
    });
}
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerGradientMapSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerGradientMapSettings>(*this);
}

namespace {

double HueToChannel(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

}  // namespace

namespace {

// The HSL adjustment of one pixel (blue, green, red): the hue turns by
// hueTurn of a full turn, the HSL saturation s is scaled by satScale and then
// raised by vibrance x s x (1 - s), and each channel moves toward white
// (light > 0) or black (light < 0) by that fraction.
void AdjustHsl(std::uint8_t* px, double hueTurn, double satScale, double light, double vibrance) {
    const double r = px[2] / 255.0, g = px[1] / 255.0, b = px[0] / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double l = (mx + mn) / 2;
    double h = 0, s = 0;
    if (mx > mn) {
        const double d = mx - mn;
        s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
        if (mx == r) h = (g - b) / d + (g < b ? 6 : 0);
        else if (mx == g) h = (b - r) / d + 2;
        else h = (r - g) / d + 4;
        h /= 6;
    }
    h = std::fmod(h + hueTurn + 1.0, 1.0);
    s = std::clamp(s * satScale, 0.0, 1.0);
    s = std::clamp(s + vibrance * s * (1 - s), 0.0, 1.0);
    double out[3];  // r, g, b
    if (s <= 0) {
        out[0] = out[1] = out[2] = l;
    } else {
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        const double p = 2 * l - q;
        out[0] = HueToChannel(p, q, h + 1.0 / 3);
        out[1] = HueToChannel(p, q, h);
        out[2] = HueToChannel(p, q, h - 1.0 / 3);
    }
    for (double& c : out) c = light >= 0 ? c + (1 - c) * light : c * (1 + light);
    px[2] = Clamp8(out[0] * 255.0);
    px[1] = Clamp8(out[1] * 255.0);
    px[0] = Clamp8(out[2] * 255.0);
}

}  // namespace

bool CAdjustmentLayerHSLSettings::Apply(const CDIBPtr& image) const {
    const double hueTurn = std::clamp(IntParam(Params, "Hue", 0), -100, 100) * 0.01 * 0.5;  // of a full turn
    const double satScale = 1.0 + std::clamp(IntParam(Params, "Saturation", 0), -100, 100) * 0.01;
    const double light = std::clamp(IntParam(Params, "Lightness", 0), -100, 100) * 0.01;
    return ForEachPixel(image, [&](std::uint8_t* px) { AdjustHsl(px, hueTurn, satScale, light, 0.0); });
}
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerHSLSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerHSLSettings>(*this);
}

namespace {

// Copies the colour channels of a filter result back into image; the alpha
// of image is kept. False when the result is missing or of another size.
bool CopyColoursBack(const CDIBPtr& result, const CDIBPtr& image) {
    if (!result || result->GetWidth() != image->GetWidth() || result->GetHeight() != image->GetHeight()) return false;
    const int rb = result->GetBitCount(), ib = image->GetBitCount();
    if ((rb != 24 && rb != 32) || (ib != 24 && ib != 32)) return false;
    const int rs = rb / 8, is = ib / 8;
    for (int y = 0; y < image->GetHeight(); ++y) {
        const std::uint8_t* src = result->GetScanLine(y);
        std::uint8_t* dst = image->GetScanLine(y);
        for (int x = 0; x < image->GetWidth(); ++x)
            for (int c = 0; c < 3; ++c) dst[x * is + c] = src[x * rs + c];
    }
    return true;
}

// The Gaussian blur of the colour channels of image. The blur takes 32-bit
// images through the graphics route, so they are blurred as a 24-bit copy
// on the processor.
CDIBPtr GaussianColours(const CDIBPtr& image, float radius) {
    CGaussianBlurParams params;
    params.Radius = radius;
    CDIBPtr source = image;
    if (image->GetBitCount() == 32) {
        auto factory = GetDIBFactory();
        source = factory ? factory->GetDIB(image->GetWidth(), image->GetHeight(), 24) : CDIBPtr();
        if (!source) return {};
        for (int y = 0; y < image->GetHeight(); ++y) {
            const std::uint8_t* src = image->GetScanLine(y);
            std::uint8_t* dst = source->GetScanLine(y);
            for (int x = 0; x < image->GetWidth(); ++x)
                for (int c = 0; c < 3; ++c) dst[x * 3 + c] = src[x * 4 + c];
        }
    }
    CGaussianBlur blur;
    return blur.Apply(source, params);
}

bool IsColourImage(const CDIBPtr& image) {
    return image && (image->GetBitCount() == 24 || image->GetBitCount() == 32);
}

// The blurred colour channels of image (Gaussian blur of the given radius),
// as floats 0..1, three per pixel, rows as stored. Empty on failure.
std::vector<float> BlurredColours(const CDIBPtr& image, double radius) {
    CDIBPtr result = GaussianColours(image, static_cast<float>(std::max(0.0, radius)));
    if (!result || result->GetWidth() != image->GetWidth() || result->GetHeight() != image->GetHeight()) return {};
    const int rb = result->GetBitCount();
    if (rb != 24 && rb != 32) return {};
    std::vector<float> out(static_cast<std::size_t>(image->GetWidth()) * image->GetHeight() * 3);
    std::size_t k = 0;
    for (int y = 0; y < image->GetHeight(); ++y) {
        const std::uint8_t* row = result->GetScanLine(y);
        for (int x = 0; x < image->GetWidth(); ++x)
            for (int c = 0; c < 3; ++c) out[k++] = row[x * (rb / 8) + c] / 255.0f;
    }
    return out;
}

// A Gaussian blur of standard deviation sigma along the direction angle
// (degrees): taps every pixel step along the line, nearest pixel, taps
// outside the image dropped and the rest renormalised.
bool DirectionalBlur(const CDIBPtr& image, double sigma, double angle) {
    if (!IsColourImage(image)) return false;
    if (sigma <= 0) return true;
    const int w = image->GetWidth(), h = image->GetHeight(), step = image->GetBitCount() / 8;
    const double rad = angle * 3.14159265358979323846 / 180.0;
    // Rows are stored bottom-up, so an angle up the picture is a step to a
    // higher stored row.
    const double dx = std::cos(rad), dy = std::sin(rad);
    const int reach = static_cast<int>(std::ceil(3 * sigma));
    std::vector<double> weights(static_cast<std::size_t>(2 * reach + 1));
    for (int t = -reach; t <= reach; ++t) weights[static_cast<std::size_t>(t + reach)] = std::exp(-0.5 * t * t / (sigma * sigma));
    std::vector<std::uint8_t> copy(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                copy[(static_cast<std::size_t>(y) * w + x) * 3 + c] = image->GetScanLine(y)[x * step + c];
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = image->GetScanLine(y);
        for (int x = 0; x < w; ++x) {
            double sum[3] = {0, 0, 0}, total = 0;
            for (int t = -reach; t <= reach; ++t) {
                const long sx = std::lround(x + t * dx), sy = std::lround(y + t * dy);
                if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                const double wt = weights[static_cast<std::size_t>(t + reach)];
                const std::uint8_t* p = &copy[(static_cast<std::size_t>(sy) * w + static_cast<std::size_t>(sx)) * 3];
                for (int c = 0; c < 3; ++c) sum[c] += wt * p[c];
                total += wt;
            }
            for (int c = 0; c < 3; ++c) row[x * step + c] = Clamp8(sum[c] / total);
        }
    }
    return true;
}

double Smoothstep(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// The W3C compositing soft-light of backdrop cb and source cs (0..1).
double SoftLight(double cb, double cs) {
    if (cs <= 0.5) return cb - (1 - 2 * cs) * cb * (1 - cb);
    const double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
    return cb + (2 * cs - 1) * (d - cb);
}

// The red, green, blue of a fully saturated colour of hue h (turns).
std::array<double, 3> HueColour(double h) {
    h = h - std::floor(h);
    return {HueToChannel(0, 1, h + 1.0 / 3), HueToChannel(0, 1, h), HueToChannel(0, 1, h - 1.0 / 3)};
}

}  // namespace

bool CAdjustmentLayerBlurSettings::Apply(const CDIBPtr& image) const {
    if (!IsColourImage(image)) return false;
    const int type = IntParam(Params, "blurType", 0);
    const double radius = DoubleParam(Params, "Radius", 20.0);
    if (type == 1) return DirectionalBlur(image, std::min(radius, 1000.0), DoubleParam(Params, "Angle", 0.0));
    if (type != 0) return false;
    if (radius <= 0) return true;
    return CopyColoursBack(GaussianColours(image, static_cast<float>(std::min(radius, 1000.0))), image);
}
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerBlurSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerBlurSettings>(*this);
}

bool CAdjustmentLayerSharpenSettings::Apply(const CDIBPtr& image) const {
    if (!IsColourImage(image)) return false;
    const int strength = IntParam(Params, "Strength", 70);
    const double radius = DoubleParam(Params, "Radius", 3.0);
    if (strength <= 0 || radius <= 0) return true;  // nothing to sharpen
    CUnsharpMaskParams params;
    params.Amount = std::min(strength, 1000);
    params.Radius = static_cast<float>(std::min(radius, 1000.0));
    // Threshold is a percentage of full scale; the mask takes 8-bit units.
    params.Threshold = static_cast<int>(std::lround(std::clamp(IntParam(Params, "Threshold", 1), 0, 100) * 2.55));
    params.Detail = std::clamp(IntParam(Params, "Detail", 50), 0, 100);
    CUnsharpMask sharpen;
    return CopyColoursBack(sharpen.Apply(image, params), image);
}
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerSharpenSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerSharpenSettings>(*this);
}

bool CAdjustmentLayerClaritySettings::Apply(const CDIBPtr& image) const {
    if (!IsColourImage(image)) return false;
    const double clarity = DoubleParam(Params, "Clarity", 0) * 0.01, orton = DoubleParam(Params, "Orton", 0) * 0.01,
                 soft = DoubleParam(Params, "SoftLight", 0) * 0.01,
                 width = std::clamp(DoubleParam(Params, "TonalWidth", 50) * 0.01, 0.0, 1.0);
    if (clarity == 0 && orton == 0 && soft == 0) return true;
    std::vector<float> blurred;
    if (clarity != 0 || orton != 0) {
        blurred = BlurredColours(image, std::min(DoubleParam(Params, "Radius", 30), 1000.0));
        if (blurred.empty()) return false;
    }
    std::size_t k = 0;
    return ForEachPixel(image, [&](std::uint8_t* p) {
        // Midtone weight: 1 at mid-grey, falling to TonalWidth at black and
        // white.
        const double lum = (0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0]) / 255.0;
        const double w = 1 - std::abs(2 * lum - 1) * (1 - width);
        for (int c = 0; c < 3; ++c, ++k) {
            double v = p[c] / 255.0;
            if (!blurred.empty()) {
                const double b = blurred[k];
                v = std::clamp(v + clarity * (v - b) * w, 0.0, 1.0);
                v += orton * ((1 - (1 - v) * (1 - b)) - v);  // screen with the blur
            }
            v += soft * (SoftLight(v, v) - v);
            p[c] = Clamp8(v * 255.0);
        }
    });
}
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerClaritySettings::Clone() const {
    return std::make_shared<CAdjustmentLayerClaritySettings>(*this);
}

double CAdjustmentLayerVignetteSettings::Weight(double x, double y, int w, int h, double distance, double shape) {
    if (distance <= 0 || w <= 0 || h <= 0) return 0.0;
    distance = std::min(distance, 1.0);
    shape = std::clamp(shape, 0.0, 1.0);
    // The radius blends an ellipse that follows the image (Shape 1) and a
    // circle over the longer side (Shape 0), scaled so that the ellipse
    // reaches 1 at the corners.
    const double cx = w / 2.0, cy = h / 2.0, m = std::max(cx, cy);
    const double ex = (x - cx) / cx, ey = (y - cy) / cy, ox = (x - cx) / m, oy = (y - cy) / m;
    const double r = std::sqrt((shape * (ex * ex + ey * ey) + (1 - shape) * (ox * ox + oy * oy)) / 2);
    // The fall-off starts Distance short of the corner radius.
    return Smoothstep((r - (1 - distance)) / distance);
}

bool CAdjustmentLayerVignetteSettings::Apply(const CDIBPtr& image) const {
    if (!IsColourImage(image)) return false;
    const double strength = std::clamp(DoubleParam(Params, "Strength", 50) * 0.01, -1.0, 1.0);
    const double distance = DoubleParam(Params, "Distance", 50) * 0.01, shape = DoubleParam(Params, "Shape", 50) * 0.01;
    const int w = image->GetWidth(), h = image->GetHeight(), step = image->GetBitCount() / 8;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = image->GetScanLine(y);
        for (int x = 0; x < w; ++x) {
            const double t = strength * Weight(x + 0.5, y + 0.5, w, h, distance, shape);
            for (int c = 0; c < 3; ++c) {
                const double v = row[x * step + c];
                row[x * step + c] = Clamp8(t >= 0 ? v * (1 - t) : v + (255 - v) * -t);
            }
        }
    }
    return true;
}
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerVignetteSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerVignetteSettings>(*this);
}

bool CAdjustmentLayerColorBalanceSettings::Apply(const CDIBPtr& image) const {
    const auto tint = HueColour(std::clamp(IntParam(Params, "Hue", 0), -100, 100) * 0.005);
    const double amount = std::clamp(IntParam(Params, "Saturation", 0), -100, 100) * 0.01;
    const double light = std::clamp(IntParam(Params, "Lightness", 0), -100, 100) * 0.01;
    return ForEachPixel(image, [&](std::uint8_t* p) {
        for (int c = 0; c < 3; ++c) {
            // Pixel bytes are blue, green, red; the tint is red, green, blue.
            double v = std::clamp(p[c] / 255.0 + (tint[static_cast<std::size_t>(2 - c)] - 0.5) * amount, 0.0, 1.0);
            v = light >= 0 ? v + (1 - v) * light : v * (1 + light);
            p[c] = Clamp8(v * 255.0);
        }
    });
}
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerColorBalanceSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerColorBalanceSettings>(*this);
}

bool CAdjustmentLayerVibranceSettings::Apply(const CDIBPtr& image) const {
    const double hueTurn = std::clamp(IntParam(Params, "Hue", 0), -100, 100) * 0.01 * 0.5;
    const double satScale = 1.0 + std::clamp(IntParam(Params, "Saturation", 0), -100, 100) * 0.01;
    const double light = std::clamp(IntParam(Params, "Lightness", 0), -100, 100) * 0.01;
    const double vibrance = std::clamp(IntParam(Params, "Vibrance", 0), -100, 100) * 0.01;
    return ForEachPixel(image, [&](std::uint8_t* px) { AdjustHsl(px, hueTurn, satScale, light, vibrance); });
}
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerVibranceSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerVibranceSettings>(*this);
}

bool CAdjustmentLayerWhiteBalanceSettings::Apply(const CDIBPtr& image) const {
    const double temperature = std::clamp(DoubleParam(Params, "TemperatureOffset", 0), -1.0, 1.0);
    const double tint = std::clamp(DoubleParam(Params, "TintOffset", 0), -1.0, 1.0);
    const double gain[3] = {1 - temperature / 2, 1 - tint / 2, 1 + temperature / 2};  // blue, green, red
    return ForEachPixel(image, [&](std::uint8_t* p) {
        for (int c = 0; c < 3; ++c) p[c] = Clamp8(p[c] * gain[c]);
    });
}
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerWhiteBalanceSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerWhiteBalanceSettings>(*this);
}

bool CAdjustmentLayerSplitToneSettings::Apply(const CDIBPtr& image) const {
    const auto shadows = HueColour(DoubleParam(Params, "ShadowsHue", 0) / 360.0);
    const auto highlights = HueColour(DoubleParam(Params, "HighlightsHue", 0) / 360.0);
    const double sAmount = std::clamp(DoubleParam(Params, "ShadowsSaturation", 0) * 0.01, 0.0, 1.0);
    const double hAmount = std::clamp(DoubleParam(Params, "HighlightsSaturation", 0) * 0.01, 0.0, 1.0);
    const double pivot = std::clamp(0.5 - DoubleParam(Params, "Balance", 0) / 200.0, 0.0, 1.0);
    return ForEachPixel(image, [&](std::uint8_t* p) {
        const double lum = (0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0]) / 255.0;
        const double ws = pivot > 0 ? std::clamp(1 - lum / pivot, 0.0, 1.0) : 0.0;
        const double wh = pivot < 1 ? std::clamp((lum - pivot) / (1 - pivot), 0.0, 1.0) : 0.0;
        for (int c = 0; c < 3; ++c) {
            const std::size_t k = static_cast<std::size_t>(2 - c);  // pixel bytes are blue, green, red
            const double push = (shadows[k] - 0.5) * sAmount * ws + (highlights[k] - 0.5) * hAmount * wh;
            p[c] = Clamp8(p[c] + push * 255.0);
        }
    });
}
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerSplitToneSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerSplitToneSettings>(*this);
}

qel::CXMLNode* CAdjustmentLayerColorLUTSettings::WriteXml(qel::CXMLNode* parent) const {
    auto e = std::make_unique<qel::CXMLNode>(m_typeName);
    e->AppendAttribute("version", std::to_string(m_major));
    WriteFloatArray(e.get(), "Data", Data);
    for (const auto& [key, value] : Params) {
        if (key == "Data") continue;
        e->AppendChild(std::make_unique<qel::CXMLNode>(key))->SetText(std::string_view(value));
    }
    return parent ? parent->AppendChild(std::move(e)) : e.release();
}

bool CAdjustmentLayerColorLUTSettings::ReadXml(const qel::CXMLNode* element) {
    if (!CAdjustmentLayerSettings::ReadXml(element)) return false;
    Params.erase("Data");
    // The table may hold up to 3 x 65 x 65 x 65 entries, far above the usual
    // array cap, so it is read with a larger one.
    return ReadFloatArray(element->FindChild("Data"), Data, 3L * 129 * 129 * 129);
}

bool CAdjustmentLayerColorLUTSettings::Apply(const CDIBPtr& image) const {
    if (!IsColourImage(image)) return false;
    const int d = IntParam(Params, "Extents00", 0);
    if (d == 0) return true;  // no table loaded: colours as they are
    if (d < 2 || d > 129 || Data.size() < 3u * static_cast<std::size_t>(d) * d * d) return false;
    const auto at = [&](int r, int g, int b, int c) {
        return static_cast<double>(Data[((static_cast<std::size_t>(r) * d + g) * d + b) * 3 + c]);
    };
    return ForEachPixel(image, [&](std::uint8_t* p) {
        // Trilinear interpolation between the eight entries around the colour.
        const double pos[3] = {p[2] / 255.0 * (d - 1), p[1] / 255.0 * (d - 1), p[0] / 255.0 * (d - 1)};
        int i0[3];
        double f[3];
        for (int a = 0; a < 3; ++a) {
            i0[a] = std::min(d - 2, static_cast<int>(pos[a]));
            f[a] = pos[a] - i0[a];
        }
        double out[3] = {0, 0, 0};
        for (int corner = 0; corner < 8; ++corner) {
            const int o[3] = {(corner >> 2) & 1, (corner >> 1) & 1, corner & 1};
            const double w = (o[0] ? f[0] : 1 - f[0]) * (o[1] ? f[1] : 1 - f[1]) * (o[2] ? f[2] : 1 - f[2]);
            if (w == 0) continue;
            for (int c = 0; c < 3; ++c) out[c] += w * at(i0[0] + o[0], i0[1] + o[1], i0[2] + o[2], c);
        }
        p[2] = Clamp8(std::clamp(out[0], 0.0, 1.0) * 255.0);
        p[1] = Clamp8(std::clamp(out[1], 0.0, 1.0) * 255.0);
        p[0] = Clamp8(std::clamp(out[2], 0.0, 1.0) * 255.0);
    });
}
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerColorLUTSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerColorLUTSettings>(*this);
}

const char* const CAdjustmentLayerAdvancedColorSettings::kBandNames[3] = {"Hue", "Saturation", "Lightness"};

CAdjustmentLayerAdvancedColorSettings::CAdjustmentLayerAdvancedColorSettings()
    : CAdjustmentLayerSettings(19, "AdjustmentLayerAdvancedColor") {
    for (auto& b : Bands) b.assign(8, 0);
}

qel::CXMLNode* CAdjustmentLayerAdvancedColorSettings::WriteXml(qel::CXMLNode* parent) const {
    auto e = std::make_unique<qel::CXMLNode>(m_typeName);
    e->AppendAttribute("version", std::to_string(m_major));
    for (std::size_t k = 0; k < Bands.size(); ++k) {
        // An int array: "Size", then a "Value" with its "Index" per non-zero entry.
        auto* a = e->AppendChild(std::make_unique<qel::CXMLNode>(kBandNames[k]));
        a->AppendAttribute("Size", std::to_string(Bands[k].size()));
        for (std::size_t i = 0; i < Bands[k].size(); ++i) {
            if (Bands[k][i] == 0) continue;
            auto* v = a->AppendChild(std::make_unique<qel::CXMLNode>("Value"));
            v->AppendAttribute("Index", std::to_string(i));
            v->SetText(std::string_view(std::to_string(Bands[k][i])));
        }
    }
    for (const auto& [key, value] : Params) {
        if (key == "Hue" || key == "Saturation" || key == "Lightness") continue;
        e->AppendChild(std::make_unique<qel::CXMLNode>(key))->SetText(std::string_view(value));
    }
    return parent ? parent->AppendChild(std::move(e)) : e.release();
}

bool CAdjustmentLayerAdvancedColorSettings::ReadXml(const qel::CXMLNode* element) {
    if (!CAdjustmentLayerSettings::ReadXml(element)) return false;
    for (const char* name : kBandNames) Params.erase(name);
    // Arrays are read in order; the first missing or malformed one stops the
    // read, leaving it and the later ones as they were.
    for (std::size_t k = 0; k < Bands.size(); ++k) {
        std::vector<float> values;
        if (!ReadFloatArray(element->FindChild(kBandNames[k]), values)) return false;
        std::vector<int> ints;
        for (float v : values) ints.push_back(static_cast<int>(std::clamp(std::lround(v), -100000L, 100000L)));
        Bands[k] = std::move(ints);
    }
    return true;
}

bool CAdjustmentLayerAdvancedColorSettings::Apply(const CDIBPtr& image) const {
    if (!IsColourImage(image)) return false;
    CAdvancedColorProcessorParams params;
    params.Mode = 1;
    params.Vibrance = static_cast<float>(std::clamp(IntParam(Params, "Vibrance", 0), -100, 100)) * 0.01f;
    std::vector<float>* targets[3] = {&params.BandValuesHue, &params.BandValuesSaturation, &params.BandValuesBrightness};
    bool any = params.Vibrance != 0;
    for (std::size_t k = 0; k < Bands.size(); ++k)
        // A stored array of another length: missing bands are 0, extra ones unused.
        for (std::size_t i = 0; i < 8 && i < Bands[k].size(); ++i) {
            (*targets[k])[i] = static_cast<float>(std::clamp(Bands[k][i], -100, 100)) * 0.01f;
            any = any || Bands[k][i] != 0;
        }
    if (!any) return true;  // all bands at zero: colours as they are
    CAdvancedColorProcessor processor;
    try {
        if (!processor.Prepare(params, false, 0, false)) return false;
    } catch (const std::exception&) {
        return false;
    }
    return ForEachPixel(image, [&](std::uint8_t* p) {
        int r = p[2], g = p[1], b = p[0];
        processor.ProcessPixel(r, g, b);
        p[2] = static_cast<std::uint8_t>(std::clamp(r, 0, 255));
        p[1] = static_cast<std::uint8_t>(std::clamp(g, 0, 255));
        p[0] = static_cast<std::uint8_t>(std::clamp(b, 0, 255));
    });
}
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerAdvancedColorSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerAdvancedColorSettings>(*this);
}

CAdjustmentLayerLowLightSettings::CAdjustmentLayerLowLightSettings()
    : CAdjustmentLayerSettings(27, "AdjustmentLayerLowLight") {}

qel::CXMLNode* CAdjustmentLayerLowLightSettings::WriteXml(qel::CXMLNode* parent) const {
    auto e = std::make_unique<qel::CXMLNode>(m_typeName);
    e->AppendAttribute("version", std::to_string(m_major));
    WriteFloatArray(e.get(), "ScotopicWhite", ScotopicWhite);
    WritePointList(e.get(), "Nodes", Nodes);
    WriteFloatArray(e.get(), "Curve", Curve);
    for (const auto& [key, value] : Params) {
        if (key == "ScotopicWhite" || key == "Nodes" || key == "Curve") continue;
        e->AppendChild(std::make_unique<qel::CXMLNode>(key))->SetText(std::string_view(value));
    }
    return parent ? parent->AppendChild(std::move(e)) : e.release();
}

bool CAdjustmentLayerLowLightSettings::ReadXml(const qel::CXMLNode* element) {
    if (!CAdjustmentLayerSettings::ReadXml(element)) return false;
    for (const char* name : {"ScotopicWhite", "Nodes", "Curve"}) Params.erase(name);
    std::vector<float> white, curve;
    if (!ReadFloatArray(element->FindChild("ScotopicWhite"), white)) return false;
    ScotopicWhite = std::move(white);
    Nodes = ReadPointList(element, "Nodes");
    if (!ReadFloatArray(element->FindChild("Curve"), curve)) return false;
    Curve = std::move(curve);
    return true;
}

bool CAdjustmentLayerLowLightSettings::ScotopicWhiteXYZ(const std::vector<float>& lab, float xyz[3]) {
    if (lab.size() < 3) return false;
    const float fy = lab[0] * 0.00862069f + 0.13793103f;
    const float fx = fy + lab[1] * 0.002f, fz = fy - lab[2] * 0.005f;
    const auto inverse = [](float t) { return t > 0.20689656f ? t * t * t : (t - 0.13793103f) * 0.12841856f; };
    xyz[0] = 0.96422f * inverse(fx);
    xyz[1] = 1.0f * inverse(fy);
    xyz[2] = 0.82521f * inverse(fz);
    return true;
}

namespace {

double SrgbToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double LinearToSrgb(double v) {
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

}  // namespace

bool CAdjustmentLayerLowLightSettings::Apply(const CDIBPtr& image) const {
    if (!IsColourImage(image)) return false;
    float white[3];
    if (!ScotopicWhiteXYZ(ScotopicWhite, white)) return false;  // no usable white
    bool anyCurve = false;
    for (float v : Curve) anyCurve = anyCurve || v != 0.0f;
    std::uint8_t curve[256];
    TransferLut(anyCurve ? Curve : std::vector<float>(), curve);
    // The rod response of Thompson, Shirley and Ferwerda (2002):
    // V = Y (1.33 (1 + (Y + Z) / X) - 1.68), normalised so that the sRGB white
    // gives 1; the pixel becomes V times the scotopic white (XYZ), returned
    // to sRGB with the standard D65 matrices.
    const auto rods = [](double r, double g, double b) {
        const double x = 0.4124 * r + 0.3576 * g + 0.1805 * b, y = 0.2126 * r + 0.7152 * g + 0.0722 * b,
                     z = 0.0193 * r + 0.1192 * g + 0.9505 * b;
        return x > 0 ? std::max(0.0, y * (1.33 * (1 + (y + z) / x) - 1.68)) : 0.0;
    };
    const double whiteRods = rods(1, 1, 1);
    double lin[256];
    for (int i = 0; i < 256; ++i) lin[i] = SrgbToLinear(i / 255.0);
    return ForEachPixel(image, [&](std::uint8_t* p) {
        const double v = rods(lin[p[2]], lin[p[1]], lin[p[0]]) / whiteRods;
        const double x = v * white[0], y = v * white[1], z = v * white[2];
        const double r = 3.2406 * x - 1.5372 * y - 0.4986 * z, g = -0.9689 * x + 1.8758 * y + 0.0415 * z,
                     b = 0.0557 * x - 0.2040 * y + 1.0570 * z;
        p[2] = curve[Clamp8(LinearToSrgb(r) * 255.0)];
        p[1] = curve[Clamp8(LinearToSrgb(g) * 255.0)];
        p[0] = curve[Clamp8(LinearToSrgb(b) * 255.0)];
    });
}
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerLowLightSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerLowLightSettings>(*this);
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
        else if (e.id == 5) make = [] { return std::make_shared<CAdjustmentLayerCurvesSettings>(); };
        else if (e.id == 3) make = [] { return std::make_shared<CAdjustmentLayerSaturationSettings>(); };
        else if (e.id == 12) make = [] { return std::make_shared<CAdjustmentLayerRGBSettings>(); };
        else if (e.id == 14) make = [] { return std::make_shared<CAdjustmentLayerLevelsSettings>(); };
        else if (e.id == 11) make = [] { return std::make_shared<CAdjustmentLayerHSLSettings>(); };
        else if (e.id == 21) make = [] { return std::make_shared<CAdjustmentLayerGradientMapSettings>(); };
        else if (e.id == 2) make = [] { return std::make_shared<CAdjustmentLayerBlurSettings>(); };
        else if (e.id == 13) make = [] { return std::make_shared<CAdjustmentLayerClaritySettings>(); };
        else if (e.id == 15) make = [] { return std::make_shared<CAdjustmentLayerVignetteSettings>(); };
        else if (e.id == 16) make = [] { return std::make_shared<CAdjustmentLayerSharpenSettings>(); };
        else if (e.id == 17) make = [] { return std::make_shared<CAdjustmentLayerColorBalanceSettings>(); };
        else if (e.id == 18) make = [] { return std::make_shared<CAdjustmentLayerVibranceSettings>(); };
        else if (e.id == 24) make = [] { return std::make_shared<CAdjustmentLayerWhiteBalanceSettings>(); };
        else if (e.id == 28) make = [] { return std::make_shared<CAdjustmentLayerSplitToneSettings>(); };
        else if (e.id == 19) make = [] { return std::make_shared<CAdjustmentLayerAdvancedColorSettings>(); };
        else if (e.id == 27) make = [] { return std::make_shared<CAdjustmentLayerLowLightSettings>(); };
        else if (e.id == 30) make = [] { return std::make_shared<CAdjustmentLayerColorLUTSettings>(); };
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
