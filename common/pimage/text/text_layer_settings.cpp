#include "common/pimage/text/text_layer_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/pimage/bitmap/dib_factory.h"
#include "platform/system/text.h"

const char* const CTextLayerSettings::kNewLayerText = "Your text here";

TextSize GetTextAnchorOffset(float w, float h, int code) {
    switch (code) {
    case 2: return {0, -h / 2};
    case 5: return {-w / 2, -h / 2};
    case 6: return {w / 2, -h / 2};
    case 8: return {w / 2, h / 2};
    default: return {0, 0};
    }
}

namespace {

// The values a font can have; anything else is refused, as the layout
// engine refuses it, so that nothing is stored that the file cannot hold.
bool ValidFont(std::int32_t weight, std::int32_t stretch, std::int32_t style) {
    return weight >= 1 && weight <= 999 && stretch >= 1 && stretch <= 9 && style >= 0 && style <= 2;
}

bool ValidSize(float size) { return std::isfinite(size) && size > 0; }

TextRangeFormat FromCharacterFormat(const CharacterFormat& f) {
    TextRangeFormat r = CStringWithFormating::BaseFormat();
    if (!f.fontFamilyName.empty()) r.fontFamilyName = f.fontFamilyName;
    r.fontSize = f.fontSize;
    r.fontWeight = f.fontWeight;
    r.fontStretch = f.fontStretch;
    r.fontStyle = f.fontStyle;
    r.underline = f.underline;
    r.strikethrough = f.strikethrough;
    // Colour and the fakes mean something only with the specifier switch.
    r.hasCustomSpecifier = f.hasCustomSpecifier;
    if (f.hasCustomSpecifier) {
        r.color = f.color;
        r.fakeBold = f.fakeBold;
        r.fakeItalic = f.fakeItalic;
    }
    return r;
}

}  // namespace

CTextLayerSettings::CTextLayerSettings() {
    Init("Text", 0);
    // The placeholder text keeps the size and place computed for "Text".
    m_state.m_text = kNewLayerText;
}

CTextLayerSettings::CTextLayerSettings(const std::string& text, float size) { Init(text, size); }

CTextLayerSettings::CTextLayerSettings(const qel::CXMLNode* element) {
    Init("Text", 0);
    SetElement(element);
}

void CTextLayerSettings::SetElement(const qel::CXMLNode* element) {
    Touch();
    if (!element) return;
    if (!ReadXml(element)) m_unread.reset(element->Clone());
}

const qel::CXMLNode* CTextLayerSettings::GetElement() const {
    if (m_unread) return m_unread.get();
    m_written = std::make_unique<qel::CXMLNode>("Holder");
    return WriteXml(m_written.get());
}

CTextLayerSettings::CTextLayerSettings(const CTextLayerSettings& other)
    : m_major(other.m_major), m_minor(other.m_minor), m_renamed(other.m_renamed) {
    Init("Text", 0);
    const TextSize source = other.GetTextSize();
    auto snapshot = other.MakeFormattedString(0);
    m_state = *snapshot;
    m_maxWidth = source.width;
    m_maxHeight = source.height;
    m_transform = other.m_transform;
    m_base = m_previous = MakeFormattedString(0);
    if (other.m_unread) m_unread.reset(other.m_unread->Clone());
}

void CTextLayerSettings::Init(const std::string& text, float size) {
    m_state = CStringWithFormating();
    m_state.m_text = text;
    TextSize s = GetTextSize();
    if (size > 0) {
        m_state.ModifyRange({0, m_state.TextLength()}, [&](TextRangeFormat& r) { r.fontSize = size * 0.86f; });
        s = GetTextSize();
    }
    m_maxWidth = s.width;
    m_maxHeight = s.height;
    m_transform = {};
    m_transform.m31 = s.width * 0.5f;
    m_transform.m32 = s.height * 0.5f;
    m_base = m_previous = MakeFormattedString(0);
}

