// Smooth value noise (CPerlinNoise2D) and the grey cloud picture made from it
// (CClouds): octaves of hashed lattice noise, smoothed and blended with a
// cosine curve, then a cover threshold and an exponential density curve.
#pragma once

#include <cstdint>
#include <vector>

#include "common/pimage/filters/framework/image_filter.h"

class CPerlinNoise2D {
public:
    // Frequencies (i + 1)^2 F while they stay at or below 15 (the octave
    // count is lowered to the first that does not), amplitudes P^(i + 1), and
    // the lattice table with `margin` cells on each side. False when the
    // table cannot be had.
    bool Init();
    float Evaluate(float x, float y) const;
    // The lattice hash of a point, in (-1, 1].
    static float Noise(int x, int y);
    float SmoothedNoise(int x, int y) const;
    float InterpolatedNoise(float x, float y) const;

    int width = 0, height = 0;
    int octaves = 0;
    float frequency = 0, persistence = 0;
    int margin = 0, columns = 0, rows = 0;
    std::vector<float> amplitudes, frequencies;

private:
    // Every octave's table holds the same lattice values: one smoothed table
    // serves them all.
    std::vector<float> m_smoothed;
};

class CCloudParams : public CFilterParamsT<CCloudParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int octaves = 4;
    double persistence = 80.0;
    double frequency = 33.0;
    int cover = 20;
    double sharpness = 99.0;  // base of the density curve
    int value1 = 0, value2 = 0, value3 = 0;
    std::uint32_t value4 = 0xFFFFFF;
};

class CClouds : public CImageFilter {
public:
    // Only the source's size is read; 24-bit sources.
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
};
