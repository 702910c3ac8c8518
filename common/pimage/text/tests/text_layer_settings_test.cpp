#include "common/pimage/text/text_layer_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/bitmap/tests/dib_factory_fixture.h"

namespace {

class TextLayerSettingsTest : public dib_test::FactoryTest {
protected:

    struct Coverage {
        long long sum = 0;
        int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;  // top-down
        double red = 0, blue = 0;  // alpha-weighted colour sums
    };
    // Coverage of the columns [x0, x1) of a 32-bit straight-alpha bitmap.
    static Coverage Cover(const CDIBPtr& dib, int x0 = 0, int x1 = 1 << 30) {
        Coverage c;
        const int h = dib->GetHeight();
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* row = dib->GetScanLine(h - 1 - y);
            for (int x = std::max(0, x0); x < std::min(dib->GetWidth(), x1); ++x) {
                const int a = row[x * 4 + 3];
                if (!a) continue;
                c.sum += a;
                c.red += a * row[x * 4 + 2];
                c.blue += a * row[x * 4 + 0];
                c.left = std::min(c.left, x);
                c.right = std::max(c.right, x);
                c.top = std::min(c.top, y);
                c.bottom = std::max(c.bottom, y);
            }
        }
        return c;
    }
    static CTextLayerSettings Make(const std::string& text, float size = 40) {
        CTextLayerSettings t(text, size);
        t.SetFont("Liberation Sans", 400, 5, 0, {0, 0xFFFFFFFF});
        return t;
    }
};

TEST_F(TextLayerSettingsTest, NewLayerSizeAndPlacement) {
    CTextLayerSettings t("Hello", 40);
    EXPECT_FLOAT_EQ(t.GetFontSizeAt(0), 34.4f);
    EXPECT_EQ(t.GetFontFamilyNameAt(2), "Arial");
    const TextSize s = t.GetTextSize();
    EXPECT_GT(s.width, 60);
    EXPECT_GT(s.height, 30);
    EXPECT_FLOAT_EQ(t.GetTransform().m31, s.width * 0.5f);
    EXPECT_FLOAT_EQ(t.GetTransform().m32, s.height * 0.5f);
    EXPECT_EQ(t.GetTypeId(), 31);

    CTextLayerSettings placeholder;
    EXPECT_FALSE(placeholder.GetText().empty());
    EXPECT_FLOAT_EQ(placeholder.GetFontSizeAt(0), 132.0f);
}

TEST_F(TextLayerSettingsTest, QueriesOnEmptyTextAnswerTheDefaultFormat) {
    CTextLayerSettings t("", 0);
    CharacterFormat f;
    f.fontFamilyName = "Liberation Mono";
    f.fontSize = 12;
    f.fontStyle = 2;
    f.fontStretch = 3;
    f.fontWeight = 700;
    t.SetDefaultFormat(f);
    EXPECT_EQ(t.GetFontFamilyNameAt(0), "Liberation Mono");
    EXPECT_FLOAT_EQ(t.GetFontSizeAt(5), 12.0f);
    EXPECT_EQ(t.GetFontStyleAt(0), std::make_tuple(2, 3, 700));
    EXPECT_EQ(t.GetSingleLineText(), "");
}

TEST_F(TextLayerSettingsTest, SingleLineText) {
    struct Case {
        const char* text;
        const char* line;
    } cases[] = {
        {"one\r\ntwo\r\nthree\n", "one two three"},
        {"a\rb\nc  \t\n", "a b c"},
        {"\r\n\r\nx", "  x"},
        {"wide\u3000\u2003", "wide"},         // ideographic and em space
        {"nbsp\u00A0", "nbsp\u00A0"},          // a no-break space stays

    };
    for (const auto& c : cases) EXPECT_EQ(CTextLayerSettings(c.text, 0).GetSingleLineText(), c.line) << c.text;
}

TEST_F(TextLayerSettingsTest, ResolvedTextShowsInlineMetadataValues) {
    CTextLayerSettings t("Taken on [date].", 0);
    CStringWithFormating s = *t.MakeFormattedString(0);
    TextRangeFormat tag = CStringWithFormating::BaseFormat();
    tag.range = {9, 6};
    tag.hasInlineMetadata = 1;
    tag.tagString = "Date";
    tag.valueString = "1 May";
    s.m_ranges.push_back(tag);
    t.ApplyFormattedString(std::make_shared<CStringWithFormating>(s));
    EXPECT_EQ(t.GetResolvedText(), "Taken on 1 May.");
    EXPECT_EQ(t.GetTextRange(0, 5), "Taken");
    EXPECT_EQ(t.GetTextRange(9, 15), "1 May");
}

TEST_F(TextLayerSettingsTest, EmptyTextIsSavedOnceInARow) {
    CTextLayerSettings t("", 0);
    t.SaveUndoState(0);
    t.SaveUndoState(0);
    EXPECT_EQ(t.UndoCount(), 1u);
    t.InsertText(0, "a", CharacterFormat{});
    t.SaveUndoState(1);
    t.SaveUndoState(1);
    EXPECT_EQ(t.UndoCount(), 3u);
}

