// CDevelopProcessor: the filter that turns a source image and its develop
// settings into a developed image, in one of five render modes. It keeps
// six stage caches and the settings of the previous run between runs, so
// that an interactive change recomputes only the stages it touches; every
// run compares the new settings and images with the last ones and drops
// the caches the change makes stale before it dispatches to the variant of
// its render mode.
//
// The tone and colour stages (demosaicing, camera colour, the tone and
// colour pass, the non-raw colour pipeline, local contrast) live in their
// own library and reach the processor through IDevelopToneStages, installed
// once at start-up with SetDevelopToneStagesFactory.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/pimage/develop/develop_render_settings.h"
#include "common/pimage/filters/develop/clone_heal_cache.h"
#include "common/pimage/filters/develop/develop_params.h"
#include "common/pimage/filters/framework/image_filter.h"
#include "common/pimage/filters/histogram/histograms.h"
#include "common/pimage/filters/lens/distortion_correction.h"
#include "common/pimage/filters/lens/dng_lens_correction.h"
#include "common/pimage/filters/sharpen/unsharp_mask.h"
#include "common/pimage/raw/light_eq_curve.h"
#include "common/pimage/raw/vignette_correction.h"
#include "core/containers/ref_count_ptr.h"

// Stage flags in a bitmap's flag word: a stage ORs its bit in and skips an
// image that carries it.
enum DevelopStageFlag : std::int32_t {
    kStageDNGWarp = 1,
    kStageLensVignette = 2,
    kStageChromaticShift = 4,
    kStageDefringe = 8,
    kStageHealed = 16,
    kStageDemosaiced = 32,
};

class CDevelopProcessor;

// How a variant calls the tone and colour pass or the colour pipeline.
struct ToneColorPassOptions {
    int KeepChannelValues = 0;
    int NoHistogram = 0;
    int FullToneProcessing = 1;
    int FinalRender = 1;
    CDIBPtr DefringeMask;
    int RegionOnly = 0;
    sys::SIZE FullSize{0, 0};
    int NoPostCropVignette = 0;
    sys::POINT MaskOffset{0, 0};
};

// The share of a whole render's progress each stage takes.
struct FullRenderWeights {
    double Demosaic = 0, DNGWarp = 0, Geometry = 0, Heal = 0, LightCurveFlag = 0, LocalContrast = 0,
           ToneColor = 0, RedEye = 0, Detail = 0;
    double Total() const {
        return Demosaic + DNGWarp + Geometry + Heal + LightCurveFlag + LocalContrast + ToneColor + RedEye + Detail;
    }
};

// The processor's tone and colour stages and the state they keep (local
// contrast layers, colour state, tables).
class IDevelopToneStages {
public:
    virtual ~IDevelopToneStages() = default;
    virtual CDIBPtr RunToneAndColorPass(CDevelopProcessor& p, const CDIBPtr& image, const sys::RECT& region,
                                        const CDevelopParams& settings, const ToneColorPassOptions& options) = 0;
    virtual CDIBPtr RunColorPipeline(CDevelopProcessor& p, const CDIBPtr& image, const sys::RECT& region,
                                     const CDevelopParams& settings, const ToneColorPassOptions& options) = 0;
    virtual CDIBPtr BuildDefringeMask(CDevelopProcessor& p, const CDIBPtr& image, const CDevelopParams& settings,
                                      double scale) = 0;
    // The local-contrast layers are made from this image size (and `size`
    // when given) and still exist.
    virtual bool LocalContrastReady(sys::SIZE imageSize, const sys::SIZE* size) = 0;
    // Makes the local-contrast layers from an 8-bit image.
    virtual bool PrepareLocalContrast(CDevelopProcessor& p, const CDIBPtr& image, const CDevelopParams& settings) = 0;
    // The local-contrast level maps (0 the first, 1 the second), or empty.
    virtual CDIBPtr LocalContrastMap(int which) const = 0;
    // The white level of the raw data the colour state was built for.
    virtual double InputWhiteLevel() const = 0;
    // The demosaic filter on a raw mosaic, its parameters from the render
    // settings' raw information (the mosaic is never converted first).
    virtual CDIBPtr Demosaic(CDevelopProcessor& p, const CDIBPtr& mosaic, const CDevelopParams& settings,
                             int quality) = 0;
    // The two light-curve histograms (256 x 256 each) of an image against the
    // local-contrast level maps; false when the maps are missing or of
    // another size.
    virtual bool ComputeLightCurveHistograms(CDevelopProcessor&, const CDIBPtr&, const CDevelopParams&,
                                             std::int32_t* /*brighten*/, std::int32_t* /*darken*/) {
        return false;
    }
    virtual void ClearLocalContrastLayers() = 0;
    virtual void ReleaseLocalContrastSource() = 0;
    // Drops the tone-curve table and the settings-derived tables.
    virtual void ClearTables() = 0;
    virtual void ReleaseMaskImages() = 0;
};
using DevelopToneStagesFactory = std::unique_ptr<IDevelopToneStages> (*)();
void SetDevelopToneStagesFactory(DevelopToneStagesFactory factory);
DevelopToneStagesFactory GetDevelopToneStagesFactory();

