// Typed values of parameter elements: numbers, points, rectangles, arrays
// and point lists as child elements, and the "version" / "idx" attributes.
// Numbers are written and read without regard to the process locale.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>

#include "core/xml/xml_parser.h"

namespace qel {
namespace {

std::string FormatInt(std::int64_t v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string FormatReal(double v) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 12);
    if (r.ec != std::errc()) return "0.000000000000";
    return std::string(buf, r.ptr);
}

std::string_view SkipSpace(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || (t[i] >= '\t' && t[i] <= '\r'))) ++i;
    return t.substr(i);
}

// The leading decimal integer (0 when none), saturated to 32 bits.
std::int32_t LeadingInt(std::string_view text) {
    std::string_view t = SkipSpace(text);
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    std::int64_t v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
        if (v > (std::int64_t{1} << 32)) break;
    }
    if (negative) v = -v;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// An unsigned number with the base chosen by its prefix ("0x" 16, "0" 8).
std::uint32_t LeadingUInt(std::string_view text) {
    std::string s(SkipSpace(text));
    const std::uint64_t v = std::strtoull(s.c_str(), nullptr, 0);
    if (!s.empty() && s[0] == '-') return static_cast<std::uint32_t>(v);  // wraps as the C library does
    return v > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                         : static_cast<std::uint32_t>(v);
}

// The leading decimal real (0 when none).
double LeadingReal(std::string_view text) {
    std::string_view t = SkipSpace(text);
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    double v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    return r.ec == std::errc() ? v : 0.0;
}

const CXMLNode* Child(const CXMLNode* element, std::string_view name) {
    return element ? element->FindChild(name) : nullptr;
}

// A child with text, or null.
const CXMLNode* TextChild(const CXMLNode* element, std::string_view name) {
    const CXMLNode* c = Child(element, name);
    return c && c->HasText() ? c : nullptr;
}

void RemoveHalfMade(CXMLNode* parent, CXMLNode* child) { parent->RemoveChild(child); }

template <class T, class Format>
bool AddArray(CXMLNode* parent, std::string_view name, const std::vector<T>& values, Format format) {
    CXMLNode* e = CXMLNode::AddChild(parent, name);
    if (!e) return false;
    CXMLNode::AddIntAttribute(e, "Size", static_cast<std::int32_t>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] == T{}) continue;
        CXMLNode* v = CXMLNode::AddTextChild(e, "Value", format(values[i]));
        if (!v || !CXMLNode::AddIntAttribute(v, "Index", static_cast<std::int32_t>(i))) return false;
    }
    return true;
}

template <class T, class Parse>
bool GetArray(const CXMLNode* element, std::string_view name, std::vector<T>& values, std::int32_t maxSize,
              Parse parse) {
    const CXMLNode* e = Child(element, name);
    std::int32_t size = 0;
    if (!e || !CXMLNode::GetIntAttribute(e, "Size", size) || size < 0 || size > maxSize) return false;
    values.assign(static_cast<std::size_t>(size), T{});
    for (std::size_t i = 0; i < e->ChildCount(); ++i) {
        const CXMLNode* v = e->ChildAt(i);
        if (v->GetName() != "Value") continue;
        std::int32_t index = 0;
        if (!CXMLNode::GetIntAttribute(v, "Index", index)) {
            values.clear();
            return false;
        }
        if (index >= 0 && index < size) values[static_cast<std::size_t>(index)] = parse(v->GetText());
    }
    return true;
}

template <class P, class Parse>
bool GetPointList(const CXMLNode* element, std::string_view name, std::vector<P>& points, Parse parse) {
    if (!element) return false;
    std::vector<std::pair<std::int32_t, P>> found;
    for (std::size_t i = 0; i < element->ChildCount(); ++i) {
        const CXMLNode* c = element->ChildAt(i);
        if (c->GetName() != name) continue;
        std::int32_t index = 0;
        const CXMLNode* x = TextChild(c, "X");
        const CXMLNode* y = TextChild(c, "Y");
        if (!CXMLNode::GetIntAttribute(c, "Index", index) || !x || !y) return false;
        found.emplace_back(index, P{parse(x->GetText()), parse(y->GetText())});
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& f : found) points.push_back(f.second);
    return true;
}

}  // namespace

std::int32_t CXMLNode::TextToInt(std::string_view text) { return LeadingInt(text); }

CXMLNode* CXMLNode::AddChild(CXMLNode* parent, std::string_view name) {
    if (!parent) return nullptr;
    return parent->AppendChild(std::make_unique<CXMLNode>(name));
}

bool CXMLNode::AddAttribute(CXMLNode* element, std::string_view name, std::string_view value) {
    if (!element) return false;
    element->AppendAttribute(std::string(name), std::string(value));
    return true;
}

bool CXMLNode::AddIntAttribute(CXMLNode* element, std::string_view name, std::int32_t value) {
    return AddAttribute(element, name, FormatInt(value));
}

bool CXMLNode::GetIntAttribute(const CXMLNode* element, std::string_view name, std::int32_t& value) {
    const CXMLAttribute* a = element ? element->FindAttribute(name) : nullptr;
    if (!a) return false;
    value = LeadingInt(a->GetValue());
    return true;
}

