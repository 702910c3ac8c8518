// CPixelTargetingMask: an 8-bit weight mask (255 = fully affected) that
// limits an edit to chosen tones and colours: the smaller of a tonal weight
// over brightness and a colour weight over hue, weakened for near-black,
// near-white and weakly saturated pixels, optionally weighted by skin tone,
// scaled by the picture's alpha. The object keeps its tables between builds
// and rebuilds one only after its settings changed; settings may change on
// another thread while a build runs.
#pragma once

#include <array>
#include <memory>
#include <mutex>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/filters/color/color_tables.h"

struct PixelTargetingMaskParams {
    // Weights (0 .. 255) at brightness 0, 64, 128, 192 and 256.
    int BlackPoint = 255;
    int ShadowPoint = 255;
    int MidtonePoint = 255;
    int HighlightPoint = 255;
    int WhitePoint = 255;
    // Weights (0 .. 255) of the eight hue bands (anchors 0, 47, 80, 143,
    // 195, 235, 280, 327 degrees).
    std::array<int, 8> ColorWeights{255, 255, 255, 255, 255, 255, 255, 255};
    // Skin weighting: 0 none; positive keeps skin, negative spares it.
    int SkinAmount = 0;
};

class CPixelTargetingMask {
public:
    CPixelTargetingMask() = default;
    explicit CPixelTargetingMask(const PixelTargetingMaskParams& params) : m_params(params) {}
    virtual ~CPixelTargetingMask() = default;
    CPixelTargetingMask(const CPixelTargetingMask&) = delete;
    CPixelTargetingMask& operator=(const CPixelTargetingMask&) = delete;

    // Stores the settings that changed and marks their tables for a rebuild
    // (colorWeightsOff: the hue weights count as 1 whatever they are; the
    // luminance-only mode passes eight zeros with it set). The same non-zero
    // skin amount keeps the skin weights; any other amount drops them.
    void SetParameters(const int tonal[5], const int colorWeights[8], int skinAmount, int colorWeightsOff);

    // The mask of `source` (24-bit, 32-bit, 64-bit colour, 8-bit and 16-bit
    // grey) as a new 8-bit grey picture of its size; empty for an empty or
    // other source, on allocation failure, or once *cancel is set.
    CDIBPtr BuildMask(const CDIBPtr& source, const volatile unsigned char* cancel = nullptr);

private:
    PixelTargetingMaskParams m_params;
    std::mutex m_tonalLock, m_colorLock, m_skinLock;
    std::array<int, 256> m_tonalTable{};
    bool m_tonalValid = false;
    std::array<int, 256> m_colorTable{};
    bool m_colorValid = false;
    std::shared_ptr<CSkinFilter> m_skin;
    int m_colorWeightsOff = 0;
};
