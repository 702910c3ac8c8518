// CStringWithFormating: the characters of a text layer with their run-by-run
// character formatting, the paragraph properties, the layer's placement
// transform and its default character format, and the XML element
// "StringWithFormating" that stores them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/xml/xml_parser.h"

// One set of character properties. Enumerations keep the layout engine's
// numbering: weight 1..999 (400 normal, 700 bold), stretch 1..9 (5 normal),
// style 0 normal, 1 oblique, 2 italic.
struct CharacterFormat {
    std::string fontFamilyName;
    float fontSize = 100.0f;
    std::int32_t fontWeight = 400;
    std::int32_t fontStretch = 5;
    std::int32_t fontStyle = 0;
    std::int32_t underline = 0;
    std::int32_t strikethrough = 0;
    std::int32_t hasCustomSpecifier = 0;  // colour, fake bold and fake italic are meaningful
    std::array<float, 4> color = {0, 0, 0, 1};
    std::int32_t fakeBold = 0;
    std::int32_t fakeItalic = 0;
    bool operator==(const CharacterFormat&) const = default;
};

struct TextRange {
    std::uint32_t start = 0;
    std::uint32_t length = 0;  // UTF-16 units
    bool operator==(const TextRange&) const = default;
};

// One run of character formatting.
struct TextRangeFormat {
    TextRange range;
    std::string fontFamilyName;
    std::string localeName;
    float fontSize = 0.0f;
    std::int32_t fontWeight = 400;
    std::int32_t fontStretch = 5;
    std::int32_t fontStyle = 0;
    std::int32_t underline = 0;
    std::int32_t strikethrough = 0;
    std::int32_t hasCustomSpecifier = 0;
    std::array<float, 4> color = {0, 0, 0, 1};
    std::int32_t fakeBold = 0;
    std::int32_t fakeItalic = 0;
    std::int32_t hasInlineMetadata = 0;
    std::string tagString;
    std::string valueString;
    bool operator==(const TextRangeFormat&) const = default;
};

// Paragraph enumerations, numbered as the layout engine numbers them.
enum TextAlignment : std::int32_t { TEXT_ALIGN_LEADING = 0, TEXT_ALIGN_TRAILING = 1, TEXT_ALIGN_CENTER = 2, TEXT_ALIGN_JUSTIFIED = 3 };
enum ParagraphAlignment : std::int32_t { PARAGRAPH_ALIGN_NEAR = 0, PARAGRAPH_ALIGN_FAR = 1, PARAGRAPH_ALIGN_CENTER = 2 };
enum WordWrapping : std::int32_t { WORD_WRAP = 0, WORD_NO_WRAP = 1, WORD_EMERGENCY_BREAK = 2, WORD_WHOLE_WORD = 3, WORD_CHARACTER = 4 };
enum LineSpacingMethod : std::int32_t { LINE_SPACING_DEFAULT = 0, LINE_SPACING_UNIFORM = 1 };

// The 3x2 placement matrix: x' = m11 x + m21 y + m31, y' = m12 x + m22 y + m32.
struct Matrix3x2 {
    float m11 = 1, m12 = 0, m21 = 0, m22 = 1, m31 = 0, m32 = 0;
    bool operator==(const Matrix3x2&) const = default;
    Matrix3x2 operator*(const Matrix3x2& o) const {  // this, then o
        return {m11 * o.m11 + m12 * o.m21, m11 * o.m12 + m12 * o.m22, m21 * o.m11 + m22 * o.m21,
                m21 * o.m12 + m22 * o.m22, m31 * o.m11 + m32 * o.m21 + o.m31, m31 * o.m12 + m32 * o.m22 + o.m32};
    }
};

// Names of the enumerations as stored; empty for a value without a name.
const char* TextAlignmentName(std::int32_t v);
const char* ParagraphAlignmentName(std::int32_t v);
const char* WordWrappingName(std::int32_t v);
const char* ReadingDirectionName(std::int32_t v);
const char* FlowDirectionName(std::int32_t v);
const char* LineSpacingMethodName(std::int32_t v);
const char* FontStyleName(std::int32_t v);

// A stored version: "major" or "major.minor", optionally followed by more
// "." parts; false for anything else.
bool ParseXmlVersion(const std::string& text, std::int32_t& major, std::int32_t& minor);

// Base64 of the text's UTF-16LE code units, and back (false on bad Base64).
std::string EncodeUtf16Base64(const std::string& utf8);
bool DecodeUtf16Base64(const std::string& base64, std::string& utf8);

