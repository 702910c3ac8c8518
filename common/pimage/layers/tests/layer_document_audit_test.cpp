// The document's whole-picture state, selection by handle, copies of the
// document and of its layers, and the active-layer forms of the pixel and
// mask operations.
#include <gtest/gtest.h>

#include "common/pimage/layers/adjustment_strings.h"
#include "common/pimage/layers/em_layer.h"
#include "common/pimage/layers/tests/layer_test_fixtures.h"
#include "common/pimage/layers/tests/layer_test_util.h"

namespace {

namespace fs = std::filesystem;
using namespace layer_test;

class DocumentAuditTest : public DocumentTest {
protected:
    // A layer of the given size that shows text (its pixels become a 1-bit
    // placeholder of that size).
    CEMLayerPtr MakeTextLayer(int w, int h, const std::string& text, float size) {
        auto layer = std::make_shared<CEMLayer>(dir, nullptr);
        layer->SetImage(Solid(w, h, 32, 0));
        layer->SetTextSettings(std::make_shared<CTextLayerSettings>(text, size));
        return layer;
    }
    CEMLayerPtr MakeAdjustmentLayer(int w, int h, std::int32_t type) {
        auto layer = std::make_shared<CEMLayer>(dir, nullptr);
        layer->SetImage(Solid(w, h, 32, 0));
        layer->SetAdjustmentSettings(std::make_shared<CAdjustmentLayerSettings>(type, "Adjust"));
        return layer;
    }
};

TEST_F(DocumentAuditTest, ResetForgetsTheSourceTheSizeAndTheLayers) {
    doc->SetSourcePixelFormat(kDIB_Gray8);
    doc->SetSourceImage(Solid(8, 8, 24, 1));
    doc->SetDocumentSize(50, 40);
    ASSERT_EQ(doc->InsertLayer(Solid(50, 40, 32, 9), 0), 0);
    const fs::path archive = doc->GetArchiveFolder();
    ASSERT_TRUE(fs::is_directory(archive));
    ASSERT_TRUE(doc->IsGreyscaleDocument());

    doc->Reset();
    EXPECT_EQ(doc->GetLayerCount(), 0);
    EXPECT_EQ(doc->GetSourcePixelFormat(), 0);
    EXPECT_FALSE(doc->IsGreyscaleDocument());
    EXPECT_FALSE(doc->GetSourceImage());
    EXPECT_EQ(doc->GetDocumentSize().cx, 0);
    EXPECT_EQ(doc->GetDocumentSize().cy, 0);
    EXPECT_FALSE(fs::exists(archive)) << "the archive folder goes with the layers";
    // A new picture after the reset takes its own size.
    ASSERT_EQ(doc->InsertLayer(Solid(12, 7, 32, 9), 0), 0);
    EXPECT_EQ(doc->GetDocumentSize().cx, 12);
    EXPECT_EQ(doc->GetDocumentSize().cy, 7);
}

TEST_F(DocumentAuditTest, LayerTypesAndSelection) {
    EXPECT_TRUE(doc->GetLayerTypes().empty());
    doc->InsertLayer(MakeTextLayer(4, 4, "T", 10), 0);
    Fill(0);
    ASSERT_EQ(doc->InsertLayer(Solid(4, 4, 32, 255), 1), 1);
    doc->InsertLayer(MakeAdjustmentLayer(4, 4, 7), 2);
    EXPECT_EQ(doc->GetLayerTypes(), (std::vector<std::int32_t>{31, 0, 7}));

    doc->SelectLayersByIndex({5, 1}, 0);
    EXPECT_EQ(doc->GetSelectedLayerIndices(), (std::vector<int>{1}));
    EXPECT_TRUE(doc->AreAllPixelLayersSelected()) << "the only pixel layer is selected";
    doc->SelectLayersByIndex({0, 2}, 0);
    EXPECT_EQ(doc->GetActiveLayerIndex(), 2) << "the topmost selected layer is the active one";
    EXPECT_FALSE(doc->AreAllPixelLayersSelected());

    // By handle: each layer with its own target, the document takes the last.
    auto foreign = std::make_shared<CEMLayer>();
    doc->SelectLayersByHandle({doc->GetLayer(2), foreign, doc->GetLayer(0)}, {1, 1, 0});
    EXPECT_EQ(doc->GetSelectedLayerIndices(), (std::vector<int>{0, 2}));
    EXPECT_FALSE(foreign->IsSelected()) << "a layer of no document is left alone";
    EXPECT_EQ(doc->GetActiveLayerIndex(), 2);
    EXPECT_EQ(doc->GetLayer(0)->GetEditTarget(), 0);
    EXPECT_EQ(doc->GetLayer(2)->GetEditTarget(), 1);
    EXPECT_EQ(doc->GetEditTarget(), 0);

    doc->SelectLayerAt(1, 1);
    doc->SelectLayersByHandle({}, {});
    EXPECT_EQ(doc->CountSelectedLayers(), 0);
    EXPECT_EQ(doc->GetEditTarget(), 1) << "no target given: unchanged";
}

TEST_F(DocumentAuditTest, NonPixelQueriesAndTheOversizeFlag) {
    Fill(1);
    doc->InsertLayer(MakeTextLayer(4, 4, "T", 10), 1);
    ASSERT_EQ(doc->InsertLayer(Solid(4, 4, 32, 255), 2), 2);
    struct Case {
        std::vector<int> listed;
        bool expected;
    } cases[] = {{{0, 2}, true}, {{0}, false}, {{}, false}, {{0, 1, 2}, true}};
    for (const auto& c : cases) EXPECT_EQ(doc->AreUnlistedLayersNonPixel(c.listed), c.expected) << c.listed.size();

    doc->GetLayer(2)->SetOversize(true);
    doc->GetLayer(0)->SetOversize(true);
    doc->ClearActiveLayerOversizeFlag();  // nothing active: nothing changes
    EXPECT_TRUE(doc->IsLayerOversize(2));
    doc->SelectLayerAt(2, 0);
    doc->ClearActiveLayerOversizeFlag();
    EXPECT_FALSE(doc->IsLayerOversize(2));
    EXPECT_TRUE(doc->IsLayerOversize(0));
}

TEST_F(DocumentAuditTest, ATextLayerBeingEditedHasAPendingChange) {
    doc->InsertLayer(MakeTextLayer(20, 10, "Edit", 12), 0);
    doc->SelectLayerAt(0, 0);
    auto text = doc->GetTextLayerSettingsAt(0);
    ASSERT_TRUE(text);
    EXPECT_FALSE(doc->HasPendingTransform(0, false));
    EXPECT_TRUE(doc->IsSimpleDocument());
    text->SetEditing(true);
    EXPECT_TRUE(doc->HasPendingTransform(0, false));
    EXPECT_TRUE(doc->HasPendingTransforms(true));
    EXPECT_FALSE(doc->IsSimpleDocument());
    text->SetEditing(false);
    EXPECT_FALSE(doc->HasPendingTransform(0, false));
}

TEST_F(DocumentAuditTest, HitTestFindsTextUnderThePoint) {
    ASSERT_EQ(doc->InsertLayer(Solid(200, 120, 24, 50), 0), 0);
    doc->InsertLayer(MakeTextLayer(200, 120, "WWWW", 60), 1);
    auto text = doc->GetTextLayerSettingsAt(1);
    ASSERT_TRUE(text);
    // A point on the text and one off it, as the text itself reports them.
    int onX = -1, onY = -1, offX = -1, offY = -1;
    for (int y = 0; y < 120; y += 2)
        for (int x = 0; x < 200; x += 2) {
            std::uint32_t pos = 0;
            const bool hit = text->HitTestPoint(static_cast<float>(x), static_cast<float>(y), pos);
            if (hit && onX < 0) onX = x, onY = y;
            if (!hit && offX < 0) offX = x, offY = y;
        }
    ASSERT_GE(onX, 0) << "the text covers some point";
    ASSERT_GE(offX, 0);
    EXPECT_EQ(doc->HitTestLayers(onX, onY), 1);
    EXPECT_EQ(doc->HitTestLayers(offX, offY), 0) << "beside the text the pixel layer below is hit";
    doc->SetLayerVisible(1, false);
    EXPECT_EQ(doc->HitTestLayers(onX, onY), 0);
}

TEST_F(DocumentAuditTest, CloneCarriesTheWholePictureState) {
    doc->SetDocumentSize(400, 300);
    ASSERT_EQ(doc->InsertLayer(Solid(400, 300, 32, 9), 0), 0);
    ASSERT_EQ(doc->InsertLayer(Solid(400, 300, 32, 7), 1), 1);
    doc->SetSourcePixelFormat(kDIB_Gray8);
    doc->SetSourceImage(Solid(400, 300, 24, 3));
    doc->SelectLayerAt(1, 1);
    doc->SetTemporaryLayer(1, doc->GetLayer(0), 1);

    auto clone = doc->Clone(100, 100);
    ASSERT_EQ(clone->GetLayerCount(), 2);
    EXPECT_EQ(clone->GetSourcePixelFormat(), kDIB_Gray8);
    EXPECT_EQ(clone->GetEditTarget(), 1);
    EXPECT_EQ(clone->GetTemporaryLayerIndex(), 1);
    CDIBPtr source = clone->GetSourceImage();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->GetWidth(), 100);
    EXPECT_EQ(source->GetHeight(), 75);
    // The clone's return layer is its own copy: releasing it frees it.
    EXPECT_EQ(clone->RemoveTemporaryLayer(), 0);
    EXPECT_EQ(clone->GetLayerCount(), 1);
    EXPECT_EQ(doc->GetLayerCount(), 2) << "the original is untouched";
}