TEST_F(TextLayerSettingsTest, UndoListKeepsTheNewestHundred) {
    CTextLayerSettings t("x", 0);
    for (int i = 0; i < 101; ++i) {
        t.InsertText(1, "y", CharacterFormat{});
        t.SaveUndoState(static_cast<std::uint32_t>(i));
    }
    EXPECT_EQ(t.UndoCount(), 100u);
    std::uint32_t caret = 0;
    int undone = 0;
    while (t.Undo(caret)) ++undone;
    EXPECT_EQ(undone, 100);
    // The oldest snapshot kept is the second save: "x" and two insertions.
    EXPECT_EQ(t.GetText(), "xyy");
    EXPECT_EQ(caret, 1u);
    EXPECT_EQ(t.RedoCount(), 100u);
    ASSERT_TRUE(t.Redo(caret));
    EXPECT_EQ(t.GetText(), "xyyy");
}

TEST_F(TextLayerSettingsTest, UndoOnEmptyTextSkipsEmptyStates) {
    CTextLayerSettings t("ab", 0);
    t.SaveUndoState(2);
    t.DeleteText(0, 2);
    t.SaveUndoState(0);  // empty
    std::uint32_t caret = 7;
    ASSERT_TRUE(t.Undo(caret));
    EXPECT_EQ(t.GetText(), "ab");
    EXPECT_EQ(caret, 2u);

    CTextLayerSettings e("", 0);
    e.SaveUndoState(0);
    caret = 5;
    EXPECT_FALSE(e.Undo(caret));
    EXPECT_EQ(e.UndoCount(), 1u);
    EXPECT_EQ(caret, 5u);
}

TEST_F(TextLayerSettingsTest, EditingSavesOnceAndResetTakesANewBase) {
    CTextLayerSettings t("ab", 0);
    t.SetEditing(true);
    t.SetEditing(true);
    EXPECT_EQ(t.UndoCount(), 1u);
    t.InsertText(2, "c", CharacterFormat{});
    t.ResetUndoHistory();
    EXPECT_EQ(t.UndoCount(), 0u);
    EXPECT_EQ(t.GetPreviousState()->m_text, "ab");  // editing: base kept
    t.SetEditing(false);
    t.ResetUndoHistory();
    EXPECT_EQ(t.GetPreviousState()->m_text, "abc");
}

