#include "common/pimage/layerfile/qelc_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace layerfile;

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Removes the element <name ...>...</name> (or <name .../>) from the text.
std::string RemoveElement(std::string text, const std::string& name) {
    const auto begin = text.find("<" + name);
    EXPECT_NE(begin, std::string::npos) << name;
    if (begin == std::string::npos) return text;
    const auto selfClose = text.find("/>", begin);
    const auto open = text.find('>', begin);
    std::size_t end;
    if (selfClose != std::string::npos && selfClose + 1 == open) {
        end = selfClose + 2;
    } else {
        const std::string close = "</" + name + ">";
        end = text.find(close, begin) + close.size();
    }
    text.erase(begin, end - begin);
    return text;
}

int Load(CQELCFilePage& page, const std::string& text) {
    qel::CXMLParser doc;
    if (!doc.Parse(text)) return -1;
    return page.LoadFromXml(FindPageElement(doc));
}

std::unique_ptr<CQELCFileAdjustmentLayerPage> CurvesPage() {
    auto page = std::make_unique<CQELCFileAdjustmentLayerPage>();
    qel::CXMLParser settings;
    EXPECT_TRUE(settings.Parse("<AdjustmentLayerCurves version=\"1\"><Points>0,0;255,255</Points></AdjustmentLayerCurves>"));
    page->Get<CQELCFileAdjustmentPageProperties>()->SetSettingsElement(settings.GetRoot());
    return page;
}

std::unique_ptr<CQELCFileTextPage> TextPage() {
    auto page = std::make_unique<CQELCFileTextPage>();
    qel::CXMLParser settings;
    EXPECT_TRUE(settings.Parse("<TextLayerSetting version=\"1\"><Renamed>0</Renamed></TextLayerSetting>"));
    page->Get<CQELCFileTextPageProperties>()->SetSettingsElement(settings.GetRoot());
    return page;
}

TEST(PageProperties, ImagePageRoundTripsEveryValue) {
    CQELCFileRGBImagePage page;
    page.Layer().Position = 3;
    auto& p = *page.Get<CQELCFileRGBImagePageProps>();
    p.Name = "Ebene ü 日本 \xF0\x9F\x98\x80";
    p.Opacity = 42;
    p.BlendMode = "SoftLight";
    p.Visibility = 0;
    p.Clipped = 1;
    p.Matrix = {0.5f, 0.25f, -0.25f, 0.5f, 12.75f, -3.5f};
    p.Camera.CameraModel = "Model <X> & Co";
    p.Camera.CameraMake = "Maker";
    p.Camera.LensModel = "24-70";
    p.Camera.FocalLength = 35.5;
    p.Camera.Aperture = 2.8;
    p.Camera.ShutterSpeed = 0.004f;
    p.Camera.ISO = 800;
    p.Camera.FNumber = 4.0;
    auto& style = *page.Get<CQELCFileLayerStyleProperties>();
    style.Values[0] = 1;
    style.Values[7] = 0x00FF8040;
    style.Values[9] = 0.65;
    const std::string text = page.GetXmlText();
    EXPECT_NE(text.find("<Aperature>"), std::string::npos);
    EXPECT_EQ(text.find("<Aperture>"), std::string::npos);
    EXPECT_EQ(text.find("Ebene"), std::string::npos) << "the name is stored as Base64 of UTF-16LE";
    EXPECT_NE(text.find("Type=\"RGBImagePage\""), std::string::npos);

    CQELCFileRGBImagePage back;
    ASSERT_EQ(Load(back, text), 0);
    const auto& q = *back.Get<CQELCFileRGBImagePageProps>();
    EXPECT_EQ(back.Layer().Position, 3);
    EXPECT_EQ(q.Name, p.Name);
    EXPECT_EQ(q.Opacity, 42);
    EXPECT_EQ(q.BlendMode, "SoftLight");
    EXPECT_EQ(q.Visibility, 0);
    EXPECT_EQ(q.Clipped, 1);
    EXPECT_EQ(q.Matrix, p.Matrix);
    EXPECT_EQ(q.Camera, p.Camera);
    ASSERT_TRUE(q.GetCameraSettings());
    const auto& backStyle = *back.Get<CQELCFileLayerStyleProperties>();
    EXPECT_EQ(backStyle.Values[0], 1);
    EXPECT_EQ(backStyle.Values[7], 0x00FF8040);
    EXPECT_EQ(backStyle.Values[9], 0.65f);
    EXPECT_EQ(backStyle.Values[17], 16777215);

    // Without camera children: defaults and no camera settings.
    std::string bare = text;
    for (const char* key : {"FocalLength", "FocalDistance", "Aperature", "LensModel", "CameraMake", "CameraModel",
                            "ShutterSpeed", "ISOValue", "FNumber"})
        bare = RemoveElement(bare, key);
    CQELCFileRGBImagePage plain;
    ASSERT_EQ(Load(plain, bare), 0);
    EXPECT_FALSE(plain.Get<CQELCFileRGBImagePageProps>()->GetCameraSettings());
}

