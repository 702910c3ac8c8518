// CLumaChromaConverter: rows of 24-, 32- and 64-bit pictures to a luma plane
// and two colour-difference planes (blue minus luma, red minus luma) of 16
// bits, and back. Each channel is decoded through a power curve, the sums
// are formed on the decoded values and the results encoded again; 8-bit
// output is dithered from a fixed table of offsets.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/par/crt_rand.h"

class CLumaChromaConverter {
public:
    CLumaChromaConverter() { SetLumaWeights(0.2126f, 0.0722f); }

    void SetLumaWeights(float kr, float kb);
    void SetPower(float power) { m_power = power; }
    // Rebuilds the decode and encode tables from the power, and the dither
    // table when there is none yet.
    void BuildTables();

    // 24- or 32-bit pixels (blue, green, red[, alpha]) to the three planes.
    void RowToPlanes8(const std::uint8_t* source, std::uint16_t* luma, std::uint16_t* blue, std::uint16_t* red,
                      int count, int channels);
    // 64-bit pixels (red, green, blue, alpha words) to the three planes.
    void RowToPlanes16(const std::uint16_t* source, std::uint16_t* luma, std::uint16_t* blue, std::uint16_t* red,
                       int count);
    void PlanesToRow8(const std::uint16_t* luma, const std::uint16_t* blue, const std::uint16_t* red,
                      std::uint8_t* destination, int count, int channels);
    // Alpha words become 65535.
    void PlanesToRow16(const std::uint16_t* luma, const std::uint16_t* blue, const std::uint16_t* red,
                       std::uint16_t* destination, int count);

    float Decode(int index) const { return m_decode[static_cast<std::size_t>(index + 65536)]; }
    float Encode(int index) const { return m_encode[static_cast<std::size_t>(index + 65536)]; }

private:
    void EnsureTables() {
        if (m_decode.empty() || m_encode.empty() || m_dither.empty()) BuildTables();
    }
    float EncodeInterpolated(float x, int lo, int hi) const;
    void ToPlanes(float R, float G, float B, std::uint16_t* luma, std::uint16_t* blue, std::uint16_t* red) const;
    void FromPlanes(std::uint16_t luma, std::uint16_t blue, std::uint16_t red, float out[3]) const;

    float m_m[16] = {};
    float m_power = 2.2f;
    std::vector<float> m_decode, m_encode, m_dither;
    crt::Rand m_rand{1};  // start indices of the dither, drawn by the row threads
    std::mutex m_randLock;
};
