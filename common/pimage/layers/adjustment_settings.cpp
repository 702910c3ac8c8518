#include "common/pimage/layers/adjustment_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <iterator>
#include <optional>
#include <span>
#include <type_traits>
#include <typeinfo>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/bitmap/dib_format.h"
#include "common/pimage/color/color_temperature.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/color/advanced_color_processor.h"
#include "common/pimage/filters/sharpen/unsharp_mask.h"
#include "common/pimage/gpu/d2d_advanced_color.h"
#include "common/pimage/gpu/d2d_clarity.h"
#include "common/pimage/gpu/d2d_dehaze.h"
#include "common/pimage/gpu/d2d_denoise.h"
#include "common/pimage/gpu/d2d_photo_effects.h"
#include "common/pimage/gpu/d2d_single_shader_effects.h"
#include "common/pimage/gpu/d2d_tone_effects.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "common/pimage/gpu/hsl.h"
#include "common/pimage/gpu/lut_bitmaps.h"
#include "common/pimage/layers/adjustment_strings.h"
#include "core/constants/adjustment_layer_types.h"
#include "platform/gfx/fx/builtin/builtin.h"
#include "platform/par/par.h"
#include "platform/system/eventlog.h"
#include "platform/system/text.h"

qel::CXMLNode* CAdjustmentLayerSettings::WriteXml(qel::CXMLNode* parent) const {
    auto e = NewSettingsElement();
    AppendNumericFields(e.get());
    AppendOtherStoredChildren(e.get());
    return AttachSettingsElement(parent, std::move(e));
}

bool CAdjustmentLayerSettings::ReadXml(const qel::CXMLNode* element) {
    if (!element || !element->HasName() || element->GetName() != m_typeName) {
        m_major = m_minor = 0;
        return false;
    }
    if (const auto* v = element->FindAttribute("version")) {
        // "major" or "major.minor"; a newer major than this program writes,
        // or a malformed version, is refused and leaves both versions at 0.
        const std::string& text = v->GetValue();
        std::size_t i = 0;
        const auto number = [&](std::int32_t& out) {
            const std::size_t start = i;
            std::int64_t n = 0;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 9) n = n * 10 + (text[i++] - '0');
            out = static_cast<std::int32_t>(n);
            return i > start && (i == text.size() || text[i] < '0' || text[i] > '9');
        };
        std::int32_t major = 0, minor = 0;
        bool ok = number(major);
        if (ok && i < text.size() && text[i] == '.') {
            ++i;
            ok = number(minor);
        }
        if (!ok || i != text.size() || major > kHighestMajorVersion) {
            m_major = m_minor = 0;
            return false;
        }
        m_major = major;
        m_minor = minor;
    }
    Params.clear();
    for (std::size_t i = 0; i < element->ChildCount(); ++i) {
        const qel::CXMLNode* c = element->ChildAt(i);
        if (c->HasName()) Params[c->GetName()] = c->HasText() ? c->GetText() : std::string();
    }
    // Every field is written, defaults too; a field that reads as its
    // default is held as not stored, as it was before it was written.
    ForgetDefaultFields();
    return true;
}

bool CAdjustmentLayerSettings::Apply(const CDIBPtr&) const { return false; }

bool CAdjustmentLayerSettings::ApplyAtScale(const CDIBPtr& image, float scale) const {
    if (scale == 1.0f || !(scale > 0.0f) || !std::isfinite(scale)) return Apply(image);
    std::shared_ptr<CAdjustmentLayerSettings> scaled = Clone();
    if (!scaled) return false;
    scaled->ScalePixelSizedParams(scale);
    return scaled->Apply(image);
}

void CAdjustmentLayerSettings::ScalePixelSizedParams(float) {}

std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerSettings>(*this);
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerSettings::GetAdjustmentEffect(
    std::shared_ptr<CDirect2DContextWrapper>&, AdjustmentRenderScale&) {
    return nullptr;
}

namespace {
double DoubleParam(const std::map<std::string, std::string>& params, const char* name, double fallback) {
    auto it = params.find(name);
    if (it == params.end()) return fallback;
    std::size_t used = 0;
    const double v = sys::Strtod(it->second, &used);
    return (used == 0 || !std::isfinite(v)) ? fallback : v;
}

template <class F>
bool ForEachColour(const CDIBPtr& image, F&& f) {
    if (!image) return false;
    const int bpp = image->GetBitCount();
    if (bpp != 24 && bpp != 32) return false;
    const int step = bpp / 8;
    const int width = image->GetWidth();
    // Each pixel depends on itself only: rows run in parallel blocks.
    par::ForRows(image->GetHeight(), [&](long long r, par::BlockContext&) {
        std::uint8_t* row = image->GetScanLine(static_cast<int>(r));
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) row[x * step + c] = f(row[x * step + c]);
    });
    return true;
}

// Apply of the types that are one map of the colour values.
bool ApplyColourMap(const CAdjustmentLayerSettings& settings, const CDIBPtr& image) {
    std::array<std::uint8_t, 256> lut;
    if (!settings.GetColourMap(&lut)) return false;
    return ForEachColour(image, [&](std::uint8_t v) { return lut[v]; });
}
}  // namespace

bool CAdjustmentLayerSettings::GetColourMap(std::array<std::uint8_t, 256>*) const { return false; }

bool CAdjustmentLayerInvertSettings::GetColourMap(std::array<std::uint8_t, 256>* map) const {
    for (int i = 0; i < 256; ++i) (*map)[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i);
    return true;
}
bool CAdjustmentLayerInvertSettings::Apply(const CDIBPtr& image) const { return ApplyColourMap(*this, image); }
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerInvertSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerInvertSettings>(*this);
}

bool CAdjustmentLayerExposureSettings::Apply(const CDIBPtr& image) const { return ApplyColourMap(*this, image); }
bool CAdjustmentLayerExposureSettings::GetColourMap(std::array<std::uint8_t, 256>* map) const {
    // The settings element stores "Brightness" (50 = one stop) and "Contrast"
    // percent; an element carrying "Exposure" in stops is honoured too.
    double stops = DoubleParam(Params, "Exposure", 0.0);
    if (Params.count("Brightness")) stops = 2.0 * DoubleParam(Params, "Brightness", 0.0) * 0.01;
    const double contrast = std::clamp(DoubleParam(Params, "Contrast", 0.0), -100.0, 100.0) * 0.01;
    const double gain = std::pow(2.0, std::clamp(stops, -10.0, 10.0));
    for (int i = 0; i < 256; ++i) {
        // Contrast pivots around mid-grey after the exposure gain.
        const double v = std::min(255.0, i * gain);
        (*map)[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(std::clamp(std::floor((v - 127.5) * (1.0 + contrast) + 127.5 + 0.5), 0.0, 255.0));
    }
    return true;
}
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerExposureSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerExposureSettings>(*this);
}

qel::CXMLNode* CAdjustmentLayerExposureSettings::WriteXml(qel::CXMLNode* parent) const {
    // Every field is written, so an unset Brightness would be stored as 0 and
    // then win over "Exposure" stops; store the Brightness that matches them.
    if (!Params.count("Brightness") && Params.count("Exposure")) {
        CAdjustmentLayerExposureSettings copy(*this);
        const double stops = std::clamp(DoubleParam(Params, "Exposure", 0.0), -10.0, 10.0);
        copy.SetIntParam("Brightness", static_cast<std::int32_t>(std::lround(stops * 50.0)));
        return copy.CAdjustmentLayerSettings::WriteXml(parent);
    }
    return CAdjustmentLayerSettings::WriteXml(parent);
}

bool CAdjustmentLayerExposureSettings::ReadXml(const qel::CXMLNode* element) {
    if (!CAdjustmentLayerSettings::ReadXml(element)) return false;
    // A stored Brightness wins over "Exposure" stops even at its default, so
    // it is kept when both are there.
    const qel::CXMLNode* brightness = element->FindChild("Brightness");
    if (brightness && element->FindChild("Exposure") && !Params.count("Brightness"))
        Params["Brightness"] = brightness->HasText() ? brightness->GetText() : std::string();
    return true;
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
    const int width = image->GetWidth();
    // Rows run in parallel blocks: a rule that needs more than its own pixel
    // takes the pixel's index (row * width + x) as a second argument.
    par::ForRows(image->GetHeight(), [&](long long r, par::BlockContext&) {
        std::uint8_t* row = image->GetScanLine(static_cast<int>(r));
        for (int x = 0; x < width; ++x) {
            if constexpr (std::is_invocable_v<F&, std::uint8_t*, std::size_t>)
                f(row + x * step, static_cast<std::size_t>(r) * static_cast<std::size_t>(width) + x);
            else
                f(row + x * step);
        }
    });
    return true;
}

std::uint8_t Clamp8(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// A straight colour rule of the effect kernels on 8-bit blue, green, red.
template <class F>
void ApplyToBgr(std::uint8_t* p, F&& rule) {
    float c[3] = {p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f};
    rule(c);
    p[2] = Clamp8(c[0] * 255.0);
    p[1] = Clamp8(c[1] * 255.0);
    p[0] = Clamp8(c[2] * 255.0);
}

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

bool CAdjustmentLayerPosterizeSettings::Apply(const CDIBPtr& image) const { return ApplyColourMap(*this, image); }
bool CAdjustmentLayerPosterizeSettings::GetColourMap(std::array<std::uint8_t, 256>* map) const {
    // Fewer than two levels define no table: the pixels are left alone.
    const int levels = IntParam(Params, "Levels", 4);
    if (levels < 2) return false;
    const auto table = Table(levels);
    for (int i = 0; i < 256; ++i) {
        // A discrete transfer: the input range split into 100 equal steps.
        const int k = std::min(99, i * 100 / 255);
        (*map)[static_cast<std::size_t>(i)] = Clamp8(table[static_cast<std::size_t>(k)] * 255.0);
    }
    return true;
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
        const std::string text = sys::Format("%.12f", static_cast<double>(values[i]));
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
        const double v = c->HasText() ? sys::Strtod(c->GetText(), nullptr) : 0.0;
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
        const double xv = sys::Strtod(x->GetText(), nullptr), yv = sys::Strtod(y->GetText(), nullptr);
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
        e->AppendChild(std::make_unique<qel::CXMLNode>("X"))->SetText(std::string_view(sys::Format("%.12f", nodes[i].x)));
        e->AppendChild(std::make_unique<qel::CXMLNode>("Y"))->SetText(std::string_view(sys::Format("%.12f", nodes[i].y)));
    }
}

}  // namespace

