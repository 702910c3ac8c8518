// Fixtures shared by the layer document and renderer tests.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/pimage/layers/em_multi_layer_manager.h"
#include "common/pimage/layers/layer_renderer.h"
#include "common/pimage/layers/tests/layer_test_util.h"

namespace layer_test {

// An empty document keeping its layer archives in the test's scratch folder.
class DocumentTest : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        doc = std::make_unique<CEMMultiLayerManager>(dir);
    }
    void TearDown() override {
        doc.reset();
        ScratchFolderTest::TearDown();
    }
    // Fills the document with `n` 4 x 4 white layers named "L0".."Ln-1".
    void Fill(int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(doc->InsertLayer(Solid(4, 4, 32, 255), i), i);
            doc->SetLayerName("L" + std::to_string(i), i);
        }
    }
    std::unique_ptr<CEMMultiLayerManager> doc;
};

// An empty document attached to a renderer, with the bitmap factory and the
// graphics manager set up.
class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateDIBFactory();
        pgpu::InitDirect2DManager();
        doc = std::make_shared<CEMMultiLayerManager>();
        renderer.SetDocument(doc);
    }
    void TearDown() override {
        renderer.SetDocument(nullptr);
        doc.reset();
        DestroyDIBFactory();
    }
    std::shared_ptr<CEMMultiLayerManager> doc;
    CEMLayerRenderer renderer;
};

}  // namespace layer_test
