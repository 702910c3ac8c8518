// Automatic exposure and levels actions: the clip formula, the elements,
// and each run against the levels routines it is made of.
#include <gtest/gtest.h>

#include "common/pimage/filters/color/auto_color.h"
#include "common/pimage/imaging/levels_dib.h"
#include "common/vezidur/actions/exposure_actions.h"
#include "common/vezidur/actions/tests/action_test_util.h"

namespace {

using qel::CXMLNode;

using at::ReadsFromText;
using at::Replaced;
using at::Written;

TEST(ExposureAutoAction, ClipPercentFromStrength) {
    const std::pair<int, double> cases[] = {{51, 0.26}, {100, 2.18081}, {0, 0.005}, {26, 0.135}};
    for (const auto& [strength, clip] : cases)
        EXPECT_NEAR(ExposureAutoClipPercent(strength - 51), clip, 1e-4) << strength;
}

TEST(ExposureAutoAction, RoundTripAndRefusals) {
    CExposureAutoAction written(70, 2);
    const std::string text = Written(written);
    CExposureAutoAction read;
    ASSERT_TRUE(ReadsFromText(text, read));
    EXPECT_EQ(read.GetStrength(), 70);
    EXPECT_EQ(read.GetLevels(), 2);
    for (const std::string& bad : {Replaced(text, "<Strength>70</Strength>", "<Strength>101</Strength>"),
                                   Replaced(text, "<Levels>2</Levels>", "")}) {
        CExposureAutoAction failed(30, 1);
        EXPECT_FALSE(ReadsFromText(bad, failed));
        EXPECT_EQ(failed.GetStrength(), 0);
        EXPECT_EQ(failed.GetLevels(), 0);
    }
}

TEST(ExposureAutoAction, RunsTheAutomaticCorrectionOfItsKind) {
    at::EnsureFactory();
    const int strength = 80;
    const double clip = ExposureAutoClipPercent(strength - 51);
    for (int bpp : {8, 24, 32, 64}) {
        const CDIBPtr source = bpp == 8 ? ConvertDIBToFormat(at::Pattern(24, 16, 24), kDIB_Gray8) : at::Pattern(24, 16, bpp);
        ASSERT_FALSE(source.IsEmpty());
        CHistogramData h;
        ASSERT_TRUE(h.Compute(source));
        for (int levels : {0, 1, 2, 5}) {
            SCOPED_TRACE(std::to_string(bpp) + " bpp, levels " + std::to_string(levels));
            CDIBPtr direct;
            if (levels == 2) {
                CAutoColorParams p;
                p.ShadowClipPercent = p.HighlightClipPercent = strength / 100.0;
                p.Histogram = &h;
                direct = CAutoColor().Apply(source, p);
            } else if (bpp == 8) {
                direct = levels == 1 ? AutoChannelLevelsDIB(source, clip, clip, nullptr, nullptr)
                                     : AutoLevelsDIB(source, clip, clip, nullptr, nullptr);
            } else {
                direct = levels == 1 ? AutoChannelLevelsFromHistogram(source, clip, clip, h, nullptr, nullptr, 0)
                                     : AutoLevelsFromHistogram(source, clip, clip, h, nullptr, nullptr, 0);
            }
            CExposureAutoAction action(strength, levels);
            const CDIBPtr viaAction = action.RunFilter(source);
            EXPECT_EQ(viaAction.IsEmpty(), direct.IsEmpty());
            if (!direct.IsEmpty()) {
                EXPECT_TRUE(at::SameBytes(viaAction, direct));
            }
        }
    }
}

ExposureLevelsSettings Manual() {
    ExposureLevelsSettings s;
    s.Channel = 0;
    s.Black = {10, 0, 30, 5};
    s.White = {240, 250, 0, 255};  // green's white 0 stays out of the text
    s.Gamma = {1.2, 0.8, 1.0, 1.0};
    s.Tolerance = 0.5;
    return s;
}

TEST(ExposureLevelsAction, ManualRoundTripWritesOnlyNonZeroEntries) {
    CExposureLevelsAction written(Manual());
    const std::string text = Written(written);
    EXPECT_NE(text.find(R"(<Black Size="4"><Value Index="0">10</Value><Value Index="2">30</Value>)"),
              std::string::npos)
        << text;
    CExposureLevelsAction read;
    ASSERT_TRUE(ReadsFromText(text, read));
    EXPECT_EQ(read.GetSettings(), Manual());
}

TEST(ExposureLevelsAction, AutomaticModesWriteNoArraysAndReadKeepsThem) {
    ExposureLevelsSettings s = Manual();
    s.AutoMode = 2;
    CExposureLevelsAction written(s);
    const std::string text = Written(written);
    EXPECT_EQ(text.find("<Black"), std::string::npos);
    EXPECT_EQ(text.find("<Gamma"), std::string::npos);
    CExposureLevelsAction read;
    ASSERT_TRUE(ReadsFromText(text, read));
    EXPECT_EQ(read.GetSettings().AutoMode, 2);
    EXPECT_EQ(read.GetSettings().Black, (std::array<int, 4>{}));

    // A run finds points on the image but keeps none of them.
    const CDIBPtr source = at::Pattern(30, 20, 24);
    EXPECT_NE(read.ResolveSettings(source).Black[3], 0);
    read.ApplyToImage(source, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(Written(read), text);
}

TEST(ExposureLevelsAction, BadElementsRefusedWithTheModeReset) {
    CExposureLevelsAction written(Manual());
    const std::string text = Written(written);
    const std::pair<std::string, std::string> cases[] = {
        {"<AutoMode>0</AutoMode>", "<AutoMode>4</AutoMode>"},
        {"<Channel>0</Channel>", "<Channel>-1</Channel>"},
        {R"(<Value Index="2">30</Value>)", R"(<Value Index="2">300</Value>)"},
        {R"(<White Size="4">)", R"(<White Size="3">)"},
        {"<Tolerance>0.500000000000</Tolerance>", "<Tolerance>nan</Tolerance>"},
    };
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(to);
        ExposureLevelsSettings before = Manual();
        before.AutoMode = 1;
        before.Channel = 3;
        CExposureLevelsAction read(before);
        EXPECT_FALSE(ReadsFromText(Replaced(text, from, to), read));
        EXPECT_EQ(read.GetSettings().AutoMode, 0);
        EXPECT_EQ(read.GetSettings().Channel, 0);
        EXPECT_EQ(read.GetSettings().Tolerance, 0);
    }
}

TEST(ExposureLevelsAction, AutomaticPointsFromTheirSearches) {
    const CDIBPtr source = at::Pattern(30, 20, 24);
    CHistogramData h;
    ASSERT_TRUE(h.Compute(source));
    ExposureLevelsSettings s = Manual();
    s.Tolerance = 1.0;
    {
        s.AutoMode = 1;
        int rb, rw, gb, gw, bb, bw;
        ASSERT_TRUE(FindAutoChannelLevelsFromHistogram(&source->GetInfo()->bmiHeader, &rb, &rw, &gb, &gw, &bb, &bw,
                                                       h, 1.0, 1.0, nullptr, nullptr));
        const ExposureLevelsSettings got = CExposureLevelsAction(s).ResolveSettings(source);
        // Entry 1 is blue and entry 2 green.
        EXPECT_EQ(got.Black, (std::array<int, 4>{rb, bb, gb, 5}));
        EXPECT_EQ(got.White, (std::array<int, 4>{rw, bw, gw, 255}));
        EXPECT_EQ(got.Gamma, (std::array<double, 4>{1.0, 1.0, 1.0, 1.0}));
        EXPECT_EQ(got.Channel, 0);
    }
    {
        s.AutoMode = 2;
        int black, white;
        ASSERT_TRUE(FindAutoLevelsFromHistogram(source, &black, &white, h, 1.0, 1.0, nullptr, nullptr));
        const ExposureLevelsSettings got = CExposureLevelsAction(s).ResolveSettings(source);
        EXPECT_EQ(got.Channel, 3);
        EXPECT_EQ(got.Black[3], black);
        EXPECT_EQ(got.White[3], white);
    }
    {
        s.AutoMode = 3;
        int dr, lr, dg, lg, db, lb;
        ASSERT_TRUE(FindDarkAndLightColors(&source->GetInfo()->bmiHeader, source->GetBits(), &dr, &lr, &dg, &lg, &db,
                                           &lb, 1.0, 1.0));
        const ExposureLevelsSettings got = CExposureLevelsAction(s).ResolveSettings(source);
        EXPECT_EQ(got.Black, (std::array<int, 4>{dr, db, dg, 5}));
        EXPECT_EQ(got.White, (std::array<int, 4>{lr, lb, lg, 255}));
    }
    // 16-bit grey: no search accepts it, the stored settings stand.
    const CDIBPtr grey16 = ConvertDIBToFormat(source, kDIB_Gray16);
    ASSERT_FALSE(grey16.IsEmpty());
    for (int mode : {1, 2}) {
        s.AutoMode = mode;
        EXPECT_EQ(CExposureLevelsAction(s).ResolveSettings(grey16), s);
    }
}

TEST(ExposureLevelsAction, DeepImagesMapWithWidenedPoints) {
    ExposureLevelsSettings s;
    s.Channel = 3;
    s.Black[3] = 10;
    s.White[3] = 200;
    s.Gamma[3] = 1.0;
    const CDIBPtr source = at::Pattern(16, 9, 64);
    LevelsSettings l;
    l.BlackPoint = 2570;
    l.WhitePoint = 51400;
    l.Gamma = 1.0;
    l.Contrast = l.Brightness = 0;
    l.Exposure = l.FillLight = 0;
    const CDIBPtr direct = ApplyLevelsToDIB(source, l, nullptr, nullptr, 0);
    ASSERT_FALSE(direct.IsEmpty());
    CExposureLevelsAction action(s);
    EXPECT_TRUE(at::SameBytes(action.RunFilter(source), direct));

    // Per channel on 24 bits: red from entry 0, green from 2, blue from 1.
    const CDIBPtr rgb = at::Pattern(16, 9, 24);
    auto entry = [](int b, int w, double g) {
        LevelsSettings e;
        e.BlackPoint = b, e.WhitePoint = w, e.Gamma = g;
        return e;
    };
    const ExposureLevelsSettings m = [] {
        ExposureLevelsSettings x = Manual();
        x.White[2] = 220;
        return x;
    }();
    const CDIBPtr channels =
        ApplyChannelLevelsToDIB(rgb, entry(10, 240, 1.2), entry(30, 220, 1.0), entry(0, 250, 0.8), nullptr, nullptr, 0);
    ASSERT_FALSE(channels.IsEmpty());
    CExposureLevelsAction perChannel(m);
    EXPECT_TRUE(at::SameBytes(perChannel.RunFilter(rgb), channels));
}

TEST(ExposureLevelsAction, PaletteImagesAreWorkedOnAsRgb) {
    at::EnsureFactory();
    const CDIBPtr palette = ConvertDIBToFormat(at::Pattern(12, 8, 24), kDIB_Pal8);
    if (palette.IsEmpty()) GTEST_SKIP() << "no palette conversion";
    ExposureLevelsSettings s = Manual();
    s.White[2] = 220;
    CExposureLevelsAction action(s);
    const CDIBPtr out = action.RunFilter(palette);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetPixelFormat(), kDIB_BGR24);
}

}  // namespace