qel::CXMLNode* CAdjustmentLayerCurvesSettings::WriteXml(qel::CXMLNode* parent) const {
    auto e = NewSettingsElement();
    for (int c = 0; c < 3; ++c) WriteFloatArray(e.get(), kCurveChannels[c], Tables[static_cast<std::size_t>(c)]);
    for (std::size_t n = 0; n < Nodes.size(); ++n) WritePointList(e.get(), kNodeListNames[n], Nodes[n]);
    AppendNumericFields(e.get());
    AppendOtherStoredChildren(e.get(), {"Red", "Green", "Blue", kNodeListNames[0], kNodeListNames[1],
                                        kNodeListNames[2], kNodeListNames[3]});
    return AttachSettingsElement(parent, std::move(e));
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

}  // namespace

namespace {
bool ApplyThroughEffectChain(const CAdjustmentLayerSettings& settings, const CDIBPtr& image);
}  // namespace

bool CAdjustmentLayerHSLSettings::Apply(const CDIBPtr& image) const { return ApplyThroughEffectChain(*this, image); }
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

// The processor rule of a layer whose pixels its graphics effect defines:
// the effect chain run over the picture on an off-screen context (the
// graphics layer computes on the processor), so the document's processor
// composite shows what the view shows.
bool ApplyThroughEffectChain(const CAdjustmentLayerSettings& settings, const CDIBPtr& image) {
    if (!IsColourImage(image)) return false;
    pgpu::Direct2DContextPtr context;
    gfx::DeviceContextPtr dc;
    if (!pgpu::GetOffscreenD2DContext(context, dc, false)) context = pgpu::CDirect2DManager().CreateDirect2DDeviceContext(false);
    if (!context || !(dc = context->GetDeviceContext())) return false;
    // The colours are adjusted as they are: an opaque copy, so that no
    // premultiplying by a low alpha rounds them (the alpha stays the image's).
    CDIBPtr picture = image->GetBitCount() == 32 ? GetDIBFactory()->CloneDIB(image) : ConvertDIBToFormat(image, kDIB_BGRA32);
    if (!picture) return false;
    for (int y = 0; y < picture->GetHeight(); ++y) {
        std::uint8_t* row = picture->GetScanLine(y);
        for (int x = 0; x < picture->GetWidth(); ++x) row[x * 4 + 3] = 255;
    }
    AdjustmentRenderScale scale{1.0f, image->GetWidth(), image->GetHeight()};
    // Building a chain only reads the settings.
    const auto chain = const_cast<CAdjustmentLayerSettings&>(settings).GetAdjustmentEffect(context, scale);
    if (!chain) return false;
    if (chain->empty()) return true;
    context->BeginDraw();
    gfx::BitmapPtr source = context->GetD2DBitmapFromDIB(picture, false, false, true);
    const gfx::ImagePtr adjusted = source ? ApplyAdjustmentEffectChain(chain.get(), source) : nullptr;
    const gfx::SizeU size{static_cast<std::uint32_t>(image->GetWidth()), static_cast<std::uint32_t>(image->GetHeight())};
    gfx::BitmapPtr out = adjusted ? context->GetBlankD2DBitmap(size, gfx::DxgiFormat::B8G8R8A8_UNorm,
                                                               gfx::BITMAP_OPTIONS_TARGET, false)
                                  : nullptr;
    if (!out) {
        context->EndDraw();
        return false;
    }
    dc->SetTarget(out);
    dc->Clear();
    dc->DrawImage(adjusted, nullptr, nullptr, gfx::InterpolationMode::NearestNeighbor);
    if (context->EndDraw() < 0) return false;
    return CopyColoursBack(context->GetDIBFromD2DBitmap(out, true), image);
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

}  // namespace

bool CAdjustmentLayerBlurSettings::Apply(const CDIBPtr& image) const {
    if (!IsColourImage(image)) return false;
    const int type = IntParam(Params, "blurType", 0);
    const double radius = DoubleParam(Params, "Radius", 20.0);
    if (type == 1) return DirectionalBlur(image, std::min(radius, 1000.0), DoubleParam(Params, "Angle", 0.0));
    if (type != 0) return false;
    if (radius <= 0) return true;
    // The layer's radius is the blur's standard deviation; the filter's
    // radius is three of them.
    return CopyColoursBack(GaussianColours(image, static_cast<float>(std::min(radius, 1000.0) * 3.0)), image);
}
void CAdjustmentLayerSettings::ScaleParam(const char* name, double fallback, float scale) {
    Params[name] = sys::Format("%.9g", DoubleParam(Params, name, fallback) * static_cast<double>(scale));
}

void CAdjustmentLayerBlurSettings::ScalePixelSizedParams(float scale) { ScaleParam("Radius", 20.0, scale); }
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerBlurSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerBlurSettings>(*this);
}

bool CAdjustmentLayerSharpenSettings::Apply(const CDIBPtr& image) const { return ApplyThroughEffectChain(*this, image); }
void CAdjustmentLayerSharpenSettings::ScalePixelSizedParams(float scale) { ScaleParam("Radius", 3.0, scale); }
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerSharpenSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerSharpenSettings>(*this);
}

bool CAdjustmentLayerClaritySettings::Apply(const CDIBPtr& image) const { return ApplyThroughEffectChain(*this, image); }
void CAdjustmentLayerClaritySettings::ScalePixelSizedParams(float scale) { ScaleParam("Radius", 30.0, scale); }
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
    return ApplyThroughEffectChain(*this, image);
}
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerColorBalanceSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerColorBalanceSettings>(*this);
}

bool CAdjustmentLayerVibranceSettings::Apply(const CDIBPtr& image) const { return ApplyThroughEffectChain(*this, image); }
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerVibranceSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerVibranceSettings>(*this);
}

namespace {

pgpu::WhiteBalanceConstants WhiteBalanceGains(const CAdjustmentLayerSettings& s) {
    const float temperature = std::clamp(s.GetFloatParam("TemperatureOffset"), -1.0f, 1.0f);
    const float tint = std::clamp(s.GetFloatParam("TintOffset"), -1.0f, 1.0f);
    pgpu::WhiteBalanceConstants k{};
    ComputeWhiteBalanceGains(temperature, tint, &k.red, &k.green, &k.blue);
    return k;
}

pgpu::SplitToneConstants SplitToneOf(const CAdjustmentLayerSettings& s) {
    return {static_cast<float>(s.GetIntParam("HighlightsHue")) / 360.0f,
            static_cast<float>(s.GetIntParam("HighlightsSaturation")) * 0.01f,
            static_cast<float>(s.GetIntParam("ShadowsHue")) / 360.0f,
            static_cast<float>(s.GetIntParam("ShadowsSaturation")) * 0.01f,
            static_cast<float>(s.GetIntParam("Balance"))};
}

}  // namespace

bool CAdjustmentLayerWhiteBalanceSettings::Apply(const CDIBPtr& image) const {
    const pgpu::WhiteBalanceConstants k = WhiteBalanceGains(*this);
    return ForEachPixel(image, [&](std::uint8_t* p) { ApplyToBgr(p, [&](float* c) { pgpu::WhiteBalanceColour(c, k); }); });
}
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerWhiteBalanceSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerWhiteBalanceSettings>(*this);
}

bool CAdjustmentLayerSplitToneSettings::Apply(const CDIBPtr& image) const {
    const pgpu::SplitTone tone(SplitToneOf(*this));
    return ForEachPixel(image, [&](std::uint8_t* p) { ApplyToBgr(p, [&](float* c) { tone.Apply(c); }); });
}
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerSplitToneSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerSplitToneSettings>(*this);
}

qel::CXMLNode* CAdjustmentLayerColorLUTSettings::WriteXml(qel::CXMLNode* parent) const {
    auto e = NewSettingsElement();
    WriteFloatArray(e.get(), "Data", Data);
    AppendNumericFields(e.get());  // the three extents
    // Where the table came from: always written, without text when unknown.
    for (const char* name : {"Title", "FilePath"}) {
        auto* c = e->AppendChild(std::make_unique<qel::CXMLNode>(name));
        auto it = Params.find(name);
        if (it != Params.end() && !it->second.empty()) c->SetText(std::string_view(it->second));
    }
    AppendOtherStoredChildren(e.get(), {"Data", "Title", "FilePath"});
    return AttachSettingsElement(parent, std::move(e));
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
    auto e = NewSettingsElement();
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
    AppendNumericFields(e.get());  // Vibrance, activeChannel
    AppendOtherStoredChildren(e.get(), {kBandNames[0], kBandNames[1], kBandNames[2]});
    return AttachSettingsElement(parent, std::move(e));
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
    return ApplyThroughEffectChain(*this, image);
}
std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerAdvancedColorSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerAdvancedColorSettings>(*this);
}

CAdjustmentLayerLowLightSettings::CAdjustmentLayerLowLightSettings()
    : CAdjustmentLayerSettings(27, "AdjustmentLayerLowLight") {}

qel::CXMLNode* CAdjustmentLayerLowLightSettings::WriteXml(qel::CXMLNode* parent) const {
    auto e = NewSettingsElement();
    WriteFloatArray(e.get(), "ScotopicWhite", ScotopicWhite);
    WritePointList(e.get(), "Nodes", Nodes);
    WriteFloatArray(e.get(), "Curve", Curve);
    AppendOtherStoredChildren(e.get(), {"ScotopicWhite", "Nodes", "Curve"});
    return AttachSettingsElement(parent, std::move(e));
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

// The low light's constants and its curve (the identity for a curve of all
// zeros, which counts as none); false when the white is not usable.
bool LowLightOf(const CAdjustmentLayerLowLightSettings& s, pgpu::LowLightConstants& k, float curve[256]) {
    float white[3];
    if (!CAdjustmentLayerLowLightSettings::ScotopicWhiteXYZ(s.ScotopicWhite, white)) return false;
    k = {white[0], white[1], white[2], 0.5f, 0.01f};
    bool anyCurve = false;
    for (float v : s.Curve) anyCurve = anyCurve || v != 0.0f;
    std::uint8_t lut[256];
    TransferLut(anyCurve ? s.Curve : std::vector<float>(), lut);
    for (int i = 0; i < 256; ++i) curve[i] = lut[i] / 255.0f;
    return true;
}

}  // namespace

