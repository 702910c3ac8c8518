#include "common/pimage/develop/develop_processor.h"

#include <atomic>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/bitmap/dib_pixels.h"
#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_factory.h"

#include <cmath>
#include <cstring>
#include "common/pimage/develop/develop_geometry_mapper.h"
#include "common/pimage/drawing/stroke_instructions.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/blur/variable_blur.h"
#include "common/pimage/filters/color/color_lut.h"
#include "common/pimage/filters/framework/resample.h"
#include "common/pimage/filters/noise/grain_texture.h"
#include "common/pimage/filters/photo/add_color.h"
#include "common/pimage/filters/photo/dehaze.h"
#include "common/pimage/filters/photo/red_eye.h"
#include "common/pimage/filters/photo/skin_tune.h"
#include "common/pimage/filters/tone/gradient_map.h"
#include "common/pimage/filters/develop/develop_support.h"
#include "common/pimage/filters/repair/repair_brush.h"
#include "common/pimage/layers/blend_image.h"
#include "common/pimage/raw/develop_final_tuning.h"
#include "common/pimage/raw/feathered_disc_mask.h"
#include "common/pimage/filters/develop/develop_geometry.h"
#include "common/pimage/filters/framework/crop.h"
#include "common/pimage/filters/resize/resize_dib.h"
#include "common/pimage/filters/geometry/projective.h"
#include "common/pimage/filters/lens/lens_model_wrapper.h"
#include "common/pimage/filters/transform/free_angle_rotate.h"
#include "platform/lens/lens_models.h"
#include "common/pimage/raw/pyramid_nlm_denoise.h"
#include "platform/par/par.h"
#include "platform/system/eventlog.h"

