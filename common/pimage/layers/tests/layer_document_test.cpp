#include <gtest/gtest.h>

#include "common/pimage/layers/em_multi_layer_manager.h"
#include "common/pimage/layers/tests/layer_test_fixtures.h"
#include "common/pimage/layers/tests/layer_test_util.h"

namespace {

namespace fs = std::filesystem;
using namespace layer_test;

class LayerDocumentTest : public DocumentTest {
protected:
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (int i = 0; i < doc->GetLayerCount(); ++i) out.push_back(doc->GetLayerName(i));
        return out;
    }
};

TEST_F(LayerDocumentTest, UniqueLayerNames) {
    struct Case {
        std::vector<std::string> existing;
        std::string base;
        bool copy;
        std::string expected;
    } cases[] = {
        {{}, "", true, "Layer 1"},
        {{"Layer 1", "Layer 2"}, "", true, "Layer 3"},
        {{"Layer"}, "", true, "Layer 2"},              // the bare word counts as 1
        {{"Layer 02", "Layer 2x"}, "", true, "Layer 1"},  // neither counts
        {{"Layer5"}, "", true, "Layer 6"},
        {{"Photo"}, "Photo", true, "Photo copy 1"},
        {{"Photo", "Photo copy 1"}, "Photo copy 1", true, "Photo copy 2"},
        {{"copy"}, "copy", true, "copy copy 1"},
        {{"  Sky  "}, "  Sky  ", true, "Sky copy 1"},
        {{"Curves 1"}, "Curves", false, "Curves 2"},
    };
    for (const auto& c : cases) {
        CEMMultiLayerManager d(dir);
        for (const auto& name : c.existing) {
            auto layer = std::make_shared<CEMLayer>();
            layer->SetName(name);
            d.InsertLayer(layer, d.GetLayerCount());
        }
        EXPECT_EQ(d.MakeUniqueLayerName(c.base, c.copy), c.expected) << "base '" << c.base << "'";
    }
}

TEST_F(LayerDocumentTest, InsertingImagesNamesSizesAndFitsThem) {
    EXPECT_EQ(doc->InsertLayer(CDIBPtr(), 0), -1);
    EXPECT_EQ(doc->GetLayerCount(), 0);

    ASSERT_EQ(doc->InsertLayer(Solid(3, 4, 32, 200), -1), 0);
    EXPECT_EQ(doc->GetLayerName(0), "Layer 1");
    EXPECT_EQ(doc->GetDocumentSize().cx, 3);
    EXPECT_EQ(doc->GetDocumentSize().cy, 4);
    EXPECT_EQ(doc->CountSelectedLayers(), 0) << "inserting does not select";

    // A 4 x 3 image over the 3 x 4 reference becomes 4 x 4, image at the bottom-left.
    ASSERT_EQ(doc->InsertLayer(Solid(4, 3, 32, 200), 1), 1);
    CDIBPtr fitted = doc->GetLayer(1)->GetImage();
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->GetWidth(), 4);
    EXPECT_EQ(fitted->GetHeight(), 4);
    EXPECT_EQ(At(fitted, 0, 0, 3), 0) << "top row is transparent";
    EXPECT_EQ(At(fitted, 3, 3, 3), 200);
    EXPECT_EQ(At(fitted, 0, 1, 0), 200);
    EXPECT_TRUE(doc->IsLayerOversize(1));
    EXPECT_FALSE(doc->IsLayerOversize(0));
    EXPECT_EQ(doc->GetLayerName(1), "Layer 2");

    // Keep size; a scale becomes the transform; a position out of range is refused.
    ASSERT_EQ(doc->InsertLayer(Solid(2, 2, 24, 1), 0, true, 2.0f, 0.5f), 0);
    EXPECT_EQ(doc->GetLayer(0)->GetImage()->GetWidth(), 2);
    EXPECT_EQ(doc->GetLayerTransform(0), (LayerMatrix{2, 0, 0, 0.5f, 0, 0}));
    EXPECT_EQ(doc->InsertLayer(Solid(2, 2, 24, 1), 9), -1);
}