bool CAdjustmentLayerLowLightSettings::Apply(const CDIBPtr& image) const {
    if (!IsColourImage(image)) return false;
    pgpu::LowLightConstants k{};
    float curve[256];
    if (!LowLightOf(*this, k, curve)) return false;  // no usable white
    const pgpu::LowLight light(k);
    return ForEachPixel(image, [&](std::uint8_t* p) {
        ApplyToBgr(p, [&](float* c) {
            light.Apply(c);
            for (int i = 0; i < 3; ++i) c[i] = curve[std::lround(std::clamp(c[i], 0.0f, 1.0f) * 255.0f)];
        });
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
        else if (e.id == 7) make = [] { return std::make_shared<CAdjustmentLayerDirectionalBlurSettings>(); };
        else if (e.id == 20) make = [] { return std::make_shared<CAdjustmentLayerLCESettings>(); };
        else if (e.id == 22) make = [] { return std::make_shared<CAdjustmentLayerSkinTuneSettings>(); };
        else if (e.id == 23) make = [] { return std::make_shared<CAdjustmentLayerPhotoEffectSettings>(); };
        else if (e.id == 25) make = [] { return std::make_shared<CAdjustmentLayerDehazeSettings>(); };
        else if (e.id == 26) make = [] { return std::make_shared<CAdjustmentLayerDenoiseSettings>(); };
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

// ---------------------------------------------------------------------------
// The adjustment type table

namespace {

struct AdjustmentTypeRow {
    std::int32_t id;
    std::int32_t nameStringId;
    bool fullDepth;      // needs the pixels beneath at full depth
    bool displaySource;  // is served by their display conversion
};

constexpr AdjustmentTypeRow kTypeRows[] = {
    {0, 0, false, false},     {1, 8234, false, false},  {2, 8224, false, true},   {3, 8165, false, false},
    {4, 8158, false, true},   {5, 8145, true, false},   {6, 8179, true, false},   {7, 8225, false, true},
    {8, 8226, false, true},   {9, 8227, false, false},  {10, 8170, false, true},  {11, 8153, false, false},
    {12, 8163, false, false}, {13, 8237, false, false}, {14, 8229, true, true},   {15, 8230, false, false},
    {16, 8231, false, false}, {17, 8232, false, false}, {18, 8233, false, false}, {19, 8239, false, false},
    {20, 8235, false, false}, {21, 8236, false, false}, {22, 8238, false, false}, {23, 8240, false, false},
    {24, 8243, false, false}, {25, 8244, false, false}, {26, 8245, false, false}, {27, 8246, true, false},
    {28, 8200, false, false}, {30, 8890, false, false},
};

const AdjustmentTypeRow* FindTypeRow(std::int32_t id) {
    for (const auto& row : kTypeRows)
        if (row.id == id) return &row;
    return nullptr;
}

}  // namespace

std::int32_t CAdjustmentLayerSettings::GetAdjustmentLayerNameStringId(std::int32_t typeId) {
    const AdjustmentTypeRow* row = FindTypeRow(typeId);
    return row ? row->nameStringId : 0;
}

std::string GetAdjustmentLayerTypeName(std::int32_t typeId) {
    const std::int32_t id = CAdjustmentLayerSettings::GetAdjustmentLayerNameStringId(typeId);
    if (id <= 0) return {};
    // The name is read into a buffer of 300 characters.
    return sys::TruncateUtf16(LoadAdjustmentString(static_cast<unsigned int>(id)), 299);
}

bool CAdjustmentLayerSettings::NeedsFullDepthSource() const {
    const AdjustmentTypeRow* row = FindTypeRow(GetTypeId());
    return row && row->fullDepth;
}

bool CAdjustmentLayerSettings::AcceptsDisplaySource() const {
    const AdjustmentTypeRow* row = FindTypeRow(GetTypeId());
    return row && row->displaySource;
}

// ---------------------------------------------------------------------------
// Number texts

namespace {

// Numbers in stored elements and command documents use '.' whatever the
// process locale is.
std::int32_t ParseInt32(std::string_view t) { return sys::Atoi(t); }

std::optional<double> ParseDouble(const std::string& t) { return ParseParameterNumber(t); }

}  // namespace

// ---------------------------------------------------------------------------
// The numeric parameters of each type

namespace {

struct FieldSpec {
    const char* name;
    bool isFloat;
    double initial;
    const char* command;  // the id in command documents; null: not imported
};

constexpr FieldSpec kExposureFields[] = {{"Brightness", false, 0, "Brightness"}, {"Contrast", false, 0, "Contrast"}};
constexpr FieldSpec kBlurFields[] = {
    {"Radius", false, 20, "Radius"}, {"Angle", false, 0, "Angle"}, {"blurType", false, 0, "BlurType"}};
constexpr FieldSpec kSaturationFields[] = {{"Saturation", false, 50, "Saturation"}};
constexpr FieldSpec kPosterizeFields[] = {{"Levels", false, 4, "Levels"}};
constexpr FieldSpec kCurvesFields[] = {{"CurrentChannel", false, 3, "CurrentChannel"},
                                       {"ShowHistogram", false, 1, "ShowHistogram"}};
constexpr FieldSpec kInvertFields[] = {{"Levels", false, 4, nullptr}};
constexpr FieldSpec kDirectionalBlurFields[] = {{"Strength", false, 40, "Strength"}, {"Angle", false, 0, "Angle"}};
constexpr FieldSpec kAddSolidColorFields[] = {{"Red", false, 200, "Red"}, {"Green", false, 200, "Green"},
                                              {"Blue", false, 0, "Blue"}, {"Density", false, 30, "Density"}};
constexpr FieldSpec kBlackAndWhiteFields[] = {{"Red", false, 30, "Red"}, {"Green", false, 59, "Green"},
                                              {"Blue", false, 11, "Blue"}, {"Brightness", false, 0, "Brightness"}};
constexpr FieldSpec kThresholdFields[] = {{"Threshold", false, 50, "Threshold"}};
constexpr FieldSpec kHueSatLightFields[] = {
    {"Hue", false, 0, "Hue"}, {"Saturation", false, 0, "Saturation"}, {"Lightness", false, 0, "Lightness"}};
constexpr FieldSpec kRGBFields[] = {{"Red", false, 0, "Red"}, {"Green", false, 0, "Green"}, {"Blue", false, 0, "Blue"}};
constexpr FieldSpec kClarityFields[] = {{"Clarity", false, 0, "Clarity"},
                                        {"Orton", false, 0, "Orton"},
                                        {"SoftLight", false, 0, "SoftLight"},
                                        {"TonalWidth", false, 50, "TonalWidth"},
                                        {"EnhancedEdgeProcessing", false, 1, "EnhancedEdgeProcessing"},
                                        {"Radius", false, 30, "Radius"}};
constexpr FieldSpec kLevelsFields[] = {
    {"BlackPointRGB", false, 0, "BlackPointRGB"},     {"WhitePointRGB", false, 255, "WhitePointRGB"},
    {"GammaRGB", true, 1, "GammaRGB"},                {"BlackPointRed", false, 0, "BlackPointRed"},
    {"WhitePointRed", false, 255, "WhitePointRed"},   {"GammaRed", true, 1, "GammaRed"},
    {"BlackPointGreen", false, 0, "BlackPointGreen"}, {"WhitePointGreen", false, 255, "WhitePointGreen"},
    {"GammaGreen", true, 1, "GammaGreen"},            {"BlackPointBlue", false, 0, "BlackPointBlue"},
    {"WhitePointBlue", false, 255, "WhitePointBlue"}, {"GammaBlue", true, 1, "GammaBlue"},
    {"CurrentChannel", false, 3, nullptr}};
constexpr FieldSpec kVignetteFields[] = {
    {"Strength", false, 50, "Strength"}, {"Distance", false, 50, "Distance"}, {"Shape", false, 50, "Shape"}};
constexpr FieldSpec kSharpenFields[] = {{"Strength", false, 70, "Strength"}, {"Radius", false, 3, "Radius"},
                                        {"Threshold", false, 1, "Threshold"}, {"Detail", false, 50, "Detail"}};
constexpr FieldSpec kVibranceFields[] = {{"Hue", false, 0, "Hue"},
                                         {"Saturation", false, 0, "Saturation"},
                                         {"Lightness", false, 0, "Lightness"},
                                         {"Vibrance", false, 0, "Vibrance"}};
constexpr FieldSpec kAdvancedColorFields[] = {{"Vibrance", false, 0, "Vibrance"},
                                              {"activeChannel", false, 0, "ActiveChannel"}};
constexpr FieldSpec kLCEFields[] = {{"Brightening", true, 0.25, "Brightening"}, {"Darkening", true, 0, "Darkening"}};
constexpr FieldSpec kGradientMapFields[] = {{"Red", false, 0, "Red"},         {"Green", false, 0, "Green"},
                                            {"Blue", false, 255, "Blue"},     {"RedEnd", false, 255, "RedEnd"},
                                            {"GreenEnd", false, 124, "GreenEnd"}, {"BlueEnd", false, 0, "BlueEnd"}};
constexpr FieldSpec kSkinTuneFields[] = {
    {"Smoothing", true, 0.25, "Smoothing"}, {"Glow", true, 0, "Glow"}, {"Radius", true, 0.5, "Radius"}};
constexpr FieldSpec kWhiteBalanceFields[] = {{"TemperatureOffset", true, 0, "TemperatureOffset"},
                                             {"TintOffset", true, 0, "TintOffset"}};
constexpr FieldSpec kDehazeFields[] = {{"Amount", true, 0.25, "Amount"}};
constexpr FieldSpec kDenoiseFields[] = {{"LumaAmount", true, 0.2, "LumaAmount"},
                                        {"ColorAmount", true, 0.5, "ColorAmount"}};
constexpr FieldSpec kSplitToneFields[] = {{"ShadowsHue", false, 0, nullptr},
                                          {"ShadowsSaturation", false, 0, nullptr},
                                          {"HighlightsHue", false, 0, nullptr},
                                          {"HighlightsSaturation", false, 0, nullptr},
                                          {"Balance", false, 0, nullptr}};
constexpr FieldSpec kColorLUTFields[] = {
    {"Extents00", false, 0, nullptr}, {"Extents01", false, 0, nullptr}, {"Extents02", false, 0, nullptr}};

std::span<const FieldSpec> FieldsOf(std::int32_t typeId) {
    switch (typeId) {
        case 1: return kExposureFields;
        case 2: return kBlurFields;
        case 3: return kSaturationFields;
        case 4: return kPosterizeFields;
        case 5: return kCurvesFields;
        case 6: return kInvertFields;
        case 7: return kDirectionalBlurFields;
        case 8: return kAddSolidColorFields;
        case 9: return kBlackAndWhiteFields;
        case 10: return kThresholdFields;
        case 11: return kHueSatLightFields;
        case 12: return kRGBFields;
        case 13: return kClarityFields;
        case 14: return kLevelsFields;
        case 15: return kVignetteFields;
        case 16: return kSharpenFields;
        case 17: return kHueSatLightFields;
        case 18: return kVibranceFields;
        case 19: return kAdvancedColorFields;
        case 20: return kLCEFields;
        case 21: return kGradientMapFields;
        case 22: return kSkinTuneFields;
        case 24: return kWhiteBalanceFields;
        case 25: return kDehazeFields;
        case 26: return kDenoiseFields;
        case 28: return kSplitToneFields;
        case 30: return kColorLUTFields;
        default: return {};
    }
}

const FieldSpec* FindField(std::int32_t typeId, std::string_view name) {
    for (const FieldSpec& f : FieldsOf(typeId))
        if (name == f.name) return &f;
    return nullptr;
}

// Stored children that are kept but take no part in comparisons: where a
// look-up table came from, and keys a class compares in its own way.
bool IsUncomparedKey(std::int32_t typeId, const std::string& key) {
    if (typeId == 30) return key == "Title" || key == "FilePath";
    if (typeId == 23) return key == "PhotoEffectName";
    return false;
}

bool NodesClose(const std::vector<CAdjustmentLayerCurvesSettings::Node>& a,
                const std::vector<CAdjustmentLayerCurvesSettings::Node>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(std::fabs(a[i].x - b[i].x) < 0.001) || !(std::fabs(a[i].y - b[i].y) < 0.001)) return false;
    return true;
}

}  // namespace

namespace {

// A child name that the XML writer can put out as it stands and read back:
// a letter or '_' first, then letters, digits, '_', '-', '.' or ':'. Other
// keys (set by code, or odd names the lenient reader let through) are not
// written: they would break the element or come back as something else.
bool IsWritableName(std::string_view name) {
    if (name.empty()) return false;
    const auto letter = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; };
    if (!letter(static_cast<unsigned char>(name[0]))) return false;
    for (const char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.' && c != ':') return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<qel::CXMLNode> CAdjustmentLayerSettings::NewSettingsElement() const {
    auto e = std::make_unique<qel::CXMLNode>(m_typeName);
    // Major versions below 2 are written as the bare major number; this
    // program writes parameter set 1.0, whatever version it read.
    e->AppendAttribute("version", "1");
    return e;
}

void CAdjustmentLayerSettings::ForgetDefaultFields() {
    for (const FieldSpec& f : FieldsOf(m_typeId)) {
        auto it = Params.find(f.name);
        if (it == Params.end()) continue;
        const bool isDefault = f.isFloat ? GetFloatParam(f.name) == static_cast<float>(f.initial)
                                         : GetIntParam(f.name) == static_cast<std::int32_t>(f.initial);
        if (isDefault) Params.erase(it);
    }
}

void CAdjustmentLayerSettings::AppendNumericFields(qel::CXMLNode* element) const {
    for (const FieldSpec& f : FieldsOf(m_typeId)) {
        const std::string text = f.isFloat ? sys::Format("%.12f", static_cast<double>(GetFloatParam(f.name)))
                                           : std::to_string(GetIntParam(f.name));
        element->AppendChild(std::make_unique<qel::CXMLNode>(f.name))->SetText(std::string_view(text));
    }
}

void CAdjustmentLayerSettings::AppendOtherStoredChildren(qel::CXMLNode* element,
                                                         std::initializer_list<std::string_view> own) const {
    for (const auto& [key, value] : Params) {
        if (FindField(m_typeId, key) || std::find(own.begin(), own.end(), key) != own.end()) continue;
        if (!IsWritableName(key)) continue;
        auto* c = element->AppendChild(std::make_unique<qel::CXMLNode>(key));
        if (!value.empty()) c->SetText(std::string_view(value));
    }
}

qel::CXMLNode* CAdjustmentLayerSettings::AttachSettingsElement(qel::CXMLNode* parent,
                                                               std::unique_ptr<qel::CXMLNode> element) {
    return parent ? parent->AppendChild(std::move(element)) : element.release();
}

std::int32_t CAdjustmentLayerSettings::GetIntParam(std::string_view name) const {
    auto it = Params.find(std::string(name));
    if (it != Params.end()) return ParseInt32(it->second);
    const FieldSpec* f = FindField(m_typeId, name);
    return f ? static_cast<std::int32_t>(f->initial) : 0;
}

float CAdjustmentLayerSettings::GetFloatParam(std::string_view name) const {
    const FieldSpec* f = FindField(m_typeId, name);
    const float initial = f ? static_cast<float>(f->initial) : 0.0f;
    auto it = Params.find(std::string(name));
    if (it == Params.end()) return initial;
    const std::optional<double> v = ParseDouble(it->second);
    return v && std::isfinite(static_cast<float>(*v)) ? static_cast<float>(*v) : initial;
}

void CAdjustmentLayerSettings::SetIntParam(std::string_view name, std::int32_t value) {
    Params[std::string(name)] = std::to_string(value);
}

void CAdjustmentLayerSettings::SetFloatParam(std::string_view name, float value) {
    Params[std::string(name)] = sys::Format("%.12f", static_cast<double>(value));
}

bool CAdjustmentLayerSettings::Equals(const CAdjustmentLayerSettings& other) const {
    if (this == &other) return true;
    if (typeid(*this) != typeid(other) || m_typeId != other.m_typeId || m_major != other.m_major) return false;
    for (const FieldSpec& f : FieldsOf(m_typeId)) {
        if (f.isFloat ? GetFloatParam(f.name) != other.GetFloatParam(f.name)
                      : GetIntParam(f.name) != other.GetIntParam(f.name))
            return false;
    }
    // Any other stored child counts too, compared as text.
    const auto extraEqual = [&](const CAdjustmentLayerSettings& a, const CAdjustmentLayerSettings& b) {
        for (const auto& [key, value] : a.Params) {
            if (FindField(m_typeId, key) || IsUncomparedKey(m_typeId, key)) continue;
            auto it = b.Params.find(key);
            if (it == b.Params.end() || it->second != value) return false;
        }
        return true;
    };
    return extraEqual(*this, other) && extraEqual(other, *this);
}

bool CAdjustmentLayerSettings::LoadFromXml(std::string text) {
    COBRAXXMLParser document;
    if (!document.Parse(text)) return false;
    ReadCommandParameters(document);
    return true;
}

void CAdjustmentLayerSettings::ReadCommandParameters(COBRAXXMLParser& document) {
    for (const FieldSpec& f : FieldsOf(m_typeId)) {
        if (!f.command) continue;
        if (f.isFloat) {
            double v = 0;
            if (document.GetFloatParam(f.command, v) && std::isfinite(static_cast<float>(v)))
                SetFloatParam(f.name, static_cast<float>(v));
        } else {
            std::int32_t v = 0;
            if (document.GetIntParam(f.command, v)) SetIntParam(f.name, v);
        }
    }
}

// ---- classes with parameters beyond the numeric ones ----

namespace {
// More control points than any curve window makes; larger counts in a
// command document are refused rather than allocated.
constexpr std::int32_t kMaxCurveNodes = 1024;

// Array parameters: the stored values are read into room for far more than
// a class takes, then the first `take` of them (fewer when fewer are stored)
// replace the leading entries of `into`, which holds at least `take`. Further
// stored values are ignored and entries past the stored count keep theirs.
// False, with `into` unchanged, when the read fails.
constexpr std::int32_t kCommandArrayRoom = 4096;

template <class T, class Read>
bool ReadLeadingValues(Read&& read, std::size_t take, std::vector<T>& into) {
    std::vector<T> values(static_cast<std::size_t>(kCommandArrayRoom));
    std::int32_t count = 0;
    if (!read(values.data(), kCommandArrayRoom, count)) return false;
    std::copy_n(values.begin(), std::min(static_cast<std::size_t>(count), take), into.begin());
    return true;
}

bool ReadLeadingFloats(const COBRAXXMLParser& document, const char* id, std::size_t take, std::vector<float>& into) {
    return ReadLeadingValues<float>(
        [&](float* values, std::int32_t room, std::int32_t& count) {
            return document.GetFloatingPointArrayParam(id, values, room, count);
        },
        take, into);
}

bool ReadLeadingInts(const COBRAXXMLParser& document, const char* id, std::size_t take, std::vector<int>& into) {
    return ReadLeadingValues<int>(
        [&](int* values, std::int32_t room, std::int32_t& count) {
            return document.GetIntArrayParam(id, values, room, count);
        },
        take, into);
}
}  // namespace

bool CAdjustmentLayerCurvesSettings::Equals(const CAdjustmentLayerSettings& other) const {
    if (!CAdjustmentLayerSettings::Equals(other)) return false;
    const auto& o = static_cast<const CAdjustmentLayerCurvesSettings&>(other);
    if (Tables != o.Tables) return false;
    for (std::size_t n = 0; n < Nodes.size(); ++n)
        if (!NodesClose(Nodes[n], o.Nodes[n])) return false;
    return true;
}

void CAdjustmentLayerCurvesSettings::ReadCommandParameters(COBRAXXMLParser& document) {
    // CurrentChannel and ShowHistogram.
    CAdjustmentLayerSettings::ReadCommandParameters(document);
    struct List {
        const char* count;
        const char* prefix;
        std::size_t index;  // into Nodes (RGB, red, green, blue)
    };
    static const List lists[] = {
        {"NumBlueNodes", "BlueNodes", 3}, {"NumRedNodes", "RedNodes", 1},
        {"NumGreenNodes", "GreenNodes", 2}, {"NumRGBNodes", "RGBNodes", 0}};
    for (const List& l : lists) {
        std::int32_t n = 0;
        if (document.GetIntParam(l.count, n) && n >= 0 && n <= kMaxCurveNodes)
            Nodes[l.index].resize(static_cast<std::size_t>(n));
    }
    for (const List& l : lists) {
        auto& nodes = Nodes[l.index];
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const std::string suffix = std::to_string(i);
            double v = 0;
            if (document.GetFloatParam(std::string(l.prefix) + "X" + suffix, v)) nodes[i].x = v;
            if (document.GetFloatParam(std::string(l.prefix) + "Y" + suffix, v)) nodes[i].y = v;
        }
    }
    static const char* const arrays[3] = {"RedCurveArray", "GreenCurveArray", "BlueCurveArray"};
    for (std::size_t c = 0; c < 3; ++c) {
        std::vector<float> table = Tables[c];
        if (table.size() < 256) {
            // A short stored table is completed with the straight curve.
            const std::vector<float> identity = IdentityTable();
            for (std::size_t i = table.size(); i < 256; ++i) table.push_back(identity[i]);
        }
        if (ReadLeadingFloats(document, arrays[c], 256, table)) Tables[c] = std::move(table);
    }
}

bool CAdjustmentLayerColorLUTSettings::Equals(const CAdjustmentLayerSettings& other) const {
    return CAdjustmentLayerSettings::Equals(other) &&
           Data == static_cast<const CAdjustmentLayerColorLUTSettings&>(other).Data;
}

bool CAdjustmentLayerAdvancedColorSettings::Equals(const CAdjustmentLayerSettings& other) const {
    return CAdjustmentLayerSettings::Equals(other) &&
           Bands == static_cast<const CAdjustmentLayerAdvancedColorSettings&>(other).Bands;
}

void CAdjustmentLayerAdvancedColorSettings::ReadCommandParameters(COBRAXXMLParser& document) {
    // Vibrance and the shown band.
    CAdjustmentLayerSettings::ReadCommandParameters(document);
    for (std::size_t k = 0; k < Bands.size(); ++k) {
        std::vector<int> band(Bands[k].begin(), Bands[k].end());
        if (band.size() < 8) band.resize(8, 0);
        if (ReadLeadingInts(document, kBandNames[k], 8, band)) Bands[k].assign(band.begin(), band.end());
    }
}

bool CAdjustmentLayerLowLightSettings::Equals(const CAdjustmentLayerSettings& other) const {
    if (!CAdjustmentLayerSettings::Equals(other)) return false;
    const auto& o = static_cast<const CAdjustmentLayerLowLightSettings&>(other);
    return ScotopicWhite == o.ScotopicWhite && Curve == o.Curve && NodesClose(Nodes, o.Nodes);
}

// ---- directional blur, local contrast, skin tune, photo effect, dehaze, denoise ----

std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerDirectionalBlurSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerDirectionalBlurSettings>(*this);
}

qel::CXMLNode* CAdjustmentLayerLCESettings::WriteXml(qel::CXMLNode* parent) const {
    auto e = NewSettingsElement();
    AppendNumericFields(e.get());  // Brightening, Darkening
    WriteFloatArray(e.get(), kEqualizerName, ZevodOdualizerValues);
    AppendOtherStoredChildren(e.get(), {kEqualizerName});
    return AttachSettingsElement(parent, std::move(e));
}

bool CAdjustmentLayerLCESettings::ReadXml(const qel::CXMLNode* element) {
    if (!CAdjustmentLayerSettings::ReadXml(element)) return false;
    Params.erase(kEqualizerName);
    return ReadFloatArray(element->FindChild(kEqualizerName), ZevodOdualizerValues);
}

std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerLCESettings::Clone() const {
    return std::make_shared<CAdjustmentLayerLCESettings>(*this);
}

bool CAdjustmentLayerLCESettings::Equals(const CAdjustmentLayerSettings& other) const {
    return CAdjustmentLayerSettings::Equals(other) &&
           ZevodOdualizerValues == static_cast<const CAdjustmentLayerLCESettings&>(other).ZevodOdualizerValues;
}

void CAdjustmentLayerLCESettings::ReadCommandParameters(COBRAXXMLParser& document) {
    // Brightening and Darkening.
    CAdjustmentLayerSettings::ReadCommandParameters(document);
    std::vector<float> bands = ZevodOdualizerValues;
    if (bands.size() < 5) bands.resize(5, 0.0f);
    if (ReadLeadingFloats(document, kEqualizerName, 5, bands)) ZevodOdualizerValues = std::move(bands);
}

std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerSkinTuneSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerSkinTuneSettings>(*this);
}

