// CColorTemperature: the colour of a black body of a given temperature
// (Planck's law integrated against the CIE 1931 colour-matching functions,
// converted to the RGB of a colour system, brought into gamut, gamma-encoded
// and normalised), the green-magenta tint colours, and the temperature and
// tint that best explain a picked pixel. Beside it the white-balance gains
// that a temperature offset and a tint offset describe (the white-balance
// effect and the white-balance filter both use them), and small helpers that
// build per-channel gains and transfer-curve tables.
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

    // The "CIE" primaries with the D50 white point and sRGB encoding;
    // temperatures 1920 .. 50000 K, tints -150 .. 150.
    CColorTemperature();

    // Temperatures are kept within 500 .. 100000 K and tints within -255 ..
    // 255 (so that the searches stay bounded and tint colours stay bytes).
    void SetLimits(int lowestTemperature, int highestTemperature, int lowestTint, int highestTint);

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
    // Targets are red, green, blue divided by the pixel's luminance; the
    // outputs stay unchanged when no candidate comes within an error of 100.
    void FindTemperatureAndTint(float red, float green, float blue, int* kelvin, int* tint) const;
    // `pixel` is blue, green, red.
    void FindTemperatureAndTintOfPixel(const std::uint8_t* pixel, int* kelvin, int* tint) const;
    // Blue, green, red bytes of a tint step (negative: magenta side), the
    // step held to -255 .. 255.
    static void TintToColor(int tint, std::uint8_t* colour);

    int GetLowestTemperature() const { return m_lowestTemperature; }
    int GetHighestTemperature() const { return m_highestTemperature; }

    // The colour-matching table: x-bar, y-bar, z-bar from 380 to 780 nm in 5 nm steps.
    static const double kColorMatch[81][3];

private:
    int m_highestTemperature = 50000;
    int m_lowestTemperature = 1920;
    int m_highestTint = 150;
    int m_lowestTint = -150;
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

// Gains (red, green, blue) that take `colour` (blue, green, red bytes) toward
// neutral by `amount` percent: (channel / luminance - 1) x amount / 100 + 1.
void ColorToChannelGains(const std::uint8_t* colour, int amount, float* redGain, float* greenGain, float* blueGain);

// `colour` (blue, green, red) with each channel divided by its gain, limited
// to 0 .. 255; at 100 percent the grey of the colour's luminance.
void NeutralizeColor(std::uint8_t* out, int amount, const std::uint8_t* colour);

// table[i] = trunc(n f(i / n)) by kind: 0 sRGB encoding, 1 sRGB decoding,
// 2 x^(1/1.8), 3 x^1.8, 4 x^(1/2.2), 5 x^2.2; other kinds leave the table.
void BuildTransferCurveTable(int count, int kind, int* table);
