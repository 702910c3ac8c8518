// The desktop wallpaper on a display (the toolkit gives the screen's size,
// 1600 x 1200 under the test server; the desktop's settings live in memory
// for the test process): turns, fitting, stretching and cropping; the
// desktop's previous choice kept once and put back; a desktop without
// background settings.
#include <cstdlib>
#include <filesystem>

#include "platform/system/text.h"
#include "platform/ui/desktop_background.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dpi.h"
#include "plugins/plugin_registry.h"
#include "plugins/plugin_strings.h"
#include "plugins/tests/writer_fixture.h"
#include "plugins/ui/wallpaper.h"

using namespace writertest;
namespace fs = std::filesystem;

namespace {

constexpr const char* kDesktopKey = "Control Panel\\desktop";

// A portrait picture, 300 x 400, with a red corner at its top left.
CDIBPtr Portrait() {
    CDIBPtr dib = GetDIBFactory()->GetDIB(300, 400, 24);
    for (int y = 0; y < 400; ++y) {
        std::uint8_t* row = dib->GetScanLine(399 - y);
        for (int x = 0; x < 300; ++x) {
            const bool corner = x < 30 && y < 30;
            row[3 * x] = corner ? 0 : 200;
            row[3 * x + 1] = corner ? 0 : 200;
            row[3 * x + 2] = corner ? 255 : 200;
        }
    }
    return dib;
}

std::string Value(const std::string& name) {
    std::vector<std::uint8_t> bytes;
    const PlugInRegKey key(kDesktopKey, false);
    return key.Query(name, &bytes) ? key.GetString(name) : std::string("(none)");
}

class WallpaperTest : public WriterFixture {
protected:
    void SetUp() override {
        WriterFixture::SetUp();
        if (IsSkipped()) return;
        setenv("TOLVEX_ROAMINGAPPDATA_DIR", (dir + "/data").c_str(), 1);
        ui::SetMessageBoxHook([this](const std::string& text, const std::string&, ui::UINT) {
            messages.push_back(text);
            return ui::IDOK;
        });
        source = dir + "/portrait.png";
        ASSERT_EQ(EncodeDIBToFile(Portrait(), apl::FourCC("PNG"), nullptr, source, nullptr, nullptr), 0);
        ASSERT_TRUE(ui::ApplyDesktopBackground({"/usr/share/backgrounds/old.png", "zoom"}));
        PlugInRegKey key(kDesktopKey, true);
        for (const char* name : {"Wallpaper", "PrevWallpaper", "PrevTileWallpaper", "PrevWallpaperStyle"})
            sys::RegDeleteValue(key.Handle(), name);
    }
    void TearDown() override {
        ui::SetMessageBoxHook(nullptr);
        ui::SetDesktopBackgroundSchemaForTesting(nullptr);
        unsetenv("TOLVEX_ROAMINGAPPDATA_DIR");
        WriterFixture::TearDown();
    }
    std::string source;
    std::vector<std::string> messages;
};

TEST_F(WallpaperTest, TurnsFitsStretchesAndCropsForTheScreen) {
    ASSERT_EQ(ui::GetSystemMetrics(ui::SM_CXSCREEN), 1600);
    ASSERT_EQ(ui::GetSystemMetrics(ui::SM_CYSCREEN), 1200);
    const sys::RECT crop{0, 0, 150, 200};
    struct Case {
        const char* name;
        std::uint32_t flags;
        const sys::RECT* crop;
        int width, height;
        int cornerX, cornerY;  // where the red corner ends up, top-down
        const char* placement;
    };
    const Case cases[] = {
        {"as it is", 0, nullptr, 300, 400, 5, 5, "centered"},
        {"a quarter to the right", kWallpaperTurnRight, nullptr, 400, 300, 395, 5, "centered"},
        {"a quarter to the left", kWallpaperTurnLeft, nullptr, 400, 300, 5, 295, "centered"},
        {"180 degrees before a quarter turn", kWallpaperTurn180 | kWallpaperTurnLeft, nullptr, 300, 400, 295, 395, "centered"},
        {"fitted", kWallpaperFit, nullptr, 900, 1200, 20, 20, "centered"},
        {"stretched", kWallpaperStretch, nullptr, 1600, 1200, 20, 20, "centered"},
        {"cropped to a quarter", 0, &crop, 150, 200, 5, 5, "centered"},
        {"tiled", kWallpaperTile, nullptr, 300, 400, 5, 5, "wallpaper"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(SetDesktopWallpaper(nullptr, nullptr, nullptr, &source, nullptr, c.flags, 1.0, c.crop), 1);
        const std::string file = WallpaperFilePath();
        EXPECT_EQ(file, dir + "/data/QEL Systems/Tolvex/" + PlugInString(3700));
        EXPECT_FALSE(fs::exists(file + ".tmp"));
        const Pixels back = DecodeFile(file);
        ASSERT_EQ(back.width, c.width);
        ASSERT_EQ(back.height, c.height);
        const std::uint16_t* corner = back.At(c.cornerX, c.cornerY);
        EXPECT_GT(corner[0], 60000);
        EXPECT_LT(corner[1], 5000);
        ui::DesktopBackground now;
        ASSERT_TRUE(ui::ReadDesktopBackground(&now));
        EXPECT_EQ(now.path, file);
        EXPECT_EQ(now.placement, c.placement);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(WallpaperTest, ThePreviousChoiceIsKeptOnceAndPutBack) {
    ASSERT_EQ(SetDesktopWallpaper(nullptr, nullptr, nullptr, &source, nullptr, kWallpaperTile, 1.0, nullptr), 1);
    EXPECT_EQ(Value("PrevWallpaper"), "/usr/share/backgrounds/old.png");
    EXPECT_EQ(Value("PrevTileWallpaper"), "0");
    EXPECT_EQ(Value("PrevWallpaperStyle"), "10");
    EXPECT_EQ(Value("Wallpaper"), WallpaperFilePath());
    EXPECT_EQ(Value("TileWallpaper"), "1");
    // The second time the desktop shows our file already: the old choice stays.
    ASSERT_EQ(SetDesktopWallpaper(nullptr, nullptr, nullptr, &source, nullptr, 0, 1.0, nullptr), 1);
    EXPECT_EQ(Value("PrevWallpaper"), "/usr/share/backgrounds/old.png");

    ASSERT_EQ(SetDesktopWallpaper(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 1.0, nullptr), 1);
    ui::DesktopBackground now;
    ASSERT_TRUE(ui::ReadDesktopBackground(&now));
    EXPECT_EQ(now.path, "/usr/share/backgrounds/old.png");
    EXPECT_EQ(now.placement, "zoom");

    // Nothing kept: restoring takes the picture away.
    sys::RegDeleteValue(PlugInRegKey(kDesktopKey, true).Handle(), "PrevWallpaper");
    ASSERT_EQ(SetDesktopWallpaper(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 1.0, nullptr), 1);
    ASSERT_TRUE(ui::ReadDesktopBackground(&now));
    EXPECT_EQ(now.path, "");
    EXPECT_EQ(now.placement, "none");
}

TEST_F(WallpaperTest, FailuresSayWhyAndChangeNothing) {
    // A file that is not a picture: the decoder's message.
    const std::string junk = dir + "/junk.png";
    plugtest::WriteFile(junk, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
    EXPECT_EQ(SetDesktopWallpaper(nullptr, nullptr, nullptr, &junk, nullptr, 0, 1.0, nullptr), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_FALSE(messages[0].empty());
    // A desktop without background settings: its own message, before any work.
    ui::SetDesktopBackgroundSchemaForTesting("org.example.no-such-desktop");
    EXPECT_EQ(SetDesktopWallpaper(nullptr, nullptr, nullptr, &source, nullptr, 0, 1.0, nullptr), 0);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], PlugInString(3707));
    EXPECT_FALSE(fs::exists(WallpaperFilePath()));
    ui::SetDesktopBackgroundSchemaForTesting(nullptr);
    ui::DesktopBackground now;
    ASSERT_TRUE(ui::ReadDesktopBackground(&now));
    EXPECT_EQ(now.path, "/usr/share/backgrounds/old.png");
    EXPECT_EQ(Value("Wallpaper"), "(none)");
}

}  // namespace
