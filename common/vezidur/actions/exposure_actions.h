// Automatic exposure and levels actions: one-click automatic contrast,
// per-channel levels or colour with a strength, and a levels mapping given
// by hand or found on the image at each run.
#pragma once

#include <array>

#include "common/vezidur/actions/filter_action.h"

// The clip percentage at each end for a strength offset x = strength - 51.
double ExposureAutoClipPercent(int x);

class CExposureAutoAction : public CRunFilterAction {
public:
    static constexpr std::string_view kScriptName = "ExposureAuto";
    static constexpr int kActionId = 85;
    enum Kind { kAutoContrast = 0, kAutoLevels = 1, kAutoColor = 2 };

    CExposureAutoAction() : CRunFilterAction(1, 0, 1) {}
    CExposureAutoAction(int strength, int levels)
        : CRunFilterAction(1, 0, 1), m_strength(strength), m_levels(levels) {}

    std::string_view GetScriptName() const override { return kScriptName; }
    int GetActionId() const override { return kActionId; }
    int GetStrength() const { return m_strength; }
    int GetLevels() const { return m_levels; }

    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    CDIBPtr RunFilter(const CDIBPtr& source) override;

private:
    int m_strength = 0;
    int m_levels = 0;  // any value but 1 and 2 is automatic contrast
};

// Levels entries: 0 red, 1 blue, 2 green, 3 all channels. Points are 8-bit
// levels at every depth.
struct ExposureLevelsSettings {
    int AutoMode = 0;  // 0 as stored, 1 per channel, 2 from luminance, 3 dark and light colours
    int Channel = 0;   // 3: the all-channel entry alone
    std::array<int, 4> Black{};
    std::array<int, 4> White{};
    std::array<double, 4> Gamma{};
    double Tolerance = 0;  // clip percent at each end
    bool operator==(const ExposureLevelsSettings&) const = default;
};

class CExposureLevelsAction : public CRunFilterAction {
public:
    static constexpr std::string_view kScriptName = "ExposureLevels";
    static constexpr int kActionId = 90;
    enum Entry { kRed = 0, kBlue = 1, kGreen = 2, kAll = 3 };

    CExposureLevelsAction() : CRunFilterAction(1, 0, 1) {}
    explicit CExposureLevelsAction(const ExposureLevelsSettings& s) : CRunFilterAction(1, 0, 1), m_settings(s) {}

    std::string_view GetScriptName() const override { return kScriptName; }
    int GetActionId() const override { return kActionId; }
    const ExposureLevelsSettings& GetSettings() const { return m_settings; }

    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    // Works the automatic points out on `source` (they are not kept) and
    // maps it.
    CDIBPtr RunFilter(const CDIBPtr& source) override;
    // The settings a run on `image` uses: the automatic points filled in
    // (8-bit levels) when their search succeeds, else the stored ones.
    ExposureLevelsSettings ResolveSettings(const CDIBPtr& image) const;
    // The mapping of `settings` applied to `image` (points widened for 16
    // bits per channel).
    CDIBPtr ApplySettings(const CDIBPtr& image, const ExposureLevelsSettings& settings);

private:
    ExposureLevelsSettings m_settings;
};
