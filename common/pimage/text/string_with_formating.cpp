#include "common/pimage/text/string_with_formating.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/system/text.h"

namespace {

const char* NameIn(const char* const* names, std::size_t count, std::int32_t v) {
    return v >= 0 && static_cast<std::size_t>(v) < count ? names[v] : "";
}

constexpr const char* kTextAlignment[] = {"DWRITE_TEXT_ALIGNMENT_LEADING", "DWRITE_TEXT_ALIGNMENT_TRAILING",
                                          "DWRITE_TEXT_ALIGNMENT_CENTER", "DWRITE_TEXT_ALIGNMENT_JUSTIFIED"};
constexpr const char* kParagraphAlignment[] = {"DWRITE_PARAGRAPH_ALIGNMENT_NEAR", "DWRITE_PARAGRAPH_ALIGNMENT_FAR",
                                               "DWRITE_PARAGRAPH_ALIGNMENT_CENTER"};
constexpr const char* kWordWrapping[] = {"DWRITE_WORD_WRAPPING_WRAP", "DWRITE_WORD_WRAPPING_NO_WRAP",
                                         "DWRITE_WORD_WRAPPING_EMERGENCY_BREAK", "DWRITE_WORD_WRAPPING_WHOLE_WORD",
                                         "DWRITE_WORD_WRAPPING_CHARACTER"};
constexpr const char* kReadingDirection[] = {
    "DWRITE_READING_DIRECTION_LEFT_TO_RIGHT", "DWRITE_READING_DIRECTION_RIGHT_TO_LEFT",
    "DWRITE_READING_DIRECTION_TOP_TO_BOTTOM", "DWRITE_READING_DIRECTION_BOTTOM_TO_TOP"};
constexpr const char* kFlowDirection[] = {"DWRITE_FLOW_DIRECTION_TOP_TO_BOTTOM", "DWRITE_FLOW_DIRECTION_BOTTOM_TO_TOP",
                                          "DWRITE_FLOW_DIRECTION_LEFT_TO_RIGHT", "DWRITE_FLOW_DIRECTION_RIGHT_TO_LEFT"};
constexpr const char* kLineSpacingMethod[] = {"DWRITE_LINE_SPACING_METHOD_DEFAULT", "DWRITE_LINE_SPACING_METHOD_UNIFORM"};
constexpr const char* kFontStyle[] = {"DWRITE_FONT_STYLE_NORMAL", "DWRITE_FONT_STYLE_OBLIQUE", "DWRITE_FONT_STYLE_ITALIC"};

template <std::size_t N>
std::optional<std::int32_t> ParseName(const char* const (&names)[N], const qel::CXMLNode* node) {
    if (!node || !node->HasText()) return std::nullopt;
    for (std::size_t i = 0; i < N; ++i)
        if (node->GetText() == names[i]) return static_cast<std::int32_t>(i);
    return std::nullopt;
}

std::string Fixed12(double v) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.12f", v);
    return buf;
}

qel::CXMLNode* AddChild(qel::CXMLNode* parent, const char* name, std::string_view text) {
    auto* c = parent->AppendChild(std::make_unique<qel::CXMLNode>(name));
    c->SetText(text);
    return c;
}

std::optional<float> ReadFloat(const qel::CXMLNode* node) {
    if (!node || !node->HasText()) return std::nullopt;
    const char* s = node->GetText().c_str();
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    // Stored numbers are plain decimals: "nan", "inf" and values beyond a
    // float are damage, not numbers.
    if (end == s || !std::isfinite(static_cast<float>(v))) return std::nullopt;
    return static_cast<float>(v);
}

std::optional<std::int32_t> ReadInt(const qel::CXMLNode* node) {
    if (!node || !node->HasText()) return std::nullopt;
    const char* s = node->GetText().c_str();
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (end == s) return std::nullopt;
    return static_cast<std::int32_t>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
}