// Grows a raw region so that it can be demosaiced: to the 6 x 6 pattern
// (and at least 320 pixels) for pattern 9, else by 3 pixels with the
// alignment of the sensor's repeat factors. `inner` is the wanted region
// in the grown one's coordinates.
void ExpandRegionForDemosaic(const CDevelopRenderSettings& r, sys::SIZE imageSize, sys::RECT& region,
                             sys::RECT& inner);

// The crop rectangle of the crop group's fractions on a w x h image.
sys::RECT DevelopCropRect(const CDevelopCropParams& crop, int w, int h);
// The output zoom of the distortion filter for a correction amount.
int DistortionScale(int correction, bool legacyScale, int width, int height);

// ---- what the geometry does, without running it ----
// The size of the geometry stage's output (render modes 0 and 3; any other
// mode: the source size).
sys::SIZE GetGeometryOutputSize(sys::SIZE source, int mode, const CDevelopParams& s, const CDevelopRenderSettings& r);
// The source size to decode at so that the geometry's output just exceeds
// the wanted size.
sys::SIZE FindDecodeSizeForOutput(sys::SIZE wanted, sys::SIZE full, const CDevelopParams& s,
                                  const CDevelopRenderSettings& r);
// The outline of the developed picture for drawing at display scale
// `scale`: the corners (a closed run of five points) or, with a negative
// lens distortion, a run of points one pixel inside the border; with the
// centre and the output size. Returns the number of points.
int GetGeometryOutline(sys::SIZE size, const CDevelopParams& s, const CDevelopRenderSettings& r,
                       std::vector<sys::POINT>* points, sys::POINT* centre, sys::SIZE* outSize, double scale);
// The same; with a negative lens distortion the size is scaled first and the
// outline made at scale 1 (one point per display pixel).
int GetScaledGeometryOutline(sys::SIZE size, const CDevelopParams& s, const CDevelopRenderSettings& r,
                             std::vector<sys::POINT>* points, sys::POINT* centre, sys::SIZE* outSize, double scale);
// A point turned by `angle` degrees about the centre of `size` into the
// canvas of the turned size, as the free rotation turns pixels.
sys::POINT RotatePointFree(sys::POINT p, sys::SIZE size, double angle);

// Tests that take the render settings too.
bool NeedsDetailStage(const CDevelopParams& s, const CDevelopRenderSettings& r);
bool NeedsSharpening(const CDevelopParams& s, const CDevelopRenderSettings& r);
bool NeedsGeometry(const CDevelopParams& s, const CDevelopRenderSettings& r);
bool NeedsTransform(const CDevelopParams& s, const CDevelopRenderSettings& r);
// A tuning group holds an active, masked adjustment.
bool HasTuningMask(const CDevelopParams& s);
// Raw sources always; otherwise a tone or colour group or a tuning
// adjustment has work.
bool ColorWorkActive(const CDevelopParams& s, const CDevelopRenderSettings& r);
// The sharpening radius and amount of the detail stage at a render scale.
struct DetailSharpening {
    float Radius = 1.0f;
    int Amount = 0;
};
DetailSharpening ComputeDetailSharpening(int amount, int radius, double scale);
FullRenderWeights ComputeFullRenderWeights(const CDevelopParams& s, const CDevelopRenderSettings& r, bool dngWarp);

class CDevelopProcessor : public CImageFilter {
public:
    enum StageCache {
        PreGeometryCache = 0,
        LensDistortionCache,
        DetailRegionBaseCache,
        ZoomedRegionCache,
        HealBaseCache,
        DefringeMaskCache,
        kStageCacheCount
    };

    CDevelopProcessor();
    ~CDevelopProcessor() override;

    void SetRenderSettings(const CDevelopRenderSettings& settings);
    const CDevelopRenderSettings& GetRenderSettings() const { return m_render; }
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    void ReleaseSource() override;
    bool SupportsAlpha(const CFilterParams&) const override { return true; }