TEST_F(DocumentAuditTest, CloneWithoutAStoredSizeKeepsThePixels) {
    // Layers put in directly leave the stored size unset.
    auto layer = std::make_shared<CEMLayer>(dir, nullptr);
    CDIBPtr pixels = Pattern(8, 6, 32, 3);
    layer->SetImage(pixels);
    EXPECT_EQ(doc->InsertLayer(CEMLayerPtr(), 0), -1) << "an empty handle is no layer";
    ASSERT_EQ(doc->InsertLayer(layer, 0), 0);
    auto clone = doc->Clone(100, 100);
    ASSERT_EQ(clone->GetLayerCount(), 1);
    CDIBPtr copy = clone->GetLayerTarget(0, 0);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, pixels) << "a copy, not the same bitmap";
    EXPECT_TRUE(SamePixels(copy, pixels));
}

TEST_F(DocumentAuditTest, CloneScalesTextLayersWithTheDocument) {
    doc->SetDocumentSize(200, 100);
    ASSERT_EQ(doc->InsertLayer(Solid(200, 100, 32, 9), 0), 0);
    doc->InsertLayer(MakeTextLayer(200, 100, "Title", 40), 1);
    auto clone = doc->Clone(100, 100);  // 100 x 50: half size
    ASSERT_EQ(clone->GetLayerCount(), 2);
    ASSERT_TRUE(clone->IsTextLayerAt(1));
    CDIBPtr placeholder = clone->GetLayerTarget(1, 0);
    ASSERT_TRUE(placeholder) << "the text layer keeps a placeholder giving its size";
    EXPECT_EQ(placeholder->GetWidth(), 100);
    EXPECT_EQ(placeholder->GetHeight(), 50);
    const float before = doc->GetTextLayerSettingsAt(1)->GetFontSizeAt(0);
    auto after = doc->Clone(200, 200)->GetTextLayerSettingsAt(1);  // same size: unchanged
    EXPECT_FLOAT_EQ(after->GetFontSizeAt(0), before);
    EXPECT_FLOAT_EQ(clone->GetTextLayerSettingsAt(1)->GetFontSizeAt(0), before / 2) << "the text follows the height";
    EXPECT_NE(clone->GetTextLayerSettingsAt(1), doc->GetTextLayerSettingsAt(1)) << "the original keeps its text";
}

