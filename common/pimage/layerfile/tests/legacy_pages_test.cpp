// Layered files of the older forms: composite first, then one page per layer
// or mask described by a properties element or by a command document.
#include "common/pimage/layerfile/legacy_pages.h"

#include <gtest/gtest.h>

#include "common/pimage/layerfile/document_file.h"
#include "common/pimage/layers/tests/layer_test_util.h"

namespace {

using namespace layerfile;

// A properties page text: the element at the top of the text, children as
// given.
std::string PropertiesText(const std::string& children) {
    return "<?xml version=\"1.0\"?><QELLayerProperties version=\"1\">" + children + "</QELLayerProperties>";
}

std::string Child(const std::string& name, const std::string& value) {
    return "<" + name + ">" + value + "</" + name + ">";
}

// A command-document page text with int parameters and string parameters.
std::string CommandText(const std::vector<std::pair<std::string, int>>& ints,
                        const std::vector<std::pair<std::string, std::string>>& strings = {}) {
    COBRAXXMLParser doc;
    doc.NewCommand("Layer");
    for (const auto& [id, v] : ints) doc.SetIntParam(id, v);
    for (const auto& [id, v] : strings) doc.SetStringParam(id, v);
    std::string out;
    doc.ToString(out);
    return out;
}

class LegacyPagesTest : public layer_test::ScratchFolderTest {
protected:
    // Writes the pages as a layered file and loads it as the program does.
    int Load(const std::vector<QELCRawPage>& pages, CEMMultiLayerManager* doc) {
        const auto path = dir / "older.qelc";
        EXPECT_TRUE(WriteQELCFile(path, pages));
        return LoadLayeredDocument(path, doc);
    }
};

TEST_F(LegacyPagesTest, PropertiesPagesBuildLayersMasksAndSettings) {
    // A 6 x 4 document; a 4 x 6 layer turned a quarter clockwise onto it,
    // its top-left pixel marked.
    CDIBPtr upright = layer_test::Solid(4, 6, 24, 10);
    std::memset(upright->GetScanLine(5), 250, 3);  // top-down (0, 0)
    const std::string turned = PropertiesText(
        Child("Position", "0") + Child("ImageType", "1") + Child("Opacity", "60") + Child("BlendMode", "2") +
        Child("Clipped", "0") + Child("Name", EncodeBinaryText("Turned ä")) + Child("Matrix11", "0") +
        Child("Matrix12", "1") + Child("Matrix21", "-1") + Child("Matrix22", "0") + Child("Matrix31", "6") +
        Child("Matrix32", "0"));
    const std::string mask = PropertiesText(Child("Position", "0") + Child("ImageType", "2") +
                                            Child("MaskFeathering", "4"));
    const std::string invert = PropertiesText(Child("Position", "1") +
                                              "<AdjustmentLayerSetting><AdjustmentLayerInvert version=\"1\"/>"
                                              "</AdjustmentLayerSetting>");
    const std::string unknown = PropertiesText(Child("Position", "2") +
                                               "<AdjustmentLayerSetting><NoSuchAdjustment/></AdjustmentLayerSetting>");
    CEMMultiLayerManager doc;
    ASSERT_EQ(Load({{layer_test::Solid(6, 4, 24, 90), ""},
                    {upright, turned},
                    {layer_test::Solid(6, 4, 8, 200), mask},
                    {layer_test::Solid(6, 4, 24, 0), invert},
                    {layer_test::Solid(6, 4, 24, 30), unknown}},
                   &doc),
              kLoadOk);
    ASSERT_EQ(doc.GetLayerCount(), 3);
    const CEMLayerPtr l0 = doc.GetLayer(0);
    EXPECT_EQ(l0->GetName(), "Turned ä");
    EXPECT_EQ(l0->GetOpacity(), 60);
    EXPECT_EQ(l0->GetBlendMode(), 2);
    // The fitting step baked the turn in: document-sized pixels, the marked
    // corner now top-right, no transform left.
    const CDIBPtr fitted = l0->GetImage(0);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->GetWidth(), 6);
    EXPECT_EQ(fitted->GetHeight(), 4);
    EXPECT_EQ(l0->GetTransform(), kIdentityMatrix);
    EXPECT_GT(layer_test::At(fitted, 5, 0, 2), 200);
    EXPECT_LT(layer_test::At(fitted, 0, 3, 2), 50);
    // The mask page landed on the layer below it.
    ASSERT_TRUE(l0->GetMask());
    EXPECT_EQ(l0->GetMaskFeathering(), 4);
    // An adjustment named by its element; an unknown one leaves a pixel layer.
    ASSERT_TRUE(doc.GetLayer(1)->IsAdjustmentLayer());
    EXPECT_EQ(doc.GetLayer(1)->GetAdjustmentSettings()->GetTypeId(), 6);
    EXPECT_FALSE(doc.GetLayer(2)->IsAdjustmentLayer());
}

