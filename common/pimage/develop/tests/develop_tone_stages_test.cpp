// The develop processor with the library's tone stages: a raw mosaic goes
// through demosaic, the camera colour, the tone and colour pass and the
// output conversion; the records of the stages come from the settings.
#include "common/pimage/develop/develop_tone_stages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/develop/develop_params.h"
#include "platform/system/eventlog.h"

namespace {

constexpr std::uint32_t kRGGB = 0x94949494;
constexpr int kW = 48, kH = 40;

// XYZ to linear sRGB: a camera whose channels are linear sRGB.
constexpr std::array<double, 9> kXYZToSRGB = {3.2406, -1.5372, -0.4986, -0.9689, 1.8758,
                                              0.0415, 0.0557,  -0.2040, 1.0570};

class DevelopToneStagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateDIBFactory();
        InstallDevelopToneStages();
    }
    void TearDown() override { SetDevelopToneStagesFactory(nullptr); }

    // A Bayer mosaic of a flat colour (per-channel sensor levels), each
    // sample in the channel of its pattern colour.
    static CDIBPtr Mosaic(std::array<int, 3> level, std::uint32_t filters = kRGGB, int w = kW, int h = kH) {
        CDIBPtr img = GetDIBFactory()->GetDIB(w, h, 64);
        for (int row = 0; row < h; ++row) {
            auto* px = reinterpret_cast<std::uint16_t*>(img->GetScanLine(row));
            for (int col = 0; col < w; ++col) {
                const int c = static_cast<int>((filters >> ((((row & 7) << 1) | (col & 1)) << 1)) & 3);
                std::memset(px + 4 * col, 0, 8);
                px[4 * col + c] = static_cast<std::uint16_t>(level[static_cast<std::size_t>(c)]);
            }
        }
        return img;
    }
    static CDevelopRenderSettings RawRender(std::uint32_t filters = kRGGB) {
        CDevelopRenderSettings r;
        r.Mode = kDevelopRenderFull;
        r.FinalRender = 1;
        r.IsRaw = 1;
        r.DemosaicRequired = 1;
        r.RawInfo.Filters = filters;
        r.RawInfo.WhiteLevel = 4095;
        r.RawInfo.AsShotMultipliers = {1, 1, 1, 1};
        CameraColorProfile& cam = r.RawInfo.RawParams.m_cameraProfile;
        cam.colorMatrix1 = kXYZToSRGB;
        cam.colorMatrix2 = kXYZToSRGB;
        return r;
    }
    // Mean red, green and blue of the middle of a developed picture.
    static std::array<double, 3> Centre(const CDIBPtr& out) {
        std::array<double, 3> sum{};
        int n = 0;
        const int w = out->GetWidth(), h = out->GetHeight();
        for (int row = h / 4; row < 3 * h / 4; ++row) {
            const auto* px = reinterpret_cast<const std::uint16_t*>(out->GetScanLine(row));
            for (int col = w / 4; col < 3 * w / 4; ++col, ++n)
                for (int k = 0; k < 3; ++k) sum[static_cast<std::size_t>(k)] += px[4 * col + k];
        }
        for (double& v : sum) v /= n;
        return sum;
    }
    static CDIBPtr Develop(std::array<int, 3> level, const CDevelopParams& s, sys::ScopedDebugCapture* log = nullptr,
                           std::uint32_t filters = kRGGB, int w = kW, int h = kH) {
        CDevelopProcessor p;
        p.SetRenderSettings(RawRender(filters));
        CDevelopParams copy(s);
        CDIBPtr out = p.Apply(Mosaic(level, filters, w, h), copy);
        if (log) {
            EXPECT_FALSE(log->Contains("skipped")) << log->Text();
        }
        return out;
    }
};

// Equal sensor levels on a camera of linear sRGB channels develop to greys,
// brighter for brighter levels, and every stage ran.
TEST_F(DevelopToneStagesTest, NeutralMosaicDevelopsToGreysThroughEveryStage) {
    double previous = -1;
    for (int level : {200, 800, 2000}) {
        sys::ScopedDebugCapture log;
        CDevelopParams s(0);
        const CDIBPtr out = Develop({level, level, level}, s, &log);
        ASSERT_FALSE(out.IsEmpty()) << level;
        ASSERT_EQ(out->GetBitCount(), 64);
        const auto c = Centre(out);
        EXPECT_NEAR(c[0], c[1], c[1] * 0.02 + 64) << level;
        EXPECT_NEAR(c[2], c[1], c[1] * 0.02 + 64) << level;
        EXPECT_GT(c[1], previous) << level;
        previous = c[1];
    }
}

