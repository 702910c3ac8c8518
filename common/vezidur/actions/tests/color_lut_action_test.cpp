// The colour lookup table action: its element (extents carried over when
// missing, sparse data) and its run; the dehaze run on the graphics layer.
#include <gtest/gtest.h>

#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "common/vezidur/actions/color_effect_actions.h"
#include "common/vezidur/actions/tests/action_test_util.h"

namespace {

using qel::CXMLNode;

// The graphics layer both filters draw on.
struct GraphicsScope {
    GraphicsScope() { pgpu::InitDirect2DManager(); }
    ~GraphicsScope() { pgpu::ShutdownDirect2DManager(); }
};

// A 2 x 2 x 2 table that swaps red and blue (red varying fastest).
CColorLUTParams SwapRedBlue() {
    CColorLUTParams p;
    p.Extent0 = p.Extent1 = p.Extent2 = 2;
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r) {
                p.Data.push_back(static_cast<float>(b));
                p.Data.push_back(static_cast<float>(g));
                p.Data.push_back(static_cast<float>(r));
            }
    return p;
}

bool ReadsFromText(const std::string& text, CColorLUTEffectAction& action) {
    qel::CXMLParser parser;
    const CXMLNode* root = at::Parse(parser, "<Script>" + text + "</Script>");
    int step = 0;
    return root && action.ReadParams(root->ChildAt(0), step, nullptr);
}

TEST(ColorLUTEffectAction, SparseDataRoundTrip) {
    const CColorLUTParams lut = SwapRedBlue();
    CColorLUTEffectAction written(&lut);
    written.SetTargetLayerIndex(0);
    CXMLNode root("Script");
    ASSERT_TRUE(written.WriteParams(&root, 0, nullptr));
    const std::string text = at::Text(root.ChildAt(0));
    // Entry (1, 0, 1) starts at float 15: its blue output is the red index.
    EXPECT_EQ(lut.Data[15], 1.0f);
    EXPECT_NE(text.find(R"(<Data Size="24"><Value Index="5">1.000000000000</Value><Value Index="7">)"), std::string::npos) << text;
    CColorLUTEffectAction read;
    ASSERT_TRUE(ReadsFromText(text, read));
    EXPECT_EQ(read.GetParams().Data, lut.Data);
    EXPECT_EQ(read.GetParams().Extent2, 2);
}

TEST(ColorLUTEffectAction, ExtentsCarriedOverAndRefusals) {
    const std::string frame = R"(<ColorLUTEffect version="1" idx="0">)";
    const std::string base =
        R"(<IPCombineParams version="1"><AlphaChannelBlend>0</AlphaChannelBlend><AddPoint><X>0</X><Y>0</Y></AddPoint>)"
        R"(<BlendMode>0</BlendMode><Opacity>100</Opacity></IPCombineParams><EditSelectionParams version="1">)"
        R"(<Enabled>0</Enabled><Feathering>0</Feathering></EditSelectionParams><TargeLayer version="1">)"
        R"(<LayerIndex>0</LayerIndex><LayerChannel>0</LayerChannel></TargeLayer></ColorLUTEffect>)";
    CColorLUTEffectAction only17;
    ASSERT_TRUE(ReadsFromText(frame + "<Extent0>17</Extent0><Data Size=\"0\" />" + base, only17));
    EXPECT_EQ(only17.GetParams().Extent1, 17);
    EXPECT_EQ(only17.GetParams().Extent2, 17);
    // A value without its index leaves the table empty without failing.
    CColorLUTEffectAction noIndex;
    ASSERT_TRUE(ReadsFromText(frame + "<Extent0>2</Extent0><Data Size=\"24\"><Value>1</Value></Data>" + base, noIndex));
    EXPECT_TRUE(noIndex.GetParams().Data.empty());
    CColorLUTEffectAction huge;
    EXPECT_FALSE(ReadsFromText(frame + "<Extent0>500</Extent0>" + base, huge));

    CColorLUTParams negative;
    negative.Extent0 = -1;
    CColorLUTEffectAction bad(&negative);
    CXMLNode root("Script");
    EXPECT_FALSE(bad.WriteParams(&root, 0, nullptr));
    ASSERT_EQ(root.ChildCount(), 1u);
    EXPECT_EQ(root.ChildAt(0)->ChildCount(), 0u);
}

TEST(ColorLUTEffectAction, ApplyRunsTheTable) {
    GraphicsScope graphics;
    const CColorLUTParams lut = SwapRedBlue();
    // The filter takes 32 and 64 bits per pixel.
    for (int bpp : {32, 64}) {
        SCOPED_TRACE(bpp);
        const CDIBPtr source = at::Pattern(13, 7, bpp);
        CColorLUTParams p = lut;
        const CDIBPtr direct = CColorLUT().Apply(source, p);
        ASSERT_FALSE(direct.IsEmpty());
        CColorLUTEffectAction action(&lut);
        EXPECT_TRUE(at::SameBytes(action.ApplyToImage(source, nullptr, nullptr, nullptr, nullptr), direct));
    }
}

TEST(DehazeAction, ApplyRunsTheFilterOnTheGraphicsLayer) {
    GraphicsScope graphics;
    CDehazeParams haze;
    haze.Amount = 0.6f;
    int ran = 0;
    for (int bpp : {24, 32, 64}) {
        SCOPED_TRACE(bpp);
        const CDIBPtr source = at::Pattern(16, 12, bpp);
        CDehazeParams p = haze;
        const CDIBPtr direct = CDehaze().Apply(source, p);
        CDehazeAction action(&haze);
        const CDIBPtr viaAction = action.ApplyToImage(source, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(viaAction.IsEmpty(), direct.IsEmpty());
        if (!direct.IsEmpty()) {
            ++ran;
            EXPECT_TRUE(at::SameBytes(viaAction, direct));
        }
    }
    EXPECT_GE(ran, 2);
}

}  // namespace
