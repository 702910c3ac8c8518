#include "common/pimage/develop/develop_tone_stages.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/develop/defringe_mask.h"
#include "common/pimage/develop/develop_raw_defaults.h"
#include "common/pimage/develop/light_curve_histograms.h"
#include "common/pimage/develop/tone_curve_table.h"
#include "common/pimage/filters/develop/develop_params.h"
#include "common/pimage/filters/develop/selective_collectors.h"
#include "platform/system/eventlog.h"

namespace {

constexpr int kTuningGroups[3] = {CDevelopParams::TuningBrushes, CDevelopParams::TuningGradients,
                                  CDevelopParams::TuningRadialGradients};

}  // namespace

int TempSliderToKelvin(int t) {
    static constexpr int K[11] = {1850, 2850, 3350, 3800, 4200, 4990, 5500, 6500, 7500, 9300, 50000};
    t = std::clamp(t, -100, 100);
    const int i = (t + 100) / 20;
    const int d = t == 100 ? 20 : (t + 100) % 20;
    const int lo = K[std::min(i, 10)];
    const int hi = K[std::min(i + 1, 10)];
    return lo + static_cast<int>(std::trunc(d * d * 0.0025 * (hi - lo) + 0.5));
}

DevelopColorSettings MakeDevelopColorSettings(const CDevelopParams& s) {
    DevelopColorSettings c;
    c.exposureActive = s.Exposure.Active;
    c.exposure = s.Exposure.Exposure;
    c.highlightRecovery = s.Exposure.HighlightRecovery;
    c.contrast = s.Exposure.Contrast;
    c.fillLight = s.Exposure.FillLight;
    c.whiteBalanceActive = s.WhiteBalance.Active;
    c.asShot = s.WhiteBalance.AsShot;
    c.temperature = s.WhiteBalance.Temperature;
    c.tint = s.WhiteBalance.Tint;
    c.strength = s.WhiteBalance.Strength;
    c.colorProfileActive = s.ColorProfile.Active;
    c.profileName = s.ColorProfile.ProfileName;
    const CDevelopToneCurveParams& curves = s.BrightnessContrastCurves;
    c.curvesActive = curves.Active;
    c.curvesVersion = curves.Version;
    c.useLegacyCameraCurve = curves.UseLegacyCameraCurve;
    for (int k = 0; k < 4; ++k) c.curves[static_cast<std::size_t>(k)] = curves.Curves[static_cast<std::size_t>(k)];
    for (int g : kTuningGroups) {
        const CSelectiveAdjustmentGroup& group = s.GetGroup(g);
        c.localExposure |= group.IsFeatureUsed(kSelectiveExposure) ? 1 : 0;
        c.localFillLight |= group.IsFeatureUsed(kSelectiveFillLight) ? 1 : 0;
        c.localContrast |= group.IsFeatureUsed(kSelectiveContrast) ? 1 : 0;
    }
    c.needsLightCurve = s.NeedsLightCurve() ? 1 : 0;
    return c;
}

DevelopRawColorInfo MakeRawColorInfo(const CDevelopRenderSettings& r) {
    DevelopRawColorInfo raw;
    raw.isRaw = r.IsRaw;
    raw.scale = std::max(1, r.RawInfo.Scale);
    raw.blackLevel = r.RawInfo.BlackLevel;
    raw.channelCount = r.RawInfo.channelCount;
    raw.whiteLevel = r.RawInfo.WhiteLevel;
    for (int k = 0; k < 4; ++k) {
        const double m = r.RawInfo.AsShotMultipliers[static_cast<std::size_t>(k)];
        // A decode that gives no as-shot balance leaves the channels as they are.
        raw.asShotMultipliers[static_cast<std::size_t>(k)] = m > 0 ? m : 1.0;
    }
    raw.profile = MakeCameraProfile(r.RawInfo.RawParams.m_cameraProfile);
    // The render settings carry no separate raw white level: the legacy
    // camera curve then works from the white level too.
    raw.rawWhiteLevel = 0;
    raw.baselineExposure = r.RawInfo.RawParams.GetExposure();
    raw.cameraCurve = r.CameraCurve;
    return raw;
}

