// Tone curves from spline nodes, black and white and the colour processor:
// element round trips, refusals, and runs against the filters they wrap.
#include <gtest/gtest.h>

#include <string>

#include "common/vezidur/actions/tests/action_test_util.h"
#include "common/vezidur/actions/tone_color_actions.h"

namespace {

using qel::CXMLNode;
using Nodes = CCurvesAction::Nodes;

using at::ReadsFromText;
using at::Replaced;
using at::Written;

// ---- curves ----

CCurvesAction Diagonal(int w, int h) {
    const Nodes d = {{0, h}, {w, 0}};
    return CCurvesAction(w, h, 2, d, 2, d, 2, d, 2, d);
}

TEST(CurvesAction, DiagonalNodesGiveIdentityTables) {
    for (int levels : {256, 65536}) {
        SCOPED_TRACE(levels);
        CCurvesParams p;
        ASSERT_TRUE(Diagonal(255, 255).BuildTables(levels, p));
        for (const std::vector<int>* t : {&p.RGBCurve, &p.RedCurve, &p.GreenCurve, &p.BlueCurve}) {
            ASSERT_EQ(t->size(), static_cast<std::size_t>(levels));
            for (int i = 0; i < levels; ++i) ASSERT_EQ((*t)[static_cast<std::size_t>(i)], i) << i;
        }
    }
}

TEST(CurvesAction, NodesRoundTripAndComeBackInIndexOrder) {
    const Nodes rgb = {{0, 200}, {60, 120}, {255, 0}};
    const Nodes red = {{0, 255}, {128, 100}, {255, 10}};
    const Nodes green = {{0, 255}, {255, 0}};
    CCurvesAction written(255, 255, 3, rgb, 3, red, 2, green, 3, {{0, 255}});
    // The count sizes a list: the added nodes are (0, 0).
    EXPECT_EQ(written.GetNodes(3), (Nodes{{0, 255}, {0, 0}, {0, 0}}));
    std::string text = Written(written);
    // Reverse the order of the red nodes in the text; their Index keeps the order.
    const std::string first = R"(<RedNodeArray Index="0"><X>0</X><Y>255</Y></RedNodeArray>)";
    text = Replaced(text, first, "");
    text = Replaced(text, "</GreenNodeArray><BlueNodeArray", "</GreenNodeArray>" + first + "<BlueNodeArray");
    CCurvesAction read;
    ASSERT_TRUE(ReadsFromText(text, read));
    EXPECT_EQ(read.GetWidth(), 255);
    EXPECT_EQ(read.GetHeight(), 255);
    EXPECT_EQ(read.GetNodes(0), rgb);
    EXPECT_EQ(read.GetNodes(1), red);
    EXPECT_EQ(read.GetNodes(2), green);
}

TEST(CurvesAction, BadElementsRefused) {
    CCurvesAction a = Diagonal(255, 255);
    const std::string text = Written(a);
    const std::pair<std::string, std::string> cases[] = {
        {"<Width>255</Width>", "<Width>-1</Width>"},
        {"<Height>255</Height>", "<Height>70000</Height>"},
        {"<X>255</X>", "<X>256</X>"},  // a node outside the editor space
        {"<Y>255</Y>", "<Y>-3</Y>"},
        {R"(<RGBNodeArray Index="0">)", "<RGBNodeArray>"},  // no index
        {"<Height>255</Height>", ""},
    };
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(to);
        CCurvesAction read;
        EXPECT_FALSE(ReadsFromText(Replaced(text, from, to), read));
    }
}

TEST(CurvesAction, ApplyRunsTheCurvesFilterAtEveryDepth) {
    const Nodes s = {{0, 255}, {64, 210}, {192, 40}, {255, 0}};
    const Nodes d = {{0, 255}, {255, 0}};
    for (int bpp : {24, 32, 64}) {
        SCOPED_TRACE(bpp);
        CCurvesAction action(255, 255, 4, s, 2, d, 2, d, 2, {{0, 255}, {255, 30}});
        const CDIBPtr source = at::Pattern(19, 13, bpp);
        CCurvesParams p;
        ASSERT_TRUE(action.BuildTables(bpp == 64 ? 65536 : 256, p));
        const CDIBPtr direct = CCurves().Apply(source, p);
        ASSERT_FALSE(direct.IsEmpty());
        EXPECT_TRUE(at::SameBytes(action.ApplyToImage(source, nullptr, nullptr, nullptr, nullptr), direct));
    }
}

