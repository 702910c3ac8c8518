// The camera colour model of the DNG format: a camera profile (colour
// matrices from XYZ to the camera's channels for one or two calibration
// illuminants, optional forward matrices from white-balanced camera values to
// the profile connection space) and the colour set-up made from it
// for one white: the camera's neutral for that white, the white of a camera
// neutral, and the matrix from camera values to the connection space.
//
// A profile for two illuminants is interpolated between them by the inverse
// of the white's correlated colour temperature.
#pragma once

#include <string>

#include "platform/dng/dng_matrix.h"

namespace dng {

// Light sources of the calibration illuminant tags.
enum : uint32 {
    lsUnknown = 0,
    lsDaylight = 1,
    lsFluorescent = 2,
    lsTungsten = 3,
    lsFlash = 4,
    lsFineWeather = 9,
    lsCloudyWeather = 10,
    lsShade = 11,
    lsDaylightFluorescent = 12,
    lsDayWhiteFluorescent = 13,
    lsCoolWhiteFluorescent = 14,
    lsWhiteFluorescent = 15,
    lsWarmWhiteFluorescent = 16,
    lsStandardLightA = 17,
    lsStandardLightB = 18,
    lsStandardLightC = 19,
    lsD55 = 20,
    lsD65 = 21,
    lsD75 = 22,
    lsD50 = 23,
    lsISOStudioTungsten = 24,
};

// The correlated colour temperature of a light source (0 when unknown).
real64 IlluminantToTemperature(uint32 light);

class dng_camera_profile {
public:
    const std::string& Name() const { return fName; }
    void SetName(std::string name) { fName = std::move(name); }

    uint32 CalibrationIlluminant1() const { return fCalibrationIlluminant1; }
    uint32 CalibrationIlluminant2() const { return fCalibrationIlluminant2; }
    void SetCalibrationIlluminant1(uint32 light) { fCalibrationIlluminant1 = light; }
    void SetCalibrationIlluminant2(uint32 light) { fCalibrationIlluminant2 = light; }

    // channels x 3: XYZ to camera.
    const dng_matrix& ColorMatrix1() const { return fColorMatrix1; }
    const dng_matrix& ColorMatrix2() const { return fColorMatrix2; }
    void SetColorMatrix1(const dng_matrix& m) { fColorMatrix1 = m; }
    void SetColorMatrix2(const dng_matrix& m) { fColorMatrix2 = m; }
    // 3 x channels: white-balanced camera values to the connection space.
    const dng_matrix& ForwardMatrix1() const { return fForwardMatrix1; }
    const dng_matrix& ForwardMatrix2() const { return fForwardMatrix2; }
    void SetForwardMatrix1(const dng_matrix& m) { fForwardMatrix1 = m; }
    void SetForwardMatrix2(const dng_matrix& m) { fForwardMatrix2 = m; }

    // A second matrix with content for a known second illuminant.
    bool HasColorMatrix2() const { return fColorMatrix2.NotEmptyRows() && fCalibrationIlluminant2 != lsUnknown; }

    // The profile serves images of `channels` colour channels: a first colour
    // matrix of channels x 3 with finite entries, a second one (when present)
    // of the same size, forward matrices (when present) of 3 x channels.
    bool IsValid(uint32 channels) const;

    const std::string& Fingerprint() const { return fFingerprint; }
    void SetFingerprint(std::string fingerprint) { fFingerprint = std::move(fingerprint); }
    void ClearFingerprint() { fFingerprint.clear(); }

private:
    std::string fName;
    uint32 fCalibrationIlluminant1 = lsStandardLightA;
    uint32 fCalibrationIlluminant2 = lsD65;
    dng_matrix fColorMatrix1;
    dng_matrix fColorMatrix2;
    dng_matrix fForwardMatrix1;
    dng_matrix fForwardMatrix2;
    std::string fFingerprint;
};

class dng_color_spec {
public:
    // The profile must be valid for the channel count (an invalid one gives a
    // spec whose matrices are empty).
    dng_color_spec(uint32 channels, const dng_camera_profile& profile);

    uint32 Channels() const { return fChannels; }
    bool IsValid() const { return fValid; }

    // The white whose camera neutral is `neutral` (channels entries),
    // found by iteration from the connection space's white.
    dng_xy_coord NeutralToXY(const dng_vector& neutral) const;

    // Chooses the white; the camera white and the camera-to-PCS matrix follow.
    void SetWhiteXY(const dng_xy_coord& white);
    const dng_xy_coord& WhiteXY() const { return fWhiteXY; }
    // The camera's values for a neutral under the white, largest entry 1.
    const dng_vector& CameraWhite() const { return fCameraWhite; }
    // 3 x channels: white-balanced camera values (the camera white mapped to
    // the connection space's white) to the connection space.
    const dng_matrix& CameraToPCS() const { return fCameraToPCS; }

private:
    // XYZ to camera (and the forward matrix, when the profile has one) for
    // a white.
    dng_matrix FindXYZtoCamera(const dng_xy_coord& white, dng_matrix* forward) const;

    uint32 fChannels = 0;
    bool fValid = false;
    real64 fTemperature1 = 0, fTemperature2 = 0;
    dng_matrix fColorMatrix1, fColorMatrix2;
    dng_matrix fForwardMatrix1, fForwardMatrix2;
    dng_xy_coord fWhiteXY;
    dng_vector fCameraWhite;
    dng_matrix fCameraToPCS;
};

}  // namespace dng
