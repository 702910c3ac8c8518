#include "common/pimage/develop/raw_sensor_info.h"

#include <cmath>
#include <cstring>
#include <string>


namespace {

double Finite(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

template <std::size_t N>
std::string Text(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

bool PatternValid(std::uint32_t filters) {
    if (filters == 9) return true;
    if (filters == 0) return false;
    for (int i = 0; i < 16; ++i)
        if (((filters >> (2 * i)) & 3) == 3) return false;
    return true;
}

}  // namespace

bool RawRenderSettingsFromSensorInfo(const apl::RawSensorInfo& info, RawRenderSettings& out) {
    if (info.size != sizeof(apl::RawSensorInfo) || info.version != 1) return false;
    if (info.whiteLevel <= info.blackLevel || info.blackLevel < 0 || !PatternValid(info.filters)) return false;
    RawRenderSettings r;
    r.Scale = 1;
    r.BlackLevel = info.blackLevel;
    r.channelCount = info.colorCount == 1 ? 1 : 3;
    r.WhiteLevel = info.whiteLevel;
    r.Filters = info.filters;
    r.RowFactor = info.rowFactor >= 1 && info.rowFactor <= 8 ? info.rowFactor : 1;
    r.SecondaryFactor = info.secondaryFactor >= 1 && info.secondaryFactor <= 8 ? info.secondaryFactor : 1;
    r.Make = Text(info.make);
    r.Model = Text(info.model);
    r.LensName = Text(info.lens);
    const int angle = ((info.orientationAngle % 360) + 360) % 360;
    r.OrientationAngle = angle % 90 == 0 ? angle : 0;
    r.OrientationMirror = info.orientationMirror ? 1 : 0;
    for (int k = 0; k < 4; ++k) {
        const double m = Finite(info.asShotMultipliers[k], 1.0);
        r.AsShotMultipliers[static_cast<std::size_t>(k)] = m > 0 ? m : 1.0;
    }
    CameraColorProfile& cam = r.RawParams.m_cameraProfile;
    cam.calibrationIlluminant1 = info.illuminant1 ? info.illuminant1 : 21;
    cam.calibrationIlluminant2 = info.illuminant2 ? info.illuminant2 : cam.calibrationIlluminant1;
    for (int i = 0; i < 9; ++i) {
        const auto k = static_cast<std::size_t>(i);
        cam.colorMatrix1[k] = Finite(info.colorMatrix1[i], 0.0);
        cam.colorMatrix2[k] = Finite(info.colorMatrix2[i], 0.0);
        cam.forwardMatrix1[k] = Finite(info.forwardMatrix1[i], 0.0);
        cam.forwardMatrix2[k] = Finite(info.forwardMatrix2[i], 0.0);
    }
    r.RawParams.m_exposure = Finite(info.baselineExposure, 0.0);
    RectilinearWarpParams& warp = r.RawParams.m_lensWarp;
    warp.planes = info.warpPlanes <= 4 ? info.warpPlanes : 0;
    for (int p = 0; p < 4; ++p) {
        for (int k = 0; k < 4; ++k)
            warp.radial[static_cast<std::size_t>(p)][static_cast<std::size_t>(k)] = Finite(info.warpRadial[p][k], k == 0 ? 1.0 : 0.0);
        for (int k = 0; k < 2; ++k)
            warp.tangential[static_cast<std::size_t>(p)][static_cast<std::size_t>(k)] = Finite(info.warpTangential[p][k], 0.0);
    }
    warp.centerH = Finite(info.warpCenterH, 0.5);
    warp.centerV = Finite(info.warpCenterV, 0.5);
    out = r;
    return true;
}
