#include "common/pimage/text/string_with_formating.h"

#include <gtest/gtest.h>

namespace {

qel::CXMLNode* Child(qel::CXMLNode* e, const char* name) { return e ? e->FindChild(name) : nullptr; }

CStringWithFormating Sample() {
    CStringWithFormating s;
    s.m_text = "Grüße, 𝄞 world";
    s.m_textAlignment = TEXT_ALIGN_CENTER;
    s.m_paragraphAlignment = PARAGRAPH_ALIGN_NEAR;
    s.m_wordWrapping = WORD_WHOLE_WORD;
    s.m_readingDirection = 1;
    s.m_flowDirection = 2;
    s.m_incrementalTabStop = 48.25f;
    s.m_lineSpacingMethod = LINE_SPACING_UNIFORM;
    s.m_lineSpacing = 60.5f;
    s.m_baseline = 45.0f;
    s.m_transform = {0.5f, 0.25f, -0.25f, 0.5f, 120.125f, -7.5f};
    s.m_defaultFormat.fontFamilyName = "Liberation Serif";
    s.m_defaultFormat.fontSize = 33.5f;
    s.m_defaultFormat.fontWeight = 700;
    s.m_defaultFormat.fontStyle = 2;
    s.m_defaultFormat.hasCustomSpecifier = 1;
    s.m_defaultFormat.color = {0.25f, 0.5f, 0.75f, 1.0f};
    s.m_defaultFormat.fakeItalic = 1;
    TextRangeFormat a = CStringWithFormating::BaseFormat();
    a.range = {0, 5};
    a.fontWeight = 700;
    a.underline = 1;
    a.hasCustomSpecifier = 1;
    a.color = {1, 0, 0, 1};
    a.fakeBold = 1;
    TextRangeFormat b = CStringWithFormating::BaseFormat();
    b.range = {5, 4};
    b.fontFamilyName = "Liberation Mono";
    b.fontStretch = 3;
    b.fontStyle = 1;
    b.strikethrough = 1;
    b.hasInlineMetadata = 1;
    b.tagString = "{Date}";
    b.valueString = "17.12.2026";
    s.m_ranges = {a, b};
    return s;
}

TEST(StringWithFormating, WriteThenReadGivesTheSameObject) {
    CStringWithFormating s = Sample();
    s.m_defaultFormat.color[3] = 0.5f;  // alpha is not stored
    s.m_ranges[0].color[3] = 0.25f;
    s.m_snapshotValue = 9;
    qel::CXMLNode root("Root");
    ASSERT_NE(s.WriteXml(&root), nullptr);

    CStringWithFormating r(0, 3);
    r.m_snapshotValue = 4;
    ASSERT_TRUE(r.ReadXml(&root));
    EXPECT_EQ(r.m_majorVersion, 1);
    EXPECT_EQ(r.m_minorVersion, 0);
    EXPECT_EQ(r.m_snapshotValue, 4);
    EXPECT_EQ(r.m_text, s.m_text);
    EXPECT_EQ(r.m_transform, s.m_transform);
    EXPECT_EQ(r.m_textAlignment, s.m_textAlignment);
    EXPECT_EQ(r.m_paragraphAlignment, s.m_paragraphAlignment);
    EXPECT_EQ(r.m_wordWrapping, s.m_wordWrapping);
    EXPECT_EQ(r.m_readingDirection, s.m_readingDirection);
    EXPECT_EQ(r.m_flowDirection, s.m_flowDirection);
    EXPECT_EQ(r.m_incrementalTabStop, s.m_incrementalTabStop);
    EXPECT_EQ(r.m_lineSpacingMethod, s.m_lineSpacingMethod);
    EXPECT_EQ(r.m_lineSpacing, s.m_lineSpacing);
    EXPECT_EQ(r.m_baseline, s.m_baseline);
    s.m_defaultFormat.color[3] = 1.0f;
    s.m_ranges[0].color[3] = 1.0f;
    EXPECT_EQ(r.m_defaultFormat, s.m_defaultFormat);
    EXPECT_EQ(r.m_ranges, s.m_ranges);
}

TEST(StringWithFormating, WrittenFormIsTheStoredOne) {
    CStringWithFormating s;
    s.m_text = "Hi";
    qel::CXMLNode root("Root");
    qel::CXMLNode* e = s.WriteXml(&root);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetName(), "StringWithFormating");
    EXPECT_EQ(e->FindAttribute("version")->GetValue(), "1");
    EXPECT_EQ(Child(e, "Text")->GetText(), "SABpAA==");  // UTF-16LE 48 00 69 00
    EXPECT_EQ(Child(Child(e, "MatrixTransform"), "Matrix11")->GetText(), "1.000000000000");
    EXPECT_EQ(Child(Child(e, "GlobalProps"), "WordWrapping")->GetText(), "DWRITE_WORD_WRAPPING_NO_WRAP");
    EXPECT_EQ(Child(Child(e, "DefaultFormat"), "FontStyle")->GetText(), "DWRITE_FONT_STYLE_NORMAL");
    EXPECT_EQ(Child(Child(e, "DefaultFormat"), "CustomSpecifierProps"), nullptr);
    ASSERT_NE(Child(e, "RangePropsContainer"), nullptr);
    EXPECT_EQ(Child(e, "RangePropsContainer")->ChildCount(), 0u);
    EXPECT_EQ(s.WriteXml(nullptr), nullptr);

