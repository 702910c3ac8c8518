#include "common/pimage/text/text_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/bitmap/tests/dib_factory_fixture.h"

namespace {

class TextLayoutTest : public dib_test::FactoryTest {
protected:

    struct Coverage {
        long long sum = 0;
        int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;  // top-down
    };
    static Coverage Cover(const CDIBPtr& dib) {
        Coverage c;
        const int h = dib->GetHeight();
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* row = dib->GetScanLine(h - 1 - y);
            for (int x = 0; x < dib->GetWidth(); ++x) {
                const int a = row[x * 4 + 3];
                if (!a) continue;
                c.sum += a;
                c.left = std::min(c.left, x);
                c.right = std::max(c.right, x);
                c.top = std::min(c.top, y);
                c.bottom = std::max(c.bottom, y);
            }
        }
        return c;
    }
    static CDIBPtr Draw(const TextFormatProps& f, const std::string& text = "Hxg") {
        CTextLayout layout;
        layout.SetFormat(f);
        layout.SetText(text);
        return layout.Render(100, 50, 1.0f, RECT{0, 0, 200, 100});
    }
};

TEST_F(TextLayoutTest, RequestedFontIsUsed) {
    for (const char* family : {"Liberation Sans", "Liberation Serif", "Liberation Mono"}) {
        CTextLayout layout;
        TextFormatProps f;
        f.family = family;
        layout.SetFormat(f);
        EXPECT_EQ(layout.GetResolvedFamily(), family);
    }
}

TEST_F(TextLayoutTest, GlyphsLandCentredWithTheirSizeAndStyle) {
    TextFormatProps f;
    f.family = "Liberation Sans";
    f.size = 30;
    f.color = {1, 0, 0, 1};
    const CDIBPtr regular = Draw(f);
    ASSERT_TRUE(regular);
    const Coverage c = Cover(regular);
    ASSERT_GT(c.sum, 0);
    // Centred on (100, 50), inside a box of about the font size.
    EXPECT_NEAR((c.left + c.right) / 2.0, 100, 6);
    EXPECT_NEAR((c.top + c.bottom) / 2.0, 50, 8);
    EXPECT_LE(c.bottom - c.top, 40);
    EXPECT_GE(c.bottom - c.top, 20);
    // Colour with straight alpha: a fully covered pixel is pure red.
    bool solid = false;
    for (int y = 0; y < 100 && !solid; ++y)
        for (int x = 0; x < 200; ++x) {
            const std::uint8_t* p = regular->GetScanLine(y) + x * 4;
            if (p[3] == 255) {
                EXPECT_EQ(p[2], 255);
                EXPECT_EQ(p[1], 0);
                solid = true;
                break;
            }
        }
    EXPECT_TRUE(solid);

    TextFormatProps big = f;
    big.size = 60;
    const Coverage cb = Cover(Draw(big));
    EXPECT_GT(cb.bottom - cb.top, (c.bottom - c.top) * 3 / 2);
    TextFormatProps bold = f;
    bold.weight = 700;
    EXPECT_GT(Cover(Draw(bold)).sum, c.sum * 11 / 10);
    TextFormatProps italic = f;
    italic.italic = true;
    const CDIBPtr it = Draw(italic);
    EXPECT_NE(Cover(it).sum, c.sum);
    TextFormatProps under = f;
    under.underline = true;
    EXPECT_GT(Cover(Draw(under)).sum, c.sum);
}

TEST_F(TextLayoutTest, EmptyTextScaleAndRectangle) {
    TextFormatProps f;
    f.family = "Liberation Sans";
    f.size = 40;
    const CDIBPtr empty = Draw(f, "");
    ASSERT_TRUE(empty);
    EXPECT_EQ(Cover(empty).sum, 0);
    // A scale above 1 lays the glyph out larger: twice the size at 2 (the
    // same rectangle of the doubled image), about four times the ink (a
    // little less: the one-pixel outline does not grow with the scale).
    CTextLayout layout;
    layout.SetFormat(f);
    layout.SetText("M");
    const Coverage one = Cover(layout.Render(100, 50, 1.0f, RECT{0, 0, 200, 100}));
    const Coverage two = Cover(layout.Render(100, 50, 2.0f, RECT{0, 0, 400, 200}));
    EXPECT_NEAR(two.right - two.left, 2.0 * (one.right - one.left), 3);
    EXPECT_NEAR(static_cast<double>(two.sum) / one.sum, 3.6, 0.4);
    EXPECT_FALSE(layout.Render(100, 50, 0.0f, RECT{0, 0, 200, 100}));
    const Coverage half = Cover(layout.Render(200, 100, 0.5f, RECT{0, 0, 200, 100}));
    EXPECT_LT(half.sum, one.sum / 2);
    // A rectangle shifts the image: the same glyph 30 pixels further left.
    const Coverage shifted = Cover(layout.Render(100, 50, 1.0f, RECT{30, 0, 230, 100}));
    EXPECT_NEAR(shifted.left, one.left - 30, 1);
    EXPECT_FALSE(layout.Render(0, 0, 1.0f, RECT{0, 0, 0, 10}));
}


TEST_F(TextLayoutTest, TabStopsRepeatAtTheIncrement) {
    CTextLayout layout;
    TextFormatProps f;
    f.family = "Liberation Sans";
    f.size = 20;
    layout.SetFormat(f);
    layout.SetText("i");
    const float glyph = layout.Measure().width;
    TextParagraphProps p;
    p.tabStop = 100;
    layout.SetParagraph(p);
    for (const auto& [text, stops] : std::vector<std::pair<const char*, int>>{{"\ti", 1}, {"\t\ti", 2}, {"\t\t\t\ti", 4}}) {
        layout.SetText(text);
        EXPECT_NEAR(layout.Measure().width, stops * 100 + glyph, 2) << stops;
    }
}