TEST_F(TextLayerSettingsTest, RangeSettersAndEmptyRanges) {
    CTextLayerSettings empty("", 0);
    empty.SetColor({1, 0, 0, 1}, {0, 0});
    empty.SetFakeBold(1, {0, 0});
    empty.SetFontSize(21, {0, 0});
    EXPECT_EQ(empty.GetDefaultFormat().color, (std::array<float, 4>{1, 0, 0, 1}));
    EXPECT_EQ(empty.GetDefaultFormat().hasCustomSpecifier, 1);
    EXPECT_EQ(empty.GetDefaultFormat().fakeBold, 1);
    EXPECT_EQ(empty.GetDefaultFormat().fontSize, 21.0f);

    CTextLayerSettings t("abcd", 0);
    const auto before = *t.MakeFormattedString(0);
    t.SetColor({1, 0, 0, 1}, {2, 0});
    t.SetUnderline(1, {0, 0});
    EXPECT_EQ(t.MakeFormattedString(0)->m_ranges, before.m_ranges);
    EXPECT_EQ(t.GetDefaultFormat(), CharacterFormat{});

    t.SetFont("Liberation Serif", 700, 4, 2, {1, 2});
    t.SetFontSize(50, {3, 10});
    EXPECT_EQ(t.GetFontFamilyNameAt(0), "Arial");
    EXPECT_EQ(t.GetFontFamilyNameAt(2), "Liberation Serif");
    EXPECT_EQ(t.GetFontStyleAt(1), std::make_tuple(2, 4, 700));
    EXPECT_EQ(t.GetFontStyleAt(3), std::make_tuple(0, 5, 400));
    EXPECT_FLOAT_EQ(t.GetFontSizeAt(3), 50.0f);
    EXPECT_FLOAT_EQ(t.GetFontSizeAt(2), 132.0f);

    // Values no font can have are refused, so that every run can be stored
    // and read back.
    const auto valid = *t.MakeFormattedString(0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    t.SetFont("X", 0, 5, 0, {0, 4});
    t.SetFont("X", 400, 10, 0, {0, 4});
    t.SetFont("X", 400, 5, 3, {0, 4});
    t.SetFontSize(0, {0, 4});
    t.SetFontSize(-3, {0, 4});
    t.SetFontSize(nan, {0, 4});
    t.SetColor({nan, 0, 0, 1}, {0, 4});
    EXPECT_EQ(t.MakeFormattedString(0)->m_ranges, valid.m_ranges);
    CharacterFormat odd;
    odd.fontStyle = 7;
    odd.fontSize = -1;
    t.InsertText(4, "e", odd);
    EXPECT_EQ(t.GetFontStyleAt(4), std::make_tuple(0, 5, 400));
    EXPECT_FLOAT_EQ(t.GetFontSizeAt(4), 132.0f);
    qel::CXMLNode root("Page");
    CTextLayerSettings back("x", 0);
    EXPECT_TRUE(back.ReadXml(t.WriteXml(&root)));
    EXPECT_EQ(back.GetFormattedText().m_ranges, t.GetFormattedText().m_ranges);
}

TEST_F(TextLayerSettingsTest, XmlRoundTripAndRefusals) {
    CTextLayerSettings t = Make("Two\nlines", 30);
    t.SetColor({0, 0, 1, 1}, {0, 3});
    t.SetFakeItalic(1, {4, 5});
    t.SetParagraph(TEXT_ALIGN_CENTER, WORD_NO_WRAP, LINE_SPACING_UNIFORM, 50);
    t.SetTransform({0.5f, 0, 0, 0.5f, 300, 200});
    t.SetRenamed(true);
    qel::CXMLNode root("Page");
    qel::CXMLNode* e = t.WriteXml(&root);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetName(), "TextLayerSetting");
    EXPECT_EQ(e->FindChild("Renamed")->GetText(), "1");

    CTextLayerSettings r("other", 0);
    ASSERT_TRUE(r.ReadXml(e));
    EXPECT_EQ(r.GetText(), "Two\nlines");
    EXPECT_EQ(r.GetTransform(), t.GetTransform());
    EXPECT_TRUE(r.GetRenamed());
    EXPECT_EQ(r.GetFormattedText().m_ranges, t.GetFormattedText().m_ranges);
    EXPECT_EQ(r.GetFormattedText().m_lineSpacing, 50.0f);
    EXPECT_EQ(r.GetMajorVersion(), 1u);

    e->FindAttribute("version")->SetValue("2");
    CTextLayerSettings refused("keep", 0);
    EXPECT_FALSE(refused.ReadXml(e));
    EXPECT_EQ(refused.GetMajorVersion(), 0u);
    EXPECT_EQ(refused.GetMinorVersion(), 0u);
    EXPECT_EQ(refused.GetText(), "keep");
    for (const char* bad : {"1x", "", "x1", "-1"}) {
        e->FindAttribute("version")->SetValue(bad);
        EXPECT_FALSE(refused.ReadXml(e)) << bad;
        EXPECT_EQ(refused.GetText(), "keep") << bad;
    }
    e->FindAttribute("version")->SetValue("0.9");
    CTextLayerSettings older("old", 0);
    EXPECT_TRUE(older.ReadXml(e));
    EXPECT_EQ(older.GetMajorVersion(), 0u);
    EXPECT_EQ(older.GetMinorVersion(), 9u);
    qel::CXMLNode other("SomethingElse");
    EXPECT_FALSE(refused.ReadXml(&other));
    EXPECT_EQ(refused.GetText(), "keep");

    // A broken formatted text inside a well-versioned element is refused
    // without wiping the layer.
    e->FindAttribute("version")->SetValue("1");
    e->FindChild("StringWithFormating")->FindAttribute("version")->SetValue("7");
    CTextLayerSettings kept("keep", 0);
    EXPECT_FALSE(kept.ReadXml(e));
    EXPECT_EQ(kept.GetText(), "keep");
}

TEST_F(TextLayerSettingsTest, StoredElementsSurviveWhetherReadOrNot) {
    auto text = [](const qel::CXMLNode* e) {
        std::string out;
        qel::CXMLParser::WriteNode(out, e);
        return out;
    };
    // Readable: taken apart and written again from the state.
    CTextLayerSettings source = Make("Stored", 20);
    source.SetColor({0, 1, 0, 1}, {1, 2});
    qel::CXMLNode root("Page");
    const std::string written = text(source.WriteXml(&root));
    CTextLayerSettings loaded(root.FindChild("TextLayerSetting"));
    EXPECT_EQ(loaded.GetText(), "Stored");
    EXPECT_EQ(text(loaded.GetElement()), written);

    // Unreadable (no "Text"): handed back unchanged, also by a clone, until
    // the text is edited.
    qel::CXMLParser p;
    ASSERT_TRUE(p.Parse("<TextLayerSetting version=\"1\"><StringWithFormating version=\"1\">Hi</StringWithFormating>"
                        "<Renamed>1</Renamed><Extra>kept</Extra></TextLayerSetting>"));
    CTextLayerSettings odd(p.GetRoot());
    EXPECT_EQ(text(odd.GetElement()), text(p.GetRoot()));
    EXPECT_EQ(text(odd.Clone()->GetElement()), text(p.GetRoot()));
    odd.InsertText(0, "New", CharacterFormat{});
    EXPECT_EQ(odd.GetElement()->FindChild("Extra"), nullptr);
    CTextLayerSettings again(odd.GetElement());
    EXPECT_EQ(again.GetText().substr(0, 3), "New");

    // An empty text layer comes back empty, with its placement and default
    // format, through the written file.
    CTextLayerSettings empty("", 20);
    empty.SetTransform({1, 0, 0, 1, 33, 44});
    empty.SetColor({0, 0, 1, 1}, {0, 0});
    qel::CXMLNode emptyRoot("Page");
    qel::CXMLParser q;
    ASSERT_TRUE(q.Parse(text(empty.WriteXml(&emptyRoot)).c_str()));
    CTextLayerSettings back(q.GetRoot());
    EXPECT_EQ(back.GetText(), "");
    EXPECT_EQ(back.GetTransform(), empty.GetTransform());
    EXPECT_EQ(back.GetDefaultFormat(), empty.GetDefaultFormat());
    EXPECT_EQ(text(back.GetElement()), text(q.GetRoot()));
}