    void UpdateSettings(const CDevelopParams& settings, const CDIBPtr& source);
    // The source rectangle, clamped to the source, that the geometry stage
    // needs to produce `output` (output pixels, right and bottom exclusive).
    sys::RECT GeometryReverseTransformROI(const CDevelopParams& settings, sys::SIZE source, const sys::RECT& output);
    // The region grown by the clone-and-heal strokes that reach into it.
    sys::RECT ExpandRegionForHealing(const sys::RECT& region, const CDevelopParams& settings, sys::SIZE source);
    // Both light-curve histogram blocks while they are valid.
    bool GetLightCurveHistograms(const std::int32_t** brighten, const std::int32_t** darken) const;
    // A rectangle of the display image developed with healing, local
    // contrast and tone and colour; empty on failure.
    CDIBPtr RenderHealedRegion(const CDIBPtr& image, const CDevelopParams& settings, const sys::RECT& rect, int dx,
                               int dy);
    // The local-contrast maps; true when both exist.
    bool GetLocalContrastMaps(CDIBPtr& first, CDIBPtr& second) const;
    CDIBPtr GetLocalContrastFirstMap() const { return m_toneStages ? m_toneStages->LocalContrastMap(0) : CDIBPtr(); }
    CDIBPtr GetLocalContrastSecondMap() const { return m_toneStages ? m_toneStages->LocalContrastMap(1) : CDIBPtr(); }
    // The mosaic demosaiced: whole (in place; an image already flagged is
    // handed back) or a copy of `region` (top-down, right and bottom
    // exclusive). Flag 32 is set on the result.
    CDIBPtr DemosaicRegion(const CDIBPtr& mosaic, const sys::RECT& region, const CDevelopParams& settings,
                           int quality, int wholeImage);

    // ---- steps the variants and geometry stages share ----
    // 1 when the local-contrast layers are ready for the image.
    int PrepareLocalContrast(const CDIBPtr& image, const CDevelopParams& settings, const sys::SIZE* size = nullptr);
    CDIBPtr ApplyVignetteCorrection(int inPlace, const CDIBPtr& image, const CDevelopParams& settings,
                                    const sys::RECT* region = nullptr, const sys::SIZE* fullSize = nullptr);
    // Carries the group's masks through the geometry (raw form: the stored
    // orientation may be skipped); disabled or inactive slots lose theirs.
    void TransformGroupMasks(CSelectiveAdjustmentGroup& group, const CDevelopParams& settings,
                             const CDevelopRenderSettings& render, bool raw);
    void ClearCaches();
    void ResetHistograms();
    void ReleaseMaskImages();
    // The chromatic aberration, rotation, lens distortion, perspective, crop
    // and lens vignette groups of the two settings are equal.
    static bool GeometrySettingsEqual(const CDevelopParams& a, const CDevelopParams& b);
    // The detail-region render's geometry: only the part of the source that
    // feeds the visible part of the developed picture is corrected, and the
    // result is resampled to the view rectangle of the preview image (the
    // region of interest, or the whole target). Empty on failure.
    CDIBPtr RenderGeometryRegion(const CDevelopParams& settings);
    // The geometry stage on a region image: `rect` says where the image lies
    // in a whole picture of `fullSize` (both follow every step); the result
    // is exactly `wanted` of the whole developed picture. Empty on failure.
    // One rectangle of the developed picture (pixels at the full image's
    // scale) at full quality, kept while the rectangle stays; the develop page
    // calls it after SetRenderSettings. Empty when the rectangle is empty or
    // maps to nothing, without a full image, or when a stage fails.
    CDIBPtr RenderZoomedRegion(const sys::RECT& output, const CDevelopParams& settings);
    CDIBPtr ApplyGeometryToRegion(const CDIBPtr& region, const CDevelopParams& settings, sys::SIZE& fullSize,
                                  sys::RECT& rect, const sys::RECT& wanted, bool inPlace, bool skipLensVignette);
    // Sets the light curve from the lighting group: its response curves when
    // they are valid, else the simple values (mode 0), the equaliser (mode
    // 1) or the automatic curves from the image's light-curve histograms
    // (mode 2). 1 when the curve was set; 0, the curve unchanged, for another
    // mode or when the histograms cannot be made.
    int PrepareLightCurve(const CDIBPtr& image, const CDevelopParams& settings);
    CLCELightCurve& GetLightCurve() { return m_lightCurve; }

    const CDIBPtr& GetStageCache(StageCache c) const { return m_caches[c]; }
    CDIBPtr& StageCacheSlot(StageCache c) { return m_caches[c]; }
    const CDevelopParams& GetLastSettings() const { return *m_last; }
    IDevelopToneStages* GetToneStages() const { return m_toneStages.get(); }

