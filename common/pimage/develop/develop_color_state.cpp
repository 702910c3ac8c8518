#include "common/pimage/develop/develop_color_state.h"

#include <algorithm>
#include <cmath>

#include "common/pimage/bitmap/raw_render_params.h"
#include "common/pimage/color/color_temperature.h"
#include "common/pimage/develop/tone_curve_table.h"
#include "platform/dng/dng_temperature.h"
#include "platform/par/par.h"

namespace {

constexpr int kTableEntries = 65536;
// pi rounded to single precision, as the contrast curves use it.
constexpr double kPiF = 3.1415927410125732;

template <class T>
void EnsureTable(std::unique_ptr<T[]>& table, size_t count) {
    if (!table) table.reset(new T[count]());
}

// trunc(v) held to 0..outMax (NaN gives 0).
int TruncClamp(double v, int outMax) {
    if (!(v >= 0.0)) return 0;
    const double t = std::trunc(v);
    return t > outMax ? outMax : static_cast<int>(t);
}

dng::dng_matrix ToMatrix(const std::array<double, 9>& m) {
    return dng::dng_matrix_3by3(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
}

// The output space and its encoding by the colour-profile name.
struct OutputSpace {
    const dng::dng_color_space* space;
    int encodeKind;
};

OutputSpace OutputSpaceOf(const DevelopColorSettings& s) {
    if (s.colorProfileActive) {
        if (s.profileName == "DuvPhoto.icm") return {&dng::dng_space_DuvPhoto(), 2};
        if (s.profileName == "ColorMatchRGB.icc") return {&dng::dng_space_ColorMatch(), 2};
        if (s.profileName == "AdobeRGB1998.icc") return {&dng::dng_space_AdobeRGB(), 4};
    }
    return {&dng::dng_space_sRGB(), 0};
}

}  // namespace

dng::dng_camera_profile MakeCameraProfile(const CameraColorProfile& profile) {
    dng::dng_camera_profile p;
    p.SetName(std::string(profile.name.begin(), profile.name.end()));
    p.SetCalibrationIlluminant1(profile.calibrationIlluminant1);
    p.SetCalibrationIlluminant2(profile.calibrationIlluminant2);
    auto set = [](const std::array<double, 9>& m, auto setter) {
        if (std::any_of(m.begin(), m.end(), [](double v) { return v != 0.0; })) setter(ToMatrix(m));
    };
    set(profile.colorMatrix1, [&](const dng::dng_matrix& m) { p.SetColorMatrix1(m); });
    set(profile.colorMatrix2, [&](const dng::dng_matrix& m) { p.SetColorMatrix2(m); });
    set(profile.forwardMatrix1, [&](const dng::dng_matrix& m) { p.SetForwardMatrix1(m); });
    set(profile.forwardMatrix2, [&](const dng::dng_matrix& m) { p.SetForwardMatrix2(m); });
    return p;
}

CDevelopColorState::CDevelopColorState() = default;
CDevelopColorState::~CDevelopColorState() = default;

const dng::dng_color_space& CDevelopColorState::GetWorkingColorSpace(const DevelopColorSettings& settings) {
    return settings.useLegacyCameraCurve ? dng::dng_space_sRGB() : dng::dng_space_DuvPhoto();
}

double CDevelopColorState::BaselineExposureGain(const DevelopRawColorInfo& raw, const DevelopColorSettings& settings) {
    return settings.useLegacyCameraCurve ? 1.0 : std::pow(2.0, raw.baselineExposure);
}

double CDevelopColorState::InputWhiteLevel(const DevelopRawColorInfo& raw, const DevelopColorSettings& settings) {
    if (settings.useLegacyCameraCurve && raw.rawWhiteLevel != 0)
        return static_cast<double>(raw.rawWhiteLevel - raw.blackLevel) * raw.scale;
    return raw.whiteLevel;
}

void CDevelopColorState::BuildIteratedLogTable() {
    if (iteratedLogTable) return;
    iteratedLogTable.reset(new double[kIteratedLogSize]);
    double* table = iteratedLogTable.get();
    par::For(kIteratedLogSize, 0, [&](par::BlockContext& block) {
        for (long long i = block.begin(); i < block.end(); ++i) {
            double t = static_cast<double>(i) / 65535.0;
            for (int k = 0; k < 10; ++k) t = std::log(1.0 + t);
            table[i] = t;
        }
    });
}

double CDevelopColorState::HighlightRecoveryCurve(double x, double amount) const {
    const double c = x / 65535.0;
    double d;
    const double index = std::trunc(x);
    if (iteratedLogTable && index >= 0.0 && index < kIteratedLogSize) {
        d = iteratedLogTable[static_cast<size_t>(index)];
    } else {
        d = c;
        for (int k = 0; k < 10; ++k) d = std::log(1.0 + d);
    }
    const double h = amount / 2.0;
    double e = 1.4 * std::min(h, 0.5);
    if (h > 0.5) {
        e += 0.4 * (h - 0.5);
        d /= 4.0 * (h - 0.5) + 1.0;
    }
    return ((1.0 - e) * c + e * d) * 65535.0;
}

bool CDevelopColorState::BuildCameraColor(const DevelopColorSettings& settings, const DevelopRawColorInfo& raw,
                                          int outMax) {
    // A. Input scale.
    const double whiteIn = InputWhiteLevel(raw, settings);
    const int maxIn = std::isfinite(whiteIn) ? static_cast<int>(std::clamp(std::trunc(whiteIn), -1.0, 1e9)) : 0;
    if (maxIn <= 0) return false;
    multipliers = {1.0, 1.0, 1.0, 1.0};
    const double inScale = static_cast<double>(outMax) / maxIn;

    // B. White balance and camera matrices.
    const int channels = raw.channelCount;
    if (channels > 1 && channels <= 4 && raw.profile.IsValid(static_cast<dng::uint32>(channels))) {
        dng::dng_camera_profile profile = raw.profile;
        if (settings.useLegacyCameraCurve && profile.ColorMatrix2().NotEmptyRows()) {
            profile.SetColorMatrix1(profile.ColorMatrix2());
            profile.SetCalibrationIlluminant1(profile.CalibrationIlluminant2());
            profile.ClearFingerprint();
        }
        dng::dng_color_spec spec(static_cast<dng::uint32>(channels), profile);
        dng::dng_vector n0(static_cast<dng::uint32>(channels));
        for (int c = 0; c < channels; ++c) n0[c] = 1.0 / raw.asShotMultipliers[c];
        dng::dng_vector n = n0;
        const dng::dng_xy_coord asShotWhite = spec.NeutralToXY(n0);
        const dng::dng_color_space& working = GetWorkingColorSpace(settings);
        if (settings.whiteBalanceActive && !settings.asShot) {
            dng::dng_temperature tt;
            tt.SetTemperature(settings.temperature);
            tt.SetTint(settings.tint);
            const dng::dng_xy_coord target = tt.Get_xy_coord();
            const double s = settings.strength * 0.01;
            const dng::dng_xy_coord white{asShotWhite.x + (target.x - asShotWhite.x) * s,
                                          asShotWhite.y + (target.y - asShotWhite.y) * s};
            spec.SetWhiteXY(white);
            n = spec.CameraWhite();
            // No multiplier above 3 when the camera white is very uneven.
            const double smallest = n.MinEntry();
            const double g = smallest >= 0.33 ? 1.0 : 3.0 * smallest;
            for (int c = 0; c < channels; ++c) {
                multipliers[c] = g / n[c];
                n[c] = 1.0 / multipliers[c];
            }
        } else {
            for (int c = 0; c < channels; ++c) multipliers[c] = raw.asShotMultipliers[c];
            spec.SetWhiteXY(asShotWhite);
        }
        if (channels == 3) multipliers[3] = multipliers[1];
        cameraToWorking = working.MatrixFromPCS() * spec.CameraToPCS() * dng::AsDiagonal(n);
        if (cameraToWorkingAsShot.IsEmpty()) {
            spec.SetWhiteXY(asShotWhite);
            cameraToWorkingAsShot = working.MatrixFromPCS() * spec.CameraToPCS() * dng::AsDiagonal(n0);
        }
    }

    // C. Highlight recovery.
    const double amount = settings.exposureActive ? settings.highlightRecovery : 0.0;
    const double w = HighlightRecoveryCurve(outMax, amount);
    const double r = w / outMax;
    const double rInv = 1.0 / r;
    if (amount > 0 && !highlightTable) {
        highlightTable.reset(new std::int32_t[kTableEntries]());
        BuildIteratedLogTable();
    }

    // D. Exposure gain and the form of the tables.
    const double m = BaselineExposureGain(raw, settings);
    if (settings.localExposure) {
        // E2. Exposure tables: 700 steps of 16/700 EV from 2^-8, without the
        // global exposure (the pass picks the row).
        const std::array<double, 7> key{multipliers[0], multipliers[1], multipliers[2], multipliers[3],
                                        m,              inScale,        amount};
        if (exposureTables[0] && key != exposureTablesKey)
            for (auto& t : exposureTables) t.reset();
        if (!exposureTables[0]) {
            for (auto& t : exposureTables) t.reset(new std::uint16_t[kExposureSteps * 256]);
            for (int j = 0; j < kExposureSteps; ++j) {
                const double e = std::pow(2.0, j * 16.0 / kExposureSteps - 8.0) * m;
                for (int k = 0; k < 256; ++k) {
                    const double v = std::min(256 * k, maxIn) * inScale;
                    double t[4];
                    for (int c = 0; c < 4; ++c) t[c] = v * e * multipliers[c];
                    if (amount > 0) {
                        const int count = 256 * j + k;
                        const int index = static_cast<int>(static_cast<long long>(count) * 65535 / 179199);
                        highlightTable[index] =
                            static_cast<std::int32_t>(std::trunc(HighlightRecoveryCurve(index * rInv, amount) + 0.5));
                        for (double& tc : t) tc *= r;
                    }
                    for (int c = 0; c < 4; ++c)
                        exposureTables[c][256 * j + k] = static_cast<std::uint16_t>(TruncClamp(t[c] + 0.5, outMax));
                }
            }
            exposureTablesKey = key;
        }
    } else {
        // E1. One gain table per channel.
        for (auto& t : channelTables) EnsureTable(t, kTableEntries);
        const double k = settings.exposureActive ? m * std::pow(2.0, settings.exposure) : m;
        double gain[4];
        for (int c = 0; c < 4; ++c) gain[c] = k * multipliers[c];
        par::For(kTableEntries, 0, [&](par::BlockContext& block) {
            for (long long i = block.begin(); i < block.end(); ++i) {
                const double v = std::min(static_cast<int>(i), maxIn) * inScale;
                double t[4];
                for (int c = 0; c < 4; ++c) t[c] = v * gain[c];
                if (amount > 0) {
                    highlightTable[i] =
                        static_cast<std::int32_t>(std::trunc(HighlightRecoveryCurve(i * rInv, amount) + 0.5));
                    for (double& tc : t) tc *= r;
                }
                for (int c = 0; c < 4; ++c)
                    channelTables[c][i] = static_cast<std::uint16_t>(TruncClamp(t[c] + 0.5, outMax));
            }
        });
    }
    valid = 1;
    return true;
}

void CDevelopColorState::BuildCameraCurveTable(const DevelopColorSettings& settings, const DevelopRawColorInfo& raw,
                                               int outMax, int tableSize) {
    EnsureTable(cameraCurveTable, 3 * static_cast<size_t>(kToneCurvePlane));
    auto nodes = [](const DevelopToneCurve& c) {
        return ToneCurveNodes{c.UsedNodes(), c.NodesX.data(), c.NodesY.data(), c.Gamma};
    };
    const bool groupCurves = settings.curvesActive &&
                             std::all_of(settings.curves.begin(), settings.curves.end(),
                                         [](const DevelopToneCurve& c) { return c.NodeCount >= 1; });
    if (groupCurves) {
        if (!settings.SameCurvesGroup(lastParams)) {
            BuildToneCurveTable(cameraCurveTable.get(), nodes(settings.curves[0]), nodes(settings.curves[1]),
                                nodes(settings.curves[2]), nodes(settings.curves[3]), tableSize, 0);
            // The table no longer holds the camera curve.
            cameraCurveCopy = DevelopCameraCurve();
        }
    } else if (raw.cameraCurve.Flag) {
        if (raw.cameraCurve != cameraCurveCopy || settings.curvesActive != lastParams.curvesActive) {
            const auto& c = raw.cameraCurve.Curves;
            BuildToneCurveTable(cameraCurveTable.get(), nodes(c[0]), nodes(c[1]), nodes(c[2]), nodes(c[3]),
                                tableSize, 0);
            cameraCurveCopy = raw.cameraCurve;
        }
    } else {
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i <= outMax && i < kToneCurvePlane; ++i)
                cameraCurveTable[k * kToneCurvePlane + i] = static_cast<std::uint16_t>(i);
        cameraCurveCopy = DevelopCameraCurve();
    }
}

