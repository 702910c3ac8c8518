// Faults found while checking the blend engine, the compositing helpers,
// the layer effects' stored values and the layer pixel archive against their
// intended behaviour, and main paths of those helpers that had no case yet.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/layers/blend_image.h"
#include "common/pimage/layers/compositing_utils.h"
#include "common/pimage/layers/layer_archive.h"
#include "common/pimage/layers/layer_effects.h"
#include "common/pimage/layers/tests/layer_test_util.h"
#include "core/constants/layered_file_keys.h"
#include "platform/gfx/fx/device_context.h"

namespace {

using namespace layer_test;

// ---- stamp blending on pixels that are not whole bytes per channel ----

class PlacedStampFormatsTest : public FactoryTest {};

// Palette and 5-5-5 pixels have no per-byte channels: the stamp blend leaves
// them alone instead of writing three bytes over a pixel of one or two.
TEST_F(PlacedStampFormatsTest, PixelsWithoutByteChannelsAreLeftAlone) {
    struct Case {
        const char* what;
        int bpp;
        int mode;
        int opacity;
    } cases[] = {
        {"5-5-5, multiply", 16, 2, 100},
        {"5-5-5, normal at half opacity", 16, 0, 50},
        {"4-bit palette, normal", 4, 0, 100},
        {"1-bit palette, screen", 1, 1, 100},
    };
    CDIBPtr stamp = factory->GetGrayDIB(4, 4);
    for (int r = 0; r < 4; ++r) std::memset(stamp->GetScanLine(r), 200, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDIBPtr dst = factory->GetDIB(4, 4, c.bpp, c.bpp <= 8 ? (1 << c.bpp) : 0);
        CDIBPtr src = factory->GetDIB(4, 4, c.bpp, c.bpp <= 8 ? (1 << c.bpp) : 0);
        ASSERT_TRUE(dst && src);
        FillRandom(dst, 7);
        FillRandom(src, 8);
        std::vector<std::uint8_t> before;
        for (int r = 0; r < 4; ++r) {
            const std::uint8_t* row = dst->GetScanLine(r);
            before.insert(before.end(), row, row + dst->GetStride());
        }
        BlendParams p;
        p.mode = c.mode;
        p.opacity = c.opacity;
        BlendThroughPlacedMask(dst, src, stamp, CDIBPtr(), p);
        std::vector<std::uint8_t> after;
        for (int r = 0; r < 4; ++r) {
            const std::uint8_t* row = dst->GetScanLine(r);
            after.insert(after.end(), row, row + dst->GetStride());
        }
        EXPECT_EQ(after, before);
    }
}

// The formats the stamp does handle still blend (grey, BGR, BGRA).
TEST_F(PlacedStampFormatsTest, ByteChannelFormatsStillBlend) {
    CDIBPtr stamp = factory->GetGrayDIB(2, 2);
    for (int r = 0; r < 2; ++r) std::memset(stamp->GetScanLine(r), 255, 2);
    for (int bpp : {8, 24, 32}) {
        SCOPED_TRACE(bpp);
        CDIBPtr dst = Solid(2, 2, bpp, 10), src = Solid(2, 2, bpp, 230);
        BlendThroughPlacedMask(dst, src, stamp, CDIBPtr(), BlendParams{});
        EXPECT_EQ(At(dst, 1, 1), 230);
    }
}

// Stamps placed far outside dst (offsets at the ends of the int range)
// change nothing and do not overflow the placement arithmetic.
TEST_F(PlacedStampFormatsTest, StampsFarOutsideChangeNothing) {
    CDIBPtr stamp = factory->GetGrayDIB(3, 3);
    for (int r = 0; r < 3; ++r) std::memset(stamp->GetScanLine(r), 255, 3);
    const int big = std::numeric_limits<int>::max(), small = std::numeric_limits<int>::min();
    const int offsets[][2] = {{small, small}, {big, 0}, {0, big}, {small, 0}, {-3, -3}, {4, 4}};
    for (const auto& o : offsets) {
        SCOPED_TRACE(testing::Message() << o[0] << "," << o[1]);
        CDIBPtr dst = Solid(4, 4, 24, 10), src = Solid(4, 4, 24, 230);
        BlendParams p;
        p.x = o[0];
        p.y = o[1];
        BlendThroughPlacedMask(dst, src, stamp, CDIBPtr(), p);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(At(dst, x, y), 10);
    }
}

// ---- placement at the ends of the int range ----

class BlendPlacementTest : public FactoryTest {};

// Offsets near the int limits (a layer position read from a file) leave the
// destination alone instead of wrapping into it; a clip with extreme edges
// clips like any other.
TEST_F(BlendPlacementTest, ExtremeOffsetsAndClipsStayOutside) {
    const int big = std::numeric_limits<int>::max(), small = std::numeric_limits<int>::min();
    const int offsets[][2] = {{big, 0}, {0, big}, {small, 0}, {0, small}, {big - 1, small + 1}};
    for (int bpp : {8, 24, 32, 64}) {
        for (const auto& o : offsets) {
            SCOPED_TRACE(testing::Message() << bpp << " bpp at " << o[0] << "," << o[1]);
            CDIBPtr dst = Solid(4, 4, bpp, 10), src = Solid(4, 4, bpp, 230);
            BlendParams p;
            p.x = o[0];
            p.y = o[1];
            EXPECT_EQ(BlendImagesCore(dst, CDIBPtr(), src, CDIBPtr(), p), 1);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) ASSERT_EQ(At(dst, x, y), 10);
        }
    }
    const RECT clips[] = {{small, small, big, big}, {0, small, 4, 1}};
    const int rowsChanged[] = {4, 1};
    for (std::size_t i = 0; i < std::size(clips); ++i) {
        CDIBPtr dst = Solid(4, 4, 24, 10), src = Solid(4, 4, 24, 230);
        BlendParams p;
        p.clip = &clips[i];
        p.opacity = 50;
        ASSERT_EQ(BlendImagesCore(dst, CDIBPtr(), src, CDIBPtr(), p), 1);
        int changed = 0;
        for (int y = 0; y < 4; ++y) changed += At(dst, 0, y) != 10;
        EXPECT_EQ(changed, rowsChanged[i]) << "clip " << i;
    }
}

