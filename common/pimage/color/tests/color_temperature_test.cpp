#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "common/pimage/color/color_temperature.h"

namespace {

struct Rgb {
    int r, g, b;
};
Rgb Unpack(std::uint32_t c) { return {static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c >> 16)}; }

}  // namespace

TEST(ColorTemperature, BlackBodyColours) {
    const CColorTemperature ct;
    struct Case {
        double kelvin;
        Rgb about;
    };
    const Case cases[] = {{5000, {252, 249, 255}}, {2000, {255, 166, 80}}, {6500, {208, 224, 255}}, {50000, {123, 172, 255}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kelvin);
        const Rgb got = Unpack(ct.TemperatureToColor(c.kelvin));
        EXPECT_NEAR(got.r, c.about.r, 3);
        EXPECT_NEAR(got.g, c.about.g, 3);
        EXPECT_NEAR(got.b, c.about.b, 3);
    }
    // The matching table's fixed rows.
    EXPECT_DOUBLE_EQ(CColorTemperature::kColorMatch[0][2], 0.0065);
    EXPECT_DOUBLE_EQ(CColorTemperature::kColorMatch[35][0], 0.5121);
    EXPECT_DOUBLE_EQ(CColorTemperature::kColorMatch[35][1], 1.0);
    // Temperatures with no meaning give bytes, not garbage.
    for (double t : {0.0, -300.0, std::numeric_limits<double>::quiet_NaN(), 1e300}) {
        const std::uint32_t c = ct.TemperatureToColor(t);
        EXPECT_EQ(c >> 24, 0u) << t;
    }
}

TEST(ColorTemperature, TintsSystemsAndSearch) {
    std::uint8_t c[3];
    CColorTemperature::TintToColor(-150, c);
    EXPECT_EQ((Rgb{c[2], c[1], c[0]}).r, 180);
    EXPECT_EQ(c[1], 105);
    EXPECT_EQ(c[0], 255);
    CColorTemperature::TintToColor(150, c);
    EXPECT_EQ(c[2], 105);
    EXPECT_EQ(c[1], 255);
    EXPECT_EQ(c[0], 105);
    CColorTemperature::TintToColor(0, c);
    EXPECT_EQ(c[0] + c[1] + c[2], 3 * 255);
    CColorTemperature::TintToColor(-1, c);  // half a step of red is none
    EXPECT_EQ(c[2] + c[1] + c[0], 255 + 254 + 255);
    CColorTemperature::TintToColor(-100000, c);  // kept within the byte range
    EXPECT_EQ(c[1], 0);

    // A grey pixel is near the D50 white point's temperature with a small tint.
    CColorTemperature ct;
    const std::uint8_t grey[3] = {128, 128, 128};
    int kelvin = -1, tint = -1000;
    ct.FindTemperatureAndTintOfPixel(grey, &kelvin, &tint);
    EXPECT_NEAR(kelvin, 5000, 300);
    EXPECT_LE(std::abs(tint), 12);
    // A warm pixel reads lower, a cool one higher.
    const std::uint8_t warm[3] = {80, 166, 255}, cool[3] = {255, 224, 208};
    int warmK = 0, coolK = 0;
    ct.FindTemperatureAndTintOfPixel(warm, &warmK, &tint);
    ct.FindTemperatureAndTintOfPixel(cool, &coolK, &tint);
    EXPECT_LT(warmK, 2600);
    EXPECT_GT(coolK, 6000);

    // Limits are kept bounded; systems copy their row.
    ct.SetLimits(-2147483647, 2147483647, -1000, 1000);
    EXPECT_EQ(ct.GetLowestTemperature(), 500);
    EXPECT_EQ(ct.GetHighestTemperature(), 100000);
    ct.SetColorSystem(0, 3, 2);
    EXPECT_STREQ(ct.GetColorSystem().Name, "NTSC");
    EXPECT_DOUBLE_EQ(ct.GetColorSystem().xWhite, 0.312713);
    EXPECT_DOUBLE_EQ(ct.GetColorSystem().Gamma, 0.00304);
    ct.SetColorSystem(42, 99, 7);
    EXPECT_STREQ(ct.GetColorSystem().Name, "CIE REC 709");
    double v = 0.5;
    ct.SetColorSystem(4, -1, 1);
    ct.GammaCorrect(&v);
    EXPECT_NEAR(v, 1.099 * std::pow(0.5, 0.45) - 0.099, 1e-12);
}