    // A value without a name is written as empty text and refused on reading.
    s.m_lineSpacingMethod = 2;
    qel::CXMLNode root2("Root");
    s.WriteXml(&root2);
    EXPECT_EQ(Child(Child(Child(&root2, "StringWithFormating"), "GlobalProps"), "LineSpacingMethod")->GetText(), "");
    CStringWithFormating r;
    EXPECT_FALSE(r.ReadXml(&root2));
    EXPECT_EQ(r.m_text, "Hi");
}

TEST(StringWithFormating, VersionAttribute) {
    struct Case {
        const char* version;
        bool ok;
        int major, minor;
    } cases[] = {
        {"1", true, 1, 0}, {"1.5", true, 1, 5}, {"0.9", true, 0, 9}, {"1.2.3", true, 1, 2},
        {"2", false, 0, 0}, {"1x", false, 0, 0}, {"", false, 0, 0},   {"1.5x", false, 0, 0},
    };
    for (const auto& c : cases) {
        CStringWithFormating s;
        s.m_text = "abc";
        qel::CXMLNode root("Root");
        s.WriteXml(&root)->FindAttribute("version")->SetValue(c.version);
        CStringWithFormating r;
        r.m_text = "keep";
        EXPECT_EQ(r.ReadXml(&root), c.ok) << c.version;
        EXPECT_EQ(r.m_majorVersion, c.major) << c.version;
        EXPECT_EQ(r.m_minorVersion, c.minor) << c.version;
        EXPECT_EQ(r.m_text, c.ok ? "abc" : "keep") << c.version;
    }
    CStringWithFormating r;
    qel::CXMLNode empty("Root");
    EXPECT_FALSE(r.ReadXml(&empty));
    EXPECT_FALSE(r.ReadXml(nullptr));
}

TEST(StringWithFormating, ReadingToleratesAndRefusesAsStated) {
    auto written = [] {
        auto root = std::make_unique<qel::CXMLNode>("Root");
        Sample().WriteXml(root.get());
        return root;
    };
    auto swf = [](qel::CXMLNode* root) { return root->FindChild("StringWithFormating"); };
    auto range = [&](qel::CXMLNode* root, int i) { return Child(swf(root), "RangePropsContainer")->ChildAt(i); };

    {  // weights and stretches are clamped
        auto root = written();
        Child(range(root.get(), 0), "FontWeight")->SetText("1500");
        Child(range(root.get(), 1), "FontWeight")->SetText("0");
        Child(range(root.get(), 1), "FontStretch")->SetText("12");
        Child(Child(swf(root.get()), "DefaultFormat"), "FontWeight")->SetText("-4");
        CStringWithFormating r;
        EXPECT_TRUE(r.ReadXml(root.get()));
        ASSERT_EQ(r.m_ranges.size(), 2u);
        EXPECT_EQ(r.m_ranges[0].fontWeight, 999);
        EXPECT_EQ(r.m_ranges[1].fontWeight, 1);
        EXPECT_EQ(r.m_ranges[1].fontStretch, 9);
        EXPECT_EQ(r.m_defaultFormat.fontWeight, 1);
    }
    {  // enumeration names are case-sensitive; the rest is still read
        auto root = written();
        Child(Child(swf(root.get()), "GlobalProps"), "TextAlignment")->SetText("dwrite_text_alignment_center");
        CStringWithFormating r;
        r.m_textAlignment = TEXT_ALIGN_TRAILING;
        EXPECT_FALSE(r.ReadXml(root.get()));
        EXPECT_EQ(r.m_textAlignment, TEXT_ALIGN_TRAILING);
        EXPECT_EQ(r.m_wordWrapping, WORD_WHOLE_WORD);
        EXPECT_EQ(r.m_ranges.size(), 2u);
    }
    {  // a missing matrix entry keeps identity and fails the read
        auto root = written();
        Child(swf(root.get()), "MatrixTransform")->RemoveChildNamed("Matrix31");
        CStringWithFormating r;
        EXPECT_FALSE(r.ReadXml(root.get()));
        EXPECT_EQ(r.m_transform.m31, 0.0f);
        EXPECT_EQ(r.m_transform.m32, -7.5f);
    }
    {  // a range missing a required value is dropped; the read still succeeds
        auto root = written();
        auto* rp = range(root.get(), 0);
        rp->AttributeAt(1)->SetValue("0x5");  // base-0 notation
        rp->AttributeAt(0)->SetValue("0");
        range(root.get(), 1)->RemoveChildNamed("FontSize");
        CStringWithFormating r;
        EXPECT_TRUE(r.ReadXml(root.get()));
        ASSERT_EQ(r.m_ranges.size(), 1u);
        EXPECT_EQ(r.m_ranges[0].range, (TextRange{0, 5}));
    }
    {  // a bad default format falls back to the defaults without failing
        auto root = written();
        Child(swf(root.get()), "DefaultFormat")->RemoveChildNamed("HasUnderline");
        CStringWithFormating r;
        EXPECT_TRUE(r.ReadXml(root.get()));
        EXPECT_EQ(r.m_defaultFormat, CharacterFormat{});
    }
    {  // an empty text element fails the read
        auto root = written();
        Child(swf(root.get()), "Text")->ClearText();
        CStringWithFormating r;
        r.m_text = "keep";
        EXPECT_FALSE(r.ReadXml(root.get()));
        EXPECT_EQ(r.m_text, "keep");
    }
    {  // plain inline strings load; Base64 ones win when both are there
        auto root = written();
        auto* im = Child(range(root.get(), 1), "InlineMetadataProps");
        im->RemoveChildNamed("ValueString64");
        im->AppendChild(std::make_unique<qel::CXMLNode>("ValueString"))->SetText(std::string_view("plain value"));
        im->AppendChild(std::make_unique<qel::CXMLNode>("TagString"))->SetText(std::string_view("plain tag"));
        CStringWithFormating r;
        EXPECT_TRUE(r.ReadXml(root.get()));
        ASSERT_EQ(r.m_ranges.size(), 2u);
        EXPECT_EQ(r.m_ranges[1].valueString, "plain value");
        EXPECT_EQ(r.m_ranges[1].tagString, "{Date}");
    }
}