SelectiveLists BuildSelectiveLists(const CDevelopParams& s, sys::POINT maskOffset) {
    SelectiveLists out;
    sys::SIZE maskSize{0, 0};
    if (GetSelectiveMaskSize(2, &s, &maskSize)) {
        out.maskWidth = maskSize.cx;
        out.maskHeight = maskSize.cy;
    }
    out.columnOffset = maskOffset.x;
    out.rowOffset = maskOffset.y;
    for (int gi = 0; gi < 3; ++gi) {
        const int g = kTuningGroups[gi];
        const CSelectiveAdjustmentGroup& group = s.GetGroup(g);
        if (!group.Active || !group.HasActiveAdjustments()) continue;
        auto& lists = out.lists[static_cast<std::size_t>(gi)];
        AdjustmentCollection<int> positions;
        CollectAdjustmentPositions(g, &s, &positions);
        // Every list holds all masked, active adjustments of its group, the
        // ones whose value of the kind is zero too.
        auto base = [&](int kind) -> std::vector<SelectiveEntry>* {
            if (!group.IsFeatureUsed(kind) || positions.Count == 0) return nullptr;
            auto& list = lists[static_cast<std::size_t>(kind)];
            list.resize(static_cast<std::size_t>(positions.Count));
            for (int i = 0; i < positions.Count; ++i) {
                list[static_cast<std::size_t>(i)].mask = positions.Masks[static_cast<std::size_t>(i)];
                list[static_cast<std::size_t>(i)].index = positions.Values[static_cast<std::size_t>(i)];
            }
            return &list;
        };
        auto adjustment = [&](const SelectiveEntry& e) -> const CSelectiveAdjustment& {
            return group.Adjustments[static_cast<std::size_t>(e.index)];
        };
        if (auto* list = base(kSelectiveExposure))
            for (auto& e : *list) e.value = adjustment(e).Exposure;
        if (auto* list = base(kSelectiveFillLight))
            for (auto& e : *list) e.value = adjustment(e).FillLight;
        if (auto* list = base(kSelectiveContrast))
            for (auto& e : *list) e.value = adjustment(e).Contrast;
        if (auto* list = base(kSelectiveSaturation))
            for (auto& e : *list) e.value = adjustment(e).Saturation;
        if (auto* list = base(kSelectiveClarity))
            for (auto& e : *list) e.value = adjustment(e).Clarity;
        if (auto* list = base(kSelectiveVibrance))
            for (auto& e : *list) e.value = adjustment(e).Vibrance;
        if (auto* list = base(kSelectiveBands))
            for (auto& e : *list) e.hasBands = adjustment(e).HasBandAdjustments();
        if (auto* list = base(kSelectiveCurves))
            for (auto& e : *list) {
                const CSelectiveAdjustment& a = adjustment(e);
                if (!HasNonIdentityCurves(a)) continue;
                e.curves.resize(3);
                for (int k = 0; k < 3; ++k)
                    for (int i = 0; i < 256; ++i)
                        e.curves[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)] =
                            std::clamp(a.CurveTables[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)], 0, 255);
            }
        if (auto* list = base(kSelectiveWhiteBalance))
            for (auto& e : *list) {
                const CSelectiveAdjustment& a = adjustment(e);
                if (!a.Enabled || !a.Active || (a.Temp == 0 && a.Tint == 0)) continue;
                ColorBalanceMultipliers(TempSliderToKelvin(a.Temp), a.Tint, 1.0, &e.multipliers[0], &e.multipliers[1],
                                        &e.multipliers[2]);
                e.hasWhiteBalance = true;
            }
        if (auto* list = base(kSelectiveOverlay))
            for (auto& e : *list) {
                e.overlaySaturation = adjustment(e).OverlaySaturation;
                e.overlayHue = adjustment(e).OverlayHue;
            }
    }
    // The solo adjustment of the brushes group: only its pixels are developed.
    const CSelectiveAdjustmentGroup& brushes = s.GetGroup(CDevelopParams::TuningBrushes);
    const int solo = brushes.EditorState[CSelectiveAdjustmentGroup::kSoloIndex];
    if (brushes.Active && solo >= 0 && solo < static_cast<int>(brushes.Adjustments.size())) {
        const CDIBPtr& mask = brushes.Adjustments[static_cast<std::size_t>(solo)].Mask;
        if (!mask.IsEmpty() && mask->GetBitCount() == 8) out.soloMask = mask;
    }
    return out;
}