TEST_F(DocumentAuditTest, CopiesOfALayerKeepItsMaskSwitch) {
    for (const int maskSwitch : {0, 1}) {
        CEMLayer layer(dir, nullptr);
        layer.SetImage(Solid(4, 4, 32, 9));
        layer.SetMask(Solid(4, 4, 8, 128));
        layer.SetMaskSwitch(maskSwitch);
        const auto duplicate = layer.Duplicate();
        const auto resized = layer.CloneResized(2, 2);
        for (const auto& copy : {duplicate, resized}) {
            ASSERT_TRUE(copy->GetMask());
            EXPECT_EQ(copy->GetMaskSwitch(), maskSwitch);
            EXPECT_EQ(static_cast<bool>(copy->GetScaledMaskRegion(2, 2, RECT{0, 0, 2, 2})), maskSwitch == 1);
        }
    }
}

TEST_F(DocumentAuditTest, RasterizedTextLayerKeepsTheNameItShowed) {
    Fill(1);
    auto text = MakeTextLayer(4, 4, "Big\nSale", 10);
    text->SetName("Stored");
    doc->InsertLayer(text, 1);
    ASSERT_EQ(doc->GetLayerDisplayName(1), "Big Sale");
    doc->RasterizeTextLayer(1, Solid(4, 4, 32, 1), true);
    EXPECT_FALSE(doc->IsTextLayerAt(1));
    EXPECT_EQ(doc->GetLayerName(1), "Big Sale");
}

