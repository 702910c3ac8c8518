#include "common/pimage/layerfile/document_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <utility>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/layers/layer_effects.h"
#include "common/pimage/layers/tests/layer_test_util.h"
#include "core/constants/blend_mode_names.h"

namespace {

using namespace layerfile;
namespace fs = std::filesystem;

class DocumentFileTest : public layer_test::ScratchFolderTest {
protected:
    CDIBPtr Random(int w, int h, int bpp, unsigned seed) {
        return layer_test::FillRandom(bpp == 8 ? factory->GetGrayDIB(w, h) : factory->GetDIB(w, h, bpp), seed);
    }
    static CDIBPtr Solid(int w, int h, int bpp, std::uint8_t v) { return layer_test::Solid(w, h, bpp, v); }
    static bool Same(const CDIBPtr& a, const CDIBPtr& b) { return layer_test::SamePixels(a, b); }

    // Every layer kind: a background, a multiplied layer with mask and offset,
    // a text layer with mask, an inverting adjustment through a mask and an
    // exposure adjustment without one.
    void BuildDocument(CEMMultiLayerManager& doc) {
        doc.SetSize(24, 16);
        doc.Guidelines() = {{0, 1, 5}, {0, 0, 9}};
        auto bg = std::make_shared<CEMLayer>();
        bg->SetName("Background");
        bg->SetImage(Solid(24, 16, 24, 120));
        auto cam = std::make_shared<LayerCameraSettings>();
        cam->CameraModel = "Body";
        cam->ISO = 400;
        cam->Aperture = 5.6;
        bg->SetCameraSettings(cam);
        doc.InsertLayer(bg, 0);

        auto mul = std::make_shared<CEMLayer>();
        mul->SetName("Multiplied ü");
        mul->SetImage(Random(10, 8, 32, 1));
        mul->SetMask(Random(10, 8, 8, 2));
        mul->SetMaskFeathering(3);
        mul->SetBlendMode(BlendModeFromName("Multiply"));
        mul->SetOpacity(70);
        mul->SetTransform({1, 0, 0, 1, 5, 4});
        mul->SetClipped(true);
        mul->EffectValues().assign(31, 0);
        mul->EffectValues()[2] = 1;
        mul->EffectValues()[3] = 22.5;
        doc.InsertLayer(mul, 1);

        auto text = std::make_shared<CEMLayer>();
        qel::CXMLParser ts;
        ASSERT_TRUE(ts.Parse("<TextLayerSetting version=\"1\"><StringWithFormating version=\"1\">Hi</StringWithFormating>"
                             "<Renamed>0</Renamed></TextLayerSetting>"));
        text->SetTextSettings(std::make_shared<CTextLayerSettings>(ts.GetRoot()));
        text->SetName("Hi");
        text->SetImage(Random(24, 16, 32, 3));
        text->SetMask(Solid(24, 16, 8, 128));
        text->SetMaskSwitch(0);
        text->SetBlendMode(BlendModeFromName("Screen"));
        doc.InsertLayer(text, 2);

        auto inv = std::make_shared<CEMLayer>();
        inv->SetAdjustmentSettings(std::make_shared<CAdjustmentLayerInvertSettings>());
        CDIBPtr half = Solid(24, 16, 8, 0);
        for (int r = 0; r < 8; ++r) std::memset(half->GetScanLine(r), 255, 24);
        inv->SetMask(half);
        inv->SetName("Invert");
        doc.InsertLayer(inv, 3);

        auto exp = std::make_shared<CEMLayer>();
        auto es = std::make_shared<CAdjustmentLayerExposureSettings>();
        es->Params["Exposure"] = "0.5";
        exp->SetAdjustmentSettings(es);
        exp->SetOpacity(50);
        exp->SetVisible(false);
        doc.InsertLayer(exp, 4);
    }

};

TEST_F(DocumentFileTest, EveryLayerKindSavesAndReloadsIdentically) {
    CEMMultiLayerManager doc;
    BuildDocument(doc);
    const fs::path file = dir / "doc.qelc";
    ASSERT_TRUE(SaveLayeredDocument(file, doc, "Tolvex", "1.0"));
    std::vector<QELCRawPage> raw;
    ASSERT_TRUE(ReadQELCFile(file, &raw));
    EXPECT_EQ(raw.size(), 1u + 1 + 2 + 2 + 1 + 1) << "composite, background, image+mask, text+mask, two adjustment pages";

    CEMMultiLayerManager back;
    ASSERT_EQ(LoadLayeredDocument(file, &back), 0);
    EXPECT_EQ(back.GetWidth(), 24);
    EXPECT_EQ(back.GetHeight(), 16);
    EXPECT_EQ(back.Guidelines(), (std::vector<CEMMultiLayerManager::GuidelineRecord>{{0, 0, 9}, {0, 1, 5}}));
    ASSERT_EQ(back.GetLayerCount(), doc.GetLayerCount());
    for (int i = 0; i < doc.GetLayerCount(); ++i) {
        const auto a = doc.GetLayer(i), b = back.GetLayer(i);
        SCOPED_TRACE(a->GetName());
        EXPECT_EQ(b->GetName(), a->GetName());
        EXPECT_EQ(b->GetLayerTypeId(), a->GetLayerTypeId());
        EXPECT_EQ(b->GetBlendMode(), a->GetBlendMode());
        EXPECT_EQ(b->GetOpacity(), a->GetOpacity());
        EXPECT_EQ(b->IsVisible(), a->IsVisible());
        EXPECT_EQ(b->IsClipped(), a->IsClipped());
        EXPECT_EQ(b->GetTransform(), a->GetTransform());
        EXPECT_EQ(b->GetMaskFeathering(), a->GetMaskFeathering());
        EXPECT_EQ(b->GetMaskSwitch(), a->GetMaskSwitch());
        if (!a->IsAdjustmentLayer()) {
            EXPECT_TRUE(Same(b->GetImage(), a->GetImage()));
        }
        if (a->GetMask()) {
            EXPECT_TRUE(Same(b->GetMask(), a->GetMask()));
        }
        EXPECT_EQ(static_cast<bool>(b->GetCameraSettings()), static_cast<bool>(a->GetCameraSettings()));
        if (a->GetCameraSettings() && b->GetCameraSettings()) {
            EXPECT_EQ(*b->GetCameraSettings(), *a->GetCameraSettings());
        }
    }
    EXPECT_EQ(back.GetLayer(1)->EffectValues()[3], 22.5);
    EXPECT_EQ(back.GetLayer(4)->GetAdjustmentSettings()->Params.at("Exposure"), "0.5");
    std::string text;
    qel::CXMLParser::WriteNode(text, back.GetLayer(2)->GetTextSettings()->GetElement());
    EXPECT_NE(text.find("StringWithFormating"), std::string::npos);

    const CDIBPtr before = doc.RenderComposite();
    EXPECT_TRUE(Same(back.RenderComposite(), before));
    EXPECT_TRUE(Same(raw[0].bitmap, before)) << "page 0 holds the composite";
}

TEST_F(DocumentFileTest, PreviewPageShowsTheLayerEffects) {
    // A grey background under a white square on a clear layer casting a hard
    // black shadow 3 pixels down.
    CEMMultiLayerManager doc;
    doc.SetSize(12, 10);
    auto bg = std::make_shared<CEMLayer>();
    bg->SetImage(Solid(12, 10, 24, 160));
    doc.InsertLayer(bg, 0);
    CDIBPtr square = Solid(12, 10, 32, 0);
    for (int y = 2; y <= 4; ++y)  // rows from the top
        for (int x = 3; x <= 6; ++x) std::memset(square->GetScanLine(9 - y) + x * 4, 255, 4);
    auto top = std::make_shared<CEMLayer>();
    top->SetImage(square);
    doc.InsertLayer(top, 1);
    CLayerEffectStack stack;
    auto& drop = dynamic_cast<CLayerEffectDropShadow&>(*stack.GetEffect(LAYER_EFFECT_DROP_SHADOW));
    drop.IsActive = true;
    drop.BlurRadius = 0;
    drop.Distance = 3;
    drop.Angle = 90;
    doc.SetLayerEffects(1, stack);

    const fs::path file = dir / "shadow.qelc";
    ASSERT_TRUE(SaveLayeredDocument(file, doc, "Tolvex", "1.0"));
    std::vector<QELCRawPage> raw;
    ASSERT_TRUE(ReadQELCFile(file, &raw));
    ASSERT_FALSE(raw.empty());
    const CDIBPtr preview = raw[0].bitmap;
    ASSERT_TRUE(preview);
    ASSERT_EQ(preview->GetBitCount(), 32);
    const auto px = [&](int x, int y) { return preview->GetScanLine(9 - y) + x * 4; };
    EXPECT_EQ(px(4, 3)[0], 255) << "the square";
    EXPECT_LE(px(4, 6)[0], 3) << "its shadow below it";
    EXPECT_EQ(px(4, 6)[3], 255);
    EXPECT_EQ(px(4, 8)[0], 160) << "past the shadow";
    EXPECT_EQ(px(9, 6)[0], 160) << "beside the shadow";

    CEMMultiLayerManager back;
    ASSERT_EQ(LoadLayeredDocument(file, &back), 0);
    EXPECT_TRUE(back.GetLayerEffects(1).Equals(stack));
    EXPECT_TRUE(Same(back.RenderComposite(), preview)) << "the reloaded document draws the same shadow";
}

TEST_F(DocumentFileTest, CompositeAppliesMasksOpacityAndAdjustments) {
    CEMMultiLayerManager doc;
    doc.SetSize(4, 2);
    auto bg = std::make_shared<CEMLayer>();
    bg->SetImage(Solid(4, 2, 24, 100));
    doc.InsertLayer(bg, 0);
    auto top = std::make_shared<CEMLayer>();
    top->SetImage(Solid(2, 2, 24, 200));
    top->SetOpacity(50);
    top->SetTransform({1, 0, 0, 1, 2, 0});
    doc.InsertLayer(top, 1);
    auto inv = std::make_shared<CEMLayer>();
    inv->SetAdjustmentSettings(std::make_shared<CAdjustmentLayerInvertSettings>());
    CDIBPtr mask = Solid(4, 2, 8, 0);
    mask->GetScanLine(1)[0] = 255;  // top-left pixel only
    inv->SetMask(mask);
    doc.InsertLayer(inv, 2);
    CDIBPtr out = doc.RenderComposite();
    ASSERT_TRUE(out);
    const auto px = [&](int x, int y) { return out->GetScanLine(1 - y) + x * 4; };
    EXPECT_EQ(px(0, 0)[0], 255 - 100);               // inverted through the mask
    EXPECT_EQ(px(1, 0)[0], 100);                     // outside the mask
    EXPECT_NEAR(px(3, 1)[0], 150, 1);                // half of 200 over 100
    EXPECT_EQ(px(3, 1)[3], 255);
    inv->SetMaskSwitch(0);
    EXPECT_EQ(doc.RenderComposite()->GetScanLine(0)[4], 255 - 100) << "mask switched off: everywhere";
}

TEST_F(DocumentFileTest, ClippedLayerShowsOnlyWhereItsBaseCovers) {
    CEMMultiLayerManager doc;
    doc.SetSize(4, 1);
    auto bg = std::make_shared<CEMLayer>();
    bg->SetImage(Solid(4, 1, 24, 10));
    doc.InsertLayer(bg, 0);
    auto base = std::make_shared<CEMLayer>();
    CDIBPtr shape = Solid(2, 1, 32, 50);  // alpha 50 over columns 1..2
    for (int x = 0; x < 2; ++x) shape->GetScanLine(0)[x * 4 + 3] = x == 0 ? 255 : 0;
    base->SetImage(shape);
    base->SetTransform({1, 0, 0, 1, 1, 0});
    doc.InsertLayer(base, 1);
    auto clipped = std::make_shared<CEMLayer>();
    clipped->SetImage(Solid(4, 1, 24, 200));
    clipped->SetClipped(true);
    doc.InsertLayer(clipped, 2);
    CDIBPtr out = doc.RenderComposite();
    const std::uint8_t* row = out->GetScanLine(0);
    EXPECT_EQ(row[0 * 4], 10) << "outside the base";
    EXPECT_EQ(row[1 * 4], 200) << "where the base is opaque";
    EXPECT_EQ(row[2 * 4], 10) << "where the base is transparent";
    EXPECT_EQ(row[3 * 4], 10);
    clipped->SetClipped(false);
    EXPECT_EQ(doc.RenderComposite()->GetScanLine(0)[0], 200);
}

TEST_F(DocumentFileTest, UnreadableFilesLeaveAnEmptyDocument) {
    CEMMultiLayerManager doc;
    BuildDocument(doc);
    EXPECT_EQ(LoadLayeredDocument(dir / "none.qelc", &doc), 6);
    EXPECT_EQ(doc.GetLayerCount(), 0);
    std::ofstream(dir / "junk.qelc", std::ios::binary) << "QELC\x01\x00\x00\x00garbage";
    EXPECT_EQ(LoadLayeredDocument(dir / "junk.qelc", &doc), 6);
    // A mask page with no layer before it does not make a document.
    CQELCFileMaskPage mask;
    std::vector<QELCRawPage> pages = {{Solid(4, 4, 32, 9), {}}, {Solid(4, 4, 8, 1), mask.GetXmlText()}};
    CQELCFileFactory f;
    auto root = f.CreateRootPage("a", "b", {});
    pages[0].text = root->GetXmlText();
    ASSERT_TRUE(WriteQELCFile(dir / "orphan.qelc", pages));
    EXPECT_EQ(LoadLayeredDocument(dir / "orphan.qelc", &doc), 4);
    EXPECT_EQ(doc.GetLayerCount(), 0);
}

// Cut files are refused wherever the cut falls, also inside the composite
// whose pixels loading passes over.
TEST_F(DocumentFileTest, CutFilesAreRefusedWhereverTheCutFalls) {
    CEMMultiLayerManager doc;
    BuildDocument(doc);
    const fs::path file = dir / "whole.qelc";
    ASSERT_TRUE(SaveLayeredDocument(file, doc, "Tolvex", "1.0"));
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t compositeEnd = 13 + 20 + 24 * 16 * 4;
    ASSERT_GT(bytes.size(), compositeEnd);
    for (const std::size_t cut : {std::size_t{12}, std::size_t{40}, compositeEnd - 1, compositeEnd + 2,
                                  bytes.size() / 2, bytes.size() - 1}) {
        std::ofstream(dir / "cut.qelc", std::ios::binary | std::ios::trunc) << bytes.substr(0, cut);
        CEMMultiLayerManager back;
        BuildDocument(back);
        EXPECT_EQ(LoadLayeredDocument(dir / "cut.qelc", &back), 6) << cut;
        EXPECT_EQ(back.GetLayerCount(), 0) << cut;
    }
}

// A file of one page without text loads as one pixel layer of its size.
TEST_F(DocumentFileTest, FileOfOneBitmapLoadsAsOneLayer) {
    const CDIBPtr image = Random(7, 5, 24, 4);
    ASSERT_TRUE(WriteQELCFile(dir / "one.qelc", {{image, {}}}));
    CEMMultiLayerManager back;
    ASSERT_EQ(LoadLayeredDocument(dir / "one.qelc", &back), 0);
    EXPECT_EQ(back.GetWidth(), 7);
    EXPECT_EQ(back.GetHeight(), 5);
    ASSERT_EQ(back.GetLayerCount(), 1);
    EXPECT_TRUE(Same(back.GetLayer(0)->GetImage(), image));
}

}  // namespace

