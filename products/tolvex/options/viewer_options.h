// CViewerOptions: the View mode's settings group, kept directly in the
// product key: window behaviour, zoom and panning, background, slide show,
// panes, magnifier, histogram and the decode thread's timing. The
// magnifier's power and smoothing are shared with the compare group.
#pragma once

#include <string>

#include "products/tolvex/options/options_template.h"

class CViewerOptions : public COptionsTemplate {
public:
    explicit CViewerOptions(std::string keyPath);

    void Load() override;
    void Save() override;
    // Leaves the "kept" values alone; switches the film strip and the
    // information palette off (a missing value switches them on).
    void SetDefaults() override;

    // Pane switches by number: 0 tool bar, 1 status bar, 2 page view,
    // 3 histogram, 4 survey, 5 magnifier, 6 properties, 8 film strip,
    // 10 information palette; other numbers read 0 and are not set.
    int GetPaneVisible(unsigned pane) const;
    void SetPaneVisible(unsigned pane, int value);

    int AlwaysOnTop = 0;
    int AlwaysOnTopFullscreen = 1;
    int AutoShrink = 1;
    int AutoZoom = 0;
    int StickyZoom = 0;
    int AnimateZooming = 0;
    int EnableClickZoom = 1;
    int PanSpeed = 1;
    int FullScreenMode = 0;
    int BlankCursor = 1;
    int ExitAfterDelete = 0;
    int ShowFullPath = 0;
    int ViewAll = 1;
    int ShowFaceBoxes = 1;
    std::string BackgroundImage;
    int BackgroundStyle = 0;  // 0 standard, 1 the colour, 2 the image
    int BackgroundColour = 0;
    int ZoomMode = 3;
    int StartupMode = 1;
    int DropTargetMode = 2;
    int PanLock = 0;
    double PanLockPositionX = 0.5;  // stored as ten-thousandths
    double PanLockPositionY = 0.5;
    int SyncShowNewImmed = 1;
    int SyncIgnoreOpen = 1;
    int SyncSort = 1;
    int ShowPlaceHolder = 1;
    int Sharpen = 1;
    int LensSel = 0;
    int SSFlipDelay = 2000;
    int SSWrap = 1;
    int SSReadAhead = 1;
    int SSCacheBehind = 1;
    int SSPlayAudio = 1;
    int AutoFlipReady = 1;
    int SSAuto = 1;
    int SSSequenceMode = 0;
    int ShowToolbar = 1;
    int ShowStatusbar = 1;
    int ShowPageView = 1;
    int ShowHistogram = 0;
    int ShowSurvey = 0;
    int ShowMagnify = 0;
    int ShowProperties = 0;
    int ShowFilmstrip = 1;
    int ShowInfoPalette = 1;
    int MagnifyingGlassPower = 4;
    int MagnifyingGlassSmoothing = 1;
    int MagnifyingGlassFixed = 1;
    int ShowRawProcessingThumbs = 1;
    int HistRed = 1;
    int HistGreen = 1;
    int HistBlue = 1;
    int HistGrey = 0;
    int ShowHistValues = 1;
    int DecodeThreadInitialQuanta = 20;
    int DecodeThreadPaintQuanta = 10;
    int DecodeThreadStepQuanta = 10;
    int ViewTool = 0;
    int ShowExposureWarning = 0;
    int UseQuickView = 1;
    int EnableAutoFadeFloatingWindows = 0;

private:
    int* PaneField(unsigned pane);
};