    // 3 while a run is in progress or failed, 1 after a finished variant, 2
    // when the variant found nothing to do.
    std::int32_t RunStatus = 3;
    std::int32_t LightCurveHistogramsValid = 0;

protected:
    // The five variants and the effect stage; each logs what it cannot do yet.
    virtual CDIBPtr RunFull(const CDIBPtr& source, const CDevelopParams& settings);
    virtual CDIBPtr RunPreview(const CDIBPtr& source, const CDevelopParams& settings);
    virtual CDIBPtr RunDetailRegion(const CDIBPtr& source, const CDevelopParams& settings);
    virtual CDIBPtr RunGeometryEdit(const CDIBPtr& source, const CDevelopParams& settings);
    virtual CDIBPtr RunHealEdit(const CDIBPtr& source, const CDevelopParams& settings);
    virtual CDIBPtr ApplyPhotoEffects(const CDIBPtr& image, const CDevelopParams& settings, sys::SIZE size);

    // Stages of the variants.
    virtual void TransformSelectiveMasks(CDevelopParams& settings, bool raw);
    virtual CDIBPtr ApplyGeometry(const CDIBPtr& image, CDevelopParams& settings, bool inPlace, bool skipLensVignette,
                                  bool skipChromatic, bool skipOrientation, int healMode, bool fastInterpolation);
public:
    // Paints the strokes of the clone-and-heal group that the cache manager
    // has not painted yet into its target image; the healed image (also the
    // manager's new target), or empty.
    CDIBPtr ApplyHealing(const CDevelopParams& settings, RefCountPtr<CCloneHealCacheMgr>& cache,
                         sys::SIZE referenceSize, const CDevelopCropParams* cropOverride);
    // The heal filter for blended clones (tool kind 17), installed once.
    using BlendedCloneHook = CDIBPtr (*)(const CDIBPtr& image, const CFilterParams& repairParams);
    static void SetBlendedCloneHook(BlendedCloneHook hook);

protected:
    virtual CDIBPtr ApplyRedEye(const CDIBPtr& image, const CDevelopParams& settings, bool inPlace,
                                sys::SIZE fullSize);

public:
    // Noise reduction, selective blur, sharpening and (when asked) the photo
    // effects of a developed image; `region` is where the image lies in the
    // whole picture.
    CDIBPtr ApplyDetailStage(const CDIBPtr& image, const sys::RECT& region, const CDevelopParams& settings,
                             bool useRenderScale, bool inPlace, bool selective, bool useGivenFullSize,
                             sys::SIZE fullSize, bool applyEffects);

protected:

    // The shared steps of the variants.
    CDIBPtr ToneAndColor(const CDIBPtr& image, const sys::RECT& region, const CDevelopParams& settings, bool oneCall,
                         sys::SIZE fullSize, int regionOnly, bool noPostCropVignette = false);
    CDIBPtr To8Bit(const CDIBPtr& image) const;

private:
    void DropCache(StageCache c) { m_caches[c].Release(); }
    // The DNG lens warp on a cut-out of the full image lying at `cut`; the
    // part `keep` of the result (flag 1 set), or empty.
    CDIBPtr WarpCutOut(const CDIBPtr& image, CDNGLensCorrectionParams& wp, const sys::RECT& cut,
                       const sys::RECT& keep, const CDevelopParams& settings);
    void ClearUnsharpMaskCache() { m_unsharp.ReleaseCaches(); }
    void ClearLocalContrastLayers();

    CDevelopRenderSettings m_render;
    std::unique_ptr<CDevelopParams> m_last;
    sys::SIZE m_lastSourceSize{0, 0};
    sys::SIZE m_lastPreviewSize{0, 0};
    sys::SIZE m_lastLightingSize{0, 0};
    std::int32_t m_lastDemosaicFlag = 0;
    sys::RECT m_lastZoomRect{0, 0, 0, 0};
    std::array<CDIBPtr, kStageCacheCount> m_caches;
    RefCountPtr<CCloneHealCacheMgr> m_healCache;
    CLCELightCurve m_lightCurve;
    std::vector<std::int32_t> m_lightCurveHistograms[2];
    std::unique_ptr<CDevelopParams> m_histogramSettings;
    CVignetteCorrection m_vignette;
    CDistortionCorrection m_distortion;
    CDNGLensCorrection m_dngLens;
    CUnsharpMask m_unsharp;
    CHistogramSet m_outputHistograms[2];
    double m_outputClipping[2] = {0, 0};
    std::array<std::int32_t, 3> m_sharpeningKey{0, 0, 0};
    std::unique_ptr<IDevelopToneStages> m_toneStages;
    // The caller's cache manager of healing into a cache (heal mode 2).
    RefCountPtr<CCloneHealCacheMgr> m_geometryHealCache;
};
