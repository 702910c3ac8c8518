#include "products/tolvex/options/viewer_options.h"

#include "core/util/build_features.h"

namespace {

using V = CViewerOptions;
using opt::kKeptOnReset;

constexpr int kFeatureExposureWarning = 10;
constexpr int kFeatureBackgroundImage = 11;
constexpr int kFeatureHistogram = 30;
constexpr int kFeatureMagnifier = 31;

const opt::DwordValue<V> kViewerValues[] = {
    {"ViewerAlwaysOnTop", &V::AlwaysOnTop, 0},
    {"ViewerAlwaysOnTopFullscreen", &V::AlwaysOnTopFullscreen, 1},
    {"ViewerAutoShrink", &V::AutoShrink, 1},
    {"ViewerAutoZoom", &V::AutoZoom, 0},
    {"ViewerStickyZoom", &V::StickyZoom, 0},
    {"ViewerAnimateZooming", &V::AnimateZooming, 0, kKeptOnReset},
    {"ViewerEnableClickZoom", &V::EnableClickZoom, 1, kKeptOnReset},
    {"ViewerPanSpeed", &V::PanSpeed, 1, kKeptOnReset},
    {"ViewerFullScreenMode", &V::FullScreenMode, 0},
    {"ViewerBlankCursor", &V::BlankCursor, 1},
    {"ViewerExitAfterDelete", &V::ExitAfterDelete, 0},
    {"ViewerShowFullPath", &V::ShowFullPath, 0},
    {"ViewerViewAll", &V::ViewAll, 1},
    {"ViewerShowFaceBoxes", &V::ShowFaceBoxes, 1},
    {"ViewerBackgroundStyle", &V::BackgroundStyle, 0},
    {"ViewerBackgroundColour", &V::BackgroundColour, 0},
    {"ViewerZoomMode", &V::ZoomMode, 3},
    {"ViewerStartupMode", &V::StartupMode, 1},
    {"ViewerDropTargetMode", &V::DropTargetMode, 2},
    {"ViewerPanLock", &V::PanLock, 0},
    {"ViewerSyncShowNewImmed", &V::SyncShowNewImmed, 1, kKeptOnReset},
    {"ViewerSyncIgnoreOpen", &V::SyncIgnoreOpen, 1, kKeptOnReset},
    {"ViewerSyncSort", &V::SyncSort, 1, kKeptOnReset},
    {"ViewerShowPlaceHolder", &V::ShowPlaceHolder, 1},
    {"ViewerSharpen", &V::Sharpen, 1},
    {"ViewerLensSel", &V::LensSel, 0},
    {"ViewerSSFlipDelay", &V::SSFlipDelay, 2000, kKeptOnReset},
    {"ViewerSSWrap", &V::SSWrap, 1, kKeptOnReset},
    {"ViewerSSReadAhead", &V::SSReadAhead, 1},
    {"ViewerSSCacheBehind", &V::SSCacheBehind, 1},
    {"ViewerSSPlayAudio", &V::SSPlayAudio, 1, kKeptOnReset},
    {"ViewerAutoFlipReady", &V::AutoFlipReady, 1, kKeptOnReset},
    {"ViewerSSAuto", &V::SSAuto, 1, kKeptOnReset},
    {"ViewerSSSequenceMode", &V::SSSequenceMode, 0, kKeptOnReset},
    {"ViewerShowToolbar", &V::ShowToolbar, 1, kKeptOnReset},
    {"ViewerShowStatusbar", &V::ShowStatusbar, 1, kKeptOnReset},
    {"ViewerShowPageView", &V::ShowPageView, 1, kKeptOnReset},
    {"ViewerShowSurvey", &V::ShowSurvey, 0},
    {"ViewerShowProperties", &V::ShowProperties, 0},
    {"ViewerShowFilmstrip", &V::ShowFilmstrip, 1, 0},
    {"ViewerShowInfoPalette", &V::ShowInfoPalette, 1, 0},
    {"MagnifyingGlassPower", &V::MagnifyingGlassPower, 4, kKeptOnReset},
    {"MagnifyingGlassSmoothing", &V::MagnifyingGlassSmoothing, 1, kKeptOnReset},
    {"MagnifyingGlassFixed", &V::MagnifyingGlassFixed, 1, kKeptOnReset},
    {"ShowRawProcessingThumbs", &V::ShowRawProcessingThumbs, 1, kKeptOnReset},
    {"HistRed", &V::HistRed, 1, kKeptOnReset},
    {"HistGreen", &V::HistGreen, 1, kKeptOnReset},
    {"HistBlue", &V::HistBlue, 1, kKeptOnReset},
    {"HistGrey", &V::HistGrey, 0, kKeptOnReset},
    {"ShowHistValues", &V::ShowHistValues, 1, kKeptOnReset},
    {"DecodeThreadInitialQuanta", &V::DecodeThreadInitialQuanta, 20},
    {"DecodeThreadPaintQuanta", &V::DecodeThreadPaintQuanta, 10},
    {"DecodeThreadStepQuanta", &V::DecodeThreadStepQuanta, 10},
    {"ViewTool", &V::ViewTool, 0},
    {"UseQuickView", &V::UseQuickView, 1},
    {"EnableAutoFadeFloatingWindows", &V::EnableAutoFadeFloatingWindows, 0},
};

// Values kept only while their build feature is on (else 0, untouched).
struct FeatureValue {
    int feature;
    opt::DwordValue<V> value;
};
const FeatureValue kFeatureValues[] = {
    {kFeatureHistogram, {"ViewerShowHistogram", &V::ShowHistogram, 0}},
    {kFeatureMagnifier, {"ViewerShowMagnify", &V::ShowMagnify, 0}},
    {kFeatureExposureWarning, {"ViewerShowExposureWarning", &V::ShowExposureWarning, 0}},
};

constexpr sys::DWORD kHalfPosition = 5000;

double PositionFromStored(sys::DWORD stored) { return static_cast<double>(stored) / 10000.0; }
sys::DWORD StoredFromPosition(double position) { return static_cast<sys::DWORD>(position * 10000.0); }

}  // namespace

