// Every element of the built-in themes: the element tree, each element's
// keys, and each key's default in the light and in the dark theme, against
// the table of defaults (tests/fixtures/theme_defaults.tsv), whose computed
// values check the colour operations and the scheme slots the rules use.
#include <gtest/gtest.h>

#include "common/themelib/model/theme_manager.h"
#include "theme_test_support.h"

namespace {

using themetest::DefaultRow;

class ThemeDefaults : public ::testing::Test {
protected:
    void SetUp() override { Theme::ResetSchemesForTesting(); }
    void TearDown() override { Theme::ResetSchemesForTesting(); }
};

TEST_F(ThemeDefaults, EveryElementKeyAndDefaultOfBothBuiltInThemes) {
    const std::vector<DefaultRow> rows = themetest::LoadDefaults();
    ASSERT_GT(rows.size(), 900u);
    CTolvexThemeManager m;
    ASSERT_EQ(m.InitBuiltInThemes(), 1);
    for (const char* name : {"Light", "Dark"}) {
        SCOPED_TRACE(name);
        const ThemePtr theme = m.GetTheme(name);
        ASSERT_TRUE(theme);
        const bool light = std::string(name) == "Light";
        std::map<std::string, std::set<std::string>> expectedTree;
        for (const DefaultRow& r : rows) {
            auto& keys = expectedTree[r.path];
            if (r.key.empty()) continue;
            keys.insert(r.key);
            const Theme::RenderablePtr e = themetest::Find(*theme, r.path);
            ASSERT_TRUE(e) << r.path;
            ASSERT_TRUE(e->HasColor(r.key.c_str())) << r.path << " " << r.key;
            EXPECT_EQ(e->GetColor(r.key.c_str()), themetest::Expected(light ? r.light : r.dark))
                << r.path << " " << r.key;
        }
        // Nothing more and nothing less: the same elements with the same keys.
        EXPECT_EQ(themetest::Tree(*theme), expectedTree);
    }
}

TEST_F(ThemeDefaults, TopLevelNamesAndKinds) {
    CTolvexThemeManager m;
    m.InitBuiltInThemes();
    const ThemePtr light = m.GetTheme("Light"), dark = m.GetTheme("Dark");
    EXPECT_EQ(light->GetKind(), 0);
    EXPECT_EQ(light->IsDark(), 0);
    EXPECT_EQ(light->GetStringId(), 22127);
    EXPECT_EQ(dark->GetKind(), 1);
    EXPECT_EQ(dark->IsDark(), 1);
    EXPECT_EQ(dark->GetStringId(), 22129);
    EXPECT_EQ(dark->HasMenuImageMargin(), 1);
    int count = 0;
    dark->ForEachElement([&](const std::string&, const Theme::RenderablePtr&) { ++count; });
    EXPECT_EQ(count, 34);
    // JSON names, not class names.
    for (const char* absent : {"MsgBox", "ProgressBar", "CRulerTheme", "DockingControlBar"})
        EXPECT_EQ(dark->GetElement(absent), nullptr) << absent;
    for (const char* present : {"MessageBox", "ProgressCtrl", "Rulers", "ControlBar", "RectangleLabelOverlayControl"})
        EXPECT_NE(dark->GetElement(present), nullptr) << present;
}

TEST_F(ThemeDefaults, DefaultsKeepTheSchemeOfTheirThemeWhateverIsCurrentLater) {
    CTolvexThemeManager m;
    m.InitBuiltInThemes();
    ASSERT_EQ(m.SelectTheme("Light"), 1);
    EXPECT_EQ(g_SystemColorSchemeMode, 0);
    EXPECT_EQ(m.GetTheme("Dark")->GetElement("Edit")->GetColor("Border"), sys::RGB(0x25, 0x25, 0x25));
    ASSERT_EQ(m.SelectTheme("Dark"), 1);
    EXPECT_EQ(m.GetTheme("Light")->GetElement("Edit")->GetColor("Border"), sys::RGB(0xA7, 0xA7, 0xA7));
    EXPECT_EQ(SchemeColor(176), sys::RGB(0x25, 0x25, 0x25));
}

TEST_F(ThemeDefaults, BrushesFollowTheirSets) {
    CTolvexThemeManager m;
    m.InitBuiltInThemes();
    const ThemePtr dark = m.GetTheme("Dark");
    const auto push = dark->GetElement("Button")->GetChild("Push");
    for (const char* k : {"Background", "BackgroundChecked", "BackgroundPushed", "BackgroundHilite", "BackgroundDisabled"})
        EXPECT_EQ(push->GetBrush(k)->GetColor(), push->GetColor(k)) << k;
    // Opposite defaults of the edit panel's tab and group.
    const auto panel = dark->GetElement("EditPanel");
    EXPECT_EQ(panel->GetChild("Tab")->GetBrush("BackgroundInactive")->GetColor(), sys::RGB(0x55, 0x55, 0x55));
    EXPECT_EQ(panel->GetChild("Group")->GetBrush("BackgroundInactive")->GetColor(), sys::RGB(0x25, 0x25, 0x25));
    // Same defaults, different brush sets: the actions tab makes none; the
    // button bar only Background.
    EXPECT_EQ(dark->GetElement("D2DActionsView")->GetChild("Tab")->GetBrush("Background")->GetColor(), ThemeColorFallback);
    const auto layers = dark->GetElement("Pane")->GetChild("Layers");
    EXPECT_EQ(layers->GetChild("Settings")->GetBrush("BackgroundInactive")->GetColor(), sys::RGB(0x25, 0x25, 0x25));
    EXPECT_EQ(dark->GetElement("Pane")->GetChild("Actions")->GetChild("ButtonBar")->GetBrush("BackgroundInactive")->GetColor(),
              ThemeColorFallback);
    EXPECT_EQ(dark->GetElement("ControlBar")->GetChild("Caption")->GetBrush("TabBackgroundLineBottom")->GetColor(),
              sys::RGB(0x43, 0x43, 0x43));
    EXPECT_EQ(dark->GetElement("ListCtrl")->GetBrush("Background")->GetColor(), sys::RGB(0x25, 0x25, 0x25));
    // SetColor alone leaves the brush; making the brushes of the whole tree
    // picks it up, three levels deep too.
    const auto item = dark->GetElement("Pane")->GetChild("Layers")->GetChild("Item");
    item->SetColor("BackgroundSelected", sys::RGB(1, 2, 3));
    EXPECT_EQ(item->GetBrush("BackgroundSelected")->GetColor(), sys::RGB(0x46, 0x46, 0x46));
    dark->CreateAllBrushes();
    EXPECT_EQ(item->GetBrush("BackgroundSelected")->GetColor(), sys::RGB(1, 2, 3));
}

TEST_F(ThemeDefaults, ReadersOfMissingThings) {
    CTolvexThemeManager m;
    m.InitBuiltInThemes();
    const auto tree = m.GetTheme("Dark")->GetElement("TreeView");
    const auto dummy = tree->GetChild("Nothing");
    ASSERT_TRUE(dummy);
    EXPECT_EQ(dummy->GetName(), "Dummy");
    EXPECT_EQ(dummy->GetColor("Background"), ThemeColorFallback);
    EXPECT_EQ(tree->GetColor("NoSuchKey"), 0xFFFFFFFFu);
    // Paths: the same elements as the readers one step at a time.
    const ThemePtr dark = m.GetTheme("Dark");
    EXPECT_EQ(dark->GetElementAt("Pane/Layers/Item"), dark->GetElement("Pane")->GetChild("Layers")->GetChild("Item"));
    EXPECT_EQ(dark->GetElementAt("Edit"), dark->GetElement("Edit"));
    EXPECT_EQ(dark->GetElementAt("NoSuch/Child"), nullptr);
    EXPECT_EQ(dark->GetElementAt("TreeView/Nothing")->GetName(), "Dummy");
    EXPECT_EQ(tree->GetColorArgb("NoSuchKey", 128), 0xFF000000u);
    EXPECT_EQ(tree->GetColorArgb("Background", 128), 0x80252525u);
    EXPECT_EQ(m.GetTheme("Light")->GetElement("Globals")->GetColorArgb("HotLinkText", 0xFF), 0xFFFF00FFu);
    EXPECT_EQ(tree->GetBrush("Background")->GetColor(), ThemeColorFallback);
    EXPECT_FALSE(tree->HasColor("NoSuchKey"));  // reading inserts nothing
    // Two-stop gradients have no third stop.
    EXPECT_EQ(m.GetTheme("Dark")->GetElement("ThickSlider")->GetChild("ChannelVertical")->GetChild("RedSat")->GetColor(
                  "BackgroundGradient3"),
              ThemeColorFallback);
}

}  // namespace