// Every Bayer phase and odd sizes: a grey patch stays neutral within 1%.
TEST_F(DevelopToneStagesTest, GreyStaysNeutralInEveryPhaseAndSize) {
    for (std::uint32_t filters : {0x94949494u, 0x16161616u, 0x61616161u, 0x49494949u})
        for (auto [w, h] : {std::pair{48, 40}, std::pair{37, 29}}) {
            CDevelopParams s(0);
            const CDIBPtr out = Develop({900, 900, 900}, s, nullptr, filters, w, h);
            ASSERT_FALSE(out.IsEmpty()) << std::hex << filters;
            EXPECT_EQ(out->GetWidth(), w);
            const auto c = Centre(out);
            EXPECT_NEAR(c[0], c[1], c[1] * 0.01) << std::hex << filters << std::dec << " " << w;
            EXPECT_NEAR(c[2], c[1], c[1] * 0.01) << std::hex << filters << std::dec << " " << w;
        }
}

// The stored orientation turns the developed picture: quarter turns swap its
// sides, and a grey stays grey whichever way it is turned or mirrored.
TEST_F(DevelopToneStagesTest, StoredOrientationTurnsTheResult) {
    struct Case {
        int angle, mirror;
    } cases[] = {{0, 0}, {90, 0}, {180, 0}, {270, 1}};
    for (const auto& k : cases) {
        CDevelopProcessor p;
        CDevelopRenderSettings r = RawRender();
        r.RawInfo.OrientationAngle = k.angle;
        r.RawInfo.OrientationMirror = k.mirror;
        p.SetRenderSettings(r);
        CDevelopParams s(0);
        const CDIBPtr out = p.Apply(Mosaic({900, 900, 900}), s);
        ASSERT_FALSE(out.IsEmpty()) << k.angle;
        const bool swapped = k.angle % 180 != 0;
        EXPECT_EQ(out->GetWidth(), swapped ? kH : kW) << k.angle;
        EXPECT_EQ(out->GetHeight(), swapped ? kW : kH) << k.angle;
        const auto c = Centre(out);
        EXPECT_NEAR(c[0], c[1], c[1] * 0.01) << k.angle;
        EXPECT_NEAR(c[2], c[1], c[1] * 0.01) << k.angle;
    }
}

// One stop more exposure develops a level as the doubled level develops
// without it (below clipping).
TEST_F(DevelopToneStagesTest, ExposureStepsMatchDoubledSensorLevels) {
    for (int level : {150, 400, 900}) {
        CDevelopParams plain(0);
        CDevelopParams brighter(0);
        brighter.Exposure.Active = 1;
        brighter.Exposure.Exposure = 1.0;
        const CDIBPtr a = Develop({level, level, level}, brighter);
        const CDIBPtr b = Develop({2 * level, 2 * level, 2 * level}, plain);
        const CDIBPtr base = Develop({level, level, level}, plain);
        ASSERT_FALSE(a.IsEmpty());
        ASSERT_FALSE(b.IsEmpty());
        ASSERT_FALSE(base.IsEmpty());
        const auto ca = Centre(a), cb = Centre(b), c0 = Centre(base);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(ca[static_cast<std::size_t>(k)], cb[static_cast<std::size_t>(k)],
                        cb[static_cast<std::size_t>(k)] * 0.02 + 64)
                << level << " channel " << k;
            EXPECT_GT(ca[static_cast<std::size_t>(k)], c0[static_cast<std::size_t>(k)] + 256) << level;
        }
    }
}

// The lighting group reaches the pass: the processor prepares the level maps
// and the light curve, and the developed picture changes with them.
TEST_F(DevelopToneStagesTest, LightingLiftsShadowsThroughTheLevelMaps) {
    CDevelopParams plain(0);
    CDevelopParams lit(0);
    lit.Lighting.Active = 1;
    lit.Lighting.Mode = 0;
    lit.Lighting.CurvesValid = 0;
    lit.Lighting.SimpleShadows = 0.8;
    ASSERT_TRUE(lit.NeedsLightCurve());
    sys::ScopedDebugCapture log;
    const CDIBPtr a = Develop({150, 150, 150}, lit, &log);
    const CDIBPtr b = Develop({150, 150, 150}, plain);
    ASSERT_FALSE(a.IsEmpty());
    ASSERT_FALSE(b.IsEmpty());
    EXPECT_GT(Centre(a)[1], Centre(b)[1] + 256.0);  // lifted, not darkened
}

// A coloured patch keeps its hue order: more red than blue stays so.
TEST_F(DevelopToneStagesTest, ChannelOrderSurvivesTheCameraColour) {
    CDevelopParams s(0);
    const CDIBPtr out = Develop({1600, 800, 300}, s);
    ASSERT_FALSE(out.IsEmpty());
    const auto c = Centre(out);
    EXPECT_GT(c[0], c[1]);
    EXPECT_GT(c[1], c[2]);
}

