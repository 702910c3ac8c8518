#include "common/pimage/drawing/stroke_instructions.h"

#include "common/pimage/drawing/drawing_strings.h"

using namespace drawing_text;

namespace {

void AppendPoint(std::string& t, DrawingPointF p, int decimals) {
    AppendFixed(t, p.x, decimals);
    t += ",";
    AppendFixed(t, p.y, decimals);
    t += ", ";
}

}  // namespace

// ---- airbrush ----

CAirbrushInstructions::CAirbrushInstructions() { SetTool(kToolAirbrush, 8211); }

std::string CAirbrushInstructions::ToText() const {
    if (m_invert) return "Invert";
    std::string t;
    AppendInt(t, static_cast<long long>(m_points.size()));
    t += ", ";
    for (const DrawingPointF& p : m_points) AppendPoint(t, p, 12);
    AppendFixed(t, m_nibSize, 12);
    t += ", ";
    AppendFixed(t, m_feather, 12);
    t += ", ";
    AppendUnsigned(t, m_color);
    t += ", ";
    for (int32_t v : {m_opacity, m_blendMode, m_brushMode, m_modeParam1}) {
        AppendInt(t, v);
        t += ", ";
    }
    AppendInt(t, m_modeParam2);
    t += ",";
    AppendInt(t, m_strength);
    t += ",";
    AppendInt(t, m_smartType);
    t += ",";
    AppendInt(t, m_smartSensitivity);
    return t;
}

void CAirbrushInstructions::ReadPoints(CommaTokens& tokens) {
    const int32_t count = ReadInt(tokens.Next());
    // Each point takes two tokens, so a count the text can't hold fails at
    // its end (asking past it throws) after a loop no longer than the text.
    for (int32_t i = 0; i < count; ++i) {
        DrawingPointF p;
        p.x = float(ReadFloat(tokens.Next()));
        p.y = float(ReadFloat(tokens.Next()));
        m_points.push_back(p);
    }
}

int CAirbrushInstructions::FromText(std::string text) {
    if (text == "Invert") {
        m_invert = 1;
        m_brushMode = 0;
        return 1;
    }
    try {
        CommaTokens tokens(text);
        ReadPoints(tokens);
        m_nibSize = float(ReadFloat(tokens.Next()));
        m_feather = float(ReadFloat(tokens.Next()));
        m_color = uint32_t(ReadInt(tokens.Next()));
        m_opacity = ReadInt(tokens.Next());
        m_blendMode = ReadInt(tokens.Next());
        if (m_blendMode > kLastStrokeBlendMode) return 0;
        m_brushMode = ReadInt(tokens.Next());
        m_modeParam1 = ReadInt(tokens.Next());
        m_modeParam2 = ReadInt(tokens.Next());
        // Texts from before the last three fields existed read their defaults.
        const std::string_view strength = tokens.Next();
        m_strength = strength.empty() ? 100 : ReadInt(strength);
        m_smartType = 4;
        if (!tokens.AtEnd())
            if (const std::string_view v = tokens.Next(); !v.empty()) m_smartType = ReadInt(v);
        m_smartSensitivity = 30;
        if (!tokens.AtEnd())
            if (const std::string_view v = tokens.Next(); !v.empty()) m_smartSensitivity = ReadInt(v);
        return 1;
    } catch (const TokenError&) {
        return 0;
    }
}

// ---- repair ----

CRepairToolInstructions::CRepairToolInstructions() {
    SetTool(kToolRepair, 8828);
    m_nibSize = 1.0f;
    m_feather = 0;
    m_brushMode = 9;
    m_strength = 100;
    m_modeParam1 = 4;
    m_spare = 2;
    m_modeParam2 = 0;
    m_color = 0;
    m_opacity = 0;
    m_blendMode = 0;
    m_invert = 0;
    m_points.clear();
}

std::string CRepairToolInstructions::ToText() const {
    std::string t;
    AppendInt(t, static_cast<long long>(m_points.size()));
    t += ", ";
    for (const DrawingPointF& p : m_points) AppendPoint(t, p, 6);
    AppendFixed(t, m_nibSize);
    t += ", ";
    AppendFixed(t, m_feather);
    t += ", ";
    AppendInt(t, m_brushMode);
    t += ", ";
    AppendPoint(t, m_anchorA, 6);
    AppendPoint(t, m_anchorB, 6);
    AppendInt(t, m_strength);
    return t;
}

