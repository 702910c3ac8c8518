#include <gtest/gtest.h>

#include "common/pimage/filters/develop/selective_adjustments.h"
#include "common/pimage/filters/tests/test_images.h"

namespace {
CSelectiveAdjustmentGroup ActiveGroupWith(const CSelectiveAdjustment& settings) {
    CSelectiveAdjustmentGroup g;
    g.Active = 1;
    g.SetAdjustment(0, ft::MakeConst(4, 4, 8, 255), settings, 1, 1);
    return g;
}
}  // namespace

TEST(SelectiveAdjustments, GroupEquality) {
    CSelectiveAdjustmentGroup a, b;
    EXPECT_TRUE(a.Equals(b));
    a.Adjustments[2].Mask = ft::MakeConst(2, 2, 8, 1);  // masks are not compared
    EXPECT_TRUE(a.Equals(b));
    a.AddStroke(2, "stroke");
    EXPECT_FALSE(a.Equals(b));
    b.AddStroke(2, "stroke");
    EXPECT_TRUE(a.Equals(b));
    b.Adjustments[1].Exposure = 5e-6;  // within the tolerance
    EXPECT_TRUE(a.Equals(b));
    b.Adjustments[1].Bands[17] = 1;
    EXPECT_FALSE(a.Equals(b));
    EXPECT_EQ(a.GetStroke(2, 0), "stroke");
    EXPECT_EQ(a.GetStroke(8, 0), "");
    EXPECT_EQ(a.GetStroke(2, 1), "");
}

TEST(SelectiveAdjustments, FeatureCodes) {
    struct Case {
        void (*set)(CSelectiveAdjustment&);
        std::vector<int> used;
    };
    const Case cases[] = {
        {[](CSelectiveAdjustment& s) { s.Sharpness = -20; }, {0, 6, 8}},
        {[](CSelectiveAdjustment& s) { s.Sharpness = 5; }, {0, 6, 7}},
        {[](CSelectiveAdjustment& s) { s.Tint = 3; }, {0, 13}},
        {[](CSelectiveAdjustment& s) { s.Bands[3] = 1; }, {0, 11}},
        {[](CSelectiveAdjustment& s) { s.CurveG = {{0, 0}, {0.5f, 0.5f}, {1, 1}}; }, {0, 12}},
        {[](CSelectiveAdjustment& s) { s.CurveR = {{0.0005f, 0}, {1, 0.9995f}}; }, {}},  // still identity
        {[](CSelectiveAdjustment& s) { s.OverlayHue = 3; }, {}},
    };
    for (const Case& k : cases) {
        CSelectiveAdjustment s;
        k.set(s);
        CSelectiveAdjustmentGroup g = ActiveGroupWith(s);
        for (int code = 0; code <= 15; ++code) {
            const bool want = std::find(k.used.begin(), k.used.end(), code) != k.used.end();
            EXPECT_EQ(g.IsFeatureUsed(code), want) << "code " << code;
        }
        g.Active = 0;
        EXPECT_FALSE(g.IsFeatureUsed(0));
        EXPECT_EQ(g.FindFirstActive(), -1);
    }
}

TEST(SelectiveAdjustments, ActiveRecords) {
    CSelectiveAdjustment s;
    s.Exposure = 0.5;
    CSelectiveAdjustmentGroup g = ActiveGroupWith(s);
    EXPECT_TRUE(g.HasActiveAdjustments());
    EXPECT_EQ(g.FindFirstActive(), -1);  // its last further integer is not set
    g.Adjustments[0].LastExtra = 1;
    EXPECT_EQ(g.FindFirstActive(), 0);
    g.Adjustments[0].Enabled = 0;
    EXPECT_FALSE(g.HasActiveAdjustments());
    // Copying settings keeps masks, strokes and flags.
    CSelectiveAdjustmentGroup h;
    h.CopyAdjustmentsFrom(g);
    EXPECT_EQ(h.Adjustments[0].Exposure, 0.5);
    EXPECT_TRUE(h.Adjustments[0].Mask.IsEmpty());
    EXPECT_EQ(h.Adjustments[0].Active, 0);
}

TEST(SelectiveAdjustments, LensDistortion) {
    CDevelopLensDistortionParams a, b;
    a.Auto->m_strLensModel = "A";
    b.Auto->m_strLensModel = "B";
    EXPECT_TRUE(a.Equals(b));  // automatic correction off: profiles not compared
    a.AutoCorrectionEnabled = b.AutoCorrectionEnabled = 1;
    EXPECT_FALSE(a.Equals(b));
    CDevelopLensDistortionParams c(a);
    EXPECT_TRUE(c.Equals(a));
    EXPECT_NE(c.Auto.get(), a.Auto.get());
    c.Init();
    EXPECT_EQ(c.Version, 9);
    EXPECT_EQ(c.Auto->m_dFocalDistance, 1000.0);
    EXPECT_EQ(c.Auto->m_strLensModel, "");
}