std::int32_t CAdjustmentLayerPhotoEffectSettings::LookIndex(std::string_view key) {
    for (std::int32_t i = 0; i < kLookCount; ++i)
        if (key == kLooks[i].key) return i;
    return 0;
}

std::int32_t CAdjustmentLayerPhotoEffectSettings::GetEffectIndex() const {
    auto it = Params.find("PhotoEffectName");
    return it == Params.end() ? 0 : LookIndex(it->second);
}

void CAdjustmentLayerPhotoEffectSettings::SetEffectIndex(std::int32_t index) {
    Params["PhotoEffectName"] = kLooks[index >= 0 && index < kLookCount ? index : 0].key;
}

qel::CXMLNode* CAdjustmentLayerPhotoEffectSettings::WriteXml(qel::CXMLNode* parent) const {
    // The look is always written, by its key.
    auto e = NewSettingsElement();
    e->AppendChild(std::make_unique<qel::CXMLNode>("PhotoEffectName"))
        ->SetText(std::string_view(kLooks[GetEffectIndex()].key));
    AppendOtherStoredChildren(e.get(), {"PhotoEffectName"});
    return AttachSettingsElement(parent, std::move(e));
}

bool CAdjustmentLayerPhotoEffectSettings::ReadXml(const qel::CXMLNode* element) {
    const std::int32_t before = GetEffectIndex();
    if (!CAdjustmentLayerSettings::ReadXml(element)) return false;
    const qel::CXMLNode* name = element->FindChild("PhotoEffectName");
    if (!name || !name->HasText() || name->GetText().empty()) {
        SetEffectIndex(before);
        return name != nullptr;
    }
    SetEffectIndex(LookIndex(name->GetText()));
    return true;
}

