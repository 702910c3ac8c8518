// The run that the artistic filters share: keep the source as the current
// source, write into the band output when a band run gives one (filters that
// allow it) or else into a new picture like the source, call the filter's
// worker, and give no result when the allocation or the worker fails.
#pragma once

#include <cstdint>

#include "common/pimage/filters/framework/image_filter.h"

class CArtisticFilter : public CImageFilter {
protected:
    enum OutputPalette { kSourcePalette, kNoPalette };

    // worker(output, source) -> false on a failed check or a cancel.
    template <class Worker>
    CDIBPtr RunCommon(const CDIBPtr& source, const CFilterParams& params, bool useBandOutput,
                      OutputPalette palette, Worker&& worker) {
        if (source.IsEmpty()) return {};
        SetCurrentSource(source);
        CDIBPtr output;
        if (useBandOutput && !params.Destination.IsEmpty()) {
            output = params.Destination;
        } else if (auto factory = GetDIBFactory()) {
            const bool withPalette = palette == kSourcePalette;
            output = factory->GetDIB(source->GetWidth(), source->GetHeight(), source->GetBitCount(),
                                     withPalette ? source->GetPaletteSize() : 0,
                                     withPalette ? source->GetPalette() : nullptr);
        }
        if (!output.IsEmpty() && !worker(output, source)) output.Release();
        ReleaseSource();
        return output;
    }
};

// The helpers of the artistic workers.
namespace artistic {

// The picture's diagonal from the integer sum of squares.
double Diagonal(int width, int height);
// A 0x00BBGGRR colour written into a B, G, R pixel.
inline void PutColor(std::uint8_t* p, std::uint32_t color) {
    p[0] = static_cast<std::uint8_t>(color >> 16);
    p[1] = static_cast<std::uint8_t>(color >> 8);
    p[2] = static_cast<std::uint8_t>(color);
}
inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
// A value cut to lo..hi.
inline int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
// A double truncated toward zero into lo..hi (NaN gives lo).
int TruncClamp(double v, int lo, int hi);
// Adds `offset` to blue, green and red of a 24-bit pixel, each held to 0..255.
void OffsetPixelLevels(std::uint8_t* pixel, int offset);
// Reports (position, total) to the callback; false when it asks to stop.
inline bool Report(const CFilterParams& params, int position, int total) {
    return !params.ProgressCallback || params.ProgressCallback(params.ProgressUserData, position, total) != 0;
}
// Rows of 24-bit pixels in memory order, with the stride of the picture.
struct Rows24 {
    explicit Rows24(const CDIBPtr& image)
        : bits(image->GetBits()), stride(image->GetStride()), width(image->GetWidth()), height(image->GetHeight()) {}
    std::uint8_t* Pixel(int x, int y) const { return bits + stride * y + 3 * static_cast<std::int64_t>(x); }
    std::uint8_t* bits;
    std::int64_t stride;
    int width;
    int height;
};

}  // namespace artistic