TEST(PageProperties, VersionAndMissingContentResults) {
    CQELCFileRGBImagePage image;
    const std::string imageText = image.GetXmlText();
    CQELCFileMaskPage mask;
    const std::string maskText = mask.GetXmlText();
    const std::string adjText = CurvesPage()->GetXmlText();
    const std::string textText = TextPage()->GetXmlText();
    const std::string pageV2 = "Type=\"RGBImagePage\" MajorVersion=\"2\"";
    const std::string pageV1 = "Type=\"RGBImagePage\" MajorVersion=\"1\"";
    struct Case {
        const char* what;
        std::function<std::unique_ptr<CQELCFilePage>()> make;
        std::string text;
        int expected;
    };
    auto img = [] { return std::make_unique<CQELCFileRGBImagePage>(); };
    auto msk = [] { return std::make_unique<CQELCFileMaskPage>(); };
    auto adj = [] { return std::make_unique<CQELCFileAdjustmentLayerPage>(); };
    auto txt = [] { return std::make_unique<CQELCFileTextPage>(); };
    const Case cases[] = {
        {"image as written", img, imageText, 0},
        {"v1 image without style", img, Replace(RemoveElement(imageText, "LayerStyleProperties"), pageV2, pageV1), 0},
        {"v2 image without style", img, RemoveElement(imageText, "LayerStyleProperties"), 5},
        {"page major 3", img, Replace(imageText, pageV2, "Type=\"RGBImagePage\" MajorVersion=\"3\""), 2},
        {"page major negative", img, Replace(imageText, pageV2, "Type=\"RGBImagePage\" MajorVersion=\"-1\""), 2},
        {"property major 2", img,
         Replace(imageText, "<RGBImagePageProperties MajorVersion=\"1\"", "<RGBImagePageProperties MajorVersion=\"2\""), 2},
        {"no position", img, RemoveElement(imageText, "Position"), 6},
        {"no opacity", img, RemoveElement(imageText, "Opacity"), 6},
        {"bad matrix", img, Replace(imageText, "<Matrix22>1.000000000000</Matrix22>", "<Matrix22>x</Matrix22>"), 6},
        {"style key missing", img, RemoveElement(imageText, "FX_3D_ANGLE"), 6},
        {"bad name base64", img, Replace(imageText, "<Name />", "<Name>@@@</Name>"), 6},
        {"mask as written", msk, maskText, 0},
        {"mask without toggle", msk, RemoveElement(maskText, "MaskToggle"), 0},
        {"mask without feathering", msk, RemoveElement(maskText, "MaskFeathering"), 6},
        {"mask props missing", msk, RemoveElement(maskText, "LayerMaskProperties"), 5},
        {"adjustment as written", adj, adjText, 0},
        {"adjustment without settings", adj, RemoveElement(adjText, "AdjustmentLayerCurves"), 6},
        {"adjustment of unknown type", adj,
         Replace(Replace(adjText, "<AdjustmentLayerCurves", "<AdjustmentLayerWobble"), "</AdjustmentLayerCurves>",
                 "</AdjustmentLayerWobble>"),
         6},
        {"text as written", txt, textText, 0},
        {"text without settings", txt, Replace(textText, "<TextLayerSetting version", "<Other version"), 6},
    };
    for (const auto& c : cases) {
        auto page = c.make();
        EXPECT_EQ(Load(*page, c.text), c.expected) << c.what << "\n" << c.text;
    }
    // The mask toggle defaults to on when absent.
    CQELCFileMaskPage m;
    ASSERT_EQ(Load(m, RemoveElement(maskText, "MaskToggle")), 0);
    EXPECT_EQ(m.Get<CQELCFileMaskPageProps>()->MaskToggle, 1);
}