std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerPhotoEffectSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerPhotoEffectSettings>(*this);
}

bool CAdjustmentLayerPhotoEffectSettings::Equals(const CAdjustmentLayerSettings& other) const {
    return CAdjustmentLayerSettings::Equals(other) &&
           GetEffectIndex() == static_cast<const CAdjustmentLayerPhotoEffectSettings&>(other).GetEffectIndex();
}

void CAdjustmentLayerPhotoEffectSettings::ReadCommandParameters(COBRAXXMLParser& document) {
    if (const std::optional<std::string> key = document.GetStringParamCopy("PhotoEffectName"))
        SetEffectIndex(LookIndex(*key));
}

std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerDehazeSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerDehazeSettings>(*this);
}

std::shared_ptr<CAdjustmentLayerSettings> CAdjustmentLayerDenoiseSettings::Clone() const {
    return std::make_shared<CAdjustmentLayerDenoiseSettings>(*this);
}

// ---------------------------------------------------------------------------
// Effect chains

namespace {

using ChainPtr = std::shared_ptr<CAdjustmentLayerEffectChain>;
using gfx::FAILED;
using gfx::HRESULT;
using gfx::S_OK;

struct Device {
    gfx::DeviceContextPtr context;
    gfx::FactoryPtr factory;
};

bool GetDevice(const std::shared_ptr<CDirect2DContextWrapper>& wrapper, Device& device) {
    if (!wrapper) return false;
    device.context = wrapper->GetDeviceContext();
    device.factory = wrapper->GetFactory();
    return device.context && device.factory;
}

// Registers the program effect E (asked every time; a registered effect
// registers again) and creates it; null on either failure.
template <class E>
gfx::EffectPtr CreateProgramEffect(const std::shared_ptr<CDirect2DContextWrapper>& wrapper, HRESULT* hr = nullptr) {
    Device device;
    if (!GetDevice(wrapper, device)) return nullptr;
    if (FAILED(E::Register(device.factory.get()))) return nullptr;
    return device.context->CreateEffect(E::kClsid, hr);
}

gfx::EffectPtr CreateBuiltin(const std::shared_ptr<CDirect2DContextWrapper>& wrapper, const gfx::GUID& clsid) {
    Device device;
    if (!GetDevice(wrapper, device)) return nullptr;
    return device.context->CreateEffect(clsid);
}

void SetFloat(const gfx::EffectPtr& e, std::uint32_t index, float v) {
    e->SetValue(index, gfx::PropertyType::Unknown, &v, 4);
}
void SetUInt(const gfx::EffectPtr& e, std::uint32_t index, std::uint32_t v) {
    e->SetValue(index, gfx::PropertyType::Unknown, &v, 4);
}
void SetTable(const gfx::EffectPtr& e, std::uint32_t index, const float* table, std::size_t count) {
    // An empty table keeps the effect's straight one.
    if (count) e->SetValue(index, gfx::PropertyType::Unknown, table, static_cast<std::uint32_t>(count * 4));
}

ChainPtr Single(const gfx::EffectPtr& effect) {
    if (!effect) return nullptr;
    auto chain = std::make_shared<CAdjustmentLayerEffectChain>();
    chain->Add(effect, 0);
    return chain;
}

// The built-in blurs take deviations of 0 to 250 and keep their old one for
// anything else, so larger (or negative) radii are held at those limits.
float BlurDeviation(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 250.0f) : 0.0f; }

