// Shape records: line, rectangle, ellipse, polygon and cubic Bézier curve.
// Their texts are split at runs of commas (drawing_text.h) and carry the
// text-form version as a field: version 2 is written; version 1 texts (no
// version field, pixel points instead of fractions) are still read. Any
// number a reader cannot convert makes it write "Bezier Instructions parse
// error: <reason>" to the debug output and refuse the text.
#pragma once

#include "common/pimage/drawing/drawing_instruction.h"

#include <array>
#include <vector>

// What line, rectangle and ellipse share: the drag's two points and the nib.
class CCornerShapeInstructions : public DrawingInstruction {
public:
    float m_corners[4] = {0, 0, 0, 0};  // x1, y1, x2, y2: fractions of the image
    float m_penWidth = 0;               // nib width in pixels
    float m_relPenWidth = 0;            // nib width / (image width x height); written, never read back
    uint32_t m_color = 0;

protected:
    // Runs read(tokens) for a text whose token count is one of the two
    // given, catching conversion faults; 0 for another count or a fault.
    template <class F>
    int ReadTokens(const std::string& text, size_t countV1, size_t countV2, F&& read);
};

class CLineInstructions : public CCornerShapeInstructions {
public:
    CLineInstructions();
    std::string ToText() const override;
    int FromText(std::string text) override;
    std::shared_ptr<DrawingInstruction> Clone() const override { return std::make_shared<CLineInstructions>(*this); }

    int32_t m_opacity = 0;
    uint32_t m_penStyle = 0;  // a pen style used with geometric pens
    int32_t m_endStyle = 0;   // 0 plain ends
};

// What rectangle and ellipse add: the fill. Their texts are the same but for
// the rectangle's corner rounding.
class CFilledCornerShapeInstructions : public CCornerShapeInstructions {
public:
    uint32_t m_fillColor = 0;
    int32_t m_filled = 0;
    int32_t m_opacity = 0;

protected:
    // The text, with the corner rounding (when given) before the nib width.
    std::string FilledShapeText(const int32_t* cornerRounding) const;
    // Reads such a text; 0 for a refused one.
    int ReadFilledShapeText(const std::string& text, int32_t* cornerRounding);
};

class CRectangleInstructions : public CFilledCornerShapeInstructions {
public:
    CRectangleInstructions();
    std::string ToText() const override { return FilledShapeText(&m_cornerRounding); }
    int FromText(std::string text) override { return ReadFilledShapeText(text, &m_cornerRounding); }
    std::shared_ptr<DrawingInstruction> Clone() const override {
        return std::make_shared<CRectangleInstructions>(*this);
    }

    int32_t m_cornerRounding = 0;  // percent; 0 square corners
};

class CEllipseInstructions : public CFilledCornerShapeInstructions {
public:
    CEllipseInstructions();
    std::string ToText() const override { return FilledShapeText(nullptr); }
    int FromText(std::string text) override { return ReadFilledShapeText(text, nullptr); }
    std::shared_ptr<DrawingInstruction> Clone() const override { return std::make_shared<CEllipseInstructions>(*this); }
};

class CPolygonInstructions : public DrawingInstruction {
public:
    CPolygonInstructions();
    std::string ToText() const override;
    int FromText(std::string text) override;
    std::shared_ptr<DrawingInstruction> Clone() const override { return std::make_shared<CPolygonInstructions>(*this); }

    float m_penWidth = 1.0f;
    uint32_t m_color = 0;
    int32_t m_opacity = 100;
    int32_t m_pointCount = 0;
    std::vector<DrawingPointF> m_points;       // corners, fractions of the image
    std::vector<DrawingPointI> m_pixelPoints;  // corners in pixels of the image drawn on
    uint32_t m_fillColor = 0;
    int32_t m_filled = 0;  // non-zero fills (winding rule); 0 the outline only
};

class CBezierInstructions : public DrawingInstruction {
public:
    CBezierInstructions();
    std::string ToText() const override;
    int FromText(std::string text) override;
    std::shared_ptr<DrawingInstruction> Clone() const override { return std::make_shared<CBezierInstructions>(*this); }
    // The control points with each coordinate truncated toward zero.
    std::array<DrawingPointI, 4> ControlPointsAsInts() const;

    float m_penWidth = 1.0f;
    uint32_t m_color = 0;
    int32_t m_opacity = 100;
    int32_t m_placedCount = 0;  // control points the user had placed
    DrawingPointF m_points[4]{};
    DrawingPointI m_pixelPoints[4]{};
    uint32_t m_penStyle = 0;
};