TEST(ColorTemperature, GainsNeutralizeAndTransferCurves) {
    const std::uint8_t colour[3] = {50, 100, 200};  // blue, green, red; luminance 124
    std::uint8_t out[3];
    NeutralizeColor(out, 100, colour);
    EXPECT_EQ(out[0], 124);
    EXPECT_EQ(out[1], 124);
    EXPECT_EQ(out[2], 124);
    NeutralizeColor(out, 0, colour);
    EXPECT_EQ(out[2], 200);
    float r, g, b;
    ColorToChannelGains(colour, 0, &r, &g, &b);
    EXPECT_FLOAT_EQ(r, 1.0f);
    EXPECT_FLOAT_EQ(b, 1.0f);
    ColorToChannelGains(colour, 100, &r, &g, &b);
    EXPECT_FLOAT_EQ(r, 200.0f / 124.0f);
    EXPECT_FLOAT_EQ(b, 50.0f / 124.0f);

    int table[256];
    std::fill(std::begin(table), std::end(table), -7);
    BuildTransferCurveTable(256, 9, table);
    EXPECT_EQ(table[100], -7);
    BuildTransferCurveTable(256, 0, table);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[128], static_cast<int>(256.0 * (1.055 * std::pow(0.5, 1.0 / 2.4) - 0.055)));
    BuildTransferCurveTable(256, 5, table);
    EXPECT_EQ(table[128], static_cast<int>(256.0 * std::pow(0.5, 2.2)));
    std::vector<int> big(65536);
    BuildTransferCurveTable(65536, 1, big.data());
    EXPECT_EQ(big[65535], static_cast<int>(65536.0 * std::pow((65535.0 / 65536.0 + 0.055) / 1.055, 2.4)));
}

TEST(ColorTemperature, WhiteBalanceGains) {
    const CColorTemperature model;
    // Each gain is the temperature colour's channel over its luminance times
    // the tint colour's channel over its luminance.
    auto expected = [&](double kelvin, int tint) {
        const Rgb t = Unpack(model.TemperatureToColor(kelvin));
        std::uint8_t n[3];
        CColorTemperature::TintToColor(tint, n);
        const double yt = ColorTemperatureLuminance(t.r, t.g, t.b), yn = ColorTemperatureLuminance(n[2], n[1], n[0]);
        return std::array<float, 3>{float(t.r / yt * (n[2] / yn)), float(t.g / yt * (n[1] / yn)),
                                    float(t.b / yt * (n[0] / yn))};
    };
    const struct {
        float temperature, tint;
        std::array<float, 3> gains;
    } cases[] = {
        {0, 0, {1, 1, 1}},
        {1, 0, expected(50000, 0)},     // 4990 + 45010
        {-1, 0, expected(1920, 0)},     // 4990 - 3070
        {0.5f, 0, expected(16242, 0)},  // 4990 + 11252.5, whole kelvin
        {0, 0.5f, expected(4990, 50)},
        {-0.25f, -1.0f, expected(4222, -100)},
    };
    for (const auto& c : cases) {
        float g[3];
        ComputeWhiteBalanceGains(c.temperature, c.tint, &g[0], &g[1], &g[2]);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(g[i], c.gains[size_t(i)]) << c.temperature << "/" << c.tint << " " << i;
    }
    float g[3];
    ComputeWhiteBalanceGains(1, 0, &g[0], &g[1], &g[2]);
    EXPECT_LT(g[0], 1.0f);
    EXPECT_GT(g[2], 1.0f);  // a hot light is blue: blue is taken down most
}
