// Display gamma: CGammaTable maps 8-bit channel values (and the 5-bit fields
// of 16-bit 5-5-5 pixels) through v' = top x (v / top)^(1 / gamma); CGamma
// runs the same mapping over a bitmap as a filter (palette images map the
// palette the caller puts into the parameters).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "common/pimage/filters/framework/image_filter.h"

class CGammaTable {
public:
    // Gamma 1: both tables are the identity.
    CGammaTable();

    // Rebuilds both tables for g unless g is the gamma they were built for;
    // a g of 0 stands for 1.
    void SetGamma(double g);
    double GetGamma() const { return m_gamma; }

    // Bytes 0, 1 and 2 of `count` 4-byte entries (palette entries or 32-bit
    // pixels) in place; byte 3 is kept.
    void ApplyToBGRA(std::uint8_t* pixels, int count) const;
    // Every byte of `count` 3-byte pixels in place.
    void ApplyToBGR(std::uint8_t* pixels, int count) const;
    // The mapped bytes of `count` 3-byte pixels written to dst.
    void CopyBGR(const std::uint8_t* src, std::uint8_t* dst, int count) const;
    // The three 5-bit fields of `count` 16-bit pixels; bit 15 becomes 0.
    void ApplyTo555(const std::uint16_t* src, std::uint16_t* dst, int count) const;

    std::array<std::uint8_t, 256> channelTable{};
    std::array<std::uint16_t, 32> fiveBitTable{};

private:
    double m_gamma = 0;
};

class CGammaParams : public CFilterParamsT<CGammaParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    double Gamma = 1.0;
    // The palette of a palette image (blue, green, red, reserved), mapped in
    // place by the run; required for 1, 4 and 8-bit images.
    std::vector<RGBQUAD> Palette;
};

// Accepts 1, 4 and 8-bit palette images, 16-bit 5-5-5 and 24-bit images.
// A palette image keeps its indices and takes the mapped palette of the
// parameters; with InPlace set, 16 and 24-bit rows are mapped into the
// source itself, which is also the result.
class CGamma : public CImageFilter {
public:
    CGamma();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
};