CXMLNode* CXMLNode::AddTextChild(CXMLNode* parent, std::string_view name, std::string_view text) {
    CXMLNode* c = AddChild(parent, name);
    if (c) c->SetText(text);
    return c;
}

CXMLNode* CXMLNode::AddIntChild(CXMLNode* parent, std::string_view name, std::int32_t value) {
    return AddTextChild(parent, name, FormatInt(value));
}

CXMLNode* CXMLNode::AddUIntChild(CXMLNode* parent, std::string_view name, std::uint32_t value) {
    return AddTextChild(parent, name, FormatInt(value));
}

CXMLNode* CXMLNode::AddDoubleChild(CXMLNode* parent, std::string_view name, double value) {
    return AddTextChild(parent, name, FormatReal(value));
}

CXMLNode* CXMLNode::AddByteChild(CXMLNode* parent, std::string_view name, std::uint8_t value) {
    return AddTextChild(parent, name, FormatInt(value));
}

CXMLNode* CXMLNode::AddPointChild(CXMLNode* parent, std::string_view name, IntPoint value) {
    CXMLNode* e = AddChild(parent, name);
    if (!e) return nullptr;
    if (!AddIntChild(e, "X", value.x) || !AddIntChild(e, "Y", value.y)) {
        RemoveHalfMade(parent, e);
        return nullptr;
    }
    return e;
}

CXMLNode* CXMLNode::AddFloatPointChild(CXMLNode* parent, std::string_view name, FloatPoint value) {
    CXMLNode* e = AddChild(parent, name);
    if (!e) return nullptr;
    if (!AddDoubleChild(e, "X", value.x) || !AddDoubleChild(e, "Y", value.y)) {
        RemoveHalfMade(parent, e);
        return nullptr;
    }
    return e;
}

CXMLNode* CXMLNode::AddRectChild(CXMLNode* parent, std::string_view name, const IntRect& r) {
    CXMLNode* e = AddChild(parent, name);
    if (!e) return nullptr;
    if (!AddIntChild(e, "Left", r.left) || !AddIntChild(e, "Top", r.top) || !AddIntChild(e, "Right", r.right) ||
        !AddIntChild(e, "Bottom", r.bottom)) {
        RemoveHalfMade(parent, e);
        return nullptr;
    }
    return e;
}

bool CXMLNode::AddIntArrayChild(CXMLNode* parent, std::string_view name, const std::vector<std::int32_t>& values) {
    return AddArray(parent, name, values, [](std::int32_t v) { return FormatInt(v); });
}

bool CXMLNode::AddFloatArrayChild(CXMLNode* parent, std::string_view name, const std::vector<float>& values) {
    return AddArray(parent, name, values, [](float v) { return FormatReal(v); });
}

bool CXMLNode::AddDoubleArrayChild(CXMLNode* parent, std::string_view name, const std::vector<double>& values) {
    return AddArray(parent, name, values, [](double v) { return FormatReal(v); });
}

bool CXMLNode::AddPointListChildren(CXMLNode* parent, std::string_view name, const std::vector<IntPoint>& points) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        CXMLNode* e = AddChild(parent, name);
        if (!e || !AddIntAttribute(e, "Index", static_cast<std::int32_t>(i)) || !AddIntChild(e, "X", points[i].x) ||
            !AddIntChild(e, "Y", points[i].y))
            return false;
    }
    return parent != nullptr;
}

bool CXMLNode::AddFloatPointListChildren(CXMLNode* parent, std::string_view name,
                                         const std::vector<DoublePoint>& points) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        CXMLNode* e = AddChild(parent, name);
        if (!e || !AddIntAttribute(e, "Index", static_cast<std::int32_t>(i)) ||
            !AddDoubleChild(e, "X", points[i].x) || !AddDoubleChild(e, "Y", points[i].y))
            return false;
    }
    return parent != nullptr;
}

bool CXMLNode::GetStringChild(const CXMLNode* element, std::string_view name, std::string& text) {
    const CXMLNode* c = Child(element, name);
    if (!c) return false;
    text = c->GetText();
    return true;
}

bool CXMLNode::GetIntChild(const CXMLNode* element, std::string_view name, std::int32_t& value) {
    const CXMLNode* c = TextChild(element, name);
    if (!c) return false;
    value = LeadingInt(c->GetText());
    return true;
}

bool CXMLNode::GetUIntChild(const CXMLNode* element, std::string_view name, std::uint32_t& value) {
    const CXMLNode* c = TextChild(element, name);
    if (!c) return false;
    value = LeadingUInt(c->GetText());
    return true;
}

bool CXMLNode::GetDoubleChild(const CXMLNode* element, std::string_view name, double& value) {
    const CXMLNode* c = TextChild(element, name);
    if (!c) return false;
    value = LeadingReal(c->GetText());
    return true;
}