TEST_F(DocumentAuditTest, ActiveLayerFormsFollowTheActiveLayerAndEditTarget) {
    Fill(2);
    // Nothing active: every form gives its empty value.
    EXPECT_FALSE(doc->GetActiveLayerTargetScaled(2, 2));
    EXPECT_FALSE(doc->ActiveLayerHasMask());
    EXPECT_EQ(doc->GetActiveLayerSize().cx, 0);
    doc->AddActiveLayerMask(true, true);
    EXPECT_FALSE(doc->HasLayerMask(0) || doc->HasLayerMask(1));

    doc->SelectLayerAt(1, 0);
    EXPECT_EQ(doc->GetActiveLayerSize().cx, 4);
    EXPECT_EQ(doc->GetActiveLayerTargetScaled(2, 2), doc->GetLayerTargetScaled(1, 0, 2, 2));
    doc->AddActiveLayerMask(false, true);
    ASSERT_TRUE(doc->ActiveLayerHasMask());
    EXPECT_TRUE(doc->IsActiveLayerMaskEnabled());
    EXPECT_EQ(doc->GetEditTarget(), 1) << "the new mask is being edited";
    EXPECT_EQ(doc->GetActiveLayerTargetThumbnail(2), doc->GetLayerTargetThumbnail(1, 1, 2));
    CDIBPtr maskPart = doc->GetActiveLayerTargetRect(4, 4, RECT{0, 0, 2, 2});
    ASSERT_TRUE(maskPart);
    EXPECT_EQ(maskPart->GetPixelFormat(), kDIB_Gray8);
    EXPECT_EQ(At(maskPart, 0, 0), 0) << "a black mask";

    doc->DeleteActiveLayerMask();
    EXPECT_FALSE(doc->HasLayerMask(1));
    EXPECT_EQ(doc->GetEditTarget(), 0);
    doc->AddActiveLayerMaskFromDIB(Solid(4, 4, 24, 200), false);
    CDIBPtr fromDib = doc->GetLayerTarget(1, 1);
    ASSERT_TRUE(fromDib);
    EXPECT_EQ(fromDib->GetPixelFormat(), kDIB_Gray8) << "converted to the layer's mask format";
    EXPECT_EQ(doc->GetEditTarget(), 0) << "not selected for editing";
}

TEST_F(DocumentAuditTest, FittingAnOversizeLayerCutsAMaskOfAnotherSize) {
    CEMLayer layer(dir, nullptr);
    layer.SetImage(Pattern(10, 8, 32, 1));
    layer.SetMask(Pattern(12, 9, 8, 2));
    layer.SetOversize(true);
    layer.FitToDocument(6, 4);
    ASSERT_TRUE(layer.GetImage());
    ASSERT_TRUE(layer.GetMask());
    EXPECT_EQ(layer.GetImage()->GetWidth(), 6);
    EXPECT_EQ(layer.GetImage()->GetHeight(), 4);
    EXPECT_EQ(layer.GetMask()->GetWidth(), 6);
    EXPECT_EQ(layer.GetMask()->GetHeight(), 4);
    EXPECT_FALSE(layer.IsOversize());
    // Each keeps its own bottom-left block: the bottom rows stay.
    EXPECT_EQ(At(layer.GetMask(), 0, 3), At(Pattern(12, 9, 8, 2), 0, 8));
    EXPECT_EQ(At(layer.GetImage(), 0, 3), At(Pattern(10, 8, 32, 1), 0, 7));
}