void CTextLayerSettings::BuildLayout(CTextLayout& layout, std::vector<std::uint32_t>* storedAt) const {
    const CStringWithFormating shown = m_state.Resolved(storedAt, true);
    TextFormatProps base;
    const TextRangeFormat b = CStringWithFormating::BaseFormat();
    base.family = b.fontFamilyName;
    base.size = b.fontSize;
    layout.SetFormat(base);
    layout.SetText(shown.m_text);
    std::vector<TextRun> runs;
    for (const auto& r : shown.m_ranges) {
        TextRun t;
        t.start = r.range.start;
        t.length = r.range.length;
        t.family = r.fontFamilyName;
        t.locale = r.localeName;
        t.size = r.fontSize;
        t.weight = r.fontWeight;
        t.stretch = r.fontStretch;
        t.style = r.fontStyle;
        t.underline = r.underline != 0;
        t.strikethrough = r.strikethrough != 0;
        t.hasColor = r.hasCustomSpecifier != 0;
        t.color = r.color;
        t.fakeBold = r.hasCustomSpecifier && r.fakeBold;
        t.fakeItalic = r.hasCustomSpecifier && r.fakeItalic;
        runs.push_back(std::move(t));
    }
    layout.SetRuns(runs);
    TextParagraphProps p;
    p.textAlignment = shown.m_textAlignment;
    p.wordWrapping = shown.m_wordWrapping;
    p.maxWidth = m_maxWidth;
    p.lineSpacingMethod = shown.m_lineSpacingMethod;
    p.lineSpacing = shown.m_lineSpacing;
    p.tabStop = shown.m_incrementalTabStop;
    p.readingDirection = shown.m_readingDirection;
    layout.SetParagraph(p);
}

TextSize CTextLayerSettings::GetTextSize() const {
    CTextLayout layout;
    BuildLayout(layout);
    const TextMetrics m = layout.Measure();
    return {m.width, m.height};
}

void CTextLayerSettings::SetParagraph(std::int32_t textAlignment, std::int32_t wordWrapping,
                                      std::int32_t lineSpacingMethod, float lineSpacing) {
    Touch();
    m_state.m_textAlignment = std::clamp(textAlignment, 0, 3);
    m_state.m_wordWrapping = std::clamp(wordWrapping, 0, 4);
    m_state.m_lineSpacingMethod = std::clamp(lineSpacingMethod, 0, 1);
    m_state.m_lineSpacing = lineSpacing;
}

std::string CTextLayerSettings::GetTextRange(std::uint32_t start, std::uint32_t end) const {
    return m_state.ResolvedRange(start, end);
}