TEST_F(LayerDocumentTest, BlankLayerOnEmptyDocument) {
    ASSERT_EQ(doc->InsertBlankLayer(-1), 0);
    CDIBPtr image = doc->GetLayer(0)->GetImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 100);
    EXPECT_EQ(image->GetHeight(), 100);
    EXPECT_EQ(image->GetBitCount(), 24);
    EXPECT_EQ(doc->GetLayerName(0), "Layer 1");
    // Above the active layer, at the document's size and depth.
    doc->SelectLayerAt(0, 0);
    ASSERT_EQ(doc->InsertBlankLayer(-1), 1);
    EXPECT_EQ(doc->GetLayer(1)->GetImage()->GetWidth(), 100);
}

TEST_F(LayerDocumentTest, DeletingMovesTheSelection) {
    struct Case {
        int active, removed, expectedReturn, expectedActive;
    } cases[] = {
        {0, 0, 0, 0},   // former layer 1 is now active
        {2, 2, 1, 1},
        {1, 2, 1, 1},   // above the active one: active stays
        {2, 0, 1, 1},   // below: active index moves down
        {-1, 1, -1, -1},
    };
    for (const auto& c : cases) {
        doc->RemoveAllLayers();
        Fill(3);
        if (c.active >= 0) doc->SelectLayerAt(c.active, 1);
        const std::string keep = c.active >= 0 && c.active != c.removed ? doc->GetLayerName(c.active) : "";
        EXPECT_EQ(doc->DeleteLayer(c.removed), c.expectedReturn);
        EXPECT_EQ(doc->GetActiveLayerIndex(), c.expectedActive);
        if (!keep.empty()) {
            EXPECT_EQ(doc->GetLayerName(doc->GetActiveLayerIndex()), keep);
        }
        if (c.expectedActive >= 0) {
            EXPECT_EQ(doc->GetEditTarget(), 0) << "the edit target goes to the image";
        }
    }
    doc->RemoveAllLayers();
    Fill(1);
    doc->SelectLayerAt(0, 0);
    EXPECT_EQ(doc->DeleteLayer(0), 0);
    EXPECT_EQ(doc->GetActiveLayerIndex(), -1);
    EXPECT_EQ(doc->DeleteLayer(0), -1);
}

TEST_F(LayerDocumentTest, DuplicateAndMove) {
    Fill(3);
    doc->SetLayerName("Photo", 1);
    doc->SelectLayerAt(1, 0);
    EXPECT_EQ(doc->DuplicateLayer(1), 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"L0", "Photo", "Photo copy 1", "L2"}));
    EXPECT_EQ(doc->DuplicateLayer(2), 3);
    EXPECT_EQ(doc->GetLayerName(3), "Photo copy 2");
    EXPECT_EQ(doc->GetActiveLayerIndex(), 1) << "duplicating keeps the selection";
    EXPECT_NE(doc->GetLayer(2)->GetImage(), doc->GetLayer(1)->GetImage());
    EXPECT_EQ(doc->DuplicateLayer(7), -1);

    doc->MoveLayer(1, 4);
    EXPECT_EQ(Names(), (std::vector<std::string>{"L0", "Photo copy 1", "Photo copy 2", "L2", "Photo"}));
    EXPECT_EQ(doc->GetActiveLayerIndex(), 4) << "the selection travels with the layer";
    doc->MoveLayer(4, 0);
    EXPECT_EQ(doc->GetLayerName(0), "Photo");
}

TEST_F(LayerDocumentTest, MergeDownReplacesTheLowerLayer) {
    auto docCamera = std::make_shared<LayerCameraSettings>();
    docCamera->CameraModel = "document";
    doc->SetCameraSettings(docCamera);
    Fill(3);
    auto same = std::make_shared<LayerCameraSettings>();
    same->ISO = 100;
    doc->GetLayer(1)->SetCameraSettings(same);
    doc->GetLayer(2)->SetCameraSettings(std::make_shared<LayerCameraSettings>(*same));
    doc->GetLayer(1)->SetMask(Solid(4, 4, 8, 1));

    EXPECT_EQ(doc->MergeDown(0, Solid(4, 4, 32, 9), {}), 0);
    EXPECT_EQ(doc->MergeDown(2, CDIBPtr(), {}), 2);
    EXPECT_EQ(doc->GetLayerCount(), 3);

    doc->SelectLayerAt(2, 0);
    CDIBPtr merged = Solid(4, 4, 32, 9);
    EXPECT_EQ(doc->MergeDown(2, merged, {}), 1);
    EXPECT_EQ(doc->GetLayerCount(), 2);
    EXPECT_EQ(doc->GetLayer(1)->GetImage(), merged);
    EXPECT_FALSE(doc->GetLayer(1)->GetMask());
    EXPECT_EQ(doc->GetLayer(1)->GetCameraSettings(), same) << "equal camera data is kept";
    EXPECT_EQ(doc->GetActiveLayerIndex(), 1);

    EXPECT_EQ(doc->MergeDown(1, Solid(4, 4, 32, 3), {}), 0);
    EXPECT_EQ(doc->GetLayer(0)->GetCameraSettings(), docCamera) << "the bottom layer takes the document's";
}