TEST_F(TextLayerSettingsTest, CloneHasTheSameTextAndAFreshHistory) {
    CTextLayerSettings t = Make("Clone me", 20);
    t.SetColor({1, 0, 0, 1}, {0, 5});
    t.SetTransform({1, 0, 0, 1, 40, 60});
    t.SetPendingTransform({1, 0, 0, 1, 5, 5});
    t.SaveUndoState(0);
    auto c = t.Clone();
    EXPECT_EQ(c->GetText(), t.GetText());
    EXPECT_EQ(c->GetFormattedText().m_ranges, t.GetFormattedText().m_ranges);
    EXPECT_EQ(c->GetTransform(), t.GetTransform());
    EXPECT_EQ(c->GetPendingTransform(), Matrix3x2{});
    EXPECT_EQ(c->UndoCount(), 0u);
    EXPECT_TRUE(c->Equals(t));
}

TEST_F(TextLayerSettingsTest, ScalingWithTheImage) {
    CTextLayerSettings t = Make("Scale", 40);
    t.SetTransform({1, 0, 0, 1, 400, 100});
    const TextSize s0 = t.GetTextSize();
    const float left0 = (400 - s0.width / 2) / 1000, top0 = (100 - s0.height / 2) / 500;
    t.ScaleToImageSize({1000, 500}, {2000, 1000}, 5);
    EXPECT_FLOAT_EQ(t.GetFontSizeAt(0), 34.4f * 2);
    const TextSize s1 = t.GetTextSize();
    EXPECT_NEAR((t.GetTransform().m31 - s1.width / 2) / 2000, left0, 1e-5);
    EXPECT_NEAR((t.GetTransform().m32 - s1.height / 2) / 1000, top0, 1e-5);

    // Width alone: sizes stay, the centre keeps its relative place.
    CTextLayerSettings w = Make("Scale", 40);
    w.SetTransform({1, 0, 0, 1, 250, 100});
    w.ScaleToImageSize({1000, 500}, {2000, 500}, 4);
    EXPECT_FLOAT_EQ(w.GetFontSizeAt(0), 34.4f);
    EXPECT_FLOAT_EQ(w.GetTransform().m31, 500);
    EXPECT_FLOAT_EQ(w.GetTransform().m32, 100);
    EXPECT_EQ(GetTextAnchorOffset(10, 20, 8).width, 5);
    EXPECT_EQ(GetTextAnchorOffset(10, 20, 2).height, -10);
    EXPECT_EQ(GetTextAnchorOffset(10, 20, 7).width, 0);

    // From an image without size there is no relative place to keep.
    const Matrix3x2 kept = w.GetTransform();
    w.ScaleToImageSize({0, 0}, {2000, 500}, 5);
    w.ScaleToImageSize({2000, 0}, {2000, 500}, 5);
    EXPECT_EQ(w.GetTransform(), kept);
    EXPECT_FLOAT_EQ(w.GetFontSizeAt(0), 34.4f);
}

TEST_F(TextLayerSettingsTest, InlineMetadataUpdateKeepsTheAlignedEdge) {
    for (const auto& [align, factor] : std::vector<std::pair<int, float>>{{0, 0.5f}, {1, -0.5f}, {2, 0.0f}}) {
        CTextLayerSettings t = Make("On [d]", 40);
        CStringWithFormating s = *t.MakeFormattedString(0);
        TextRangeFormat tag = s.FormatAt(3);
        tag.range = {3, 3};
        tag.hasInlineMetadata = 1;
        tag.tagString = "d";
        tag.valueString = "1";
        s.m_ranges = {tag};
        s.m_ranges.insert(s.m_ranges.begin(), s.FormatAt(0));
        s.m_ranges[0].range = {0, 3};
        s.m_ranges[0].hasInlineMetadata = 0;
        s.m_textAlignment = align;
        s.m_transform = {0.8f, 0.6f, -0.6f, 0.8f, 100, 100};  // turned text
        t.ApplyFormattedString(std::make_shared<CStringWithFormating>(s));
        const float w0 = t.GetTextSize().width;
        t.UpdateInlineMetadata([](const std::string& tagString) { return tagString == "d" ? "1234567" : "?"; });
        EXPECT_EQ(t.GetResolvedText(), "On 1234567");
        const float grow = t.GetTextSize().width - w0;
        EXPECT_GT(grow, 20);
        EXPECT_NEAR(t.GetTransform().m31, 100 + grow * factor * 0.8f, 1e-3) << align;
        EXPECT_NEAR(t.GetTransform().m32, 100 + grow * factor * 0.6f, 1e-3) << align;
    }
}

