// DPI scalers: truncating and rounding forms differ, stepped factors, value
// choice by DPI, the override.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/system/testing/temp_dir.h"
#include "platform/ui/dpi.h"

namespace {

using namespace ui;

TEST(DpiScale, IdentityAt96) {
    DpiScale d(96, 96);
    for (int v : {-7, 0, 1, 7, 250, 1001}) {
        EXPECT_EQ(d.ScaleX(v), v);
        EXPECT_EQ(d.ScaleY(v), v);
        EXPECT_EQ(d.UnscaleX(v), v);
        EXPECT_EQ(d.ScaleSize(SIZE{v, v}).cx, v);
        EXPECT_EQ(d.ScaleXStepped(v), v);
    }
}

TEST(DpiScale, TruncatingAndRoundingScalersDiffer) {
    struct Case {
        int dpi, v, truncated, rounded;
    };
    const Case cases[] = {
        {144, 7, 10, 11},   // 10.5
        {144, -7, -10, -11},  // toward zero vs half away from zero
        {120, 3, 3, 4},     // 3.75
        {120, 250, 312, 313},  // 312.5
        {168, 1, 1, 2},     // 1.75
        {192, 7, 14, 14},
    };
    for (const auto& c : cases) {
        DpiScale d(c.dpi, c.dpi);
        EXPECT_EQ(d.ScaleX(c.v), c.truncated) << c.dpi << " " << c.v;
        EXPECT_EQ(d.ScaleY(c.v), c.truncated) << c.dpi << " " << c.v;
        EXPECT_EQ(d.ScaleSize(SIZE{c.v, c.v}).cx, c.rounded) << c.dpi << " " << c.v;
    }
    DpiScale d(144, 120);
    RECT rc{7, 7, 9, 9};
    d.ScaleRect(&rc);
    EXPECT_EQ(rc.left, 10);
    EXPECT_EQ(rc.right, 13);
    EXPECT_EQ(rc.top, 8);
    EXPECT_EQ(rc.bottom, 11);
    EXPECT_EQ(d.UnscaleX(11), 7);  // 7.33
    EXPECT_EQ(d.UnscaleY(11), 9);  // 8.8
    EXPECT_FLOAT_EQ(d.ScaleXf(7.0f), 10.5f);
}

TEST(DpiScale, SteppedFactorsAndChoice) {
    struct Case {
        int dpi;
        double factor;
        int stepped7;
    };
    const Case cases[] = {{96, 1.0, 7}, {119, 1.0, 7}, {120, 1.25, 8}, {143, 1.25, 8}, {144, 1.5, 10},
                          {168, 1.5, 10}, {192, 2.0, 14}, {240, 2.0, 14}, {288, 2.0, 14}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(DpiScale::Factor(c.dpi, 96), c.factor) << c.dpi;
        EXPECT_EQ(DpiScale(c.dpi, c.dpi).ScaleXStepped(7), c.stepped7) << c.dpi;
    }
    struct Choice {
        int dpi;
        int expect;
    };
    for (Choice c : {Choice{96, 16}, Choice{120, 16}, Choice{144, 24}, Choice{192, 24}, Choice{110, 16}}) {
        EXPECT_EQ(DpiScale(c.dpi, c.dpi).ChooseValue(16, 0, 24, 0), c.expect) << c.dpi;
    }
    EXPECT_EQ(DpiScale(96, 192).ChooseValue(1, 2, 3, 4), 4);  // vertical DPI decides
    EXPECT_EQ(DpiScale(96, 150).ChooseValue(1, 2, 0, 4), 2);
}

TEST(DpiScale, OverrideAndLazyRead) {
    SetDpiForTesting(144, 0);
    EXPECT_EQ(GetEffectiveDpiX(), 144);
    EXPECT_EQ(GetEffectiveDpiY(), 144);
    DpiScale lazy;
    EXPECT_EQ(lazy.ScaleX(7), 10);
    SetDpiForTesting(96, 96);
    EXPECT_EQ(lazy.ScaleX(7), 10);  // read once, kept
    EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), 16);
    SetDpiForTesting(192, 192);
    EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CXBORDER), 1);
    EXPECT_EQ(GetSystemMetrics(12345), 0);
    SetDpiForTesting(0, 0);
    sys::testing::ScopedEnv env{{"TOLVEX_DPI", "120x144"}};
    EXPECT_EQ(GetEffectiveDpiX(), 120);
    EXPECT_EQ(GetEffectiveDpiY(), 144);
    env.Set("TOLVEX_DPI", "garbage");
    EXPECT_EQ(GetEffectiveDpiX(), 96);  // no toolkit in this program: 96
}

}  // namespace