CAdvancedColorProcessorParams MakeColorProcessorParams(const CDevelopParams& s, int saturation) {
    CAdvancedColorProcessorParams p;
    const bool blackAndWhite = s.Exposure.Active && s.Exposure.Treatment == 1;
    p.Mode = blackAndWhite ? 2 : (s.AdvancedHSL.Mode >= 0 && s.AdvancedHSL.Mode <= 2 ? s.AdvancedHSL.Mode : 1);
    p.Saturation = static_cast<float>(saturation * 0.01);
    p.Vibrance = static_cast<float>((s.Exposure.Active ? s.Exposure.Vibrance : 0) * 0.01);
    auto bands = [](const auto& values) {
        std::vector<float> out(8, 0.0f);
        for (std::size_t i = 0; i < 8 && i < values.size(); ++i) out[i] = static_cast<float>(values[i] * 0.01);
        return out;
    };
    const std::array<int, 8> zero{};
    p.BandValuesHue = bands(zero);
    p.BandValuesSaturation = bands(zero);
    p.BandValuesBrightness = bands(zero);
    p.BandValuesContrast = bands(zero);
    p.BandValuesBalance = bands(zero);
    p.CurveValuesHue.assign(256, 0);
    p.CurveValuesSaturation.assign(256, 0);
    p.CurveValuesBrightness.assign(256, 0);
    if (p.Mode == 1 && s.AdvancedHSL.Active) {
        p.BandValuesHue = bands(s.AdvancedHSL.HueSliders);
        p.BandValuesSaturation = bands(s.AdvancedHSL.SaturationSliders);
        p.BandValuesBrightness = bands(s.AdvancedHSL.BrightnessSliders);
        p.BandValuesContrast = bands(s.AdvancedHSL.ContrastSliders);
        p.BandValuesBalance = bands(s.AdvancedHSL.BalanceSliders);
    } else if (p.Mode == 2 && s.AdvancedBlackAndWhite.Active) {
        p.BandValuesBrightness = bands(s.AdvancedBlackAndWhite.BrightnessBandValues);
        p.BandValuesContrast = bands(s.AdvancedBlackAndWhite.ContrastStrengthBandValues);
        p.BandValuesBalance = bands(s.AdvancedBlackAndWhite.ContrastBalanceBandValues);
        p.TintAmount = static_cast<float>(s.AdvancedBlackAndWhite.TintAmount * 0.01);
        p.TintHue = static_cast<float>(s.AdvancedBlackAndWhite.TintHue);
    } else if (p.Mode == 0 && s.AdvancedHSL.Active) {
        p.CurveValuesHue.assign(s.AdvancedHSL.HueCurve.begin(), s.AdvancedHSL.HueCurve.end());
        p.CurveValuesSaturation.assign(s.AdvancedHSL.SaturationCurve.begin(), s.AdvancedHSL.SaturationCurve.end());
        p.CurveValuesBrightness.assign(s.AdvancedHSL.BrightnessCurve.begin(), s.AdvancedHSL.BrightnessCurve.end());
    }
    return p;
}

CDevelopToneStages::CDevelopToneStages() { m_localContrast.SetCaching(1); }

CDevelopToneStages::~CDevelopToneStages() = default;

const std::uint16_t* CDevelopToneStages::ToneCurveTable(const CDevelopParams& s, int tableSize, bool grey) {
    if (!s.HasToneCurves()) return nullptr;
    if (m_toneCurveTable && (!m_toneCurveKey || !m_toneCurveKey->Equals(s.ToneCurves) ||
                             m_toneCurveKeySize != tableSize || m_toneCurveKeyGrey != grey))
        m_toneCurveTable.reset();
    if (!m_toneCurveTable) {
        m_toneCurveTable.reset(new std::uint16_t[3 * static_cast<std::size_t>(kToneCurvePlane)]());
        auto nodes = [](const DevelopToneCurve& c) {
            return ToneCurveNodes{c.UsedNodes(), c.NodesX.data(), c.NodesY.data(), c.Gamma};
        };
        const auto& c = s.ToneCurves.Curves;
        // A curve that cannot be made leaves the table's zeros; the pass
        // goes on, as the pipeline has always done.
        BuildToneCurveTable(m_toneCurveTable.get(), nodes(c[0]), nodes(c[1]), nodes(c[2]), nodes(c[3]), tableSize,
                            grey ? 1 : 0);
        m_toneCurveKey = std::make_unique<CDevelopToneCurveParams>(s.ToneCurves);
        m_toneCurveKeySize = tableSize;
        m_toneCurveKeyGrey = grey;
    }
    return m_toneCurveTable.get();
}

