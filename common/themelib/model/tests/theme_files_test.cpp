// Theme tables: reading them over the built-in themes, the colour text
// rule, what a table cannot change, the elements that return to their
// defaults at every load, and the round trip through a saved file.
#include <gtest/gtest.h>

#include <json/json.h>

#include <filesystem>
#include <fstream>

#include "common/themelib/model/theme_manager.h"
#include "platform/system/testing/temp_dir.h"
#include "theme_test_support.h"

namespace {

namespace fs = std::filesystem;
using themetest::DefaultRow;

class ThemeFiles : public ::testing::Test {
protected:
    void SetUp() override {
        Theme::ResetSchemesForTesting();
        m.InitBuiltInThemes();
    }
    void TearDown() override { Theme::ResetSchemesForTesting(); }
    sys::COLORREF Color(const char* theme, const std::string& path, const char* key) {
        const auto e = themetest::Find(*m.GetTheme(theme), path);
        return e ? e->GetColor(key) : 0xDEADBEEF;
    }
    CTolvexThemeManager m;
};

constexpr sys::COLORREF Rgb(unsigned rrggbb) {
    return sys::RGB(static_cast<sys::BYTE>(rrggbb >> 16), static_cast<sys::BYTE>(rrggbb >> 8),
                    static_cast<sys::BYTE>(rrggbb));
}

TEST(ThemeColorText, ReadingAndWriting) {
    struct Case {
        const char* text;
        sys::COLORREF colour;
    } const reads[] = {
        {"#1E90FF", 0x00FF901E}, {"#4080C0E0", Rgb(0x4080C0)}, {"red", 0},  {"#FF", Rgb(0x0000FF)},
        {"#12zz", Rgb(0x000012)}, {"#", 0},                       {"", 0},     {"#84EE57", 0x0057EE84},
        {"1E90FF", 0},           {"#ffffff", Rgb(0xFFFFFF)},
    };
    for (const Case& c : reads) EXPECT_EQ(Theme::ColorFromText(c.text), c.colour) << c.text;
    EXPECT_EQ(Theme::ColorToText(0x0057EE84), "#84EE57");
    EXPECT_EQ(Theme::ColorToText(0x000000FF), "#FF0000");
    EXPECT_EQ(Theme::ColorToText(0xFFFFFFFF), "#FFFFFFFF");
    EXPECT_EQ(Theme::ColorToText(0), "#000000");
}

TEST_F(ThemeFiles, ATableChangesOnlyTheKeysItHolds) {
    ASSERT_TRUE(m.ApplyThemeTableText(R"({"Dark": {"Template": "Light", "StringID": 5,
        "Colors": {"TreeView": {"Background": "#000000", "Extra": "#123456"},
                   "Pane": {"Burnbasket": {"SpaceUsedBar": {"GreenTop": "#010203"}}, "NoSuchPane": {"X": "#FFFFFF"}},
                   "NoSuchElement": {"Background": "#FFFFFF"}}}})"));
    const ThemePtr dark = m.GetTheme("Dark");
    EXPECT_EQ(Color("Dark", "TreeView", "Background"), 0u);
    EXPECT_EQ(Color("Dark", "TreeView", "Text"), Rgb(0xCDCDCD));
    EXPECT_FALSE(dark->GetElement("TreeView")->HasColor("Extra"));
    EXPECT_EQ(Color("Dark", "Pane/Burnbasket/SpaceUsedBar", "GreenTop"), Rgb(0x010203));
    EXPECT_EQ(Color("Dark", "Pane/Burnbasket/SpaceUsedBar", "RedTop"), Rgb(0xE41717));
    // An existing theme keeps its kind and string id.
    EXPECT_EQ(dark->GetKind(), 1);
    EXPECT_EQ(dark->GetStringId(), 22129);
    EXPECT_EQ(Color("Light", "TreeView", "Background"), Rgb(0x252525));
}