namespace {

// White space as the wide-character classification of a UTF-8 locale has
// it (no-break spaces are not white space).
bool IsWideSpace(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x1680 || (c >= 0x2000 && c <= 0x2006) ||
           (c >= 0x2008 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string CTextLayerSettings::GetSingleLineText() const {
    std::string s = GetResolvedText();
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            out.push_back(' ');
            ++i;
        } else {
            out.push_back(s[i] == '\r' || s[i] == '\n' ? ' ' : s[i]);
        }
    }
    std::u16string u = sys::Utf8ToUtf16(out);
    while (!u.empty() && IsWideSpace(u.back())) u.pop_back();
    return sys::Utf16ToUtf8(u);
}

std::string CTextLayerSettings::GetFontFamilyNameAt(std::uint32_t position) const {
    if (m_state.m_text.empty()) return m_defaultFormat.fontFamilyName;
    std::string name = m_state.FormatAt(std::min(position, m_state.TextLength() - 1)).fontFamilyName;
    const std::u16string u = sys::Utf8ToUtf16(name);
    return u.size() > 99 ? sys::Utf16ToUtf8(sys::TruncateUtf16(u, 99)) : name;
}

float CTextLayerSettings::GetFontSizeAt(std::uint32_t position) const {
    if (m_state.m_text.empty()) return m_defaultFormat.fontSize;
    return m_state.FormatAt(std::min(position, m_state.TextLength() - 1)).fontSize;
}

std::tuple<std::int32_t, std::int32_t, std::int32_t> CTextLayerSettings::GetFontStyleAt(std::uint32_t position) const {
    if (m_state.m_text.empty())
        return {m_defaultFormat.fontStyle, m_defaultFormat.fontStretch, m_defaultFormat.fontWeight};
    const TextRangeFormat f = m_state.FormatAt(std::min(position, m_state.TextLength() - 1));
    return {f.fontStyle, f.fontStretch, f.fontWeight};
}

std::shared_ptr<CStringWithFormating> CTextLayerSettings::MakeFormattedString(std::uint32_t caret) const {
    auto s = std::make_shared<CStringWithFormating>(m_state);
    s->m_majorVersion = 1;
    s->m_minorVersion = 0;
    s->m_snapshotValue = static_cast<std::int32_t>(caret);
    s->m_transform = m_transform;
    s->m_defaultFormat = m_defaultFormat;
    return s;
}

void CTextLayerSettings::ApplyFormattedString(const std::shared_ptr<const CStringWithFormating>& snapshot) {
    if (!snapshot) return;
    Touch();
    m_state = *snapshot;
    m_transform = snapshot->m_transform;
    m_defaultFormat = snapshot->m_defaultFormat;
    if (m_state.m_text.empty()) m_emptyState = 1;
}

std::shared_ptr<CStringWithFormating> CTextLayerSettings::GetPreviousState() const {
    return m_previous ? m_previous->Clone() : nullptr;
}

void CTextLayerSettings::SaveUndoState(std::uint32_t caret) {
    if (!m_state.m_text.empty()) {
        m_emptyState = 1;
    } else {
        if (m_emptyState == 0) return;
        m_emptyState = 0;
    }
    m_undo.push_back(MakeFormattedString(caret));
    m_previous = m_undo.back();
    while (m_undo.size() > kMaxUndo) m_undo.pop_front();
    m_redo.clear();
}

bool CTextLayerSettings::Undo(std::uint32_t& caret) {
    if (m_undo.empty()) return false;
    auto taken = m_undo.back();
    m_undo.pop_back();
    if (m_state.m_text.empty()) {
        while (taken->m_text.empty()) {
            if (m_undo.empty()) {
                m_undo.push_back(taken);
                return false;
            }
            taken = m_undo.back();
            m_undo.pop_back();
        }
    }
    m_redo.push_back(MakeFormattedString(caret));
    m_previous = m_redo.back();
    caret = static_cast<std::uint32_t>(taken->m_snapshotValue);
    ApplyFormattedString(taken);
    return true;
}

bool CTextLayerSettings::Redo(std::uint32_t& caret) {
    if (m_redo.empty()) return false;
    auto taken = m_redo.back();
    m_redo.pop_back();
    m_undo.push_back(MakeFormattedString(caret));
    m_previous = m_undo.back();
    caret = static_cast<std::uint32_t>(taken->m_snapshotValue);
    ApplyFormattedString(taken);
    return true;
}

void CTextLayerSettings::ResetUndoHistory() {
    m_undo.clear();
    m_redo.clear();
    if (!m_editing) m_base = m_previous = MakeFormattedString(0);
}

void CTextLayerSettings::SetEditing(bool value) {
    if (value && !m_editing) SaveUndoState(0);
    m_editing = value ? 1 : 0;
}

void CTextLayerSettings::InsertText(std::uint32_t position, const std::string& text, const CharacterFormat* format) {
    Touch();
    const std::uint32_t n = m_state.TextLength();
    const std::uint32_t at = std::min(position, n);
    // The neighbour: the character before the insertion, the first one at
    // the start, the layer's default format in an empty text.
    const TextRangeFormat neighbour =
        n == 0 ? FromCharacterFormat(m_defaultFormat) : m_state.FormatAt(at > 0 ? at - 1 : 0);
    TextRangeFormat f = neighbour;
    if (format) {
        f = FromCharacterFormat(*format);
        if (std::abs(f.fontSize - neighbour.fontSize) < 0.001f) f.fontSize = neighbour.fontSize;
        f.localeName = neighbour.localeName;
    }
    f.hasInlineMetadata = 0;
    f.tagString.clear();
    f.valueString.clear();
    // Text typed with an impossible format takes the base format's values.
    const TextRangeFormat base = CStringWithFormating::BaseFormat();
    if (!ValidFont(f.fontWeight, f.fontStretch, f.fontStyle)) {
        f.fontWeight = base.fontWeight;
        f.fontStretch = base.fontStretch;
        f.fontStyle = base.fontStyle;
    }
    if (!ValidSize(f.fontSize)) f.fontSize = base.fontSize;
    m_state.InsertText(position, text, f);
}

void CTextLayerSettings::DeleteText(std::uint32_t position, std::uint32_t count) {
    Touch();
    m_state.DeleteText(position, count);
}

template <class F>
void CTextLayerSettings::ApplyToRange(TextRange range, F&& toRun, std::function<void(CharacterFormat&)> toDefault) {
    Touch();
    if (range.length == 0) {
        if (m_state.m_text.empty()) toDefault(m_defaultFormat);
        return;
    }
    m_state.ModifyRange(range, toRun);
}

void CTextLayerSettings::SetFont(const std::string& family, std::int32_t weight, std::int32_t stretch,
                                 std::int32_t style, TextRange range) {
    if (!ValidFont(weight, stretch, style)) return;
    auto set = [&](auto& f) {
        f.fontFamilyName = family;
        f.fontWeight = weight;
        f.fontStretch = stretch;
        f.fontStyle = style;
    };
    ApplyToRange(range, set, set);
}

void CTextLayerSettings::SetFontSize(float size, TextRange range) {
    if (!ValidSize(size)) return;
    auto set = [&](auto& f) { f.fontSize = size; };
    ApplyToRange(range, set, set);
}

void CTextLayerSettings::SetColor(const std::array<float, 4>& color, TextRange range) {
    if (!std::all_of(color.begin(), color.end(), [](float v) { return std::isfinite(v); })) return;
    auto set = [&](auto& f) {
        f.hasCustomSpecifier = 1;
        f.color = color;
    };
    ApplyToRange(range, set, set);
}

void CTextLayerSettings::SetUnderline(std::int32_t on, TextRange range) {
    auto set = [&](auto& f) { f.underline = on; };
    ApplyToRange(range, set, set);
}

void CTextLayerSettings::SetFakeBold(std::int32_t on, TextRange range) {
    auto set = [&](auto& f) {
        f.hasCustomSpecifier = 1;
        f.fakeBold = on;
    };
    ApplyToRange(range, set, set);
}

void CTextLayerSettings::SetFakeItalic(std::int32_t on, TextRange range) {
    auto set = [&](auto& f) {
        f.hasCustomSpecifier = 1;
        f.fakeItalic = on;
    };
    ApplyToRange(range, set, set);
}

void CTextLayerSettings::ScaleFontSizes(float factor) {
    Touch();
    m_state.ModifyRange({0, m_state.TextLength()}, [&](TextRangeFormat& r) { r.fontSize *= factor; });
}

void CTextLayerSettings::ScaleToImageSize(TextSize oldSize, TextSize newSize, int anchorCode) {
    Touch();
    if (std::fabs(oldSize.width) < 0.0001f || std::fabs(oldSize.height) < 0.0001f) return;
    const TextSize s0 = GetTextSize();
    const TextSize a = GetTextAnchorOffset(s0.width, s0.height, anchorCode);
    const float u = (m_transform.m32 + a.height) / oldSize.height;
    const float v = (m_transform.m31 + a.width) / oldSize.width;
    if (std::fabs(s0.height) >= 0.0001f) ScaleFontSizes(newSize.height / oldSize.height);
    const TextSize s1 = GetTextSize();
    const TextSize a1 = GetTextAnchorOffset(s1.width, s1.height, anchorCode);
    m_transform.m31 = newSize.width * v - a1.width;
    m_transform.m32 = newSize.height * u - a1.height;
}

void CTextLayerSettings::UpdateInlineMetadata(const std::function<std::string(const std::string&)>& resolver) {
    Touch();
    if (!resolver) return;
    const float before = GetTextSize().width;
    for (auto& r : m_state.m_ranges)
        if (r.hasInlineMetadata) r.valueString = resolver(r.tagString);
    const float after = GetTextSize().width;
    float shift = 0;
    if (m_state.m_textAlignment == TEXT_ALIGN_LEADING) shift = (after - before) * 0.5f;
    else if (m_state.m_textAlignment == TEXT_ALIGN_TRAILING) shift = (after - before) * -0.5f;
    m_transform.m31 += shift * m_transform.m11;
    m_transform.m32 += shift * m_transform.m12;
}

bool CTextLayerSettings::HitTestPoint(float x, float y, std::uint32_t& position) const {
    const Matrix3x2& m = m_transform;
    const float det = m.m11 * m.m22 - m.m12 * m.m21;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12f || m_state.m_text.empty()) return false;
    // The inverse placement, image point to layout point (centre origin).
    const float px = x - m.m31, py = y - m.m32;
    const float lx = (m.m22 * px - m.m21 * py) / det;
    const float ly = (-m.m12 * px + m.m11 * py) / det;
    CTextLayout layout;
    std::vector<std::uint32_t> storedAt;
    BuildLayout(layout, &storedAt);
    const TextMetrics tm = layout.Measure();
    std::uint32_t hit = 0;
    bool trailing = false;
    if (!layout.HitTest(lx + tm.width / 2, ly + tm.height / 2, hit, trailing)) return false;
    // The layout shows metadata values in place of their fields: answer the
    // position in the stored text.
    const std::uint32_t shownAt = hit + (trailing ? 1 : 0);
    if (shownAt >= storedAt.size()) return false;
    position = storedAt[shownAt];
    return true;
}

