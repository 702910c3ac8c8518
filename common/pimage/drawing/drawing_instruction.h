// Drawing-instruction records: each stroke, fill, shape or gradient a drawing
// tool lays on an image, described by the tool that made it, its geometry in
// fractions of the image, its colours and its brush settings, and written as
// one line of text that the drawing actions, the undo history and the develop
// settings keep and replay. Replaying a text: make the record of its keyword
// (CreateDrawingInstruction), read the text into it (FromText), and hand it
// to the tool of that keyword.
//
// Positions are 32-bit fractions of the image the stroke was drawn on
// (x / width, y / height); a user turns one back into pixels of an image
// rectangle as int(width x fraction + 0.5). Colours are COLORREF values
// (0x00BBGGRR). The text is outside input: a damaged line is refused (FromText
// answers 0), never trusted.
//
// This file: the base, the record factory and the gradient record. The stroke
// records are in stroke_instructions.h, the shape records in
// shape_instructions.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct DrawingPointF {
    float x = 0, y = 0;
    bool operator==(const DrawingPointF&) const = default;
};
struct DrawingPointI {
    int32_t x = 0, y = 0;
    bool operator==(const DrawingPointI&) const = default;
};

// The record keywords.
inline constexpr const char* kToolGradient = "Gradient";
inline constexpr const char* kToolRadialGradient = "Radial Gradient";
inline constexpr const char* kToolAirbrush = "Airbrush";
inline constexpr const char* kToolRepair = "Repair";
inline constexpr const char* kToolFill = "Fill";
inline constexpr const char* kToolLine = "Line";
inline constexpr const char* kToolRectangle = "Rectangle";
inline constexpr const char* kToolEllipse = "Ellipse";
inline constexpr const char* kToolPolygon = "Polygon";
inline constexpr const char* kToolCurve = "Curve";

// Blend modes a stroke record accepts (layer blend modes 0..24); the shape
// records let values up to 28 through.
inline constexpr int32_t kLastStrokeBlendMode = 24;
inline constexpr int32_t kLastShapeBlendMode = 28;

class DrawingInstruction {
public:
    DrawingInstruction() = default;
    DrawingInstruction(const DrawingInstruction&) = default;
    DrawingInstruction& operator=(const DrawingInstruction&) = default;
    virtual ~DrawingInstruction() = default;

    // The record as one line of text; the base writes nothing.
    virtual std::string ToText() const { return {}; }
    // Reads the text into the record: 1 when read, 0 when the text is refused
    // (the fields read before the fault may have changed). The base reads
    // nothing and answers 0.
    virtual int FromText(std::string text) {
        (void)text;
        return 0;
    }
    virtual std::string GetToolName() const { return m_toolName; }
    virtual std::string GetDisplayName() const { return m_displayName; }
    // A new record of the same class with copies of every field.
    virtual std::shared_ptr<DrawingInstruction> Clone() const { return std::make_shared<DrawingInstruction>(*this); }

    std::string m_toolName = "unknown tool name";
    std::string m_displayName = "unknown tool name";
    int32_t m_blendMode = 0;
    // Version of the text form: 2 for records made in memory; the shape
    // records write it and read 1 from texts without it.
    int32_t m_version = 2;

protected:
    // Sets the keyword and loads the display name (drawing_strings.h).
    void SetTool(const char* keyword, unsigned int displayNameId);
};

// An empty record of the class a keyword names, or null for any other
// keyword.
std::shared_ptr<DrawingInstruction> CreateDrawingInstruction(const std::string& keyword);

// A linear (kind 0) or radial (kind 1) gradient between handle points.
class CGradientInstructions : public DrawingInstruction {
public:
    // radial: the keyword "Radial Gradient" instead of "Gradient"; the kind
    // is what the tool sets (and what the text carries).
    explicit CGradientInstructions(int radial = 0);

    std::string ToText() const override;
    int FromText(std::string text) override;
    std::shared_ptr<DrawingInstruction> Clone() const override {
        return std::make_shared<CGradientInstructions>(*this);
    }

    int32_t m_gradientKind = 0;
    // x0, y0 .. x3, y3: points 0 and 1 span a linear gradient, 2 and 3 a
    // radial one (fractions of the image).
    float m_handles[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int32_t m_opacity = 100;
    DrawingPointI m_handlePixels[5]{};  // in memory only
    int32_t m_reversed = 0;
    int32_t m_toolState = 0;  // in memory only; 0 after FromText
    int32_t m_gradientParam = 0;
    uint32_t m_foreColor = 0;
    uint32_t m_backColor = 0;
};
