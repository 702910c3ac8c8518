// CTextLayerSettings: what a text layer of the layered document carries. The
// formatted text (characters, runs, paragraph properties), the transform that
// places the centred text box on the image, a pending transform applied while
// the text is being moved, the default format used while the text is empty,
// the text tool's private undo and redo history of formatted-text snapshots
// and the "Renamed" flag. Stored as the "TextLayerSetting" element.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/text/string_with_formating.h"
#include "common/pimage/text/text_layout.h"
#include "core/xml/xml_parser.h"

struct TextSize {
    float width = 0, height = 0;
};

// The anchor point of a box of width w and height h, measured from its
// centre: 2 top middle, 5 top-left, 6 top-right, 8 bottom-right, anything
// else the centre.
TextSize GetTextAnchorOffset(float w, float h, int code);

class CTextLayerSettings {
public:
    static constexpr std::int32_t kTypeId = 31;
    static constexpr std::uint32_t kMaxUndo = 100;
    static constexpr std::uint32_t kToEnd = 0xFFFFFFFFu;
    // The text of a new text layer.
    static const char* const kNewLayerText;

    CTextLayerSettings();
    CTextLayerSettings(const std::string& text, float size);
    // Settings read from a stored "TextLayerSetting" element (see SetElement).
    explicit CTextLayerSettings(const qel::CXMLNode* element);
    CTextLayerSettings(const CTextLayerSettings& other);
    CTextLayerSettings& operator=(const CTextLayerSettings&) = delete;
    virtual ~CTextLayerSettings() = default;

    virtual std::uint32_t GetMajorVersion() const { return m_major; }
    virtual std::uint32_t GetMinorVersion() const { return m_minor; }
    // Only the major version is compared.
    virtual bool Equals(const CTextLayerSettings& other) const { return m_major == other.m_major; }
    virtual std::shared_ptr<CTextLayerSettings> Clone() const { return std::make_shared<CTextLayerSettings>(*this); }
    virtual std::int32_t GetTypeId() const { return kTypeId; }
    // Appends "TextLayerSetting" to parent; null without a parent.
    virtual qel::CXMLNode* WriteXml(qel::CXMLNode* parent) const;
    // Reads a "TextLayerSetting" element; false (version fields 0, text
    // unchanged) for another name or a newer major version.
    virtual bool ReadXml(const qel::CXMLNode* element);

    // Reads a stored element; one that cannot be read is kept as it was and
    // handed back by GetElement until the text is changed, so that saving a
    // document does not lose it.
    void SetElement(const qel::CXMLNode* element);
    // The settings as their stored element (owned by this object, valid until
    // the next call or change).
    const qel::CXMLNode* GetElement() const;

    // Text, in UTF-8; positions and counts are UTF-16 units.
    const std::string& GetText() const { return m_state.m_text; }
    std::string GetTextRange(std::uint32_t start, std::uint32_t end) const;
    std::string GetResolvedText(std::uint32_t start = 0, std::uint32_t end = kToEnd) const {
        return GetTextRange(start, end);
    }
    // The resolved text on one line, for the layer's name.
    std::string GetSingleLineText() const;
    // Width including trailing white space, and height, of the laid-out text.
    TextSize GetTextSize() const;

    std::string GetFontFamilyNameAt(std::uint32_t position) const;
    float GetFontSizeAt(std::uint32_t position) const;
    // Style, stretch, weight.
    std::tuple<std::int32_t, std::int32_t, std::int32_t> GetFontStyleAt(std::uint32_t position) const;
    CharacterFormat GetDefaultFormat() const { return m_defaultFormat; }
    void SetDefaultFormat(const CharacterFormat& format) { m_defaultFormat = format; }
    // Paragraph properties (alignment, wrapping, line spacing) of the text.
    const CStringWithFormating& GetFormattedText() const { return m_state; }
    void SetParagraph(std::int32_t textAlignment, std::int32_t wordWrapping, std::int32_t lineSpacingMethod,
                      float lineSpacing);
    void SetMaxSize(float width, float height) { m_maxWidth = width, m_maxHeight = height; }

    Matrix3x2 GetTransform() const { return m_transform; }
    void SetTransform(const Matrix3x2& m) {
        m_transform = m;
        Touch();
    }
    Matrix3x2 GetPendingTransform() const { return m_pending; }
    void SetPendingTransform(const Matrix3x2& m) { m_pending = m; }
    float GetRenderScale() const { return m_renderScale; }
    void SetRenderScale(float s) { m_renderScale = s; }
    bool GetRenamed() const { return m_renamed != 0; }
    void SetRenamed(bool v) {
        m_renamed = v ? 1 : 0;
        Touch();
    }
    bool IsEditing() const { return m_editing != 0; }

