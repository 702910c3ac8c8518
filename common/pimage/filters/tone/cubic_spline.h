// A natural cubic spline (second derivative 0 at both ends) through integer
// control points, sampled into lookup tables: the curve of the magic wand's
// weights and the S-curves of the photo looks.
#pragma once

#include <vector>

class CCubicSpline {
public:
    // Forgets the points.
    void SplineInit();
    // Control points as x, y pairs (count pairs).
    void SplineSetPoints(const int* xy, int count);
    // Ready to sample: at least one point and x strictly increasing.
    bool ComputeCubicSpline();
    // The curve at x (the ends' values outside the points' x range).
    double Evaluate(double x) const;
    // count entries sampled at x_i = xStart + (xEnd - xStart) / count x i,
    // kept within the first and last control x; entry =
    // trunc(count - (y(x_i) - yBase) / yScale x count + 0.5). False (the
    // table untouched) when the spline is not ready or yScale is 0.
    bool SplineToTable(int* table, double yScale, double xStart, double xEnd, double yBase, int count) const;

private:
    std::vector<double> m_x, m_y;
    bool m_ready = false;
};