TEST(CurvesAction, AListWithoutNodesReadsButCannotRun) {
    const Nodes d = {{0, 255}, {255, 0}};
    CCurvesAction written(255, 255, 2, d, 2, d, 0, {}, 2, d);
    CCurvesAction read;
    ASSERT_TRUE(ReadsFromText(Written(written), read));
    EXPECT_TRUE(read.GetNodes(2).empty());
    CCurvesParams p;
    EXPECT_FALSE(read.BuildTables(256, p));
    EXPECT_TRUE(read.ApplyToImage(at::Pattern(5, 5, 24), nullptr, nullptr, nullptr, nullptr).IsEmpty());
    // A zero-height editor space cannot be sampled either.
    EXPECT_FALSE(Diagonal(255, 0).BuildTables(256, p));
}

// ---- black and white ----

CAdvancedBlackAndWhiteParams ChangedBlackAndWhite() {
    CAdvancedBlackAndWhiteParams p;
    p.ChannelMixer.Red = 50;
    p.ChannelMixer.Green = 40;
    p.ChannelMixer.Blue = 10;
    p.ChannelMixer.Brightness = -12;
    for (int i = 0; i < 8; ++i) {
        p.Brightness[static_cast<std::size_t>(i)] = 0.125f * static_cast<float>(i) - 0.5f;
        p.Contrast[static_cast<std::size_t>(i)] = 0.05f * static_cast<float>(i);
        p.Balance[static_cast<std::size_t>(i)] = -0.25f;
    }
    p.TintAmount = 50;
    p.TintHue = 40;
    return p;
}

bool SameOwn(const CFilterParams& a, CFilterParams& b) {
    static_cast<CFilterParams&>(b) = a;
    return a.Equals(b);
}

TEST(BlackAndWhiteAction, RoundTripAndProcessorSettings) {
    const CAdvancedBlackAndWhiteParams changed = ChangedBlackAndWhite();
    CBlackAndWhiteAction written(&changed);
    CBlackAndWhiteAction read;
    ASSERT_TRUE(ReadsFromText(Written(written), read));
    CAdvancedBlackAndWhiteParams got = read.GetParams();
    EXPECT_TRUE(SameOwn(changed, got));

    const CAdvancedColorProcessorParams c = CBlackAndWhiteAction::ProcessorParams(changed);
    EXPECT_EQ(c.Mode, 2);
    EXPECT_FLOAT_EQ(c.TintAmount, 0.5f);
    EXPECT_FLOAT_EQ(c.TintHue, 40.0f);
    EXPECT_EQ(c.BandValuesContrast[7], changed.Contrast[7]);
    EXPECT_EQ(c.Red, 50);
    EXPECT_EQ(c.Blue, 10);
    EXPECT_EQ(c.Green, 40);
    EXPECT_EQ(c.Brightness, -12);
}

TEST(BlackAndWhiteAction, BadValuesRefusedAndCommonFieldsReset) {
    CBlackAndWhiteAction written;
    const std::string text = Written(written);
    const std::pair<std::string, std::string> cases[] = {
        {"<TintAmount>0</TintAmount>", "<TintAmount>101</TintAmount>"},
        {"<Red>30</Red>", "<Red>201</Red>"},
        {"<Contrast3>0.000000000000</Contrast3>", "<Contrast3>nan</Contrast3>"},
        {"<Balance7>0.000000000000</Balance7>", ""},
    };
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(to);
        CBlackAndWhiteAction read;
        EXPECT_FALSE(ReadsFromText(Replaced(text, from, to), read));
        EXPECT_EQ(read.GetParams().ProgressCallback, nullptr);
    }
}

// ---- colour processor ----

CAdvancedColorProcessorParams ChangedProcessor() {
    CAdvancedColorProcessorParams p;
    p.Saturation = 0.25f;
    p.Vibrance = -0.5f;
    p.CurveValuesHue[10] = 7;
    p.CurveValuesBrightness[200] = -30;
    p.BandValuesHue[1] = 0.3f;
    p.BandValuesSaturation[4] = -0.2f;
    p.BandValuesContrast[2] = 0.4f;
    p.BandValuesBalance[6] = -0.1f;
    p.TintAmount = 0.2f;
    p.TintHue = 120.0f;
    return p;
}