TEST_F(ThemeFiles, NewThemesTakeKindAndStringIdFromTheTable) {
    struct Case {
        const char* member;  // "Template" and "StringID" members
        int kind;
        sys::WORD stringId;
    } const cases[] = {
        {R"("Template": "Light", "StringID": 22130)", 0, 22130},
        {R"("Template": "light", "StringID": 70000)", 1, 4464},
        {R"("StringID": -1)", 1, 0},
        {R"("Template": "Dark", "StringID": 2.5)", 1, 0},
        {R"("Template": ["Light"], "StringID": "abc")", 1, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "Medium" + std::to_string(n++);
        ASSERT_TRUE(m.ApplyThemeTableText("{\"" + name + "\": {" + c.member + ", \"Colors\": {}}}")) << c.member;
        const ThemePtr t = m.GetTheme(name.c_str());
        ASSERT_TRUE(t) << c.member;
        EXPECT_EQ(t->GetKind(), c.kind) << c.member;
        EXPECT_EQ(t->GetStringId(), c.stringId) << c.member;
        // Scheme-dependent defaults follow the new theme's kind.
        EXPECT_EQ(t->GetElement("Edit")->GetColor("Border"), c.kind == 0 ? Rgb(0xA7A7A7) : Rgb(0x252525)) << c.member;
    }
}

TEST_F(ThemeFiles, MalformedTablesAndMembersAreRefusedOrSkipped) {
    for (const char* text : {"", "not json", "[1, 2]", "\"Dark\"", "{\"Dark\": "})
        EXPECT_FALSE(m.ApplyThemeTableText(text)) << text;
    // Members without an object "Colors", and members of the wrong type, are
    // skipped; the rest of the table still applies.
    ASSERT_TRUE(m.ApplyThemeTableText(R"({"A": {"Colors": []}, "B": {"Colors": "x"}, "C": 5, "D": {},
        "Dark": {"Colors": {"TreeView": "not an object", "Edit": {"Text": 12, "Border": "#112233"}}}})"));
    for (const char* skipped : {"A", "B", "C", "D"}) EXPECT_EQ(m.GetTheme(skipped), nullptr) << skipped;
    EXPECT_EQ(Color("Dark", "TreeView", "Background"), Rgb(0x252525));
    EXPECT_EQ(Color("Dark", "Edit", "Text"), Rgb(0xCDCDCD));
    EXPECT_EQ(Color("Dark", "Edit", "Border"), Rgb(0x112233));
}

TEST_F(ThemeFiles, ElementsWithoutTheBaseStepReturnToTheirDefaultsAtEveryLoad) {
    // Keys set by a first table, then a second table without them: the
    // elements that never become initialised fall back, the others keep.
    ASSERT_TRUE(m.ApplyThemeTableText(R"({"Dark": {"Colors": {
        "Button": {"Flat": {"Border": "#111111"}, "Radio": {"Ellipse": "#111111"}},
        "Pane": {"SelectiveBrowsing": {"Tree": {"TextHot": "#111111"}}, "Search": {"TextHot": "#111111"},
                 "PhotosTimeline": {"Item": {"Background": "#111111"}}, "Calendar": {"View": {"Cell": {"Background": "#111111"}}}},
        "Frame": {"Caption": {"Background": "#111111", "Button": {"Pressed": "#111111"}}},
        "ThickSlider": {"ChannelHorizontal": {"Divider": "#111111"}},
        "Modes": {"Photos": {"List": {"Text": "#111111"}}, "View": {"Background": "#111111"}}}}})"));
    struct Case {
        const char* path;
        const char* key;
        sys::COLORREF afterSecondLoad;
    } const cases[] = {
        {"Button/Flat", "Border", Rgb(0x648FB4)},
        {"Button/Radio", "Ellipse", Rgb(0x111111)},
        {"Pane/SelectiveBrowsing/Tree", "TextHot", Rgb(0x648FB4)},
        {"Pane/Search", "TextHot", Rgb(0x111111)},
        {"Pane/PhotosTimeline/Item", "Background", Rgb(0x393939)},
        {"Pane/Calendar/View/Cell", "Background", Rgb(0x111111)},
        {"Frame/Caption", "Background", Rgb(0x363636)},
        {"Frame/Caption/Button", "Pressed", Rgb(0x648FB4)},
        {"ThickSlider/ChannelHorizontal", "Divider", Rgb(0xD7D7D7)},
        {"Modes/Photos/List", "Text", Rgb(0xCDCDCD)},
        {"Modes/View", "Background", Rgb(0x111111)},
    };
    for (const Case& c : cases) EXPECT_EQ(Color("Dark", c.path, c.key), Rgb(0x111111)) << c.path << " first load";
    const auto oldCaptionButton = themetest::Find(*m.GetTheme("Dark"), "Frame/Caption/Button");
    ASSERT_TRUE(m.ApplyThemeTableText(R"({"Dark": {"Colors": {"TreeView": {"Text": "#010101"}}}})"));
    for (const Case& c : cases) EXPECT_EQ(Color("Dark", c.path, c.key), c.afterSecondLoad) << c.path;
    // Those elements' children are new objects; a holder of the old one keeps it.
    EXPECT_NE(themetest::Find(*m.GetTheme("Dark"), "Frame/Caption/Button"), oldCaptionButton);
    EXPECT_EQ(oldCaptionButton->GetColor("Pressed"), Rgb(0x111111));
}

TEST_F(ThemeFiles, SavedFileHoldsEveryKeyAndReadsBackEveryColour) {
    // Make the themes differ from their defaults, add a third one, and change
    // a colour to "no colour".
    ASSERT_TRUE(m.ApplyThemeTableText(R"({"Medium": {"Template": "Light", "StringID": 22130, "Colors": {}},
        "Dark": {"Colors": {"Slider": {"Thumb": {"LinePressed": "#0A0B0C"}}}}})"));
    m.GetTheme("Light")->GetElement("Label")->SetColor("Text", 0xFFFFFFFF);
    sys::testing::TempDir dir;
    const fs::path file = dir.path() / "Saved.json";
    ASSERT_EQ(m.SaveThemes(file), 1);

    Json::Value root;
    {
        std::ifstream in(file);
        ASSERT_TRUE(Json::Reader().parse(in, root));
    }
    EXPECT_EQ(root["Dark"]["Template"].asString(), "Dark");
    EXPECT_EQ(root["Dark"]["StringID"].asUInt(), 22129u);
    EXPECT_EQ(root["Medium"]["Template"].asString(), "Light");
    EXPECT_EQ(root["Medium"]["StringID"].asUInt(), 22130u);
    EXPECT_EQ(root["Light"]["Colors"]["Label"]["Text"].asString(), "#FFFFFFFF");
    EXPECT_EQ(root["Dark"]["Colors"]["TreeView"]["Background"].asString(), "#252525");
    // Every key of every element is written, also those no table ever set.
    for (const DefaultRow& r : themetest::LoadDefaults()) {
        if (r.key.empty()) continue;
        const Json::Value* v = &root["Dark"]["Colors"];
        std::istringstream ss(r.path);
        for (std::string part; std::getline(ss, part, '/');) v = &(*v)[part];
        EXPECT_TRUE((*v)[r.key].isString()) << r.path << " " << r.key;
    }
    // Styled text: three-space indents, "name" : value.
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("{\n   \"Dark\" : {\n      \"Colors\" : {"), std::string::npos) << text.substr(0, 80);

    // Read back into fresh themes: every colour of every theme returns.
    Theme::ResetSchemesForTesting();
    CTolvexThemeManager fresh;
    fresh.InitBuiltInThemes();
    ASSERT_EQ(fresh.LoadThemes(file), 1);
    for (const char* name : {"Light", "Dark", "Medium"}) {
        const ThemePtr a = m.GetTheme(name), b = fresh.GetTheme(name);
        ASSERT_TRUE(b) << name;
        EXPECT_EQ(b->GetKind(), a->GetKind());
        for (const auto& [path, keys] : themetest::Tree(*a)) {
            for (const std::string& k : keys) {
                sys::COLORREF want = themetest::Find(*a, path)->GetColor(k.c_str());
                if (want == 0xFFFFFFFF) want = Rgb(0xFFFFFF);  // "no colour" reads back as white
                EXPECT_EQ(themetest::Find(*b, path)->GetColor(k.c_str()), want) << name << " " << path << " " << k;
            }
        }
    }
}