void CDevelopColorState::BuildFillLightTables(const DevelopColorSettings& settings, int outMax, int tableSize) {
    const bool global = settings.exposureActive && settings.fillLight != 0.0;
    const bool local = !fillLightTable2D && settings.localFillLight;
    auto entry = [outMax](double level, double k) {
        return static_cast<std::uint16_t>(
            TruncClamp(std::log(level / outMax * (k - 1.0) + 1.0) / std::log(k) * outMax + 0.5, outMax));
    };
    if (local) {
        fillLightTable2D.reset(new std::uint16_t[257 * 256]());
        std::uint16_t* table = fillLightTable2D.get();
        par::For(256, 0, [&](par::BlockContext& block) {
            for (long long row = block.begin(); row < block.end(); ++row) {
                const double level = 256.0 * row;
                table[row * 256] = 0;  // amount 0 has no curve; the pass never reads it
                for (int c = 1; c < 256; ++c) {
                    const double f = c / 256.0;
                    table[row * 256 + c] = entry(level, 1.0 + 20.0 * f * f);
                }
            }
        });
        std::copy(table + 255 * 256, table + 256 * 256, table + 256 * 256);
    } else if (global) {
        EnsureTable(fillLightTable, kTableEntries);
        const double f = settings.fillLight;
        const double k = 1.0 + 20.0 * f * f;
        for (int i = 0; i < tableSize && i < kTableEntries; ++i) fillLightTable[i] = entry(i, k);
    }
}

