// The liquify renderer: a session of brush strokes on a grid picture, what a
// dab redraws, the bitmaps it hands out, new base images, the fill colour and
// its failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "common/pimage/layers/liquify_renderer.h"

namespace {

// A w x h picture, opaque: a grid of dark lines every 8 pixels over a
// gradient. 32 bits (blue, green, red, alpha) or 64 (16-bit red, green,
// blue, alpha).
CDIBPtr Grid(int w, int h, bool deep = false) {
    CDIBPtr dib = GetDIBFactory()->GetDIB(w, h, deep ? 64 : 32);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = dib->GetScanLine(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const bool line = x % 8 == 0 || y % 8 == 0;
            const int v[4] = {line ? 20 : 100 + x, line ? 30 : 60 + y, line ? 40 : 200 - x, 255};
            for (int c = 0; c < 4; ++c) {
                if (deep) reinterpret_cast<std::uint16_t*>(row)[x * 4 + c] = std::uint16_t(v[deep ? (c < 3 ? 2 - c : 3) : c] * 257);
                else row[x * 4 + c] = std::uint8_t(v[c]);
            }
        }
    }
    return dib;
}

// The largest difference of any channel between two DIBs of one format.
int MaxDifference(const CDIBPtr& a, const CDIBPtr& b) {
    if (!a || !b || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() ||
        a->GetBitCount() != b->GetBitCount())
        return 1 << 20;
    const bool deep = a->GetBitCount() == 64;
    int worst = 0;
    for (int r = 0; r < a->GetHeight(); ++r)
        for (int i = 0; i < a->GetWidth() * 4; ++i) {
            const int va = deep ? reinterpret_cast<const std::uint16_t*>(a->GetScanLine(r))[i] : a->GetScanLine(r)[i];
            const int vb = deep ? reinterpret_cast<const std::uint16_t*>(b->GetScanLine(r))[i] : b->GetScanLine(r)[i];
            worst = std::max(worst, std::abs(va - vb));
        }
    return worst;
}

// The pixels of a bitmap row (8-bit BGRA) equal those of a DIB memory row.
bool RowEquals(const gfx::BitmapPtr& b, uint32_t row, const CDIBPtr& dib, int memRow, int left) {
    return std::memcmp(b->Data() + row * b->Stride(), dib->GetScanLine(memRow) + left * 4, b->GetPixelSize().width * 4) ==
           0;
}

class LiquifyRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateDIBFactory();
        pgpu::InitDirect2DManager();
    }
    void TearDown() override { DestroyDIBFactory(); }
    static pgpu::Direct2DContextPtr NewContext() {
        return pgpu::GetDirect2DManager()->CreateDirect2DDeviceContext(true);
    }
};

TEST_F(LiquifyRendererTest, ANewRendererShowsTheImageUnchanged) {
    for (bool deep : {false, true}) {
        const CDIBPtr image = Grid(45, 31, deep);
        CLiquifyRenderer r(image, nullptr, nullptr);
        ASSERT_EQ(r.valid, 1);
        EXPECT_EQ(r.GetSize().cx, 45);
        EXPECT_EQ(r.GetSize().cy, 31);
        const CDIBPtr out = r.GetDisplacedImageDIB();
        ASSERT_TRUE(out);
        EXPECT_EQ(out->GetBitCount(), deep ? 64 : 32);
        EXPECT_EQ(MaxDifference(out, image), 0) << (deep ? "16-bit" : "8-bit");
    }
}

// Forward warp, pinch and bulge change the picture; restoring everywhere
// brings it back.
TEST_F(LiquifyRendererTest, ASessionRestoredEverywhereGivesBackTheOriginal) {
    for (bool deep : {false, true}) {
        const CDIBPtr image = Grid(120, 90, deep);
        CLiquifyRenderer r(image, nullptr, nullptr);
        ASSERT_EQ(r.valid, 1);
        r.radius = 24.0f / 120.0f;
        r.pressure = 100;
        r.feathering = 60;
        ASSERT_EQ(r.AddDispMapSegment({0.3f, 0.5f}, {0.36f, 0.52f}), gfx::S_OK);
        ASSERT_EQ(r.AddDispMapSegment({0.36f, 0.52f}, {0.42f, 0.5f}), gfx::S_OK);
        ASSERT_EQ(r.AddPinchPoint({0.65f, 0.35f}), gfx::S_OK);
        ASSERT_EQ(r.AddBulgePoint({0.5f, 0.72f}), gfx::S_OK);
        const int warped = MaxDifference(r.GetDisplacedImageDIB(), image);
        EXPECT_GT(warped, deep ? 30 * 257 : 30);

        // Restore dabs over the whole picture, full weight inside the brush.
        r.feathering = 0;
        for (float y = 0.0f; y <= 1.0f; y += 0.1f)
            for (float x = 0.0f; x <= 1.0f; x += 0.1f) ASSERT_EQ(r.RestoreAtPoint({x, y}), gfx::S_OK);
        EXPECT_LE(MaxDifference(r.GetDisplacedImageDIB(), image), deep ? 257 : 1) << (deep ? "16-bit" : "8-bit");
    }
}