TEST_F(DocumentAuditTest, FittingALayerWithoutPixelsOnlyEndsItsPendingChange) {
    CEMLayer layer(dir, nullptr);
    layer.SetTransform(LayerMatrix{2, 0, 0, 2, 3, 1});
    layer.SetOversize(true);
    layer.FitToDocument(6, 4);
    EXPECT_EQ(layer.GetTransform(), kIdentityMatrix);
    EXPECT_FALSE(layer.IsOversize());
    EXPECT_FALSE(layer.GetImage());
    EXPECT_FALSE(layer.HasArchive());
}

TEST_F(DocumentAuditTest, BlankLayerTakesTheFormatOfTheLayerBelow) {
    struct Case {
        CDIBPtr below;
        DIBPixelFormat expected;
    } cases[] = {
        {GetDIBFactory()->GetDIB(6, 5, 16, 0, nullptr, nullptr, true), kDIB_Gray16},
        {Solid(6, 5, 8, 7), kDIB_Gray8},
        {Solid(6, 5, 24, 7), kDIB_BGR24},
        {Solid(6, 5, 32, 7), kDIB_BGRA32},
    };
    for (const auto& c : cases) {
        doc->RemoveAllLayers();
        doc->SetDocumentSize(0, 0);
        ASSERT_TRUE(c.below);
        ASSERT_EQ(doc->InsertLayer(c.below, 0), 0);
        ASSERT_EQ(doc->InsertBlankLayer(0), 1);
        CDIBPtr blank = doc->GetLayerTarget(1, 0);
        ASSERT_TRUE(blank);
        EXPECT_EQ(blank->GetPixelFormat(), c.expected) << c.below->GetBitCount();
        EXPECT_EQ(blank->GetWidth(), 6);
        EXPECT_EQ(blank->GetHeight(), 5);
    }
}

TEST_F(DocumentAuditTest, RemovingEveryLayerEndsTheTemporaryLayer) {
    Fill(3);
    doc->SetTemporaryLayer(2, doc->GetLayer(0), 0);
    doc->RemoveAllLayers();
    EXPECT_EQ(doc->GetTemporaryLayerIndex(), -1);
    Fill(3);
    EXPECT_EQ(doc->RemoveTemporaryLayer(), 0) << "only the return layer is released";
    EXPECT_EQ(doc->GetLayerCount(), 3) << "no layer of the new picture is deleted";
}

// The string lookup the user interface installs, in another language.
bool GermanWords(unsigned int id, std::string* out) {
    if (id == 8833) *out = "Ebene";
    else if (id == 8838) *out = "Kopie";
    else return false;
    return true;
}

TEST_F(DocumentAuditTest, DefaultNamesFollowTheInstalledStrings) {
    SetAdjustmentStringLoader(&GermanWords);
    struct Uninstall {
        ~Uninstall() { SetAdjustmentStringLoader(nullptr); }
    } uninstall;
    Fill(0);
    ASSERT_EQ(doc->InsertLayer(Solid(4, 4, 32, 1), 0), 0);
    ASSERT_EQ(doc->InsertLayer(Solid(4, 4, 32, 1), 1), 1);
    doc->SetLayerName("Foto", 1);
    ASSERT_EQ(doc->DuplicateLayer(1), 2);
    ASSERT_EQ(doc->DuplicateLayer(2), 3);
    SetAdjustmentStringLoader(nullptr);
    EXPECT_EQ(doc->GetLayerName(0), "Ebene 1");
    EXPECT_EQ(doc->GetLayerName(2), "Foto Kopie 1");
    EXPECT_EQ(doc->GetLayerName(3), "Foto Kopie 2");
    ASSERT_EQ(doc->InsertBlankLayer(3), 4);
    EXPECT_EQ(doc->GetLayerName(4), "Layer 1") << "without a lookup: the English word";
}

}  // namespace
