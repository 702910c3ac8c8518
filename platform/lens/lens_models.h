// Lens models: the geometric correction of one lens at one focal length, made
// from the calibration terms a lens profile carries (a radial distortion
// polynomial and, optionally, lateral chromatic aberration per colour).
//
// GetLensFunWrapper() is the process-wide library; it makes shared model
// objects. A model is readied for one image size and then maps pixel
// positions either way between the corrected and the lens's own picture.
#pragma once

#include <array>
#include <memory>
#include <string>

namespace lens {

// Distortion models: 0 none, 1 a cubic (k1 r^3), 2 a fifth-order polynomial
// (k1, k2), 3 the three-term panorama-tools model (a, b, c). Lateral colour
// models: 0 none, 1 linear (red and blue scale), 2 cubic (three terms per
// colour, red first).
struct LensDescription {
    std::string cameraMaker, cameraModel, lensMaker, lensModel;
    double focalLength = 0.0;     // mm
    double aperture = 0.0;        // f-number
    double focalDistance = 1000.0;  // m
    double scale = 0.0;           // output zoom (1 none); 0 picks the zoom that leaves no empty corners
    int distortionModel = 0;
    std::array<double, 3> distortionTerms{};
    int correctColour = 0;  // lateral colour terms in use
    int colourModel = 0;
    std::array<double, 6> colourTerms{};

    bool operator==(const LensDescription&) const = default;
};

class LensModel {
public:
    explicit LensModel(LensDescription description);
    ~LensModel();
    LensModel(const LensModel&) = delete;
    LensModel& operator=(const LensModel&) = delete;

    const LensDescription& Description() const { return m_description; }
    // Made from this description and readied for this size.
    bool Matches(const LensDescription& description, int width, int height) const;
    // Readies the model for a width x height picture; 0 when the description
    // corrects nothing (or cannot be used), and the model then maps nothing.
    int Initialise(int width, int height);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Whether it maps each colour on its own (lateral colour in use).
    bool PerChannel() const;
    // For count x rows pixels from (x0, y0) in one picture, their positions in
    // the other: to the lens's picture from the corrected one, or with
    // `fromLens` the reverse. Per pixel x, y, or red x, y, green x, y, blue x,
    // y when per channel. False before a successful Initialise.
    bool MapRow(float x0, float y0, int count, int rows, float* out, bool fromLens) const;

private:
    struct Impl;
    LensDescription m_description;
    std::unique_ptr<Impl> m_impl;
    int m_width = 0, m_height = 0;
};

class LensLibrary {
public:
    // A new model for the description (not yet readied for a size).
    std::shared_ptr<LensModel> MakeLensModel(const LensDescription& description) const;
};

// The process-wide library, made on first use; safe from any thread.
LensLibrary& GetLensFunWrapper();

}  // namespace lens