// Values that only damaged input holds lay out and draw without failing.
TEST_F(TextLayoutTest, OutlandishNumbersAreHeld) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float v : {nan, inf, -inf, 1e30f, -1e30f}) {
        CTextLayout layout;
        layout.SetText("ab\tc\nd");
        TextRun run;
        run.length = 6;
        run.size = v;
        layout.SetRuns({run});
        TextParagraphProps p;
        p.wordWrapping = 0;
        p.maxWidth = v;
        p.lineSpacingMethod = 1;
        p.lineSpacing = v;
        p.tabStop = v;
        layout.SetParagraph(p);
        const TextMetrics m = layout.Measure();
        EXPECT_TRUE(std::isfinite(m.width) && std::isfinite(m.height)) << v;
        std::uint32_t pos = 0;
        bool trailing = false;
        EXPECT_FALSE(layout.HitTest(v, v, pos, trailing)) << v;
        EXPECT_TRUE(layout.Render(std::array<float, 6>{v, 0, 0, v, v, v}, 1.0f, RECT{0, 0, 20, 20})) << v;
    }
    // A vast but finite placement leaves the face usable for later text.
    CTextLayout layout;
    layout.SetText("H");
    EXPECT_TRUE(layout.Render(std::array<float, 6>{1e6f, 0, 0, 1e6f, 0, 0}, 1.0f, RECT{0, 0, 20, 20}));
    EXPECT_GT(Cover(layout.Render(10, 10, 1.0f, RECT{0, 0, 20, 20})).sum, 0);
}


// A run's locale picks the language's own glyph forms (Serbian Cyrillic
// letters differ from Russian ones in this face).
TEST_F(TextLayoutTest, LocaleSelectsLanguageForms) {
    auto draw = [](const char* locale) {
        CTextLayout layout;
        TextFormatProps f;
        f.family = "DejaVu Sans";
        f.size = 40;
        layout.SetFormat(f);
        layout.SetText("бгдпт");
        TextRun r;
        r.length = 5;
        r.locale = locale;
        layout.SetRuns({r});
        const CDIBPtr dib = layout.Render(100, 50, 1.0f, RECT{0, 0, 200, 100});
        std::vector<std::uint8_t> alpha;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) alpha.push_back(dib->GetScanLine(y)[x * 4 + 3]);
        return alpha;
    };
    EXPECT_EQ(draw("ru"), draw("ru-ru"));
    EXPECT_NE(draw("ru"), draw("sr"));
}

// Glyphs are drawn as outlines: fake bold widens the outline, fake italic
// slants about the baseline, an underline under fake bold is 1.15 times as
// thick and a strikethrough is not.
TEST_F(TextLayoutTest, FakeBoldItalicUnderlineAndStrikethrough) {
    auto draw = [](const std::string& text, bool bold, bool italic, bool underline, bool strike) {
        CTextLayout layout;
        TextFormatProps f;
        f.family = "Liberation Sans";
        f.size = 60;
        layout.SetFormat(f);
        layout.SetText(text);
        TextRun r;
        r.start = 0;
        r.length = static_cast<std::uint32_t>(text.size());
        r.fakeBold = bold, r.fakeItalic = italic, r.underline = underline, r.strikethrough = strike;
        layout.SetRuns({r});
        return layout.Render(150, 75, 1.0f, RECT{0, 0, 300, 150});
    };
    const Coverage plain = Cover(draw("HIH", false, false, false, false));
    const Coverage bold = Cover(draw("HIH", true, false, false, false));
    // 60 x 0.035 = 2.1 pixels of outline against 1.
    EXPECT_GT(bold.sum, plain.sum * 11 / 10);

    // The slant: the top of an I lies further right than its bottom.
    auto centreOfRow = [](const CDIBPtr& dib, int y) {
        long long sum = 0, weighted = 0;
        const std::uint8_t* row = dib->GetScanLine(dib->GetHeight() - 1 - y);
        for (int x = 0; x < dib->GetWidth(); ++x) sum += row[x * 4 + 3], weighted += static_cast<long long>(x) * row[x * 4 + 3];
        return sum ? double(weighted) / double(sum) : -1.0;
    };
    const CDIBPtr upright = draw("I", false, false, false, false), slanted = draw("I", false, true, false, false);
    const Coverage u = Cover(upright);
    const int top = u.top + 3, bottom = u.bottom - 3;
    EXPECT_NEAR(centreOfRow(upright, top), centreOfRow(upright, bottom), 0.5);
    // tan 12 degrees over the rows between.
    EXPECT_NEAR(centreOfRow(slanted, top) - centreOfRow(slanted, bottom), std::tan(12 * 3.14159265 / 180) * (bottom - top), 1.5);

    // Bars over spaces: only the decoration is drawn.
    const long long under = Cover(draw("    ", false, false, true, false)).sum;
    const long long underBold = Cover(draw("    ", true, false, true, false)).sum;
    EXPECT_GT(under, 0);
    EXPECT_NEAR(double(underBold) / double(under), 1.15, 0.08);
    const long long strike = Cover(draw("    ", false, false, false, true)).sum;
    EXPECT_GT(strike, 0);
    EXPECT_EQ(Cover(draw("    ", true, false, false, true)).sum, strike);
}

}  // namespace