std::optional<std::uint32_t> ReadUnsignedAttr(const qel::CXMLNode* node, const char* name) {
    const auto* a = node->FindAttribute(name);
    if (!a) return std::nullopt;
    const char* s = a->GetValue().c_str();
    char* end = nullptr;
    const unsigned long v = std::strtoul(s, &end, 0);
    if (end == s) return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

float ReadFloatAttr(const qel::CXMLNode* node, const char* name) {
    const auto* a = node->FindAttribute(name);
    const float v = a ? static_cast<float>(std::strtod(a->GetValue().c_str(), nullptr)) : 0.0f;
    return std::isfinite(v) ? v : 0.0f;
}

void WriteSpecifier(qel::CXMLNode* parent, const std::array<float, 4>& color, std::int32_t bold, std::int32_t italic) {
    auto* s = parent->AppendChild(std::make_unique<qel::CXMLNode>("CustomSpecifierProps"));
    s->AppendAttribute("ColorRed", Fixed12(color[0]));
    s->AppendAttribute("ColorGreen", Fixed12(color[1]));
    s->AppendAttribute("ColorBlue", Fixed12(color[2]));
    AddChild(s, "HasFakeBold", std::to_string(bold));
    AddChild(s, "HasFakeItalic", std::to_string(italic));
}

void ReadSpecifier(const qel::CXMLNode* s, std::int32_t& has, std::array<float, 4>& color, std::int32_t& bold,
                   std::int32_t& italic) {
    has = 1;
    color = {ReadFloatAttr(s, "ColorRed"), ReadFloatAttr(s, "ColorGreen"), ReadFloatAttr(s, "ColorBlue"), 1.0f};
    bold = ReadInt(s->FindChild("HasFakeBold")).value_or(0);
    italic = ReadInt(s->FindChild("HasFakeItalic")).value_or(0);
}

// The character properties common to the default format and a run: true
// when every required one was read and accepted.
template <class Format>
bool ReadCharacterProps(const qel::CXMLNode* e, Format& f) {
    if (const auto* n = e->FindChild("FontFamilyName")) f.fontFamilyName = n->GetText();
    const auto size = ReadFloat(e->FindChild("FontSize"));
    const auto underline = ReadInt(e->FindChild("HasUnderline"));
    const auto strike = ReadInt(e->FindChild("HasStrikethrough"));
    const auto* weightNode = e->FindChild("FontWeight");
    const auto* stretchNode = e->FindChild("FontStretch");
    const auto weight = weightNode ? ReadInt(weightNode) : std::optional<std::int32_t>(400);
    const auto stretch = stretchNode ? ReadInt(stretchNode) : std::optional<std::int32_t>(5);
    const auto style = ParseName(kFontStyle, e->FindChild("FontStyle"));
    if (const auto* s = e->FindChild("CustomSpecifierProps"))
        ReadSpecifier(s, f.hasCustomSpecifier, f.color, f.fakeBold, f.fakeItalic);
    if (!size || !underline || !strike || !weight || !stretch || !style) return false;
    f.fontSize = *size;
    f.underline = *underline;
    f.strikethrough = *strike;
    f.fontWeight = std::clamp(*weight, 1, 999);
    f.fontStretch = std::clamp(*stretch, 1, 9);
    f.fontStyle = *style;
    return true;
}

template <class Format>
void WriteCharacterProps(qel::CXMLNode* e, const Format& f, const std::string* locale) {
    AddChild(e, "FontFamilyName", f.fontFamilyName);
    if (locale) AddChild(e, "LocaleName", *locale);
    AddChild(e, "FontSize", Fixed12(f.fontSize));
    AddChild(e, "FontWeight", std::to_string(f.fontWeight));
    AddChild(e, "FontStretch", std::to_string(f.fontStretch));
    AddChild(e, "FontStyle", FontStyleName(f.fontStyle));
    AddChild(e, "HasUnderline", std::to_string(f.underline));
    AddChild(e, "HasStrikethrough", std::to_string(f.strikethrough));
    if (f.hasCustomSpecifier) WriteSpecifier(e, f.color, f.fakeBold, f.fakeItalic);
}

// "major" or "major.minor" optionally followed by "." parts; false otherwise.
bool ParseVersion(const std::string& s, std::int32_t& major, std::int32_t& minor) {
    std::size_t i = 0;
    auto digits = [&](std::int32_t& out) {
        const std::size_t begin = i;
        long v = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            v = std::min<long>(v * 10 + (s[i] - '0'), INT32_MAX);
            ++i;
        }
        out = static_cast<std::int32_t>(v);
        return i > begin;
    };
    minor = 0;
    if (!digits(major)) return false;
    if (i == s.size()) return true;
    if (s[i] != '.') return false;
    ++i;
    if (!digits(minor)) return i == s.size();
    return i == s.size() || s[i] == '.';
}

}  // namespace

