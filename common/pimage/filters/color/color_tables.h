// Tone-curve, skin-weight and colour-table helpers used by the colour
// processors: balance curves, skin-tone weighting over hue and the 16-bit
// multi-dimensional table with tetrahedral interpolation.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/pimage/bitmap/dib_pixels.h"  // EvalNaturalSpline
#include "common/pimage/gpu/lut_interpolation.h"


// Fills count entries (count 256) with the contrast curve of the given level
// (-100 .. 100) and offset. Answers 1.
int BuildBalanceCurve(int* table, int offset, int level, int count);

// Fills count entries with the weight curve through five values at x = 0,
// 64, 128, 192, 256: the natural cubic spline S through (x, 255 - value),
// entry i = trunc(256 - S(i) + 0.5) limited to 0 .. 255 (so a flat curve of
// value v gives v + 1, held to 255). Values are taken within 0 .. 255.
// Answers 1.
int BuildTonalWeightCurve(int* table, const int values[5], int count);

// Skin-tone weighting over hue: six tables of N floats (see Build).
class CSkinFilter {
public:
    // Table 1: bell at 0.054 N (height p2 / 100, sigma 0.2 p0); table 2: the
    // larger of bells at 0.001 N and 0.999 N (height p3 / 100, sigma 0.2 p1);
    // table 3 = 1 - max(table 1, table 2); tables 4 .. 6 the same with the
    // heights divided by 3. Building again with the same values keeps the
    // tables. Answers 0 when the tables cannot be allocated.
    int Build(int p0, int p1, int p2, int p3, int count);
    int Count() const { return m_count; }
    // index 1 .. 6; empty before Build.
    const std::vector<float>& Table(int index) const { return m_tables[index - 1]; }

private:
    std::array<int, 4> m_built{-1, -1, -1, -1};
    int m_count = 0;
    std::array<std::vector<float>, 6> m_tables;
};

// A table over 1 .. 8 inputs with grid points per input and 16-bit samples,
// the first input slowest, evaluated by the lookup-grid interpolation of the
// GPU layer (pgpu::ComputeLutInterpParamsEx): three inputs tetrahedrally,
// four or more linearly along the first input between two evaluations of
// one input fewer.
struct TableInterpolation {
    TableInterpolation() = default;
    TableInterpolation(const TableInterpolation&) = delete;
    TableInterpolation& operator=(const TableInterpolation&) = delete;
    ~TableInterpolation();

    int Inputs = 0;
    int Outputs = 0;
    std::array<int, 8> Points{};
    const uint16_t* Samples = nullptr;
    pgpu::LutInterpParams* Params = nullptr;  // owned
    // Maps 16-bit inputs (0 .. 65535) to 16-bit outputs.
    void (*Evaluate)(const TableInterpolation& table, const uint16_t* in, uint16_t* out) = nullptr;
};

// flags 0 = 16-bit samples (the only kind). Answers null (with a debug
// message) for more than 8 inputs or a shape without a routine, and for a
// grid of fewer than 2 points along an input.
std::unique_ptr<TableInterpolation> CreateTableInterpolation(const int* points, int inputs, int outputs,
                                                             const uint16_t* samples, int flags);
