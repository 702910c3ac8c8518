#include "common/pimage/filters/tone/cubic_spline.h"

#include <algorithm>

#include "common/pimage/filters/color/color_tables.h"
#include "common/pimage/filters/framework/filter_rows.h"

void CCubicSpline::SplineInit() {
    m_x.clear();
    m_y.clear();
    m_ready = false;
}

void CCubicSpline::SplineSetPoints(const int* xy, int count) {
    SplineInit();
    for (int i = 0; xy && i < count; ++i) {
        m_x.push_back(xy[2 * i]);
        m_y.push_back(xy[2 * i + 1]);
    }
}

bool CCubicSpline::ComputeCubicSpline() {
    m_ready = !m_x.empty();
    for (std::size_t i = 1; m_ready && i < m_x.size(); ++i) m_ready = m_x[i] > m_x[i - 1];
    return m_ready;
}

double CCubicSpline::Evaluate(double x) const {
    if (!m_ready) return 0.0;
    return EvalNaturalSpline(m_x, m_y, std::clamp(x, m_x.front(), m_x.back()));
}

bool CCubicSpline::SplineToTable(int* table, double yScale, double xStart, double xEnd, double yBase,
                                 int count) const {
    if (!m_ready || !table || count < 1 || yScale == 0.0) return false;
    const double n = count;
    for (int i = 0; i < count; ++i) {
        const double x = xStart + (xEnd - xStart) / n * i;
        table[i] = SaturateToInt(n - (Evaluate(x) - yBase) / yScale * n + 0.5);
    }
    return true;
}
