// Tiled 3D lookup-table bitmaps: grid layouts, texel placement of identity
// and data tables, empty tiles, the failure line, and the 3D LUT effect over
// an identity bitmap giving the picture back.
#include "common/pimage/gpu/d2d_single_shader_effects.h"
#include "common/pimage/gpu/lut_bitmaps.h"
#include "common/pimage/gpu/tests/effect_test_util.h"
#include "platform/system/eventlog.h"

namespace pgpu {
namespace {

using namespace gfx;

std::shared_ptr<CDirect2DContextWrapper> MakeWrapper() {
    auto factory = Factory::Create();
    return std::make_shared<CDirect2DContextWrapper>(factory, std::make_shared<DeviceContext>(factory));
}

std::array<float, 4> Texel(const BitmapPtr& b, uint32_t x, uint32_t y) {
    std::array<float, 4> v;
    std::memcpy(v.data(), b->Data() + y * b->Stride() + x * 16, 16);
    return v;
}

TEST(LUTBitmaps, LayoutsAndEmptyTiles) {
    auto wrapper = MakeWrapper();
    const struct {
        uint32_t n, columns, rows;
        uint32_t emptyTiles;
    } cases[] = {{16, 4, 4, 0}, {17, 5, 4, 3}, {33, 6, 6, 3}, {1, 1, 1, 0}, {2, 2, 1, 0}, {5, 3, 2, 1}};
    for (const auto& c : cases) {
        const LUTTileLayout l = GetLUTTileLayout(c.n);
        EXPECT_EQ(l.columns, c.columns) << c.n;
        EXPECT_EQ(l.rows, c.rows) << c.n;
        auto id = CreateIdentityLUTBitmap(wrapper.get(), c.n, l);
        std::vector<float> table(size_t(3) * c.n * c.n * c.n, 0.5f);
        auto data = CreateLUTBitmap(wrapper.get(), table.data(), c.n, l);
        ASSERT_TRUE(id && data) << c.n;
        EXPECT_EQ(id->GetPixelSize().width, c.n * c.columns);
        EXPECT_EQ(id->GetPixelSize().height, c.n * c.rows);
        EXPECT_EQ(id->GetPixelFormat().alphaMode, AlphaMode::Ignore);
        // The empty tiles are the tail of the last tile row.
        for (uint32_t k = c.columns - c.emptyTiles; k < c.columns; ++k) {
            const uint32_t x = k * c.n, y = (c.rows - 1) * c.n;
            EXPECT_EQ(Texel(id, x, y), (std::array<float, 4>{0, 0, 0, 1})) << c.n << " tile " << k;
            EXPECT_EQ(Texel(data, x, y), (std::array<float, 4>{0, 0, 0, 0})) << c.n << " tile " << k;
        }
        EXPECT_EQ(Texel(data, 0, (c.rows - 1) * c.n)[3], 1.0f) << c.n;  // the last row's first tile holds a slice
    }
}

TEST(LUTBitmaps, TexelsOfIdentityAndData) {
    auto wrapper = MakeWrapper();
    // Identity of 16: texel (16 + 3, 32 + 5) is slice 2 x 4 + 1 = 9.
    auto id = CreateIdentityLUTBitmap(wrapper.get(), 16, GetLUTTileLayout(16));
    ASSERT_TRUE(id);
    const float step = 1.0f / 15;
    EXPECT_EQ(Texel(id, 16 + 3, 32 + 5), (std::array<float, 4>{3 * step, 5 * step, 9 * step, 1}));
    // Data of 3 (2 x 2 tiles): entry b + 3 g + 9 r holds (3e, 3e + 1, 3e + 2).
    std::vector<float> table(81);
    for (size_t i = 0; i < table.size(); ++i) table[i] = float(i);
    auto data = CreateLUTBitmap(wrapper.get(), table.data(), 3, GetLUTTileLayout(3));
    ASSERT_TRUE(data);
    // r 2, g 1, b 2: entry 2 + 3 + 18 = 23, in tile 2 (row 1, column 0).
    EXPECT_EQ(Texel(data, 2, 3 + 1), (std::array<float, 4>{69, 70, 71, 1}));
    EXPECT_FALSE(CreateLUTBitmap(wrapper.get(), nullptr, 3, GetLUTTileLayout(3)));
    EXPECT_FALSE(CreateIdentityLUTBitmap(nullptr, 3, GetLUTTileLayout(3)));

    // A bitmap the device cannot make: one debugger line with the failure.
    wrapper->GetDeviceContext()->SetMemoryLimit(1024);
    sys::ScopedDebugCapture capture;
    EXPECT_FALSE(CreateIdentityLUTBitmap(wrapper.get(), 16, GetLUTTileLayout(16)));
    EXPECT_EQ(capture.Text().rfind("HRESULT: -", 0), 0u) << capture.Text();
}

TEST(LUTBitmaps, IdentityTableGivesThePictureBack) {
    auto wrapper = MakeWrapper();
    DeviceContext& dc = *wrapper->GetDeviceContext();
    for (uint32_t n : {16u, 17u}) {
        auto lut = test::CreateRegistered<CD2DEffect3DLUT>(dc);
        ASSERT_TRUE(lut);
        const LUTTileLayout l = GetLUTTileLayout(n);
        ASSERT_EQ(test::SetV2(*lut, 0, float(l.columns), float(l.rows)), S_OK);
        ASSERT_EQ(test::SetF(*lut, 1, float(n)), S_OK);
        lut->SetInput(0, test::ColourSweep());
        lut->SetInput(1, CreateIdentityLUTBitmap(wrapper.get(), n, l));
        const Tile out = test::Draw(dc, lut, 32, 24);
        const auto sweep = test::ColourSweep();
        for (uint32_t y = 0; y < 24; ++y)
            for (uint32_t x = 0; x < 32; ++x) {
                const auto a = test::Straight8(sweep, x, y), b = test::Straight(out, int32_t(x), int32_t(y));
                for (int c = 0; c < 4; ++c) ASSERT_NEAR(b[size_t(c)], a[size_t(c)], 1e-5f) << n << ": " << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace pgpu