TEST_F(TextLayerSettingsTest, HitTesting) {
    CTextLayerSettings t = Make("abc", 40);
    t.SetTransform({1, 0, 0, 1, 200, 100});
    const TextSize s = t.GetTextSize();
    std::uint32_t pos = 99;
    EXPECT_FALSE(t.HitTestPoint(200 - s.width / 2 - 5, 100, pos));
    ASSERT_TRUE(t.HitTestPoint(200 + s.width / 2 - 1, 100, pos));
    EXPECT_EQ(pos, 3u);
    ASSERT_TRUE(t.HitTestPoint(200 - s.width / 2 + 1, 100, pos));
    EXPECT_EQ(pos, 0u);
    // Through a doubled transform the same image point lands nearer the start.
    t.SetTransform({2, 0, 0, 2, 200, 100});
    ASSERT_TRUE(t.HitTestPoint(200 + s.width / 2 - 1, 100, pos));
    EXPECT_EQ(pos, 2u);
}

TEST_F(TextLayerSettingsTest, RenderingPlacesTheTextWithItsFormat) {
    CTextLayerSettings t = Make("HHHH", 50);
    t.SetTransform({1, 0, 0, 1, 100, 50});
    const RECT rect{0, 0, 200, 100};
    const CDIBPtr plain = t.RenderLayerText(1.0f, rect);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->GetWidth(), 200);
    EXPECT_EQ(plain->GetHeight(), 100);
    const Coverage c = Cover(plain);
    ASSERT_GT(c.sum, 0);
    EXPECT_NEAR((c.left + c.right) / 2.0, 100, 4);  // centred on the translation
    EXPECT_NEAR((c.top + c.bottom) / 2.0, 50, 8);
    EXPECT_EQ(c.red, 0);  // default black

    // A zoom of 2 doubles the box (rectangle in zoomed pixels); a half
    // scale halves it.
    const Coverage b = Cover(t.RenderLayerTextAtZoom(1, 2, RECT{0, 0, 400, 200}));
    EXPECT_NEAR(b.right - b.left, 2.0 * (c.right - c.left), 3);
    EXPECT_NEAR((b.left + b.right) / 2.0, 200, 6);
    const Coverage half = Cover(t.RenderLayerTextAtZoom(2, 1, rect));
    EXPECT_NEAR(half.right - half.left, (c.right - c.left) / 2.0, 3);

    // Red on the first half, blue and bold on the second.
    t.SetColor({1, 0, 0, 1}, {0, 2});
    t.SetColor({0, 0, 1, 1}, {2, 2});
    t.SetFont("Liberation Sans", 700, 5, 0, {2, 2});
    const CDIBPtr runs = t.RenderLayerText(1.0f, rect);
    const TextSize s = t.GetTextSize();
    const int mid = static_cast<int>(100 - s.width / 2 + t.GetTextSize().width * 0.45f);
    const Coverage left = Cover(runs, 0, mid), right = Cover(runs, mid + 6);
    EXPECT_GT(left.red / left.sum, 250);
    EXPECT_LT(left.blue / left.sum, 5);
    EXPECT_GT(right.blue / right.sum, 250);
    EXPECT_GT(right.sum, left.sum * 1.15);  // bold strokes cover more

    // The pending transform moves the text further.
    t.SetPendingTransform({1, 0, 0, 1, 30, 0});
    const CDIBPtr full = t.RenderLayerText(1.0f, rect);
    const Coverage moved = Cover(full);
    EXPECT_NEAR(moved.left - Cover(runs).left, 30, 1);

    // Only the requested rectangle is drawn, with the same pixels.
    const CDIBPtr part = t.RenderLayerText(1.0f, RECT{100, 0, 300, 100});
    int differing = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            differing += std::abs(part->GetScanLine(y)[x * 4 + 3] - full->GetScanLine(y)[(x + 100) * 4 + 3]) > 1;
    EXPECT_EQ(differing, 0);
    EXPECT_GT(Cover(part).sum, 0);
}

TEST_F(TextLayerSettingsTest, EmptyTextRendersTransparent) {
    CTextLayerSettings t("", 0);
    const CDIBPtr dib = t.RenderLayerText(1.0f, RECT{10, 10, 50, 30});
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->GetWidth(), 40);
    EXPECT_EQ(dib->GetHeight(), 20);
    EXPECT_EQ(Cover(dib).sum, 0);

    // A flattened placement draws nothing rather than failing.
    CTextLayerSettings flat = Make("Flat", 30);
    flat.SetTransform({0, 0, 0, 0, 20, 10});
    const CDIBPtr none = flat.RenderLayerText(1.0f, RECT{0, 0, 40, 20});
    ASSERT_TRUE(none);
    EXPECT_EQ(Cover(none).sum, 0);
    std::uint32_t pos = 0;
    EXPECT_FALSE(flat.HitTestPoint(20, 10, pos));
}