ToneColorPassSettings CDevelopToneStages::MakePassSettings(CDevelopProcessor& p, const CDIBPtr& image,
                                                           const CDevelopParams& s, const ToneColorPassOptions& o,
                                                           const SelectiveLists& lists, bool sixteenBit,
                                                           int tableSize) {
    const CDevelopRenderSettings& r = p.GetRenderSettings();
    ToneColorPassSettings t;
    t.color = MakeDevelopColorSettings(s);
    t.raw = MakeRawColorInfo(r);
    t.keepChannelValues = o.KeepChannelValues;
    t.noHistogram = o.NoHistogram;
    t.fullTone = o.FullToneProcessing;
    t.finalRender = o.FinalRender;
    t.regionOnlySource = o.FullSize.cx > 0 && o.FullSize.cy > 0 && o.RegionOnly ? 1 : 0;
    t.fullWidth = o.FullSize.cx;
    t.fullHeight = o.FullSize.cy;
    t.showClipping = r.ShowClipping;
    t.takeHistogram = r.TakeHistogram;
    t.histogramAfterTone = r.HistogramAfterTone;
    t.selectiveEditing = r.SelectiveEditing;
    t.detailScale = r.DetailScale;
    const CDevelopExposureParams& e = s.Exposure;
    t.treatment = e.Active ? e.Treatment : 0;
    t.blackLevel = e.Active ? e.BlackLevel : 0;
    t.whiteLevel = e.Active ? e.WhiteLevel : 255;
    t.saturation = e.Active ? e.Saturation : 0;
    t.vibrance = e.Active ? e.Vibrance : 0;

    // Light curves and the level maps they act through.
    t.needsLightCurve = s.NeedsLightCurve() ? 1 : 0;
    t.useResponseCurves = s.Lighting.Active && s.Lighting.CurvesValid ? 1 : 0;
    if (t.needsLightCurve) {
        p.PrepareLightCurve(image, s);
        LightCurve curve;
        p.GetLightCurve().GetBrighteningCurve(curve);
        t.brighteningCurve.assign(curve.begin(), curve.end());
        p.GetLightCurve().GetDarkeningCurve(curve);
        t.darkeningCurve.assign(curve.begin(), curve.end());
        t.darkeningLevels = m_localContrast.GetBlackLevelMap();
        t.brighteningLevels = m_localContrast.GetWhiteLevelMap();
    } else {
        t.brighteningCurve.assign(256, 1.0);
        t.darkeningCurve.assign(256, 1.0);
    }

    const CDevelopChromaticAberrationParams& ca = s.ChromaticAberration;
    if (ca.Active) {
        t.defringeStrength = ca.DefringeStrength;
        t.defringeRadius = ca.DefringeRadius;
        t.defringeColor = ca.DefringeColor;
        t.defringeMask = o.DefringeMask;
    }

    // Colour processor: colour processing, local saturation or bands,
    // vibrance, or a colour amount.
    const int colourAmount = r.IsRaw ? t.saturation
                                     : (e.Active ? static_cast<int>(std::lround(e.HighlightRecovery * 20)) + e.Saturation
                                                 : 0);
    const bool localSaturation = lists.Uses(kSelectiveSaturation);
    const bool localVibrance = lists.Uses(kSelectiveVibrance);
    const bool blackAndWhite = e.Active && e.Treatment == 1;
    const bool colourWork = s.NeedsColorProcessing() || localSaturation || lists.Uses(kSelectiveBands) ||
                            t.vibrance != 0 || localVibrance || colourAmount != 0;
    t.colorProcessor = nullptr;
    t.colorProcessorParams = nullptr;
    if (colourWork) {
        m_processorParams = MakeColorProcessorParams(s, colourAmount);
        if (!m_processor) m_processor = std::make_unique<CAdvancedColorProcessor>();
        const bool local = (localSaturation && !blackAndWhite) || (!r.IsRaw && localVibrance);
        if (m_processor->Prepare(m_processorParams, sixteenBit, r.IsRaw ? 1 : 0, local)) {
            std::vector<CSelectiveAdjustmentGroup> groups;
            for (int g : kTuningGroups) groups.push_back(s.GetGroup(g));
            m_processor->BuildSelectiveTables(groups);
            t.colorProcessor = m_processor.get();
            t.colorProcessorParams = &m_processorParams;
        } else {
            sys::DebugOut("develop: colour processing skipped: the colour processor could not be prepared\n");
        }
    }

    t.crossProcessActive = s.CrossProcess.Active;
    t.crossProcessStrength = s.CrossProcess.CrossProcessStrength;
    t.splitToneActive = s.SplitTone.Active;
    t.shadowsHue = s.SplitTone.ShadowsHue;
    t.shadowsSaturation = s.SplitTone.ShadowsSaturation;
    t.highlightsHue = s.SplitTone.HighlightsHue;
    t.highlightsSaturation = s.SplitTone.HighlightsSaturation;
    t.balance = s.SplitTone.Balance;
    t.toneCurveTable = ToneCurveTable(s, tableSize, image->IsGray());

    bool localClarity = false;
    for (int g : kTuningGroups) localClarity |= s.GetGroup(g).IsFeatureUsed(kSelectiveClarity);
    t.clarity = (e.Active && e.ClarityStrength != 0) || localClarity ? 1 : 0;
    t.softFocus = s.SoftFocus.Active && s.SoftFocus.Strength != 0 ? 1 : 0;
    t.postCropVignette = s.PostCropVignette.Active && s.PostCropVignette.Strength != 0 && !o.NoPostCropVignette ? 1 : 0;

    // The mask overlay of the highlighted tuning adjustment.
    bool anyActive = false;
    std::array<bool, 3> flags{};
    for (int gi = 0; gi < 3; ++gi) {
        flags[static_cast<std::size_t>(gi)] = s.GetGroup(kTuningGroups[gi]).HasActiveAdjustments();
        anyActive |= flags[static_cast<std::size_t>(gi)];
    }
    if (r.MaskOverlay && anyActive && !image->IsGray() && !(t.finalRender && (t.clarity || t.softFocus || t.postCropVignette))) {
        const CDevelopParams::SelectiveOverlay overlay = s.GetSelectiveOverlay(flags, CDevelopParams::TuningBrushes);
        t.maskOverlay = overlay.Mask;
        for (int k = 0; k < 3; ++k)
            t.maskOverlayColor[static_cast<std::size_t>(k)] = overlay.Color16[2 - k];
    }
    t.progressCallback = s.ProgressCallback;
    t.progressUserData = s.ProgressUserData;
    t.progressStart = s.ProgressStart;
    t.progressEnd = s.ProgressEnd;
    return t;
}