constexpr float kPercent = 0.01f;
constexpr float kLevel = 0.003921569f;     // 1/255
constexpr float kChannel256 = 0.00390625f;  // 1/256

// How a stored parameter becomes the value of an effect property.
enum class ParamScale : std::uint8_t {
    Percent,       // the integer x 0.01
    TwicePercent,  // the integer x 2 x 0.01
    Channel256,    // the integer / 256 (colour channels 0..255)
    Level,         // the integer / 255
    Whole,         // the integer as it is
    Float,         // the stored floating-point value
    RenderScale,   // the integer x the rendering's scale (sizes in document pixels)
    Turn,          // the integer (degrees) / 360
    Flag,          // the integer as a 32-bit integer (Boolean and whole properties)
    ClarityRadius,  // the integer x 0.0001 + 0.0005, at every scale
    SkinRadius,    // 0.02 x the stored value squared + 0.0005
    ImageSize,     // (width, height) of the layer x the rendering's scale
    Scale,         // the rendering's scale itself
};

// The program effects the adjustment layers draw with: which property of
// the effect each parameter of the layer sets, and how it is scaled. The
// properties are set in this order; those not listed keep the effect's own
// values.
struct EffectParam {
    gfx::GUID effect;
    std::uint32_t index;
    const char* name;
    ParamScale scale;
};
constexpr EffectParam kEffectParams[] = {
    {pgpu::CD2DEffectExposure::kClsid, 0, "Brightness", ParamScale::TwicePercent},
    {pgpu::CD2DEffectExposure::kClsid, 1, "Contrast", ParamScale::Percent},
    {pgpu::CD2DEffectAddSolidColor::kClsid, 0, "Red", ParamScale::Channel256},
    {pgpu::CD2DEffectAddSolidColor::kClsid, 1, "Green", ParamScale::Channel256},
    {pgpu::CD2DEffectAddSolidColor::kClsid, 2, "Blue", ParamScale::Channel256},
    {pgpu::CD2DEffectAddSolidColor::kClsid, 3, "Density", ParamScale::Percent},
    {pgpu::CD2DEffectBlackAndWhite::kClsid, 0, "Red", ParamScale::Percent},
    {pgpu::CD2DEffectBlackAndWhite::kClsid, 1, "Green", ParamScale::Percent},
    {pgpu::CD2DEffectBlackAndWhite::kClsid, 2, "Blue", ParamScale::Percent},
    {pgpu::CD2DEffectBlackAndWhite::kClsid, 3, "Brightness", ParamScale::Percent},
    {pgpu::CD2DEffectThreshold::kClsid, 0, "Threshold", ParamScale::Percent},
    {pgpu::CD2DEffectRGB::kClsid, 0, "Red", ParamScale::Percent},
    {pgpu::CD2DEffectRGB::kClsid, 1, "Green", ParamScale::Percent},
    {pgpu::CD2DEffectRGB::kClsid, 2, "Blue", ParamScale::Percent},
    {pgpu::CD2DEffectLevels::kClsid, 0, "BlackPointRGB", ParamScale::Level},
    {pgpu::CD2DEffectLevels::kClsid, 1, "WhitePointRGB", ParamScale::Level},
    {pgpu::CD2DEffectLevels::kClsid, 2, "GammaRGB", ParamScale::Float},
    {pgpu::CD2DEffectLevels::kClsid, 3, "BlackPointRed", ParamScale::Level},
    {pgpu::CD2DEffectLevels::kClsid, 4, "WhitePointRed", ParamScale::Level},
    {pgpu::CD2DEffectLevels::kClsid, 5, "GammaRed", ParamScale::Float},
    {pgpu::CD2DEffectLevels::kClsid, 6, "BlackPointGreen", ParamScale::Level},
    {pgpu::CD2DEffectLevels::kClsid, 7, "WhitePointGreen", ParamScale::Level},
    {pgpu::CD2DEffectLevels::kClsid, 8, "GammaGreen", ParamScale::Float},
    {pgpu::CD2DEffectLevels::kClsid, 9, "BlackPointBlue", ParamScale::Level},
    {pgpu::CD2DEffectLevels::kClsid, 10, "WhitePointBlue", ParamScale::Level},
    {pgpu::CD2DEffectLevels::kClsid, 11, "GammaBlue", ParamScale::Float},
    {pgpu::CD2DEffectVignette::kClsid, 0, "Strength", ParamScale::Percent},
    {pgpu::CD2DEffectVignette::kClsid, 1, "Distance", ParamScale::Percent},
    {pgpu::CD2DEffectVignette::kClsid, 2, "Shape", ParamScale::Percent},
    {pgpu::CD2DEffectUnsharpMask::kClsid, 0, "Strength", ParamScale::Percent},
    {pgpu::CD2DEffectUnsharpMask::kClsid, 1, "Radius", ParamScale::RenderScale},
    {pgpu::CD2DEffectUnsharpMask::kClsid, 2, "Threshold", ParamScale::Percent},
    {pgpu::CD2DEffectUnsharpMask::kClsid, 3, "Detail", ParamScale::Whole},
    {pgpu::CD2DEffectHSL::kClsid, 0, "Hue", ParamScale::Percent},
    {pgpu::CD2DEffectHSL::kClsid, 1, "Saturation", ParamScale::Percent},
    {pgpu::CD2DEffectHSL::kClsid, 2, "Lightness", ParamScale::Percent},
    {pgpu::CD2DEffectColorBalance::kClsid, 0, "Hue", ParamScale::Percent},
    {pgpu::CD2DEffectColorBalance::kClsid, 1, "Saturation", ParamScale::Percent},
    {pgpu::CD2DEffectColorBalance::kClsid, 2, "Lightness", ParamScale::Percent},
    {pgpu::CD2DEffectVibrance::kClsid, 0, "Hue", ParamScale::Percent},
    {pgpu::CD2DEffectVibrance::kClsid, 1, "Saturation", ParamScale::Percent},
    {pgpu::CD2DEffectVibrance::kClsid, 2, "Lightness", ParamScale::Percent},
    {pgpu::CD2DEffectVibrance::kClsid, 3, "Vibrance", ParamScale::Percent},
    // Indices 3 and 7 (the alphas) keep the effect's own values.
    {pgpu::CD2DEffectGradientMap::kClsid, 0, "Red", ParamScale::Channel256},
    {pgpu::CD2DEffectGradientMap::kClsid, 1, "Green", ParamScale::Channel256},
    {pgpu::CD2DEffectGradientMap::kClsid, 2, "Blue", ParamScale::Channel256},
    {pgpu::CD2DEffectGradientMap::kClsid, 4, "RedEnd", ParamScale::Channel256},
    {pgpu::CD2DEffectGradientMap::kClsid, 5, "GreenEnd", ParamScale::Channel256},
    {pgpu::CD2DEffectGradientMap::kClsid, 6, "BlueEnd", ParamScale::Channel256},
    {pgpu::CD2DEffectWhiteBalance::kClsid, 0, "TemperatureOffset", ParamScale::Float},
    {pgpu::CD2DEffectWhiteBalance::kClsid, 1, "TintOffset", ParamScale::Float},
    {pgpu::CD2DEffectSplitTone::kClsid, 0, "ShadowsHue", ParamScale::Turn},
    {pgpu::CD2DEffectSplitTone::kClsid, 1, "ShadowsSaturation", ParamScale::Percent},
    {pgpu::CD2DEffectSplitTone::kClsid, 2, "HighlightsHue", ParamScale::Turn},
    {pgpu::CD2DEffectSplitTone::kClsid, 3, "HighlightsSaturation", ParamScale::Percent},
    {pgpu::CD2DEffectSplitTone::kClsid, 4, "Balance", ParamScale::Whole},
    {pgpu::CD2DEffectClarity::kClsid, 0, "Clarity", ParamScale::Percent},
    {pgpu::CD2DEffectClarity::kClsid, 1, "Orton", ParamScale::Percent},
    {pgpu::CD2DEffectClarity::kClsid, 2, "SoftLight", ParamScale::Percent},
    {pgpu::CD2DEffectClarity::kClsid, 3, "TonalWidth", ParamScale::Percent},
    {pgpu::CD2DEffectClarity::kClsid, 4, "EnhancedEdgeProcessing", ParamScale::Flag},
    {pgpu::CD2DEffectClarity::kClsid, 5, "Radius", ParamScale::ClarityRadius},
    {pgpu::CD2DEffectClarity::kClsid, 6, nullptr, ParamScale::ImageSize},
    // Indices 1 to 24 (the hue bands) are set from the band arrays.
    {pgpu::CD2DEffectAdvancedColor::kClsid, 0, "Vibrance", ParamScale::Percent},
    // Indices 2 to 6 (the equalizer) are set from its array.
    {pgpu::CD2DEffectLCE::kClsid, 0, "Brightening", ParamScale::Float},
    {pgpu::CD2DEffectLCE::kClsid, 1, "Darkening", ParamScale::Float},
    {pgpu::CD2DEffectLCE::kClsid, 7, nullptr, ParamScale::ImageSize},
    {pgpu::CD2DEffectSkinTune::kClsid, 0, "Smoothing", ParamScale::Float},
    {pgpu::CD2DEffectSkinTune::kClsid, 1, "Glow", ParamScale::Float},
    {pgpu::CD2DEffectSkinTune::kClsid, 2, "Radius", ParamScale::SkinRadius},
    {pgpu::CD2DEffectSkinTune::kClsid, 3, nullptr, ParamScale::ImageSize},
    // QualityLevel keeps the effect's own value.
    {pgpu::CD2DEffectDehaze::kClsid, 0, "Amount", ParamScale::Float},
    {pgpu::CD2DEffectDehaze::kClsid, 1, nullptr, ParamScale::ImageSize},
    {pgpu::CD2DEffectDenoise::kClsid, 0, "LumaAmount", ParamScale::Float},
    {pgpu::CD2DEffectDenoise::kClsid, 1, "ColorAmount", ParamScale::Float},
    {pgpu::CD2DEffectDenoise::kClsid, 2, nullptr, ParamScale::ImageSize},
    {pgpu::CD2DEffectDenoise::kClsid, 3, nullptr, ParamScale::Scale},
};

