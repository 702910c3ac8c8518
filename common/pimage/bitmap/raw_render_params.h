// CRAWRenderParams: the raw render parameters that travel with a decode
// request and the develop pipeline: the camera colour profile, the
// rectilinear lens-warp parameters, a render value, a scale override, an
// exposure in stops and the output profile's file name.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The camera colour profile of raw rendering: its name, the calibration
// illuminants (17 standard light A, 21 D65) and the colour and forward
// matrices for each (row-major 3 x 3).
struct CameraColorProfile {
    std::u16string name;
    std::uint32_t calibrationIlluminant1 = 17;
    std::uint32_t calibrationIlluminant2 = 21;
    std::array<double, 9> colorMatrix1{};
    std::array<double, 9> colorMatrix2{};
    std::array<double, 9> forwardMatrix1{};
    std::array<double, 9> forwardMatrix2{};
    bool operator==(const CameraColorProfile&) const = default;
};

// Rectilinear lens warp: per plane four radial and two tangential terms and
// the optical centre as fractions of the image.
struct RectilinearWarpParams {
    std::uint32_t planes = 0;
    std::array<std::array<double, 4>, 4> radial{};
    std::array<std::array<double, 2>, 4> tangential{};
    double centerH = 0.5;
    double centerV = 0.5;
    bool operator==(const RectilinearWarpParams&) const = default;
};

class CRAWRenderParams {
public:
    CRAWRenderParams() = default;
    CRAWRenderParams(const CRAWRenderParams&) = default;
    CRAWRenderParams& operator=(const CRAWRenderParams&) = default;
    virtual ~CRAWRenderParams() = default;

    double GetExposure() const { return m_exposure; }
    const std::u16string* GetOutputProfile() const { return &m_outputProfile; }
    std::int32_t GetScaleOverride() const { return m_scaleOverride; }

    // Equal camera profiles, render values, scale overrides, exposures and
    // output profile names (the lens warp does not take part).
    bool operator==(const CRAWRenderParams& other) const {
        return m_cameraProfile == other.m_cameraProfile && m_variant == other.m_variant &&
               m_scaleOverride == other.m_scaleOverride && m_exposure == other.m_exposure &&
               m_outputProfile == other.m_outputProfile;
    }

    CameraColorProfile m_cameraProfile;
    RectilinearWarpParams m_lensWarp;
    std::int32_t m_variant = 0;
    std::int32_t m_scaleOverride = 0;
    double m_exposure = 0.0;
    std::u16string m_outputProfile;
};