CDIBPtr CDevelopToneStages::RunToneAndColorPass(CDevelopProcessor& p, const CDIBPtr& image, const sys::RECT& region,
                                                const CDevelopParams& settings, const ToneColorPassOptions& options) {
    if (image.IsEmpty()) return {};
    const SelectiveLists lists = BuildSelectiveLists(settings, options.MaskOffset);
    const ToneColorPassSettings t = MakePassSettings(p, image, settings, options, lists, true, 65536);
    m_inputWhiteLevel = CDevelopColorState::InputWhiteLevel(t.raw, t.color);
    m_histograms = ToneColorPassHistograms();
    return ::RunToneAndColorPass(image, region, t, lists, m_color, &m_histograms);
}

CDIBPtr CDevelopToneStages::RunColorPipeline(CDevelopProcessor& p, const CDIBPtr& image, const sys::RECT& region,
                                             const CDevelopParams& settings, const ToneColorPassOptions& options) {
    if (image.IsEmpty()) return {};
    if (p.GetRenderSettings().IsRaw && image->GetBitCount() == 64)
        return RunToneAndColorPass(p, image, region, settings, options);
    const bool sixteen = image->Is16BitPerChannel();
    const SelectiveLists lists = BuildSelectiveLists(settings, options.MaskOffset);
    const ToneColorPassSettings t = MakePassSettings(p, image, settings, options, lists, sixteen, sixteen ? 65536 : 256);
    m_histograms = ToneColorPassHistograms();
    return ::RunColorPipeline(image, region, options.RegionOnly, t, lists, m_color, m_pipelineCache, &m_histograms);
}

CDIBPtr CDevelopToneStages::BuildDefringeMask(CDevelopProcessor&, const CDIBPtr& image, const CDevelopParams& s,
                                              double scale) {
    CDIBPtr out;
    return ::BuildDefringeMask(&out, image, s.ChromaticAberration.DefringeRadius, s.ProgressCallback,
                               s.ProgressUserData, static_cast<float>(scale), &m_defringeCache, 1);
}