TEST_F(LayerDocumentTest, InvalidIndicesGiveEmptyValues) {
    Fill(3);
    EXPECT_EQ(doc->GetLayerOpacity(-1), 100);
    EXPECT_EQ(doc->GetLayerBlendMode(-1), 0);
    EXPECT_EQ(doc->GetLayerName(99), "");
    EXPECT_EQ(doc->GetLayerTransform(5), kIdentityMatrix);
    EXPECT_FALSE(doc->GetLayer(3));
    EXPECT_FALSE(doc->SelectLayerAt(3, 0));
    doc->SetLayerName("", 0);
    EXPECT_EQ(doc->GetLayerName(0), "L0");
}

TEST_F(LayerDocumentTest, ClippingGroups) {
    Fill(4);
    for (int i : {0, 2, 3}) doc->SetLayerClipped(i, true);
    EXPECT_FALSE(doc->IsClippingBase(0));
    EXPECT_TRUE(doc->IsClippingBase(1));
    EXPECT_EQ(doc->CountClippedLayersAbove(1), 2);
    EXPECT_TRUE(doc->ClipGroupReachesTop(1));
    EXPECT_EQ(doc->CountClippedLayersAbove(0), 0);

    doc->GetLayer(1)->SetAdjustmentSettings(std::make_shared<CAdjustmentLayerInvertSettings>());
    EXPECT_FALSE(doc->IsClippingBase(1)) << "an adjustment layer is never a base";
}