CDIBPtr CTextLayerSettings::RenderLayerText(float scale, const RECT& rect) const {
    CTextLayout layout;
    BuildLayout(layout);
    const Matrix3x2 t = m_transform * m_pending;
    return layout.Render(std::array<float, 6>{t.m11, t.m12, t.m21, t.m22, t.m31, t.m32}, scale, rect);
}

qel::CXMLNode* CTextLayerSettings::WriteXml(qel::CXMLNode* parent) const {
    if (!parent) return nullptr;
    auto* e = parent->AppendChild(std::make_unique<qel::CXMLNode>("TextLayerSetting"));
    e->AppendAttribute("version", "1");
    MakeFormattedString(0)->WriteXml(e);
    auto* r = e->AppendChild(std::make_unique<qel::CXMLNode>("Renamed"));
    r->SetText(std::string_view(std::to_string(m_renamed)));
    return e;
}

bool CTextLayerSettings::ReadXml(const qel::CXMLNode* element) {
    m_major = m_minor = 0;
    if (!element || !element->HasName() || element->GetName() != "TextLayerSetting") return false;
    const auto* va = element->FindAttribute("version");
    std::int32_t major = 0, minor = 0;
    if (!va || !ParseXmlVersion(va->GetValue(), major, minor) || major > 1) return false;
    m_major = static_cast<std::uint32_t>(major);
    m_minor = static_cast<std::uint32_t>(minor);
    // An empty text is stored as an empty "Text" element, which comes back
    // from the file without content: read it as the empty text it is, with
    // its placement and default format, rather than refusing the layer.
    const qel::CXMLNode* source = element;
    std::unique_ptr<qel::CXMLNode> mended;
    if (const auto* swf = element->FindChild("StringWithFormating")) {
        const auto* text = swf->FindChild("Text");
        if (text && !text->HasText()) {
            mended.reset(element->Clone());
            mended->FindChild("StringWithFormating")->FindChild("Text")->SetText(std::string_view());
            source = mended.get();
        }
    }
    auto snapshot = std::make_shared<CStringWithFormating>();
    const bool ok = snapshot->ReadXml(source);
    if (const auto* r = element->FindChild("Renamed")) m_renamed = std::atoi(r->GetText().c_str());
    // A snapshot whose version or text could not be read holds nothing of the
    // file: applying it would wipe the layer's text.
    const auto* swf = source->FindChild("StringWithFormating");
    const auto* text = swf ? swf->FindChild("Text") : nullptr;
    if (snapshot->m_majorVersion != 0 && text && text->HasText()) ApplyFormattedString(snapshot);
    return ok;
}