// ---- blending through a selection mask: the formats beside 24 bits ----

class ThroughMaskFormatsTest : public FactoryTest {
protected:
    CDIBPtr Grey16(int w, int h, std::uint16_t v) {
        CDIBPtr d = factory->GetDIB(w, h, 16, 0, nullptr, nullptr, true);
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x) reinterpret_cast<std::uint16_t*>(d->GetScanLine(r))[x] = v;
        return d;
    }
    static std::uint16_t Word(const CDIBPtr& d, int x, int y, int c = 0, int perPixel = 1) {
        return reinterpret_cast<const std::uint16_t*>(d->GetScanLine(d->GetHeight() - 1 - y))[x * perPixel + c];
    }
    CDIBPtr Mask(int w, int h, std::uint8_t v) { return Solid(w, h, 8, v); }
};

TEST_F(ThroughMaskFormatsTest, GreyAndDeepFormats) {
    const RECT clip{0, 0, 2, 2};
    BlendParams p;
    p.clip = &clip;

    // 8-bit grey: weight is the mask value, opacity not applied.
    CDIBPtr out8 = Solid(2, 2, 8, 0);
    p.opacity = 10;
    ASSERT_TRUE(BlendThroughMask(out8, Solid(2, 2, 8, 100), Solid(2, 2, 8, 200), Mask(2, 2, 128), p));
    EXPECT_EQ(At(out8, 1, 1), 150);

    // 16-bit grey: mask x 256, Normal over the spread channels.
    CDIBPtr out16 = Grey16(2, 2, 0);
    p.opacity = 100;
    ASSERT_TRUE(BlendThroughMask(out16, Grey16(2, 2, 10000), Grey16(2, 2, 50000), Mask(2, 2, 255), p));
    EXPECT_EQ(Word(out16, 0, 0), 10000 + ((65280LL * 40000) >> 16));

    // 32 bits, Normal at full opacity, treatment 0: colours from the layer.
    CDIBPtr out32 = Solid(2, 2, 32, 0);
    ASSERT_TRUE(BlendThroughMask(out32, Solid(2, 2, 32, 40), Solid(2, 2, 32, 220), Mask(2, 2, 255), p));
    EXPECT_EQ(At(out32, 1, 0, 0), 220);
    EXPECT_EQ(At(out32, 1, 0, 2), 220);

    // 24-bit out and layer over a 64-bit base: the base's high bytes.
    CDIBPtr base64 = factory->GetDIB(2, 2, 64);
    for (int r = 0; r < 2; ++r) {
        auto* w = reinterpret_cast<std::uint16_t*>(base64->GetScanLine(r));
        for (int x = 0; x < 2; ++x) {
            w[x * 4 + 0] = 0x1000;  // red
            w[x * 4 + 1] = 0x2000;
            w[x * 4 + 2] = 0x3000;  // blue
            w[x * 4 + 3] = 0xFFFF;
        }
    }
    CDIBPtr out24 = Solid(2, 2, 24, 0);
    ASSERT_TRUE(BlendThroughMask(out24, base64, Solid(2, 2, 24, 0), Mask(2, 2, 0), p));
    EXPECT_EQ(At(out24, 0, 0, 0), 0x30) << "blue first";
    EXPECT_EQ(At(out24, 0, 0, 2), 0x10);
}

