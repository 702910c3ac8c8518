// Scaling a rectangle of a device-independent bitmap to another size for
// display: pixel-block magnification (replicate), smooth magnification
// (linear) and box-averaged reduction (reduce). Each builds a 24-bit buffer
// of the destination size and applies the display gamma and the monitor
// colour transform; drawing the buffer into a device context is the drawing
// library's part (common/pimage/draw/scaled_draw.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "common/pimage/filters/tone/gamma.h"
#include "platform/system/wintypes.h"

using sys::BITMAPINFO;
using sys::BITMAPINFOHEADER;
using sys::RGBQUAD;


// The monitor colour transform as the scalers use it: one call over the
// whole finished 24-bit buffer.
class CBGRBufferTransform {
public:
    virtual ~CBGRBufferTransform() = default;
    virtual void TransformBGRBuffer(int rows, int width, int stride, uint8_t* bits) const = 0;
};
using ColorManagerHandle = std::shared_ptr<const CBGRBufferTransform>;

// The finished output of a scaler (header and 24-bit rows), before drawing.
struct ScaledOutput {
    BITMAPINFOHEADER Header{};
    int Stride = 0;
    std::unique_ptr<uint8_t[]> Buffer;
    uint8_t* Bits = nullptr;  // first drawn row inside Buffer
};

// Overlay settings shared by the replicate and reduce scalers.
struct ClipOverlay {
    bool SwitchA = false;
    bool SwitchB = false;
    int Shadow = 1;
    int Highlight = 254;
    bool On() const { return SwitchA || SwitchB; }
};

// Clipping overlay of one pixel: clipped highlights turn towards red,
// clipped shadows towards green.
void ApplyClipOverlay(uint8_t& red, uint8_t& green, uint8_t& blue, int shadow, int highlight);

// Element k of the larger count L belongs to slot ((k + 1) S - 1) / L of the
// smaller count S; answers the run of every slot (S entries and one spare).
std::unique_ptr<int[]> BuildRunTable(int larger, int smaller);

// Sets *out to the blue, green, red bytes of the pixel (column, memory row).
void FetchPixelBGR(int bitCount, const RGBQUAD* colors, const uint8_t* bits, int column, int row, int stride,
                   const uint8_t** out, uint8_t* scratch);

// The scalers without the device: false when the arguments are refused.
bool ScaleBitsReplicate(int dw, int dh, const BITMAPINFOHEADER* header, const uint8_t* bits, const RGBQUAD* colors,
                        int sx, int sy, int sw, int sh, bool bottomUp, const ClipOverlay& overlay,
                        const CGammaTable* gamma, const ColorManagerHandle& cm, ScaledOutput& out);
bool ScaleBitsLinear(int dw, int dh, const BITMAPINFOHEADER* header, const uint8_t* bits, const RGBQUAD* colors, int sx,
                     int sy, int sw, int sh, bool bottomUp, const CGammaTable* gamma, const ColorManagerHandle& cm,
                     ScaledOutput& out);
bool ScaleBitsReduce(int dw, int dh, const BITMAPINFOHEADER* header, const uint8_t* bits, const RGBQUAD* colors,
                     int sx, int sy, int sw, int sh, bool bottomUp, const ClipOverlay& overlay,
                     const CGammaTable* gamma, const ColorManagerHandle& cm, ScaledOutput& out);