    // History.
    std::shared_ptr<CStringWithFormating> MakeFormattedString(std::uint32_t caret) const;
    void ApplyFormattedString(const std::shared_ptr<const CStringWithFormating>& snapshot);
    std::shared_ptr<CStringWithFormating> GetPreviousState() const;
    void SaveUndoState(std::uint32_t caret);
    bool Undo(std::uint32_t& caret);
    bool Redo(std::uint32_t& caret);
    void ResetUndoHistory();
    void SetEditing(bool value);
    std::size_t UndoCount() const { return m_undo.size(); }
    std::size_t RedoCount() const { return m_redo.size(); }

    // Edits. Inserted text takes the formatting of the character before it
    // (of the first character at position 0). A format given replaces the
    // font, weight, style, stretch, underline and strikethrough, and the size
    // unless within 0.001 of the neighbour's; its colour, fake bold and fake
    // italic only with hasCustomSpecifier (otherwise the text has none). The
    // locale is always the neighbour's; an inline metadata field never
    // spreads to typed text.
    void InsertText(std::uint32_t position, const std::string& text, const CharacterFormat* format);
    void InsertText(std::uint32_t position, const std::string& text, const CharacterFormat& format) {
        InsertText(position, text, &format);
    }
    void DeleteText(std::uint32_t position, std::uint32_t count);

    // Range formatting. An empty range changes the default format while the
    // text is empty and nothing otherwise.
    void SetFont(const std::string& family, std::int32_t weight, std::int32_t stretch, std::int32_t style, TextRange range);
    void SetFontSize(float size, TextRange range);
    void SetColor(const std::array<float, 4>& color, TextRange range);
    void SetUnderline(std::int32_t on, TextRange range);
    void SetFakeBold(std::int32_t on, TextRange range);
    void SetFakeItalic(std::int32_t on, TextRange range);

    // Keeps the anchor's relative place when the image is resized; font
    // sizes follow the height ratio.
    void ScaleToImageSize(TextSize oldSize, TextSize newSize, int anchorCode);
    // Replaces each inline metadata value through resolver(tag) and keeps the
    // edge named by the alignment in place.
    void UpdateInlineMetadata(const std::function<std::string(const std::string&)>& resolver);
    // The UTF-16 position under an image point (plus one on a character's
    // trailing half); false outside the text.
    bool HitTestPoint(float x, float y, std::uint32_t& position) const;

    // Renders the part inside rect (pixels of the image drawn at scale) of
    // the image drawn at scale: 32-bit, straight alpha, the size of the
    // rectangle; transparent for an empty text. The glyphs are laid out at
    // the scale, also above 1, so that a zoomed view shows sharp text of the
    // right size. Null on failure or for a scale that is not positive.
    CDIBPtr RenderLayerText(float scale, const RECT& rect) const;
    CDIBPtr RenderLayerTextAtZoom(int denominator, int numerator, const RECT& rect) const {
        return denominator ? RenderLayerText(static_cast<float>(numerator) / static_cast<float>(denominator), rect)
                           : CDIBPtr();
    }

    // The laid-out text, as rendering sees it; with storedAt, the position
    // of the stored text for every position of the laid-out one.
    void BuildLayout(CTextLayout& layout, std::vector<std::uint32_t>* storedAt = nullptr) const;

private:
    void Init(const std::string& text, float size);
    void Touch() { m_unread.reset(); }
    void ScaleFontSizes(float factor);
    template <class F>
    void ApplyToRange(TextRange range, F&& toRun, std::function<void(CharacterFormat&)> toDefault);

    std::int32_t m_emptyState = 1;
    std::uint32_t m_major = 1, m_minor = 0;
    Matrix3x2 m_transform;
    Matrix3x2 m_pending;
    float m_renderScale = 1.0f;
    CStringWithFormating m_state;  // the live text
    float m_maxWidth = 1000, m_maxHeight = 1000;
    std::deque<std::shared_ptr<const CStringWithFormating>> m_undo, m_redo;
    std::shared_ptr<const CStringWithFormating> m_base, m_previous;
    CharacterFormat m_defaultFormat;
    std::int32_t m_editing = 0;
    std::int32_t m_renamed = 0;
    std::unique_ptr<qel::CXMLNode> m_unread;           // a stored element that could not be read
    mutable std::unique_ptr<qel::CXMLNode> m_written;  // holder of GetElement's answer
};