CViewerOptions::CViewerOptions(std::string keyPath) : COptionsTemplate(std::move(keyPath)) {}

void CViewerOptions::Load() {
    CRegistryKey key(m_rootKey, m_keyPath.c_str());
    opt::LoadDwords(key, *this, kViewerValues);
    if (BackgroundStyle == 2 && !IsFeatureEnabled(kFeatureBackgroundImage)) BackgroundStyle = 0;
    PanLockPositionX = PositionFromStored(key.GetDWORD("ViewerPanLockPositionX", kHalfPosition));
    PanLockPositionY = PositionFromStored(key.GetDWORD("ViewerPanLockPositionY", kHalfPosition));
    for (const FeatureValue& f : kFeatureValues)
        if (IsFeatureEnabled(f.feature))
            this->*f.value.field = static_cast<int>(key.GetDWORD(f.value.name, static_cast<sys::DWORD>(f.value.def)));
    BackgroundImage.clear();
    opt::ReadString(key, "ViewerBackgroundImage", BackgroundImage);
}

void CViewerOptions::Save() {
    CRegistryKey key(m_rootKey, m_keyPath.c_str());
    opt::SaveDwords(key, *this, kViewerValues);
    key.SetDWORD("ViewerPanLockPositionX", StoredFromPosition(PanLockPositionX));
    key.SetDWORD("ViewerPanLockPositionY", StoredFromPosition(PanLockPositionY));
    for (const FeatureValue& f : kFeatureValues)
        if (IsFeatureEnabled(f.feature)) key.SetDWORD(f.value.name, static_cast<sys::DWORD>(this->*f.value.field));
    key.SetString("ViewerBackgroundImage", BackgroundImage);
}

void CViewerOptions::SetDefaults() {
    opt::ResetDwords(*this, kViewerValues);
    for (const FeatureValue& f : kFeatureValues) this->*f.value.field = 0;
    BackgroundImage.clear();
}

int* CViewerOptions::PaneField(unsigned pane) {
    switch (pane) {
        case 0: return &ShowToolbar;
        case 1: return &ShowStatusbar;
        case 2: return &ShowPageView;
        case 3: return &ShowHistogram;
        case 4: return &ShowSurvey;
        case 5: return &ShowMagnify;
        case 6: return &ShowProperties;
        case 8: return &ShowFilmstrip;
        case 10: return &ShowInfoPalette;
        default: return nullptr;
    }
}

int CViewerOptions::GetPaneVisible(unsigned pane) const {
    const int* field = const_cast<CViewerOptions*>(this)->PaneField(pane);
    return field ? *field : 0;
}

void CViewerOptions::SetPaneVisible(unsigned pane, int value) {
    if (int* field = PaneField(pane)) *field = value;
}