TEST(DevelopToneStagesRecords, TemperatureSliderToKelvin) {
    struct Case {
        int slider, kelvin;
    } cases[] = {{-100, 1850}, {0, 4990}, {100, 50000}, {-90, 1850 + 250}, {10, 4990 + 128}, {-500, 1850}};
    for (const auto& c : cases) EXPECT_EQ(TempSliderToKelvin(c.slider), c.kelvin) << c.slider;
}

// The lists carry every masked, active adjustment of a group that uses a
// kind, zero values included; groups that are off or unmasked carry none.
TEST(DevelopToneStagesRecords, SelectiveListsFollowTheGroups) {
    CreateDIBFactory();
    CDevelopParams s(0);
    CSelectiveAdjustmentGroup& brushes = s.GetGroup(CDevelopParams::TuningBrushes);
    brushes.Active = 1;
    const CDIBPtr mask = GetDIBFactory()->GetGrayDIB(10, 8);
    CSelectiveAdjustment lighter = CSelectiveAdjustment::SettingsEntry();
    lighter.Exposure = 0.5;
    lighter.Temp = 20;
    CSelectiveAdjustment plain = CSelectiveAdjustment::SettingsEntry();
    brushes.SetAdjustment(0, mask, lighter, 1, 1);
    brushes.SetAdjustment(1, mask, plain, 1, 1);
    brushes.SetAdjustment(2, CDIBPtr(), lighter, 1, 1);  // no mask: not listed
    CSelectiveAdjustmentGroup& gradients = s.GetGroup(CDevelopParams::TuningGradients);
    gradients.SetAdjustment(0, mask, lighter, 1, 1);  // group off

    const SelectiveLists lists = BuildSelectiveLists(s, sys::POINT{3, 4});
    const auto& exposure = lists.lists[0][kSelectiveExposure];
    ASSERT_EQ(exposure.size(), 2u);
    EXPECT_EQ(exposure[0].value, 0.5);
    EXPECT_EQ(exposure[1].value, 0.0);
    EXPECT_EQ(exposure[1].index, 1);
    EXPECT_TRUE(lists.lists[1][kSelectiveExposure].empty());
    EXPECT_TRUE(lists.lists[0][kSelectiveContrast].empty());  // no adjustment uses it
    const auto& wb = lists.lists[0][kSelectiveWhiteBalance];
    ASSERT_EQ(wb.size(), 2u);
    EXPECT_TRUE(wb[0].hasWhiteBalance);
    EXPECT_FALSE(wb[1].hasWhiteBalance);
    double r, g, b;
    ColorBalanceMultipliers(TempSliderToKelvin(20), 0, 1.0, &r, &g, &b);
    EXPECT_DOUBLE_EQ(wb[0].multipliers[0], r);
    EXPECT_DOUBLE_EQ(wb[0].multipliers[2], b);
    EXPECT_EQ(lists.maskWidth, 10);
    EXPECT_EQ(lists.columnOffset, 3);
    EXPECT_EQ(lists.rowOffset, 4);
    EXPECT_TRUE(lists.soloMask.IsEmpty());
    brushes.EditorState[CSelectiveAdjustmentGroup::kSoloIndex] = 1;
    EXPECT_EQ(BuildSelectiveLists(s, {0, 0}).soloMask.Get(), mask.Get());
}

TEST(DevelopToneStagesRecords, ColourSettingsFromTheGroups) {
    CDevelopParams s(0);
    s.Exposure.Active = 1;
    s.Exposure.Exposure = -0.5;
    s.WhiteBalance.Active = 1;
    s.WhiteBalance.AsShot = 0;
    s.WhiteBalance.Temperature = 3200;
    s.BrightnessContrastCurves.Active = 1;
    s.BrightnessContrastCurves.Curves[2].NodeCount = 3;
    const DevelopColorSettings c = MakeDevelopColorSettings(s);
    EXPECT_EQ(c.exposureActive, 1);
    EXPECT_EQ(c.exposure, -0.5);
    EXPECT_EQ(c.asShot, 0);
    EXPECT_EQ(c.temperature, 3200);
    EXPECT_EQ(c.curvesActive, 1);
    EXPECT_EQ(c.curves[2].NodeCount, 3);
    EXPECT_EQ(c.localExposure, 0);

    // Black and white picks the processor's black-and-white mode whatever
    // the colour group says; bands always come eight to a set.
    s.Exposure.Treatment = 1;
    s.AdvancedHSL.Mode = 1;
    const CAdvancedColorProcessorParams p = MakeColorProcessorParams(s, 40);
    EXPECT_EQ(p.Mode, 2);
    EXPECT_FLOAT_EQ(p.Saturation, 0.4f);
    EXPECT_EQ(p.BandValuesHue.size(), 8u);
    EXPECT_EQ(p.CurveValuesHue.size(), 256u);
}

}  // namespace