TEST_F(TextLayerSettingsTest, ParagraphAlignmentAndLineSpacing) {
    CTextLayerSettings t = Make("WWWWWW\nii", 30);
    t.SetTransform({1, 0, 0, 1, 150, 100});
    const RECT rect{0, 0, 300, 200};
    auto secondLine = [&](const CDIBPtr& dib) {
        // The short line's coverage: rows below the middle of the box.
        const Coverage all = Cover(dib);
        Coverage c;
        const int h = dib->GetHeight();
        const int from = (all.top + all.bottom) / 2 + 2;
        for (int y = from; y < h; ++y) {
            const std::uint8_t* row = dib->GetScanLine(h - 1 - y);
            for (int x = 0; x < dib->GetWidth(); ++x)
                if (row[x * 4 + 3]) c.left = std::min(c.left, x), c.right = std::max(c.right, x);
        }
        return std::make_pair(all, c);
    };
    t.SetParagraph(TEXT_ALIGN_LEADING, WORD_NO_WRAP, LINE_SPACING_DEFAULT, 0);
    const auto [lead, leadLine] = secondLine(t.RenderLayerText(1, rect));
    t.SetParagraph(TEXT_ALIGN_TRAILING, WORD_NO_WRAP, LINE_SPACING_DEFAULT, 0);
    const auto [trail, trailLine] = secondLine(t.RenderLayerText(1, rect));
    t.SetParagraph(TEXT_ALIGN_CENTER, WORD_NO_WRAP, LINE_SPACING_DEFAULT, 0);
    const auto [centre, centreLine] = secondLine(t.RenderLayerText(1, rect));
    EXPECT_LT(leadLine.left - lead.left, 5);
    EXPECT_LT(trail.right - trailLine.right, 5);
    EXPECT_NEAR((centreLine.left + centreLine.right) / 2.0, (centre.left + centre.right) / 2.0, 4);
    // Right to left, leading is the right edge and trailing the left one.
    for (const auto& [align, rightEdge] : std::vector<std::pair<std::int32_t, bool>>{{TEXT_ALIGN_LEADING, true},
                                                                                       {TEXT_ALIGN_TRAILING, false}}) {
        auto rtl = t.MakeFormattedString(0);
        rtl->m_readingDirection = 1;
        rtl->m_textAlignment = align;
        t.ApplyFormattedString(rtl);
        const auto [all, line] = secondLine(t.RenderLayerText(1, rect));
        if (rightEdge) EXPECT_LT(all.right - line.right, 5);
        else EXPECT_LT(line.left - all.left, 5);
        EXPECT_GT(line.right - line.left, 0);
    }
    t.ApplyFormattedString([&] { auto ltr = t.MakeFormattedString(0); ltr->m_readingDirection = 0; return ltr; }());

    const float h0 = t.GetTextSize().height;
    t.SetParagraph(TEXT_ALIGN_LEADING, WORD_NO_WRAP, LINE_SPACING_UNIFORM, 60);
    EXPECT_NEAR(t.GetTextSize().height, 120, 1);
    EXPECT_GT(t.GetTextSize().height, h0);

    // Wrapping at the layer's width breaks a long line.
    CTextLayerSettings w = Make("word word word word", 30);
    const float oneLine = w.GetTextSize().height;
    w.SetMaxSize(w.GetTextSize().width / 2, 1000);
    w.SetParagraph(TEXT_ALIGN_LEADING, WORD_WRAP, LINE_SPACING_DEFAULT, 0);
    EXPECT_GT(w.GetTextSize().height, oneLine * 1.8f);
}


// A layer whose stored text holds one inline metadata field over [from, from+length).
static CTextLayerSettings WithField(const std::string& text, std::uint32_t from, std::uint32_t length,
                                    const std::string& value) {
    CTextLayerSettings t(text, 40);
    t.SetFont("Liberation Sans", 400, 5, 0, {0, 0xFFFFFFFF});
    CStringWithFormating s = *t.MakeFormattedString(0);
    const TextRangeFormat plain = s.FormatAt(0);
    TextRangeFormat field = plain;
    field.range = {from, length};
    field.hasInlineMetadata = 1;
    field.tagString = "d";
    field.valueString = value;
    s.m_ranges = {plain, field, plain};
    s.m_ranges[0].range = {0, from};
    s.m_ranges[2].range = {from + length, s.TextLength() - from - length};
    t.ApplyFormattedString(std::make_shared<CStringWithFormating>(s));
    return t;
}

// Edits that touch part of a field act on the whole field: its value is shown
// once, whatever the edit.
TEST_F(TextLayerSettingsTest, InlineMetadataFieldsStayWhole) {
    struct Case {
        const char* what;
        std::function<void(CTextLayerSettings&)> edit;
        const char* stored;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {"colour inside", [](auto& t) { t.SetColor({1, 0, 0, 1}, {4, 1}); }, "On [d]!", "On 2021!"},
        {"size across the start", [](auto& t) { t.SetFontSize(20, {2, 2}); }, "On [d]!", "On 2021!"},
        {"bold across the end", [](auto& t) { t.SetFakeBold(1, {5, 2}); }, "On [d]!", "On 2021!"},
        {"typing inside", [](auto& t) { t.InsertText(4, "x", CharacterFormat{}); }, "On [d]x!", "On 2021x!"},
        {"typing before", [](auto& t) { t.InsertText(3, "x", CharacterFormat{}); }, "On x[d]!", "On x2021!"},
        {"deleting inside", [](auto& t) { t.DeleteText(4, 1); }, "On !", "On !"},
        {"deleting across the end", [](auto& t) { t.DeleteText(5, 2); }, "On ", "On "},
    };
    for (const Case& c : cases) {
        CTextLayerSettings t = WithField("On [d]!", 3, 3, "2021");
        c.edit(t);
        EXPECT_EQ(t.GetText(), c.stored) << c.what;
        EXPECT_EQ(t.GetResolvedText(), c.shown) << c.what;
    }
    // The formatting reaches every character of the field.
    CTextLayerSettings t = WithField("On [d]!", 3, 3, "2021");
    t.SetFontSize(20, {4, 1});
    EXPECT_FLOAT_EQ(t.GetFontSizeAt(3), 20);
    EXPECT_FLOAT_EQ(t.GetFontSizeAt(5), 20);
    EXPECT_FLOAT_EQ(t.GetFontSizeAt(6), 34.4f);
}