// A dab leaves the rest of the picture alone: only the area around the brush
// waits to be redrawn, and rendering it changes nothing outside.
TEST_F(LiquifyRendererTest, ADabRedrawsOnlyWhatItTouches) {
    const CDIBPtr image = Grid(400, 300);
    CLiquifyRenderer r(image, nullptr, nullptr);
    ASSERT_EQ(r.valid, 1);
    r.Render();
    EXPECT_TRUE(r.PendingArea().Empty());
    r.radius = 20.0f / 400.0f;  // a 20-pixel brush: 10 pixels of radius
    ASSERT_EQ(r.AddDispMapSegment({0.5f, 0.5f}, {0.52f, 0.5f}), gfx::S_OK);
    const gfx::RectL area = r.PendingArea();
    EXPECT_FALSE(area.Empty());
    EXPECT_GE(area.left, 200 - 10 - 8);
    EXPECT_LE(area.right, 200 + 10 + 8 + 8);
    EXPECT_GE(area.top, 150 - 10 - 8);
    EXPECT_LE(area.bottom, 150 + 10 + 8);
    const CDIBPtr out = r.GetDisplacedImageDIB();
    int changed = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            const bool differs = std::memcmp(out->GetScanLine(299 - y) + x * 4, image->GetScanLine(299 - y) + x * 4, 4);
            changed += differs;
            if (differs) {
                EXPECT_TRUE(x >= area.left && x < area.right && y >= area.top && y < area.bottom) << x << "," << y;
            }
        }
    EXPECT_GT(changed, 0);
}

TEST_F(LiquifyRendererTest, BitmapsHandedToTheCaller) {
    const CDIBPtr image = Grid(40, 30);
    CLiquifyRenderer r(image, nullptr, nullptr);
    ASSERT_EQ(r.valid, 1);
    auto ctx = NewContext();
    ASSERT_TRUE(ctx);

    // An empty region is the whole image, rows bottom row first.
    auto whole = r.CopyDisplacementImageToBitmap(ctx, RECT{0, 0, 0, 0});
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->GetPixelSize(), (gfx::SizeU{40, 30}));
    EXPECT_TRUE(RowEquals(whole, 0, image, 0, 0));
    EXPECT_TRUE(RowEquals(whole, 29, image, 29, 0));

    // A region (top-down image pixels) comes back at exactly its size.
    auto part = r.CopyDisplacementImageToBitmap(ctx, RECT{5, 2, 17, 9});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->GetPixelSize(), (gfx::SizeU{12, 7}));
    EXPECT_TRUE(RowEquals(part, 0, image, 30 - 9, 5));  // the region's bottom row
    EXPECT_TRUE(RowEquals(part, 6, image, 30 - 3, 5));  // its top row

    // The same size for the same caller reuses the bitmap, refilled; a
    // dab shows after ForceRender.
    r.radius = 0.3f;
    ASSERT_EQ(r.AddDispMapSegment({0.3f, 0.3f}, {0.4f, 0.3f}), gfx::S_OK);
    EXPECT_TRUE(r.ForceRender());
    EXPECT_FALSE(RowEquals(part, 0, image, 30 - 9, 5) && RowEquals(part, 3, image, 30 - 6, 5) &&
                 RowEquals(part, 6, image, 30 - 3, 5));
    auto again = r.CopyDisplacementImageToBitmap(ctx, RECT{1, 1, 13, 8});
    EXPECT_EQ(again, part);
    // A caller on another device gets a new bitmap.
    auto other = r.CopyDisplacementImageToBitmap(NewContext(), RECT{1, 1, 13, 8});
    ASSERT_TRUE(other);
    EXPECT_NE(other, part);
    EXPECT_EQ(r.CopyDisplacementImageToBitmap(nullptr, RECT{0, 0, 4, 4}), nullptr);
}