bool CXMLNode::GetFloatChild(const CXMLNode* element, std::string_view name, float& value) {
    double d = 0;
    if (!GetDoubleChild(element, name, d)) return false;
    value = static_cast<float>(d);
    return true;
}

bool CXMLNode::GetByteChild(const CXMLNode* element, std::string_view name, std::uint8_t& value) {
    std::int32_t v = 0;
    if (!GetIntChild(element, name, v)) return false;
    value = static_cast<std::uint8_t>(v & 0xFF);
    return true;
}

bool CXMLNode::GetPointChild(const CXMLNode* element, std::string_view name, IntPoint& value) {
    value = {};
    const CXMLNode* e = Child(element, name);
    return e && GetIntChild(e, "X", value.x) && GetIntChild(e, "Y", value.y);
}

bool CXMLNode::GetFloatPointChild(const CXMLNode* element, std::string_view name, FloatPoint& value) {
    value = {};
    const CXMLNode* e = Child(element, name);
    return e && GetFloatChild(e, "X", value.x) && GetFloatChild(e, "Y", value.y);
}

bool CXMLNode::GetRectChild(const CXMLNode* element, std::string_view name, IntRect& r) {
    r = {};
    const CXMLNode* e = Child(element, name);
    return e && GetIntChild(e, "Left", r.left) && GetIntChild(e, "Top", r.top) && GetIntChild(e, "Right", r.right) &&
           GetIntChild(e, "Bottom", r.bottom);
}

bool CXMLNode::GetIntArrayChild(const CXMLNode* element, std::string_view name, std::vector<std::int32_t>& values,
                                std::int32_t maxSize) {
    return GetArray(element, name, values, maxSize, [](const std::string& t) { return LeadingInt(t); });
}

bool CXMLNode::GetFloatArrayChild(const CXMLNode* element, std::string_view name, std::vector<float>& values,
                                  std::int32_t maxSize) {
    return GetArray(element, name, values, maxSize,
                    [](const std::string& t) { return static_cast<float>(LeadingReal(t)); });
}

bool CXMLNode::GetDoubleArrayChild(const CXMLNode* element, std::string_view name, std::vector<double>& values,
                                   std::int32_t maxSize) {
    return GetArray(element, name, values, maxSize, [](const std::string& t) { return LeadingReal(t); });
}

bool CXMLNode::GetPointListChildren(const CXMLNode* element, std::string_view name, std::vector<IntPoint>& points) {
    // Coordinates are read as reals and cut toward zero ("12.9" is 12).
    return GetPointList(element, name, points, [](const std::string& t) {
        const double v = LeadingReal(t);
        if (!(v > -2147483648.0 && v < 2147483648.0)) return v > 0 ? std::numeric_limits<std::int32_t>::max()
                                                                    : std::numeric_limits<std::int32_t>::min();
        return static_cast<std::int32_t>(v);
    });
}

bool CXMLNode::GetFloatPointListChildren(const CXMLNode* element, std::string_view name,
                                         std::vector<DoublePoint>& points) {
    return GetPointList(element, name, points,
                        [](const std::string& t) { return static_cast<double>(static_cast<float>(LeadingReal(t))); });
}

void CXMLNode::SetVersionAttribute(CXMLNode* element, std::uint32_t major, std::uint32_t minor) {
    if (!element) return;
    if (major < 2) {
        AddAttribute(element, "version", "1");
    } else {
        AddAttribute(element, "version", FormatInt(major) + "." + FormatInt(minor));
    }
}

bool CXMLNode::ParseVersionAttribute(const CXMLNode* element, std::uint32_t& major, std::uint32_t& minor) {
    major = minor = 0;
    const CXMLAttribute* a = element ? element->FindAttribute("version") : nullptr;
    if (!a) return false;
    const std::string& t = a->GetValue();
    auto number = [&](std::size_t& i) {
        std::uint64_t v = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            v = std::min<std::uint64_t>(v * 10 + static_cast<std::uint64_t>(t[i] - '0'), 0xFFFFFFFFu);
            ++i;
        }
        return static_cast<std::uint32_t>(v);
    };
    std::size_t i = 0;
    const std::uint32_t ma = number(i);
    std::uint32_t mi = 0;
    if (i < t.size()) {
        if (t[i] != '.') return false;
        ++i;
        mi = number(i);
        if (i < t.size() && t[i] != '.') return false;
    }
    major = ma;
    minor = mi;
    return true;
}

bool CheckXMLVersion(const CXMLNode* element, std::uint32_t maxMajor, std::uint32_t& major, std::uint32_t& minor) {
    major = minor = 0;
    std::uint32_t ma = 0, mi = 0;
    if (!element || !CXMLNode::ParseVersionAttribute(element, ma, mi) || ma > maxMajor) return false;
    major = ma;
    minor = mi;
    return true;
}

bool CheckXMLElementVersion(const CXMLNode* element, std::string_view name, std::uint32_t maxMajor,
                            std::uint32_t& major, std::uint32_t& minor) {
    major = minor = 0;
    if (!element || !element->HasName() || element->GetName() != name) return false;
    return CheckXMLVersion(element, maxMajor, major, minor);
}

}  // namespace qel