TEST(AdvancedColorProcessorAction, RoundTripAndVersions) {
    const CAdvancedColorProcessorParams changed = ChangedProcessor();
    CAdvancedColorProcessorAction written(&changed);
    const std::string text = Written(written);
    EXPECT_NE(text.find(R"(version="2.0")"), std::string::npos);
    CAdvancedColorProcessorAction read;
    ASSERT_TRUE(ReadsFromText(text, read));
    CAdvancedColorProcessorParams got = read.GetParams();
    EXPECT_TRUE(SameOwn(changed, got));

    // An all-zero array is its size alone.
    CAdvancedColorProcessorAction zero;
    EXPECT_NE(Written(zero).find(R"(<CurveValuesSaturation Size="256" />)"), std::string::npos);

    // Version 1 has no contrast or balance bands: they keep their values.
    std::string v1 = Replaced(text, R"(version="2.0")", R"(version="1")");
    v1 = Replaced(v1, R"(<BandValuesContrast Size="8"><Value Index="2">)", R"(<Ignored><Value Index="2">)");
    v1 = Replaced(v1, "</BandValuesContrast>", "</Ignored>");
    CAdvancedColorProcessorAction old;
    ASSERT_TRUE(ReadsFromText(v1, old));
    EXPECT_EQ(old.GetParams().BandValuesContrast, std::vector<float>(8, 0.0f));
    EXPECT_EQ(old.GetParams().BandValuesHue, changed.BandValuesHue);
    CAdvancedColorProcessorAction newer;
    EXPECT_FALSE(ReadsFromText(Replaced(text, R"(version="2.0")", R"(version="3.0")"), newer));
}

TEST(AdvancedColorProcessorAction, BadValuesRefused) {
    CAdvancedColorProcessorAction written;
    const std::string text = Written(written);
    const std::pair<std::string, std::string> cases[] = {
        {"<Mode>1</Mode>", "<Mode>3</Mode>"},
        {"<Saturation>0.000000000000</Saturation>", "<Saturation>inf</Saturation>"},
        {R"(<CurveValuesHue Size="256" />)", R"(<CurveValuesHue Size="255" />)"},
        {R"(<BandValuesHue Size="8" />)", R"(<BandValuesHue Size="0" />)"},
        {R"(<BandValuesBalance Size="8" />)", R"(<BandValuesBalance Size="9" />)"},
        {"<TintHue>0.000000000000</TintHue>", "<TintHue>1e9</TintHue>"},
    };
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(to);
        CAdvancedColorProcessorAction read;
        EXPECT_FALSE(ReadsFromText(Replaced(text, from, to), read));
    }
}

// Both colour-table actions run the colour table filter with the table the
// colour processor builds for the source's depth.
TEST(ColorTableActions, ApplyRunsTheColourTable) {
    const CAdvancedBlackAndWhiteParams bw = ChangedBlackAndWhite();
    const CAdvancedColorProcessorParams acp = ChangedProcessor();
    for (int bpp : {24, 64}) {
        SCOPED_TRACE(bpp);
        const CDIBPtr source = at::Pattern(21, 11, bpp);
        auto direct = [&](const CAdvancedColorProcessorParams& p) {
            CAdvancedColorProcessor builder;
            EXPECT_EQ(builder.Prepare(p, bpp == 64, 0, false), 1);
            CColorCubeParams cube;
            cube.Table = builder.GetColorTable();
            return CColorCube().Apply(source, cube);
        };
        CBlackAndWhiteAction bwAction(&bw);
        const CDIBPtr bwDirect = direct(CBlackAndWhiteAction::ProcessorParams(bw));
        ASSERT_FALSE(bwDirect.IsEmpty());
        EXPECT_TRUE(at::SameBytes(bwAction.ApplyToImage(source, nullptr, nullptr, nullptr, nullptr), bwDirect));
        CAdvancedColorProcessorAction acpAction(&acp);
        const CDIBPtr acpDirect = direct(acp);
        ASSERT_FALSE(acpDirect.IsEmpty());
        EXPECT_TRUE(at::SameBytes(acpAction.ApplyToImage(source, nullptr, nullptr, nullptr, nullptr), acpDirect));
        EXPECT_FALSE(at::SameBytes(bwDirect, acpDirect));
    }
}

}  // namespace
