#include "platform/dng/dng_camera_color.h"

#include <algorithm>
#include <cmath>

#include "platform/dng/dng_temperature.h"

namespace dng {

real64 IlluminantToTemperature(uint32 light) {
    switch (light) {
        case lsStandardLightA:
        case lsTungsten: return 2850.0;
        case lsISOStudioTungsten: return 3200.0;
        case lsD50: return 5000.0;
        case lsD55:
        case lsDaylight:
        case lsFineWeather:
        case lsFlash:
        case lsStandardLightB: return 5500.0;
        case lsD65:
        case lsStandardLightC:
        case lsCloudyWeather: return 6500.0;
        case lsD75:
        case lsShade: return 7500.0;
        case lsDaylightFluorescent: return (5700.0 + 7100.0) * 0.5;
        case lsDayWhiteFluorescent: return (4600.0 + 5500.0) * 0.5;
        case lsCoolWhiteFluorescent:
        case lsFluorescent: return (3800.0 + 4500.0) * 0.5;
        case lsWhiteFluorescent: return (3250.0 + 3800.0) * 0.5;
        case lsWarmWhiteFluorescent: return (2600.0 + 3250.0) * 0.5;
        default: return 0.0;
    }
}

bool dng_camera_profile::IsValid(uint32 channels) const {
    if (channels < 1 || channels > kMaxColorPlanes) return false;
    if (fColorMatrix1.Rows() != channels || fColorMatrix1.Cols() != 3 || !fColorMatrix1.IsValid()) return false;
    if (!fColorMatrix2.IsEmpty() &&
        (fColorMatrix2.Rows() != channels || fColorMatrix2.Cols() != 3 || !fColorMatrix2.IsValid()))
        return false;
    for (const dng_matrix* fm : {&fForwardMatrix1, &fForwardMatrix2}) {
        if (!fm->IsEmpty() && (fm->Rows() != 3 || fm->Cols() != channels || !fm->IsValid())) return false;
    }
    return true;
}

namespace {

// Scales a colour matrix so that the connection space's white gives a
// camera vector whose largest entry is 1.
dng_matrix NormalizeColorMatrix(const dng_matrix& m) {
    if (m.IsEmpty()) return m;
    const real64 maxEntry = (m * PCStoXYZ()).MaxEntry();
    return maxEntry > 0 ? (1.0 / maxEntry) * m : dng_matrix();
}

// Scales a forward matrix so that camera (1, ..., 1) maps to the connection
// space's white luminance.
dng_matrix NormalizeForwardMatrix(const dng_matrix& m) {
    if (m.IsEmpty()) return m;
    dng_vector ones;
    ones.SetIdentity(m.Cols());
    const dng_vector xyz = m * ones;
    if (!(xyz[1] > 0)) return dng_matrix();
    // Each row to the connection white's component.
    const dng_vector pcs = PCStoXYZ();
    dng_matrix out = m;
    for (uint32 r = 0; r < 3; ++r) {
        if (xyz[r] == 0) continue;
        const real64 s = pcs[r] / xyz[r];
        for (uint32 c = 0; c < m.Cols(); ++c) out[r][c] *= s;
    }
    return out;
}

}  // namespace

dng_color_spec::dng_color_spec(uint32 channels, const dng_camera_profile& profile) : fChannels(channels) {
    if (!profile.IsValid(channels)) return;
    fColorMatrix1 = NormalizeColorMatrix(profile.ColorMatrix1());
    fForwardMatrix1 = NormalizeForwardMatrix(profile.ForwardMatrix1());
    fTemperature1 = IlluminantToTemperature(profile.CalibrationIlluminant1());
    if (profile.HasColorMatrix2()) {
        fTemperature2 = IlluminantToTemperature(profile.CalibrationIlluminant2());
        if (fTemperature1 > 0 && fTemperature2 > 0 && fTemperature1 != fTemperature2) {
            fColorMatrix2 = NormalizeColorMatrix(profile.ColorMatrix2());
            fForwardMatrix2 = NormalizeForwardMatrix(profile.ForwardMatrix2());
            // Matrix 1 for the lower temperature.
            if (fTemperature1 > fTemperature2) {
                std::swap(fTemperature1, fTemperature2);
                std::swap(fColorMatrix1, fColorMatrix2);
                std::swap(fForwardMatrix1, fForwardMatrix2);
            }
        }
    }
    if (fColorMatrix1.IsEmpty()) return;
    // A forward matrix only for one illuminant serves both.
    if (!fColorMatrix2.IsEmpty() && (fForwardMatrix1.IsEmpty() != fForwardMatrix2.IsEmpty())) {
        if (fForwardMatrix1.IsEmpty()) fForwardMatrix1 = fForwardMatrix2;
        else fForwardMatrix2 = fForwardMatrix1;
    }
    fValid = true;
    SetWhiteXY(PCStoXY());
}

dng_matrix dng_color_spec::FindXYZtoCamera(const dng_xy_coord& white, dng_matrix* forward) const {
    if (fColorMatrix2.IsEmpty()) {
        if (forward) *forward = fForwardMatrix1;
        return fColorMatrix1;
    }
    const real64 t = dng_temperature(white).Temperature();
    real64 g;  // weight of matrix 1
    if (t <= fTemperature1) g = 1.0;
    else if (t >= fTemperature2) g = 0.0;
    else g = (1.0 / t - 1.0 / fTemperature2) / (1.0 / fTemperature1 - 1.0 / fTemperature2);
    if (forward) {
        *forward = fForwardMatrix1.IsEmpty() ? dng_matrix()
                                             : g * fForwardMatrix1 + (1.0 - g) * fForwardMatrix2;
    }
    return g * fColorMatrix1 + (1.0 - g) * fColorMatrix2;
}

dng_xy_coord dng_color_spec::NeutralToXY(const dng_vector& neutral) const {
    if (!fValid || neutral.Count() != fChannels) return PCStoXY();
    dng_xy_coord last = PCStoXY();
    constexpr int kPasses = 30;
    for (int pass = 0; pass < kPasses; ++pass) {
        const dng_matrix xyzToCamera = FindXYZtoCamera(last, nullptr);
        const dng_matrix cameraToXYZ = Invert(xyzToCamera);
        if (cameraToXYZ.IsEmpty()) return last;
        const dng_xy_coord next = XYZtoXY(cameraToXYZ * neutral);
        if (std::fabs(next.x - last.x) + std::fabs(next.y - last.y) < 1e-7) return next;
        // No convergence: the mean of the last two.
        if (pass == kPasses - 1) return {(last.x + next.x) * 0.5, (last.y + next.y) * 0.5};
        last = next;
    }
    return last;
}

void dng_color_spec::SetWhiteXY(const dng_xy_coord& white) {
    fWhiteXY = white;
    if (!fValid) return;
    dng_matrix forward;
    const dng_matrix colorMatrix = FindXYZtoCamera(white, &forward);
    fCameraWhite = colorMatrix * XYtoXYZ(white);
    const real64 maxEntry = fCameraWhite.MaxEntry();
    if (maxEntry > 0) fCameraWhite.Scale(1.0 / maxEntry);
    for (uint32 c = 0; c < fCameraWhite.Count(); ++c) fCameraWhite[c] = std::clamp(fCameraWhite[c], 0.001, 1.0);

    if (!forward.IsEmpty()) {
        dng_vector inverse(fChannels);
        for (uint32 c = 0; c < fChannels; ++c) inverse[c] = 1.0 / fCameraWhite[c];
        fCameraToPCS = forward * AsDiagonal(inverse);
    } else {
        dng_matrix pcsToCamera = colorMatrix * MapWhiteMatrix(PCStoXY(), white);
        const real64 scale = (pcsToCamera * PCStoXYZ()).MaxEntry();
        if (scale > 0) pcsToCamera.Scale(1.0 / scale);
        fCameraToPCS = Invert(pcsToCamera);
    }
}

}  // namespace dng
