#include "common/pimage/gpu/direct2d_utils.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "common/pimage/gpu/resource_bitmap.h"
#include "platform/system/eventlog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace pgpu {
namespace {

using namespace gfx;

namespace fs = std::filesystem;

// Points TOLVEX_RESOURCES somewhere for the life of the object (each test
// program is its own process, so this does not touch other tests).
class ScopedResourceDir {
public:
    explicit ScopedResourceDir(const fs::path& dir) {
        if (const char* old = std::getenv("TOLVEX_RESOURCES")) old_ = old, had_ = true;
        ::setenv("TOLVEX_RESOURCES", dir.c_str(), 1);
    }
    ~ScopedResourceDir() {
        if (had_) ::setenv("TOLVEX_RESOURCES", old_.c_str(), 1);
        else ::unsetenv("TOLVEX_RESOURCES");
    }

private:
    std::string old_;
    bool had_ = false;
};

fs::path TempDir(const char* name) {
    const char* tmp = std::getenv("TOLVEX_TEST_TMP");
    auto dir = fs::path(tmp ? tmp : "/tmp") / (std::string(name) + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "icons");
    return dir;
}

// Fills a 40 x 40 target with the brush and returns the target's pixels.
BitmapPtr Fill(DeviceContext& dc, const std::shared_ptr<ImageBrush>& brush) {
    auto target = Bitmap::Create({40, 40}, {DxgiFormat::B8G8R8A8_UNorm, AlphaMode::Premultiplied});
    dc.SetTarget(target);
    dc.BeginDraw();
    const ColorF red{1, 0, 0, 1};
    dc.Clear(&red);
    dc.FillRectangle({0, 0, 40, 40}, brush);
    EXPECT_EQ(dc.EndDraw(), S_OK);
    return target;
}

TEST(PatternBrush, ResourceTexturesTileTheTarget) {
    ScopedResourceDir res(TOLVEX_TEST_RESOURCE_DIR);
    // The library's two textures: 16 x 16 checkerboards of 8 x 8 squares.
    struct Case {
        int pattern;
        uint8_t firstGrey, otherGrey;
    };
    const Case cases[] = {{1, 255, 204}, {2, 51, 102}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        DeviceContext dc(Factory::Create());
        std::shared_ptr<ImageBrush> brush;
        CreateD2DPatternBrush(&dc, brush, c.pattern);
        ASSERT_TRUE(brush);
        auto target = Fill(dc, brush);
        // Every pixel, including those past the texture's 16 pixels, follows
        // the tiled checkerboard; nothing of the red background is left.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const uint8_t* p = target->Data() + y * target->Stride() + x * 4;
                const uint8_t want = ((x / 8 + y / 8) % 2 == 0) ? c.firstGrey : c.otherGrey;
                ASSERT_EQ(p[0], want) << x << "," << y;
                ASSERT_EQ(p[1], want) << x << "," << y;
                ASSERT_EQ(p[2], want) << x << "," << y;
                ASSERT_EQ(p[3], 255) << x << "," << y;
            }
        // A filled slot is left as it is.
        auto held = brush;
        CreateD2DPatternBrush(&dc, brush, c.pattern == 1 ? 2 : 1);
        EXPECT_EQ(brush, held);
    }
}

TEST(PatternBrush, MissingOrBrokenResourceLeavesSlotEmpty) {
    const fs::path dir = TempDir("pattern-brush");
    std::ofstream(dir / "icons" / (std::to_string(kPatternBitmapDark) + ".png")) << "not a png";
    {
        ScopedResourceDir res(dir);
        sys::ScopedDebugCapture capture;
        DeviceContext dc(Factory::Create());
        for (int pattern : {1, 2}) {
            std::shared_ptr<ImageBrush> brush;
            CreateD2DPatternBrush(&dc, brush, pattern);
            EXPECT_FALSE(brush) << pattern;
        }
        EXPECT_EQ(capture.Text(), "");  // a failed load does nothing, silently
        // The built-in checkerboard needs no resource.
        std::shared_ptr<ImageBrush> brush;
        CreateD2DPatternBrush(&dc, brush, 0);
        EXPECT_TRUE(brush);
        CreateD2DPatternBrush(static_cast<DeviceContext*>(nullptr), brush, 1);
    }
    fs::remove_all(dir);
}

TEST(ResourceBitmap, ConvertsToPremultipliedBgra) {
    const fs::path dir = TempDir("resource-bitmap");
    // A 2 x 1 RGBA PNG written by hand: opaque (10, 20, 30) and half-transparent
    // (200, 100, 50, 128).
    const unsigned char png[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
        0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4, 0x22, 0x7f,
        0x8a, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xe0, 0x12, 0x91, 0xfb,
        0x7f, 0x22, 0xc5, 0xa8, 0x01, 0x00, 0x0b, 0xc4, 0x03, 0x1a, 0xf7, 0xda, 0xd2, 0xf2, 0x00, 0x00,
        0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    std::ofstream(dir / "icons" / "5.png", std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
    ScopedResourceDir res(dir);
    ResourceBitmap bmp;
    ASSERT_TRUE(LoadResourceBitmap(5, bmp));
    ASSERT_EQ(bmp.width, 2);
    ASSERT_EQ(bmp.height, 1);
    const std::vector<uint8_t> want = {30, 20, 10, 255, 25, 50, 100, 128};
    EXPECT_EQ(bmp.pixels, want);
    EXPECT_FALSE(LoadResourceBitmap(6, bmp));
    EXPECT_TRUE(bmp.pixels.empty());
    fs::remove_all(dir);
}

TEST(PatternBrush, WrapperFormUsesTheWrappersContext) {
    ScopedResourceDir res(TOLVEX_TEST_RESOURCE_DIR);
    std::shared_ptr<ImageBrush> none;
    CreateD2DPatternBrush(static_cast<CDirect2DContextWrapper*>(nullptr), none, 1);
    EXPECT_FALSE(none);

    ASSERT_TRUE(InitDirect2DManager());
    auto wrapper = GetDirect2DManager()->CreateDirect2DDeviceContext(false);
    ASSERT_TRUE(wrapper);
    std::shared_ptr<ImageBrush> viaWrapper;
    CreateD2DPatternBrush(wrapper.get(), viaWrapper, 2);
    ASSERT_TRUE(viaWrapper);
    DeviceContext dc(Factory::Create());
    std::shared_ptr<ImageBrush> direct;
    CreateD2DPatternBrush(&dc, direct, 2);
    ASSERT_TRUE(direct);
    // Both forms tile the same texture.
    auto a = Fill(dc, viaWrapper);
    auto b = Fill(dc, direct);
    for (int y = 0; y < 40; ++y)
        ASSERT_EQ(0, std::memcmp(a->Data() + y * a->Stride(), b->Data() + y * b->Stride(), 40 * 4)) << y;
}

}  // namespace
}  // namespace pgpu