TEST_F(LayerDocumentTest, SoloViewRestoresVisibility) {
    Fill(3);
    doc->SetLayerVisible(1, false);
    doc->SelectLayerAt(1, 0);
    doc->SoloActiveLayer();
    EXPECT_EQ(doc->GetVisibilityList(), (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_TRUE(doc->IsSoloView());
    doc->EndSoloView();
    EXPECT_EQ(doc->GetVisibilityList(), (std::vector<std::int32_t>{1, 0, 1}));
    EXPECT_FALSE(doc->IsSoloView());
}

TEST_F(LayerDocumentTest, HitTestSkipsTransparentHiddenAndAdjustmentLayers) {
    doc->InsertLayer(Solid(4, 4, 24, 10), 0, true);  // no alpha: hit everywhere
    CDIBPtr top = Solid(4, 4, 32, 255);
    top->GetScanLine(3)[1 * 4 + 3] = 0;              // (1, 0) transparent
    doc->InsertLayer(top, 1, true);
    doc->InsertLayer(Solid(4, 4, 32, 255), 2, true);
    doc->SetLayerVisible(2, false);
    EXPECT_EQ(doc->HitTestLayers(0, 0), 1);
    EXPECT_EQ(doc->HitTestLayers(1, 0), 0);
    EXPECT_EQ(doc->HitTestLayers(9, 9), -1);
}

TEST_F(LayerDocumentTest, PendingTransformsAndSimpleDocuments) {
    Fill(2);
    doc->SetLayerTransform(0, LayerMatrix{1, 0, 0, 1, 5, 0});
    doc->SetLayerTransform(1, LayerMatrix{0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(doc->HasPendingTransform(0, false));
    EXPECT_FALSE(doc->HasPendingTransform(1, false)) << "a singular matrix is no pending change";
    doc->GetLayer(1)->SetOversize(true);
    EXPECT_TRUE(doc->HasPendingTransform(1, false));
    EXPECT_FALSE(doc->HasPendingTransform(1, true));
    doc->ResetAllTransforms();
    EXPECT_FALSE(doc->HasPendingTransform(0, false));

    doc->GetLayer(1)->SetOversize(false);
    EXPECT_FALSE(doc->IsSimpleDocument()) << "two visible layers";
    doc->SetLayerVisible(1, false);
    doc->SelectLayerAt(0, 0);
    EXPECT_TRUE(doc->IsSimpleDocument());
    doc->SetLayerOpacity(0, 50);
    EXPECT_FALSE(doc->IsSimpleDocument());
}

TEST_F(LayerDocumentTest, DocumentSizeRules) {
    EXPECT_EQ(doc->ComputeDocumentSize().cx, 0);
    doc->InsertLayer(Solid(30, 20, 24, 0), 0, true);
    doc->InsertLayer(Solid(20, 30, 24, 0), 1, true);
    EXPECT_EQ(doc->ComputeDocumentSize().cx, 20);
    EXPECT_EQ(doc->ComputeDocumentSize().cy, 20);
    doc->SetSizeMode(1);
    EXPECT_EQ(doc->ComputeDocumentSize().cx, 30);
    doc->SetDocumentSize(7, 0);
    EXPECT_EQ(doc->GetDocumentSize().cx, 30) << "a zero dimension means no stored size";
    doc->SetDocumentSize(7, 8);
    EXPECT_EQ(doc->GetDocumentSize().cy, 8);
}

TEST_F(LayerDocumentTest, MasksByIndex) {
    doc->InsertLayer(Solid(6, 4, 24, 10), 0, true);
    doc->InsertLayer(Solid(6, 4, 64, 10), 1, true);
    doc->AddLayerMask(0, true, true);
    CDIBPtr mask = doc->GetLayerTarget(0, 1);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->GetPixelFormat(), kDIB_Gray8);
    EXPECT_EQ(At(mask, 5, 3), 255);
    EXPECT_EQ(doc->GetEditTarget(), 1) << "the new mask is selected for editing";
    doc->AddLayerMask(0, false, false);
    EXPECT_EQ(doc->GetLayerTarget(0, 1), mask) << "a second mask is refused";

    doc->AddLayerMask(1, false, false);
    ASSERT_TRUE(doc->GetLayerTarget(1, 1));
    EXPECT_EQ(doc->GetLayerTarget(1, 1)->GetPixelFormat(), kDIB_Gray16);
    EXPECT_EQ(doc->GetLayerTarget(1, 1)->GetWidth(), 6);

    doc->SetLayerMaskEnabled(0, false);
    EXPECT_FALSE(doc->IsLayerMaskEnabled(0));
    EXPECT_FALSE(doc->GetLayerTargetRect(0, 1, 6, 4, RECT{0, 0, 6, 4})) << "switched-off mask";
    EXPECT_TRUE(doc->GetLayerTargetRect(0, 0, 6, 4, RECT{0, 0, 6, 4}));

    doc->SelectLayerAt(0, 1);
    doc->DeleteLayerMask(0);
    EXPECT_FALSE(doc->HasLayerMask(0));
    EXPECT_EQ(doc->GetEditTarget(), 0) << "editing goes back to the image";

    doc->AddLayerMaskFromDIB(0, Solid(6, 4, 24, 128), false);
    ASSERT_TRUE(doc->GetLayerTarget(0, 1));
    EXPECT_EQ(doc->GetLayerTarget(0, 1)->GetPixelFormat(), kDIB_Gray8);
    EXPECT_NEAR(At(doc->GetLayerTarget(0, 1), 2, 2), 128, 1);
    EXPECT_FALSE(doc->GetLayerTarget(0, 2)) << "no such target";
}

TEST_F(LayerDocumentTest, SetLayerTargetSizesAndGreyscale) {
    doc->InsertLayer(Solid(6, 4, 24, 10), 0, true);
    doc->SetLayerTarget(Solid(3, 3, 24, 1), 0, 0, false);
    EXPECT_TRUE(doc->IsLayerOversize(0)) << "differs from the stored size";
    doc->SetLayerTarget(Solid(6, 4, 24, 1), 0, 0, false);
    EXPECT_FALSE(doc->IsLayerOversize(0));

    doc->SetSourcePixelFormat(kDIB_Gray8);
    CDIBPtr colour = GetDIBFactory()->GetDIB(6, 4, 32);
    for (int r = 0; r < 4; ++r)
        for (int x = 0; x < 6; ++x) {
            std::uint8_t* p = colour->GetScanLine(r) + x * 4;
            p[0] = 0, p[1] = 0, p[2] = 255, p[3] = 255;
        }
    doc->SetLayerTarget(colour, 0, 0, false);
    CDIBPtr stored = doc->GetLayerTarget(0, 0);
    EXPECT_EQ(At(stored, 1, 1, 0), At(stored, 1, 1, 2)) << "desaturated";
    CDIBPtr rgb = Solid(6, 4, 24, 0);
    rgb->GetScanLine(0)[2] = 255;
    doc->SetLayerTarget(rgb, 0, 0, false);
    EXPECT_EQ(doc->GetLayerTarget(0, 0)->GetScanLine(0)[2], 255) << "no alpha: left as it is";
}

TEST_F(LayerDocumentTest, ProcessedVersionsAndOversizeCrop) {
    Fill(2);
    CDIBPtr processed = Solid(4, 4, 32, 77);
    doc->SetLayerProcessedTarget(processed, 1, 0);
    EXPECT_EQ(doc->GetLayerTargetRegion(1, 0), processed);
    const RECT part{1, 1, 3, 2};
    CDIBPtr cut = doc->GetLayerTargetRegion(1, 0, &part);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->GetWidth(), 2);
    doc->ApplyProcessedVersions();
    EXPECT_EQ(doc->GetLayerTarget(1, 0), processed);
    EXPECT_FALSE(doc->GetLayerTargetRegion(1, 0)) << "replacing the pixels drops the processed version";

    doc->RemoveAllLayers();
    doc->SetDocumentSize(3, 2);
    CDIBPtr big = Pattern(5, 4, 24);
    doc->InsertLayer(big, 0, true);
    doc->GetLayer(0)->SetMask(Pattern(5, 4, 8, 1));
    ASSERT_TRUE(doc->IsLayerOversize(0));
    doc->CropOversizeLayers();
    CDIBPtr image = doc->GetLayerTarget(0, 0);
    ASSERT_EQ(image->GetWidth(), 3);
    ASSERT_EQ(image->GetHeight(), 2);
    EXPECT_EQ(At(image, 0, 0, 1), At(big, 0, 2, 1));
    EXPECT_EQ(At(image, 2, 1, 2), At(big, 2, 3, 2));
    EXPECT_EQ(doc->GetLayerTarget(0, 1)->GetHeight(), 2);
}

TEST_F(LayerDocumentTest, LinkedLayers) {
    Fill(2);
    doc->AttachLinkedLayer(Solid(4, 4, 32, 1), {}, 50, 2);
    EXPECT_EQ(doc->FindFirstLayerWithLinkedLayer(), -1) << "no active layer: nothing attached";

    doc->SelectLayerAt(1, 0);
    doc->AttachLinkedLayer(Solid(4, 4, 32, 1), {}, 50, 2);
    CDIBPtr second = Solid(4, 4, 32, 2);
    doc->AttachLinkedLayer(second, Solid(4, 4, 8, 9), 60, 0);
    EXPECT_EQ(doc->FindFirstLayerWithLinkedLayer(), 1);
    EXPECT_EQ(doc->GetLinkedLayerTarget(1, 0), second) << "the second attachment replaces the first";
    EXPECT_TRUE(doc->GetLinkedLayerTarget(1, 1));
    EXPECT_EQ(doc->GetLinkedLayerTransform(0), kIdentityMatrix);

    doc->SetLayerOpacity(1, 40);
    EXPECT_EQ(doc->GetLayer(1)->GetLinkedLayer()->GetOpacity(), 40);
    doc->SetLinkedLayerTransform(1, LayerMatrix{1, 0, 0, 1, 3, 0});
    EXPECT_EQ(doc->GetLinkedLayerTransform(1)[4], 3);
    EXPECT_TRUE(doc->HasPendingTransform(1, false)) << "the linked layer's transform counts";
    doc->ResetAllTransforms();
    EXPECT_EQ(doc->GetLinkedLayerTransform(1), kIdentityMatrix);

    EXPECT_FALSE(doc->RemoveLinkedLayer(0));
    EXPECT_TRUE(doc->RemoveFirstLinkedLayer());
    EXPECT_FALSE(doc->HasLinkedLayer(1));
    EXPECT_FALSE(doc->RemoveFirstLinkedLayer());
}

TEST_F(LayerDocumentTest, ArchiveFolderIsMadeOnceAndRemovedWithTheLayers) {
    ASSERT_EQ(doc->InsertLayer(Solid(4, 4, 24, 1), 0), 0);
    const fs::path folder = doc->GetArchiveFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.parent_path(), dir / "LayerArchive");
    EXPECT_EQ(folder.filename().string().rfind("QEL", 0), 0u);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(doc->GetLayer(0)->GetArchiveFolder(), folder);
    EXPECT_EQ(doc->GetArchiveFolder(), folder) << "chosen once";

    ASSERT_EQ(doc->GetLayer(0)->WriteArchive(true), 1);
    const fs::path file = doc->GetLayer(0)->GetArchiveFileName();
    EXPECT_EQ(file.parent_path(), folder);
    doc->RemoveAllLayers();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(folder));

    CEMMultiLayerManager noBase;
    EXPECT_TRUE(noBase.GetArchiveFolder().empty());
}

