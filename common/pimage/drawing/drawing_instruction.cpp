#include "common/pimage/drawing/drawing_instruction.h"

#include "common/pimage/drawing/drawing_strings.h"
#include "common/pimage/drawing/drawing_text.h"
#include "common/pimage/drawing/shape_instructions.h"
#include "common/pimage/drawing/stroke_instructions.h"

using namespace drawing_text;

void DrawingInstruction::SetTool(const char* keyword, unsigned int displayNameId) {
    m_toolName = keyword;
    m_displayName = LoadDrawingString(displayNameId);
}

std::shared_ptr<DrawingInstruction> CreateDrawingInstruction(const std::string& keyword) {
    if (keyword == kToolGradient) return std::make_shared<CGradientInstructions>(0);
    if (keyword == kToolRadialGradient) return std::make_shared<CGradientInstructions>(1);
    if (keyword == kToolAirbrush) return std::make_shared<CAirbrushInstructions>();
    if (keyword == kToolRepair) return std::make_shared<CRepairToolInstructions>();
    if (keyword == kToolFill) return std::make_shared<CFillInstructions>();
    if (keyword == kToolLine) return std::make_shared<CLineInstructions>();
    if (keyword == kToolRectangle) return std::make_shared<CRectangleInstructions>();
    if (keyword == kToolEllipse) return std::make_shared<CEllipseInstructions>();
    if (keyword == kToolPolygon) return std::make_shared<CPolygonInstructions>();
    if (keyword == kToolCurve) return std::make_shared<CBezierInstructions>();
    return nullptr;
}

// ---- gradient ----

CGradientInstructions::CGradientInstructions(int radial) {
    if (radial) SetTool(kToolRadialGradient, 8829);
    else SetTool(kToolGradient, 8209);
}

std::string CGradientInstructions::ToText() const {
    std::string t;
    AppendInt(t, m_gradientKind);
    t += ", ";
    for (float h : m_handles) {
        AppendFixed(t, h);
        t += ", ";
    }
    for (int32_t v : {m_reversed, m_gradientParam, m_opacity, m_blendMode}) {
        AppendInt(t, v);
        t += ", ";
    }
    AppendUnsigned(t, m_foreColor);
    t += ", ";
    AppendUnsigned(t, m_backColor);
    t += ",";
    return t;
}

int CGradientInstructions::FromText(std::string text) {
    try {
        CommaTokens tokens(text);
        m_gradientKind = ReadInt(tokens.Next());
        for (float& h : m_handles) h = float(ReadFloat(tokens.Next()));
        m_reversed = ReadInt(tokens.Next());
        m_gradientParam = ReadInt(tokens.Next());
        m_opacity = ReadInt(tokens.Next());
        m_blendMode = ReadInt(tokens.Next());
        if (m_blendMode > kLastStrokeBlendMode) return 0;
        m_foreColor = uint32_t(ReadInt(tokens.Next()));
        m_backColor = uint32_t(ReadInt(tokens.Next()));
        m_toolState = 0;
        return 1;
    } catch (const TokenError&) {
        return 0;
    }
}