void CDevelopColorState::BuildLightCurveTables(const DevelopColorSettings& settings, const double* brightening,
                                               const double* darkening) {
    brighteningUsed = 0;
    darkeningUsed = 0;
    if (!settings.needsLightCurve || !brightening || !darkening) return;
    EnsureTable(brightenGain, 256);
    EnsureTable(darkenGain, 256);
    EnsureTable(darkenOffset, 256);
    for (int i = 0; i < 256; ++i) {
        const double b = brightening[i], d = darkening[i];
        brightenGain[i] = static_cast<std::int32_t>(std::trunc(b * 4096.0));
        darkenGain[i] = static_cast<std::int32_t>(std::trunc(d * 4096.0));
        darkenOffset[i] = static_cast<std::int32_t>(std::trunc(0.5 - (d - 1.0) * 65535.0));
        if (b != 1.0) brighteningUsed = 1;
        if (d != 1.0) darkeningUsed = 1;
    }
}

void CDevelopColorState::BuildContrastTables(const DevelopColorSettings& settings, int outMax, int tableSize) {
    const double half = outMax / 2;
    if (settings.localContrast) {
        if (contrastTable2D) return;
        contrastTable2D.reset(new std::int32_t[256 * 256]);
        std::int32_t* table = contrastTable2D.get();
        par::For(256, 0, [&](par::BlockContext& block) {
            for (long long row = block.begin(); row < block.end(); ++row) {
                const double level = 256.0 * row;
                const double s = std::sin((level - half) * kPiF / outMax);
                for (int c = 0; c < 256; ++c) {
                    const double h = -100.0 + 0.78125 * c;
                    const double v = (h > 0 ? 0.02 : 0.01) * h * ((s + 1.0) * half - level) + level;
                    table[row * 256 + c] = TruncClamp(v, outMax);
                }
            }
        });
    } else if (settings.exposureActive && settings.contrast != 0) {
        EnsureTable(contrastTable, kTableEntries);
        const double k = settings.contrast > 0 ? settings.contrast * 0.02 : settings.contrast * 0.01;
        std::int32_t* table = contrastTable.get();
        par::For(std::min(tableSize, kTableEntries), 0, [&](par::BlockContext& block) {
            for (long long i = block.begin(); i < block.end(); ++i) {
                const double x = static_cast<double>(i);
                table[i] = TruncClamp(((std::sin((x - half) * kPiF / outMax) + 1.0) * half - x) * k + x, outMax);
            }
        });
    }
}

