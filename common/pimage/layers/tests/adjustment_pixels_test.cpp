#include <set>
#include <gtest/gtest.h>

#include "common/pimage/layers/adjustment_settings.h"
#include "common/pimage/layers/tests/layer_test_util.h"

namespace {

using namespace layer_test;

class AdjustmentPixelsTest : public ::testing::Test {
protected:
    void SetUp() override { CreateDIBFactory(); }
    void TearDown() override { DestroyDIBFactory(); }
    // One 24-bit pixel (B, G, R) run through the settings.
    std::array<int, 3> Run(const CAdjustmentLayerSettings& s, std::array<int, 3> bgr) {
        CDIBPtr d = Solid(1, 1, 24, 0);
        for (int c = 0; c < 3; ++c) d->GetScanLine(0)[c] = static_cast<std::uint8_t>(bgr[c]);
        EXPECT_TRUE(s.Apply(d));
        return {d->GetScanLine(0)[0], d->GetScanLine(0)[1], d->GetScanLine(0)[2]};
    }
};

TEST_F(AdjustmentPixelsTest, PosterizeTable) {
    auto four = CAdjustmentLayerPosterizeSettings::Table(4);
    EXPECT_EQ(four[0], 0.0f);
    EXPECT_EQ(four[99], 1.0f);
    auto ten = CAdjustmentLayerPosterizeSettings::Table(10);
    std::vector<int> steps;
    for (int k = 1; k < 99; ++k)
        if (ten[static_cast<std::size_t>(k)] != ten[static_cast<std::size_t>(k - 1)]) steps.push_back(k);
    EXPECT_EQ(steps, (std::vector<int>{12, 23, 34, 45, 56, 67, 78, 89}));
    // At most four distinct values come out of a four-level posterize.
    CAdjustmentLayerPosterizeSettings s;
    std::set<int> seen;
    for (int v = 0; v < 256; v += 5) seen.insert(Run(s, {v, v, v})[0]);
    EXPECT_LE(seen.size(), 4u);
    EXPECT_TRUE(seen.count(0));
    EXPECT_TRUE(seen.count(255));
    s.Params["Levels"] = "1";
    CDIBPtr d = Solid(1, 1, 24, 77);
    EXPECT_FALSE(s.Apply(d)) << "fewer than two levels";
    EXPECT_EQ(d->GetScanLine(0)[0], 77);
}

TEST_F(AdjustmentPixelsTest, ColourRules) {
    CAdjustmentLayerThresholdSettings threshold;
    EXPECT_EQ(Run(threshold, {200, 200, 200}), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(Run(threshold, {255, 0, 0}), (std::array<int, 3>{0, 0, 0})) << "blue alone is dark";
    threshold.Params["Threshold"] = "0";
    EXPECT_EQ(Run(threshold, {0, 0, 0})[0], 255);

    CAdjustmentLayerBlackAndWhiteSettings bw;
    EXPECT_EQ(Run(bw, {0, 0, 100}), (std::array<int, 3>{30, 30, 30}));
    bw.Params["Brightness"] = "10";
    EXPECT_EQ(Run(bw, {0, 0, 100})[1], 56);

    CAdjustmentLayerAddSolidColorSettings solid;
    solid.Params = {{"Red", "255"}, {"Green", "0"}, {"Blue", "0"}, {"Density", "50"}};
    EXPECT_EQ(Run(solid, {100, 100, 100}), (std::array<int, 3>{50, 50, 178}));

    // The factory makes these types, and clones keep their parameters.
    CAdjustmentLayerFactory factory;
    for (int id : {4, 8, 9, 10}) {
        auto s = factory.Create(id);
        ASSERT_TRUE(s);
        CDIBPtr d = Solid(2, 2, 32, 100);
        EXPECT_TRUE(s->Apply(d)) << id;
    }
    auto clone = solid.Clone();
    EXPECT_EQ(clone->GetTypeId(), 8);
    EXPECT_EQ(Run(*clone, {100, 100, 100})[2], 178);
}

}  // namespace