// Hit positions count the stored text, where a field is as long as its
// range, not as long as its value.
TEST_F(TextLayerSettingsTest, HitTestingCountsStoredPositions) {
    CTextLayerSettings t = WithField("a[d]b", 1, 3, "2021");  // shown "a2021b"
    t.SetTransform({1, 0, 0, 1, 200, 100});
    const TextSize s = t.GetTextSize();
    std::uint32_t pos = 99;
    ASSERT_TRUE(t.HitTestPoint(200 + s.width / 2 - 1, 100, pos));
    EXPECT_EQ(pos, 5u);  // after "b"
    ASSERT_TRUE(t.HitTestPoint(200 - s.width / 2 + 1, 100, pos));
    EXPECT_EQ(pos, 0u);
    // Inside the value: one end of the field or the other.
    ASSERT_TRUE(t.HitTestPoint(200, 100, pos));
    EXPECT_TRUE(pos == 1u || pos == 4u) << pos;
}

// An empty field keeps the room of a "T" without drawing anything.
TEST_F(TextLayerSettingsTest, EmptyFieldKeepsRoomAndDrawsNothing) {
    CTextLayerSettings empty = WithField("a[d]b", 1, 3, "");
    CTextLayerSettings withT = WithField("a[d]b", 1, 3, "T");
    CTextLayerSettings none = Make("ab");
    EXPECT_FLOAT_EQ(empty.GetTextSize().width, withT.GetTextSize().width);
    EXPECT_GT(empty.GetTextSize().width, none.GetTextSize().width + 10);
    EXPECT_EQ(empty.GetResolvedText(), "ab");

    for (CTextLayerSettings* t : {&empty, &withT}) t->SetTransform({1, 0, 0, 1, 100, 50});
    const RECT rect{0, 0, 200, 100};
    const Coverage e = Cover(empty.RenderLayerText(1.0f, rect));
    const Coverage w = Cover(withT.RenderLayerText(1.0f, rect));
    ASSERT_GT(e.sum, 0);
    EXPECT_LT(e.sum, w.sum * 0.8);  // "a" and "b" only
    // Nothing drawn between "a" and "b": the middle column of the box is clear.
    EXPECT_EQ(Cover(empty.RenderLayerText(1.0f, rect), 98, 102).sum, 0);
}


// A damaged stored text (numbers out of all range, runs that overlap or
// reach past the text, fields inside fields) is read and used without harm.
TEST_F(TextLayerSettingsTest, DamagedStoredTextIsHarmless) {
    CTextLayerSettings source = Make("Hello [d] world");
    qel::CXMLNode root("Page");
    qel::CXMLNode* e = source.WriteXml(&root);
    qel::CXMLNode* swf = e->FindChild("StringWithFormating");
    swf->FindChild("MatrixTransform")->FindChild("Matrix11")->SetText("nan");
    swf->FindChild("MatrixTransform")->FindChild("Matrix31")->SetText("1e300");
    qel::CXMLNode* ranges = swf->FindChild("RangePropsContainer");
    ASSERT_GT(ranges->ChildCount(), 0u);
    ranges->ChildAt(0)->FindChild("FontSize")->SetText("inf");  // dropped
    CTextLayerSettings r("keep", 0);
    EXPECT_FALSE(r.ReadXml(e));  // the matrix entries are refused
    EXPECT_EQ(r.GetText(), "Hello [d] world");
    EXPECT_TRUE(std::isfinite(r.GetTransform().m11));
    EXPECT_TRUE(r.GetFormattedText().m_ranges.empty());

    CStringWithFormating s = *r.MakeFormattedString(0);
    TextRangeFormat huge = s.FormatAt(0);
    huge.range = {0, 0xFFFFFFFFu};
    huge.fontSize = 1e30f;
    TextRangeFormat field = s.FormatAt(0);
    field.hasInlineMetadata = 1;
    field.valueString = "v";
    TextRangeFormat outer = field, inner = field, wrapped = field;
    outer.range = {4, 8};
    inner.range = {6, 3};
    wrapped.range = {0xFFFFFFF0u, 0x20};
    s.m_ranges = {huge, outer, inner, wrapped};
    s.m_incrementalTabStop = 1e30f;
    s.m_lineSpacingMethod = LINE_SPACING_UNIFORM;
    s.m_lineSpacing = -1e30f;
    r.ApplyFormattedString(std::make_shared<CStringWithFormating>(s));
    r.SetTransform({1, 0, 0, 1, 50, 50});

    const TextSize size = r.GetTextSize();
    EXPECT_TRUE(std::isfinite(size.width) && std::isfinite(size.height));
    EXPECT_TRUE(r.RenderLayerText(1.0f, RECT{0, 0, 64, 64}));
    std::uint32_t pos = 0;
    r.HitTestPoint(50, 50, pos);
    EXPECT_LE(pos, r.GetFormattedText().TextLength());
    EXPECT_FALSE(r.GetSingleLineText().empty());
    r.SetColor({1, 0, 0, 1}, {5, 3});
    r.InsertText(7, "x", CharacterFormat{});
    r.DeleteText(2, 6);
    r.ScaleToImageSize({100, 100}, {200, 50}, 5);
    r.UpdateInlineMetadata([](const std::string&) { return "longer value"; });
    EXPECT_TRUE(r.RenderLayerText(1.0f, RECT{0, 0, 64, 64}));
}

