// CColorTemperature: the colour of a black body of a given temperature
// (Planck's law integrated against the CIE 1931 colour-matching functions,
// converted to the RGB of a colour system, brought into gamut, gamma-encoded
// and normalised), and the green-magenta tint colours. Beside it the
// white-balance gains that a temperature offset and a tint offset describe,
// which the white-balance effect and the white-balance filter both use.
#pragma once

#include <cstdint>

class CColorTemperature {
public:
    // One colour system: primaries, white point, gamma value (1.0 selects the
    // Rec. 709 encoding, 0.00304 sRGB encoding, -0.00304 sRGB decoding, any
    // other value a plain power 1 / gamma).
    struct ColorSystem {
        const char* Name;
        double xRed, yRed, xGreen, yGreen, xBlue, yBlue, xWhite, yWhite;
        double Gamma;
    };

    // The "CIE" primaries with the D50 white point and sRGB encoding.
    CColorTemperature();

    // System row 0 .. 8 (any other index: "CIE REC 709"); white point 0 B,
    // 1 C, 2 D50, 3 D65, 4 E, 5 A, 6 D55 (any other keeps the system's);
    // gamma 1 -> 1.0, 2 -> 0.00304 (any other keeps the system's).
    void SetColorSystem(int system, int whitePoint, int gamma);
    const ColorSystem& GetColorSystem() const { return m_system; }

    // Packed red (bits 0-7), green (8-15), blue (16-23), the largest channel
    // at 255.
    std::uint32_t TemperatureToColor(double kelvin) const;
    void BlackBodyToChromaticity(double kelvin, double* x, double* y, double* z) const;
    void ChromaticityToRGB(double x, double y, double z, double* red, double* green, double* blue) const;
    void GammaCorrect(double* channel) const;
    // Blue, green, red bytes of a tint step (negative: magenta side), the
    // step held to -255 .. 255.
    static void TintToColor(int tint, std::uint8_t* colour);

    // The colour-matching table: x-bar, y-bar, z-bar from 380 to 780 nm in 5 nm steps.
    static const double kColorMatch[81][3];

private:
    ColorSystem m_system;
};

// (306 red + 601 green + 117 blue) >> 10 of byte values; 1 when that is 0.
int ColorTemperatureLuminance(int red, int green, int blue);

// The channel gains of a light described by a temperature offset t (-1 .. 1:
// 4990 + 45010 t^2 kelvin above 0, 4990 + 3070 t at or below, whole kelvin)
// and a tint offset (x 100 a tint step): each gain is the temperature
// colour's channel over its luminance times the tint colour's channel over
// its luminance. Both offsets exactly 0 give gains of 1.
void ComputeWhiteBalanceGains(float temperature, float tint, float* redGain, float* greenGain, float* blueGain);
