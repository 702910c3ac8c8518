// CDevelopColorState: the camera colour and tone tables of the tone and
// colour pass of raw images. From the white balance, exposure, highlight
// recovery, colour profile and curve settings of a render and the raw
// image's colour data it builds the per-channel gain tables (or, when
// selective adjustments change exposure, 700 exposure steps of them), the
// camera-to-working and working-to-output matrices, the gamma tables of the
// working and output spaces, and the camera-curve, fill-light, contrast and
// light-curve tables. Tables are made on first need and kept until a value
// they were built from changes.
//
// The processor hands the settings over as a DevelopColorSettings record
// (the fields the colour state reads of the develop settings) and the image
// as a DevelopRawColorInfo record (what the render settings and the raw
// rendering parameters say about it).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "common/pimage/filters/develop/develop_tone_curve_params.h"
#include "platform/dng/dng_color_space.h"
#include "platform/dng/dng_camera_color.h"
#include "platform/dng/dng_matrix.h"

struct CameraColorProfile;

// The develop settings the colour state reads.
struct DevelopColorSettings {
    // Exposure group.
    int exposureActive = 0;
    double exposure = 0.0;  // EV
    double highlightRecovery = 0.0;
    int contrast = 0;
    double fillLight = 0.0;
    // White-balance group.
    int whiteBalanceActive = 0;
    int asShot = 1;
    int temperature = 4990;
    int tint = 0;
    int strength = 100;  // percent
    // Colour-profile group.
    int colorProfileActive = 0;
    std::string profileName;
    // Brightness and contrast curves group: RGB, red, green, blue.
    int curvesActive = 0;
    int curvesVersion = 9;
    int useLegacyCameraCurve = 0;
    std::array<DevelopToneCurve, 4> curves{};
    // What the selective adjustments (brushes, gradients, radial gradients)
    // change among their active adjustments.
    int localExposure = 0;
    int localFillLight = 0;
    int localContrast = 0;
    // The lighting group is in effect (its light curves are needed).
    int needsLightCurve = 0;

    bool operator==(const DevelopColorSettings&) const = default;
    // The curves group as a whole (active flag, version, four curves).
    bool SameCurvesGroup(const DevelopColorSettings& other) const {
        return curvesActive == other.curvesActive && curvesVersion == other.curvesVersion && curves == other.curves;
    }
};

// What the render settings and the raw rendering parameters say about the
// image.
struct DevelopRawColorInfo {
    int isRaw = 0;
    int scale = 1;
    int blackLevel = 0;
    int channelCount = 3;
    int whiteLevel = 4095;
    std::array<double, 4> asShotMultipliers{1.0, 1.0, 1.0, 1.0};
    dng::dng_camera_profile profile;
    int rawWhiteLevel = 0;        // 0 when the raw file gives none
    double baselineExposure = 0;  // EV
    DevelopCameraCurve cameraCurve;
};

// The DNG form of a raw file's camera profile.
dng::dng_camera_profile MakeCameraProfile(const CameraColorProfile& profile);

class CDevelopColorState {
public:
    static constexpr int kExposureSteps = 700;
    static constexpr int kIteratedLogSize = 200000;

    CDevelopColorState();
    ~CDevelopColorState();
    CDevelopColorState(const CDevelopColorState&) = delete;
    CDevelopColorState& operator=(const CDevelopColorState&) = delete;

    // Builds everything a tone-and-colour pass needs. `brightening` and
    // `darkening` (256 gains each) may be null. False, with no table
    // changed, when the input white level is not above 0 (a white level at
    // or below the black level).
    bool Prepare(const DevelopColorSettings& settings, const DevelopRawColorInfo& raw, const double* brightening,
                 const double* darkening, int outMax, int tableSize);

    // White balance, matrices, channel or exposure tables and the highlight
    // table. False as Prepare.
    bool BuildCameraColor(const DevelopColorSettings& settings, const DevelopRawColorInfo& raw, int outMax);
    void BuildCameraCurveTable(const DevelopColorSettings& settings, const DevelopRawColorInfo& raw, int outMax,
                               int tableSize);
    void BuildFillLightTables(const DevelopColorSettings& settings, int outMax, int tableSize);
    void BuildLightCurveTables(const DevelopColorSettings& settings, const double* brightening,
                               const double* darkening);
    void BuildContrastTables(const DevelopColorSettings& settings, int outMax, int tableSize);

    // The highlight-recovery tone of x (0..65535 scale) for an amount.
    double HighlightRecoveryCurve(double x, double amount) const;
    void BuildIteratedLogTable();

    static const dng::dng_color_space& GetWorkingColorSpace(const DevelopColorSettings& settings);
    static double BaselineExposureGain(const DevelopRawColorInfo& raw, const DevelopColorSettings& settings);
    static double InputWhiteLevel(const DevelopRawColorInfo& raw, const DevelopColorSettings& settings);
    void GetCameraMatrix(dng::dng_matrix* out) const { *out = cameraToWorking; }

    // One raw sample (four channels) to blue, green, red display bytes.
    // 0, with `out` untouched, for a colour image whose state was never
    // built.
    int RawPixelToDisplayColor(const std::uint16_t* sample, std::uint8_t* out, int useAsShot,
                               const DevelopRawColorInfo& raw) const;

    // Tables and matrices, read by the tone and colour pass. A null table is
    // one not built.
    int valid = 0;
    std::array<std::unique_ptr<std::uint16_t[]>, 4> channelTables;
    std::array<std::unique_ptr<std::uint16_t[]>, 4> exposureTables;
    std::array<double, 7> exposureTablesKey{};
    std::unique_ptr<std::int32_t[]> workingEncodeTable;
    std::unique_ptr<std::int32_t[]> workingDecodeTable;
    std::unique_ptr<std::int32_t[]> outputEncodeTable;
    std::unique_ptr<std::int32_t[]> brightenGain;
    std::unique_ptr<std::int32_t[]> darkenGain;
    std::unique_ptr<std::int32_t[]> darkenOffset;
    std::unique_ptr<std::int32_t[]> contrastTable;
    std::unique_ptr<std::int32_t[]> contrastTable2D;
    std::unique_ptr<std::uint16_t[]> fillLightTable;
    std::unique_ptr<std::uint16_t[]> fillLightTable2D;
    std::unique_ptr<double[]> iteratedLogTable;
    std::unique_ptr<std::int32_t[]> highlightTable;
    int brighteningUsed = 0;
    int darkeningUsed = 0;
    std::array<double, 4> multipliers{1.0, 1.0, 1.0, 1.0};
    dng::dng_matrix cameraToWorking;
    dng::dng_matrix workingToOutput;
    dng::dng_matrix cameraToWorkingAsShot;
    std::unique_ptr<std::uint16_t[]> cameraCurveTable;
    DevelopCameraCurve cameraCurveCopy;
    DevelopColorSettings lastParams;
    int workingDecodeKind = 1;
    int outputEncodeKind = 0;
};

// Temperature and tint as red, green and blue multipliers (1.0 each when
// both are 0): for each channel 1 / ((Xc / Yc x Xk / Yk - 1) x strength + 1)
// with the colours of the temperature and of the tint and their luminances.
void ColorBalanceMultipliers(int temperature, int tint, double strength, double* red, double* green, double* blue);