int CRepairToolInstructions::FromText(std::string text) {
    try {
        CommaTokens tokens(text);
        ReadPoints(tokens);
        m_nibSize = float(ReadFloat(tokens.Next()));
        m_feather = float(ReadFloat(tokens.Next()));
        m_brushMode = ReadInt(tokens.Next());
        m_anchorA.x = float(ReadFloat(tokens.Next()));
        m_anchorA.y = float(ReadFloat(tokens.Next()));
        m_anchorB.x = float(ReadFloat(tokens.Next()));
        m_anchorB.y = float(ReadFloat(tokens.Next()));
        const std::string_view strength = tokens.Next();
        m_strength = strength.empty() ? 100 : ReadInt(strength);
        return 1;
    } catch (const TokenError&) {
        return 0;
    }
}

// ---- fill ----

CFillInstructions::CFillInstructions() { SetTool(kToolFill, 8214); }

std::string CFillInstructions::ToText() const {
    std::string t;
    AppendPoint(t, m_seed, 6);
    AppendUnsigned(t, m_color);
    t += ", ";
    for (int32_t v : {m_opacity, m_fillType, m_threshold}) {
        AppendInt(t, v);
        t += ", ";
    }
    AppendInt(t, m_blendMode);
    return t;
}

int CFillInstructions::FromText(std::string text) {
    try {
        CommaTokens tokens(text);
        m_seed.x = float(ReadFloat(tokens.Next()));
        m_seed.y = float(ReadFloat(tokens.Next()));
        m_color = uint32_t(ReadInt(tokens.Next()));
        m_opacity = ReadInt(tokens.Next());
        m_fillType = ReadInt(tokens.Next());
        m_threshold = ReadInt(tokens.Next());
        m_blendMode = ReadInt(tokens.Next());
        return m_blendMode > kLastStrokeBlendMode ? 0 : 1;
    } catch (const TokenError&) {
        return 0;
    }
}

// ---- the airbrush tool's modes ----

std::shared_ptr<CAirbrushInstructions> MakeAirbrushRecord(int toolMode, int modeParam1, int modeParam2,
                                                          DrawingPointF anchorA, DrawingPointF anchorB) {
    struct Mode {
        int mode;
        unsigned nameId;  // 0: the record's own
        int stored;       // -1: the mode itself; -2: the record's own
        int params;       // mode parameters kept
    };
    static constexpr Mode kModes[] = {
        {0, 26190, 0, 0},   {1, 26079, -1, 1},  {2, 26080, -1, 1},  {3, 26199, -1, 2},  {4, 26200, -1, 2},
        {5, 26912, -1, 0},  {6, 26640, -1, 0},  {7, 26190, 7, 0},   {8, 26898, -1, 0},  {9, 26899, -1, 0},
        {10, 26898, -1, 0}, {11, 26899, -1, 0}, {12, 27828, 0, 0},  {13, 0, -2, 0},     {14, 27099, 0, 0},
        {15, 26190, 15, 0}, {16, 26899, -1, 0}, {17, 26899, -1, 0},
    };
    const bool repair = (toolMode >= 8 && toolMode <= 11) || toolMode == 16 || toolMode == 17;
    std::shared_ptr<CAirbrushInstructions> record;
    if (repair) {
        auto r = std::make_shared<CRepairToolInstructions>();
        r->m_anchorA = anchorA;
        r->m_anchorB = anchorB;
        record = r;
    } else {
        record = std::make_shared<CAirbrushInstructions>();
    }
    for (const Mode& m : kModes) {
        if (m.mode != toolMode) continue;
        if (m.nameId) record->m_displayName = LoadDrawingString(m.nameId);
        if (m.stored == -1) record->m_brushMode = toolMode;
        else if (m.stored >= 0) record->m_brushMode = m.stored;
        if (m.params >= 1) record->m_modeParam1 = modeParam1;
        if (m.params >= 2) record->m_modeParam2 = modeParam2;
    }
    return record;
}