TEST_F(ThemeFiles, FilesAndResources) {
    sys::testing::TempDir dir;
    EXPECT_EQ(m.LoadThemes(dir.path() / "missing.json"), 0);
    EXPECT_EQ(m.SaveThemes(dir.path() / "no such folder" / "Saved.json"), 0);
    EXPECT_FALSE(fs::exists(dir.path() / "no such folder"));
    // Reading stops at a 0xFF byte, which never occurs in UTF-8 text.
    {
        std::ofstream out(dir.path() / "t.json", std::ios::binary);
        out << R"({"Dark": {"Colors": {"Label": {"Text": "#0000FF"}}}})" << '\xFF' << "garbage";
    }
    EXPECT_EQ(m.LoadThemes(dir.path() / "t.json"), 1);
    EXPECT_EQ(Color("Dark", "Label", "Text"), Rgb(0x0000FF));
    // The resource: type "THEME", id 17362; missing or empty gives 0.
    std::string askedType;
    sys::UINT askedId = 0;
    EXPECT_EQ(m.LoadThemesFromResource([&](const char* type, sys::UINT id) -> std::optional<std::string> {
        askedType = type;
        askedId = id;
        return std::string(R"({"Light": {"Colors": {"Label": {"Text": "#00FF00"}}}})");
    }),
              1);
    EXPECT_EQ(askedType, "THEME");
    EXPECT_EQ(askedId, 17362u);
    EXPECT_EQ(Color("Light", "Label", "Text"), Rgb(0x00FF00));
    EXPECT_EQ(m.LoadThemesFromResource([](const char*, sys::UINT) { return std::optional<std::string>(); }), 0);
    EXPECT_EQ(m.LoadThemesFromResource([](const char*, sys::UINT) { return std::optional<std::string>(""); }), 0);
    EXPECT_EQ(m.LoadThemesFromResource(nullptr), 0);
}

TEST_F(ThemeFiles, Selection) {
    EXPECT_EQ(m.GetCurrentTheme(), nullptr);
    EXPECT_EQ(m.SelectTheme("Light"), 1);
    EXPECT_EQ(m.SelectTheme("Nope"), 0);
    EXPECT_EQ(m.GetCurrentTheme()->GetName(), "Light");
    EXPECT_EQ(g_SystemColorSchemeMode, 0);
    // Making the built-in themes again changes nothing.
    const ThemePtr dark = m.GetTheme("Dark");
    EXPECT_EQ(m.InitBuiltInThemes(), 1);
    EXPECT_EQ(m.GetTheme("Dark"), dark);
}

}  // namespace