// Typed text takes its neighbour's formatting; a format handed in replaces
// the font but keeps the neighbour's locale, and its own size only when it
// differs noticeably; colour and fakes only with the specifier switch.
TEST_F(TextLayerSettingsTest, InsertedTextFormatting) {
    CStringWithFormating s;
    s.m_text = "abcde";
    TextRangeFormat red = CStringWithFormating::BaseFormat();
    red.range = {0, 3};
    red.fontSize = 30;
    red.hasCustomSpecifier = 1;
    red.color = {1, 0, 0, 1};
    red.fakeBold = 1;
    TextRangeFormat german = CStringWithFormating::BaseFormat();
    german.range = {3, 2};
    german.fontSize = 50;
    german.localeName = "de-de";
    s.m_ranges = {red, german};

    CharacterFormat plain;
    plain.fontFamilyName = "Liberation Serif";
    plain.fontSize = 30.0005f;
    plain.color = {0, 0, 1, 1};
    CharacterFormat blue = plain;
    blue.hasCustomSpecifier = 1;
    blue.fontSize = 70;
    struct Case {
        const char* name;
        std::uint32_t position;
        const CharacterFormat* format;
        std::uint32_t newAt;  // where the two typed characters land
        TextRangeFormat expected;
    };
    TextRangeFormat plainAfterRed = CStringWithFormating::BaseFormat();
    plainAfterRed.fontFamilyName = "Liberation Serif";
    plainAfterRed.fontSize = 30;  // 30.0005 is the neighbour's size
    TextRangeFormat blueAfterGerman = plainAfterRed;
    blueAfterGerman.fontSize = 70;
    blueAfterGerman.localeName = "de-de";
    blueAfterGerman.hasCustomSpecifier = 1;
    blueAfterGerman.color = {0, 0, 1, 1};
    const Case cases[] = {
        {"middle, no format: character 2's", 3, nullptr, 3, red},
        {"start, no format: the first character's", 0, nullptr, 0, red},
        {"past the end, no format: the last character's", 99, nullptr, 5, german},
        {"format without specifier", 2, &plain, 2, plainAfterRed},
        {"format with specifier keeps the locale", 5, &blue, 5, blueAfterGerman},
    };
    for (const Case& c : cases) {
        CTextLayerSettings t("x", 0);
        t.ApplyFormattedString(std::make_shared<CStringWithFormating>(s));
        t.InsertText(c.position, "XY", c.format);
        const CStringWithFormating& out = t.GetFormattedText();
        EXPECT_EQ(out.m_text.substr(c.newAt, 2), "XY") << c.name;
        for (std::uint32_t p : {c.newAt, c.newAt + 1}) {
            TextRangeFormat got = out.FormatAt(p), want = c.expected;
            got.range = want.range = {};
            if (c.format) want.localeName = out.FormatAt(c.newAt ? c.newAt - 1 : 2).localeName;
            EXPECT_EQ(got, want) << c.name << " at " << p;
        }
        // The old characters keep theirs, shifted past the insertion.
        const std::uint32_t old = c.newAt <= 3 ? 5 : 3;
        EXPECT_FLOAT_EQ(out.FormatAt(old).fontSize, 50.0f) << c.name;
        EXPECT_FLOAT_EQ(out.FormatAt(c.newAt == 0 ? 2 : 0).fontSize, 30.0f) << c.name;
    }

    // A field before the caret does not spread into what is typed after it.
    CStringWithFormating f;
    f.m_text = "On [d]";
    TextRangeFormat field = CStringWithFormating::BaseFormat();
    field.range = {3, 3};
    field.hasInlineMetadata = 1;
    field.tagString = "d";
    field.valueString = "2021";
    f.m_ranges = {field};
    CTextLayerSettings t("x", 0);
    t.ApplyFormattedString(std::make_shared<CStringWithFormating>(f));
    t.InsertText(6, "!", nullptr);
    EXPECT_EQ(t.GetResolvedText(), "On 2021!");
    EXPECT_EQ(t.GetFormattedText().FormatAt(6).hasInlineMetadata, 0);
}

}  // namespace