bool CDevelopColorState::Prepare(const DevelopColorSettings& settings, const DevelopRawColorInfo& raw,
                                 const double* brightening, const double* darkening, int outMax, int tableSize) {
    if (!BuildCameraColor(settings, raw, outMax)) return false;
    BuildCameraCurveTable(settings, raw, outMax, tableSize);
    BuildFillLightTables(settings, outMax, tableSize);
    if (brightening && darkening) BuildLightCurveTables(settings, brightening, darkening);
    BuildContrastTables(settings, outMax, tableSize);

    // Output space.
    if (settings.profileName != lastParams.profileName ||
        settings.colorProfileActive != lastParams.colorProfileActive ||
        settings.useLegacyCameraCurve != lastParams.useLegacyCameraCurve) {
        outputEncodeTable.reset();
        outputEncodeKind = 0;
    }
    if (!outputEncodeTable && raw.isRaw) {
        const OutputSpace out = OutputSpaceOf(settings);
        outputEncodeTable.reset(new std::int32_t[kTableEntries]);
        BuildTransferCurveTable(kTableEntries, out.encodeKind, outputEncodeTable.get());
        workingToOutput = out.space->MatrixFromPCS() * GetWorkingColorSpace(settings).MatrixToPCS();
        outputEncodeKind = out.encodeKind;
    }

    // Working space.
    if (settings.useLegacyCameraCurve != lastParams.useLegacyCameraCurve) {
        workingEncodeTable.reset();
        workingDecodeTable.reset();
        workingDecodeKind = 1;
    }
    if ((!workingEncodeTable || !workingDecodeTable) && raw.isRaw) {
        const bool legacy = settings.useLegacyCameraCurve != 0;
        workingEncodeTable.reset(new std::int32_t[kTableEntries]);
        workingDecodeTable.reset(new std::int32_t[kTableEntries]);
        BuildTransferCurveTable(kTableEntries, legacy ? 0 : 2, workingEncodeTable.get());
        workingDecodeKind = legacy ? 1 : 3;
        BuildTransferCurveTable(kTableEntries, workingDecodeKind, workingDecodeTable.get());
    }
    lastParams = settings;
    return true;
}