bool CDevelopToneStages::LocalContrastReady(sys::SIZE imageSize, const sys::SIZE* size) {
    const CDIBPtr& second = m_localContrast.GetWhiteLevelMap();
    if (second.IsEmpty() || second->GetWidth() != imageSize.cx || second->GetHeight() != imageSize.cy) return false;
    return !size || (size->cx == m_localContrastSize.cx && size->cy == m_localContrastSize.cy);
}

bool CDevelopToneStages::PrepareLocalContrast(CDevelopProcessor&, const CDIBPtr& image, const CDevelopParams& s) {
    if (image.IsEmpty()) return false;
    m_localContrast.SetCaching(1);
    m_localContrast.SetCollectLevelHistograms(0);
    m_localContrast.SetCollectOutputHistogram(0);
    // The lighting group's level switch is not stored with the settings: off.
    const bool levelSwitch = false;
    const int n = std::min(image->GetWidth(), image->GetHeight());
    const int ok = m_localContrast.ComputeLevelMaps(image, n / 2, levelSwitch ? n / 2 : n / 10, levelSwitch ? 0 : 1, 2,
                                                    0, s.ProgressCallback, s.ProgressUserData, s.ProgressStart,
                                                    s.ProgressEnd);
    if (ok) m_localContrastSize = {image->GetWidth(), image->GetHeight()};
    return ok != 0;
}

CDIBPtr CDevelopToneStages::LocalContrastMap(int which) const {
    return which == 0 ? m_localContrast.GetBlackLevelMap() : m_localContrast.GetWhiteLevelMap();
}

double CDevelopToneStages::InputWhiteLevel() const { return m_inputWhiteLevel; }

CDIBPtr CDevelopToneStages::Demosaic(CDevelopProcessor& p, const CDIBPtr& mosaic, const CDevelopParams& s,
                                     int quality) {
    const CDevelopRenderSettings& r = p.GetRenderSettings();
    CDemosaikParams d;
    d.Filters = r.RawInfo.Filters;
    d.Method = r.DemosaicMethod;
    d.Quality = quality;
    d.RowFactor = std::max(1, r.RawInfo.RowFactor);
    d.SecondaryFactor = std::max(1, r.RawInfo.SecondaryFactor);
    d.Colors = r.RawInfo.channelCount;
    for (int k = 0; k < 4; ++k) {
        const double m = r.RawInfo.AsShotMultipliers[static_cast<std::size_t>(k)];
        d.WhiteBalance[k] = m > 0 ? m : 1.0;
    }
    d.ApplyWhiteBalance = 1;
    d.ProgressCallback = s.ProgressCallback;
    d.ProgressUserData = s.ProgressUserData;
    d.InPlace = 1;
    return m_demosaic.Apply(mosaic, d);
}

bool CDevelopToneStages::ComputeLightCurveHistograms(CDevelopProcessor& p, const CDIBPtr& image,
                                                     const CDevelopParams& s, std::int32_t* brighten,
                                                     std::int32_t* darken) {
    if (image.IsEmpty()) return false;
    const CDIBPtr first = LocalContrastMap(0), second = LocalContrastMap(1);
    const DevelopColorSettings c = MakeDevelopColorSettings(s);
    if (p.GetRenderSettings().IsRaw && image->GetBitCount() == 64) {
        const DevelopRawColorInfo raw = MakeRawColorInfo(p.GetRenderSettings());
        return ComputeLightCurveHistogramsRaw(image, first, second, m_color, c, raw, 1, brighten, darken) != 0;
    }
    return ComputeLightCurveHistogramsRgb(image, first, second, c, brighten, darken) != 0;
}

void CDevelopToneStages::ClearLocalContrastLayers() {
    m_localContrast.ClearLevelMaps();
    m_localContrastSize = {0, 0};
}

void CDevelopToneStages::ReleaseLocalContrastSource() { m_localContrast.ReleaseSource(); }

void CDevelopToneStages::ClearTables() {
    m_toneCurveTable.reset();
    m_toneCurveKey.reset();
    m_pipelineCache.exposureTable.reset();
    m_defringeCache.Release();
}

void CDevelopToneStages::ReleaseMaskImages() { m_defringeCache.Release(); }

void InstallDevelopToneStages() {
    SetDevelopToneStagesFactory([]() -> std::unique_ptr<IDevelopToneStages> {
        return std::make_unique<CDevelopToneStages>();
    });
}

void RegisterDevelopLibrary() {
    RegisterDevelopRawDefaults();
    InstallDevelopToneStages();
}
