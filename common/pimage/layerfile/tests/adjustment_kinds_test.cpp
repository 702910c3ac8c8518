// Every kind of adjustment layer over a picture: its settings come back
// equal from the layered file and the reopened document shows the same
// pixels, and the renderer's effect chain gives the pixels of the processor
// filter the layer stands for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "common/pimage/layerfile/document_file.h"
#include "common/pimage/layers/layer_renderer.h"
#include "common/pimage/layers/tests/layer_test_util.h"

namespace {

constexpr int kW = 48, kH = 32;

// Gradients with saturated, dark and bright patches, opaque.
CDIBPtr Picture() {
    CDIBPtr dib = GetDIBFactory()->GetDIB(kW, kH, 32);
    for (int y = 0; y < kH; ++y) {
        std::uint8_t* row = dib->GetScanLine(kH - 1 - y);
        for (int x = 0; x < kW; ++x) {
            std::uint8_t* p = row + x * 4;
            p[0] = static_cast<std::uint8_t>(x * 5);
            p[1] = static_cast<std::uint8_t>(y * 8);
            p[2] = static_cast<std::uint8_t>(255 - x * 3);
            if (x >= 30 && x < 38 && y < 10) p[0] = 20, p[1] = 200, p[2] = 30;  // green patch
            if (x < 6 && y >= 24) p[0] = p[1] = p[2] = 12;                       // near black
            p[3] = 255;
        }
    }
    return dib;
}

struct Kind {
    int type;
    std::function<void(CAdjustmentLayerSettings&)> set;
    // Largest difference of a colour channel between the effect chain and
    // the processor rule (0 where the processor runs the same effect).
    int tolerance;
    // Pixels this close to the edge are not compared (the blur's border
    // rules differ: a hard edge against taps dropped outside).
    int margin = 0;
};

template <class S>
std::function<void(CAdjustmentLayerSettings&)> As(std::function<void(S&)> f) {
    return [f](CAdjustmentLayerSettings& s) { f(static_cast<S&>(s)); };
}

std::function<void(CAdjustmentLayerSettings&)> Params(std::map<std::string, std::string> p) {
    return [p](CAdjustmentLayerSettings& s) {
        for (const auto& [k, v] : p) s.Params[k] = v;
    };
}

const Kind kKinds[] = {
    // Exposure, blur, tone, colour and detail.
    {1, Params({{"Brightness", "20"}, {"Contrast", "10"}}), 2},
    {2, Params({{"Radius", "3"}}), 2, 9},
    {4, Params({{"Levels", "5"}}), 1},
    {5, As<CAdjustmentLayerCurvesSettings>([](CAdjustmentLayerCurvesSettings& c) {
         for (int i = 0; i < 256; ++i) c.Tables[0][i] = 1.0f - i / 255.0f;
         c.Nodes[1] = {{0, 0}, {1, 1}};
     }), 1},
    {6, Params({{"Levels", "7"}}), 0},
    {8, Params({{"Red", "10"}, {"Green", "200"}, {"Blue", "90"}, {"Density", "40"}}), 1},
    {9, Params({{"Red", "40"}, {"Green", "40"}, {"Blue", "20"}, {"Brightness", "10"}}), 1},
    {10, Params({{"Threshold", "40"}}), 0},
    {12, Params({{"Red", "10"}, {"Green", "-20"}}), 1},
    {13, Params({{"Clarity", "40"}, {"Radius", "10"}}), 0},
    {14, Params({{"BlackPointRGB", "20"}, {"GammaRGB", "1.4"}, {"WhitePointBlue", "200"}}), 1},
    {15, Params({{"Strength", "60"}}), 0},
    {16, Params({{"Strength", "80"}, {"Radius", "2"}}), 0},
    // Colour.
    {3, Params({{"Saturation", "30"}}), 1},
    {11, Params({{"Hue", "20"}, {"Saturation", "30"}, {"Lightness", "-10"}}), 2},
    {17, Params({{"Hue", "30"}, {"Saturation", "40"}}), 0},
    {18, Params({{"Vibrance", "50"}}), 0},
    {19, As<CAdjustmentLayerAdvancedColorSettings>([](CAdjustmentLayerAdvancedColorSettings& a) {
         a.Bands[0][0] = 30;
         a.Bands[1][3] = -40;
         a.Params["Vibrance"] = "20";
     }), 0},
    {21, Params({{"Red", "20"}, {"GreenEnd", "60"}}), 1},
    {24, Params({{"TemperatureOffset", "0.3"}, {"TintOffset", "-0.2"}}), 1},
    {28, Params({{"ShadowsHue", "200"}, {"ShadowsSaturation", "50"}, {"HighlightsHue", "40"},
                 {"HighlightsSaturation", "30"}, {"Balance", "10"}}),
     1},
    // Detail.
    {7, Params({{"Strength", "3"}, {"Angle", "30"}}), 0},
    {20, As<CAdjustmentLayerLCESettings>([](CAdjustmentLayerLCESettings& l) {
         l.Params["Brightening"] = "0.5";
         l.ZevodOdualizerValues = {0.2f, 0, -0.3f, 0, 0.1f};
     }), 0},
    {22, Params({{"Smoothing", "0.6"}, {"Glow", "0.2"}}), 0},
    {25, Params({{"Amount", "0.5"}}), 0},
    {26, Params({{"LumaAmount", "0.6"}}), 0},
    // Look-ups.
    {23, Params({{"PhotoEffectName", "117"}}), 0},
    {27, As<CAdjustmentLayerLowLightSettings>([](CAdjustmentLayerLowLightSettings& l) {
         for (int i = 0; i < 256; ++i) l.Curve[i] = std::pow(i / 255.0f, 0.8f);
         l.ScotopicWhite = {100, 0, -30};
     }), 2},
    {30, As<CAdjustmentLayerColorLUTSettings>([](CAdjustmentLayerColorLUTSettings& c) {
         // A 2-point table that swaps red and blue.
         c.Params["Extents00"] = c.Params["Extents01"] = c.Params["Extents02"] = "2";
         c.Data.assign(3 * 8, 0.0f);
         for (int r = 0; r < 2; ++r)
             for (int g = 0; g < 2; ++g)
                 for (int b = 0; b < 2; ++b) {
                     float* e = &c.Data[((r * 2 + g) * 2 + b) * 3];
                     e[0] = static_cast<float>(b), e[1] = static_cast<float>(g), e[2] = static_cast<float>(r);
                 }
     }), 1},
};

class AdjustmentKindsTest : public layer_test::ScratchFolderTest {
protected:
    std::shared_ptr<CEMMultiLayerManager> Document(const std::shared_ptr<CAdjustmentLayerSettings>& settings) {
        auto doc = std::make_shared<CEMMultiLayerManager>();
        auto bg = std::make_shared<CEMLayer>();
        bg->SetImage(Picture());
        doc->InsertLayer(bg, 0);
        auto adjustment = std::make_shared<CEMLayer>();
        adjustment->SetAdjustmentSettings(settings);
        doc->InsertLayer(adjustment, 1);
        doc->SetDocumentSize(kW, kH);
        doc->SelectLayerAt(1, 0);
        return doc;
    }
    static CDIBPtr Render(const std::shared_ptr<CEMMultiLayerManager>& doc) {
        CEMLayerRenderer renderer;
        renderer.SetDocument(doc);
        return renderer.RenderCompositeDIB();
    }
    static int MaxColourDifference(const CDIBPtr& a, const CDIBPtr& b, int margin = 0) {
        int worst = 0;
        for (int y = margin; y < kH - margin; ++y)
            for (int x = margin; x < kW - margin; ++x)
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(layer_test::At(a, x, y, c) - layer_test::At(b, x, y, c)));
        return worst;
    }
};