namespace {

// Pixels of a 32-bit composite whose green channel is below 128.
int DarkCount(const CDIBPtr& dib) {
    int n = 0;
    for (int r = 0; r < dib->GetHeight(); ++r)
        for (int x = 0; x < dib->GetWidth(); ++x) n += dib->GetScanLine(r)[x * 4 + 1] < 128;
    return n;
}

TEST_F(DocumentFileTest, TextLayerKeepsItsTextPlacementAndGlyphs) {
    CEMMultiLayerManager doc;
    doc.SetSize(160, 80);
    auto bg = std::make_shared<CEMLayer>();
    bg->SetImage(Solid(160, 80, 24, 255));
    doc.InsertLayer(bg, 0);
    auto settings = std::make_shared<CTextLayerSettings>("Tolvex", 30);
    settings->SetFont("Liberation Serif", 700, 5, 0, {0, 0xFFFFFFFF});
    settings->SetColor({0, 0, 0.5f, 1}, {0, 0xFFFFFFFF});
    settings->SetTransform({1, 0, 0, 1, 90, 35});
    auto text = std::make_shared<CEMLayer>();
    text->SetTextSettings(settings);
    text->SetName("Tolvex");
    text->SetOpacity(90);
    doc.InsertLayer(text, 1);

    const CDIBPtr before = doc.RenderComposite();
    ASSERT_TRUE(before);
    ASSERT_GT(DarkCount(before), 100) << "the text is drawn into the composite";

    const fs::path file = dir / "text.qelc";
    ASSERT_TRUE(SaveLayeredDocument(file, doc, "Tolvex", "1.0"));
    CEMMultiLayerManager back;
    ASSERT_EQ(LoadLayeredDocument(file, &back), 0);
    ASSERT_EQ(back.GetLayerCount(), 2);
    const auto& t = back.GetLayer(1)->GetTextSettings();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetText(), "Tolvex");
    EXPECT_EQ(t->GetFontFamilyNameAt(2), "Liberation Serif");
    EXPECT_EQ(std::get<2>(t->GetFontStyleAt(2)), 700);
    EXPECT_FLOAT_EQ(t->GetFontSizeAt(2), settings->GetFontSizeAt(2));
    EXPECT_EQ(t->GetTransform().m31, 90);
    EXPECT_EQ(t->GetTransform().m32, 35);
    EXPECT_EQ(back.GetLayer(1)->GetOpacity(), 90);
    EXPECT_TRUE(Same(back.RenderComposite(), before)) << "same glyphs in the same place";