TEST_F(LiquifyRendererTest, NewBaseImages) {
    CLiquifyRenderer r(Grid(64, 48), nullptr, nullptr);
    ASSERT_EQ(r.valid, 1);
    auto ctx = NewContext();
    r.radius = 0.4f;
    ASSERT_EQ(r.AddDispMapSegment({0.5f, 0.5f}, {0.6f, 0.5f}), gfx::S_OK);
    auto map = r.DisplacementMap();
    auto out = r.CopyDisplacementImageToBitmap(ctx, RECT{0, 0, 0, 0});
    ASSERT_TRUE(out);
    const float* centre = reinterpret_cast<const float*>(map->Data() + 24 * map->Stride()) + 32 * 4;
    const float shift = centre[0] - 0.5f;
    EXPECT_GT(shift, 0.01f);

    // The same size and depth: only the image changes.
    ASSERT_EQ(r.SetNewBaseImage(Grid(64, 48)), gfx::S_OK);
    EXPECT_EQ(r.DisplacementMap(), map);
    EXPECT_EQ(r.CopyDisplacementImageToBitmap(ctx, RECT{0, 0, 0, 0}), out);

    // The other depth: a new target; the handed-out bitmaps are dropped.
    ASSERT_EQ(r.SetNewBaseImage(Grid(64, 48, true)), gfx::S_OK);
    auto deep = r.CopyDisplacementImageToBitmap(ctx, RECT{0, 0, 0, 0});
    ASSERT_TRUE(deep);
    EXPECT_NE(deep, out);
    EXPECT_EQ(deep->GetPixelFormat().format, gfx::DxgiFormat::R16G16B16A16_UNorm);
    EXPECT_EQ(r.GetDisplacedImageDIB()->GetBitCount(), 64);

    // A half-size preview: the map is resampled, the warp keeps its shape.
    ASSERT_EQ(r.SetNewBaseImage(Grid(32, 24)), gfx::S_OK);
    EXPECT_EQ(r.GetSize().cx, 32);
    EXPECT_EQ(r.GetSize().cy, 24);
    auto half = r.DisplacementMap();
    ASSERT_EQ(half->GetPixelSize(), (gfx::SizeU{32, 24}));
    const float* halfCentre = reinterpret_cast<const float*>(half->Data() + 12 * half->Stride()) + 16 * 4;
    EXPECT_NEAR(halfCentre[0] - 0.5f, shift, shift * 0.1f);
    EXPECT_EQ(r.GetDisplacedImageDIB()->GetWidth(), 32);
    EXPECT_EQ(r.SetNewBaseImage(CDIBPtr{}), gfx::E_INVALIDARG);
}

TEST_F(LiquifyRendererTest, UncoveredPixelsShowTheFill) {
    CLiquifyRenderer r(Grid(60, 40), nullptr, nullptr);
    ASSERT_EQ(r.valid, 1);
    // Content at the left edge pushed 6 pixels right leaves the first
    // columns uncovered.
    r.radius = 1.0f;
    r.feathering = 0;
    ASSERT_EQ(r.AddDispMapSegment({0.0f, 0.5f}, {0.1f, 0.5f}), gfx::S_OK);
    auto pixel = [&](int x, int y) {
        const CDIBPtr out = r.GetDisplacedImageDIB();
        const std::uint8_t* p = out->GetScanLine(39 - y) + x * 4;
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(1, 20), (std::array<int, 4>{0, 0, 0, 0}));
    r.SetFillColor(sys::RGB(255, 0, 0));
    r.SetFillTransparent(false);
    EXPECT_EQ(pixel(1, 20), (std::array<int, 4>{0, 0, 255, 255}));
    r.SetFillTransparent(true);
    EXPECT_EQ(pixel(1, 20), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(pixel(30, 20)[3], 255);
}

int g_notified = 0;
void CountNotify(void* data) { g_notified += *static_cast<int*>(data); }

TEST_F(LiquifyRendererTest, FailuresLeaveTheRendererInvalid) {
    // No image, or no warp programs beside the effects: not made.
    EXPECT_EQ(CLiquifyRenderer(CDIBPtr{}, nullptr, nullptr).valid, 0);
    const auto empty = std::filesystem::temp_directory_path() / "tolvex_liquify_no_shaders";
    std::filesystem::create_directories(empty);
    setenv("TOLVEX_D2D_CUSTOM_EFFECTS", empty.c_str(), 1);
    EXPECT_EQ(CLiquifyRenderer(Grid(8, 8), nullptr, nullptr).valid, 0);
    unsetenv("TOLVEX_D2D_CUSTOM_EFFECTS");

    // A read-back that can't be made marks the renderer failed and tells the
    // owner once.
    int one = 1;
    g_notified = 0;
    CLiquifyRenderer r(Grid(64, 64), &CountNotify, &one);
    ASSERT_EQ(r.valid, 1);
    const std::size_t limit = DIBGetAllocationLimit();
    DIBSetAllocationLimit(1024);
    EXPECT_FALSE(r.GetDisplacedImageDIB());
    EXPECT_FALSE(r.GetDisplacedImageDIB());
    DIBSetAllocationLimit(limit);
    EXPECT_EQ(r.valid, 0);
    EXPECT_EQ(g_notified, 1);
    // It stays usable.
    EXPECT_TRUE(r.GetDisplacedImageDIB());
}

}  // namespace
