// CTextLayout: one block of text with one format, laid out by Pango (shaped
// by HarfBuzz) and rendered into a 32-bit bitmap with straight alpha: every
// glyph as an outline path (FreeType through cairo), filled and stroked, so
// that fake bold (a wider stroke) and fake italic (a 12 degree slant) can be
// drawn; underlines (thicker under fake bold) and strikethroughs as bars.
// The layout box is centred on the origin of layout coordinates; the
// transform's translation places that origin in the image.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/pimage/bitmap/dib.h"

struct TextFormatProps {
    std::string family = "Arial";
    float size = 24.0f;  // pixels
    int weight = 400;    // 100 .. 900, 700 bold
    bool italic = false;
    bool underline = false;
    std::array<float, 4> color = {0, 0, 0, 1};  // r, g, b, a in 0..1
    bool operator==(const TextFormatProps&) const = default;
};

// One run of character formatting over UTF-16 positions of the text. Fields
// left at their "unset" value fall back to the layout's format.
struct TextRun {
    std::uint32_t start = 0, length = 0;
    std::string family;
    std::string locale;      // e.g. "en-us", "sr-cyrl"; picks language-specific glyph forms
    float size = 0;          // pixels; 0 keeps the layout's
    int weight = 400;        // 1 .. 999
    int stretch = 5;         // 1 .. 9, 5 normal
    int style = 0;           // 0 normal, 1 oblique, 2 italic
    bool underline = false;
    bool strikethrough = false;
    bool hasColor = false;
    std::array<float, 4> color = {0, 0, 0, 1};
    bool fakeBold = false;    // drawn bold when the face is lighter
    bool fakeItalic = false;  // drawn slanted when the face is upright
};

// Paragraph layout. Alignment 0 leading, 1 trailing, 2 centre, 3 justified;
// wrapping 0 wrap, 1 none, 2 emergency break, 3 whole word, 4 character (at
// maxWidth); line spacing method 1 sets every line to lineSpacing pixels.
struct TextParagraphProps {
    int textAlignment = 0;
    int readingDirection = 0;  // 0 left to right, 1 right to left (leading is then the right edge)
    int wordWrapping = 1;
    float maxWidth = 0;
    int lineSpacingMethod = 0;
    float lineSpacing = 0;
    float tabStop = 0;  // 0 keeps the default
};

struct TextMetrics {
    float left = 0, top = 0, width = 0, height = 0;
};

class CTextLayout {
public:
    CTextLayout();
    ~CTextLayout();
    CTextLayout(const CTextLayout&) = delete;
    CTextLayout& operator=(const CTextLayout&) = delete;

    void SetText(const std::string& utf8);
    const std::string& GetText() const { return m_text; }
    void SetFormat(const TextFormatProps& format);
    const TextFormatProps& GetFormat() const { return m_format; }
    // The family the font machinery actually chose for the format.
    std::string GetResolvedFamily() const;

    // Runs replace the whole-text underline and colour of the format.
    void SetRuns(const std::vector<TextRun>& runs);
    void SetParagraph(const TextParagraphProps& props);

    TextMetrics Measure() const;

    // Hit test at a point of the layout box (top-left origin, pixels): the
    // UTF-16 position of the character and whether its trailing half was hit;
    // false when the point is outside the text.
    bool HitTest(float x, float y, std::uint32_t& position, bool& trailing) const;

    // Renders the part inside rect (top-down, right/bottom exclusive, in
    // pixels of the image drawn at scale) of the image drawn at scale, with
    // the layout's centre at (dx, dy) of the unscaled image. Glyphs are laid
    // out at the scale, so a zoomed render stays sharp. A 32-bit bitmap of the rectangle's size
    // with straight alpha; transparent for an empty text; empty on failure.
    CDIBPtr Render(float dx, float dy, float scale, const RECT& rect) const;
    // The same with a full placement: layout point (x, y) goes to image point
    // (m11 x + m21 y + dx, m12 x + m22 y + dy), then everything times scale.
    CDIBPtr Render(const std::array<float, 6>& matrix, float scale, const RECT& rect) const;

private:
    // Draws the laid-out glyphs as filled and outlined paths (fake bold and
    // fake italic, underlines and strikethroughs of this renderer) with the
    // layout's origin at (ox, oy); with outlinesAtFontSize the outlines are
    // taken untransformed and then placed.
    void DrawOutlines(struct _cairo* cr, double ox, double oy, bool outlinesAtFontSize) const;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_text;
    TextFormatProps m_format;
    std::vector<TextRun> m_runs;
    TextParagraphProps m_paragraph;
    void Apply();
};