    // Saving the reloaded document again gives the same text element.
    std::string first, second;
    qel::CXMLParser::WriteNode(first, settings->GetElement());
    qel::CXMLParser::WriteNode(second, t->GetElement());
    EXPECT_EQ(second, first);
}

TEST_F(DocumentFileTest, PixelLayerTurnedIntoTextSavesItsText) {
    // Becoming a text layer leaves a 1-bit placeholder in place of the
    // pixels; the page stores the rendered text instead, even when the text
    // is emptied and draws nothing.
    for (const std::string text : {"Hi", ""}) {
        SCOPED_TRACE(text);
        CEMMultiLayerManager doc;
        doc.SetSize(24, 16);
        auto bg = std::make_shared<CEMLayer>();
        bg->SetImage(Solid(24, 16, 24, 200));
        doc.InsertLayer(bg, 0);
        auto layer = std::make_shared<CEMLayer>();
        layer->SetImage(Random(24, 16, 32, 9));
        auto settings = std::make_shared<CTextLayerSettings>("Hi", 12);
        settings->SetTransform({1, 0, 0, 1, 2, 2});
        layer->SetTextSettings(settings);
        if (text.empty()) settings->DeleteText(0, 2);
        doc.InsertLayer(layer, 1);
        const fs::path file = dir / "converted.qelc";
        ASSERT_TRUE(SaveLayeredDocument(file, doc, "Tolvex", "1.0"));
        CEMMultiLayerManager back;
        ASSERT_EQ(LoadLayeredDocument(file, &back), 0);
        ASSERT_EQ(back.GetLayerCount(), 2);
        ASSERT_TRUE(back.IsTextLayerAt(1));
        EXPECT_EQ(back.GetTextLayerSettingsAt(1)->GetText(), text);
        EXPECT_TRUE(Same(back.RenderComposite(), doc.RenderComposite()));
    }
}

