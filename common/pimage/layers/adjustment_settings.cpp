#include "common/pimage/layers/adjustment_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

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
// the size sets its entry, the rest are 0. False without a usable size.
bool ReadFloatArray(const qel::CXMLNode* e, std::vector<float>& out) {
    const auto* size = e ? e->FindAttribute("Size") : nullptr;
    if (!size) return false;
    char* end = nullptr;
    const long n = std::strtol(size->GetValue().c_str(), &end, 10);
    // A table of a few thousand entries is plenty; larger sizes are hostile.
    if (end == size->GetValue().c_str() || n < 0 || n > 65536) return false;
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

bool CAdjustmentLayerHSLSettings::Apply(const CDIBPtr& image) const {
    const double hueTurn = std::clamp(IntParam(Params, "Hue", 0), -100, 100) * 0.01 * 0.5;  // of a full turn
    const double satScale = 1.0 + std::clamp(IntParam(Params, "Saturation", 0), -100, 100) * 0.01;
    const double light = std::clamp(IntParam(Params, "Lightness", 0), -100, 100) * 0.01;
    return ForEachPixel(image, [&](std::uint8_t* px) {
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
    });
}
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerHSLSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerHSLSettings>(*this);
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