float ParamValue(const CAdjustmentLayerSettings& settings, const EffectParam& p, const AdjustmentRenderScale& scale) {
    switch (p.scale) {
        case ParamScale::Percent: return static_cast<float>(settings.GetIntParam(p.name)) * kPercent;
        case ParamScale::TwicePercent: return static_cast<float>(2.0 * settings.GetIntParam(p.name)) * kPercent;
        case ParamScale::Channel256: return static_cast<float>(settings.GetIntParam(p.name)) * kChannel256;
        case ParamScale::Level: return static_cast<float>(settings.GetIntParam(p.name)) * kLevel;
        case ParamScale::Whole: return static_cast<float>(settings.GetIntParam(p.name));
        case ParamScale::Float: return settings.GetFloatParam(p.name);
        case ParamScale::RenderScale: return static_cast<float>(settings.GetIntParam(p.name)) * scale.scale;
        case ParamScale::Turn: return static_cast<float>(settings.GetIntParam(p.name)) / 360.0f;
        case ParamScale::ClarityRadius:
            return static_cast<float>(settings.GetIntParam(p.name)) * 0.0001f + 0.0005f;
        case ParamScale::SkinRadius: {
            const float r = settings.GetFloatParam(p.name);
            return 0.02f * (r * r) + 0.0005f;
        }
        case ParamScale::Scale: return scale.scale;
        case ParamScale::Flag:
        case ParamScale::ImageSize: break;  // not single floats (ApplyParam)
    }
    return 0.0f;
}

// Sets one mapped property: 4 bytes for a number, 8 for the image size.
HRESULT ApplyParam(const gfx::EffectPtr& e, const CAdjustmentLayerSettings& settings, const EffectParam& p,
                   const AdjustmentRenderScale& scale) {
    switch (p.scale) {
        case ParamScale::Flag: {
            const std::int32_t v = settings.GetIntParam(p.name);
            return e->SetValue(p.index, gfx::PropertyType::Unknown, &v, 4);
        }
        case ParamScale::ImageSize: {
            const gfx::Vector2F size{static_cast<float>(scale.width) * scale.scale,
                                     static_cast<float>(scale.height) * scale.scale};
            return e->SetValue(p.index, gfx::PropertyType::Unknown, &size, 8);
        }
        default: {
            const float v = ParamValue(settings, p, scale);
            return e->SetValue(p.index, gfx::PropertyType::Unknown, &v, 4);
        }
    }
}

