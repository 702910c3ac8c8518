// CTextLayout: one block of text with one format, laid out by Pango (shaped
// by HarfBuzz, rasterised by FreeType through cairo) and rendered into a
// 32-bit bitmap with straight alpha. The layout box is centred on the origin
// of layout coordinates; the transform's translation places that origin in
// the image.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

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

    TextMetrics Measure() const;

    // Renders the part of the image inside rect (image pixels, top-down,
    // right/bottom exclusive) at scale (never above 1) with the layout's
    // centre at (dx, dy) of the image. A 32-bit bitmap of the rectangle's size
    // with straight alpha; transparent for an empty text; empty on failure.
    CDIBPtr Render(float dx, float dy, float scale, const RECT& rect) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_text;
    TextFormatProps m_format;
    void Apply();
};