TEST_F(LayerDocumentTest, CloneScalesToFit) {
    struct Case {
        int w, h, maxW, maxH, ew, eh;
    } cases[] = {{400, 300, 100, 100, 100, 75}, {50, 40, 100, 100, 100, 80},
                 // A bound of nothing keeps the size; a tiny one leaves a pixel.
                 {40, 30, 0, 0, 40, 30}, {40, 30, 1, 1, 1, 1}};
    for (const auto& c : cases) {
        doc->RemoveAllLayers();
        doc->SetDocumentSize(c.w, c.h);
        doc->InsertLayer(Solid(c.w, c.h, 24, 5), 0, true);
        doc->SelectLayerAt(0, 0);
        auto clone = doc->Clone(c.maxW, c.maxH);
        ASSERT_EQ(clone->GetLayerCount(), 1);
        EXPECT_EQ(clone->GetDocumentSize().cx, c.ew);
        EXPECT_EQ(clone->GetDocumentSize().cy, c.eh);
        CDIBPtr image = clone->GetLayerTarget(0, 0);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetWidth(), c.ew);
        EXPECT_NE(clone->GetLayer(0), doc->GetLayer(0));
        EXPECT_EQ(clone->GetActiveLayerIndex(), 0) << "selection travels with the copies";
    }
    CEMMultiLayerManager empty(dir);
    EXPECT_EQ(empty.Clone(10, 10)->GetDocumentSize().cx, 0);
}

