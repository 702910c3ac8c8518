// The lens database: camera makers, camera models and lenses of the
// packaged liblensfun calibration database, and the calibration of one
// camera and lens at a focal length (distortion and lateral colour terms
// and the zoom that leaves no empty corners).
#pragma once

#include <array>
#include <map>
#include <string>

namespace lens {

// Distortion and lateral colour models numbered as LensDescription numbers
// them.
struct LensCalibration {
    int distortionModel = 0;
    std::array<double, 3> distortionTerms{};
    int colourModel = 0;
    std::array<double, 6> colourTerms{};
    float scale = 1.0f;
};

class LensDatabase {
public:
    virtual ~LensDatabase() = default;
    // Names in sorted order, each mapped to the database's own spelling.
    virtual void GetCameraMakers(std::map<std::string, std::string>& out) const = 0;
    virtual void GetCameraModels(std::map<std::string, std::string>& out, const std::string& maker) const = 0;
    // The lenses that fit the camera's mount.
    virtual void GetLenses(std::map<std::string, std::string>& out, const std::string& maker,
                           const std::string& model) const = 0;
    // False when the camera or the lens is not known.
    virtual bool FindCalibration(LensCalibration& out, const std::string& maker, const std::string& model,
                                 const std::string& lensModel, float focalLength, int imageHeight,
                                 int imageWidth) const = 0;
};

// The process-wide database, loaded on the first call; null when it does not
// load. Callers never free it.
LensDatabase* RetrieveLensDatabase();
// Frees the database; a later RetrieveLensDatabase loads it again.
void ReleaseLensDatabase();

}  // namespace lens
