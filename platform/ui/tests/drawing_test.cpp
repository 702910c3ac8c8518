// Text layout of DrawText, the gradient colour rule and the BGRA bridge,
// without a display.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/dc.h"

namespace {

using namespace ui;

// Every byte is 10 pixels wide.
int Mono(std::string_view s) { return static_cast<int>(s.size()) * 10; }

std::vector<std::string> Texts(const std::vector<TextLine>& lines) {
    std::vector<std::string> out;
    for (auto& l : lines) out.push_back(l.text);
    return out;
}

TEST(LayoutText, FormatsTable) {
    struct Case {
        const char* text;
        UINT format;
        int width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"one\ntwo", 0, 100, {"one", "two"}},
        {"one\r\ntwo", DT_SINGLELINE, 100, {"one two"}},
        {"the quick brown fox", DT_WORDBREAK, 100, {"the quick", "brown fox"}},
        {"the quick brown fox", 0, 100, {"the quick brown fox"}},  // no wrapping without DT_WORDBREAK
        {"supercalifragilistic is long", DT_WORDBREAK, 100, {"supercalifragilistic", "is long"}},
        {"abcdefghijklmno", DT_END_ELLIPSIS, 100, {"abcdefg..."}},
        {"abc", DT_END_ELLIPSIS, 100, {"abc"}},
        {"/home/user/photos/beach.jpg", DT_PATH_ELLIPSIS, 160, {"/ho.../beach.jpg"}},
        {"alpha beta gamma", DT_WORD_ELLIPSIS, 130, {"alpha beta..."}},
        {"Save &As && Copy", 0, 0, {"Save As & Copy"}},
        {"a&b", DT_NOPREFIX, 0, {"a&b"}},
        {"x\ty", DT_EXPANDTABS, 0, {"x        y"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Texts(LayoutText(c.text, c.format, c.width, Mono)), c.lines) << c.text;
    }
}

TEST(LayoutText, MnemonicFollowsTheLineAndVanishesWithEllipsisOrHidePrefix) {
    auto l = LayoutText("Save &As", 0, 0, Mono);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].mnemonic, 5);
    EXPECT_EQ(l[0].width, 70);
    l = LayoutText("first line &second", DT_WORDBREAK, 110, Mono);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].mnemonic, -1);
    EXPECT_EQ(l[1].mnemonic, 0);
    EXPECT_EQ(LayoutText("abcdefghij&klmno", DT_END_ELLIPSIS, 100, Mono)[0].mnemonic, -1);
    EXPECT_EQ(LayoutText("&File", DT_HIDEPREFIX, 0, Mono)[0].mnemonic, -1);
    EXPECT_EQ(LayoutText("&File", DT_HIDEPREFIX, 0, Mono)[0].text, "File");
}

TEST(LayoutText, EllipsisNeverSplitsACharacter) {
    // "äöüäöü" is 12 bytes; cutting must land on code-point boundaries.
    auto l = LayoutText("\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC", DT_END_ELLIPSIS, 90, Mono);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].text, "\xC3\xA4\xC3\xB6\xC3\xBC...");
}

TEST(Gradient, EndsAndMirroredMiddle) {
    const COLORREF black = 0, white = sys::RGB(255, 255, 255);
    EXPECT_EQ(GradientColorAt(black, white, 0, 100), black);
    EXPECT_EQ(GradientColorAt(black, white, 50, 100), sys::RGB(127, 127, 127));
    EXPECT_EQ(GradientColorAt(black, white, 99, 100), sys::RGB(252, 252, 252));
    EXPECT_EQ(GradientColorAt(sys::RGB(200, 10, 0), sys::RGB(0, 10, 200), 1, 2), sys::RGB(100, 10, 100));
    EXPECT_EQ(GradientColorAt(white, black, 0, 0), white);
}

TEST(BgraBridge, RoundTripsStraightAndPremultipliedTopDownAndBottomUp) {
    const int w = 3, h = 2;
    // B, G, R, A premultiplied.
    std::vector<std::uint8_t> px = {
        10, 20, 30, 255,  0, 0, 0, 0,      50, 50, 50, 128,
        0, 0, 255, 255,   64, 64, 64, 64,  1, 2, 3, 255,
    };
    BgraBuffer src{px.data(), w, h, w * 4, true};
    wxImage img = ImageFromBgra(src);
    ASSERT_TRUE(img.IsOk());
    ASSERT_TRUE(img.HasAlpha());
    EXPECT_EQ(img.GetRed(0, 0), 30);
    EXPECT_EQ(img.GetBlue(0, 0), 10);
    EXPECT_EQ(img.GetAlpha(2, 0), 128);
    EXPECT_EQ(img.GetRed(2, 0), 100);  // un-premultiplied: 50 * 255 / 128
    EXPECT_EQ(img.GetRed(1, 1), 255);
    EXPECT_EQ(img.GetRed(0, 1), 255);

    std::vector<std::uint8_t> back(px.size());
    ASSERT_TRUE(ImageToBgra(img, BgraBuffer{back.data(), w, h, w * 4, true}));
    EXPECT_EQ(back, px);

    // A bottom-up buffer: start at the last row, negative stride.
    std::vector<std::uint8_t> flipped(px.size());
    ASSERT_TRUE(ImageToBgra(img, BgraBuffer{flipped.data() + (h - 1) * w * 4, w, h, -w * 4, true}));
    EXPECT_TRUE(std::equal(flipped.begin(), flipped.begin() + w * 4, px.begin() + w * 4));
    EXPECT_EQ(ImageFromBgra(BgraBuffer{flipped.data() + (h - 1) * w * 4, w, h, -w * 4, true}).GetRed(0, 0), 30);

    // Straight alpha keeps colour under transparency.
    std::vector<std::uint8_t> straight = {9, 8, 7, 0};
    wxImage s = ImageFromBgra(BgraBuffer{straight.data(), 1, 1, 4, false});
    EXPECT_EQ(s.GetRed(0, 0), 7);
    std::vector<std::uint8_t> out(4);
    ImageToBgra(s, BgraBuffer{out.data(), 1, 1, 4, false});
    EXPECT_EQ(out, straight);
    // Size mismatch and empty input are refused.
    EXPECT_FALSE(ImageToBgra(s, BgraBuffer{out.data(), 2, 1, 8, false}));
    EXPECT_FALSE(ImageFromBgra(BgraBuffer{}).IsOk());
}

}  // namespace
