// The DPI scalers: truncating against rounding, the stepped factors, the
// choice among ready-made values, and the lookup made once per instance.
#include <gtest/gtest.h>

#include "controls/dpi/dpi_metrics.h"

namespace {

class DpiMetrics : public ::testing::Test {
protected:
    void TearDown() override { ui::SetDpiForTesting(0, 0); }
};

TEST_F(DpiMetrics, ScalersByDpi) {
    struct Case {
        int dpi;
        int scaleX7, size7, stepped16;
        double factor;
        int choice;  // DpiChooseValue(16, 0, 24, 0)
    } const cases[] = {
        {96, 7, 7, 16, 1.0, 16},   {120, 8, 9, 20, 1.25, 16}, {144, 10, 11, 24, 1.5, 24},
        {168, 12, 12, 24, 1.5, 24}, {192, 14, 14, 32, 2.0, 24}, {240, 17, 18, 32, 2.0, 24},
        {288, 21, 21, 32, 2.0, 24},
    };
    for (const Case& c : cases) {
        ui::SetDpiForTesting(c.dpi, c.dpi);
        CDpiMetrics m;  // a local instance looks the DPI up on its first use
        EXPECT_EQ(m.GetDpiX(), c.dpi);
        EXPECT_EQ(m.DpiScaleX(7), c.scaleX7) << c.dpi;
        EXPECT_EQ(m.DpiScaleSize(sys::SIZE{7, 7}).cx, c.size7) << c.dpi;
        EXPECT_EQ(m.DpiScaleXStepped(16), c.stepped16) << c.dpi;
        EXPECT_DOUBLE_EQ(CDpiMetrics::DpiScaleFactor(c.dpi, 96), c.factor) << c.dpi;
        EXPECT_EQ(m.DpiChooseValue(16, 0, 24, 0), c.choice) << c.dpi;
        EXPECT_FLOAT_EQ(m.DpiScaleXf(10.0f), 10.0f * static_cast<float>(c.dpi) / 96.0f);
        EXPECT_EQ(m.DpiUnscaleX(m.DpiScaleSize(sys::SIZE{100, 0}).cx), 100) << c.dpi;
    }
}

TEST_F(DpiMetrics, TheLookupIsMadeOnce) {
    ui::SetDpiForTesting(144, 120);
    CDpiMetrics m;
    EXPECT_EQ(m.DpiScaleY(10), 12);
    ui::SetDpiForTesting(96, 96);
    EXPECT_EQ(m.DpiScaleX(10), 15);  // a later change is not seen
    sys::RECT rc{10, 10, 20, 20};
    m.DpiScaleRect(&rc);
    EXPECT_EQ(rc.left, 15);
    EXPECT_EQ(rc.top, 12);
    m.DpiUnscaleRect(&rc);
    EXPECT_EQ(rc.left, 10);
    EXPECT_EQ(rc.bottom, 20);
}

}  // namespace
