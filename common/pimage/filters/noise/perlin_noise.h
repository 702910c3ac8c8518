// Smooth value noise and the clouds filter made of it. CPerlinNoise2D sums
// octaves of hashed lattice noise (the same hash in every octave), each
// smoothed over its eight neighbours and interpolated with a cosine curve;
// CClouds turns it into a grey cloud picture with a cover threshold and an
// exponential density curve.
#pragma once

#include <memory>
#include <vector>

#include "common/pimage/filters/framework/image_filter.h"

class CPerlinNoise {
public:
    CPerlinNoise() = default;
    virtual ~CPerlinNoise() = default;
    CPerlinNoise(const CPerlinNoise&) = delete;
    CPerlinNoise& operator=(const CPerlinNoise&) = delete;

    // Builds the octave tables; 1 on success.
    virtual int Init() = 0;
    virtual float Evaluate(float x, float y) = 0;
    virtual float SmoothedNoise(int x, int y, int octave) = 0;
    virtual float Noise(int x, int y, int octave) = 0;
    virtual float InterpolatedNoise(float x, float y, int octave) = 0;

    std::vector<float> amplitudes;  // per octave
    std::vector<float> frequencies;
    std::vector<std::vector<float>> tables;
    int octaves = 0;  // lowered by Init when the frequencies grow past 15
    float frequency = 0;
    float persistence = 0;
};

class CPerlinNoise2D : public CPerlinNoise {
public:
    int Init() override;
    float Evaluate(float x, float y) override;
    float SmoothedNoise(int x, int y, int octave) override;
    float Noise(int x, int y, int octave) override;
    float InterpolatedNoise(float x, float y, int octave) override;

    int margin = 0;  // lattice cells on each side of the image
    int columns = 0;
    int rows = 0;
    int tableSize = 0;
    int width = 0;
    int height = 0;
};

class CCloudParams : public CFilterParamsT<CCloudParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int octaves = 4;
    double persistence = 80.0;
    double frequency = 33.0;
    int cover = 20;
    double sharpness = 99.0;
    // Carried and compared; the clouds do not read them.
    int value1 = 0, value2 = 0, value3 = 0;
    int value4 = 0xFFFFFF;
};

class CClouds : public CImageFilter {
public:
    // A grey cloud picture of the source's size (its pixels are not read):
    // empty for a source that is not 24-bit, a failed allocation or set-up,
    // or a cancel (the progress call-back gets (user data, row, rows) after
    // each row of the first worker).
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
};
