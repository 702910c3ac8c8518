// The raw decoder's sensor information as the develop pipeline's raw render
// settings.
#include "common/pimage/develop/raw_sensor_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

apl::RawSensorInfo Block() {
    apl::RawSensorInfo b;
    std::memset(&b, 0, sizeof b);
    b.size = sizeof b;
    b.version = 1;
    b.width = 64;
    b.height = 48;
    b.whiteLevel = 16383;
    b.filters = 0x94949494;
    b.rowFactor = 1;
    b.secondaryFactor = 1;
    b.orientationAngle = 90;
    b.colorCount = 3;
    b.asShotMultipliers[0] = 2.1;
    b.asShotMultipliers[1] = 1.0;
    b.asShotMultipliers[2] = 1.4;
    b.asShotMultipliers[3] = 1.0;
    b.baselineExposure = 0.35;
    b.illuminant1 = 17;
    b.illuminant2 = 21;
    for (int i = 0; i < 9; ++i) b.colorMatrix1[i] = b.colorMatrix2[i] = i % 4 == 0 ? 1.0 : 0.0;
    b.warpPlanes = 1;
    b.warpRadial[0][0] = 1.0;
    b.warpRadial[0][1] = -0.02;
    b.warpCenterH = b.warpCenterV = 0.5;
    std::strcpy(b.make, "Tolvex");
    std::strcpy(b.model, "Test Camera");
    std::strcpy(b.lens, "50 mm");
    return b;
}

TEST(RawSensorInfo, FillsTheRawRenderSettings) {
    RawRenderSettings r;
    ASSERT_TRUE(RawRenderSettingsFromSensorInfo(Block(), r));
    EXPECT_EQ(r.WhiteLevel, 16383);
    EXPECT_EQ(r.BlackLevel, 0);
    EXPECT_EQ(r.Filters, 0x94949494u);
    EXPECT_EQ(r.OrientationAngle, 90);
    EXPECT_EQ(r.Make, "Tolvex");
    EXPECT_EQ(r.Model, "Test Camera");
    EXPECT_EQ(r.LensName, "50 mm");
    EXPECT_DOUBLE_EQ(r.AsShotMultipliers[0], 2.1);
    EXPECT_DOUBLE_EQ(r.RawParams.GetExposure(), 0.35);
    EXPECT_EQ(r.RawParams.m_cameraProfile.calibrationIlluminant1, 17u);
    EXPECT_DOUBLE_EQ(r.RawParams.m_cameraProfile.colorMatrix1[4], 1.0);
    EXPECT_EQ(r.RawParams.m_lensWarp.planes, 1u);
    EXPECT_DOUBLE_EQ(r.RawParams.m_lensWarp.radial[0][1], -0.02);
}

// Blocks from a decoder are outside input: what cannot be used is refused,
// numbers that are not finite fall back.
TEST(RawSensorInfo, RefusesBlocksItCannotUse) {
    struct Case {
        const char* what;
        void (*spoil)(apl::RawSensorInfo&);
    } cases[] = {
        {"size", [](apl::RawSensorInfo& b) { b.size = 12; }},
        {"version", [](apl::RawSensorInfo& b) { b.version = 7; }},
        {"white at black", [](apl::RawSensorInfo& b) { b.blackLevel = b.whiteLevel; }},
        {"no pattern", [](apl::RawSensorInfo& b) { b.filters = 0; }},
        {"fourth colour", [](apl::RawSensorInfo& b) { b.filters = 0xB4B4B4B4; }},
    };
    for (const auto& c : cases) {
        apl::RawSensorInfo b = Block();
        c.spoil(b);
        RawRenderSettings r;
        r.WhiteLevel = 77;
        EXPECT_FALSE(RawRenderSettingsFromSensorInfo(b, r)) << c.what;
        EXPECT_EQ(r.WhiteLevel, 77) << c.what;
    }
    apl::RawSensorInfo b = Block();
    b.asShotMultipliers[2] = std::numeric_limits<double>::quiet_NaN();
    b.baselineExposure = std::numeric_limits<double>::infinity();
    b.orientationAngle = 45;
    b.make[sizeof b.make - 1] = 'x';  // no terminator inside the field
    std::memset(b.make, 'M', sizeof b.make);
    RawRenderSettings r;
    ASSERT_TRUE(RawRenderSettingsFromSensorInfo(b, r));
    EXPECT_DOUBLE_EQ(r.AsShotMultipliers[2], 1.0);
    EXPECT_DOUBLE_EQ(r.RawParams.GetExposure(), 0.0);
    EXPECT_EQ(r.OrientationAngle, 0);
    EXPECT_EQ(r.Make.size(), sizeof b.make);
}

}  // namespace