bool ParseXmlVersion(const std::string& text, std::int32_t& major, std::int32_t& minor) {
    return ParseVersion(text, major, minor);
}

namespace {

constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

const char* TextAlignmentName(std::int32_t v) { return NameIn(kTextAlignment, std::size(kTextAlignment), v); }
const char* ParagraphAlignmentName(std::int32_t v) { return NameIn(kParagraphAlignment, std::size(kParagraphAlignment), v); }
const char* WordWrappingName(std::int32_t v) { return NameIn(kWordWrapping, std::size(kWordWrapping), v); }
const char* ReadingDirectionName(std::int32_t v) { return NameIn(kReadingDirection, std::size(kReadingDirection), v); }
const char* FlowDirectionName(std::int32_t v) { return NameIn(kFlowDirection, std::size(kFlowDirection), v); }
const char* LineSpacingMethodName(std::int32_t v) { return NameIn(kLineSpacingMethod, std::size(kLineSpacingMethod), v); }
const char* FontStyleName(std::int32_t v) { return NameIn(kFontStyle, std::size(kFontStyle), v); }

std::string EncodeUtf16Base64(const std::string& utf8) {
    const std::u16string u = sys::Utf8ToUtf16(utf8);
    std::string bytes;
    for (char16_t c : u) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) v |= static_cast<std::uint8_t>(bytes[i + 2]);
        out.push_back(kB64[(v >> 18) & 63]);
        out.push_back(kB64[(v >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? kB64[(v >> 6) & 63] : '=');
        out.push_back(i + 2 < bytes.size() ? kB64[v & 63] : '=');
    }
    return out;
}

bool DecodeUtf16Base64(const std::string& base64, std::string& utf8) {
    utf8.clear();
    if (base64.size() % 4 != 0) return false;
    std::string bytes;
    for (std::size_t i = 0; i < base64.size(); i += 4) {
        std::uint32_t v = 0;
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = base64[i + k];
            int d;
            if (c == '=') {
                if (i + 4 != base64.size() || k < 2) return false;
                d = 0;
                ++pad;
            } else {
                if (pad) return false;
                const char* p = std::char_traits<char>::find(kB64, 64, c);
                if (!p) return false;
                d = static_cast<int>(p - kB64);
            }
            v = (v << 6) | static_cast<std::uint32_t>(d);
        }
        bytes.push_back(static_cast<char>(v >> 16));
        if (pad < 2) bytes.push_back(static_cast<char>((v >> 8) & 0xFF));
        if (pad < 1) bytes.push_back(static_cast<char>(v & 0xFF));
    }
    if (bytes.size() % 2 != 0) return false;
    std::u16string u;
    for (std::size_t i = 0; i < bytes.size(); i += 2)
        u.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                          (static_cast<std::uint8_t>(bytes[i + 1]) << 8)));
    utf8 = sys::Utf16ToUtf8(u);
    return true;
}

std::uint32_t CStringWithFormating::TextLength() const {
    return static_cast<std::uint32_t>(sys::Utf8ToUtf16(m_text).size());
}

TextRangeFormat CStringWithFormating::BaseFormat() {
    TextRangeFormat f;
    f.fontFamilyName = "Arial";
    f.localeName = "en-us";
    f.fontSize = 132.0f;
    return f;
}

TextRangeFormat CStringWithFormating::FormatAt(std::uint32_t position) const {
    // Later runs win where runs overlap, as when they are applied in order.
    for (auto it = m_ranges.rbegin(); it != m_ranges.rend(); ++it)
        if (position >= it->range.start && position - it->range.start < it->range.length) return *it;
    TextRangeFormat f = BaseFormat();
    f.range = {position, 1};
    return f;
}

