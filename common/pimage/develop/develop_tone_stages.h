// CDevelopToneStages: the develop processor's tone and colour stages over the
// camera colour state, the tone and colour pass, the colour pipeline of
// pictures, the defringe mask, the local contrast level maps and the
// demosaic filter. It reads the develop settings and the render settings
// into the records those stages take and owns what they keep between
// renders (colour state, level maps, tone-curve table, colour processor).
//
// InstallDevelopToneStages makes every processor created afterwards use it;
// the develop library calls it when it starts (RegisterDevelopLibrary).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "common/pimage/develop/color_pipeline.h"
#include "common/pimage/develop/develop_processor.h"
#include "common/pimage/develop/tone_color_pass.h"
#include "common/pimage/filters/color/advanced_color_processor.h"
#include "common/pimage/raw/demosaic.h"
#include "common/pimage/raw/local_contrast.h"

// A selective temperature slider (-100..100) in kelvin.
int TempSliderToKelvin(int slider);

// What the camera colour state reads of the develop settings.
DevelopColorSettings MakeDevelopColorSettings(const CDevelopParams& s);
// What the render settings say about the picture's colour.
DevelopRawColorInfo MakeRawColorInfo(const CDevelopRenderSettings& r);
// The per-kind lists of the three tuning groups: for each kind a group uses,
// every masked, active adjustment of the group with the kind's value, and
// the local white-balance multipliers.
SelectiveLists BuildSelectiveLists(const CDevelopParams& s, sys::POINT maskOffset);
// The colour processor's parameters for a pass (mode, saturation and
// vibrance, bands, curves or the black-and-white values).
CAdvancedColorProcessorParams MakeColorProcessorParams(const CDevelopParams& s, int saturation);

class CDevelopToneStages : public IDevelopToneStages {
public:
    CDevelopToneStages();
    ~CDevelopToneStages() override;

    CDIBPtr RunToneAndColorPass(CDevelopProcessor& p, const CDIBPtr& image, const sys::RECT& region,
                                const CDevelopParams& settings, const ToneColorPassOptions& options) override;
    CDIBPtr RunColorPipeline(CDevelopProcessor& p, const CDIBPtr& image, const sys::RECT& region,
                             const CDevelopParams& settings, const ToneColorPassOptions& options) override;
    CDIBPtr BuildDefringeMask(CDevelopProcessor& p, const CDIBPtr& image, const CDevelopParams& settings,
                              double scale) override;
    bool LocalContrastReady(sys::SIZE imageSize, const sys::SIZE* size) override;
    bool PrepareLocalContrast(CDevelopProcessor& p, const CDIBPtr& image, const CDevelopParams& settings) override;
    CDIBPtr LocalContrastMap(int which) const override;
    double InputWhiteLevel() const override;
    CDIBPtr Demosaic(CDevelopProcessor& p, const CDIBPtr& mosaic, const CDevelopParams& settings,
                     int quality) override;
    bool ComputeLightCurveHistograms(CDevelopProcessor& p, const CDIBPtr& image, const CDevelopParams& settings,
                                     std::int32_t* brighten, std::int32_t* darken) override;
    void ClearLocalContrastLayers() override;
    void ReleaseLocalContrastSource() override;
    void ClearTables() override;
    void ReleaseMaskImages() override;

    // What the last pass measured.
    const ToneColorPassHistograms& GetHistograms() const { return m_histograms; }
    const CDevelopColorState& GetColorState() const { return m_color; }

private:
    // The settings record of a pass: light curves and level maps, tone-curve
    // table, colour processor, cross process, split tone, overlay.
    ToneColorPassSettings MakePassSettings(CDevelopProcessor& p, const CDIBPtr& image, const CDevelopParams& s,
                                           const ToneColorPassOptions& o, const SelectiveLists& lists,
                                           bool sixteenBit, int tableSize);
    const std::uint16_t* ToneCurveTable(const CDevelopParams& s, int tableSize, bool grey);

    CDevelopColorState m_color;
    CLocalContrastEnhancement m_localContrast;
    sys::SIZE m_localContrastSize{0, 0};
    CDemosaik m_demosaic;
    ColorPipelineCache m_pipelineCache;
    std::unique_ptr<std::uint16_t[]> m_toneCurveTable;
    std::unique_ptr<CDevelopToneCurveParams> m_toneCurveKey;
    int m_toneCurveKeySize = 0;
    bool m_toneCurveKeyGrey = false;
    std::unique_ptr<CAdvancedColorProcessor> m_processor;
    CAdvancedColorProcessorParams m_processorParams;
    CDIBPtr m_defringeCache;
    ToneColorPassHistograms m_histograms;
    double m_inputWhiteLevel = 65535.0;
};

// Makes CDevelopToneStages the stages of every processor created from now on.
void InstallDevelopToneStages();
// What the develop library sets up when it starts: its tone and colour
// stages and the source of the user's default raw settings. Called by the
// develop entry points (once) and by the program at start-up.
void RegisterDevelopLibrary();
