#include "common/pimage/layers/em_layer.h"

#include <gtest/gtest.h>

#include "common/pimage/layers/tests/layer_test_util.h"

namespace {

namespace fs = std::filesystem;
using namespace layer_test;

class EMLayerTest : public ScratchFolderTest {
protected:
    std::shared_ptr<CEMLayer> NewLayer() { return std::make_shared<CEMLayer>(dir, nullptr); }
};

TEST_F(EMLayerTest, NewLayerStartsAsAVisibleOpaquePixelLayerWithoutMask) {
    auto layer = NewLayer();
    EXPECT_EQ(layer->GetOpacity(), 100);
    EXPECT_TRUE(layer->IsVisible());
    EXPECT_EQ(layer->GetMaskSwitch(), 1);
    EXPECT_FALSE(layer->GetMask());
    EXPECT_FALSE(layer->GetScaledMaskRegion(10, 10, RECT{0, 0, 10, 10}));
    EXPECT_EQ(layer->GetLayerTypeId(), kLayerTypePixel);
    EXPECT_EQ(layer->GetEditTarget(), 0);
    EXPECT_EQ(layer->GetHighBitDepthDisplay(), 1);
    EXPECT_TRUE(layer->GetArchiveFileName().empty());
    EXPECT_EQ(layer->GetTransform(), kIdentityMatrix);
}

TEST_F(EMLayerTest, SettingAndRemovingTheMaskResetsItsState) {
    auto layer = NewLayer();
    layer->SetMaskSwitch(0);
    layer->SetMask(Solid(4, 4, 8, 200));
    EXPECT_EQ(layer->GetMaskSwitch(), 1) << "a first mask is switched on";

    layer->SetMaskFeathering(7);
    layer->SetMaskValueB(3);
    layer->SetEditTarget(1);
    layer->SetMaskSwitch(0);
    layer->SetMask(Solid(4, 4, 8, 100));
    EXPECT_EQ(layer->GetMaskSwitch(), 0) << "replacing a mask keeps its switch";

    layer->SetMask(CDIBPtr());
    EXPECT_EQ(layer->GetMaskFeathering(), 0);
    EXPECT_EQ(layer->GetMaskValueB(), 0);
    EXPECT_EQ(layer->GetMaskSwitch(), 0);
    EXPECT_EQ(layer->GetEditTarget(), 0);
}

TEST_F(EMLayerTest, InvertMaskNegatesTheMaskAndIgnoresAMissingOne) {
    auto layer = NewLayer();
    layer->InvertMask();
    EXPECT_FALSE(layer->GetMask());

    layer->SetMask(Pattern(5, 3, 8));
    CDIBPtr before = layer->GetMask();
    layer->InvertMask();
    CDIBPtr after = layer->GetMask();
    ASSERT_TRUE(after);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(At(after, x, y), 255 - At(before, x, y));
}

TEST_F(EMLayerTest, AdjustmentSettingsLeaveAOneBitPlaceholderAndForceMaskEditing) {
    auto layer = NewLayer();
    layer->SetImage(Solid(80, 60, 24, 9));
    layer->SetAdjustmentSettings(nullptr);
    EXPECT_EQ(layer->GetImage()->GetBitCount(), 24) << "empty settings keep the pixels";

    layer->SetAdjustmentSettings(std::make_shared<CAdjustmentLayerInvertSettings>());
    CDIBPtr image = layer->GetImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetBitCount(), 1);
    EXPECT_EQ(image->GetWidth(), 80);
    EXPECT_EQ(image->GetHeight(), 60);
    layer->SetEditTarget(0);
    EXPECT_EQ(layer->GetEditTarget(), 1);
    EXPECT_EQ(layer->GetLayerTypeId(), 6);
}