TEST_F(AdjustmentKindsTest, SettingsComeBackFromTheFileAndEffectsMatchTheirFilters) {
    static const CAdjustmentLayerFactory factory;
    pgpu::InitDirect2DManager();
    const CDIBPtr background = Picture();
    int kinds = 0;
    for (const Kind& k : kKinds) {
        auto settings = factory.Create(k.type);
        ASSERT_TRUE(settings) << k.type;
        SCOPED_TRACE(settings->GetTypeName());
        k.set(*settings);
        const auto doc = Document(settings);
        const CDIBPtr shown = Render(doc);
        ASSERT_TRUE(shown);

        // Through the layered file.
        const std::filesystem::path file = dir / (std::to_string(k.type) + ".qelc");
        ASSERT_TRUE(layerfile::SaveLayeredDocument(file, *doc, "tolvex", "1.0"));
        auto reopened = std::make_shared<CEMMultiLayerManager>();
        ASSERT_EQ(layerfile::LoadLayeredDocument(file, reopened.get()), 0);
        ASSERT_EQ(reopened->GetLayerCount(), 2);
        const auto back = reopened->GetAdjustmentSettingsAt(1);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetTypeId(), k.type);
        EXPECT_TRUE(back->Equals(*settings));
        EXPECT_TRUE(settings->Equals(*back));
        const CDIBPtr shownAgain = Render(reopened);
        ASSERT_TRUE(shownAgain);
        EXPECT_EQ(MaxColourDifference(shown, shownAgain), 0);

        // The adjustment changes the picture...
        EXPECT_GT(MaxColourDifference(shown, background), 0);
        // ...as the processor rule the layer stands for does.
        CDIBPtr expected = GetDIBFactory()->CloneDIB(background);
        ASSERT_TRUE(settings->Apply(expected));
        EXPECT_LE(MaxColourDifference(shown, expected, k.margin), k.tolerance);
        ++kinds;
    }
    EXPECT_EQ(kinds, 29);
}

}  // namespace