namespace {

std::atomic<DevelopToneStagesFactory> g_toneStagesFactory{nullptr};

sys::SIZE SizeOf(const CDIBPtr& image) {
    return image.IsEmpty() ? sys::SIZE{0, 0} : sys::SIZE{image->GetWidth(), image->GetHeight()};
}

bool SameSize(sys::SIZE a, sys::SIZE b) { return a.cx == b.cx && a.cy == b.cy; }

bool SameRect(const sys::RECT& a, const sys::RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool DetailGroupsUse(const CDevelopParams& s, int kind) {
    for (int i = 0; i < 3; ++i)
        if (s.GetDetailGroup(i).IsFeatureUsed(kind)) return true;
    return false;
}

bool AnyDetailGroupActive(const CDevelopParams& s) {
    for (int i = 0; i < 3; ++i)
        if (s.GetDetailGroup(i).Active) return true;
    return false;
}

bool SharpeningWanted(const CDevelopParams& s, const CDevelopRenderSettings& r, int sharpnessKind) {
    return (s.Sharpening.Active || AnyDetailGroupActive(s)) &&
           (s.Sharpening.Amount != 0 || DetailGroupsUse(s, sharpnessKind) || r.DetailPreview);
}

bool TransformWanted(const CDevelopParams& s, const CDevelopRenderSettings& r) {
    return (r.IsRaw && (r.RawInfo.OrientationAngle != 0 || r.RawInfo.OrientationMirror != 0)) ||
           s.HasQuarterTurn() || s.HasStraighten() || s.HasPerspective() || s.HasLensDistortion() || s.HasCrop();
}

// The raw render parameters' lens warp in the DNG form.
dng::dng_warp_params_rectilinear DngWarpOf(const RectilinearWarpParams& warp) {
    dng::dng_warp_params_rectilinear w;
    w.fPlanes = std::max<std::uint32_t>(1, std::min<std::uint32_t>(warp.planes, 4));
    for (std::uint32_t pl = 0; pl < 4; ++pl) {
        for (int k = 0; k < 4; ++k) w.fRadParams[pl][k] = warp.radial[pl][static_cast<std::size_t>(k)];
        for (int k = 0; k < 2; ++k) w.fTanParams[pl][k] = warp.tangential[pl][static_cast<std::size_t>(k)];
    }
    w.fCenter = {warp.centerV, warp.centerH};
    return w;
}

CDIBPtr CropTo(const CDIBPtr& image, const sys::RECT& r) {
    CCrop cropper;
    CCropParams p(r);
    return cropper.Apply(image, p);
}

sys::RECT Moved(const sys::RECT& r, sys::LONG dx, sys::LONG dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// The quarter turn of the geometry: the rotation group's and, for raw
// pictures, the stored orientation's.
int QuarterAngle(const CDevelopParams& s, const CDevelopRenderSettings& r) {
    int a = s.Rotation.Active ? s.Rotation.QuarterTurnDegrees() : 0;
    if (r.IsRaw) a += r.RawInfo.OrientationAngle;
    return ((a % 360) + 360) % 360;
}

}  // namespace

void SetDevelopToneStagesFactory(DevelopToneStagesFactory factory) { g_toneStagesFactory.store(factory); }
DevelopToneStagesFactory GetDevelopToneStagesFactory() { return g_toneStagesFactory.load(); }

bool NeedsDetailStage(const CDevelopParams& s, const CDevelopRenderSettings& r) {
    if (SharpeningWanted(s, r, 6)) return true;
    const CDevelopNoiseReductionParams& n = s.NoiseReduction;
    return n.Active && (n.Luma != 0 || n.Color != 0 || r.NoiseVisualization[0] != 0 || r.NoiseVisualization[1] != 0 ||
                        r.NoiseVisualization[2] != 0);
}

bool NeedsSharpening(const CDevelopParams& s, const CDevelopRenderSettings& r) { return SharpeningWanted(s, r, 7); }

bool NeedsGeometry(const CDevelopParams& s, const CDevelopRenderSettings& r) {
    return TransformWanted(s, r) || s.HasLensVignette() || s.HasChromaticCorrection();
}

bool NeedsTransform(const CDevelopParams& s, const CDevelopRenderSettings& r) { return TransformWanted(s, r); }

bool HasTuningMask(const CDevelopParams& s) {
    for (int g = 0; g < CDevelopParams::kFirstDetailGroup; ++g)
        if (s.GetGroup(g).HasActiveAdjustments()) return true;
    return false;
}

bool ColorWorkActive(const CDevelopParams& s, const CDevelopRenderSettings& r) {
    if (r.IsRaw) return true;
    if (s.Exposure.Active || s.WhiteBalance.Active || s.ColorProfile.Active || s.Lighting.Active ||
        s.ToneCurves.Active || s.AdvancedHSL.Active || s.AdvancedBlackAndWhite.Active || s.SplitTone.Active ||
        s.PostCropVignette.Active || s.SoftFocus.Active || s.CrossProcess.Active)
        return true;
    for (int g = 0; g < CDevelopParams::kFirstDetailGroup; ++g)
        if (s.GetGroup(g).IsFeatureUsed(0)) return true;
    return false;
}

FullRenderWeights ComputeFullRenderWeights(const CDevelopParams& s, const CDevelopRenderSettings& r, bool dngWarp) {
    FullRenderWeights w;
    const bool raw = r.IsRaw != 0;
    if (raw && r.DemosaicRequired && r.RawInfo.Filters != 0) w.Demosaic = 3;
    if (dngWarp) w.DNGWarp = 5;
    if (NeedsGeometry(s, r)) {
        const double lens =
            s.LensDistortion.Active && (s.LensDistortion.AutoCorrectionEnabled || s.LensDistortion.Correction) ? 6 : 1;
        const double rotation = s.HasPerspective() || s.HasStraighten() ? 2 : 0;
        w.Geometry = lens + rotation;
    }
    if (s.HasCloneHealStrokes()) w.Heal = 3;
    if (s.NeedsLightCurve()) {
        w.LightCurveFlag = 1;
        w.LocalContrast = (raw ? 1 : 0) * w.Geometry + 1;
    }
    if (ColorWorkActive(s, r)) w.ToneColor = 0.5 + 0.5;
    if (s.RedEye.Active) w.RedEye = 1;
    if (NeedsSharpening(s, r)) w.Detail += 1;
    const CDevelopNoiseReductionParams& n = s.NoiseReduction;
    if (n.Active && (n.Luma != 0 || n.Color != 0 || r.NoiseVisualization[0] || r.NoiseVisualization[1] ||
                     r.NoiseVisualization[2]))
        w.Detail += 5;
    return w;
}

CDevelopProcessor::CDevelopProcessor()
    : m_last(std::make_unique<CDevelopParams>()), m_histogramSettings(std::make_unique<CDevelopParams>()) {
    m_healCache = RefCountPtr<CCloneHealCacheMgr>(new CCloneHealCacheMgr());
    m_lightCurveHistograms[0].assign(256 * 256, 0);
    m_lightCurveHistograms[1].assign(256 * 256, 0);
    m_formats = {kDIB_BGR24, kDIB_RGBA64, kDIB_Gray8, kDIB_Gray16};
    m_lightCurve.SetPerceptualMode(1);
    m_alphaPolicy = 3;
    if (const DevelopToneStagesFactory factory = g_toneStagesFactory.load()) m_toneStages = factory();
}

CDevelopProcessor::~CDevelopProcessor() {
    for (int c = kStageCacheCount - 1; c >= 0; --c) m_caches[static_cast<std::size_t>(c)].Release();
}

void CDevelopProcessor::ClearLocalContrastLayers() {
    if (m_toneStages) m_toneStages->ClearLocalContrastLayers();
}

void CDevelopProcessor::ReleaseSource() {
    CImageFilter::ReleaseSource();
    if (m_toneStages) m_toneStages->ReleaseLocalContrastSource();
}

void CDevelopProcessor::ClearCaches() {
    for (CDIBPtr& c : m_caches) c.Release();
    ClearLocalContrastLayers();
    ClearUnsharpMaskCache();
    m_lastSourceSize = m_lastPreviewSize = m_lastLightingSize = sys::SIZE{0, 0};
    m_last->Reset(m_render.IsRaw ? 1 : 0);
    LightCurveHistogramsValid = 0;
    if (m_toneStages) m_toneStages->ClearTables();
}

void CDevelopProcessor::ResetHistograms() {
    m_outputHistograms[0] = CHistogramSet();
    m_outputHistograms[1] = CHistogramSet();
    m_outputClipping[0] = m_outputClipping[1] = 0;
}

void CDevelopProcessor::ReleaseMaskImages() {
    m_last->ReleaseSelectiveMasks();
    m_histogramSettings->ReleaseSelectiveMasks();
    if (m_toneStages) m_toneStages->ReleaseMaskImages();
}

bool CDevelopProcessor::GeometrySettingsEqual(const CDevelopParams& a, const CDevelopParams& b) {
    return a.ChromaticAberration.Equals(b.ChromaticAberration) && a.Rotation.Equals(b.Rotation) &&
           a.LensDistortion.Equals(b.LensDistortion) && a.Perspective.Equals(b.Perspective) && a.Crop.Equals(b.Crop) &&
           a.Vignette.Equals(b.Vignette);
}

void CDevelopProcessor::SetRenderSettings(const CDevelopRenderSettings& R) {
    const CDevelopRenderSettings& C = m_render;
    if (R.Mode != kDevelopRenderDetailRegion) {
        DropCache(DetailRegionBaseCache);
        DropCache(ZoomedRegionCache);
        ClearUnsharpMaskCache();
    }
    if (R.Mode != kDevelopRenderGeometryEdit) {
        DropCache(PreGeometryCache);
        DropCache(LensDistortionCache);
    }
    if (R.Mode != kDevelopRenderHealEdit) DropCache(HealBaseCache);
    if (R.Mode != kDevelopRenderPreview && R.Mode != kDevelopRenderDetailRegion && R.Mode != kDevelopRenderHealEdit)
        DropCache(DefringeMaskCache);
    if (R.Mode != C.Mode && (R.Mode == kDevelopRenderGeometryEdit || C.Mode == kDevelopRenderGeometryEdit))
        ClearLocalContrastLayers();
    // The preview measured is the one of the settings being replaced.
    const sys::SIZE preview = SizeOf(C.PreviewImage);
    if (!SameSize(preview, m_lastPreviewSize)) {
        ClearLocalContrastLayers();
        m_lastPreviewSize = preview;
    }
    if (!SameRect(R.Region, C.Region)) {
        DropCache(DetailRegionBaseCache);
        DropCache(DefringeMaskCache);
        DropCache(HealBaseCache);
        ClearUnsharpMaskCache();
    }
    if (R.ConvertTo8Bit == 0 && C.ConvertTo8Bit != 0 && !R.FullImage.IsEmpty() && R.FullImage->Is16BitPerChannel())
        ClearCaches();
    m_render = R;
}

void CDevelopProcessor::UpdateSettings(const CDevelopParams& N, const CDIBPtr& S) {
    const CDevelopParams& L = *m_last;
    const sys::SIZE size = SizeOf(S);
    const sys::SIZE lighting = m_render.LightingImage.IsEmpty() ? size : SizeOf(m_render.LightingImage);
    const bool sizeChanged = !SameSize(size, m_lastSourceSize);
    const bool lightingChanged = !SameSize(lighting, m_lastLightingSize);
    const bool tuningActiveChanged = L.GetGroup(CDevelopParams::TuningBrushes).Active !=
                                         N.GetGroup(CDevelopParams::TuningBrushes).Active ||
                                     L.GetGroup(CDevelopParams::TuningGradients).Active !=
                                         N.GetGroup(CDevelopParams::TuningGradients).Active ||
                                     L.GetGroup(CDevelopParams::TuningRadialGradients).Active !=
                                         N.GetGroup(CDevelopParams::TuningRadialGradients).Active;
    const bool toneChanged = !L.Exposure.Equals(N.Exposure) || !L.ColorProfile.Equals(N.ColorProfile) ||
                             !L.WhiteBalance.Equals(N.WhiteBalance) || !L.ToneCurves.Equals(N.ToneCurves) ||
                             !L.Lighting.Equals(N.Lighting) || !L.AdvancedHSL.Equals(N.AdvancedHSL) ||
                             !L.AdvancedBlackAndWhite.Equals(N.AdvancedBlackAndWhite) ||
                             !L.SplitTone.Equals(N.SplitTone) || !L.PostCropVignette.Equals(N.PostCropVignette) ||
                             !L.CrossProcess.Equals(N.CrossProcess) || !L.SoftFocus.Equals(N.SoftFocus) ||
                             tuningActiveChanged;
    const bool detailChanged = !L.Sharpening.Equals(N.Sharpening) || !L.NoiseReduction.Equals(N.NoiseReduction);
    const bool geometryChanged = !GeometrySettingsEqual(L, N);
    const bool lensGeometryChanged = !L.Rotation.Equals(N.Rotation) || !L.LensDistortion.Equals(N.LensDistortion) ||
                                     !L.Perspective.Equals(N.Perspective) || !L.Crop.Equals(N.Crop) ||
                                     !L.Vignette.Equals(N.Vignette);
    const bool redEyeChanged = !L.RedEye.Equals(N.RedEye);
    const bool healChanged = !L.CloneHeal.Equals(N.CloneHeal);
    const CDevelopChromaticAberrationParams &lc = L.ChromaticAberration, &nc = N.ChromaticAberration;
    const bool defringeChanged = lc.Active != nc.Active || lc.DefringeStrength != nc.DefringeStrength ||
                                 lc.DefringeRadius != nc.DefringeRadius || lc.DefringeColor != nc.DefringeColor;
    const bool defringeRadiusChanged = lc.DefringeRadius != nc.DefringeRadius;
    const bool noiseChanged = !L.NoiseReduction.Equals(N.NoiseReduction);
    const bool lDetail = L.HasActiveDetailAdjustments(), nDetail = N.HasActiveDetailAdjustments();
    const bool lTCA = L.LensDistortion.Auto && L.LensDistortion.Auto->m_bDoTCA;
    const bool nTCA = N.LensDistortion.Auto && N.LensDistortion.Auto->m_bDoTCA;
    const bool lateralColourChanged = lTCA != nTCA;
    const bool autoLensChanged = nTCA && (L.LensDistortion.Active != N.LensDistortion.Active ||
                                          L.LensDistortion.AutoCorrectionEnabled != N.LensDistortion.AutoCorrectionEnabled);
    const bool lensVignetteChanged = L.Vignette.Active != N.Vignette.Active || L.Vignette.Radius != N.Vignette.Radius ||
                                     L.Vignette.Strength != N.Vignette.Strength;
    const std::int32_t demosaicFlag = S.IsEmpty() ? 0 : (S->GetFlags() & kStageDemosaiced ? 1 : 0);
    const bool demosaicFlagChanged = demosaicFlag != m_lastDemosaicFlag;

    if (sizeChanged || defringeRadiusChanged || geometryChanged || lightingChanged) {
        DropCache(DefringeMaskCache);
        if ((sizeChanged || geometryChanged || lightingChanged) && m_healCache) m_healCache->Clear();
    }
    if (m_healCache) m_healCache->Validate(&N);
    if (m_render.HealCache) m_render.HealCache->Validate(&N);
    if (L.Exposure.Active != N.Exposure.Active || L.Exposure.Exposure != N.Exposure.Exposure ||
        L.Exposure.HighlightRecovery != N.Exposure.HighlightRecovery || L.Exposure.FillLight != N.Exposure.FillLight ||
        !L.WhiteBalance.Equals(N.WhiteBalance) || !L.BrightnessContrastCurves.Equals(N.BrightnessContrastCurves))
        DropCache(DefringeMaskCache);
    if (toneChanged || geometryChanged || redEyeChanged || healChanged) {
        DropCache(DetailRegionBaseCache);
        DropCache(ZoomedRegionCache);
        ClearUnsharpMaskCache();
    }
    if (noiseChanged || lDetail != nDetail || nDetail) ClearUnsharpMaskCache();
    if (sizeChanged || demosaicFlagChanged || lightingChanged) {
        DropCache(DetailRegionBaseCache);
        ClearUnsharpMaskCache();
    }
    if (sizeChanged || toneChanged || detailChanged || (defringeChanged && m_render.IsRaw) || lensVignetteChanged ||
        healChanged || lateralColourChanged || autoLensChanged) {
        DropCache(PreGeometryCache);
        DropCache(LensDistortionCache);
    }
    if (!L.LensDistortion.Equals(N.LensDistortion) || L.Rotation.Active != N.Rotation.Active ||
        L.Rotation.Rotate90 != N.Rotation.Rotate90)
        DropCache(LensDistortionCache);
    if (sizeChanged || toneChanged || geometryChanged || healChanged || lightingChanged) DropCache(HealBaseCache);
    if (lightingChanged || lensGeometryChanged || healChanged) {
        ClearLocalContrastLayers();
        LightCurveHistogramsValid = 0;
    }
    m_lastDemosaicFlag = demosaicFlag;
    m_lastSourceSize = size;
    m_lastLightingSize = lighting;
}

CDIBPtr CDevelopProcessor::Run(const CDIBPtr& source, CFilterParams& params) {
    auto* settings = dynamic_cast<CDevelopParams*>(&params);
    if (!settings) return {};
    const CDevelopParams& N = *settings;
    CDIBPtr W = source;
    const bool finalChromatic =
        m_render.FinalRender && N.HasChromaticCorrection() && N.NeedsLightCurve();
    if (!W.IsEmpty()) {
        if (m_render.Mode == kDevelopRenderDetailRegion && finalChromatic) W = m_render.FullImage;
        if (m_render.Mode == kDevelopRenderHealEdit) W = m_render.PreviewImage;
    }
    if (W.IsEmpty()) {
        RunStatus = 3;
        m_last->Assign(N);
        return {};
    }
    SetCurrentSource(W);
    UpdateSettings(N, W);
    const double oldExposure = m_histogramSettings->Exposure.Active ? m_histogramSettings->Exposure.Exposure : 0.0;
    const double newExposure = N.Exposure.Active ? N.Exposure.Exposure : 0.0;
    if (oldExposure != newExposure) LightCurveHistogramsValid = 0;
    RunStatus = 3;
    CDIBPtr result;
    switch (m_render.Mode) {
        case kDevelopRenderFull: result = RunFull(W, N); break;
        case kDevelopRenderPreview: result = RunPreview(W, N); break;
        case kDevelopRenderDetailRegion:
            if (finalChromatic) {
                m_render.LightingImage.Release();
                result = RunFull(W, N);
            } else {
                result = RunDetailRegion(W, N);
            }
            break;
        case kDevelopRenderGeometryEdit:
            if (m_render.FinalRender &&
                (N.HasChromaticCorrection() || (N.PostCropVignette.Active && N.PostCropVignette.Strength != 0) ||
                 N.HasCloneHealStrokes())) {
                m_render.LightingImage.Release();
                result = RunFull(W, N);
            } else {
                result = RunGeometryEdit(W, N);
            }
            break;
        case kDevelopRenderHealEdit: result = RunHealEdit(W, N); break;
        default: break;
    }
    if (!result.IsEmpty() && !N.NoEffectStage)
        result = ApplyPhotoEffects(result, N, {result->GetWidth(), result->GetHeight()});
    if (!result.IsEmpty() && result->HasAlpha()) SetDIBAlpha(result, 1.0f);
    m_last->Assign(N);
    return result;
}

// ---- the shared steps ----

CDIBPtr CDevelopProcessor::ToneAndColor(const CDIBPtr& image, const sys::RECT& region, const CDevelopParams& s,
                                        bool oneCall, sys::SIZE fullSize, int regionOnly, bool noPostCropVignette) {
    if (!m_toneStages) {
        sys::DebugOut("develop: tone and colour skipped: no tone and colour stages are installed\n");
        return image;
    }
    ToneColorPassOptions o;
    o.FullSize = fullSize;
    o.RegionOnly = regionOnly;
    o.NoPostCropVignette = noPostCropVignette ? 1 : 0;
    if (!m_render.IsRaw) {
        o.RegionOnly = m_render.TakeHistogram ? 0 : 1;
        return m_toneStages->RunColorPipeline(*this, image, region, s, o);
    }
    if (oneCall) {
        o.NoHistogram = m_render.TakeHistogram ? 0 : 1;
        return m_toneStages->RunToneAndColorPass(*this, image, region, s, o);
    }
    ToneColorPassOptions first = o;
    first.NoHistogram = 1;
    first.FinalRender = 0;
    const CDIBPtr toned = m_toneStages->RunToneAndColorPass(*this, image, region, s, first);
    if (toned.IsEmpty()) return {};
    ToneColorPassOptions second = o;
    second.KeepChannelValues = 1;
    second.NoHistogram = m_render.TakeHistogram ? 0 : 1;
    second.FullToneProcessing = 0;
    if (s.ChromaticAberration.Active && s.ChromaticAberration.DefringeStrength != 0) {
        second.DefringeMask = m_toneStages->BuildDefringeMask(*this, toned, s, m_render.DetailScale);
        m_caches[DefringeMaskCache] = second.DefringeMask;
    }
    return m_toneStages->RunToneAndColorPass(*this, toned, region, s, second);
}

CDIBPtr CDevelopProcessor::To8Bit(const CDIBPtr& image) const {
    if (!m_render.ConvertTo8Bit || image.IsEmpty() || !image->Is16BitPerChannel()) return image;
    const std::int32_t flags = image->GetFlags();
    CDIBPtr out = ConvertDIBToFormat(image, image->GetBitCount() == 16 ? kDIB_Gray8 : kDIB_BGR24);
    if (!out.IsEmpty()) out->AddFlags(flags);
    return out;
}

// ---- the whole-image variants ----

CDIBPtr CDevelopProcessor::RunFull(const CDIBPtr& W, const CDevelopParams& N) {
    CDevelopParams P(N);
    CDIBPtr D = W;
    const bool raw = m_render.IsRaw != 0;
    const bool colourWork = ColorWorkActive(N, m_render);
    bool Q = N.InPlace != 0;
    const sys::SIZE wSize = SizeOf(W);
    auto whole = [](const CDIBPtr& image) { return sys::RECT{0, 0, image->GetWidth(), image->GetHeight()}; };
    if (raw) {
        if (m_render.DemosaicRequired && m_render.RawInfo.Filters != 0) {
            if (!m_toneStages) {
                sys::DebugOut("develop: demosaic skipped: no demosaic stage is installed\n");
            } else {
                D = DemosaicRegion(D, whole(D), P, 1, Q ? 1 : 0);
                if (D.IsEmpty()) return {};
            }
            Q = true;
        }
        const RectilinearWarpParams& warp = m_render.RawInfo.RawParams.m_lensWarp;
        const dng::dng_warp_params_rectilinear dngWarp = DngWarpOf(warp);
        if (warp.planes > 0 && !dngWarp.IsNOPAll() && !(D->GetFlags() & kStageDNGWarp)) {
            CDNGLensCorrectionParams wp;
            wp.Warp = dngWarp;
            wp.ProgressCallback = N.ProgressCallback;
            wp.ProgressUserData = N.ProgressUserData;
            D = m_dngLens.Apply(D, wp);
            if (D.IsEmpty()) return {};
            D->AddFlags(kStageDNGWarp);
        }
    }
    if (NeedsGeometry(N, m_render)) {
        TransformSelectiveMasks(P, raw);
        D = ApplyGeometry(D, P, Q, false, false, false, 1, false);
        if (D.IsEmpty()) return {};
        Q = true;
    }
    if (P.HasCloneHealStrokes() && !(D->GetFlags() & kStageHealed)) {
        RefCountPtr<CCloneHealCacheMgr> cache(new CCloneHealCacheMgr());
        cache->m_image = D;
        D = ApplyHealing(P, cache, wSize, nullptr);
        if (D.IsEmpty()) return {};
    }
    if (N.NeedsLightCurve()) {
        if (!m_toneStages) {
            sys::DebugOut("develop: local contrast skipped: no local-contrast stage is installed\n");
        } else {
            const CDIBPtr& lighting = raw && !m_render.LightingImage.IsEmpty() ? m_render.LightingImage : D;
            if (!PrepareLocalContrast(lighting, P)) return {};
        }
    }
    if (raw || colourWork || m_render.TakeHistogram) {
        D = ToneAndColor(D, whole(D), P, false, sys::SIZE{0, 0}, 0);
        if (D.IsEmpty()) return {};
    }
    ClearLocalContrastLayers();
    D = To8Bit(D);
    if (D.IsEmpty()) return {};
    if (P.RedEye.Active) {
        D = ApplyRedEye(D, P, Q, wSize);
        if (D.IsEmpty()) return {};
    }
    if (NeedsDetailStage(N, m_render)) {
        D = ApplyDetailStage(D, whole(D), P, m_render.DetailScale != 1.0, Q, true, false, sys::SIZE{0, 0}, false);
        if (D.IsEmpty()) return {};
    }
    RunStatus = 1;
    return D;
}

CDIBPtr CDevelopProcessor::RunPreview(const CDIBPtr&, const CDevelopParams& N) {
    if (m_render.PassKind == 1 && !NeedsDetailStage(N, m_render) && !m_render.FinalRender &&
        LightCurveHistogramsValid) {
        RunStatus = 2;
        return {};
    }
    CDIBPtr I = m_render.PreviewImage;
    if (I.IsEmpty()) return {};
    if (N.NeedsLightCurve() || m_render.TakeLightCurveHistograms) {
        if (!m_toneStages)
            sys::DebugOut("develop: local contrast skipped: no local-contrast stage is installed\n");
        else if (!PrepareLocalContrast(I, N))
            return {};
    }
    const sys::RECT& r = m_render.Region;
    const sys::RECT region =
        r.right > r.left && r.bottom > r.top ? r : sys::RECT{0, 0, I->GetWidth(), I->GetHeight()};
    const sys::SIZE previewSize = SizeOf(m_render.PreviewImage);
    const bool defringe = N.ChromaticAberration.Active && N.ChromaticAberration.DefringeStrength != 0;
    const int regionOnly = SameSize(SizeOf(I), previewSize) ? 0 : 1;
    I = ToneAndColor(I, region, N, m_render.IsRaw && !defringe, previewSize, regionOnly);
    if (I.IsEmpty()) return {};
    I = To8Bit(I);
    if (I.IsEmpty()) return {};
    const bool inPlace = m_render.PreviewImage.Get() == m_render.FullImage.Get() && I.Get() == m_render.PreviewImage.Get();
    if (N.RedEye.Active && !m_render.SuppressRedEye && !(m_render.MaskOverlay && HasTuningMask(N))) {
        I = ApplyRedEye(I, N, inPlace, previewSize);
        if (I.IsEmpty()) return {};
    }
    if (m_render.PassKind != 0 && NeedsDetailStage(N, m_render)) {
        I = ApplyDetailStage(I, region, N, true, inPlace, true, !SameSize(SizeOf(I), previewSize), previewSize, false);
        if (I.IsEmpty()) return {};
    }
    RunStatus = 1;
    return I;
}

// ---- stages still to come ----

void CDevelopProcessor::TransformSelectiveMasks(CDevelopParams& settings, bool raw) {
    for (CSelectiveAdjustmentGroup* g : settings.GetSelectiveGroups()) TransformGroupMasks(*g, settings, m_render, raw);
}





// ---- the detail stage ----

DetailSharpening ComputeDetailSharpening(int amount, int radius, double scale) {
    DetailSharpening d;
    d.Radius = static_cast<float>(std::max(radius * scale, 1.0));
    d.Amount = static_cast<int>(std::lrint(amount * scale * radius / d.Radius));
    return d;
}

namespace {

// A detail group asks for a kind of local work.
bool DetailGroupsAsk(const CDevelopParams& s, int kind) { return DetailGroupsUse(s, kind); }

bool DetailGroupHasActiveEntry(const CDevelopParams& s) {
    for (int i = 0; i < 3; ++i) {
        const CSelectiveAdjustmentGroup& g = s.GetDetailGroup(i);
        if (!g.Active) continue;
        for (const CSelectiveAdjustment& a : g.Adjustments)
            if (a.Enabled && a.Active && !a.Mask.IsEmpty()) return true;
    }
    return false;
}

constexpr int kNoiseKind = 9, kSharpenKind = 6, kBlurKind = 8;

}  // namespace

CDIBPtr CDevelopProcessor::ApplyDetailStage(const CDIBPtr& image, const sys::RECT& region, const CDevelopParams& s,
                                            bool useRenderScale, bool inPlace, bool selective, bool useGivenFullSize,
                                            sys::SIZE fullSize, bool applyEffects) {
    CDIBPtr W = image;
    if (W.IsEmpty()) return {};
    const double scale = useRenderScale ? m_render.DetailScale : 1.0;
    const CDevelopNoiseReductionParams& n = s.NoiseReduction;
    const auto& sw = m_render.NoiseVisualization;
    const bool anySwitch = sw[0] || sw[1] || sw[2];
    const bool noiseGroup = n.Active && (n.Luma != 0 || n.Color != 0 || anySwitch);
    const bool sharpen = NeedsSharpening(s, m_render);
    const double noiseWeight = noiseGroup ? 10 : 0, sharpenWeight = sharpen ? 1 : 0;
    const double total = noiseWeight + sharpenWeight;
    const double start = s.ProgressStart, end = s.ProgressEnd;
    auto at = [&](double weight) { return total > 0 ? start + (end - start) * weight / total : end; };

    if ((noiseGroup || (selective && DetailGroupsAsk(s, kNoiseKind))) && (n.Luma > 0 || n.Color > 0 || sw[0] || sw[1])) {
        CPyramidNLMDenoise denoise;
        CPyramidNLMDenoiseParams p;
        p.Zoom = static_cast<float>(scale);
        p.LumaAmount = static_cast<float>(n.Luma);
        p.LumaStrength = static_cast<float>(n.LumaStrength);
        p.ColorAmount = static_cast<float>(n.Color);
        p.ColorStrength = 1.0f;
        p.VisualizeLumaNoise = sw[0];
        p.VisualizeColorNoise = sw[1];
        p.VisualizeDetailMask = sw[2];
        p.PreserveDetail = static_cast<float>(n.PreserveDetail);
        p.PreserveDetailThreshold = static_cast<float>(n.PreserveDetailThreshold);
        p.ProgressCallback = s.ProgressCallback;
        p.ProgressUserData = s.ProgressUserData;
        p.ProgressStart = start;
        p.ProgressEnd = total > 0 ? at(10) : end;
        p.InPlace = inPlace || W.Get() != image.Get() ? 1 : 0;
        W = denoise.Apply(W, p);
        if (W.IsEmpty()) return {};
    }
    bool blurred = false;
    sys::SIZE full = useGivenFullSize ? fullSize : SizeOf(W);
    if (selective && DetailGroupsAsk(s, kBlurKind)) {
        CVariableBlur blur;
        CVariableBlurParams p;
        p.DevelopParams = &s;
        p.DevelopPrepass = sharpen ? 0 : 1;
        p.FilterFloat = static_cast<float>(1.0 / m_render.DetailScale);
        p.CropRect = region;
        p.ImageSize = full;
        p.ProgressCallback = s.ProgressCallback;
        p.ProgressUserData = s.ProgressUserData;
        const sys::SIZE before = SizeOf(W);
        W = blur.Apply(W, p);
        if (W.IsEmpty()) return {};
        blurred = true;
        if (!SameSize(before, SizeOf(W))) full = fullSize;
    }
    const bool activeEntry = DetailGroupHasActiveEntry(s);
    if (sharpen || (selective && !blurred && activeEntry)) {
        const CDevelopSharpeningParams& sh = s.Sharpening;
        const DetailSharpening ds = ComputeDetailSharpening(sh.Amount, sh.Radius, scale);
        const float R = ds.Radius;
        const int a = ds.Amount;
        const bool asksSharpen = selective && DetailGroupsAsk(s, kSharpenKind);
        if (a > 0 || asksSharpen || (m_render.DetailPreview != 0) != asksSharpen || activeEntry) {
            CUnsharpMaskParams p;
            p.Amount = a;
            p.Radius = R;
            p.Threshold = sh.Threshold;
            p.MaskAmount = sh.MaskAmount;
            p.Detail = sh.Detail;
            p.MaskSourceSize = full;
            p.TargetSize = full;
            p.UseNoCache = m_render.PassKind == 2 ? 1 : 0;
            p.ProgressCallback = s.ProgressCallback;
            p.ProgressUserData = s.ProgressUserData;
            p.ProgressStart = total > 0 ? at(noiseWeight) : start;
            p.ProgressEnd = total > 0 ? at(noiseWeight + sharpenWeight) : end;
            p.InPlace = !asksSharpen && !activeEntry && (inPlace || W.Get() != image.Get()) ? 1 : 0;
            p.DevelopSettings = &s;
            p.ShowSelectiveOverlay = m_render.MaskOverlay && !m_render.DetailPreview ? 1 : 0;
            p.FilterFloat = static_cast<float>(1.0 / m_render.DetailScale);
            p.SourceRect = region;
            if (p.MaskAmount > 0 && p.ShowSelectiveOverlay) {
                std::array<bool, 3> flags{};
                for (int i = 0; i < 3; ++i) flags[static_cast<std::size_t>(i)] = s.GetDetailGroup(i).HasActiveAdjustments();
                if (!s.GetSelectiveOverlay(flags).Mask.IsEmpty()) p.MaskAmount = 0;
            }
            if (sw != m_sharpeningKey) m_unsharp.ReleaseCaches();
            W = m_unsharp.Apply(W, p);
            if (W.IsEmpty()) return {};
            m_sharpeningKey = sw;
        }
    }
    if (!W.IsEmpty() && applyEffects && !s.NoEffectStage)
        W = ApplyPhotoEffects(W, s, useGivenFullSize ? fullSize : SizeOf(W));
    return W;
}

// ---- shared steps ----

void ExpandRegionForDemosaic(const CDevelopRenderSettings& r, sys::SIZE size, sys::RECT& region, sys::RECT& inner) {
    const sys::RECT wanted = region;
    if (!r.IsRaw) {
        inner = {0, 0, region.right, region.bottom};
        return;
    }
    sys::RECT g = region;
    if (r.RawInfo.Filters == 9) {
        g.left -= g.left % 6;
        g.top -= g.top % 6;
        if (g.right % 6) g.right += 6 - g.right % 6;
        if (g.bottom % 6) g.bottom += 6 - g.bottom % 6;
        if (g.right - g.left < 320) {
            const long need = (320 - (g.right - g.left) + 5) / 6;
            g.left -= 6 * std::min<sys::LONG>(need, g.left / 6);
        }
        if (g.bottom - g.top < 320) {
            const long need = (320 - (g.bottom - g.top) + 5) / 6;
            g.top -= 6 * std::min<sys::LONG>(need, g.top / 6);
        }
    } else {
        if (g.left - 3 >= 0) g.left -= 3;
        if (g.top - 3 >= 0) g.top -= 3;
        if (g.right + 3 <= size.cx) g.right += 3;
        if (g.bottom + 3 <= size.cy) g.bottom += 3;
        const long v = 2L * std::max(1, r.RawInfo.RowFactor), hz = 2L * std::max(1, r.RawInfo.SecondaryFactor);
        g.bottom += (size.cy - g.bottom) % v;
        g.left -= g.left % hz;
    }
    region = g;
    inner = {wanted.left - g.left, wanted.top - g.top, wanted.right - g.left, wanted.bottom - g.top};
}

int CDevelopProcessor::PrepareLocalContrast(const CDIBPtr& image, const CDevelopParams& s, const sys::SIZE* size) {
    if (image.IsEmpty()) return 0;
    if (!m_toneStages) {
        sys::DebugOut("develop: local contrast skipped: no local-contrast stage is installed\n");
        return 1;
    }
    if (m_toneStages->LocalContrastReady(SizeOf(image), size)) return 1;
    const double b = s.ProgressStart, c = s.ProgressEnd, d = m_render.IsRaw ? 1 : 0;
    CDIBPtr I = image;
    if (m_render.IsRaw) {
        CDevelopParams neutral;
        neutral.ProgressCallback = s.ProgressCallback;
        neutral.ProgressUserData = s.ProgressUserData;
        neutral.ProgressStart = b;
        neutral.ProgressEnd = b + (c - b) * d / (d + 5);
        ToneColorPassOptions o;
        o.RegionOnly = 1;
        I = m_toneStages->RunColorPipeline(*this, I, sys::RECT{0, 0, I->GetWidth(), I->GetHeight()}, neutral, o);
        if (I.IsEmpty()) return 0;
    }
    if (I->Is16BitPerChannel()) {
        const std::int32_t flags = I->GetFlags();
        I = ConvertDIBToFormat(I, I->GetBitCount() == 16 ? kDIB_Gray8 : kDIB_BGR24);
        if (I.IsEmpty()) return 0;
        I->AddFlags(flags);
    }
    CDevelopParams layered(s);
    layered.ProgressStart = b + (c - b) * d / (d + 5);
    layered.ProgressEnd = c;
    return m_toneStages->PrepareLocalContrast(*this, I, layered) ? 1 : 0;
}

CDIBPtr CDevelopProcessor::ApplyVignetteCorrection(int inPlace, const CDIBPtr& image, const CDevelopParams& s,
                                                   const sys::RECT* region, const sys::SIZE* fullSize) {
    if (image.IsEmpty()) return {};
    CVignetteCorrectionParams p;
    p.Radius = s.Vignette.Radius;
    p.Strength = s.Vignette.Strength;
    if (m_render.IsRaw && image->GetBitCount() == 64 && m_toneStages) {
        p.MaximumValue = static_cast<int>(m_toneStages->InputWhiteLevel());
        p.Linear = 1;
    }
    p.ProgressCallback = s.ProgressCallback;
    p.ProgressUserData = s.ProgressUserData;
    p.InPlace = inPlace;
    if (region && fullSize) {
        p.Region = *region;
        p.FullWidth = fullSize->cx;
        p.FullHeight = fullSize->cy;
    }
    CDIBPtr out = m_vignette.Apply(image, p);
    if (!out.IsEmpty()) out->AddFlags(kStageLensVignette);
    return out;
}

void CDevelopProcessor::TransformGroupMasks(CSelectiveAdjustmentGroup& g, const CDevelopParams& s,
                                            const CDevelopRenderSettings& render, bool raw) {
    if (!g.HasActiveAdjustments()) {
        for (CSelectiveAdjustment& a : g.Adjustments) a.Mask.Release();
        return;
    }
    if (raw ? (g.MaskState != 0 && g.MaskState != 1) : g.MaskState != 0) return;
    const bool skipOrientation = raw && g.MaskState == 1;
    for (CSelectiveAdjustment& a : g.Adjustments) {
        if (!a.Enabled || !a.Active || a.Mask.IsEmpty()) {
            a.Mask.Release();
            continue;
        }
        CDevelopProcessor temporary;
        temporary.SetRenderSettings(render);
        CDevelopParams copy(s);
        a.Mask = temporary.ApplyGeometry(a.Mask, copy, false, true, true, skipOrientation, 0, true);
    }
}

// ---- the geometry stage ----

sys::RECT DevelopCropRect(const CDevelopCropParams& c, int w, int h) {
    sys::RECT r;
    r.left = static_cast<long>(std::trunc(w * c.Left + 0.5));
    r.right = std::min<sys::LONG>(r.left + static_cast<long>(std::trunc((c.Right - c.Left) * w + 0.5)), w);
    r.top = static_cast<long>(std::trunc(h * c.Top + 0.5));
    r.bottom = std::min<sys::LONG>(r.top + static_cast<long>(std::trunc((c.Bottom - c.Top) * h + 0.5)), h);
    if (r.left < 1) r.left = 0;
    if (r.top < 1) r.top = 0;
    return r;
}

int DistortionScale(int n, bool legacy, int width, int height) {
    if (n < 0) return 100 + static_cast<int>(std::trunc(n / -10.0));
    if (legacy) return 100 + static_cast<int>(std::trunc(n / -14.0));
    const double r = std::min(width, height) * 0.5 / std::sqrt(double(width) * width + double(height) * height);
    if (!(r > 0) || n == 0) return 100;
    // The real root of k t^3 + t = r (k > 0: exactly one).
    const double k = n * 0.01;
    const double q = r / (2 * k), d = std::sqrt(q * q + 1.0 / (27 * k * k * k));
    const double t = std::cbrt(q + d) + std::cbrt(q - d);
    return static_cast<int>(std::trunc(t * 100 / r));
}

namespace {

// Rows reversed; the flag word goes along.
CDIBPtr FlipRows(const CDIBPtr& in) {
    CDIBPtr out = GetDIBFactory()->CloneDIB(in);
    if (out.IsEmpty()) return {};
    const int h = in->GetHeight();
    const std::size_t bytes = static_cast<std::size_t>((static_cast<std::int64_t>(in->GetWidth()) * in->GetBitCount() + 7) / 8);
    for (int y = 0; y < h; ++y) std::memcpy(out->GetScanLine(y), in->GetScanLine(h - 1 - y), bytes);
    return out;
}

}  // namespace

CDIBPtr CDevelopProcessor::ApplyGeometry(const CDIBPtr& source, CDevelopParams& S, bool inPlace, bool skipVignette,
                                         bool skipChromatic, bool skipOrientation, int healMode, bool fast) {
    if (source.IsEmpty()) return {};
    const CDevelopRenderSettings& R = m_render;
    const bool geometryEdit = R.Mode == kDevelopRenderGeometryEdit;
    const bool orientation = R.IsRaw && (!geometryEdit || R.FinalRender) && !skipOrientation;
    int A = S.Rotation.Active ? S.Rotation.QuarterTurnDegrees() : 0;
    if (orientation) A += R.RawInfo.OrientationAngle;
    A = ((A % 360) + 360) % 360;
    const bool mirror = orientation && R.RawInfo.OrientationMirror;
    const bool crop = S.HasCrop() && (!geometryEdit || R.FinalRender);
    const bool straighten = S.HasStraighten();
    const bool perspective = S.HasPerspective();
    const bool straightenAlone = straighten && !perspective;
    const bool healing = healMode != 0 && S.HasCloneHealStrokes();
    int q = 2;
    if (geometryEdit) q = R.PassKind == 1 ? 2 : R.PassKind;
    if (fast) q = 1;
    int distortionQ = R.Mode == kDevelopRenderDetailRegion ? R.PassKind : q;
    if (!geometryEdit) DropCache(LensDistortionCache);

    const CDevelopChromaticAberrationParams& ca = S.ChromaticAberration;
    const bool colourAsked = ca.Active && (ca.RedCyan || ca.BlueYellow || ca.DefringeStrength);
    const bool tcaAsked = S.LensDistortion.Active && S.LensDistortion.AutoCorrectionEnabled && S.LensDistortion.Auto &&
                          S.LensDistortion.Auto->m_bDoTCA;
    const bool distortionNeeded = S.HasLensDistortion();
    const bool cacheEmpty = m_caches[LensDistortionCache].IsEmpty();

    // Progress weights.
    double total = 0;
    if (A) total += 1;
    if (mirror) total += 0.2;
    if (distortionNeeded && cacheEmpty) total += 5;
    if (perspective || straighten) total += 1;
    if (crop) total += 0.1;
    const double ps = S.ProgressStart, pe = S.ProgressEnd;
    double done = 0;
    auto range = [&](double share, double& a, double& b) {
        a = total > 0 ? ps + (pe - ps) * done / total : ps;
        b = total > 0 ? ps + (pe - ps) * (done + share) / total : pe;
        done += share;
    };

    CDIBPtr W = source;
    auto keep = [&](const CDIBPtr& next) { W = next; };
    const CDIBPtr& cached = m_caches[LensDistortionCache];
    const bool reuse = !cached.IsEmpty() && cached->GetBitCount() == W->GetBitCount();
    if (reuse) {
        W = cached;
    } else {
        if (S.HasLensVignette() && !skipVignette && !(W->GetFlags() & kStageLensVignette)) {
            keep(ApplyVignetteCorrection(inPlace ? 1 : 0, W, S));
            if (W.IsEmpty()) return {};
        }
        if (mirror) {
            double a, b;
            range(0.2, a, b);
            const std::int32_t flags = W->GetFlags();
            keep(FlipRows(W));
            if (W.IsEmpty()) return {};
            W->AddFlags(flags);
        }
        if (A) {
            double a, b;
            range(0.3, a, b);
            done += 0.7;  // counted 1 in the total
            const std::int32_t flags = W->GetFlags();
            keep(RotateDIB90(W, A, S.ProgressCallback, S.ProgressUserData, a, b));
            if (W.IsEmpty()) return {};
            W->AddFlags(flags);
        }
        if (distortionNeeded || ((colourAsked || tcaAsked) && !skipChromatic)) {
            const CDevelopLensDistortionParams& ld = S.LensDistortion;
            CDistortionCorrectionParams p;
            p.Strength = std::abs(ld.Correction);
            p.DistortionType = ld.Correction < 0 ? 1 : 0;
            p.Scale = DistortionScale(ld.Correction, ld.LegacyScaleCalculation != 0, W->GetWidth(), W->GetHeight());
            if (R.Mode == kDevelopRenderDetailRegion && distortionQ == 0 && (colourAsked || tcaAsked)) distortionQ = 1;
            p.Quality = distortionQ;
            p.FilterFloat = static_cast<float>(R.DetailScale);
            p.Color = static_cast<sys::COLORREF>(R.BackgroundColor);
            p.IsAutoLensCorrectionEnabled = ld.AutoCorrectionEnabled;
            if (ld.AutoCorrectionEnabled && ld.Auto) {
                auto model = lens::GetLensFunWrapper().MakeLensModel(LensDescriptionOf(*ld.Auto));
                if (model) {
                    auto wrapper = std::make_unique<CLensModelWrapper>(model);
                    if (skipChromatic) wrapper->SetPerChannel(0);
                    p.LensModWrapper.Reset(std::move(wrapper));
                }
            }
            p.IsAutoTCACorrectionEnabled = tcaAsked && !skipChromatic ? 1 : 0;
            const bool colour = colourAsked && !skipChromatic;
            const bool defringe = colour && !R.IsRaw && ca.DefringeStrength != 0;
            if (colour) {
                p.RedCyan = ca.RedCyan;
                p.BlueYellow = ca.BlueYellow;
            }
            if (defringe) {
                p.DefringeStrength = ca.DefringeStrength;
                p.DefringeRadius = ca.DefringeRadius;
                p.DefringeColor = ca.DefringeColor;
            }
            p.SourceRegion = R.Region;
            const sys::SIZE fullImage = SizeOf(R.FullImage);
            if (!R.FullImage.IsEmpty())
                p.FullSize = SameSize(SizeOf(W), fullImage) ? fullImage
                             : (m_lastPreviewSize.cx || m_lastPreviewSize.cy) ? m_lastPreviewSize
                                                                             : fullImage;
            const bool regionEmpty = R.Region.right <= R.Region.left || R.Region.bottom <= R.Region.top;
            p.UseRegions = regionEmpty ? 0 : R.UseRegion;
            if (R.Mode == kDevelopRenderDetailRegion || geometryEdit)
                p.UseRegions = SameSize(SizeOf(W), p.FullSize) ? 0 : R.UseRegion;
            p.ProgressCallback = S.ProgressCallback;
            p.ProgressUserData = S.ProgressUserData;
            range(distortionNeeded && cacheEmpty ? 5 : 0, p.ProgressStart, p.ProgressEnd);
            keep(m_distortion.Apply(W, p));
            if (W.IsEmpty()) return {};
            if (p.RedCyan || p.BlueYellow) W->AddFlags(kStageChromaticShift);
            if (defringe) W->AddFlags(kStageDefringe);
            if (distortionQ == 2 && geometryEdit) m_caches[LensDistortionCache] = W;
        }
    }
    if (perspective) {
        std::array<sys::POINT, 4> corners{};
        const sys::SIZE out = ComputeGeometryCorners(SizeOf(W), S, corners);
        CPerspectiveCorrectionParams p;
        p.PerspectiveQuadrilateral.assign(corners.begin(), corners.end());
        p.OutputSize = out;
        p.Rect = {0, 0, W->GetWidth(), W->GetHeight()};
        p.quality = q;
        p.Color = static_cast<std::uint32_t>(R.BackgroundColor);
        p.NoQuadValidation = 1;
        p.ProgressCallback = S.ProgressCallback;
        p.ProgressUserData = S.ProgressUserData;
        range(1, p.ProgressStart, p.ProgressEnd);
        CPerspectiveCorrection filter;
        keep(filter.Apply(W, p));
        if (W.IsEmpty()) return {};
    } else if (straightenAlone) {
        CFreeAngleRotateParams p;
        p.Angle = S.Rotation.StraightenAngle < 0 ? S.Rotation.StraightenAngle + 360 : S.Rotation.StraightenAngle;
        p.Interpolation = q;
        p.Background = static_cast<std::uint32_t>(R.BackgroundColor);
        p.ProgressCallback = S.ProgressCallback;
        p.ProgressUserData = S.ProgressUserData;
        range(1, p.ProgressStart, p.ProgressEnd);
        CFreeAngleRotate filter;
        keep(filter.Apply(W, p));
        if (W.IsEmpty()) return {};
    }
    if (healing) {
        const CDevelopCropParams neutral;
        if (healMode == 1) {
            RefCountPtr<CCloneHealCacheMgr> cache(new CCloneHealCacheMgr());
            cache->m_image = W;
            keep(ApplyHealing(S, cache, SizeOf(source), &neutral));
            if (W.IsEmpty()) return {};
        } else if (healMode == 2 && m_geometryHealCache) {
            m_geometryHealCache->m_image = W;
            CDIBPtr healed = ApplyHealing(S, m_geometryHealCache, SizeOf(source), &neutral);
            if (healed.IsEmpty()) return {};
            if (crop) {
                sys::RECT r = DevelopCropRect(S.Crop, healed->GetWidth(), healed->GetHeight());
                r.right = std::min<sys::LONG>(r.right, W->GetWidth());
                r.bottom = std::min<sys::LONG>(r.bottom, W->GetHeight());
                CCropParams cp(r);
                CCrop cropper;
                healed = cropper.Apply(healed, cp);
                if (healed.IsEmpty()) return {};
            }
            m_geometryHealCache->m_image = healed;
        }
    }
    if (crop) {
        CCropParams p(DevelopCropRect(S.Crop, W->GetWidth(), W->GetHeight()));
        p.ProgressCallback = S.ProgressCallback;
        p.ProgressUserData = S.ProgressUserData;
        CCrop filter;
        keep(filter.Apply(W, p));
        if (W.IsEmpty()) return {};
    }
    if (W.Get() == source.Get() && !inPlace) return GetDIBFactory()->CloneDIB(W);
    return W;
}

// ---- the region form of the geometry ----

namespace {

// The bounding box of points, right and bottom exclusive.
sys::RECT BoundingBoxPlusOne(const sys::POINT* pts, int n) {
    sys::RECT b{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (int i = 1; i < n; ++i)
        b = {std::min(b.left, pts[i].x), std::min(b.top, pts[i].y), std::max(b.right, pts[i].x),
             std::max(b.bottom, pts[i].y)};
    return {b.left, b.top, b.right + 1, b.bottom + 1};
}

// The crop group's offset and size on a picture of `full`, rounded.
void CropOffsetAndSize(const CDevelopCropParams& c, sys::SIZE full, sys::POINT& offset, sys::SIZE& size) {
    offset = {static_cast<sys::LONG>(std::lround(full.cx * c.Left)), static_cast<sys::LONG>(std::lround(full.cy * c.Top))};
    size = {static_cast<sys::LONG>(std::lround((c.Right - c.Left) * full.cx)),
            static_cast<sys::LONG>(std::lround((c.Bottom - c.Top) * full.cy))};
}

// The part of `image` (lying at `at`) inside `wanted`, on an image of
// wanted's size filled with the background colour (opaque).
CDIBPtr PlaceOnBackground(const CDIBPtr& image, const sys::RECT& at, const sys::RECT& wanted, std::uint32_t colour) {
    const int w = wanted.right - wanted.left, h = wanted.bottom - wanted.top;
    const int bpp = image->GetBitCount();
    if (w <= 0 || h <= 0 || (bpp != 24 && bpp != 32 && bpp != 64)) return {};
    CDIBPtr out = GetDIBFactory()->GetDIB(w, h, bpp);
    if (out.IsEmpty()) return {};
    const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = out->GetScanLine(y);
        for (int x = 0; x < w; ++x) {
            if (bpp == 64) {
                auto* px = reinterpret_cast<std::uint16_t*>(row) + 4 * x;
                px[0] = static_cast<std::uint16_t>(r * 257);
                px[1] = static_cast<std::uint16_t>(g * 257);
                px[2] = static_cast<std::uint16_t>(b * 257);
                px[3] = 65535;
            } else {
                std::uint8_t* px = row + (bpp / 8) * x;
                px[0] = static_cast<std::uint8_t>(b);
                px[1] = static_cast<std::uint8_t>(g);
                px[2] = static_cast<std::uint8_t>(r);
                if (bpp == 32) px[3] = 255;
            }
        }
    }
    const sys::LONG left = std::max(at.left, wanted.left), right = std::min(at.right, wanted.right);
    const sys::LONG top = std::max(at.top, wanted.top), bottom = std::min(at.bottom, wanted.bottom);
    const std::size_t pixel = static_cast<std::size_t>(bpp / 8);
    for (sys::LONG y = top; y < bottom && left < right; ++y) {
        // Rows from the top; the bitmaps keep them bottom up.
        const std::uint8_t* from = image->GetScanLine(image->GetHeight() - 1 - (y - at.top)) + pixel * (left - at.left);
        std::uint8_t* to = out->GetScanLine(h - 1 - (y - wanted.top)) + pixel * (left - wanted.left);
        std::memcpy(to, from, pixel * static_cast<std::size_t>(right - left));
    }
    return out;
}

}  // namespace

CDIBPtr CDevelopProcessor::ApplyGeometryToRegion(const CDIBPtr& region, const CDevelopParams& S, sys::SIZE& full,
                                                 sys::RECT& rect, const sys::RECT& wanted, bool inPlace,
                                                 bool skipVignette) {
    if (region.IsEmpty()) return {};
    const CDevelopRenderSettings& R = m_render;
    CDIBPtr W = inPlace ? region : GetDIBFactory()->CloneDIB(region);
    if (W.IsEmpty()) return {};
    const int A = QuarterAngle(S, R);
    const bool mirror = R.IsRaw && R.RawInfo.OrientationMirror;
    const bool crop = S.HasCrop();
    const bool perspective = S.HasPerspective();
    const bool straightenAlone = S.HasStraighten() && !perspective;
    const bool healing = S.HasCloneHealStrokes();
    bool cropFolded = false;

    if (S.HasLensVignette() && !skipVignette) {
        W = ApplyVignetteCorrection(inPlace ? 1 : 0, W, S, &rect, &full);
        if (W.IsEmpty()) return {};
    }
    if (mirror) {
        const std::int32_t flags = W->GetFlags();
        W = FlipRows(W);
        if (W.IsEmpty()) return {};
        W->AddFlags(flags);
        rect = {rect.left, full.cy - rect.bottom, rect.right, full.cy - rect.top};
    }
    if (A) {
        const std::int32_t flags = W->GetFlags();
        W = RotateDIB90(W, A, nullptr, nullptr, 0.0, 1.0);
        if (W.IsEmpty()) return {};
        W->AddFlags(flags);
        sys::POINT corners[2] = {{rect.left, rect.top}, {rect.right - 1, rect.bottom - 1}};
        RotatePoints90(full, A, corners, 2);
        rect = BoundingBoxPlusOne(corners, 2);
        if (A % 180) std::swap(full.cx, full.cy);
    }
    const CDevelopChromaticAberrationParams& ca = S.ChromaticAberration;
    const CDevelopLensDistortionParams& ld = S.LensDistortion;
    const bool colourAsked = ca.Active && (ca.RedCyan || ca.BlueYellow || ca.DefringeStrength);
    const bool tcaAsked = ld.Active && ld.AutoCorrectionEnabled && ld.Auto && ld.Auto->m_bDoTCA;
    if (S.HasLensDistortion() || colourAsked || tcaAsked) {
        CDistortionCorrectionParams p;
        p.Strength = std::abs(ld.Correction);
        p.DistortionType = ld.Correction < 0 ? 1 : 0;
        // The region form always zooms by the fixed rule.
        p.Scale = DistortionScale(ld.Correction, true, full.cx, full.cy);
        p.FilterFloat = static_cast<float>(R.DetailScale);
        p.Color = static_cast<sys::COLORREF>(R.BackgroundColor);
        p.IsAutoLensCorrectionEnabled = ld.AutoCorrectionEnabled;
        if (ld.AutoCorrectionEnabled && ld.Auto) {
            if (auto model = lens::GetLensFunWrapper().MakeLensModel(LensDescriptionOf(*ld.Auto)))
                p.LensModWrapper.Reset(std::make_unique<CLensModelWrapper>(model));
        }
        p.IsAutoTCACorrectionEnabled = tcaAsked ? 1 : 0;
        if (colourAsked) {
            p.RedCyan = ca.RedCyan;
            p.BlueYellow = ca.BlueYellow;
            if (!R.IsRaw && ca.DefringeStrength != 0) {
                p.DefringeStrength = ca.DefringeStrength;
                p.DefringeRadius = ca.DefringeRadius;
                p.DefringeColor = ca.DefringeColor;
            }
        }
        p.UseRegions = 1;
        p.SourceRegion = rect;
        p.FullSize = full;
        p.ProgressCallback = S.ProgressCallback;
        p.ProgressUserData = S.ProgressUserData;
        W = m_distortion.Apply(W, p);
        if (W.IsEmpty()) return {};
        if (p.RedCyan || p.BlueYellow) W->AddFlags(kStageChromaticShift);
    }
    // Perspective and straighten produce their output region directly; a
    // crop folds into them when nothing comes between.
    auto foldCrop = [&](sys::RECT& output) {
        if (!crop || healing) return;
        sys::POINT offset;
        sys::SIZE size;
        CropOffsetAndSize(S.Crop, full, offset, size);
        rect = Moved(rect, -offset.x, -offset.y);
        full = size;
        if (!SameRect(rect, wanted)) {
            output = Moved(wanted, offset.x, offset.y);
            rect = wanted;
        }
        cropFolded = true;
    };
    if (perspective) {
        std::array<sys::POINT, 4> corners{};
        const sys::SIZE out = ComputeGeometryCorners(full, S, corners);
        CPerspectiveCorrectionParams p;
        p.PerspectiveQuadrilateral.assign(corners.begin(), corners.end());
        p.OutputSize = out;
        p.Rect = {0, 0, full.cx, full.cy};
        p.quality = 2;
        p.Color = static_cast<std::uint32_t>(R.BackgroundColor);
        p.NoQuadValidation = 1;
        p.UseRegions = 1;
        p.SourceRegion = rect;
        sys::POINT pts[4] = {{rect.left, rect.top}, {rect.right - 1, rect.top}, {rect.right - 1, rect.bottom - 1},
                             {rect.left, rect.bottom - 1}};
        PerspectiveMapPointsFromSource(full, corners.data(), pts, 4);
        rect = BoundingBoxPlusOne(pts, 4);
        full = out;
        p.OutputRegion = rect;
        foldCrop(p.OutputRegion);
        p.ProgressCallback = S.ProgressCallback;
        p.ProgressUserData = S.ProgressUserData;
        CPerspectiveCorrection filter;
        W = filter.Apply(W, p);
        if (W.IsEmpty()) return {};
    } else if (straightenAlone) {
        CFreeAngleRotateParams p;
        p.Angle = S.Rotation.StraightenAngle < 0 ? S.Rotation.StraightenAngle + 360 : S.Rotation.StraightenAngle;
        p.Interpolation = 2;
        p.Background = static_cast<std::uint32_t>(R.BackgroundColor);
        p.UseRegion = 1;
        p.SourceRegion = rect;
        p.Sizes = full;
        sys::POINT pts[4] = {{rect.left, rect.top}, {rect.right - 1, rect.top}, {rect.right - 1, rect.bottom - 1},
                             {rect.left, rect.bottom - 1}};
        CFreeAngleRotate::RotatePoints(pts, 4, full, p.Angle);
        rect = BoundingBoxPlusOne(pts, 4);
        full = CFreeAngleRotate::RotatedSize(full.cx, full.cy, p.Angle);
        p.Crop = rect;
        foldCrop(p.Crop);
        p.ProgressCallback = S.ProgressCallback;
        p.ProgressUserData = S.ProgressUserData;
        CFreeAngleRotate filter;
        W = filter.Apply(W, p);
        if (W.IsEmpty()) return {};
    }
    if (healing) {
        const sys::SIZE base = R.FullImage.IsEmpty() ? full : SizeOf(R.FullImage);
        CDevelopGeometryMapper mapper(base, &S, R.IsRaw ? R.RawInfo.OrientationAngle : 0,
                                      R.IsRaw ? R.RawInfo.OrientationMirror : 0);
        mapper.Prepare();
        const sys::SIZE m = mapper.CropInputSize();
        CDevelopCropParams c;
        c.Active = 1;
        if (m.cx > 0 && m.cy > 0) {
            c.Left = static_cast<double>(rect.left) / m.cx;
            c.Right = static_cast<double>(rect.right) / m.cx;
            c.Top = static_cast<double>(rect.top) / m.cy;
            c.Bottom = static_cast<double>(rect.bottom) / m.cy;
        }
        RefCountPtr<CCloneHealCacheMgr> cache(new CCloneHealCacheMgr());
        cache->m_image = W;
        W = ApplyHealing(S, cache, base, &c);
        if (W.IsEmpty()) return {};
    }
    if (crop && !cropFolded) {
        sys::POINT offset;
        sys::SIZE size;
        CropOffsetAndSize(S.Crop, full, offset, size);
        rect = Moved(rect, -offset.x, -offset.y);
        full = size;
    }
    if (!SameRect(rect, wanted)) {
        const std::int32_t flags = W->GetFlags();
        if (wanted.left >= rect.left && wanted.top >= rect.top && wanted.right <= rect.right &&
            wanted.bottom <= rect.bottom) {
            W = CropTo(W, Moved(wanted, -rect.left, -rect.top));
        } else {
            // The corrected region does not reach every wanted pixel (a
            // corner of a turned or reshaped picture): the rest is the
            // background the filters fill with, never a shifted image.
            W = PlaceOnBackground(W, rect, wanted, static_cast<std::uint32_t>(R.BackgroundColor));
        }
        if (W.IsEmpty()) return {};
        W->AddFlags(flags);
        rect = wanted;
    }
    return W;
}

CDIBPtr CDevelopProcessor::WarpCutOut(const CDIBPtr& image, CDNGLensCorrectionParams& wp, const sys::RECT& cut,
                                      const sys::RECT& keep, const CDevelopParams& s) {
    wp.Area = cut;
    wp.ProgressCallback = s.ProgressCallback;
    wp.ProgressUserData = s.ProgressUserData;
    CDIBPtr W = m_dngLens.Apply(image, wp);
    if (W.IsEmpty()) return {};
    W->AddFlags(kStageDNGWarp);
    if (SameRect(cut, keep)) return W;
    const std::int32_t flags = W->GetFlags();
    W = CropTo(W, Moved(keep, -cut.left, -cut.top));
    if (!W.IsEmpty()) W->AddFlags(flags);
    return W;
}

CDIBPtr CDevelopProcessor::RenderGeometryRegion(const CDevelopParams& S) {
    const CDevelopRenderSettings& R = m_render;
    if (R.FullImage.IsEmpty() || R.PreviewImage.IsEmpty()) return {};
    const sys::SIZE source = SizeOf(R.FullImage);
    const bool geometry = NeedsGeometry(S, R);
    const sys::SIZE outSize = geometry ? GetGeometryOutputSize(source, 0, S, R) : source;
    if (outSize.cx <= 0 || outSize.cy <= 0) return {};
    const sys::SIZE target = SizeOf(R.PreviewImage);
    auto scale = [](const sys::RECT& r, sys::SIZE from, sys::SIZE to) {
        return sys::RECT{sys::MulDiv(r.left, to.cx, from.cx), sys::MulDiv(r.top, to.cy, from.cy),
                         sys::MulDiv(r.right, to.cx, from.cx), sys::MulDiv(r.bottom, to.cy, from.cy)};
    };
    const sys::RECT whole{0, 0, outSize.cx, outSize.cy};
    const bool roiEmpty = R.Region.right <= R.Region.left || R.Region.bottom <= R.Region.top;
    const sys::RECT view = roiEmpty ? scale(whole, outSize, target) : R.Region;
    const sys::RECT output = roiEmpty ? whole : scale(view, target, outSize);
    const bool coversTarget = SameRect(view, sys::RECT{0, 0, target.cx, target.cy});

    CDIBPtr W = R.FullImage;
    const bool healing = S.HasCloneHealStrokes();
    sys::RECT grown = output;
    if (healing) grown = ExpandRegionForHealing(grown, S, source);
    sys::RECT r = GeometryReverseTransformROI(S, source, grown);
    const sys::RECT r0 = r;
    const RectilinearWarpParams& warp = R.RawInfo.RawParams.m_lensWarp;
    const dng::dng_warp_params_rectilinear dngWarp = DngWarpOf(warp);
    const bool dng = R.IsRaw && warp.planes > 0 && !dngWarp.IsNOPAll() && !(W->GetFlags() & kStageDNGWarp);
    CDNGLensCorrectionParams wp;
    if (dng) {
        wp.Warp = dngWarp;
        wp.ReferenceWidth = source.cx;
        wp.ReferenceHeight = source.cy;
        sys::RECT wider;
        CalcLensCorrectionSourceRect(r, &wider, wp);
        r = {std::min(r.left, wider.left), std::min(r.top, wider.top), std::max(r.right, wider.right),
             std::max(r.bottom, wider.bottom)};
    }
    if (!SameRect(r, sys::RECT{0, 0, source.cx, source.cy})) {
        W = CropTo(W, r);
        if (W.IsEmpty()) return {};
    }
    if (dng) {
        W = WarpCutOut(W, wp, r, r0, S);
        if (W.IsEmpty()) return {};
        r = r0;
    }
    if (geometry || healing) {
        sys::SIZE full = source;
        W = ApplyGeometryToRegion(W, S, full, r, output, W.Get() != R.FullImage.Get(), false);
        if (W.IsEmpty()) return {};
    }
    if (coversTarget && !SameSize(SizeOf(W), sys::SIZE{output.right - output.left, output.bottom - output.top})) {
        const std::int32_t flags = W->GetFlags();
        W = CropTo(W, output);
        if (W.IsEmpty()) return {};
        W->AddFlags(flags);
    }
    const sys::SIZE viewSize{view.right - view.left, view.bottom - view.top};
    if (!SameSize(SizeOf(W), viewSize)) {
        const std::int32_t flags = W->GetFlags();
        CDIBPtr resized = ResampleDIB(W, viewSize, 5);
        if (resized.IsEmpty()) return {};
        resized->AddFlags(flags);
        W = resized;
    }
    return W;
}

// ---- the region and geometry-edit variants ----

CDIBPtr CDevelopProcessor::RunDetailRegion(const CDIBPtr& W, const CDevelopParams& N) {
    const CDevelopRenderSettings& R = m_render;
    sys::RECT region = R.Region;
    if (IsRectEmptyOrInverted(region)) region = {0, 0, W->GetWidth(), W->GetHeight()};
    if (N.HasChromaticCorrection() && !GeometrySettingsEqual(*m_last, N)) DropCache(DetailRegionBaseCache);
    if (R.PassKind == 1 && !R.FinalRender) {
        RunStatus = 2;
        return {};
    }
    const sys::SIZE previewSize = SizeOf(R.PreviewImage);
    if (m_caches[DetailRegionBaseCache].IsEmpty()) {
        CDIBPtr I;
        if (NeedsTransform(N, R)) {
            if (IsRectEmptyOrInverted(region)) {
                const sys::SIZE S = GetGeometryOutputSize(SizeOf(R.FullImage), 0, N, R);
                region = {0, 0, S.cx, S.cy};
            }
            if (N.NeedsLightCurve() && !PrepareLocalContrast(R.PreviewImage, N)) return {};
            I = RenderGeometryRegion(N);
            if (I.IsEmpty()) return {};
        } else {
            if (N.NeedsLightCurve() && !PrepareLocalContrast(R.PreviewImage, N)) return {};
            I = W;
            if (NeedsGeometry(N, R)) {
                CDevelopParams P(N);
                I = ApplyGeometry(I, P, false, true, false, false, 0, false);
                if (I.IsEmpty()) return {};
            }
        }
        const int regionOnly = SameSize(SizeOf(I), previewSize) ? 0 : 1;
        I = ToneAndColor(I, region, N, false, previewSize, regionOnly);
        if (I.IsEmpty()) return {};
        I = To8Bit(I);
        if (I.IsEmpty()) return {};
        if (N.RedEye.Active) {
            I = ApplyRedEye(I, N, false, SizeOf(R.FullImage));
            if (I.IsEmpty()) return {};
        }
        m_caches[DetailRegionBaseCache] = I;
    }
    const CDIBPtr cached = m_caches[DetailRegionBaseCache];
    CDIBPtr out = ApplyDetailStage(cached, region, N, true, false, true, !SameSize(SizeOf(cached), previewSize),
                                   previewSize, false);
    // The cached image is never handed out.
    if (!out.IsEmpty() && out.Get() == cached.Get()) out = GetDIBFactory()->CloneDIB(cached);
    if (out.IsEmpty()) return {};
    RunStatus = 1;
    return out;
}

CDIBPtr CDevelopProcessor::RunGeometryEdit(const CDIBPtr& W, const CDevelopParams& N) {
    const CDevelopRenderSettings& R = m_render;
    if (m_caches[PreGeometryCache].IsEmpty()) {
        CDIBPtr I = W;
        const RectilinearWarpParams& warp = R.RawInfo.RawParams.m_lensWarp;
        const dng::dng_warp_params_rectilinear dngWarp = DngWarpOf(warp);
        if (R.IsRaw && warp.planes > 0 && !dngWarp.IsNOPAll() && !(I->GetFlags() & kStageDNGWarp)) {
            CDNGLensCorrectionParams wp;
            wp.Warp = dngWarp;
            wp.ProgressCallback = N.ProgressCallback;
            wp.ProgressUserData = N.ProgressUserData;
            I = m_dngLens.Apply(I, wp);
            if (I.IsEmpty()) return {};
            I->AddFlags(kStageDNGWarp);
        }
        if (N.HasLensVignette()) {
            I = ApplyVignetteCorrection(I.Get() != W.Get() ? 1 : 0, I, N);
            if (I.IsEmpty()) return {};
        }
        if (N.HasChromaticCorrection()) {
            const CDevelopChromaticAberrationParams& ca = N.ChromaticAberration;
            const CDevelopLensDistortionParams& ld = N.LensDistortion;
            CDistortionCorrectionParams p;
            // Chromatic correction only: the distortion itself belongs to the
            // geometry step that follows the cache.
            p.FilterFloat = static_cast<float>(R.DetailScale);
            p.IsAutoLensCorrectionEnabled = ld.AutoCorrectionEnabled;
            const bool tca = ld.AutoCorrectionEnabled && ld.Auto && ld.Auto->m_bDoTCA;
            p.IsAutoTCACorrectionEnabled = tca ? 1 : 0;
            if (tca) {
                if (auto model = lens::GetLensFunWrapper().MakeLensModel(LensDescriptionOf(*ld.Auto))) {
                    auto wrapper = std::make_unique<CLensModelWrapper>(model);
                    wrapper->SetPerChannel(0);
                    p.LensModWrapper.Reset(std::move(wrapper));
                }
            }
            if (ca.Active && (ca.RedCyan || ca.BlueYellow || ca.DefringeStrength)) {
                p.RedCyan = ca.RedCyan;
                p.BlueYellow = ca.BlueYellow;
                if (!R.IsRaw && ca.DefringeStrength != 0) {
                    p.DefringeStrength = ca.DefringeStrength;
                    p.DefringeRadius = ca.DefringeRadius;
                    p.DefringeColor = ca.DefringeColor;
                }
            }
            p.ProgressCallback = N.ProgressCallback;
            p.ProgressUserData = N.ProgressUserData;
            I = m_distortion.Apply(I, p);
            if (I.IsEmpty()) return {};
            if (p.RedCyan || p.BlueYellow) I->AddFlags(kStageChromaticShift);
            if (p.DefringeStrength) I->AddFlags(kStageDefringe);
        }
        if (N.HasCloneHealStrokes() && !R.FullImage.IsEmpty()) {
            RefCountPtr<CCloneHealCacheMgr> cache(new CCloneHealCacheMgr());
            cache->m_image = I;
            const sys::SIZE size{static_cast<sys::LONG>(std::lround(R.FullImage->GetWidth() * R.PreviewScale)),
                                 static_cast<sys::LONG>(std::lround(R.FullImage->GetHeight() * R.PreviewScale))};
            I = ApplyHealing(N, cache, size, nullptr);
            if (I.IsEmpty()) return {};
        }
        if (N.NeedsLightCurve() && !PrepareLocalContrast(I, N)) return {};
        const sys::RECT whole{0, 0, I->GetWidth(), I->GetHeight()};
        CDevelopParams T(N);
        if (R.IsRaw && R.FinalRender &&
            (R.RawInfo.OrientationMirror || R.RawInfo.OrientationAngle == 90 || R.RawInfo.OrientationAngle == 270)) {
            for (CSelectiveAdjustmentGroup* g : T.GetSelectiveGroups())
                if (!RotateSelectiveMasks(*g, (360 - R.RawInfo.OrientationAngle) % 360)) return {};
        }
        I = ToneAndColor(I, whole, T, false, sys::SIZE{0, 0}, 0, true);
        if (I.IsEmpty()) return {};
        I = To8Bit(I);
        if (I.IsEmpty()) return {};
        if (NeedsDetailStage(N, R)) {
            I = ApplyDetailStage(I, whole, N, true, I.Get() == W.Get(), true, false, sys::SIZE{0, 0}, false);
            if (I.IsEmpty()) return {};
        }
        m_caches[PreGeometryCache] = I;
    }
    const CDIBPtr cached = m_caches[PreGeometryCache];
    CDevelopParams P(N);
    CDIBPtr G = ApplyGeometry(cached, P, false, true, true, false, 0, false);
    if (G.IsEmpty()) return {};
    if (N.PostCropVignette.Active && N.PostCropVignette.Strength != 0) {
        const int w = G->GetWidth(), h = G->GetHeight();
        auto rnd = [](double v) { return static_cast<sys::LONG>(std::trunc(v + 0.5)); };
        sys::RECT crop;
        crop.top = rnd(h * N.Crop.Top);
        crop.bottom = std::min<sys::LONG>(crop.top + rnd((N.Crop.Bottom - N.Crop.Top) * h), h);
        crop.left = rnd(w * N.Crop.Left);
        crop.right = std::min<sys::LONG>(crop.left + rnd((N.Crop.Right - N.Crop.Left) * w), w);
        if (crop.top < 1) crop.top = 0;
        if (crop.left < 1) crop.left = 0;
        CDevelopTuningPartIIIParams tp;
        tp.InPlace = G.Get() == W.Get() && G.Get() == cached.Get() ? 1 : 0;
        tp.VignetteStrength = N.PostCropVignette.Strength;
        tp.VignetteRadius = N.PostCropVignette.Radius;
        tp.VignetteFeathering = N.PostCropVignette.Feathering;
        tp.VignetteRoundness = N.PostCropVignette.Roundness;
        tp.ReferenceSize = SizeOf(G);
        tp.ImageRect = {0, 0, w, h};
        if (!R.FinalRender) tp.CropRect = crop;
        tp.ProgressCallback = N.ProgressCallback;
        tp.ProgressUserData = N.ProgressUserData;
        CDevelopTuningPartIII tuning;
        G = tuning.Apply(G, tp);
        if (G.IsEmpty()) return {};
    }
    if (N.RedEye.Active) {
        CDevelopParams E(N);
        if (!R.FinalRender) E.Crop.Active = 0;  // the picture is uncropped here
        G = ApplyRedEye(G, E, G.Get() == W.Get() && G.Get() == cached.Get(), SizeOf(R.FullImage));
        if (G.IsEmpty()) return {};
    }
    RunStatus = 1;
    return G;
}

CDIBPtr CDevelopProcessor::RenderZoomedRegion(const sys::RECT& O, const CDevelopParams& N) {
    const CDevelopRenderSettings& R = m_render;
    if (IsRectEmptyOrInverted(O) || R.FullImage.IsEmpty()) return {};
    const CDIBPtr F = R.FullImage;
    const double oldExposure = m_histogramSettings->Exposure.Active ? m_histogramSettings->Exposure.Exposure : 0.0;
    const double newExposure = N.Exposure.Active ? N.Exposure.Exposure : 0.0;
    if (oldExposure != newExposure) LightCurveHistogramsValid = 0;
    UpdateSettings(N, F);
    const sys::SIZE fSize = SizeOf(F);
    sys::RECT grown = O;
    if (N.HasCloneHealStrokes()) grown = ExpandRegionForHealing(grown, N, fSize);
    sys::RECT S = GeometryReverseTransformROI(N, fSize, grown);
    S = {std::max<sys::LONG>(S.left, 0), std::max<sys::LONG>(S.top, 0), std::min<sys::LONG>(S.right, fSize.cx),
         std::min<sys::LONG>(S.bottom, fSize.cy)};
    if (IsRectEmptyOrInverted(S)) return {};
    if (!SameRect(O, m_lastZoomRect)) {
        DropCache(ZoomedRegionCache);
        ClearUnsharpMaskCache();
    }
    const sys::SIZE developed = GetGeometryOutputSize(fSize, 0, N, R);
    CDIBPtr I = m_caches[ZoomedRegionCache];
    if (I.IsEmpty()) {
        m_lastZoomRect = O;
        const RectilinearWarpParams& warp = R.RawInfo.RawParams.m_lensWarp;
        const dng::dng_warp_params_rectilinear dngWarp = DngWarpOf(warp);
        const bool dng = R.IsRaw && warp.planes > 0 && !dngWarp.IsNOPAll() && !(F->GetFlags() & kStageDNGWarp);
        CDNGLensCorrectionParams wp;
        sys::RECT cut = S;
        if (dng) {
            wp.Warp = dngWarp;
            wp.ReferenceWidth = fSize.cx;
            wp.ReferenceHeight = fSize.cy;
            CalcLensCorrectionSourceRect(S, &cut, wp);
            cut = {std::min(cut.left, S.left), std::min(cut.top, S.top), std::max(cut.right, S.right),
                   std::max(cut.bottom, S.bottom)};
        }
        if (R.IsRaw && R.RawInfo.Filters != 0) {
            sys::RECT region = cut, inner;
            ExpandRegionForDemosaic(R, fSize, region, inner);
            I = DemosaicRegion(F, region, N, 1, 0);
            if (I.IsEmpty()) return {};
            I = CropTo(I, inner);
        } else {
            I = CropTo(F, cut);
        }
        if (I.IsEmpty()) return {};
        if (dng && !(I->GetFlags() & kStageDNGWarp)) {
            I = WarpCutOut(I, wp, cut, S, N);
            if (I.IsEmpty()) return {};
        }
        sys::SIZE full = fSize;
        sys::RECT rect = S;
        I = ApplyGeometryToRegion(I, N, full, rect, O, false, false);
        if (I.IsEmpty()) return {};
        if (N.NeedsLightCurve() && m_toneStages) {
            CDIBPtr L = I;
            if (R.IsRaw) {
                ToneColorPassOptions o;
                o.NoHistogram = 1;
                o.FinalRender = 0;
                CDevelopParams neutral;
                L = m_toneStages->RunToneAndColorPass(*this, I, sys::RECT{0, 0, I->GetWidth(), I->GetHeight()},
                                                      neutral, o);
                if (L.IsEmpty()) return {};
            }
            if (L->Is16BitPerChannel()) L = ConvertDIBToFormat(L, L->GetBitCount() == 16 ? kDIB_Gray8 : kDIB_BGR24);
            if (L.IsEmpty() || !m_toneStages->PrepareLocalContrast(*this, L, CDevelopParams())) return {};
        }
        I = ToneAndColor(I, O, N, false, developed, SameSize(SizeOf(I), developed) ? 0 : 1);
        if (I.IsEmpty()) return {};
        if (I->Is16BitPerChannel()) {
            const std::int32_t flags = I->GetFlags();
            I = ConvertDIBToFormat(I, I->GetBitCount() == 16 ? kDIB_Gray8 : kDIB_BGR24);
            if (I.IsEmpty()) return {};
            I->AddFlags(flags);
        }
        if (N.RedEye.Active) {
            I = ApplyRedEye(I, N, false, fSize);
            if (I.IsEmpty()) return {};
        }
        m_caches[ZoomedRegionCache] = I;
    }
    CDIBPtr out = ApplyDetailStage(I, O, N, false, false, true, !SameSize(SizeOf(I), developed), developed, true);
    if (out.IsEmpty()) return {};
    if (out.Get() == I.Get()) out = GetDIBFactory()->CloneDIB(I);
    m_last->Assign(N);
    return out;
}

// ---- clone and heal ----

namespace {

std::atomic<CDevelopProcessor::BlendedCloneHook> g_blendedClone{nullptr};

// 64-bit samples through v' = (v / 65535)^exponent; other images copied.
CDIBPtr GammaCopy(const CDIBPtr& in, double exponent) {
    CDIBPtr out = GetDIBFactory()->CloneDIB(in);
    if (out.IsEmpty() || out->GetBitCount() != 64) return out;
    std::vector<std::uint16_t> table(65536);
    for (int v = 0; v < 65536; ++v)
        table[static_cast<std::size_t>(v)] = static_cast<std::uint16_t>(std::lrint(65535.0 * std::pow(v / 65535.0, exponent)));
    par::ForRows(out->GetHeight(), [&](long long y, par::BlockContext&) {
        auto* row = reinterpret_cast<std::uint16_t*>(out->GetScanLine(static_cast<int>(y)));
        for (int x = 0; x < out->GetWidth(); ++x)
            for (int c = 0; c < 3; ++c) row[4 * x + c] = table[row[4 * x + c]];
    });
    return out;
}

bool SameStrokeText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

void CDevelopProcessor::SetBlendedCloneHook(BlendedCloneHook hook) { g_blendedClone.store(hook); }

CDIBPtr CDevelopProcessor::ApplyHealing(const CDevelopParams& s, RefCountPtr<CCloneHealCacheMgr>& cache,
                                        sys::SIZE ref, const CDevelopCropParams* cropOverride) {
    if (!cache) return {};
    const CDIBPtr T = cache->m_image;
    if (T.IsEmpty()) return {};
    if (CloneHealCacheMatches(*cache, s)) return T;
    if (!s.CloneHeal.Active || s.CloneHeal.Strokes.empty()) {
        cache->m_image.Release();
        return {};
    }
    const bool noGeometry = m_render.Mode == kDevelopRenderGeometryEdit && !m_render.FinalRender;
    DevelopCropOverride override;
    int cropOff = 0;
    if (!noGeometry && cropOverride) {
        if (cropOverride->Active)
            override = {1, cropOverride->Left, cropOverride->Top, cropOverride->Right, cropOverride->Bottom};
        else
            cropOff = 1;
    }
    CDevelopGeometryMapper mapper(ref, noGeometry ? nullptr : &s, m_render.RawInfo.OrientationAngle,
                                  m_render.RawInfo.OrientationMirror, cropOff,
                                  !noGeometry && cropOverride && cropOverride->Active ? &override : nullptr);
    mapper.Prepare();
    const int W = T->GetWidth(), H = T->GetHeight();
    const bool deep = T->Is16BitPerChannel();
    CDIBPtr work = m_render.IsRaw ? GammaCopy(T, 1 / 1.8) : GetDIBFactory()->CloneDIB(T);
    if (work.IsEmpty()) return {};
    FeatheredDiscMaskCache tips;
    auto toRef = [&](const DrawingPointF& f) {
        return sys::POINT{static_cast<sys::LONG>(std::trunc(static_cast<float>(ref.cx) * f.x + 0.5f)),
                          static_cast<sys::LONG>(std::trunc(static_cast<float>(ref.cy) * f.y + 0.5f))};
    };
    auto mapped = [&](const DrawingPointF& f) {
        sys::POINT out{};
        mapper.MapToOutput(toRef(f), out);
        return out;
    };
    const std::vector<std::string>& strokes = s.CloneHeal.Strokes;
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        if (SameStrokeText(cache->GetStroke(static_cast<int>(i)), strokes[i])) continue;
        CRepairToolInstructions stroke;
        if (!stroke.FromText(strokes[i])) continue;
        const int size = static_cast<int>(std::trunc(static_cast<float>(ref.cx + ref.cy) * stroke.m_nibSize + 0.5f));
        const int edge = static_cast<int>(std::trunc(static_cast<float>(size) * stroke.m_feather + 0.5f));
        const sys::POINT A = mapped(stroke.m_anchorA), B = mapped(stroke.m_anchorB);
        CDIBPtr M = deep ? GetDIBFactory()->GetDIB(W, H, 16) : GetDIBFactory()->GetGrayDIB(W, H);
        if (M.IsEmpty()) return {};
        for (int y = 0; y < H; ++y) std::memset(M->GetScanLine(y), 0, static_cast<std::size_t>(W) * (deep ? 2 : 1));
        std::vector<sys::POINT> kept;
        sys::RECT R{W, H, -1, -1};
        for (const DrawingPointF& f : stroke.m_points) {
            const sys::POINT p = mapped(f);
            if (p.x < 0 || p.y < 0 || p.x >= W || p.y >= H) continue;
            kept.push_back(p);
            R = {std::min(R.left, p.x), std::min(R.top, p.y), std::max(R.right, p.x), std::max(R.bottom, p.y)};
        }
        if (kept.empty()) continue;
        R = {std::max<sys::LONG>(0, R.left - size - edge), std::max<sys::LONG>(0, R.top - size - edge),
             std::min<sys::LONG>(W, R.right + size + edge), std::min<sys::LONG>(H, R.bottom + size + edge)};
        const int side = std::min(W, H);
        const int s2 = std::min(size, side), e2 = std::min(edge, side);
        const CDIBPtr tip = tips.GetMask(s2, e2, deep ? 16 : 8);
        CDIBPtr white = deep ? GetDIBFactory()->GetDIB(s2 + 2 * e2, s2 + 2 * e2, 16)
                             : GetDIBFactory()->GetGrayDIB(s2 + 2 * e2, s2 + 2 * e2);
        if (tip.IsEmpty() || white.IsEmpty()) return {};
        for (int y = 0; y < white->GetHeight(); ++y)
            std::memset(white->GetScanLine(y), 0xFF, static_cast<std::size_t>(white->GetWidth()) * (deep ? 2 : 1));
        const int c = static_cast<int>(std::trunc((s2 + 1) * 0.5)) + e2;
        for (const sys::POINT& p : kept) {
            BlendParams bp;
            bp.x = p.x - c;
            bp.y = p.y - c;
            BlendImage(M, CDIBPtr(), white, tip, bp);
        }
        const sys::POINT offset{A.x - B.x, A.y - B.y};
        const int kind = stroke.m_brushMode;
        if (kind == 11 || kind == 17) {
            sys::RECT src{R.left + offset.x, R.top + offset.y, R.right + offset.x, R.bottom + offset.y};
            sys::RECT dst = R;
            const sys::LONG shiftL = std::max<sys::LONG>(0, -src.left), shiftT = std::max<sys::LONG>(0, -src.top);
            dst.left += shiftL;
            dst.top += shiftT;
            src.left += shiftL;
            src.top += shiftT;
            const sys::LONG cutR = std::max<sys::LONG>(0, src.right - W), cutB = std::max<sys::LONG>(0, src.bottom - H);
            dst.right -= cutR;
            dst.bottom -= cutB;
            if (dst.right <= dst.left || dst.bottom <= dst.top) continue;
            CRepairBrushParams rp;
            rp.Mask = M;
            rp.RepairRect = dst;
            rp.SourceOffset = offset;
            rp.StrokePoints = kept;
            rp.Feathering = edge;
            rp.NibWidth = size;
            rp.ProgressCallback = s.ProgressCallback;
            rp.ProgressUserData = s.ProgressUserData;
            if (kind == 11) {
                CRepairBrush brush;
                work = brush.Apply(work, rp);
            } else if (const BlendedCloneHook hook = g_blendedClone.load()) {
                work = hook(work, rp);
            }
            if (work.IsEmpty()) return {};
        } else {
            CCrop cropper;
            CCropParams dp(R);
            CDIBPtr D = cropper.Apply(work, dp);
            sys::RECT src{R.left + offset.x, R.top + offset.y, R.right + offset.x, R.bottom + offset.y};
            if (src.bottom <= 0 || src.top >= H - 1 || src.right <= 0 || src.left >= W - 1) continue;
            const sys::POINT paste{std::max<sys::LONG>(0, -src.left), std::max<sys::LONG>(0, -src.top)};
            src = {std::max<sys::LONG>(0, src.left), std::max<sys::LONG>(0, src.top), std::min<sys::LONG>(W - 1, src.right),
                   std::min<sys::LONG>(H - 1, src.bottom)};
            CCropParams sp(src);
            CCrop sourceCropper;
            const CDIBPtr S2 = sourceCropper.Apply(work, sp);
            if (D.IsEmpty() || S2.IsEmpty()) return {};
            BlendParams inner;
            inner.x = paste.x;
            inner.y = paste.y;
            BlendImage(D, CDIBPtr(), S2, CDIBPtr(), inner);
            BlendParams outer;
            outer.x = R.left;
            outer.y = R.top;
            BlendImage(work, M, D, CDIBPtr(), outer);
        }
        cache->AddStroke(strokes[i]);
    }
    if (m_render.IsRaw) work = GammaCopy(work, 1.8);
    if (work.IsEmpty()) return {};
    work->AddFlags(kStageHealed);
    cache->m_image = work;
    return work;
}

// ---- region demosaic ----

CDIBPtr CDevelopProcessor::DemosaicRegion(const CDIBPtr& mosaic, const sys::RECT& region, const CDevelopParams& s,
                                          int quality, int wholeImage) {
    if (mosaic.IsEmpty()) return {};
    CDIBPtr work = mosaic;
    if (wholeImage) {
        if (mosaic->GetFlags() & kStageDemosaiced) return mosaic;
    } else {
        const int w = region.right - region.left, h = region.bottom - region.top;
        if (w <= 0 || h <= 0 || region.left < 0 || region.top < 0 || region.right > mosaic->GetWidth() ||
            region.bottom > mosaic->GetHeight())
            return {};
        work = GetDIBFactory()->GetDIB(w, h, mosaic->GetBitCount());
        if (work.IsEmpty()) return {};
        work->AddFlags(mosaic->GetFlags());
        const std::size_t bytes = static_cast<std::size_t>(w) * (mosaic->GetBitCount() / 8);
        const std::size_t offset = static_cast<std::size_t>(region.left) * (mosaic->GetBitCount() / 8);
        const int H = mosaic->GetHeight();
        par::ProgressCtl ctl;
        par::For(h, 0, [&](par::BlockContext& block) {
            for (long long y = block.begin(); y < block.end(); ++y) {
                if (!block.Continue()) return;
                // Rows counted from the top; bitmaps keep them bottom up.
                std::memcpy(work->GetScanLine(h - 1 - static_cast<int>(y)),
                            mosaic->GetScanLine(H - 1 - (region.top + static_cast<int>(y))) + offset, bytes);
                if (y % 100 == 0 && block.IsFirst() && s.ProgressCallback &&
                    !s.ProgressCallback(s.ProgressUserData, static_cast<int>(std::lrint(s.ProgressStart * 100)), 100))
                    block.Cancel();
            }
        }, &ctl);
        if (!ctl.ShouldContinue()) return {};
    }
    if (!m_toneStages) {
        sys::DebugOut("develop: demosaic skipped: no demosaic stage is installed\n");
        return {};
    }
    CDIBPtr out = m_toneStages->Demosaic(*this, work, s, quality);
    if (!out.IsEmpty()) out->AddFlags(kStageDemosaiced);
    return out;
}

// ---- red-eye ----


CDIBPtr CDevelopProcessor::ApplyRedEye(const CDIBPtr& image, const CDevelopParams& s, bool inPlace, sys::SIZE fullSize) {
    static const bool registered = (RegisterDevelopRedEyeGeometry(), true);
    (void)registered;
    CRedEyeParams p;
    const CDevelopRedEyeParams& r = s.RedEye;
    for (const DevelopEyePosition& e : r.EyePositions) p.RedEyeCenterPoints.push_back({e.X, e.Y});
    p.RedEyeSizes = r.EyeSizes;
    p.RedEyeDarkeningAmounts = r.EyeDarkeningAmounts;
    p.InPlace = inPlace ? 1 : 0;
    CDevelopRedEye filter;
    const DevelopOrientation orientation{m_render.RawInfo.OrientationAngle, m_render.RawInfo.OrientationMirror};
    filter.SetGeometry(sys::RECT{0, 0, image->GetWidth(), image->GetHeight()}, fullSize, SizeOf(image), &orientation,
                       &s);
    return filter.Apply(image, p);
}

// ---- the photo-effect stage ----

namespace {

int MapBlendMode(int mode) { return mode == 3 ? 26 : mode == 4 ? 25 : mode; }

}  // namespace

CDIBPtr CDevelopProcessor::ApplyPhotoEffects(const CDIBPtr& image, const CDevelopParams& s, sys::SIZE fullSize) {
    if (image.IsEmpty()) return {};
    if (image->GetBitCount() == 64) SetDIBAlpha(image, 1.0f);
    CDIBPtr W;
    auto current = [&]() -> const CDIBPtr& { return W.IsEmpty() ? image : W; };
    // E over the current image by opacity and mode, unless it replaces it.
    auto blendOver = [&](CDIBPtr E, int opacity, int mode) -> CDIBPtr {
        if (E.IsEmpty() || (opacity == 100 && mode == 0)) return E;
        BlendParams b;
        b.mode = MapBlendMode(mode);
        b.opacity = opacity;
        return CompositeImages(current(), CDIBPtr(), E, CDIBPtr(), b);
    };
    const CDevelopSkinTuneParams& skin = s.SkinTune;
    if (skin.Active && (skin.Smoothing != 0 || skin.Glow != 0)) {
        CSkinTune f;
        CSkinTuneParams p;
        p.Smoothing = static_cast<float>(skin.Smoothing * 0.01);
        p.Glow = static_cast<float>(skin.Glow * 0.01);
        p.Radius = static_cast<float>(skin.Radius * 0.01);
        p.ReferenceSize = fullSize;
        W = f.Apply(image, p);
        if (W.IsEmpty()) return {};
    }
    if (s.Exposure.Active && s.Exposure.Dehaze != 0) {
        CDehaze f;
        CDehazeParams p;
        p.Amount = static_cast<float>(s.Exposure.Dehaze * 0.01);
        W = f.Apply(current(), p);
        if (W.IsEmpty()) return {};
    }
    const CDevelopCrossProcessParams& style = s.CrossProcess;
    if (style.Active && style.EnablePhotoEffect)
        sys::DebugOut("develop: photo effect skipped: the photo-effect filter is not built yet\n");
    const CDevelopLUTParams& lut = s.LUT;
    if (lut.Active && lut.Extents[0] && lut.Extents[1] && lut.Extents[2] && !lut.Data.empty()) {
        CColorLUT f;
        CColorLUTParams p;
        p.Extent0 = lut.Extents[0];
        p.Extent1 = lut.Extents[1];
        p.Extent2 = lut.Extents[2];
        p.Data = lut.Data;
        p.Title = lut.Title;
        W = blendOver(f.Apply(current(), p), lut.Opacity, lut.BlendMode);
        if (W.IsEmpty()) return {};
    }
    if (style.Active && style.EnableAddColor) {
        CAddColor f;
        CAddSolidColorParams p;
        p.Color = static_cast<sys::COLORREF>(style.AddColorColor);
        W = blendOver(f.Apply(current(), p), style.AddColorOpacity, style.AddColorBlendMode);
        if (W.IsEmpty()) return {};
    }
    if (style.Active && style.EnableGradientMap) {
        CGradientMap f;
        CGradientMapParams p;
        p.Dark = static_cast<sys::COLORREF>(style.GradientMapColorDark);
        p.Bright = static_cast<sys::COLORREF>(style.GradientMapColorLight);
        W = blendOver(f.Apply(current(), p), style.GradientMapOpacity, style.GradientMapBlendMode);
        if (W.IsEmpty()) return {};
    }
    if (style.Active && style.GrainAmount != 0) {
        const CDIBPtr Q = current();
        const float g = GrainSizeScale(style.GrainSize);
        const CDIBPtr small = GetDIBFactory()->GetDIB(static_cast<int>(std::trunc(Q->GetWidth() / g)),
                                                      static_cast<int>(std::trunc(Q->GetHeight() / g)), 24);
        if (small.IsEmpty()) return {};
        CDIBPtr grain = MakeGrainNoiseTexture(small);
        if (grain.IsEmpty()) return {};
        if (style.GrainSharpness != 0) {
            CGaussianBlur blur;
            CGaussianBlurParams bp;
            bp.Radius = GrainBlurRadius(style.GrainSharpness);
            grain = blur.Apply(grain, bp);
            if (grain.IsEmpty()) return {};
        }
        CResample resample;
        CResampleParams rp(Q->GetWidth(), Q->GetHeight());
        grain = resample.Apply(grain, rp);
        if (grain.IsEmpty()) return {};
        BlendParams b;
        b.mode = 5;
        b.opacity = style.GrainAmount;
        W = CompositeImages(Q, CDIBPtr(), grain, CDIBPtr(), b);
        if (W.IsEmpty()) return {};
    }
    return W.IsEmpty() ? image : W;
}

// ---- geometry queries ----

sys::POINT RotatePointFree(sys::POINT p, sys::SIZE size, double angle) {
    const sys::SIZE out = CFreeAngleRotate::RotatedSize(size.cx, size.cy, angle);
    const double a = angle * M_PI / 180.0, c = std::cos(a), sn = std::sin(a);
    const double cx = (size.cx - 1) / 2.0, cy = (size.cy - 1) / 2.0, nx = (out.cx - 1) / 2.0, ny = (out.cy - 1) / 2.0;
    // Rows from the top; the bitmaps the rotation samples keep them bottom up.
    const double yb = size.cy - 1 - p.y;
    const double X = c * (p.x - cx) - sn * (yb - cy) + nx;
    const double Yb = sn * (p.x - cx) + c * (yb - cy) + ny;
    return {static_cast<sys::LONG>(std::lround(X)), static_cast<sys::LONG>(std::lround(out.cy - 1 - Yb))};
}

sys::SIZE GetGeometryOutputSize(sys::SIZE size, int mode, const CDevelopParams& s, const CDevelopRenderSettings& r) {
    if (!NeedsGeometry(s, r) || (mode != 0 && mode != 3)) return size;
    const int A = QuarterAngle(s, r);
    if (A == 90 || A == 270) std::swap(size.cx, size.cy);
    if (s.HasPerspective()) {
        std::array<sys::POINT, 4> corners{};
        size = ComputeGeometryCorners(size, s, corners);
    } else if (s.HasStraighten()) {
        size = CFreeAngleRotate::RotatedSize(size.cx, size.cy, s.Rotation.StraightenAngle);
    }
    if (s.HasCrop()) {
        size = {static_cast<sys::LONG>(std::trunc((s.Crop.Right - s.Crop.Left) * size.cx + 0.5)),
                static_cast<sys::LONG>(std::trunc((s.Crop.Bottom - s.Crop.Top) * size.cy + 0.5))};
    }
    return size;
}

sys::SIZE FindDecodeSizeForOutput(sys::SIZE wanted, sys::SIZE full, const CDevelopParams& s,
                                  const CDevelopRenderSettings& r) {
    if (!NeedsGeometry(s, r)) return wanted;
    auto fits = [&](sys::SIZE z) { return z.cx <= wanted.cx && z.cy <= wanted.cy; };
    if (fits(full) || fits(GetGeometryOutputSize(full, 0, s, r))) return full;
    sys::SIZE previous = full;
    for (int percent = 99; percent >= 1; --percent) {
        const sys::SIZE candidate{full.cx * percent / 100, full.cy * percent / 100};
        if (fits(GetGeometryOutputSize(candidate, 0, s, r))) return previous;
        previous = candidate;
    }
    return previous;
}

sys::RECT CDevelopProcessor::GeometryReverseTransformROI(const CDevelopParams& s, sys::SIZE source,
                                                         const sys::RECT& output) {
    const CDevelopRenderSettings& R = m_render;
    const int A = QuarterAngle(s, R);
    sys::SIZE g = source;
    if (A % 180) std::swap(g.cx, g.cy);
    sys::RECT r = output;
    std::array<sys::POINT, 4> corners{};
    sys::SIZE o = g;
    if (s.HasPerspective())
        o = ComputeGeometryCorners(g, s, corners);
    else if (s.Rotation.Active && s.Rotation.StraightenAngle != 0)
        o = CFreeAngleRotate::RotatedSize(g.cx, g.cy, s.Rotation.StraightenAngle);
    if (s.HasCrop()) {
        const sys::LONG dx = static_cast<sys::LONG>(std::lround(o.cx * s.Crop.Left));
        const sys::LONG dy = static_cast<sys::LONG>(std::lround(o.cy * s.Crop.Top));
        r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    }
    auto bound = [](const sys::POINT* pts, int n) {
        sys::RECT b{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
        for (int i = 1; i < n; ++i)
            b = {std::min(b.left, pts[i].x), std::min(b.top, pts[i].y), std::max(b.right, pts[i].x),
                 std::max(b.bottom, pts[i].y)};
        return sys::RECT{b.left - 1, b.top - 1, b.right + 2, b.bottom + 2};  // plus 1, grown by 1
    };
    sys::POINT quad[4] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}};
    if (s.HasPerspective()) {
        PerspectiveMapPointsToSource(g, corners.data(), quad, 4);
        r = bound(quad, 4);
    } else if (s.Rotation.Active && s.Rotation.StraightenAngle != 0) {
        const double a = s.Rotation.StraightenAngle;
        const double b = a > 0 ? 360 - a : -a;
        const sys::SIZE turned = CFreeAngleRotate::RotatedSize(o.cx, o.cy, b);
        for (sys::POINT& p : quad) {
            p = RotatePointFree(p, o, b);
            p.x += (g.cx - turned.cx + 1) / 2;
            p.y += (g.cy - turned.cy + 1) / 2;
        }
        r = bound(quad, 4);
    }
    const CDevelopLensDistortionParams& ld = s.LensDistortion;
    if (ld.Active && (ld.AutoCorrectionEnabled || ld.Correction != 0)) {
        const sys::LONG mx = (r.left + r.right + 1) / 2, my = (r.top + r.bottom + 1) / 2;
        sys::POINT pts[8] = {{r.left, r.top},      {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1},
                             {mx, r.top},          {r.right - 1, my},    {mx, r.bottom - 1},          {r.left, my}};
        std::unique_ptr<CLensModelWrapper> model;
        if (ld.AutoCorrectionEnabled && ld.Auto) {
            AutoLensCorrectionParams copy = *ld.Auto;
            auto m = lens::GetLensFunWrapper().MakeLensModel(LensDescriptionOf(copy));
            if (m) {
                model = std::make_unique<CLensModelWrapper>(m);
                model->Prepare(g.cy, g.cx);
            }
        }
        const int scale = ld.Correction < 0 ? 100 + static_cast<int>(std::trunc(ld.Correction / -10.0))
                                            : 100 + static_cast<int>(std::trunc(ld.Correction / -14.0));
        DistortionMapPointsToSource(g, std::abs(ld.Correction), ld.Correction < 0 ? 1 : 0, scale, pts, 8,
                                    model.get());
        sys::POINT all[10];
        std::copy(pts, pts + 8, all);
        all[8] = {r.left, r.top};
        all[9] = {r.right - 1, r.bottom - 1};
        r = bound(all, 10);
    }
    if (A) {
        sys::POINT two[2] = {{r.left, r.top}, {r.right - 1, r.bottom - 1}};
        RotatePoints90(g, (360 - A) % 360, two, 2);
        r = {std::min(two[0].x, two[1].x), std::min(two[0].y, two[1].y), std::max(two[0].x, two[1].x) + 1,
             std::max(two[0].y, two[1].y) + 1};
    }
    if (R.IsRaw && R.RawInfo.OrientationMirror) r = {r.left, source.cy - r.bottom, r.right, source.cy - r.top};
    return {std::max<sys::LONG>(0, r.left), std::max<sys::LONG>(0, r.top), std::min<sys::LONG>(source.cx, r.right),
            std::min<sys::LONG>(source.cy, r.bottom)};
}

sys::RECT CDevelopProcessor::ExpandRegionForHealing(const sys::RECT& region, const CDevelopParams& s,
                                                    sys::SIZE source) {
    if (!s.HasCloneHealStrokes()) return region;
    const bool noGeometry = m_render.Mode == kDevelopRenderGeometryEdit && !m_render.FinalRender;
    CDevelopGeometryMapper mapper(source, noGeometry ? nullptr : &s, m_render.RawInfo.OrientationAngle,
                                  m_render.RawInfo.OrientationMirror);
    mapper.Prepare();
    sys::RECT out = region;
    auto mapped = [&](const DrawingPointF& f) {
        const sys::POINT p{static_cast<sys::LONG>(std::trunc(static_cast<float>(source.cx) * f.x + 0.5f)),
                           static_cast<sys::LONG>(std::trunc(static_cast<float>(source.cy) * f.y + 0.5f))};
        sys::POINT q{};
        mapper.MapToOutput(p, q);
        return q;
    };
    for (const std::string& text : s.CloneHeal.Strokes) {
        CRepairToolInstructions stroke;
        if (!stroke.FromText(text)) continue;
        const int h = static_cast<int>(std::trunc(static_cast<float>(source.cx + source.cy) * stroke.m_nibSize + 0.5f));
        const int l = static_cast<int>(std::trunc(static_cast<float>(h) * stroke.m_feather + 0.5f)) + h / 2;
        const sys::POINT a = mapped(stroke.m_anchorA), b = mapped(stroke.m_anchorB);
        const sys::POINT offset{a.x - b.x, a.y - b.y};
        for (const DrawingPointF& f : stroke.m_points) {
            const sys::POINT p = mapped(f);
            const double dx = std::max<double>({0.0, double(region.left - p.x), double(p.x - region.right)});
            const double dy = std::max<double>({0.0, double(region.top - p.y), double(p.y - region.bottom)});
            if (std::sqrt(dx * dx + dy * dy) >= l) continue;
            for (const sys::POINT c : {p, sys::POINT{p.x + offset.x, p.y + offset.y}})
                out = {std::min(out.left, c.x - l), std::min(out.top, c.y - l), std::max(out.right, c.x + l),
                       std::max(out.bottom, c.y + l)};
        }
    }
    return out;
}

int CDevelopProcessor::PrepareLightCurve(const CDIBPtr& image, const CDevelopParams& s) {
    const CDevelopLightingParams& l = s.Lighting;
    if (l.CurvesValid) {
        LightCurve curve;
        std::copy(l.BrighteningCurve.begin(), l.BrighteningCurve.end(), curve.begin());
        m_lightCurve.SetBrighteningCurve(curve);
        std::copy(l.DarkeningCurve.begin(), l.DarkeningCurve.end(), curve.begin());
        m_lightCurve.SetDarkeningCurve(curve);
        return 1;
    }
    switch (l.Mode) {
        case 0:
            m_lightCurve.SetSimpleLighting(l.SimpleShadows, l.SimpleMidtones, l.SimpleHighlights);
            return 1;
        case 1: {
            m_lightCurve.ResetBrighteningCurve();
            m_lightCurve.ResetDarkeningCurve();
            const int count = std::clamp(l.NumEQPoints, 0, CDevelopLightingParams::kMaxEQPoints);
            if (count < 1) return 1;
            std::array<double, CDevelopLightingParams::kMaxEQPoints> bright = l.BrighteningEQPoints;
            std::array<double, CDevelopLightingParams::kMaxEQPoints> dark = l.DarkeningEQPoints;
            m_lightCurve.ApplyZevodOD(count, bright.data(), dark.data(), 0, 150.0 / count, 3.5, 1.5);
            return 1;
        }
        case 2: {
            if (image.IsEmpty() || !m_toneStages) return 0;
            std::vector<std::int32_t> a(256 * 256, 0), b(256 * 256, 0);
            if (!m_toneStages->ComputeLightCurveHistograms(*this, image, s, a.data(), b.data())) return 0;
            m_lightCurveHistograms[0] = a;
            m_lightCurveHistograms[1] = b;
            LightCurveHistogramsValid = 1;
            auto brighten = std::make_unique<LightHistogram>();
            auto darken = std::make_unique<LightHistogram>();
            for (std::size_t i = 0; i < brighten->size(); ++i) {
                (*brighten)[i] = static_cast<std::uint32_t>(std::max(a[i], 0));
                (*darken)[i] = static_cast<std::uint32_t>(std::max(b[i], 0));
            }
            m_lightCurve.SetHistograms(brighten.get(), darken.get());
            m_lightCurve.ComputeAdvancedBrighteningCurve(l.BrighteningComp, 0.001, l.BrighteningAmp);
            m_lightCurve.ComputeAdvancedDarkeningCurve(l.DarkeningComp, 0.01, l.DarkeningAmp);
            return 1;
        }
        default:
            return 0;
    }
}

bool CDevelopProcessor::GetLightCurveHistograms(const std::int32_t** brighten, const std::int32_t** darken) const {
    const bool ok = LightCurveHistogramsValid && !m_lightCurveHistograms[0].empty() && !m_lightCurveHistograms[1].empty();
    if (brighten) *brighten = ok ? m_lightCurveHistograms[0].data() : nullptr;
    if (darken) *darken = ok ? m_lightCurveHistograms[1].data() : nullptr;
    return ok;
}

// ---- the outline ----

int GetGeometryOutline(sys::SIZE size, const CDevelopParams& s, const CDevelopRenderSettings& r,
                       std::vector<sys::POINT>* outPoints, sys::POINT* outCentre, sys::SIZE* outSize, double scale) {
    int w = size.cx, h = size.cy;
    if (w <= 0 || h <= 0) return 0;
    const CDevelopLensDistortionParams& ld = s.LensDistortion;
    const bool border = ld.Active && ld.Correction < 0;
    std::vector<sys::POINT> pts;
    sys::POINT centre{(w + 1) / 2, (h + 1) / 2};
    if (border) {
        for (int i = 0; i < w; ++i) pts.push_back({i, h - 2});
        for (int j = h - 2; j >= 1; --j) pts.push_back({w - 2, j});
        for (int i = w - 1; i >= 0; --i) pts.push_back({i, 1});
        for (int j = 1; j <= h - 2; ++j) pts.push_back({1, j});
    } else {
        pts = {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}, {0, 0}};
    }
    int A = s.Rotation.Active ? s.Rotation.QuarterTurnDegrees() : 0;
    if (r.IsRaw && r.Mode != kDevelopRenderGeometryEdit) A += r.RawInfo.OrientationAngle;
    A = ((A % 360) + 360) % 360;
    if (A) {
        RotatePoints90({w, h}, A, pts.data(), static_cast<int>(pts.size()));
        RotatePoints90({w, h}, A, &centre, 1);
        if (A % 180) std::swap(w, h);
    }
    if (border) {
        std::unique_ptr<CLensModelWrapper> model;
        if (ld.AutoCorrectionEnabled && ld.Auto) {
            auto m = lens::GetLensFunWrapper().MakeLensModel(LensDescriptionOf(*ld.Auto));
            if (m) {
                model = std::make_unique<CLensModelWrapper>(m, true);
                model->Prepare(h, w);
            }
        }
        const int pct = 100 + static_cast<int>(std::trunc(ld.Correction / -10.0));
        DistortionMapPointsFromSource({w, h}, std::abs(ld.Correction), 1, pct, pts.data(), static_cast<int>(pts.size()),
                                      model.get());
        DistortionMapPointsFromSource({w, h}, std::abs(ld.Correction), 1, pct, &centre, 1, model.get());
    }
    if (s.HasPerspective()) {
        std::array<sys::POINT, 4> corners{};
        const sys::SIZE out = ComputeGeometryCorners({w, h}, s, corners);
        PerspectiveMapPointsFromSource({w, h}, corners.data(), pts.data(), static_cast<int>(pts.size()));
        PerspectiveMapPointsFromSource({w, h}, corners.data(), &centre, 1);
        w = out.cx;
        h = out.cy;
    } else if (s.HasStraighten()) {
        for (sys::POINT& p : pts) p = RotatePointFree(p, {w, h}, s.Rotation.StraightenAngle);
        centre = RotatePointFree(centre, {w, h}, s.Rotation.StraightenAngle);
        const sys::SIZE out = CFreeAngleRotate::RotatedSize(w, h, s.Rotation.StraightenAngle);
        w = out.cx;
        h = out.cy;
    }
    std::vector<double> xs, ys;
    for (sys::POINT& p : pts) {
        p.x = std::clamp<sys::LONG>(p.x, 0, w - 1);
        p.y = std::clamp<sys::LONG>(p.y, 0, h - 1);
        xs.push_back(p.x * scale);
        ys.push_back(p.y * scale);
    }
    const int sw = static_cast<int>(w * scale), sh = static_cast<int>(h * scale);
    if (!border) {
        bool rectangle = true;
        for (int i = 0; i < 4; ++i)
            if (xs[static_cast<std::size_t>(i)] != xs[static_cast<std::size_t>(i + 1)] &&
                ys[static_cast<std::size_t>(i)] != ys[static_cast<std::size_t>(i + 1)])
                rectangle = false;
        if (rectangle) {
            for (std::size_t i = 0; i < 5; ++i) {
                xs[i] = std::clamp(xs[i], 0.0, std::max(0.0, sw - 1.0));
                ys[i] = std::clamp(ys[i], 0.0, std::max(0.0, sh - 1.0));
            }
        } else {
            // Each corner moves outward along its two edges by what rounding
            // the scaled size took from it.
            const std::vector<double> x0 = xs, y0 = ys;
            for (int i = 0; i < 4; ++i) {
                const std::size_t k = static_cast<std::size_t>(i);
                const double ex = w > 1 && sw > 1 ? (x0[k] / (sw - 1.0) - pts[k].x / (w - 1.0)) * (w - 1.0) : 0.0;
                const double ey = h > 1 && sh > 1 ? (y0[k] / (sh - 1.0) - pts[k].y / (h - 1.0)) * (h - 1.0) : 0.0;
                const double E = std::sqrt(scale * (ex * ex + ey * ey));
                const std::size_t prev = (k + 3) % 4, next = (k + 1) % 4;
                double vx = 0, vy = 0;
                for (const std::size_t n : {prev, next}) {
                    const double dx = x0[n] - x0[k], dy = y0[n] - y0[k], len = std::hypot(dx, dy);
                    if (len > 0) {
                        vx += dx / len;
                        vy += dy / len;
                    }
                }
                const double vlen = std::hypot(vx, vy);
                if (vlen > 0 && E > vlen) {
                    vx *= E / vlen;
                    vy *= E / vlen;
                }
                const bool moveX = ex != 0 && (ex > 0) != (vx > 0);
                const bool moveY = ey != 0 && (ey > 0) != (vy > 0);
                if (moveX || moveY) {
                    xs[k] = x0[k] + vx;
                    ys[k] = y0[k] + vy;
                }
            }
            xs[4] = xs[0];
            ys[4] = ys[0];
        }
    }
    if (outPoints) {
        outPoints->clear();
        for (std::size_t i = 0; i < xs.size(); ++i)
            outPoints->push_back({static_cast<sys::LONG>(xs[i]), static_cast<sys::LONG>(ys[i])});
    }
    if (outCentre) *outCentre = {static_cast<sys::LONG>(centre.x * scale), static_cast<sys::LONG>(centre.y * scale)};
    if (outSize) *outSize = {sw, sh};
    return static_cast<int>(pts.size());
}