TEST_F(EMLayerTest, ScaledImagesAndRegions) {
    auto layer = NewLayer();
    CDIBPtr image = Pattern(16, 8, 32);
    layer->SetImage(image);

    EXPECT_FALSE(layer->GetScaledImage(0, 8));
    EXPECT_FALSE(layer->GetScaledImage(16, 0));
    EXPECT_EQ(layer->GetScaledImage(16, 8), image) << "own size gives the image itself";

    CDIBPtr half = layer->GetScaledImage(8, 4);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->GetWidth(), 8);
    EXPECT_EQ(layer->GetScaledImage(8, 4), half) << "a repeated size comes from the cache";
    EXPECT_EQ(layer->GetScaledImageRegion(8, 4, RECT{0, 0, 8, 4}), half) << "whole area: no copy";
    EXPECT_FALSE(layer->GetScaledImageRegion(8, 4, RECT{2, 2, 2, 4}));

    CDIBPtr region = layer->GetScaledImageRegion(16, 8, RECT{3, 2, 7, 5});
    ASSERT_TRUE(region);
    EXPECT_EQ(region->GetWidth(), 4);
    EXPECT_EQ(region->GetHeight(), 3);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(At(region, 0, 0, c), At(image, 3, 2, c));

    // Setting the same bitmap again keeps the scaled copies; a new one drops them.
    layer->SetImage(image);
    EXPECT_EQ(layer->GetScaledImage(8, 4), half);
    layer->SetImage(Pattern(16, 8, 32, 5));
    EXPECT_NE(layer->GetScaledImage(8, 4), half);
}

TEST_F(EMLayerTest, DuplicateCopiesPropertiesAndPixelsDeeply) {
    auto camera = std::make_shared<LayerCameraSettings>();
    camera->ISO = 400;
    auto layer = std::make_shared<CEMLayer>(dir, camera);
    layer->SetImage(Pattern(6, 4, 24));
    layer->SetMask(Pattern(6, 4, 8, 1));
    layer->SetName("Sky");
    layer->SetOpacity(40);
    layer->SetBlendMode(3);
    layer->SetClipped(true);
    layer->SetMaskFeathering(2);
    layer->SetMaskValueB(5);
    layer->SetTransform(LayerMatrix{2, 0, 0, 2, 1, 1});
    layer->SetOversize(true);

    auto copy = layer->Duplicate();
    EXPECT_EQ(copy->GetName(), "Sky");
    EXPECT_EQ(copy->GetOpacity(), 40);
    EXPECT_EQ(copy->GetBlendMode(), 3);
    EXPECT_TRUE(copy->IsClipped());
    EXPECT_EQ(copy->GetMaskFeathering(), 2);
    EXPECT_EQ(copy->GetMaskValueB(), 5);
    EXPECT_EQ(copy->GetTransform(), (LayerMatrix{2, 0, 0, 2, 1, 1}));
    EXPECT_TRUE(copy->IsOversize());
    EXPECT_EQ(copy->GetCameraSettings(), camera);
    ASSERT_TRUE(copy->GetImage());
    EXPECT_NE(copy->GetImage(), layer->GetImage());
    EXPECT_EQ(At(copy->GetImage(), 2, 1, 1), At(layer->GetImage(), 2, 1, 1));
    EXPECT_NE(copy->GetMask(), layer->GetMask());
}

TEST_F(EMLayerTest, FitToDocumentDoesNothingWithoutPendingChange) {
    auto layer = NewLayer();
    CDIBPtr image = Pattern(8, 6, 24);
    layer->SetImage(image);
    layer->FitToDocument(8, 6);
    EXPECT_FALSE(layer->HasArchive());
    EXPECT_EQ(layer->GetImage(), image);
}

TEST_F(EMLayerTest, FitToDocumentCutsAnOversizeLayerAtItsBottomLeft) {
    auto layer = NewLayer();
    CDIBPtr image = Pattern(12, 9, 24);
    CDIBPtr mask = Pattern(12, 9, 8, 3);
    layer->SetImage(image);
    layer->SetMask(mask);
    layer->SetOversize(true);
    layer->FitToDocument(8, 6);

    CDIBPtr fitted = layer->GetImage();
    CDIBPtr fittedMask = layer->GetMask();
    ASSERT_TRUE(fitted);
    ASSERT_TRUE(fittedMask);
    EXPECT_EQ(fitted->GetWidth(), 8);
    EXPECT_EQ(fitted->GetHeight(), 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(At(fitted, x, y, 2), At(image, x, y + 3, 2));
            EXPECT_EQ(At(fittedMask, x, y), At(mask, x, y + 3));
        }
    EXPECT_FALSE(layer->IsOversize());
    // The previous state stays in the archive file.
    ASSERT_TRUE(layer->HasArchive());
    EXPECT_TRUE(fs::exists(layer->GetArchiveFileName()));
}

