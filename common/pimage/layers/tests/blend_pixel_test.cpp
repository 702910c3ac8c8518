#include "common/pimage/layers/blend_pixel.h"

#include <gtest/gtest.h>

#include <array>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/par/crt_rand.h"

namespace {

struct GreyCase {
    int mode;
    int d1s1;  // d = 200, s = 100
    int d2s2;  // d = 50, s = 220
};

// Expected 8-bit results at full weight, worked by hand from the formulas.
constexpr GreyCase kGrey8[] = {
    {0, 100, 220},  {1, 222, 227},  {2, 78, 42},    {3, 255, 135},  {4, 167, 22},
    {5, 189, 84},   {6, 100, 170},  {7, 100, 50},   {8, 200, 220},  {9, 156, 199},
    {10, 186, 63},  {11, 200, 50},  {12, 200, 50},  {13, 200, 50},  {14, 100, 220},
    {15, 100, 220}, {16, 144, 186}, {17, 230, 166}, {18, 200, 185}, {19, 145, 234},
    {20, 255, 255}, {21, 100, 0},   {22, 255, 57},  {23, 100, 50},  {24, 200, 220},
    {25, 100, 220}, {26, 255, 255}, {27, 100, 220}, {28, 100, 220}, {99, 100, 220},
};

TEST(BlendPixel, EveryModeOnGrey8PixelPairs) {
    for (const auto& c : kGrey8) {
        std::uint8_t d = 200;
        BlendModeGray8(&d, 100, 255, c.mode, nullptr);
        EXPECT_EQ(d, c.d1s1) << "mode " << c.mode;
        d = 50;
        BlendModeGray8(&d, 220, 255, c.mode, nullptr);
        EXPECT_EQ(d, c.d2s2) << "mode " << c.mode;
    }
}

// A colour pixel whose three channels are equal behaves like a grey value in
// every per-channel mode (L is the same mean); alpha follows the formula
// under treatment 2.
TEST(BlendPixel, PerChannelModesOnColour8MatchGrey) {
    for (const auto& c : kGrey8) {
        if ((c.mode >= 11 && c.mode <= 15) || c.mode >= 23) continue;
        std::uint8_t d[4] = {200, 200, 200, 200};
        const std::uint8_t s[4] = {100, 100, 100, 100};
        BlendModeColor8(d, s, 255, c.mode, 4, nullptr);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(d[i], c.d1s1) << "mode " << c.mode << " channel " << i;
        std::uint8_t d3[4] = {50, 50, 50, 77};
        const std::uint8_t s3[4] = {220, 220, 220, 9};
        BlendModeColor8(d3, s3, 255, c.mode, 3, nullptr);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(d3[i], c.d2s2) << "mode " << c.mode;
        EXPECT_EQ(d3[3], 77) << "three-channel blend must not touch alpha";
    }
    // Mode 25 exists for colour pixels (not 8-bit grey).
    std::uint8_t d[3] = {200, 200, 200};
    const std::uint8_t s[3] = {100, 100, 100};
    BlendModeColor8(d, s, 255, 25, 3, nullptr);
    EXPECT_EQ(d[0], 45);
}

TEST(BlendPixel, OverlayAndScreenOverlayExamples) {
    std::uint8_t d = 200;
    BlendModeGray8(&d, 200, 255, kBlendOverlay, nullptr);
    EXPECT_EQ(d, 233);
    // Mix level: full level gives Screen, zero gives Overlay.
    for (auto [level, expected] : {std::pair{255, 244}, {0, 233}, {128, 233 + ((128 * 11) >> 8)}}) {
        std::uint8_t px[3] = {200, 200, 200};
        const std::uint8_t s[3] = {200, 200, 200};
        BlendModeColor8(px, s, 255, kBlendScreenOverlay, 3, &level);
        EXPECT_EQ(px[0], expected) << "level " << level;
    }
}

TEST(BlendPixel, SixteenBitFormulas) {
    struct Case {
        int mode, d, s, expected;
    };
    const Case cases[] = {
        {kBlendMultiply, 65535, 32768, 32767},
        {kBlendScreen, 32768, 32768, 49152},
        {kBlendDivide, 0, 5000, 65535},
        {kBlendDivide, 1000, 2000, 29175},
        {kBlendDivide, 3000, 2000, 65535},
        {kBlendDifference, 1000, 3000, 2000},
        {kBlendHardMix, 40000, 25535, 65535},
        {kBlendHardMix, 40000, 25534, 0},
        {kBlendLinearLight, 65535, 32768, 65535},  // reaches M + 1: kept at M
        {kBlendExclusion, 65535, 1, 65535},
        {kBlendLinearBurn, 40000, 30000, 4465},
        {kBlendLinearDodge, 40000, 30000, 30000},  // no rule on 16-bit grey: Normal
        {kBlendSubtract, 1000, 3000, 0},
        {kBlendVividLight, 0, 1234, 0},
        {kBlendVividLight, 65535, 1234, 65535},
    };
    for (const auto& c : cases) {
        std::uint16_t d = static_cast<std::uint16_t>(c.d);
        BlendModeGray16(&d, static_cast<std::uint16_t>(c.s), 65535, c.mode);
        EXPECT_EQ(d, c.expected) << "mode " << c.mode << " d " << c.d << " s " << c.s;
    }
    // 16-bit colour, RGBA order: mode 26 exists here.
    std::uint16_t px[4] = {40000, 10, 0, 65535};
    const std::uint16_t s[4] = {30000, 20, 0, 0};
    BlendModeColor16(px, s, 65535, kBlendLinearDodge, 3);
    EXPECT_EQ(px[0], 65535);
    EXPECT_EQ(px[1], 30);
    EXPECT_EQ(px[3], 65535);
}

TEST(BlendPixel, WeightZeroKeepsAndPartialWeightMovesTowardResult) {
    for (int mode = 0; mode <= 28; ++mode) {
        std::uint8_t d[3] = {10, 120, 240};
        const std::uint8_t s[3] = {200, 50, 90};
        BlendModeColor8(d, s, 0, mode, 3, nullptr);
        EXPECT_EQ(d[0], 10) << mode;
        EXPECT_EQ(d[1], 120) << mode;
        EXPECT_EQ(d[2], 240) << mode;
        std::uint16_t g = 1234;
        BlendModeGray16(&g, 60000, 0, mode);
        EXPECT_EQ(g, 1234) << mode;
    }
    std::uint8_t d = 200;
    BlendModeGray8(&d, 100, 128, kBlendMultiply, nullptr);
    EXPECT_EQ(d, 200 + ((128 * (78 - 200)) >> 8));
}

TEST(BlendPixel, WholePixelModesNeverMixChannels) {
    // d: R 30, G 200, B 10 (luma 127); s: grey 100 (luma 100).
    const std::uint8_t dark[3] = {100, 100, 100};
    std::uint8_t d[3] = {10, 200, 30};
    BlendModeColor8(d, dark, 255, kBlendDarkerColor, 3, nullptr);
    EXPECT_EQ((std::vector<int>{d[0], d[1], d[2]}), (std::vector<int>{100, 100, 100}));
    std::uint8_t d2[3] = {10, 200, 30};
    BlendModeColor8(d2, dark, 255, kBlendLighterColor, 3, nullptr);
    EXPECT_EQ((std::vector<int>{d2[0], d2[1], d2[2]}), (std::vector<int>{10, 200, 30}));
}

TEST(BlendPixel, HslModesAndLuminosity) {
    // Hue of pure blue onto pure red gives pure blue (BGR order).
    std::uint8_t red[3] = {0, 0, 255};
    const std::uint8_t blue[3] = {255, 0, 0};
    BlendModeColor8(red, blue, 255, kBlendHue, 3, nullptr);
    EXPECT_EQ((std::vector<int>{red[0], red[1], red[2]}), (std::vector<int>{255, 0, 0}));
    // Saturation of a grey source removes the colour, keeping lightness.
    std::uint8_t red2[3] = {0, 0, 255};
    const std::uint8_t grey[3] = {90, 90, 90};
    BlendModeColor8(red2, grey, 255, kBlendSaturation, 3, nullptr);
    EXPECT_EQ(red2[0], red2[1]);
    EXPECT_EQ(red2[1], red2[2]);
    EXPECT_EQ(red2[0], 128);
    // Luminosity adds the luma difference to every channel.
    std::uint8_t black[3] = {0, 0, 0};
    const std::uint8_t src[3] = {0, 0, 10};
    BlendModeColor8(black, src, 255, kBlendLuminosity, 3, nullptr);
    EXPECT_EQ((std::vector<int>{black[0], black[1], black[2]}), (std::vector<int>{3, 3, 3}));
    // HSL round trip on 16 bits.
    float h, s, l;
    int r, g, b;
    RgbToHsl16(60000, 20000, 1000, &h, &s, &l);
    HslToRgb16(h, s, l, &r, &g, &b);
    EXPECT_NEAR(r, 60000, 2);
    EXPECT_NEAR(g, 20000, 2);
    EXPECT_NEAR(b, 1000, 2);
}

TEST(BlendPixel, DissolveFollowsTheThreadGenerator) {
    crt::srand(1);
    std::uint8_t a[200];
    for (auto& v : a) {
        v = 0;
        BlendModeGray8(&v, 255, 128, kBlendDissolve, nullptr);
    }
    crt::srand(1);
    int taken = 0;
    for (int i = 0; i < 200; ++i) {
        std::uint8_t v = 0;
        BlendModeGray8(&v, 255, 128, kBlendDissolve, nullptr);
        EXPECT_EQ(v, a[i]);
        EXPECT_TRUE(v == 0 || v == 255);
        taken += v == 255;
    }
    EXPECT_GT(taken, 60);
    EXPECT_LT(taken, 140);
    std::uint8_t v = 7;
    BlendModeGray8(&v, 255, 0, kBlendDissolve, nullptr);
    EXPECT_EQ(v, 7);
}

TEST(BlendPixel, NormalAlphaTreatments) {
    // Over with both alphas 0 gives transparent black.
    std::uint8_t d[4] = {10, 20, 30, 0};
    const std::uint8_t s0[4] = {200, 100, 50, 0};
    BlendNormal8(d, s0, 255, 4, 1);
    EXPECT_EQ((std::vector<int>{d[0], d[1], d[2], d[3]}), (std::vector<int>{0, 0, 0, 0}));
    // Half-transparent source over a transparent destination keeps its colour.
    std::uint8_t t[4] = {0, 0, 0, 0};
    const std::uint8_t half[4] = {200, 100, 50, 128};
    BlendNormal8(t, half, 255, 4, 1);
    EXPECT_NEAR(t[3], 128, 1);
    EXPECT_NEAR(t[0], 200, 2);
    EXPECT_NEAR(t[1], 100, 2);
    EXPECT_NEAR(t[2], 50, 2);
    // Opaque over opaque at full weight is the source.
    std::uint8_t o[4] = {1, 2, 3, 255};
    const std::uint8_t os[4] = {250, 251, 252, 255};
    BlendNormal8(o, os, 255, 4, 1);
    EXPECT_EQ((std::vector<int>{o[0], o[1], o[2], o[3]}), (std::vector<int>{250, 251, 252, 255}));

    struct Case {
        int alphaMode, weight;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {0, 255, {200, 100, 50, 9}},   {2, 255, {200, 100, 50, 128}}, {3, 255, {10, 20, 30, 128}},
        {0, 128, {10 + ((128 * 190) >> 8), 20 + ((128 * 80) >> 8), 30 + ((128 * 20) >> 8), 9}},
        {3, 128, {10, 20, 30, 9 + ((128 * 119) >> 8)}},
    };
    for (const auto& c : cases) {
        std::uint8_t px[4] = {10, 20, 30, 9};
        BlendNormal8(px, half, c.weight, 4, c.alphaMode);
        EXPECT_EQ((std::vector<int>{px[0], px[1], px[2], px[3]}), c.expected) << c.alphaMode << "/" << c.weight;
    }
}

TEST(BlendPixel, ModeDispatchOnAlpha) {
    const std::uint8_t s[4] = {100, 100, 100, 100};
    std::uint8_t keep[4] = {200, 200, 200, 200};
    BlendMode8(keep, s, 255, kBlendMultiply, 4, 0, nullptr);
    EXPECT_EQ((std::vector<int>{keep[0], keep[3]}), (std::vector<int>{78, 200}));
    std::uint8_t all[4] = {200, 200, 200, 200};
    BlendMode8(all, s, 255, kBlendMultiply, 4, 2, nullptr);
    EXPECT_EQ((std::vector<int>{all[0], all[3]}), (std::vector<int>{78, 78}));
    // Treatment 1 with both pixels opaque is the mode's result, alpha opaque.
    const std::uint8_t so[4] = {100, 100, 100, 255};
    std::uint8_t over[4] = {200, 200, 200, 255};
    BlendMode8(over, so, 255, kBlendMultiply, 4, 1, nullptr);
    EXPECT_EQ((std::vector<int>{over[0], over[1], over[2], over[3]}), (std::vector<int>{78, 78, 78, 255}));
    // A fully transparent source leaves an opaque destination alone.
    const std::uint8_t clear[4] = {100, 100, 100, 0};
    std::uint8_t kept[4] = {200, 150, 100, 255};
    BlendMode8(kept, clear, 255, kBlendScreen, 4, 1, nullptr);
    EXPECT_EQ((std::vector<int>{kept[0], kept[1], kept[2], kept[3]}), (std::vector<int>{200, 150, 100, 255}));
    std::uint16_t k16[4] = {50000, 40000, 30000, 65535};
    const std::uint16_t c16[4] = {1, 2, 3, 0};
    BlendMode16(k16, c16, 65535, kBlendScreen, 4, 1);
    EXPECT_EQ((std::vector<int>{k16[0], k16[1], k16[2], k16[3]}), (std::vector<int>{50000, 40000, 30000, 65535}));
}

// Treatment 1 with translucent pixels: the mode's result shows by the
// source's alpha once; colours stay straight over a translucent destination.
TEST(BlendPixel, ModeOverTranslucentPixels) {
    struct Case {
        const char* what;
        int mode;
        std::array<int, 4> dst, src, expected;
    } cases[] = {
        // Multiplying by black at half alpha is black at half alpha:
        // 200 x (1 - 128/255) = 99.6.
        {"multiply black", kBlendMultiply, {200, 200, 200, 255}, {0, 0, 0, 128}, {99, 99, 99, 255}},
        {"screen onto black", kBlendScreen, {0, 0, 0, 255}, {200, 200, 200, 128}, {100, 100, 100, 255}},
        // min per channel, then mixed 128/255 : 127/255 with the destination.
        {"darken", kBlendDarken, {100, 150, 200, 255}, {50, 100, 120, 128}, {74, 124, 159, 255}},
        // Over nothing the source keeps its own colour and alpha.
        {"screen over transparent", kBlendScreen, {0, 0, 0, 0}, {200, 100, 50, 128}, {200, 100, 50, 128}},
        // Both half covered: (200 E + 100 E + 78 D m) / (E + E + D m) with
        // E = 0.249996, D m = 0.251965, rounded; alpha 128 + 63.
        {"multiply over translucent", kBlendMultiply, {100, 100, 100, 128}, {200, 200, 200, 128}, {126, 126, 126, 191}},
        {"both transparent", kBlendMultiply, {10, 20, 30, 0}, {40, 50, 60, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::uint8_t d[4], s[4];
        for (int i = 0; i < 4; ++i) d[i] = static_cast<std::uint8_t>(c.dst[i]), s[i] = static_cast<std::uint8_t>(c.src[i]);
        BlendMode8(d, s, 255, c.mode, 4, 1, nullptr);
        EXPECT_EQ((std::array<int, 4>{d[0], d[1], d[2], d[3]}), c.expected) << c.what;
    }
    // 16 bits: black multiplied at half alpha over 50000.
    std::uint16_t d16[4] = {50000, 50000, 50000, 65535};
    const std::uint16_t s16[4] = {0, 0, 0, 32768};
    BlendMode16(d16, s16, 65535, kBlendMultiply, 4, 1);
    EXPECT_EQ((std::array<int, 4>{d16[0], d16[1], d16[2], d16[3]}), (std::array<int, 4>{24999, 24999, 24999, 65535}));
}

}  // namespace
