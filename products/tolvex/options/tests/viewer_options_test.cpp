// The viewer group: every value's default and reset through the registry,
// the pan positions in ten-thousandths, the background style the build
// cannot show, and the panes by number.
#include "products/tolvex/options/options.h"
#include "products/tolvex/options/tests/options_fixture.h"
#include "products/tolvex/options/viewer_options.h"

namespace {

using opttest::kRoot;
constexpr int kKept = opttest::OptionsHome::kKept;

struct ViewerValue {
    const char* name;
    int def;
    int reset;  // kKept: left alone
};

const ViewerValue kValues[] = {
    {"ViewerAlwaysOnTop", 0, 0}, {"ViewerAlwaysOnTopFullscreen", 1, 1}, {"ViewerAutoShrink", 1, 1},
    {"ViewerAutoZoom", 0, 0}, {"ViewerStickyZoom", 0, 0}, {"ViewerAnimateZooming", 0, kKept},
    {"ViewerEnableClickZoom", 1, kKept}, {"ViewerPanSpeed", 1, kKept}, {"ViewerFullScreenMode", 0, 0},
    {"ViewerBlankCursor", 1, 1}, {"ViewerExitAfterDelete", 0, 0}, {"ViewerShowFullPath", 0, 0},
    {"ViewerViewAll", 1, 1}, {"ViewerShowFaceBoxes", 1, 1}, {"ViewerBackgroundStyle", 0, 0},
    {"ViewerBackgroundColour", 0, 0}, {"ViewerZoomMode", 3, 3}, {"ViewerStartupMode", 1, 1},
    {"ViewerDropTargetMode", 2, 2}, {"ViewerPanLock", 0, 0}, {"ViewerSyncShowNewImmed", 1, kKept},
    {"ViewerSyncIgnoreOpen", 1, kKept}, {"ViewerSyncSort", 1, kKept}, {"ViewerShowPlaceHolder", 1, 1},
    {"ViewerSharpen", 1, 1}, {"ViewerLensSel", 0, 0}, {"ViewerSSFlipDelay", 2000, kKept},
    {"ViewerSSWrap", 1, kKept}, {"ViewerSSReadAhead", 1, 1}, {"ViewerSSCacheBehind", 1, 1},
    {"ViewerSSPlayAudio", 1, kKept}, {"ViewerAutoFlipReady", 1, kKept}, {"ViewerSSAuto", 1, kKept},
    {"ViewerSSSequenceMode", 0, kKept}, {"ViewerShowToolbar", 1, kKept}, {"ViewerShowStatusbar", 1, kKept},
    {"ViewerShowPageView", 1, kKept}, {"ViewerShowHistogram", 0, 0}, {"ViewerShowSurvey", 0, 0},
    {"ViewerShowMagnify", 0, 0}, {"ViewerShowProperties", 0, 0}, {"ViewerShowFilmstrip", 1, 0},
    {"ViewerShowInfoPalette", 1, 0}, {"MagnifyingGlassPower", 4, kKept}, {"MagnifyingGlassSmoothing", 1, kKept},
    {"MagnifyingGlassFixed", 1, kKept}, {"ShowRawProcessingThumbs", 1, kKept}, {"HistRed", 1, kKept},
    {"HistGreen", 1, kKept}, {"HistBlue", 1, kKept}, {"HistGrey", 0, kKept}, {"ShowHistValues", 1, kKept},
    {"DecodeThreadInitialQuanta", 20, 20}, {"DecodeThreadPaintQuanta", 10, 10}, {"DecodeThreadStepQuanta", 10, 10},
    {"ViewTool", 0, 0}, {"ViewerShowExposureWarning", 0, 0}, {"UseQuickView", 1, 1},
    {"EnableAutoFadeFloatingWindows", 0, 0}, {"ViewerPanLockPositionX", 5000, kKept},
    {"ViewerPanLockPositionY", 5000, kKept},
};

class ViewerOptionsTest : public opttest::OptionsHome {};

TEST_F(ViewerOptionsTest, EveryValueHasItsDefaultRoundTripsAndResets) {
    {
        CViewerOptions v(kRoot);
        v.Load();
        v.Save();
    }
    for (const ViewerValue& c : kValues) EXPECT_EQ(Dword(c.name), static_cast<sys::DWORD>(c.def)) << c.name;
    EXPECT_EQ(Text("ViewerBackgroundImage"), "");

    for (const ViewerValue& c : kValues) Put(c.name, 1);  // 1: a valid value for each, 0.0001 for the positions
    CViewerOptions v(kRoot);
    v.Load();
    v.Save();
    for (const ViewerValue& c : kValues) EXPECT_EQ(Dword(c.name), 1u) << c.name;
    v.SetDefaults();
    v.Save();
    for (const ViewerValue& c : kValues)
        EXPECT_EQ(Dword(c.name), static_cast<sys::DWORD>(c.reset == kKept ? 1 : c.reset)) << c.name;
}

TEST_F(ViewerOptionsTest, PanPositionsAreTenThousandthsTruncated) {
    struct Case {
        sys::DWORD stored;
        double loaded;
        sys::DWORD saved;
    };
    for (const Case& c : {Case{5000, 0.5, 5000}, Case{3, 0.0003, 2}, Case{10000, 1.0, 10000}}) {
        Put("ViewerPanLockPositionY", c.stored);
        CViewerOptions v(kRoot);
        v.Load();
        EXPECT_DOUBLE_EQ(v.PanLockPositionY, c.loaded);
        v.Save();
        EXPECT_EQ(Dword("ViewerPanLockPositionY"), c.saved) << c.stored;
    }
    CViewerOptions v(kRoot);
    v.PanLockPositionX = 0.12345;
    v.Save();
    EXPECT_EQ(Dword("ViewerPanLockPositionX"), 1234u);
}

TEST_F(ViewerOptionsTest, TheImageBackgroundThisBuildLacksLoadsAsTheStandardOne) {
    Put("ViewerBackgroundStyle", 2);
    PutText("ViewerBackgroundImage", "/pics/back.png");
    CViewerOptions v(kRoot);
    v.Load();
    EXPECT_EQ(v.BackgroundStyle, 0);
    EXPECT_EQ(v.BackgroundImage, "/pics/back.png");
    v.Save();
    EXPECT_EQ(Dword("ViewerBackgroundStyle"), 0u);
}

TEST_F(ViewerOptionsTest, PanesByNumber) {
    CViewerOptions v(kRoot);
    v.Load();
    const struct {
        unsigned pane;
        int CViewerOptions::*field;
    } panes[] = {{0, &CViewerOptions::ShowToolbar},     {1, &CViewerOptions::ShowStatusbar},
                 {2, &CViewerOptions::ShowPageView},    {3, &CViewerOptions::ShowHistogram},
                 {4, &CViewerOptions::ShowSurvey},      {5, &CViewerOptions::ShowMagnify},
                 {6, &CViewerOptions::ShowProperties},  {8, &CViewerOptions::ShowFilmstrip},
                 {10, &CViewerOptions::ShowInfoPalette}};
    for (const auto& p : panes) {
        v.SetPaneVisible(p.pane, 7);
        EXPECT_EQ(v.*p.field, 7) << p.pane;
        EXPECT_EQ(v.GetPaneVisible(p.pane), 7);
    }
    for (unsigned other : {7u, 9u, 11u, 100u}) {
        v.SetPaneVisible(other, 1);
        EXPECT_EQ(v.GetPaneVisible(other), 0);
    }
}

TEST_F(ViewerOptionsTest, TheSetHandsOutTheViewerGroup) {
    Put("ViewerZoomMode", 5);
    COptions set(kRoot);
    auto viewer = set.GetViewerOptions();
    EXPECT_EQ(SharedLocked<CViewerOptions>::Lock(viewer)->ZoomMode, 5);
}

}  // namespace
