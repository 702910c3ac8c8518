// Per-pixel blend-mode formulas: one destination pixel combined in place
// with one source pixel, for 8-bit BGR(A), 16-bit RGB(A) and grey pixels.
//
// weight runs 0 .. 255 (8 bits) or 0 .. 65535 (16 bits); channels is 3 or 4
// for colour pixels; alphaMode is the alpha treatment (0 colours only,
// 1 "over" with both alphas, 2 all four channels, 3 alpha only / colours).
// Modes without a formula for a pixel kind blend as Normal.
#pragma once

#include <cstdint>

#include "common/pimage/filters/color/hsl_model.h"

enum BlendModeNumber : std::int32_t {
    kBlendNormal = 0, kBlendScreen = 1, kBlendMultiply = 2, kBlendDodge = 3, kBlendBurn = 4,
    kBlendOverlay = 5, kBlendDifference = 6, kBlendDarken = 7, kBlendLighten = 8,
    kBlendHardLight = 9, kBlendSoftLight = 10, kBlendHue = 11, kBlendSaturation = 12,
    kBlendColor = 13, kBlendLuminosity = 14, kBlendDissolve = 15, kBlendExclusion = 16,
    kBlendVividLight = 17, kBlendPinLight = 18, kBlendLinearLight = 19, kBlendHardMix = 20,
    kBlendSubtract = 21, kBlendDivide = 22, kBlendDarkerColor = 23, kBlendLighterColor = 24,
    kBlendLinearBurn = 25, kBlendLinearDodge = 26, kBlendScreenOverlay = 27, kBlendDiffNoMask = 28,
};


void BlendModeColor8(std::uint8_t* dst, const std::uint8_t* src, int weight, int mode, int channels,
                     const int* level);
void BlendModeColor16(std::uint16_t* dst, const std::uint16_t* src, int weight, int mode, int channels);
void BlendModeGray8(std::uint8_t* dst, std::uint8_t src, int weight, int mode, const int* level);
void BlendModeGray16(std::uint16_t* dst, std::uint16_t src, int weight, int mode);

void BlendNormal8(std::uint8_t* dst, const std::uint8_t* src, int weight, int channels, int alphaMode);
void BlendNormal16(std::uint16_t* dst, const std::uint16_t* src, int weight, int channels, int alphaMode);

void BlendMode8(std::uint8_t* dst, const std::uint8_t* src, int weight, int mode, int channels,
                int alphaMode, const int* level);
void BlendMode16(std::uint16_t* dst, const std::uint16_t* src, int weight, int mode, int channels,
                 int alphaMode);