TEST_F(LegacyPagesTest, CommandPagesCutLongNamesAndReadNestedSettings) {
    const std::string longName(300, 'n');
    const std::string exposure = CommandText({{"AdjustmentLayerType", 1}, {"Brightness", 50}});
    const std::string layer = CommandText({{"LayerPosition", 0}, {"LayerImageType", 1}, {"LayerOpacity", 35},
                                           {"LayerVisibility", 0}, {"LayerBlendMode", 3}},
                                          {{"LayerName", longName}});
    const std::string adjustment = CommandText({{"LayerPosition", 1}}, {{"AdjustmentLayerSettings", exposure}});
    const std::string unknownType =
        CommandText({{"LayerPosition", 2}}, {{"AdjustmentLayerSettings", CommandText({{"AdjustmentLayerType", 99}})}});
    CEMMultiLayerManager doc;
    ASSERT_EQ(Load({{layer_test::Solid(5, 5, 24, 1), ""},
                    {layer_test::Solid(5, 5, 24, 2), layer},
                    {layer_test::Solid(5, 5, 24, 3), adjustment},
                    {layer_test::Solid(5, 5, 24, 4), unknownType}},
                   &doc),
              kLoadOk);
    ASSERT_EQ(doc.GetLayerCount(), 3);
    EXPECT_EQ(doc.GetLayer(0)->GetName(), std::string(kLegacyNameLength, 'n'));
    EXPECT_EQ(doc.GetLayer(0)->GetOpacity(), 35);
    EXPECT_FALSE(doc.GetLayer(0)->IsVisible());
    EXPECT_EQ(doc.GetLayer(0)->GetBlendMode(), 3);
    ASSERT_TRUE(doc.GetLayer(1)->IsAdjustmentLayer());
    EXPECT_EQ(doc.GetLayer(1)->GetAdjustmentSettings()->GetTypeId(), 1);
    EXPECT_EQ(doc.GetLayer(1)->GetAdjustmentSettings()->Params.at("Brightness"), "50");
    EXPECT_FALSE(doc.GetLayer(2)->IsAdjustmentLayer());
}

TEST_F(LegacyPagesTest, SinglePageIsItsOwnCompositeAndLayer) {
    const CDIBPtr only = layer_test::Pattern(7, 3, 24);
    for (const std::string& text : {std::string(), PropertiesText(Child("Opacity", "80"))}) {
        CEMMultiLayerManager doc;
        ASSERT_EQ(Load({{only, text}}, &doc), kLoadOk) << text;
        ASSERT_EQ(doc.GetLayerCount(), 1);
        EXPECT_EQ(doc.GetWidth(), 7);
        EXPECT_TRUE(layer_test::SamePixels(doc.GetLayer(0)->GetImage(0), only));
    }
}

TEST_F(LegacyPagesTest, DamagedPagesAreRefusedAndLeaveNoDocument) {
    const CDIBPtr px = layer_test::Solid(4, 4, 24, 5);
    const CDIBPtr layer0 = px;
    const std::string ok = PropertiesText(Child("Position", "0"));
    struct Case {
        const char* what;
        std::vector<QELCRawPage> pages;
    } cases[] = {
        {"text that does not parse", {{px, ""}, {px, ok}, {px, "<not xml"}}},
        {"a mask with no layer", {{px, ""}, {px, PropertiesText(Child("ImageType", "2"))}}},
        {"a mask past the layers", {{px, ""}, {px, ok}, {px, PropertiesText(Child("Position", "3") + Child("ImageType", "2"))}}},
        {"a position below 0", {{px, ""}, {px, PropertiesText(Child("Position", "-2"))}}},
        {"a layer page without pixels", {{px, ""}, {CDIBPtr(), ok}}},
        {"nested settings that do not parse",
         {{px, ""}, {px, CommandText({{"LayerPosition", 0}}, {{"AdjustmentLayerSettings", "<broken"}})}}},
    };
    for (const auto& c : cases) {
        CEMMultiLayerManager doc;
        EXPECT_EQ(Load(c.pages, &doc), kLoadBadValue) << c.what;
        EXPECT_EQ(doc.GetLayerCount(), 0) << c.what;
    }
    // A position past the layers there are puts the layer on top.
    CEMMultiLayerManager doc;
    ASSERT_EQ(Load({{px, ""}, {px, ok}, {layer_test::Solid(4, 4, 24, 9), PropertiesText(Child("Position", "5"))}}, &doc),
              kLoadOk);
    ASSERT_EQ(doc.GetLayerCount(), 2);
    EXPECT_EQ(layer_test::At(doc.GetLayer(1)->GetImage(0), 0, 0), 9);
}

TEST(LegacyLayerTypes, ProbedAndListedFromPageTexts) {
    const std::string nested40 = CommandText({{"AdjustmentLayerType", 40}});
    const std::string nested6 = CommandText({{"AdjustmentLayerType", 6}});
    struct Case {
        std::string text;
        std::int32_t typeId, imageType;
    } cases[] = {
        {"", 0, 1},
        {PropertiesText(Child("ImageType", "7")), 0, 1},
        {PropertiesText(Child("ImageType", "0")), 0, 0},
        {PropertiesText(Child("ImageType", "2")), 0, 2},
        {PropertiesText("<AdjustmentLayerSetting><AdjustmentLayerExposure/></AdjustmentLayerSetting>"), 1, 1},
        {PropertiesText("<AdjustmentLayerSetting><Unknown/></AdjustmentLayerSetting>"), 0, 1},
        {CommandText({{"LayerImageType", 2}}), 0, 2},
        {CommandText({}, {{"AdjustmentLayerSettings", nested40}}), 0, 1},
        {CommandText({}, {{"AdjustmentLayerSettings", nested6}}), 6, 1},
        {"<not xml", 0, 1},
    };
    for (const auto& c : cases) {
        std::int32_t typeId = -1, imageType = -1;
        ProbeLegacyLayerType(c.text, &typeId, &imageType);
        EXPECT_EQ(typeId, c.typeId) << c.text;
        EXPECT_EQ(imageType, c.imageType) << c.text;
    }
    // The listing skips the composite and the masks.
    std::vector<std::int32_t> types{99};
    ListLegacyLayerTypes({{CDIBPtr(), ""}, {CDIBPtr(), cases[4].text}, {CDIBPtr(), cases[3].text}, {CDIBPtr(), ""}}, &types);
    EXPECT_EQ(types, (std::vector<std::int32_t>{1, 0}));
}

}  // namespace