TEST(StringWithFormating, Base64OfUtf16) {
    std::string out;
    for (const char* text : {"", "a", "ab", "Grüße 𝄞"}) {
        EXPECT_TRUE(DecodeUtf16Base64(EncodeUtf16Base64(text), out));
        EXPECT_EQ(out, text);
    }
    for (const char* bad : {"SAB", "S=AB", "SA==AAAA", "SA!A", "SA=="}) EXPECT_FALSE(DecodeUtf16Base64(bad, out)) << bad;
}

TEST(StringWithFormating, RangeEditsSplitAndMergeRuns) {
    CStringWithFormating s;
    s.m_text = "abcdefgh";
    s.ModifyRange({2, 3}, [](TextRangeFormat& r) { r.fontWeight = 700; });
    ASSERT_EQ(s.m_ranges.size(), 3u);
    EXPECT_EQ(s.m_ranges[1].range, (TextRange{2, 3}));
    EXPECT_EQ(s.FormatAt(1).fontWeight, 400);
    EXPECT_EQ(s.FormatAt(4).fontWeight, 700);
    EXPECT_EQ(s.FormatAt(5).fontWeight, 400);
    // Undoing the change merges the runs back into one.
    s.ModifyRange({0, 100}, [](TextRangeFormat& r) { r.fontWeight = 400; });
    ASSERT_EQ(s.m_ranges.size(), 1u);
    EXPECT_EQ(s.m_ranges[0].range, (TextRange{0, 8}));

    // Inserting and deleting move the runs after the place.
    s.ModifyRange({6, 2}, [](TextRangeFormat& r) { r.fontSize = 20; });
    TextRangeFormat red = CStringWithFormating::BaseFormat();
    red.hasCustomSpecifier = 1;
    red.color = {1, 0, 0, 1};
    s.InsertText(1, "XY", red);
    EXPECT_EQ(s.m_text, "aXYbcdefgh");
    EXPECT_EQ(s.FormatAt(2).color[0], 1.0f);
    EXPECT_EQ(s.FormatAt(3).color[0], 0.0f);
    EXPECT_EQ(s.FormatAt(8).fontSize, 20.0f);
    s.DeleteText(0, 4);
    EXPECT_EQ(s.m_text, "cdefgh");
    EXPECT_EQ(s.FormatAt(0).hasCustomSpecifier, 0);
    EXPECT_EQ(s.FormatAt(4).fontSize, 20.0f);
    EXPECT_EQ(s.FormatAt(3).fontSize, 132.0f);
}

TEST(StringWithFormating, ResolvedTextShowsInlineValues) {
    CStringWithFormating s;
    s.m_text = "On #### ok";
    TextRangeFormat tag = CStringWithFormating::BaseFormat();
    tag.range = {3, 4};
    tag.hasInlineMetadata = 1;
    tag.valueString = "17 Dec";
    tag.fontWeight = 700;
    TextRangeFormat after = CStringWithFormating::BaseFormat();
    after.range = {8, 2};
    after.underline = 1;
    s.m_ranges = {tag, after};
    const CStringWithFormating r = s.Resolved();
    EXPECT_EQ(r.m_text, "On 17 Dec ok");
    ASSERT_EQ(r.m_ranges.size(), 2u);
    EXPECT_EQ(r.m_ranges[0].range, (TextRange{3, 6}));
    EXPECT_EQ(r.m_ranges[1].range, (TextRange{10, 2}));
}

}  // namespace
