// The document's archive operations by layer index, and the frequency
// separation.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "common/pimage/layers/blend_image.h"
#include "common/pimage/layers/blend_pixel.h"
#include "common/pimage/layers/em_multi_layer_manager.h"
#include "common/pimage/layers/tests/layer_test_util.h"

namespace {

using namespace layer_test;
namespace fs = std::filesystem;

class ArchiveOpsTest : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        doc = std::make_unique<CEMMultiLayerManager>(dir);
        for (int i = 0; i < 3; ++i) {
            auto l = std::make_shared<CEMLayer>(doc->GetArchiveFolder(), nullptr);
            CDIBPtr picture = Pattern(12, 8, 32, i);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 12; ++x) picture->GetScanLine(y)[x * 4 + 3] = 255;  // opaque
            l->SetImage(picture);
            l->SetName(i == 2 ? "Skin" : "Layer");
            doc->InsertLayer(l, i);
        }
        doc->SetDocumentSize(12, 8);
        doc->SelectLayerAt(2, 0);
    }
    std::unique_ptr<CEMMultiLayerManager> doc;
};

TEST_F(ArchiveOpsTest, ArchiveUnarchiveDetachAndAttachByIndex) {
    // Invalid indices: the empty values.
    EXPECT_FALSE(doc->IsLayerArchived(7));
    EXPECT_TRUE(doc->GetLayerArchivePath(-1).empty());
    EXPECT_EQ(doc->ArchiveLayer(9), 0);
    EXPECT_EQ(doc->UnarchiveLayer(9), 0);
    EXPECT_FALSE(doc->DetachLayerArchive(3));
    EXPECT_EQ(doc->GetLayerArchiveTransform(5), kIdentityMatrix);
    // Nothing to read back from a layer without an archive.
    EXPECT_EQ(doc->UnarchiveLayer(1), 0);

    const CDIBPtr before = doc->GetLayerTarget(1, 0);
    EXPECT_EQ(doc->ArchiveLayer(1), 1);
    EXPECT_TRUE(doc->IsLayerArchived(1));
    const fs::path file = doc->GetLayerArchivePath(1);
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(fs::exists(file));
    EXPECT_GT(doc->UnarchiveLayer(1), 0);
    EXPECT_TRUE(SamePixels(doc->GetLayerTarget(1, 0), before));
    EXPECT_TRUE(doc->ReleaseLoadedArchives());
    EXPECT_FALSE(doc->ReleaseLoadedArchives());  // nothing loaded any more

    // Detached and attached again: the same file, its memory released.
    auto archive = doc->DetachLayerArchive(1);
    ASSERT_TRUE(archive);
    EXPECT_FALSE(doc->IsLayerArchived(1));
    doc->AttachLayerArchive(1, std::move(archive));
    EXPECT_TRUE(doc->IsLayerArchived(1));
    EXPECT_EQ(doc->GetLayerArchivePath(1), file);
    EXPECT_TRUE(fs::exists(file));
    // An archive given to no layer goes, with its file.
    doc->AttachLayerArchive(17, doc->DetachLayerArchive(1));
    EXPECT_FALSE(fs::exists(file));

    // Archived targets and transform make an archive when there is none; the
    // transform reads back as the file last gave it.
    const LayerMatrix moved{1, 0, 0, 1, 3, 2};
    doc->SetLayerArchiveTransform(0, moved);
    EXPECT_TRUE(doc->IsLayerArchived(0));
    EXPECT_EQ(doc->GetLayerArchiveTransform(0), kIdentityMatrix);
    ASSERT_EQ(doc->ArchiveLayer(0), 1);
    EXPECT_GT(doc->UnarchiveLayer(0), 0);
    EXPECT_EQ(doc->GetLayerArchiveTransform(0), moved);
    doc->SetLayerArchivedTarget(Pattern(12, 8, 8, 4), 2, 1);
    EXPECT_TRUE(doc->IsLayerArchived(2));
}

TEST_F(ArchiveOpsTest, FrequencySeparationRecombinesToTheOriginal) {
    pgpu::InitDirect2DManager();
    EXPECT_FALSE(doc->SplitFrequencies(3, 4.0f));
    EXPECT_EQ(doc->GetLayerCount(), 3);
    const CDIBPtr original = doc->GetLayerTarget(2, 0);
    ASSERT_TRUE(doc->SplitFrequencies(2, 4.0f));
    ASSERT_EQ(doc->GetLayerCount(), 4);
    EXPECT_EQ(doc->GetLayerName(2), "Skin (LF)");
    EXPECT_EQ(doc->GetLayerName(3), "Skin (HF)");
    EXPECT_EQ(doc->GetLayerBlendMode(3), kBlendLinearLight);
    const CDIBPtr low = doc->GetLayerTarget(2, 0), high = doc->GetLayerTarget(3, 0);
    ASSERT_TRUE(low && high);
    EXPECT_FALSE(SamePixels(low, original));  // blurred
    // The high frequencies in linear light over the low ones: the original.
    CDIBPtr recombined = GetDIBFactory()->CloneDIB(low);
    BlendParams params;
    params.mode = kBlendLinearLight;
    ASSERT_EQ(BlendImage(recombined, CDIBPtr(), high, CDIBPtr(), params), 1);
    int worst = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(At(recombined, x, y, c) - At(original, x, y, c)));
    EXPECT_LE(worst, 2);

    // An archived layer is split in its archive too.
    ASSERT_EQ(doc->ArchiveLayer(0), 1);
    const CDIBPtr archivedOriginal = doc->GetLayerTarget(0, 0);
    ASSERT_TRUE(doc->SplitFrequencies(0, 0.0f));  // a radius of 0 goes to the blur as it is
    EXPECT_TRUE(doc->IsLayerArchived(0));
    EXPECT_TRUE(doc->IsLayerArchived(1));
    EXPECT_GT(doc->UnarchiveLayer(1), 0);
    const CDIBPtr archivedHigh = doc->GetLayerTarget(1, 0);
    ASSERT_TRUE(archivedHigh);
    // Nothing blurred: the difference is mid-grey everywhere.
    EXPECT_NEAR(At(archivedHigh, 5, 5, 1), 128, 1);
    EXPECT_EQ(doc->GetLayerBlendMode(1), kBlendLinearLight);
}

}  // namespace