int GetScaledGeometryOutline(sys::SIZE size, const CDevelopParams& s, const CDevelopRenderSettings& r,
                             std::vector<sys::POINT>* points, sys::POINT* centre, sys::SIZE* outSize, double scale) {
    if (s.LensDistortion.Active && s.LensDistortion.Correction < 0)
        return GetGeometryOutline({static_cast<sys::LONG>(size.cx * scale), static_cast<sys::LONG>(size.cy * scale)}, s,
                                  r, points, centre, outSize, 1.0);
    return GetGeometryOutline(size, s, r, points, centre, outSize, scale);
}

bool CDevelopProcessor::GetLocalContrastMaps(CDIBPtr& first, CDIBPtr& second) const {
    first = GetLocalContrastFirstMap();
    second = GetLocalContrastSecondMap();
    return !first.IsEmpty() && !second.IsEmpty();
}

// ---- the heal-edit render ----

CDIBPtr CDevelopProcessor::RenderHealedRegion(const CDIBPtr& image, const CDevelopParams& s, const sys::RECT& rect,
                                              int dx, int dy) {
    CDIBPtr A = image;
    if (A.IsEmpty()) return {};
    const sys::SIZE previewSize = SizeOf(m_render.PreviewImage);
    if (s.HasCloneHealStrokes()) {
        if (!m_healCache || m_healCache->m_image.IsEmpty()) {
            if (m_render.HealCache && !m_render.HealCache->m_image.IsEmpty())
                m_healCache = m_render.HealCache;
            else {
                if (!m_healCache) m_healCache = RefCountPtr<CCloneHealCacheMgr>(new CCloneHealCacheMgr());
                m_healCache->m_image = A;
            }
        }
        const sys::SIZE full = SizeOf(m_render.FullImage);
        const sys::SIZE ref{static_cast<sys::LONG>(std::lround(full.cx * m_render.PreviewScale)),
                            static_cast<sys::LONG>(std::lround(full.cy * m_render.PreviewScale))};
        A = ApplyHealing(s, m_healCache, ref, nullptr);
        if (A.IsEmpty()) return {};
        if (!SameSize(SizeOf(A), previewSize) && previewSize.cx > 0) {
            const std::int32_t flags = A->GetFlags();
            CResample resample;
            CResampleParams rp(previewSize.cx, previewSize.cy, 5);
            rp.ProgressCallback = s.ProgressCallback;
            rp.ProgressUserData = s.ProgressUserData;
            A = resample.Apply(A, rp);
            if (A.IsEmpty()) return {};
            A->AddFlags(flags);
        }
    }
    if (s.NeedsLightCurve() && !PrepareLocalContrast(A, s)) return {};
    if (m_toneStages) {
        ToneColorPassOptions o;
        o.FullSize = previewSize;
        o.RegionOnly = SameSize(SizeOf(A), previewSize) ? 0 : 1;
        o.MaskOffset = {dx, dy};
        if (m_render.IsRaw) {
            A = ToneAndColor(A, rect, s, false, previewSize, o.RegionOnly);
        } else {
            A = m_toneStages->RunColorPipeline(*this, A, rect, s, o);
        }
        if (A.IsEmpty()) return {};
    } else {
        sys::DebugOut("develop: tone and colour skipped: no tone and colour stages are installed\n");
    }
    return To8Bit(A);
}

