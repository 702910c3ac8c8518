// String tables, language choice, tool-bar definitions and the check that
// every resource id the code asks for exists in the library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/system/testing/temp_dir.h"
#include "platform/ui/resources.h"
#include "resources/resource_ids.h"

namespace {

namespace fs = std::filesystem;
using namespace ui;

fs::path RepoResources() { return fs::path(TOLVEX_TEST_RESOURCE_DIR); }

class ScratchLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "strings");
        fs::create_directories(dir / "toolbars");
        Write("strings/1033.tsv",
              "# comment\n10\tTen\n11\tline one\\nline two\\ttab \\\\ end\r\n12\tStatus text\\nTip\nbad line\n13x\tno\n");
        Write("strings/1031.tsv", "10\tZehn\n");
        Write("toolbars/500.tsv", "image\t501\nsize\t24\t20\nbutton\t10\nseparator\nbutton\t12\nbutton\t0\n");
        res::SetResourceDir(dir);
        res::SetLanguage(0);
    }
    void TearDown() override {
        res::SetResourceDir({});
        res::SetLanguage(0);
    }
    void Write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
    sys::testing::TempDir tmp{"uires"};
    const fs::path& dir = tmp.path();
};

TEST_F(ScratchLibrary, StringsEscapesFallbacksAndCommandTexts) {
    res::SetLanguage(1033);
    EXPECT_EQ(res::LoadString(10), "Ten");
    EXPECT_EQ(res::LoadString(11), "line one\nline two\ttab \\ end");
    EXPECT_EQ(res::LoadString(13), "[#13]");  // malformed id is skipped
    EXPECT_EQ(res::LoadString(99999), "[#99999]");
    auto cmd = res::LoadCommandString(12);
    EXPECT_EQ(cmd.status, "Status text");
    EXPECT_EQ(cmd.tooltip, "Tip");
    EXPECT_EQ(res::LoadCommandString(10).tooltip, "");

    res::SetLanguage(1031);
    EXPECT_EQ(res::LoadString(10), "Zehn");
    EXPECT_EQ(res::LoadString(12), "Status text\nTip");  // falls back to 1033
}

TEST_F(ScratchLibrary, LanguageComesFromTheLocaleWhenItHasATable) {
    struct Case {
        const char* lang;
        sys::LANGID expect;
    };
    const Case cases[] = {{"de_DE.UTF-8", 1031}, {"fr_FR.UTF-8", 1033} /* no French table */, {"C", 1033}, {"", 1033}};
    const char* saved = std::getenv("LANG");
    std::string keep = saved ? saved : "";
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    for (const auto& c : cases) {
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(res::GetLanguage(), c.expect) << c.lang;
    }
    res::SetLanguage(1033);
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(res::GetLanguage(), 1033);  // an explicit choice wins
    if (saved) setenv("LANG", keep.c_str(), 1); else unsetenv("LANG");
    EXPECT_EQ(res::LanguageFromLocaleName("en_GB.UTF-8"), 2057);
    EXPECT_EQ(res::LanguageFromLocaleName("pt_BR"), 1046);
    EXPECT_EQ(res::LanguageFromLocaleName("xx_YY"), 0);
}

TEST_F(ScratchLibrary, ToolBarDefinitions) {
    auto tb = res::LoadToolBar(500);
    ASSERT_TRUE(tb);
    EXPECT_EQ(tb->image, 501u);
    EXPECT_EQ(tb->width, 24);
    EXPECT_EQ(tb->height, 20);
    EXPECT_EQ(tb->buttons, (std::vector<UINT>{10, 0, 12}));  // "button 0" is ignored
    EXPECT_FALSE(res::LoadToolBar(501));
}

TEST(ResourceLibrary, EveryIdTheCodeAsksForExists) {
    res::SetResourceDir(RepoResources());
    res::SetLanguage(1033);
    for (const auto& r : tolvex::resid::kRequiredResources) {
        if (r.kind == tolvex::resid::Kind::Custom) {
            EXPECT_TRUE(res::LoadCustom(r.customType, r.id).has_value()) << r.what << " (" << r.id << ")";
            continue;
        }
        const auto kind = static_cast<res::Kind>(static_cast<int>(r.kind));
        EXPECT_TRUE(res::Exists(kind, r.id)) << r.what << " (" << r.id << ")";
    }
    // Every tool-bar button has its command text and an icon.
    for (const auto& r : tolvex::resid::kRequiredResources) {
        if (r.kind != tolvex::resid::Kind::ToolBar) continue;
        auto tb = res::LoadToolBar(r.id);
        ASSERT_TRUE(tb);
        for (UINT cmd : tb->buttons) {
            if (!cmd) continue;
            EXPECT_FALSE(res::LoadCommandString(cmd).tooltip.empty()) << cmd;
            EXPECT_TRUE(res::FindIcon(cmd)) << cmd;
        }
    }
    EXPECT_NE(res::LoadCustom("THEME", 17362).value_or("").find("\"Light\""), std::string::npos);
    res::SetResourceDir({});
    res::SetLanguage(0);
}

}  // namespace

namespace {

TEST(Accelerators, KeyNamesTable) {
    struct Case {
        const char* key;
        bool ok;
        ui::BYTE flags;
        ui::WORD vk;
    };
    const Case cases[] = {
        {"Ctrl+N", true, ui::FVIRTKEY | ui::FCONTROL, 'N'},
        {"ctrl+shift+n", true, ui::FVIRTKEY | ui::FCONTROL | ui::FSHIFT, 'N'},
        {"Alt+F4", true, ui::FVIRTKEY | ui::FALT, ui::VK_F1 + 3},
        {"F24", true, ui::FVIRTKEY, ui::VK_F1 + 23},
        {"Shift+Ins", true, ui::FVIRTKEY | ui::FSHIFT, ui::VK_INSERT},
        {"Del", true, ui::FVIRTKEY, ui::VK_DELETE},
        {"7", true, ui::FVIRTKEY, '7'},
        {"F25", false, 0, 0},
        {"Ctrl+", false, 0, 0},
        {"Hyper+K", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const auto& c : cases) {
        auto a = ui::res::ParseAccelerator(c.key, 100);
        ASSERT_EQ(a.has_value(), c.ok) << c.key;
        if (!a) continue;
        EXPECT_EQ(a->fVirt, c.flags) << c.key;
        EXPECT_EQ(a->key, c.vk) << c.key;
        EXPECT_EQ(a->cmd, 100) << c.key;
    }
    EXPECT_FALSE(ui::res::ParseAccelerator("Ctrl+N", 0));
    EXPECT_FALSE(ui::res::ParseAccelerator("Ctrl+N", 70000));
}

TEST(Accelerators, TableFromTheLibrary) {
    ui::res::SetResourceDir(RepoResources());
    auto table = ui::res::LoadAccelerators(128);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->front(), (ui::Accel{ui::FVIRTKEY | ui::FCONTROL, 'N', 57600}));
    EXPECT_EQ(table->size(), 7u);
    EXPECT_FALSE(ui::res::LoadAccelerators(1));
    ui::res::SetResourceDir({});
}

}  // namespace