TEST_F(LayerDocumentTest, RasterizingATextLayerKeepsItsLook) {
    Fill(2);
    auto text = doc->GetLayer(1);
    text->SetImage(Solid(4, 4, 32, 0));
    text->SetTextSettings(std::make_shared<CTextLayerSettings>());
    text->SetName("Title");
    text->GetTextSettings()->SetRenamed(true);  // the user's name is kept
    text->SetOpacity(70);
    text->SetBlendMode(5);
    text->SetMask(Solid(4, 4, 8, 200));
    text->SetMaskFeathering(3);
    text->EffectValues() = {1, 2, 3};
    doc->SelectLayerAt(1, 0);

    doc->RasterizeTextLayer(0, Solid(4, 4, 32, 9), false);
    EXPECT_EQ(doc->GetLayer(0)->GetName(), "L0") << "not a text layer: unchanged";

    CDIBPtr rendered = Solid(4, 4, 32, 9);
    doc->RasterizeTextLayer(1, rendered, false);
    auto l = doc->GetLayer(1);
    ASSERT_NE(l, text);
    EXPECT_FALSE(l->IsTextLayer());
    EXPECT_EQ(l->GetImage(), rendered);
    EXPECT_EQ(l->GetName(), "Title");
    EXPECT_EQ(l->GetOpacity(), 70);
    EXPECT_EQ(l->GetBlendMode(), 5);
    EXPECT_EQ(l->GetMaskFeathering(), 3);
    ASSERT_TRUE(l->GetMask());
    EXPECT_EQ(At(l->GetMask(), 1, 1), 200);
    EXPECT_EQ(l->EffectValues(), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(doc->GetActiveLayerIndex(), 1);
}

}  // namespace
