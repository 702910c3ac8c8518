// Looks read from theme resources.
#include <gtest/gtest.h>

#include "platform/ui/resources.h"
#include "platform/ui/visual_theme.h"

namespace {

using ui::ThemeVisualManager;
using ui::VisualManager;
using ui::COLORREF;

TEST(ThemeVisualManager, BaseColoursGiveEveryColourAndKeysOverride) {
    auto vm = ThemeVisualManager::Parse(
        R"({"name": "Dusk", "background": "#102030", "text": "#F0E0D0", "accent": "#00ff00", "caption": "#203040",
            "tabSelected": "#abc"})");
    ASSERT_NE(vm, nullptr);
    EXPECT_EQ(vm->GetName(), "Dusk");
    EXPECT_TRUE(vm->IsDark());
    struct Case {
        VisualManager::ColorId id;
        COLORREF want;
    } cases[] = {
        {VisualManager::Background, sys::RGB(0x10, 0x20, 0x30)},
        {VisualManager::Text, sys::RGB(0xF0, 0xE0, 0xD0)},
        {VisualManager::CaptionText, sys::RGB(0xF0, 0xE0, 0xD0)},
        {VisualManager::Caption, sys::RGB(0x20, 0x30, 0x40)},
        {VisualManager::TabSelected, sys::RGB(0xAA, 0xBB, 0xCC)},  // overridden, short form
        {VisualManager::Highlight, sys::RGB(0x00, 0xFF, 0x00)},
        // Mixed: 40 % accent into the caption, 25 % text into the background.
        {VisualManager::ActiveCaption, sys::RGB(0x13, 0x83, 0x26)},
        {VisualManager::Border, sys::RGB(0x48, 0x50, 0x58)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.id));
        EXPECT_EQ(vm->GetColor(c.id), c.want);
    }
}

TEST(ThemeVisualManager, MalformedThemesAreRefused) {
    const char* bad[] = {
        "",
        "[]",
        R"({"background": "#ffffff", "text": "#000000", "accent": "#0000ff"})",                      // no caption
        R"({"background": "#fffff", "text": "#000000", "accent": "#0000ff", "caption": "#eeeeee"})",  // five digits
        R"({"background": "#gggggg", "text": "#000000", "accent": "#0000ff", "caption": "#eeeeee"})",
        R"({"background": "#ffffff", "text": "#000000", "accent": "#0000ff", "caption": "#eeeeee", "border": "red"})",
        R"({"background": "#ffffff", "text": "#000000", "accent": "#0000ff", "caption": "#eeeeee"} trailing)",
        R"({"background": "#ffffff" "text": "#000000"})",  // missing comma
        R"({"background": "#ffffff", "text": "#000000", "accent": "#0000ff", "caption": "#eeeeee")",  // unclosed
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ThemeVisualManager::Parse(text), nullptr);
    }
}

TEST(ThemeVisualManager, TheLibraryThemesLoad) {
    ui::res::SetResourceDir(TOLVEX_TEST_RESOURCE_DIR);
    auto light = ThemeVisualManager::Load(1);
    auto dark = ThemeVisualManager::Load(2);
    ASSERT_NE(light, nullptr);
    ASSERT_NE(dark, nullptr);
    EXPECT_FALSE(light->IsDark());
    EXPECT_TRUE(dark->IsDark());
    EXPECT_EQ(ThemeVisualManager::Load(4040), nullptr);
    ui::res::SetResourceDir({});
}

}  // namespace