int CDevelopColorState::RawPixelToDisplayColor(const std::uint16_t* sample, std::uint8_t* out, int useAsShot,
                                               const DevelopRawColorInfo& raw) const {
    const double white = raw.whiteLevel;
    if (white <= 0) return 0;
    const double b = std::pow(2.0, raw.baselineExposure);
    const std::array<double, 4>& mult = useAsShot ? raw.asShotMultipliers : multipliers;
    int v[4];
    for (int c = 0; c < 4; ++c)
        v[c] = TruncClamp(std::min<double>(sample[c], white) * (65535.0 / white) * mult[c] * b, 65535);
    int rgb[3];
    if (raw.channelCount <= 1) {
        rgb[0] = rgb[1] = rgb[2] = v[0];
    } else {
        if (!valid) return 0;
        // Working to output after camera to working (as shot); without a
        // matrix the camera channels stand for red, green and blue.
        dng::dng_matrix m = cameraToWorkingAsShot;
        if (m.IsEmpty()) m.SetIdentity(3);
        if (!workingToOutput.IsEmpty()) m = workingToOutput * m;
        auto apply = [&](const int* in, int* res) {
            for (int row = 0; row < 3; ++row) {
                double sum = 0;
                for (dng::uint32 col = 0; col < m.Cols() && col < 4; ++col)
                    if (!(raw.channelCount == 3 && col == 3)) sum += m[row][col] * in[col];
                res[row] = TruncClamp(sum, 65535);
            }
        };
        apply(v, rgb);
        const int clip = static_cast<int>(std::trunc(b * 65535.0));
        if (std::any_of(v, v + 4, [clip](int x) { return x > clip; })) {
            int clipped[4], rgbClipped[3];
            for (int c = 0; c < 4; ++c) clipped[c] = std::min(v[c], clip);
            apply(clipped, rgbClipped);
            const double below = static_cast<double>(rgbClipped[0]) + rgbClipped[1] + rgbClipped[2];
            if (below > 0) {
                // The clipped colour keeps the unclipped sum.
                const double x = (static_cast<double>(rgb[0]) + rgb[1] + rgb[2]) / below;
                for (int k = 0; k < 3; ++k) rgb[k] = TruncClamp(std::nearbyint(x * rgbClipped[k] + 0.5), 65535);
            }
        }
    }
    if (outputEncodeTable)
        for (int& x : rgb) x = std::clamp(outputEncodeTable[x], 0, 65535);
    if (raw.cameraCurve.Flag && cameraCurveTable)
        for (int k = 0; k < 3; ++k) rgb[k] = cameraCurveTable[k * kToneCurvePlane + rgb[k]];
    out[2] = static_cast<std::uint8_t>(std::clamp((rgb[0] + 128) / 256, 0, 255));
    out[1] = static_cast<std::uint8_t>(std::clamp((rgb[1] + 128) / 256, 0, 255));
    out[0] = static_cast<std::uint8_t>(std::clamp((rgb[2] + 128) / 256, 0, 255));
    return 1;
}

void ColorBalanceMultipliers(int temperature, int tint, double strength, double* red, double* green, double* blue) {
    if (temperature == 0 && tint == 0) {
        *red = *green = *blue = 1.0;
        return;
    }
    CColorTemperature model;
    model.SetColorSystem(4, 2, 2);
    const std::uint32_t packed = model.TemperatureToColor(temperature);
    const int rc = packed & 0xFF, gc = (packed >> 8) & 0xFF, bc = (packed >> 16) & 0xFF;
    std::uint8_t k[3];
    CColorTemperature::TintToColor(tint, k);
    const int rk = k[2], gk = k[1], bk = k[0];
    const double yc = std::max((306 * rc + 601 * gc + 117 * bc) >> 10, 1);
    const double yk = std::max((306 * rk + 601 * gk + 117 * bk) >> 10, 1);
    auto multiplier = [&](int xc, int xk) { return 1.0 / ((xc / yc * xk / yk - 1.0) * strength + 1.0); };
    *red = multiplier(rc, rk);
    *green = multiplier(gc, gk);
    *blue = multiplier(bc, bk);
}