TEST_F(ThroughMaskFormatsTest, ColourOn64BitsIsRedGreenBlue) {
    const RECT clip{0, 0, 1, 1};
    BlendParams p;
    p.clip = &clip;
    CDIBPtr out = Solid(1, 1, 64, 0);
    ASSERT_TRUE(BlendColorThroughMask(out, Solid(1, 1, 64, 0), 0x0000FFu, Mask(1, 1, 255), p));  // pure red
    EXPECT_EQ(Word(out, 0, 0, 0, 4), (65280LL * 65280) >> 16) << "red channel first";
    EXPECT_EQ(Word(out, 0, 0, 2, 4), 0) << "blue stays";
}

// A clip counted from the top touches the top rows of the bottom-up bitmap.
TEST_F(ThroughMaskFormatsTest, ClipRowsAreCountedFromTheTop) {
    const RECT clip{0, 0, 3, 1};  // the top row only
    BlendParams p;
    p.clip = &clip;
    CDIBPtr out = Solid(3, 3, 24, 0);
    ASSERT_TRUE(BlendColorThroughMask(out, Solid(3, 3, 24, 0), 0xFFFFFFu, Mask(3, 3, 255), p));
    EXPECT_EQ(At(out, 1, 0), 255);
    EXPECT_EQ(At(out, 1, 1), 0);
    EXPECT_EQ(At(out, 1, 2), 0);
}

// ---- layer effect values from files ----

// Style values come from layered files; out-of-range numbers must land in
// the field's range rather than overflow the conversion.
TEST(LayerEffectValuesAudit, OutOfRangeStyleValuesStayInRange) {
    std::vector<double> values = LayerEffectsToStyleValues(CLayerEffectStack());
    std::size_t distance = 0, colour = 0, blendMode = 0;
    for (std::size_t i = 0; i < std::size(lfkeys::kLayerStyleKeys); ++i) {
        const std::string_view name = lfkeys::kLayerStyleKeys[i].name;
        if (name == "FX_SHADOW_DISTANCE") distance = i;
        if (name == "FX_SHADOW_COLOUR") colour = i;
        if (name == "FX_INNER_SHADOW_BLEND_MODE") blendMode = i;
    }
    ASSERT_NE(distance, 0u);
    ASSERT_NE(colour, 0u);
    ASSERT_NE(blendMode, 0u);
    values[distance] = -1e300;
    values[colour] = -1;          // reads back as the 32-bit pattern
    values[blendMode] = 4294967295.0;
    const CLayerEffectStack stack = LayerEffectsFromStyleValues(values);
    const auto& drop = dynamic_cast<const CLayerEffectDropShadow&>(*stack.GetEffect(LAYER_EFFECT_DROP_SHADOW));
    EXPECT_EQ(drop.Distance, -std::numeric_limits<float>::max());
    EXPECT_EQ(drop.ShadowColor, 0xFFFFFFFFu);
    const auto& inner = dynamic_cast<const CLayerEffectInnerShadow&>(*stack.GetEffect(LAYER_EFFECT_INNER_SHADOW));
    EXPECT_EQ(inner.BlendMode, -1);
}

