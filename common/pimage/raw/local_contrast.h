// Local contrast enhancement: every pixel is brightened by a gain chosen by
// its local white level and darkened by a gain chosen by its local black
// level. The two level maps (8-bit grey images of the source size) come
// from ComputeLocalLevels and are kept between runs while their parameters
// stay; tone and contrast tables and a clipping overlay follow. The filter
// also serves its level histograms (for the light curve), the gain table of
// the perceptual mode and the zone brightness statistics.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/pimage/filters/framework/image_filter.h"

class CLCEParams : public CFilterParamsT<CLCEParams> {
public:
    // 256 gains each (1.0 is no change); both must be given.
    std::vector<double> BrighteningCurve;
    std::vector<double> DarkeningCurve;
    int BrighteningRadius = 0;
    int DarkeningRadius = 0;
    int ColorMix = 67;  // percent of the colour change kept (the rest follows luminance)
    int LogToneCurve = 1;
    int SineToneCurve = 1;
    int PerceptualMode = 1;
    int LevelSource = 1;  // 1: black from the smallest, white from the largest channel
    int ScaleDarkeningByBrightening = 1;
    int LevelIterationMode = 2;
    int LogContrast = 0;
    int SineContrast = 0;
    int ShowClipping = 0;
    RECT Region{0, 0, 0, 0};  // rows from the top; all zero = the whole image
    int NormalizeLevels = 0;
};

// Fills the black and white level maps (8-bit grey images of the source's
// size) of an 8-, 16-, 24-, 32- or 64-bit source. Each pixel's measure
// (`levelSource` is LocalMinMaxFilter's channel mode: 1 on colour images the
// smallest channel for the black map and the largest for the white map)
// goes through the multiscale local min/max filter, the black map over the
// darkening radius and the white map over the brightening radius, by the
// method of key "LocalMinMaxMethod" of section "LCE" of the developer tuning
// file (2 when absent); `iterationMode` is kept for the callers' records.
// Non-zero on success; 0 when cancelled or the images do not fit.
int ComputeLocalLevels(const CDIBPtr& source, const CDIBPtr& blackMap, const CDIBPtr& whiteMap, int darkeningRadius,
                       int brighteningRadius, int levelSource, int iterationMode, FilterProgressCallback callback,
                       void* userData, double progressStart, double progressEnd);

class CLocalContrastEnhancement : public CImageFilter {
public:
    CLocalContrastEnhancement();
    ~CLocalContrastEnhancement() override;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    void SetCaching(int flag) override;
    bool SupportsAlpha(const CFilterParams&) const override { return true; }

    int ComputeLevelMaps(const CDIBPtr& source, int brighteningRadius, int darkeningRadius, int levelSource,
                         int iterationMode, int normalizeLevels, FilterProgressCallback callback, void* userData,
                         double progressStart, double progressEnd, std::uint64_t sourceId = 0);
    int ComputeLevelMapsForSource(const CDIBPtr& source, int brighteningRadius, int darkeningRadius, int levelSource,
                                  int iterationMode, int normalizeLevels, FilterProgressCallback callback,
                                  void* userData, double progressStart, double progressEnd, std::uint64_t sourceId);
    void ClearLevelMaps();
    // The white and black map values at column x, row y from the top; 0
    // unless both maps exist and 0 < x < width, 0 < y < height.
    int GetLevelsAt(int x, int y, int* white, int* black) const;

    void SetCollectLevelHistograms(int flag) { m_collectLevelHistograms = flag; }
    void SetCollectOutputHistogram(int flag) { m_collectOutputHistogram = flag; }
    // 256 x 256 counts indexed map value x 256 + pixel measure; null before
    // the first build.
    const std::uint32_t* GetBlackLevelHistogram() const { return m_blackHistogram.get(); }
    const std::uint32_t* GetWhiteLevelHistogram() const { return m_whiteHistogram.get(); }
    const std::uint32_t* GetLuminanceHistogram() const { return m_luminanceHistogram.data(); }
    const std::uint32_t* GetOutputHistogram() const { return m_outputHistogram.data(); }
    const CDIBPtr& GetBlackLevelMap() const { return m_blackMap; }
    const CDIBPtr& GetWhiteLevelMap() const { return m_whiteMap; }

    int ComputeLevelHistograms(const CDIBPtr& source);

private:
    bool MapsFit(const CDIBPtr& source) const;
    int ApplyLevels(const CDIBPtr& result, const CDIBPtr& source, const RECT& region, const CLCEParams& params,
                    double progressStart, double progressEnd);

    CDIBPtr m_blackMap;
    CDIBPtr m_whiteMap;
    std::uint64_t m_sourceId = 0;
    int m_brighteningRadius = -9999;
    int m_darkeningRadius = -9999;
    int m_levelSource = 1;
    int m_levelIterationMode = -1;
    int m_caching = 1;
    std::unique_ptr<std::uint32_t[]> m_blackHistogram;
    std::unique_ptr<std::uint32_t[]> m_whiteHistogram;
    std::array<std::uint32_t, 256> m_luminanceHistogram{};
    std::array<std::uint32_t, 256> m_outputHistogram{};
    int m_collectLevelHistograms = 0;
    int m_collectOutputHistogram = 0;
};

// The perceptual gain table of a curve: 65,536 floats, entry [j x 256 + i]
// the level i brightened by gain curve[j] on a perceptual scale (divided by
// i for 16-bit data). The caller frees it with delete[].
float* BuildLocalGainTable(const double* curve, int sixteenBit);

// Mean, minimum, maximum and centre of the average brightness of the nine
// cells of a 3 x 3 grid (rows in memory order). Colour pixels count their
// luminance in 0..1, grey pixels their level. 8-bit grey, 24- and 32-bit
// images; 16-bit grey and 64-bit images for the second.
std::array<double, 4> ComputeZoneBrightness(const CDIBPtr& image);
std::array<double, 4> ComputeZoneBrightness16(const CDIBPtr& image);