CDIBPtr CDevelopProcessor::RunHealEdit(const CDIBPtr& W, const CDevelopParams& N) {
    if (W.IsEmpty()) return {};
    const sys::RECT& reg = m_render.Region;
    const sys::RECT R = reg.right > reg.left && reg.bottom > reg.top ? reg : sys::RECT{0, 0, W->GetWidth(), W->GetHeight()};
    const CDevelopCloneHealParams& heal = N.CloneHeal;
    const CDIBPtr& preview = m_render.PreviewImage;
    const bool drawing = !heal.StrokeImage.IsEmpty();
    const sys::RECT& box = heal.StrokeRect;
    sys::RECT sample{};
    sys::POINT clip{0, 0};
    bool outside = false;
    sys::POINT a = heal.StrokePoint, b = heal.SamplePoint;
    if (drawing) {
        if (box.right <= box.left || box.bottom <= box.top || preview.IsEmpty()) return {};
        const double k = static_cast<double>(preview->GetWidth()) / heal.StrokeImage->GetWidth();
        a = {static_cast<sys::LONG>(a.x * k), static_cast<sys::LONG>(a.y * k)};
        b = {static_cast<sys::LONG>(b.x * k), static_cast<sys::LONG>(b.y * k)};
        sample = Moved(box, a.x - b.x, a.y - b.y);
        const int pw = preview->GetWidth(), ph = preview->GetHeight();
        if (sample.bottom <= 0 || sample.right <= 0 || sample.top >= ph || sample.left >= pw) return {};
        clip = {std::max<sys::LONG>(0, -sample.left), std::max<sys::LONG>(0, -sample.top)};
        sample = {std::max<sys::LONG>(0, sample.left), std::max<sys::LONG>(0, sample.top),
                  std::min<sys::LONG>(pw - 1, sample.right), std::min<sys::LONG>(ph - 1, sample.bottom)};
        outside = sample.left < R.left || sample.top < R.top || sample.right > R.right || sample.bottom > R.bottom;
    }
    CDIBPtr B = m_caches[HealBaseCache];
    if (B.IsEmpty()) {
        B = RenderHealedRegion(W, N, R, 0, 0);
        if (B.IsEmpty()) return {};
        if (!m_render.FinalRender) m_caches[HealBaseCache] = B;
    }
    CDIBPtr T;
    if (drawing) {
        const bool tuning = HasTuningMask(N);
        const bool inactive = !heal.Active && !heal.Strokes.empty();
        CDIBPtr C;
        if (outside || tuning || inactive) {
            CDevelopParams P(N);
            if (inactive) {
                P.CloneHeal.Active = 1;
                if (N.NeedsLightCurve()) ClearLocalContrastLayers();
            }
            int mx = 0, my = 0;
            if (tuning) {
                sys::SIZE maskSize{0, 0};
                GetSelectiveMaskSize(2, &N, &maskSize);
                const double k = static_cast<double>(maskSize.cx) / heal.StrokeImage->GetWidth();
                mx = static_cast<int>((heal.StrokePoint.x - heal.SamplePoint.x) * k);
                my = static_cast<int>((heal.StrokePoint.y - heal.SamplePoint.y) * k);
            }
            C = RenderHealedRegion(W, P, sample, mx, my);
        } else {
            C = CropTo(B, Moved(sample, -R.left, -R.top));
        }
        if (C.IsEmpty()) return {};
        T = CropTo(B, Moved(box, -R.left, -R.top));
        if (T.IsEmpty()) return {};
        BlendParams bp;
        bp.x = clip.x;
        bp.y = clip.y;
        BlendImage(T, CDIBPtr(), C, CDIBPtr(), bp);
    }
    if (!SameSize(SizeOf(B), {R.right - R.left, R.bottom - R.top})) {
        B = CropTo(B, R);
        if (B.IsEmpty()) return {};
    }
    const bool bIsBase = B.Get() == m_caches[HealBaseCache].Get();
    if (N.RedEye.Active) {
        B = ApplyRedEye(B, N, bIsBase && B.Get() == preview.Get() && B.Get() == W.Get(), SizeOf(m_render.FullImage));
        if (B.IsEmpty()) return {};
    }
    if (drawing && !T.IsEmpty()) {
        const double k = static_cast<double>(heal.StrokeImage->GetWidth()) / preview->GetWidth();
        sys::RECT mr{static_cast<sys::LONG>(box.left * k), static_cast<sys::LONG>(box.top * k),
                     static_cast<sys::LONG>(box.right * k), static_cast<sys::LONG>(box.bottom * k)};
        mr = {std::max<sys::LONG>(0, mr.left), std::max<sys::LONG>(0, mr.top),
              std::min<sys::LONG>(heal.StrokeImage->GetWidth(), mr.right),
              std::min<sys::LONG>(heal.StrokeImage->GetHeight(), mr.bottom)};
        CDIBPtr M = CropTo(heal.StrokeImage, mr);
        CDIBPtr U = CropTo(B, Moved(box, -R.left, -R.top));
        if (M.IsEmpty() || U.IsEmpty()) return {};
        CResample resample;
        CResampleParams rp(U->GetWidth(), U->GetHeight(), 5);
        M = resample.Apply(M, rp);
        if (M.IsEmpty()) return {};
        BlendImage(U, M, T, CDIBPtr(), BlendParams());
        B = U;
    }
    if (m_render.PassKind != 0 && NeedsDetailStage(N, m_render)) {
        const bool inPlace = B.Get() == m_caches[HealBaseCache].Get() && B.Get() == preview.Get() && B.Get() == W.Get() &&
                             m_healCache && B.Get() == m_healCache->m_image.Get();
        B = ApplyDetailStage(B, R, N, true, inPlace, true, true, SizeOf(preview), false);
        if (B.IsEmpty()) return {};
    }
    if (B.Get() == m_caches[HealBaseCache].Get()) B = GetDIBFactory()->CloneDIB(B);
    if (B.IsEmpty()) return {};
    RunStatus = 1;
    return B;
}