TEST(LayerEffectValuesAudit, ShadowOffsetOfExtremeDistances) {
    struct Case {
        float distance, angle, scale;
        long x, y;
    } cases[] = {
        {35, 45, 1, 25, 25},
        {3e38f, 0, 1, 2 * kDIBMaxDimension, 0},  // kept to twice the largest bitmap side
        {-3e38f, 0, 1, -2 * kDIBMaxDimension + 1, 0},  // turned by 0 degrees, plus 0.5
        {std::numeric_limits<float>::infinity(), 0, 1, 2 * kDIBMaxDimension, 0},
        {std::nanf(""), 45, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        const sys::POINT p = LayerEffectShadowOffset(c.distance, c.angle, c.scale);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
}

// Effects whose lengths come from a hostile file still draw into the target
// (the shifted shadow simply leaves it) without building huge intermediates.
TEST(LayerEffectValuesAudit, ExtremeLengthsRenderWithinTheTarget) {
    constexpr std::uint32_t W = 16, H = 16;
    gfx::FactoryPtr factory = gfx::Factory::Create();
    auto dc = std::make_shared<gfx::DeviceContext>(factory);
    auto context = std::make_shared<pgpu::CDirect2DContextWrapper>(factory, dc);
    auto source = gfx::Bitmap::Create({W, H}, {gfx::DxgiFormat::R32G32B32A32_Float, gfx::AlphaMode::Premultiplied});
    for (std::uint32_t y = 4; y < 12; ++y)
        for (std::uint32_t x = 4; x < 12; ++x) {
            const float red[4] = {1, 0, 0, 1};
            std::memcpy(source->Data() + y * source->Stride() + x * 16, red, 16);
        }
    for (float length : {3e38f, -3e38f, 1e9f}) {
        SCOPED_TRACE(length);
        CLayerEffectStack stack;
        for (int kind = 0; kind < LAYER_EFFECT_COUNT; ++kind) stack.GetEffect(kind)->IsActive = true;
        auto& drop = dynamic_cast<CLayerEffectDropShadow&>(*stack.GetEffect(LAYER_EFFECT_DROP_SHADOW));
        drop.Distance = length;
        drop.BlurRadius = length;
        auto& glow = dynamic_cast<CLayerEffectInnerGlow&>(*stack.GetEffect(LAYER_EFFECT_INNER_GLOW));
        glow.Thickness = length;
        auto& inner = dynamic_cast<CLayerEffectInnerShadow&>(*stack.GetEffect(LAYER_EFFECT_INNER_SHADOW));
        inner.Distance = length;
        dynamic_cast<CLayerEffectOutline&>(*stack.GetEffect(LAYER_EFFECT_OUTLINE)).Thickness = length;
        dynamic_cast<CLayerEffectBlur&>(*stack.GetEffect(LAYER_EFFECT_BLUR)).Strength = length;
        auto target = gfx::Bitmap::Create({W, H}, {gfx::DxgiFormat::R32G32B32A32_Float, gfx::AlphaMode::Premultiplied},
                                          gfx::BITMAP_OPTIONS_TARGET);
        dc->SetTarget(target);
        dc->BeginDraw();
        dc->Clear();
        gfx::EffectPtr result = stack.Apply(context, source, 1, {W, H}, 1);
        if (result) dc->DrawImage(result);
        EXPECT_EQ(dc->EndDraw(), 0);
    }
}

// ---- the archive's cached versions ----

class ArchiveVersionsTest : public ScratchFolderTest {};

TEST_F(ArchiveVersionsTest, DisplayAndScaledVersionsFollowTheArchivedImage) {
    CDIBPtr wide = FillRandom(factory->GetDIB(8, 6, 64), 3);
    CDIBPtr mask = Solid(8, 6, 8, 255);
    CEMLayerArchive archive(dir, wide, mask, kIdentityMatrix, 0, 1);

    EXPECT_EQ(archive.GetImage(0), wide);
    CDIBPtr display = archive.GetImage(1);
    ASSERT_TRUE(display);
    EXPECT_EQ(display->GetBitCount(), 32) << "level 1 is the 8-bit display copy";
    EXPECT_EQ(archive.GetImage(1), display) << "made once";

    CDIBPtr half = archive.GetScaledImage(4, 3, 0);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->GetWidth(), 4);
    EXPECT_EQ(half->GetHeight(), 3);
    EXPECT_EQ(archive.GetScaledImage(4, 3, 0), half) << "kept for the next request";
    EXPECT_FALSE(archive.GetScaledImage(0, 3, 0));
    CDIBPtr region = archive.GetScaledImageRegion(4, 3, RECT{1, 1, 3, 2}, 0);
    ASSERT_TRUE(region);
    EXPECT_EQ(region->GetWidth(), 2);
    EXPECT_EQ(region->GetHeight(), 1);
    CDIBPtr maskRegion = archive.GetScaledMaskRegion(8, 6, RECT{0, 0, 2, 2});
    ASSERT_TRUE(maskRegion);
    EXPECT_EQ(At(maskRegion, 1, 1), 255);
    EXPECT_EQ(archive.GetScaledMask(8, 6), mask);

    // A new image drops the scaled copies of the old one.
    CDIBPtr other = Solid(8, 6, 64, 0);
    archive.SetImage(other);
    CDIBPtr otherHalf = archive.GetScaledImage(4, 3, 0);
    ASSERT_TRUE(otherHalf);
    EXPECT_NE(otherHalf, half);
    EXPECT_EQ(At(otherHalf, 1, 1), 0);

    // Written, released and read back: the versions come from the file.
    ASSERT_EQ(archive.Write(true), 1);
    EXPECT_FALSE(archive.GetImage(0));
    EXPECT_FALSE(archive.GetScaledImage(4, 3, 0));
    EXPECT_FALSE(archive.GetScaledMask(8, 6));
    ASSERT_EQ(archive.Read(), 1);
    CDIBPtr reread = archive.GetScaledImage(8, 6, 0);
    EXPECT_TRUE(SamePixels(reread, other));
    EXPECT_TRUE(SamePixels(archive.GetMask(), mask));
}

}  // namespace
