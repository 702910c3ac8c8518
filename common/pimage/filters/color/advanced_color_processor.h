// CAdvancedColorProcessor: hue-band colour adjustments in the CIECAM02
// appearance model (colour and black-and-white modes, baked into a 28^3
// colour table or applied per pixel) and on plain HSL (table mode).
#pragma once

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "common/pimage/filters/color/ciecam02.h"
#include "common/pimage/filters/color/color_tables.h"
#include "common/pimage/filters/framework/filter_params.h"

class CSelectiveAdjustmentGroup;

class CAdvancedColorProcessorParams : public CFilterParamsT<CAdvancedColorProcessorParams> {
public:
    CAdvancedColorProcessorParams();
    bool Equals(const CFilterParams& other) const override;
    // Any of Red, Blue, Green set (0 or more) or Brightness not 0.
    bool ChannelMixActive() const { return Red >= 0 || Blue >= 0 || Green >= 0 || Brightness != 0; }

    int Mode = 1;  // 0 table (HSL curves), 1 colour, 2 black and white
    float Saturation = 0;
    float Vibrance = 0;
    std::vector<int> CurveValuesHue;
    std::vector<int> CurveValuesSaturation;
    std::vector<int> CurveValuesBrightness;
    std::vector<float> BandValuesHue;
    std::vector<float> BandValuesSaturation;
    std::vector<float> BandValuesBrightness;
    std::vector<float> BandValuesContrast;
    std::vector<float> BandValuesBalance;
    float TintAmount = 0;
    float TintHue = 0;
    int Red = -1;
    int Blue = -1;
    int Green = -1;
    int Brightness = 0;
    int ReservedTail = 0;
};

// Eight band values over the hue circle to a 256-entry table over hue index.
std::array<float, 256> BuildHueBandTable(const std::vector<float>& bands);
float ApplyLightnessPower(float J, float p);

class CAdvancedColorProcessor {
public:
    // (mask weight, adjustment index) pairs of one selective-adjustment group.
    using WeightList = std::vector<std::pair<float, int>>;
    using HueTable = std::array<float, 256>;

    static constexpr int kGridPoints = 28;
    static constexpr float kWhiteJ = 7.82333f;

    CAdvancedColorProcessor();
    ~CAdvancedColorProcessor();
    CAdvancedColorProcessor(const CAdvancedColorProcessor&) = delete;
    CAdvancedColorProcessor& operator=(const CAdvancedColorProcessor&) = delete;

    // Answers 1, or 0 when the skin-tone weights cannot be built (table mode)
    // or the colour table cannot be allocated. colorSpace and fourInputs are
    // accepted for the callers' sake and change nothing. Throws
    // std::out_of_range when a band vector is empty.
    int Prepare(const CAdvancedColorProcessorParams& params, bool sixteenBit, int colorSpace, bool fourInputs);

    // The three-input colour table; null before a colour-mode preparation.
    const TableInterpolation* GetColorTable() const { return m_table.get(); }
    const std::vector<uint16_t>& ColorTableSamples() const { return m_samples; }
    const CAdvancedColorProcessorParams* PreparedParams() const { return m_params.get(); }

    void BuildSelectiveTables(const std::vector<CSelectiveAdjustmentGroup>& groups);

    void ProcessPixel(int& r, int& g, int& b) const;
    void LookupColorTable(int& r, int& g, int& b) const;
    void ProcessPixelHsl(int& r, int& g, int& b, int saturationPercent, int vibrancePercent, const WeightList& list1,
                         const WeightList& list2, const WeightList& list3) const;
    void ProcessPixelAppearance(const CAdvancedColorProcessorParams& params, int& r, int& g, int& b,
                                int saturationPercent, int vibrancePercent, const WeightList& list1,
                                const WeightList& list2, const WeightList& list3) const;

    // Read access for the users of the hue tables and curves.
    const HueTable& SaturationTable() const { return m_saturationTable; }
    const HueTable& HueShiftTable() const { return m_hueTable; }
    const HueTable& BrightnessTable() const { return m_brightnessTable; }
    const HueTable& ContrastTable() const { return m_contrastTable; }
    const HueTable& BalanceTable() const { return m_balanceTable; }
    const std::array<int, 256>& BalanceCurve(int level) const { return m_curves[level + 100]; }
    // Selective lists: group 0 .. 2, kind 0 saturation, 1 hue, 2 brightness, 3 contrast.
    const std::vector<HueTable>& SelectiveList(int group, int kind) const { return m_selective[group][kind]; }
    int Mode() const { return m_mode; }

private:
    struct NodeInput;
    void ComputeTableRow(const CIECAM02Model& model, int i, float bwOffset);
    void RebuildHsl(int& r, int& g, int& b, float H, float l, float S) const;

    int m_mode = 1;
    int m_saturationPercent = 0;
    float m_vibrance = 0;
    std::array<int, 256> m_curveHue{}, m_curveSaturation{}, m_curveBrightness{};
    bool m_curvesNonZero = false;
    std::unique_ptr<CSkinFilter> m_skin;
    int m_skinEntries = 0;
    bool m_sixteenBit = false;
    int m_maxValue = 255;
    float m_maxValueF = 255.0f;
    float m_scale = 255.5f;
    std::vector<uint16_t> m_samples;
    std::unique_ptr<TableInterpolation> m_table;
    std::unique_ptr<CAdvancedColorProcessorParams> m_params;
    CIECAM02Model* m_model = nullptr;
    HueTable m_saturationTable{}, m_hueTable{}, m_brightnessTable{}, m_contrastTable{}, m_balanceTable{};
    std::array<std::array<std::vector<HueTable>, 4>, 3> m_selective;
    std::vector<std::array<int, 256>> m_curves;
};
