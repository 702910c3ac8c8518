// Stroke records: an airbrush stroke (a polyline with the brush settings, or
// the single step that inverts the image), a repair stroke of the clone and
// heal modes with the two anchors of the clone offset, and a flood fill from
// a seed point. Their texts are cut at commas (drawing_text.h).
#pragma once

#include "common/pimage/drawing/drawing_instruction.h"
#include "common/pimage/drawing/drawing_text.h"

#include <vector>

class CAirbrushInstructions : public DrawingInstruction {
public:
    CAirbrushInstructions();

    // "Invert" for an invert step; else the points and settings.
    std::string ToText() const override;
    int FromText(std::string text) override;
    std::shared_ptr<DrawingInstruction> Clone() const override {
        return std::make_shared<CAirbrushInstructions>(*this);
    }

    std::vector<DrawingPointF> m_points;  // fractions of the image, in drawing order
    float m_nibSize = 1.0f;               // nib width / (image width + image height)
    float m_feather = 0.0f;               // feathering radius / nib width
    uint32_t m_color = 0;
    int32_t m_opacity = 0;
    int32_t m_brushMode = 18;   // the airbrush tool's mode; 18 when it left it unset
    int32_t m_modeParam1 = 3;
    int32_t m_spare = 0;        // in memory only; 2 in a repair record
    int32_t m_modeParam2 = 0;
    int32_t m_strength = 100;   // percent
    int32_t m_smartType = 4;    // 4: none
    int32_t m_smartSensitivity = 30;
    int32_t m_invert = 0;       // 1: the step that inverts the image; nothing else counts

protected:
    // Reads the point count and the points, appending them (throws when
    // the text runs short).
    void ReadPoints(drawing_text::CommaTokens& tokens);
};

class CRepairToolInstructions : public CAirbrushInstructions {
public:
    CRepairToolInstructions();

    std::string ToText() const override;
    int FromText(std::string text) override;
    std::shared_ptr<DrawingInstruction> Clone() const override {
        return std::make_shared<CRepairToolInstructions>(*this);
    }

    DrawingPointF m_anchorA{};  // the clone offset's anchors, fractions of the image
    DrawingPointF m_anchorB{};
};

class CFillInstructions : public DrawingInstruction {
public:
    CFillInstructions();

    std::string ToText() const override;
    int FromText(std::string text) override;
    std::shared_ptr<DrawingInstruction> Clone() const override { return std::make_shared<CFillInstructions>(*this); }

    DrawingPointF m_seed{};  // where the fill started, fractions of the image
    uint32_t m_color = 0;
    int32_t m_fillType = 0;
    int32_t m_opacity = 0;
    int32_t m_threshold = 0;
};

// The record the airbrush tool makes for one of its modes: modes 8 to 11, 16
// and 17 make a repair record with the anchors (fractions of the image),
// every other mode an airbrush record; the mode decides the stored brush
// mode, the display name and which mode parameters are kept (modes 1 to 4
// keep the first, 3 and 4 the second). The tool fills in the rest.
std::shared_ptr<CAirbrushInstructions> MakeAirbrushRecord(int toolMode, int modeParam1, int modeParam2,
                                                          DrawingPointF anchorA = {}, DrawingPointF anchorB = {});