// Saving reuses the composite the document already drew while it is current.
class KeptCompositeTest : public DocumentFileTest {
protected:
    static std::string Bytes(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    CDIBPtr SavedPreview(const CEMMultiLayerManager& doc, const std::string& name) {
        const fs::path file = dir / name;
        if (!SaveLayeredDocument(file, doc, "Tolvex", "1.0")) return {};
        std::vector<QELCRawPage> raw;
        if (!ReadQELCFile(file, &raw) || raw.empty()) return {};
        return raw[0].bitmap;
    }
};

TEST_F(KeptCompositeTest, SaveAfterCompositeDrawsNothingAndWritesTheSameBytes) {
    // Reference: a document saved without a composite drawn before.
    CEMMultiLayerManager fresh;
    BuildDocument(fresh);
    ASSERT_TRUE(SaveLayeredDocument(dir / "fresh.qelc", fresh, "Tolvex", "1.0"));
    EXPECT_EQ(fresh.GetCompositeDrawCount(), 1u);

    CEMMultiLayerManager doc;
    BuildDocument(doc);
    CDIBPtr mine = doc.RenderComposite();
    ASSERT_TRUE(mine);
    const CDIBPtr drawn = factory->CloneDIB(mine);
    EXPECT_TRUE(doc.IsCompositeCurrent());
    // The caller's bitmap is its own: scribbling on it leaves the kept one.
    for (int r = 0; r < mine->GetHeight(); ++r)
        std::memset(mine->GetScanLine(r), 7, static_cast<std::size_t>(mine->GetStride()));
    const std::uint64_t draws = doc.GetCompositeDrawCount();
    ASSERT_TRUE(SaveLayeredDocument(dir / "kept.qelc", doc, "Tolvex", "1.0"));
    EXPECT_EQ(doc.GetCompositeDrawCount(), draws) << "the save drew the composite again";
    EXPECT_EQ(Bytes(dir / "kept.qelc"), Bytes(dir / "fresh.qelc"));
    std::vector<QELCRawPage> raw;
    ASSERT_TRUE(ReadQELCFile(dir / "kept.qelc", &raw));
    EXPECT_TRUE(Same(raw[0].bitmap, drawn));

    // Changes that leave the picture alone keep it; a second save reuses it too.
    doc.SetLayerName("Renamed", 0);
    ASSERT_TRUE(SaveLayeredDocument(dir / "again.qelc", doc, "Tolvex", "1.0"));
    EXPECT_EQ(doc.GetCompositeDrawCount(), draws);
}

TEST_F(KeptCompositeTest, EveryKindOfChangeMakesTheSaveDrawAnew) {
    struct Case {
        const char* what;
        std::function<void(CEMMultiLayerManager&)> prepare;  // before the first composite
        std::function<void(CEMMultiLayerManager&)> change;
    };
    const auto none = [](CEMMultiLayerManager&) {};
    // Layer 1 drawn plainly over the background, where a shadow shows.
    const auto plainLayer1 = [](CEMMultiLayerManager& d) {
        d.SetLayerClipped(1, false);
        d.DeleteLayerMask(1);
        d.SetLayerBlendMode(1, BlendModeFromName("Normal"));
        d.SetLayerOpacity(1, 100);
    };
    // A hard drop shadow 3 pixels down.
    const auto shadow = [] {
        CLayerEffectStack stack;
        auto& drop = dynamic_cast<CLayerEffectDropShadow&>(*stack.GetEffect(LAYER_EFFECT_DROP_SHADOW));
        drop.IsActive = true;
        drop.BlurRadius = 0;
        drop.Distance = 3;
        drop.Angle = 90;
        return stack;
    };
    // Layer 2 showing legible dark text in normal mode.
    const auto legibleText = [](CEMMultiLayerManager& d) {
        auto t = std::make_shared<CTextLayerSettings>("Hi", 12);
        t->SetTransform({1, 0, 0, 1, 2, 2});
        d.GetLayer(2)->SetTextSettings(t);
        d.SetLayerBlendMode(2, BlendModeFromName("Normal"));
    };
    const Case cases[] = {
        {"image replaced through the document", none,
         [&](CEMMultiLayerManager& d) { d.SetLayerTarget(Solid(24, 16, 24, 30), 0, 0, false); }},
        {"image replaced on the layer", none,
         [&](CEMMultiLayerManager& d) { d.GetLayer(0)->SetImage(Solid(24, 16, 24, 30)); }},
        {"pixels changed in place, caches cleared by the caller", none,
         [](CEMMultiLayerManager& d) {
             CDIBPtr img = d.GetLayer(0)->GetImage();
             for (int r = 0; r < img->GetHeight(); ++r) std::memset(img->GetScanLine(r), 10, 24 * 3);
             d.GetCompositeBlendingCache()->Clear();
         }},
        {"mask replaced", none, [&](CEMMultiLayerManager& d) { d.GetLayer(3)->SetMask(Solid(24, 16, 8, 255)); }},
        {"mask inverted", none, [](CEMMultiLayerManager& d) { d.GetLayer(3)->InvertMask(); }},
        {"mask switched off", none, [](CEMMultiLayerManager& d) { d.SetLayerMaskEnabled(3, false); }},
        {"mask deleted", none, [](CEMMultiLayerManager& d) { d.DeleteLayerMask(3); }},
        {"order", none, [](CEMMultiLayerManager& d) { d.MoveLayer(1, 3); }},
        {"layer deleted", none, [](CEMMultiLayerManager& d) { d.DeleteLayer(3); }},
        {"layer replaced at the same place", none,
         [&](CEMMultiLayerManager& d) {
             d.DeleteLayer(0);
             auto l = std::make_shared<CEMLayer>();
             l->SetImage(Solid(24, 16, 24, 60));
             d.InsertLayer(l, 0);
         }},
        {"visibility through the document", none, [](CEMMultiLayerManager& d) { d.SetLayerVisible(4, true); }},
        {"visibility on the layer", none, [](CEMMultiLayerManager& d) { d.GetLayer(3)->SetVisible(false); }},
        {"opacity", none, [](CEMMultiLayerManager& d) { d.SetLayerOpacity(1, 20); }},
        {"opacity on the layer", none, [](CEMMultiLayerManager& d) { d.GetLayer(1)->SetOpacity(20); }},
        {"blend mode", none, [](CEMMultiLayerManager& d) { d.SetLayerBlendMode(1, BlendModeFromName("Normal")); }},
        {"clipping", none, [](CEMMultiLayerManager& d) { d.GetLayer(1)->SetClipped(false); }},
        {"position", none, [](CEMMultiLayerManager& d) { d.GetLayer(1)->SetTransform({1, 0, 0, 1, 1, 1}); }},
        {"effect values written in place", plainLayer1,
         [&](CEMMultiLayerManager& d) {
             CEMLayer shadowed;
             shadowed.SetEffectStack(shadow());
             d.GetLayer(1)->EffectValues() = std::as_const(shadowed).EffectValues();
         }},
        {"effects through the document", plainLayer1, [&](CEMMultiLayerManager& d) { d.SetLayerEffects(1, shadow()); }},
        {"adjustment settings changed in place", [](CEMMultiLayerManager& d) { d.SetLayerVisible(4, true); },
         [](CEMMultiLayerManager& d) { d.GetLayer(4)->GetAdjustmentSettings()->Params["Exposure"] = "-1.5"; }},
        {"adjustment settings replaced", none,
         [](CEMMultiLayerManager& d) {
             auto es = std::make_shared<CAdjustmentLayerExposureSettings>();
             es->Params["Exposure"] = "1";
             d.SetAdjustmentSettingsAt(3, es);
         }},
        {"text edited in place", legibleText,
         [](CEMMultiLayerManager& d) { d.GetLayer(2)->GetTextSettings()->DeleteText(0, 2); }},
        {"document size", none, [](CEMMultiLayerManager& d) { d.SetDocumentSize(20, 16); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CEMMultiLayerManager doc;
        BuildDocument(doc);
        c.prepare(doc);
        const CDIBPtr before = doc.RenderComposite();
        ASSERT_TRUE(before);
        const std::uint64_t draws = doc.GetCompositeDrawCount();
        c.change(doc);
        EXPECT_FALSE(doc.IsCompositeCurrent());
        const CDIBPtr preview = SavedPreview(doc, "changed.qelc");
        ASSERT_TRUE(preview);
        EXPECT_EQ(doc.GetCompositeDrawCount(), draws + 1) << "the save drew anew";
        EXPECT_FALSE(Same(preview, before)) << "the preview shows the change";
        EXPECT_TRUE(Same(preview, doc.RenderComposite())) << "and is the document as it is now";
    }
}

}  // namespace