// Creates the program effect E (see CreateProgramEffect) with the properties
// kEffectParams gives it set from the settings' parameters; `failed`, when
// given, hears of every property that could not be set.
template <class E>
gfx::EffectPtr CreateMappedEffect(const CAdjustmentLayerSettings& settings,
                                  const std::shared_ptr<CDirect2DContextWrapper>& wrapper,
                                  const AdjustmentRenderScale& scale, HRESULT* hr = nullptr,
                                  const std::function<void(std::uint32_t, HRESULT)>& failed = {}) {
    gfx::EffectPtr e = CreateProgramEffect<E>(wrapper, hr);
    if (!e) return nullptr;
    for (const EffectParam& p : kEffectParams)
        if (p.effect == E::kClsid) {
            const HRESULT set = ApplyParam(e, settings, p, scale);
            if (FAILED(set) && failed) failed(p.index, set);
        }
    return e;
}

}  // namespace

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerExposureSettings::GetAdjustmentEffect(
    std::shared_ptr<CDirect2DContextWrapper>& context, AdjustmentRenderScale& scale) {
    HRESULT hr = S_OK;
    gfx::EffectPtr e = CreateMappedEffect<pgpu::CD2DEffectExposure>(*this, context, scale, &hr);
    if (!e && FAILED(hr))
        pgpu::CheckD2DResult(hr, __FILE__, __LINE__, "CAdjustmentLayerExposureSettings::GetAdjustmentEffect");
    return Single(e);
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerBlurSettings::GetAdjustmentEffect(
    std::shared_ptr<CDirect2DContextWrapper>& context, AdjustmentRenderScale& scale) {
    const std::int32_t type = GetIntParam("blurType");
    if (type != 0 && type != 1) return std::make_shared<CAdjustmentLayerEffectChain>();
    const float deviation = BlurDeviation(static_cast<float>(GetIntParam("Radius")) * scale.scale);
    gfx::EffectPtr e;
    if (type == 0) {
        e = CreateBuiltin(context, gfx::CLSID_GaussianBlur);
        if (!e) return nullptr;
        SetFloat(e, gfx::GAUSSIANBLUR_PROP_STANDARD_DEVIATION, deviation);
        SetUInt(e, gfx::GAUSSIANBLUR_PROP_BORDER_MODE, static_cast<std::uint32_t>(gfx::BorderMode::Hard));
    } else {
        e = CreateBuiltin(context, gfx::CLSID_DirectionalBlur);
        if (!e) return nullptr;
        SetFloat(e, gfx::DIRECTIONALBLUR_PROP_STANDARD_DEVIATION, deviation);
        SetFloat(e, gfx::DIRECTIONALBLUR_PROP_ANGLE, static_cast<float>(GetIntParam("Angle")));
        SetUInt(e, gfx::DIRECTIONALBLUR_PROP_BORDER_MODE, static_cast<std::uint32_t>(gfx::BorderMode::Hard));
    }
    return Single(e);
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerDirectionalBlurSettings::GetAdjustmentEffect(
    std::shared_ptr<CDirect2DContextWrapper>& context, AdjustmentRenderScale&) {
    gfx::EffectPtr e = CreateBuiltin(context, gfx::CLSID_DirectionalBlur);
    if (!e) return nullptr;
    // Not scaled: the same strength at every scale of the rendering.
    SetFloat(e, gfx::DIRECTIONALBLUR_PROP_STANDARD_DEVIATION, BlurDeviation(static_cast<float>(GetIntParam("Strength"))));
    SetFloat(e, gfx::DIRECTIONALBLUR_PROP_ANGLE, static_cast<float>(GetIntParam("Angle")));
    SetUInt(e, gfx::DIRECTIONALBLUR_PROP_BORDER_MODE, static_cast<std::uint32_t>(gfx::BorderMode::Hard));
    return Single(e);
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerSaturationSettings::GetAdjustmentEffect(
    std::shared_ptr<CDirect2DContextWrapper>& context, AdjustmentRenderScale&) {
    gfx::EffectPtr e = CreateBuiltin(context, gfx::CLSID_Saturation);
    if (!e) return nullptr;
    // The built-in effect takes 0..1 and refuses anything else.
    SetFloat(e, gfx::SATURATION_PROP_SATURATION,
             std::clamp(static_cast<float>(GetIntParam("Saturation")) * kPercent, 0.0f, 1.0f));
    return Single(e);
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerPosterizeSettings::GetAdjustmentEffect(
    std::shared_ptr<CDirect2DContextWrapper>& context, AdjustmentRenderScale&) {
    const std::int32_t levels = GetIntParam("Levels");
    // Fewer than two levels define no table: nothing to apply.
    if (levels < 2) return std::make_shared<CAdjustmentLayerEffectChain>();
    gfx::EffectPtr e = CreateBuiltin(context, gfx::CLSID_DiscreteTransfer);
    if (!e) return nullptr;
    const std::array<float, 100> table = Table(levels);
    for (std::uint32_t index : {gfx::TRANSFER_PROP_RED_TABLE, gfx::TRANSFER_PROP_GREEN_TABLE, gfx::TRANSFER_PROP_BLUE_TABLE})
        SetTable(e, index, table.data(), table.size());
    return Single(e);
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerCurvesSettings::GetAdjustmentEffect(
    std::shared_ptr<CDirect2DContextWrapper>& context, AdjustmentRenderScale&) {
    gfx::EffectPtr e = CreateBuiltin(context, gfx::CLSID_TableTransfer);
    if (!e) return nullptr;
    SetTable(e, gfx::TRANSFER_PROP_RED_TABLE, Tables[0].data(), Tables[0].size());
    SetTable(e, gfx::TRANSFER_PROP_GREEN_TABLE, Tables[1].data(), Tables[1].size());
    SetTable(e, gfx::TRANSFER_PROP_BLUE_TABLE, Tables[2].data(), Tables[2].size());
    return Single(e);
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerInvertSettings::GetAdjustmentEffect(
    std::shared_ptr<CDirect2DContextWrapper>& context, AdjustmentRenderScale&) {
    gfx::EffectPtr e = CreateBuiltin(context, gfx::CLSID_TableTransfer);
    if (!e) return nullptr;
    static const float table[2] = {1.0f, 0.0f};
    for (std::uint32_t index : {gfx::TRANSFER_PROP_RED_TABLE, gfx::TRANSFER_PROP_GREEN_TABLE, gfx::TRANSFER_PROP_BLUE_TABLE})
        SetTable(e, index, table, 2);
    return Single(e);
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerAddSolidColorSettings::GetAdjustmentEffect(
    std::shared_ptr<CDirect2DContextWrapper>& context, AdjustmentRenderScale& scale) {
    return Single(CreateMappedEffect<pgpu::CD2DEffectAddSolidColor>(*this, context, scale));
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerBlackAndWhiteSettings::GetAdjustmentEffect(
    std::shared_ptr<CDirect2DContextWrapper>& context, AdjustmentRenderScale& scale) {
    return Single(CreateMappedEffect<pgpu::CD2DEffectBlackAndWhite>(*this, context, scale));
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerThresholdSettings::GetAdjustmentEffect(
    std::shared_ptr<CDirect2DContextWrapper>& context, AdjustmentRenderScale& scale) {
    return Single(CreateMappedEffect<pgpu::CD2DEffectThreshold>(*this, context, scale));
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerRGBSettings::GetAdjustmentEffect(
    std::shared_ptr<CDirect2DContextWrapper>& context, AdjustmentRenderScale& scale) {
    return Single(CreateMappedEffect<pgpu::CD2DEffectRGB>(*this, context, scale));
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerLevelsSettings::GetAdjustmentEffect(
    std::shared_ptr<CDirect2DContextWrapper>& context, AdjustmentRenderScale& scale) {
    return Single(CreateMappedEffect<pgpu::CD2DEffectLevels>(*this, context, scale));
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerVignetteSettings::GetAdjustmentEffect(
    std::shared_ptr<CDirect2DContextWrapper>& context, AdjustmentRenderScale& scale) {
    return Single(CreateMappedEffect<pgpu::CD2DEffectVignette>(*this, context, scale));
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerSharpenSettings::GetAdjustmentEffect(
    std::shared_ptr<CDirect2DContextWrapper>& context, AdjustmentRenderScale& scale) {
    // Only "Source" is connected by the renderer.
    return Single(CreateMappedEffect<pgpu::CD2DEffectUnsharpMask>(*this, context, scale));
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerHSLSettings::GetAdjustmentEffect(
    std::shared_ptr<CDirect2DContextWrapper>& context, AdjustmentRenderScale& scale) {
    return Single(CreateMappedEffect<pgpu::CD2DEffectHSL>(*this, context, scale));
}

namespace {
std::vector<float> ColorBalanceTextureValues() {
    // 256 x 4 texels of (0.5, 0.5, 0.5, 0.5); texel 1 of rows 0 to 2 has red 1.
    std::vector<float> values(4096, 0.5f);
    for (std::size_t row = 0; row < 3; ++row) values[(row * 256 + 1) * 4] = 1.0f;
    return values;
}
}  // namespace

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerColorBalanceSettings::GetAdjustmentEffect(
    std::shared_ptr<CDirect2DContextWrapper>& context, AdjustmentRenderScale& scale) {
    gfx::EffectPtr e = CreateMappedEffect<pgpu::CD2DEffectColorBalance>(*this, context, scale);
    if (!e) return nullptr;
    const std::vector<float> values = ColorBalanceTextureValues();
    // Without the texture input 1 stays empty and the chain is still made.
    if (gfx::BitmapPtr texture =
            pgpu::CreateColorBalanceLookupBitmap(context->GetDeviceContext().get(), values.data(), values.size()))
        e->SetInput(1, texture, true);
    return Single(e);
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerVibranceSettings::GetAdjustmentEffect(
    std::shared_ptr<CDirect2DContextWrapper>& context, AdjustmentRenderScale& scale) {
    return Single(CreateMappedEffect<pgpu::CD2DEffectVibrance>(*this, context, scale));
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerWhiteBalanceSettings::GetAdjustmentEffect(
    std::shared_ptr<CDirect2DContextWrapper>& context, AdjustmentRenderScale& scale) {
    return Single(CreateMappedEffect<pgpu::CD2DEffectWhiteBalance>(*this, context, scale));
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerSplitToneSettings::GetAdjustmentEffect(
    std::shared_ptr<CDirect2DContextWrapper>& context, AdjustmentRenderScale& scale) {
    return Single(CreateMappedEffect<pgpu::CD2DEffectSplitTone>(*this, context, scale));
}

// The scotopic white from the three settings and the curve as 1,024 bytes
// (the identity for a curve of all zeros, as the processor rule reads it).
std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerLowLightSettings::GetAdjustmentEffect(
    std::shared_ptr<CDirect2DContextWrapper>& context, AdjustmentRenderScale&) {
    pgpu::LowLightConstants k{};
    float curve[256];
    if (!LowLightOf(*this, k, curve)) return std::make_shared<CAdjustmentLayerEffectChain>();
    gfx::EffectPtr e = CreateProgramEffect<pgpu::CD2DEffectLowLight>(context);
    if (!e) return nullptr;
    e->SetValue(0, gfx::PropertyType::Unknown, &k, 12);
    e->SetValue(1, gfx::PropertyType::Unknown, curve, sizeof curve);
    return Single(e);
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerGradientMapSettings::GetAdjustmentEffect(
    std::shared_ptr<CDirect2DContextWrapper>& context, AdjustmentRenderScale& scale) {
    return Single(CreateMappedEffect<pgpu::CD2DEffectGradientMap>(*this, context, scale));
}

namespace {

// The largest table size the settings read from a file.
constexpr std::int32_t kMaxLUTSize = 129;

}  // namespace

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerColorLUTSettings::GetAdjustmentEffect(
    std::shared_ptr<CDirect2DContextWrapper>& context, AdjustmentRenderScale&) {
    const std::int32_t extents = GetIntParam("Extents00");
    const std::int32_t d = extents == 0 ? 16 : extents;
    // A table that does not fill its size (or a size no table has) builds
    // nothing: reading past the data would be undefined.
    if (extents != 0 && (d < 2 || d > kMaxLUTSize || Data.size() < 3u * static_cast<std::size_t>(d) * d * d))
        return nullptr;
    Device device;
    if (!GetDevice(context, device) || FAILED(pgpu::CD2DEffect3DLUT::Register(device.factory.get()))) return nullptr;
    HRESULT hr = S_OK;
    gfx::EffectPtr e = device.context->CreateEffect(pgpu::CD2DEffect3DLUT::kClsid, &hr);
    if (!e) {
        if (FAILED(hr))
            pgpu::CheckD2DResult(hr, __FILE__, __LINE__, "CAdjustmentLayerColorLUTSettings::GetAdjustmentEffect");
        return nullptr;
    }
    const pgpu::LUTTileLayout layout = pgpu::GetLUTTileLayout(static_cast<std::uint32_t>(d));
    const gfx::Vector2F dims{static_cast<float>(layout.columns), static_cast<float>(layout.rows)};
    e->SetValue(0, gfx::PropertyType::Unknown, &dims, 8);
    SetFloat(e, 1, static_cast<float>(d));
    auto element = std::make_shared<CColorLUTAdjustmentLayerEffect>(e, 0);
    element->lutBitmap =
        extents != 0 ? pgpu::CreateLUTBitmap(context.get(), Data.data(), static_cast<std::uint32_t>(d), layout)
                     : pgpu::CreateIdentityLUTBitmap(context.get(), static_cast<std::uint32_t>(d), layout);
    if (element->lutBitmap) e->SetInput(1, element->lutBitmap, true);
    auto chain = std::make_shared<CAdjustmentLayerEffectChain>();
    chain->push_back(element);
    return chain;
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerClaritySettings::GetAdjustmentEffect(
    std::shared_ptr<CDirect2DContextWrapper>& context, AdjustmentRenderScale& scale) {
    // Each property that cannot be set is logged; the chain is still made.
    return Single(CreateMappedEffect<pgpu::CD2DEffectClarity>(
        *this, context, scale, nullptr, [](std::uint32_t index, HRESULT hr) {
            pgpu::CheckD2DResult(hr, __FILE__, 84 + static_cast<int>(index),
                                 "CAdjustmentLayerClaritySettings::GetAdjustmentEffect");
        }));
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerAdvancedColorSettings::GetAdjustmentEffect(
    std::shared_ptr<CDirect2DContextWrapper>& context, AdjustmentRenderScale& scale) {
    gfx::EffectPtr e = CreateMappedEffect<pgpu::CD2DEffectAdvancedColor>(*this, context, scale);
    if (!e) return nullptr;
    // The bands as they are: hues 1 to 8, saturations 9 to 16, lightnesses
    // 17 to 24; entries missing from a short stored array count as 0.
    for (std::size_t k = 0; k < Bands.size(); ++k)
        for (std::uint32_t i = 0; i < 8; ++i)
            SetFloat(e, static_cast<std::uint32_t>(1 + k * 8 + i), i < Bands[k].size() ? static_cast<float>(Bands[k][i]) : 0.0f);
    return Single(e);
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerLCESettings::GetAdjustmentEffect(
    std::shared_ptr<CDirect2DContextWrapper>& context, AdjustmentRenderScale& scale) {
    gfx::EffectPtr e = CreateMappedEffect<pgpu::CD2DEffectLCE>(*this, context, scale);
    if (!e) return nullptr;
    for (std::uint32_t i = 0; i < 5; ++i)
        SetFloat(e, 2 + i, i < ZevodOdualizerValues.size() ? ZevodOdualizerValues[i] : 0.0f);
    return Single(e);
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerSkinTuneSettings::GetAdjustmentEffect(
    std::shared_ptr<CDirect2DContextWrapper>& context, AdjustmentRenderScale& scale) {
    return Single(CreateMappedEffect<pgpu::CD2DEffectSkinTune>(*this, context, scale));
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerDehazeSettings::GetAdjustmentEffect(
    std::shared_ptr<CDirect2DContextWrapper>& context, AdjustmentRenderScale& scale) {
    return Single(CreateMappedEffect<pgpu::CD2DEffectDehaze>(*this, context, scale));
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerDenoiseSettings::GetAdjustmentEffect(
    std::shared_ptr<CDirect2DContextWrapper>& context, AdjustmentRenderScale& scale) {
    return Single(CreateMappedEffect<pgpu::CD2DEffectDenoise>(*this, context, scale));
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerPhotoEffectSettings::GetAdjustmentEffect(
    std::shared_ptr<CDirect2DContextWrapper>& context, AdjustmentRenderScale&) {
    gfx::EffectPtr e = CreateProgramEffect<pgpu::CD2DEffectPhotoEffect>(context);
    if (!e) return nullptr;
    SetUInt(e, 0, static_cast<std::uint32_t>(kLooks[GetEffectIndex()].lutResourceId));
    return Single(e);
}

bool CAdjustmentLayerDirectionalBlurSettings::Apply(const CDIBPtr& image) const {
    return ApplyThroughEffectChain(*this, image);
}
bool CAdjustmentLayerLCESettings::Apply(const CDIBPtr& image) const { return ApplyThroughEffectChain(*this, image); }
bool CAdjustmentLayerSkinTuneSettings::Apply(const CDIBPtr& image) const { return ApplyThroughEffectChain(*this, image); }
bool CAdjustmentLayerPhotoEffectSettings::Apply(const CDIBPtr& image) const {
    return ApplyThroughEffectChain(*this, image);
}
bool CAdjustmentLayerDehazeSettings::Apply(const CDIBPtr& image) const { return ApplyThroughEffectChain(*this, image); }
bool CAdjustmentLayerDenoiseSettings::Apply(const CDIBPtr& image) const { return ApplyThroughEffectChain(*this, image); }