void CStringWithFormating::FillGaps() {
    const std::uint32_t n = TextLength();
    std::vector<TextRangeFormat> out;
    std::uint32_t p = 0;
    while (p < n) {
        TextRangeFormat f = FormatAt(p);
        // Equal formats, whatever run they come from, make one run.
        auto same = [&](TextRangeFormat g) {
            g.range = f.range;
            return g == f;
        };
        std::uint32_t q = p + 1;
        while (q < n && same(FormatAt(q))) ++q;
        // Stop at run boundaries too, so that runs keep their identity.
        for (const auto& r : m_ranges) {
            if (r.range.start > p && r.range.start < q) q = r.range.start;
            const std::uint32_t e = r.range.start + r.range.length;
            if (e > p && e < q) q = e;
        }
        f.range = {p, q - p};
        out.push_back(std::move(f));
        p = q;
    }
    m_ranges = std::move(out);
}

void CStringWithFormating::SplitAt(std::uint32_t position) {
    for (std::size_t i = 0; i < m_ranges.size(); ++i) {
        auto& r = m_ranges[i];
        if (position > r.range.start && position < r.range.start + r.range.length) {
            TextRangeFormat tail = r;
            tail.range = {position, r.range.start + r.range.length - position};
            r.range.length = position - r.range.start;
            m_ranges.insert(m_ranges.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
            return;
        }
    }
}

void CStringWithFormating::MergeRuns() {
    std::vector<TextRangeFormat> out;
    for (auto& r : m_ranges) {
        if (!out.empty() && !r.hasInlineMetadata && !out.back().hasInlineMetadata &&
            out.back().range.start + out.back().range.length == r.range.start) {
            TextRangeFormat a = out.back(), b = r;
            a.range = b.range = {};
            if (a == b) {
                out.back().range.length += r.range.length;
                continue;
            }
        }
        out.push_back(std::move(r));
    }
    m_ranges = std::move(out);
}

qel::CXMLNode* CStringWithFormating::WriteXml(qel::CXMLNode* parent) const {
    if (!parent) return nullptr;
    auto* e = parent->AppendChild(std::make_unique<qel::CXMLNode>("StringWithFormating"));
    e->AppendAttribute("version", "1");
    AddChild(e, "Text", EncodeUtf16Base64(m_text));
    auto* m = e->AppendChild(std::make_unique<qel::CXMLNode>("MatrixTransform"));
    AddChild(m, "Matrix11", Fixed12(m_transform.m11));
    AddChild(m, "Matrix12", Fixed12(m_transform.m12));
    AddChild(m, "Matrix21", Fixed12(m_transform.m21));
    AddChild(m, "Matrix22", Fixed12(m_transform.m22));
    AddChild(m, "Matrix31", Fixed12(m_transform.m31));
    AddChild(m, "Matrix32", Fixed12(m_transform.m32));
    auto* g = e->AppendChild(std::make_unique<qel::CXMLNode>("GlobalProps"));
    AddChild(g, "TextAlignment", TextAlignmentName(m_textAlignment));
    AddChild(g, "ParagraphAlignment", ParagraphAlignmentName(m_paragraphAlignment));
    AddChild(g, "WordWrapping", WordWrappingName(m_wordWrapping));
    AddChild(g, "ReadingDirection", ReadingDirectionName(m_readingDirection));
    AddChild(g, "FlowDirection", FlowDirectionName(m_flowDirection));
    AddChild(g, "TabStop", Fixed12(m_incrementalTabStop));
    AddChild(g, "LineSpacingMethod", LineSpacingMethodName(m_lineSpacingMethod));
    AddChild(g, "LineSpacing", Fixed12(m_lineSpacing));
    AddChild(g, "Baseline", Fixed12(m_baseline));
    auto* d = e->AppendChild(std::make_unique<qel::CXMLNode>("DefaultFormat"));
    WriteCharacterProps(d, m_defaultFormat, nullptr);
    auto* c = e->AppendChild(std::make_unique<qel::CXMLNode>("RangePropsContainer"));
    for (const auto& r : m_ranges) {
        auto* rp = c->AppendChild(std::make_unique<qel::CXMLNode>("RangeProps"));
        rp->AppendAttribute("RangeStart", std::to_string(r.range.start));
        rp->AppendAttribute("RangeLength", std::to_string(r.range.length));
        WriteCharacterProps(rp, r, &r.localeName);
        if (r.hasInlineMetadata) {
            auto* im = rp->AppendChild(std::make_unique<qel::CXMLNode>("InlineMetadataProps"));
            AddChild(im, "TagString64", EncodeUtf16Base64(r.tagString));
            AddChild(im, "ValueString64", EncodeUtf16Base64(r.valueString));
        }
    }
    return e;
}

bool CStringWithFormating::ReadXml(const qel::CXMLNode* parent) {
    const qel::CXMLNode* e = parent ? parent->FindChild("StringWithFormating") : nullptr;
    const qel::CXMLAttribute* va = e ? e->FindAttribute("version") : nullptr;
    std::int32_t major = 0, minor = 0;
    if (!va || !ParseVersion(va->GetValue(), major, minor) || major > 1) {
        m_majorVersion = m_minorVersion = 0;
        return false;
    }
    m_majorVersion = major;
    m_minorVersion = minor;
    bool result = true;

    const qel::CXMLNode* text = e->FindChild("Text");
    if (!text || !text->HasText()) return false;
    DecodeUtf16Base64(text->GetText(), m_text);

    if (const auto* m = e->FindChild("MatrixTransform")) {
        m_transform = {};
        float* slots[] = {&m_transform.m11, &m_transform.m12, &m_transform.m21,
                          &m_transform.m22, &m_transform.m31, &m_transform.m32};
        const char* names[] = {"Matrix11", "Matrix12", "Matrix21", "Matrix22", "Matrix31", "Matrix32"};
        for (int i = 0; i < 6; ++i) {
            if (auto v = ReadFloat(m->FindChild(names[i]))) *slots[i] = *v;
            else result = false;
        }
    }
    if (const auto* g = e->FindChild("GlobalProps")) {
        auto setEnum = [&](std::int32_t& member, std::optional<std::int32_t> v) {
            if (v) member = *v;
            else result = false;
        };
        setEnum(m_textAlignment, ParseName(kTextAlignment, g->FindChild("TextAlignment")));
        setEnum(m_paragraphAlignment, ParseName(kParagraphAlignment, g->FindChild("ParagraphAlignment")));
        setEnum(m_wordWrapping, ParseName(kWordWrapping, g->FindChild("WordWrapping")));
        setEnum(m_readingDirection, ParseName(kReadingDirection, g->FindChild("ReadingDirection")));
        setEnum(m_flowDirection, ParseName(kFlowDirection, g->FindChild("FlowDirection")));
        auto setFloat = [&](float& member, const char* name) {
            if (auto v = ReadFloat(g->FindChild(name))) member = *v;
            else result = false;
        };
        setFloat(m_incrementalTabStop, "TabStop");
        setEnum(m_lineSpacingMethod, ParseName(kLineSpacingMethod, g->FindChild("LineSpacingMethod")));
        setFloat(m_lineSpacing, "LineSpacing");
        setFloat(m_baseline, "Baseline");
    }
    if (const auto* d = e->FindChild("DefaultFormat")) {
        m_defaultFormat = {};
        if (!ReadCharacterProps(d, m_defaultFormat)) m_defaultFormat = {};
    }
    if (const auto* c = e->FindChild("RangePropsContainer")) {
        m_ranges.clear();
        for (std::size_t i = 0; i < c->ChildCount(); ++i) {
            const qel::CXMLNode* rp = c->ChildAt(i);
            if (!rp->HasName() || rp->GetName() != "RangeProps") continue;
            TextRangeFormat r;
            const auto start = ReadUnsignedAttr(rp, "RangeStart");
            const auto length = ReadUnsignedAttr(rp, "RangeLength");
            if (const auto* n = rp->FindChild("LocaleName")) r.localeName = n->GetText();
            const bool props = ReadCharacterProps(rp, r);
            if (const auto* im = rp->FindChild("InlineMetadataProps")) {
                r.hasInlineMetadata = 1;
                auto pick = [&](const char* b64, const char* plain, std::string& out) {
                    const auto* n64 = im->FindChild(b64);
                    if (n64 && n64->HasText() && !n64->GetText().empty()) DecodeUtf16Base64(n64->GetText(), out);
                    else if (const auto* np = im->FindChild(plain)) out = np->GetText();
                };
                pick("TagString64", "TagString", r.tagString);
                pick("ValueString64", "ValueString", r.valueString);
            }
            if (!start || !length || !props) continue;
            r.range = {*start, *length};
            m_ranges.push_back(std::move(r));
        }
    }
    return result;
}

void CStringWithFormating::InsertText(std::uint32_t position, const std::string& utf8, const TextRangeFormat& format) {
    std::u16string text = sys::Utf8ToUtf16(m_text);
    const std::u16string add = sys::Utf8ToUtf16(utf8);
    if (add.empty()) return;
    position = std::min<std::uint32_t>(position, static_cast<std::uint32_t>(text.size()));
    // Typing inside an inline metadata field goes after the field.
    if (const TextRangeFormat* r = InlineRunAt(position); r && r->range.start < position)
        position = std::min<std::uint64_t>(text.size(), std::uint64_t(r->range.start) + r->range.length);
    const auto len = static_cast<std::uint32_t>(add.size());
    FillGaps();
    SplitAt(position);
    for (auto& r : m_ranges)
        if (r.range.start >= position) r.range.start += len;
    TextRangeFormat f = format;
    f.range = {position, len};
    f.hasInlineMetadata = 0;
    auto at = std::find_if(m_ranges.begin(), m_ranges.end(), [&](const auto& r) { return r.range.start > position; });
    m_ranges.insert(at, std::move(f));
    text.insert(position, add);
    m_text = sys::Utf16ToUtf8(text);
    MergeRuns();
}

void CStringWithFormating::DeleteText(std::uint32_t position, std::uint32_t count) {
    std::u16string text = sys::Utf8ToUtf16(m_text);
    const auto n = static_cast<std::uint32_t>(text.size());
    if (position >= n || count == 0) return;
    std::uint32_t end = count > n - position ? n : position + count;
    // Deleting part of an inline metadata field deletes the whole field.
    if (const TextRangeFormat* r = InlineRunAt(position)) position = r->range.start;
    if (const TextRangeFormat* r = InlineRunAt(end - 1))
        end = static_cast<std::uint32_t>(std::min<std::uint64_t>(n, std::uint64_t(r->range.start) + r->range.length));
    FillGaps();
    SplitAt(position);
    SplitAt(end);
    std::vector<TextRangeFormat> kept;
    for (auto& r : m_ranges) {
        if (r.range.start >= position && r.range.start < end) continue;
        if (r.range.start >= end) r.range.start -= end - position;
        kept.push_back(std::move(r));
    }
    m_ranges = std::move(kept);
    text.erase(position, end - position);
    m_text = sys::Utf16ToUtf8(text);
    MergeRuns();
}

namespace {

// For every stored position, the index of the inline metadata run covering
// it (the last such run in the vector), or -1. Each position is assigned
// once, so overlapping runs of a damaged file cost no more than clean ones.
std::vector<std::int32_t> InlineOwners(const std::vector<TextRangeFormat>& ranges, std::uint32_t n) {
    std::vector<std::int32_t> owner(n, -1);
    std::vector<std::uint32_t> next(static_cast<std::size_t>(n) + 1);
    for (std::uint32_t i = 0; i <= n; ++i) next[i] = i;
    auto find = [&](std::uint32_t i) {
        while (next[i] != i) {
            next[i] = next[next[i]];
            i = next[i];
        }
        return i;
    };
    for (std::size_t k = ranges.size(); k-- > 0;) {
        const auto& r = ranges[k];
        if (!r.hasInlineMetadata || r.range.start >= n) continue;
        const auto e = static_cast<std::uint32_t>(std::min<std::uint64_t>(n, std::uint64_t(r.range.start) + r.range.length));
        for (std::uint32_t p = find(r.range.start); p < e; p = find(p)) {
            owner[p] = static_cast<std::int32_t>(k);
            next[p] = p + 1;
        }
    }
    return owner;
}

}  // namespace

std::string CStringWithFormating::ResolvedRange(std::uint32_t start, std::uint32_t end) const {
    const std::u16string text = sys::Utf8ToUtf16(m_text);
    const auto n = static_cast<std::uint32_t>(text.size());
    end = std::min(end, n);
    const std::vector<std::int32_t> owner = InlineOwners(m_ranges, n);
    std::u16string out;
    for (std::uint32_t q = start; q < end;) {
        if (owner[q] >= 0) {
            const TextRangeFormat& r = m_ranges[static_cast<std::size_t>(owner[q])];
            out += sys::Utf8ToUtf16(r.valueString);
            q = static_cast<std::uint32_t>(std::min<std::uint64_t>(n, std::uint64_t(r.range.start) + r.range.length));
        } else {
            out.push_back(text[q++]);
        }
    }
    return sys::Utf16ToUtf8(out);
}

const TextRangeFormat* CStringWithFormating::InlineRunAt(std::uint32_t position) const {
    for (auto it = m_ranges.rbegin(); it != m_ranges.rend(); ++it)
        if (it->hasInlineMetadata && position >= it->range.start && position - it->range.start < it->range.length)
            return &*it;
    return nullptr;
}

CStringWithFormating CStringWithFormating::Resolved(std::vector<std::uint32_t>* storedAt, bool holdRoom) const {
    CStringWithFormating out = *this;
    const std::u16string text = sys::Utf8ToUtf16(m_text);
    const auto n = static_cast<std::uint32_t>(text.size());
    const std::vector<std::int32_t> owner = InlineOwners(m_ranges, n);
    std::vector<std::uint32_t> map(n + 1, 0);
    std::vector<bool> held(m_ranges.size(), false);
    std::u16string shown;
    if (storedAt) storedAt->clear();
    for (std::uint32_t q = 0; q < n;) {
        map[q] = static_cast<std::uint32_t>(shown.size());
        if (owner[q] >= 0) {
            const TextRangeFormat& inl = m_ranges[static_cast<std::size_t>(owner[q])];
            const std::uint32_t e = std::min<std::uint64_t>(n, std::uint64_t(inl.range.start) + inl.range.length);
            std::u16string value = sys::Utf8ToUtf16(inl.valueString);
            if (holdRoom && value.empty()) {
                value = u"T";
                held[static_cast<std::size_t>(owner[q])] = true;
            }
            const auto vs = static_cast<std::uint32_t>(shown.size());
            const auto vl = static_cast<std::uint32_t>(value.size());
            shown += value;
            if (storedAt && vl) {
                storedAt->push_back(q);
                for (std::uint32_t b = 1; b < vl; ++b) storedAt->push_back(b * 2 > vl ? e : q);
            }
            for (std::uint32_t k = q + 1; k < e; ++k) map[k] = vs + vl;
            q = e;
        } else {
            if (storedAt) storedAt->push_back(q);
            shown.push_back(text[q++]);
        }
    }
    map[n] = static_cast<std::uint32_t>(shown.size());
    if (storedAt) storedAt->push_back(n);
    out.m_text = sys::Utf16ToUtf8(shown);
    for (std::size_t k = 0; k < out.m_ranges.size(); ++k) {
        auto& r = out.m_ranges[k];
        const std::uint32_t s = std::min(r.range.start, n);
        const std::uint32_t e = static_cast<std::uint32_t>(std::min<std::uint64_t>(n, std::uint64_t(s) + r.range.length));
        r.range = {map[s], map[e] - map[s]};
        r.hasInlineMetadata = 0;
        if (held[k]) {
            // Room for the empty field, drawn in nothing.
            r.hasCustomSpecifier = 1;
            r.color = {0, 0, 0, 0};
            r.underline = r.strikethrough = 0;
        }
    }
    return out;
}