TEST_F(EMLayerTest, FitToDocumentBakesATranslation) {
    auto layer = NewLayer();
    CDIBPtr image = Pattern(8, 6, 32);
    for (int r = 0; r < 6; ++r)
        for (int x = 0; x < 8; ++x) image->GetScanLine(r)[x * 4 + 3] = 255;
    layer->SetImage(image);
    layer->SetTransform(LayerMatrix{1, 0, 0, 1, 2, 1});
    layer->FitToDocument(8, 6);

    CDIBPtr moved = layer->GetImage();
    ASSERT_TRUE(moved);
    EXPECT_EQ(layer->GetTransform(), kIdentityMatrix);
    EXPECT_EQ(At(moved, 0, 0, 3), 0) << "uncovered pixels are transparent";
    for (int c = 0; c < 4; ++c) EXPECT_EQ(At(moved, 3, 2, c), At(image, 1, 1, c));
}

TEST_F(EMLayerTest, FitToDocumentMirrorsTopDown) {
    auto layer = NewLayer();
    CDIBPtr image = Pattern(4, 6, 24);
    layer->SetImage(image);
    layer->SetTransform(LayerMatrix{1, 0, 0, -1, 0, 6});  // upside down
    layer->FitToDocument(4, 6);
    CDIBPtr flipped = layer->GetImage();
    ASSERT_TRUE(flipped);
    for (int y = 0; y < 6; ++y) EXPECT_EQ(At(flipped, 1, y, 0), At(image, 1, 5 - y, 0)) << "row " << y;
}

TEST_F(EMLayerTest, LoadedArchiveServesTheUntransformedState) {
    auto layer = NewLayer();
    CDIBPtr original = Pattern(6, 4, 24);
    layer->SetImage(original);
    ASSERT_EQ(layer->WriteArchive(true), 1);
    const fs::path file = layer->GetArchiveFileName();
    ASSERT_TRUE(fs::exists(file));

    layer->SetImage(Solid(6, 4, 24, 0));
    ASSERT_EQ(layer->LoadArchive(), 1);
    EXPECT_EQ(layer->LoadArchive(), 0) << "already loaded";
    EXPECT_EQ(At(layer->GetImage(), 4, 3, 0), At(original, 4, 3, 0));
    EXPECT_EQ(At(layer->GetResidentImage(), 4, 3, 0), 0);

    // While loaded, the transform is the archive's.
    layer->SetTransform(LayerMatrix{1, 0, 0, 1, 3, 0});
    EXPECT_EQ(layer->GetTransform()[4], 3);
    ASSERT_EQ(layer->ReleaseArchiveMemory(), 1);
    EXPECT_EQ(layer->GetTransform(), kIdentityMatrix);
    EXPECT_EQ(At(layer->GetImage(), 4, 3, 0), 0);

    auto copy = layer->Duplicate();
    ASSERT_TRUE(copy->HasArchive());
    EXPECT_NE(copy->GetArchiveFileName(), file);
    EXPECT_TRUE(fs::exists(copy->GetArchiveFileName()));

    auto detached = layer->DetachArchive();
    EXPECT_FALSE(layer->HasArchive());
    detached.reset();
    EXPECT_FALSE(fs::exists(file)) << "a destroyed archive deletes its file";
}

TEST_F(EMLayerTest, LinkedLayerFollowsItsHandle) {
    auto layer = NewLayer();
    auto other = NewLayer();
    EXPECT_EQ(layer->GetLinkedLayerTransform(), kIdentityMatrix);
    layer->SetLinkedLayer(other);
    EXPECT_TRUE(layer->HasLinkedLayer());
    layer->SetLinkedLayerTransform(LayerMatrix{1, 0, 0, 1, 4, 0});
    EXPECT_EQ(other->GetTransform()[4], 4);
    EXPECT_EQ(layer->GetLinkedLayerTransform()[4], 4);
    layer->ClearLinkedLayer();
    EXPECT_FALSE(layer->HasLinkedLayer());
}

}  // namespace
