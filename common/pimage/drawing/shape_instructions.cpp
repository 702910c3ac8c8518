#include "common/pimage/drawing/shape_instructions.h"

#include "common/pimage/drawing/drawing_text.h"
#include "platform/system/eventlog.h"

#include <algorithm>
#include <exception>

using namespace drawing_text;

namespace {

void AppendCorners(std::string& t, const float (&c)[4]) {
    for (int i = 0; i < 4; ++i) {
        AppendFixed(t, c[i]);
        t += i < 3 ? "," : ", ";
    }
}

void AppendIntField(std::string& t, long long v, const char* after = ", ") {
    AppendInt(t, v);
    t += after;
}
void AppendUnsignedField(std::string& t, unsigned long long v) {
    AppendUnsigned(t, v);
    t += ", ";
}
void AppendFloatField(std::string& t, double v) {
    AppendFixed(t, v);
    t += ", ";
}

// Runs read(tokens) and turns a conversion fault into 0 with the debug line.
template <class F>
int Guarded(const std::string& text, F&& read) {
    try {
        return read(SplitCommaRuns(text));
    } catch (const std::exception& e) {
        sys::DebugOut("Bezier Instructions parse error: %s\n", e.what());
        return 0;
    }
}

// Colours and pen styles are written unsigned ("%u"); they are read as
// integers that may also run up to the unsigned limit, so every value the
// writer puts out reads back.
uint32_t ParseColour(const std::string& token) { return ParseUnsigned(token); }

}  // namespace

template <class F>
int CCornerShapeInstructions::ReadTokens(const std::string& text, size_t countV1, size_t countV2, F&& read) {
    return Guarded(text, [&](const std::vector<std::string>& t) -> int {
        if (t.size() != countV1 && t.size() != countV2) return 0;
        for (int i = 0; i < 4; ++i) m_corners[i] = ParseFloat(t[size_t(i)]);
        m_penWidth = ParseFloat(t[4]);
        return read(t);
    });
}

// ---- line ----

CLineInstructions::CLineInstructions() { SetTool(kToolLine, 8208); }

std::string CLineInstructions::ToText() const {
    std::string t;
    AppendCorners(t, m_corners);
    AppendFloatField(t, m_relPenWidth);
    AppendUnsignedField(t, m_color);
    AppendIntField(t, m_opacity);
    AppendIntField(t, m_blendMode);
    AppendUnsignedField(t, m_penStyle);
    AppendIntField(t, m_endStyle);
    AppendFloatField(t, m_penWidth);
    AppendInt(t, m_version);
    return t;
}

int CLineInstructions::FromText(std::string text) {
    return ReadTokens(text, 10, 12, [&](const std::vector<std::string>& t) -> int {
        m_color = ParseColour(t[5]);
        m_opacity = ParseInt(t[6]);
        m_blendMode = ParseInt(t[7]);
        m_penStyle = ParseColour(t[8]);
        m_endStyle = ParseInt(t[9]);
        if (m_blendMode > kLastShapeBlendMode) return 0;
        m_version = t.size() == 12 ? ParseInt(t[11]) : 1;
        if (m_version != 1) m_penWidth = ParseFloat(t[10]);
        return 1;
    });
}

// ---- rectangle and ellipse ----

CRectangleInstructions::CRectangleInstructions() { SetTool(kToolRectangle, 8207); }

CEllipseInstructions::CEllipseInstructions() { SetTool(kToolEllipse, 8210); }

std::string CFilledCornerShapeInstructions::FilledShapeText(const int32_t* cornerRounding) const {
    std::string t;
    AppendCorners(t, m_corners);
    AppendFloatField(t, m_relPenWidth);
    AppendUnsignedField(t, m_color);
    AppendUnsignedField(t, m_fillColor);
    AppendIntField(t, m_filled);
    AppendIntField(t, m_opacity);
    AppendIntField(t, m_blendMode);
    if (cornerRounding) AppendIntField(t, *cornerRounding, ",");
    AppendFloatField(t, m_penWidth);
    AppendInt(t, m_version);
    return t;
}

int CFilledCornerShapeInstructions::ReadFilledShapeText(const std::string& text, int32_t* cornerRounding) {
    const size_t extra = cornerRounding ? 1 : 0;
    return ReadTokens(text, 10 + extra, 12 + extra, [&](const std::vector<std::string>& t) -> int {
        m_color = ParseColour(t[5]);
        m_fillColor = ParseColour(t[6]);
        m_filled = ParseInt(t[7]);
        m_opacity = ParseInt(t[8]);
        m_blendMode = ParseInt(t[9]);
        if (m_blendMode > kLastShapeBlendMode) return 0;
        if (cornerRounding) *cornerRounding = ParseInt(t[10]);
        m_version = t.size() == 12 + extra ? ParseInt(t[11 + extra]) : 1;
        if (m_version != 1) m_penWidth = ParseFloat(t[10 + extra]);
        return 1;
    });
}

// ---- polygon ----

CPolygonInstructions::CPolygonInstructions() { SetTool(kToolPolygon, 8831); }