TEST(PageProperties, GuidelinesComeBackReversedAndOldRootsHaveNone) {
    CQELCFileFactory factory;
    const std::vector<Guideline> list = {{7, 1, 100}, {8, 0, 200}, {9, 1, -300}};
    auto root = factory.CreateRootPage("Editor ✓", "1.2.3", list);
    const std::string text = root->GetXmlText();
    EXPECT_NE(text.find("GuidelineNumber_P0"), std::string::npos);
    EXPECT_NE(text.find("GuidelineNumber_H2"), std::string::npos);
    CQELCFileRootPage back;
    ASSERT_EQ(Load(back, text), 0);
    EXPECT_EQ(back.Flattened().ApplicationName, "Editor ✓");
    EXPECT_EQ(back.Flattened().ApplicationVersion, "1.2.3");
    const std::vector<Guideline> expected = {{0, 1, -300}, {0, 0, 200}, {0, 1, 100}};
    EXPECT_EQ(back.Guidelines().Guidelines, expected);

    const std::string v2 = "Type=\"RootPage\" MajorVersion=\"2\"";
    CQELCFileRootPage old;
    ASSERT_EQ(Load(old, Replace(text, v2, "Type=\"RootPage\" MajorVersion=\"1\"")), 0);
    EXPECT_TRUE(old.Guidelines().Guidelines.empty());
    // A version 2 root without its guideline element is refused as missing
    // a property element.
    CQELCFileRootPage missing;
    EXPECT_EQ(Load(missing, RemoveElement(text, "GuidelinePageProperties")), 5);
    CQELCFileRootPage oldMissing;
    EXPECT_EQ(Load(oldMissing, Replace(RemoveElement(text, "GuidelinePageProperties"), v2,
                                       "Type=\"RootPage\" MajorVersion=\"1\"")),
              0);
    EXPECT_TRUE(oldMissing.Guidelines().Guidelines.empty());
    // Empty application strings are written as empty elements and come back empty.
    CQELCFileRootPage empty;
    ASSERT_EQ(Load(empty, factory.CreateRootPage("", "", {})->GetXmlText()), 0);
    EXPECT_EQ(empty.Flattened().ApplicationName, "");
    EXPECT_EQ(empty.Flattened().ApplicationVersion, "");
    CQELCFileRootPage noCount;
    ASSERT_EQ(Load(noCount, RemoveElement(text, "NumberOfGuidelines")), 0);
    EXPECT_TRUE(noCount.Guidelines().Guidelines.empty());
    // A count beyond the pairs present is refused, not trusted.
    auto big = factory.CreateRootPage("a", "b", {});
    std::string bigText = big->GetXmlText();
    bigText = Replace(bigText, "<NumberOfGuidelines>" + EncodeBinaryText("0"), "<NumberOfGuidelines>" + EncodeBinaryText("2000000000"));
    CQELCFileRootPage hostile;
    EXPECT_EQ(Load(hostile, bigText), 6);
}

TEST(PageProperties, RootTextListsEveryLayer) {
    CQELCFileFactory factory;
    auto root = factory.CreateRootPage("app", "1", {});
    root->BuildXml();
    CQELCFileRGBImagePage image;
    CQELCFileMaskPage mask;
    auto text = TextPage();
    auto curves = CurvesPage();
    for (CQELCFilePage* p : std::initializer_list<CQELCFilePage*>{&image, &mask, text.get(), curves.get()})
        ASSERT_TRUE(p->AppendToRootXml(root->Document()));
    const std::string page0 = root->GetXmlText();
    std::vector<std::int32_t> types;
    ASSERT_EQ(factory.ListPageTypes(page0, &types), 0);
    EXPECT_EQ(types, (std::vector<std::int32_t>{0, 31, 5}));
    EXPECT_TRUE(factory.QuickVersionCheck(page0));

    const std::string unknown = Replace(page0, "Type=\"MaskPage\"", "Type=\"HologramPage\"");
    EXPECT_FALSE(factory.QuickVersionCheck(unknown));
    ASSERT_EQ(factory.ListPageTypes(unknown, &types), 0);
    EXPECT_EQ(types, (std::vector<std::int32_t>{0, 31, 5}));
    const std::string newer = Replace(page0, "Type=\"TextPage\" MajorVersion=\"1\"", "Type=\"TextPage\" MajorVersion=\"3\"");
    EXPECT_FALSE(factory.QuickVersionCheck(newer));
    EXPECT_EQ(factory.ListPageTypes(newer, &types), 2);
    EXPECT_TRUE(types.empty());

    EXPECT_TRUE(factory.QuickVersionCheck(""));
    EXPECT_EQ(factory.ListPageTypes("", &types), 0);
    EXPECT_EQ(types, (std::vector<std::int32_t>{0}));
    EXPECT_TRUE(factory.QuickVersionCheck("<?xml version=\"1.0\"?><QELLayerProperties version=\"1\"/>"));
    EXPECT_EQ(factory.ListPageTypes("<?xml version=\"1.0\"?><QELLayerProperties version=\"1\"/>", &types), 1);
    EXPECT_FALSE(factory.QuickVersionCheck("<not xml"));
    EXPECT_EQ(factory.ListPageTypes("<not xml", &types), 6);
    EXPECT_EQ(factory.ListPageTypes(page0, nullptr), 6);
}

}  // namespace