class CStringWithFormating {
public:
    CStringWithFormating() = default;
    CStringWithFormating(int majorVersion, int minorVersion) : m_majorVersion(majorVersion), m_minorVersion(minorVersion) {}
    CStringWithFormating(const CStringWithFormating&) = default;
    CStringWithFormating& operator=(const CStringWithFormating&) = default;
    virtual ~CStringWithFormating() = default;

    virtual std::shared_ptr<CStringWithFormating> Clone() const { return std::make_shared<CStringWithFormating>(*this); }
    // Appends the element to parent and returns it; null without a parent.
    virtual qel::CXMLNode* WriteXml(qel::CXMLNode* parent) const;
    // Reads the first "StringWithFormating" child of parent.
    virtual bool ReadXml(const qel::CXMLNode* parent);

    // Number of UTF-16 units of the text.
    std::uint32_t TextLength() const;
    // The format in force at a UTF-16 position: the run covering it, else the
    // base format (Arial 132, "en-us").
    TextRangeFormat FormatAt(std::uint32_t position) const;
    // Applies a change to every character of range, splitting runs where the
    // range begins and ends; characters without a run get the base format
    // first. Adjacent equal runs are merged afterwards.
    template <class F>
    void ModifyRange(TextRange range, F&& change);

    std::int32_t m_majorVersion = 1;
    std::int32_t m_minorVersion = 0;
    std::string m_text;  // UTF-8; positions count UTF-16 units
    std::vector<TextRangeFormat> m_ranges;
    std::int32_t m_textAlignment = TEXT_ALIGN_LEADING;
    std::int32_t m_paragraphAlignment = PARAGRAPH_ALIGN_FAR;
    std::int32_t m_wordWrapping = WORD_NO_WRAP;
    std::int32_t m_readingDirection = 0;
    std::int32_t m_flowDirection = 0;
    float m_incrementalTabStop = 4 * 132.0f * 0.5f;
    std::int32_t m_lineSpacingMethod = LINE_SPACING_DEFAULT;
    float m_lineSpacing = 0.0f;
    float m_baseline = 0.0f;
    std::int32_t m_snapshotValue = 0;  // never stored
    Matrix3x2 m_transform;
    CharacterFormat m_defaultFormat;

    // Inserts UTF-8 text at a UTF-16 position (clamped to the end) as one
    // run of the given format; deletes count units from a position.
    void InsertText(std::uint32_t position, const std::string& utf8, const TextRangeFormat& format);
    void DeleteText(std::uint32_t position, std::uint32_t count);

    // The text as displayed: each inline metadata run replaced by its value,
    // with the runs moved to match. With storedAt, receives for every
    // position 0..length of the displayed text the position of the stored
    // text it stands for (a position inside a value goes to the nearer end
    // of its run). With holdRoom, an empty value is shown as an invisible
    // "T", so that the field keeps its room in the laid-out text.
    CStringWithFormating Resolved(std::vector<std::uint32_t>* storedAt = nullptr, bool holdRoom = false) const;
    // The stored text between two positions as displayed, each inline
    // metadata field replaced by its value (a field that begins before
    // start shows whole).
    std::string ResolvedRange(std::uint32_t start, std::uint32_t end) const;
    // The inline metadata run covering a position, or null.
    const TextRangeFormat* InlineRunAt(std::uint32_t position) const;

    static TextRangeFormat BaseFormat();

private:
    void SplitAt(std::uint32_t position);
    void FillGaps();
    void MergeRuns();
};

template <class F>
void CStringWithFormating::ModifyRange(TextRange range, F&& change) {
    const std::uint32_t n = TextLength();
    if (range.start >= n || range.length == 0) return;
    std::uint32_t start = range.start;
    std::uint32_t end = range.length > n - range.start ? n : range.start + range.length;
    // An inline metadata field is one object: a range that covers part of it
    // formats all of it (splitting it would show its value twice).
    if (const TextRangeFormat* r = InlineRunAt(start)) start = r->range.start;
    if (const TextRangeFormat* r = InlineRunAt(end - 1))
        end = static_cast<std::uint32_t>(std::min<std::uint64_t>(n, std::uint64_t(r->range.start) + r->range.length));
    FillGaps();
    SplitAt(start);
    SplitAt(end);
    for (auto& r : m_ranges)
        if (r.range.start >= start && r.range.start < end) change(r);
    MergeRuns();
}