std::string CPolygonInstructions::ToText() const {
    // Exactly m_pointCount corners of each kind, so that the text always
    // reads back: a record read from a version-2 text has no pixel points,
    // and the reader skips them anyway (missing ones are written as 0).
    const size_t n = size_t(std::max(0, m_pointCount));
    std::string t;
    AppendIntField(t, m_pointCount);
    for (size_t i = 0; i < n; ++i) {
        const DrawingPointI p = i < m_pixelPoints.size() ? m_pixelPoints[i] : DrawingPointI{};
        AppendIntField(t, p.x, ",");
        AppendIntField(t, p.y);
    }
    AppendFloatField(t, m_penWidth);
    AppendUnsignedField(t, m_color);
    AppendUnsignedField(t, m_fillColor);
    AppendIntField(t, m_opacity);
    AppendIntField(t, m_blendMode);
    AppendIntField(t, m_filled);
    AppendIntField(t, m_version);
    for (size_t i = 0; i < n; ++i) {
        const DrawingPointF p = i < m_points.size() ? m_points[i] : DrawingPointF{};
        AppendFixed(t, p.x);
        t += ",";
        AppendFloatField(t, p.y);
    }
    t.resize(t.size() - 2);  // the closing ", "
    return t;
}

int CPolygonInstructions::FromText(std::string text) {
    return Guarded(text, [&](const std::vector<std::string>& t) -> int {
        if (t.empty()) return 0;
        const int32_t n = ParseInt(t[0]);
        m_pointCount = n;
        const long long count = static_cast<long long>(t.size());
        const bool v1 = n >= 0 && count == 2LL * n + 7, v2 = n >= 0 && count == 4LL * n + 8;
        // Room for the points only when the text holds them: a count the
        // text can't back is refused before anything is made for it.
        if (!v1 && !v2) {
            if (n >= 0 && n <= count) m_points.assign(size_t(n), DrawingPointF{});
            return 0;
        }
        m_points.assign(size_t(n), DrawingPointF{});
        const size_t k = 2 * size_t(n);
        if (v1) {
            m_pixelPoints.assign(size_t(n), DrawingPointI{});
            for (size_t i = 0; i < size_t(n); ++i) {
                m_pixelPoints[i].x = ParseInt(t[1 + 2 * i]);
                m_pixelPoints[i].y = ParseInt(t[2 + 2 * i]);
            }
        }
        m_penWidth = ParseFloat(t[k + 1]);
        m_color = ParseColour(t[k + 2]);
        m_fillColor = ParseColour(t[k + 3]);
        m_opacity = ParseInt(t[k + 4]);
        m_blendMode = ParseInt(t[k + 5]);
        if (m_blendMode > kLastShapeBlendMode) return 0;
        m_filled = ParseInt(t[k + 6]);
        if (v1) {
            m_version = 1;
            return 1;
        }
        m_version = ParseInt(t[k + 7]);
        for (size_t i = 0; i < size_t(n); ++i) {
            m_points[i].x = ParseFloat(t[k + 8 + 2 * i]);
            m_points[i].y = ParseFloat(t[k + 9 + 2 * i]);
        }
        return 1;
    });
}

// ---- curve ----

CBezierInstructions::CBezierInstructions() { SetTool(kToolCurve, 8830); }

std::string CBezierInstructions::ToText() const {
    std::string t;
    AppendIntField(t, m_placedCount);
    for (const DrawingPointI& p : m_pixelPoints) {
        AppendIntField(t, p.x, ",");
        AppendIntField(t, p.y);
    }
    AppendFloatField(t, m_penWidth);
    AppendUnsignedField(t, m_color);
    AppendIntField(t, m_opacity);
    AppendIntField(t, m_blendMode);
    AppendUnsignedField(t, m_penStyle);
    AppendIntField(t, m_version);
    for (const DrawingPointF& p : m_points) {
        AppendFixed(t, p.x);
        t += ",";
        AppendFloatField(t, p.y);
    }
    t.resize(t.size() - 2);  // the closing ", "
    return t;
}

int CBezierInstructions::FromText(std::string text) {
    return Guarded(text, [&](const std::vector<std::string>& t) -> int {
        if (t.size() != 14 && t.size() != 23) return 0;
        const bool v1 = t.size() == 14;
        m_placedCount = ParseInt(t[0]);
        if (v1)
            for (size_t i = 0; i < 4; ++i) {
                m_pixelPoints[i].x = ParseInt(t[1 + 2 * i]);
                m_pixelPoints[i].y = ParseInt(t[2 + 2 * i]);
            }
        m_penWidth = ParseFloat(t[9]);
        m_color = ParseColour(t[10]);
        m_opacity = ParseInt(t[11]);
        m_blendMode = ParseInt(t[12]);
        if (m_blendMode > kLastShapeBlendMode) return 0;
        m_penStyle = ParseColour(t[13]);
        if (v1) {
            m_version = 1;
            return 1;
        }
        m_version = ParseInt(t[14]);
        for (size_t i = 0; i < 4; ++i) {
            m_points[i].x = ParseFloat(t[15 + 2 * i]);
            m_points[i].y = ParseFloat(t[16 + 2 * i]);
        }
        return 1;
    });
}

std::array<DrawingPointI, 4> CBezierInstructions::ControlPointsAsInts() const {
    std::array<DrawingPointI, 4> out{};
    for (size_t i = 0; i < 4; ++i) {
        // Truncated toward zero; coordinates beyond the integer range are held
        // at its ends rather than left undefined.
        auto toInt = [](float v) -> int32_t {
            if (!(v == v)) return 0;
            if (v >= 2147483647.0f) return 2147483647;
            if (v <= -2147483648.0f) return -2147483647 - 1;
            return static_cast<int32_t>(v);
        };
        out[i] = {toInt(m_points[i].x), toInt(m_points[i].y)};
    }
    return out;
}
