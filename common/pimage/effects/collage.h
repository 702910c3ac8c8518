// CCollage: a picture rebuilt as a pile of small framed prints. White-framed
// tiles, each turned by a random angle and casting a soft shadow, are dropped
// on a background colour, each showing through its window the part of the
// picture beneath it. 24-bit pictures.
#pragma once

#include <cstdint>

#include "common/pimage/filters/framework/image_filter.h"

class CCollageParams : public CFilterParamsT<CCollageParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int NumPhotos = 50;   // tiles before the size correction (at most 5000 drawn)
    int PhotoSize = 50;   // tiles (PhotoSize x 0.003 + 0.05) x the diagonal wide; held within 0 .. 200
    int Spread = 50;      // stored only
    int Quality = 2;      // 2 smoothed rotation, else nearest pixel
    int RandomSeed = 1;
    std::uint32_t BGColor = 0;  // 0x00BBGGRR
};

class CCollage : public CImageFilter {
public:
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetNameStringId() const override { return 8199; }

    // The tile's frame, tw x th, 24-bit: white border (b = max(2, trunc(tw x
    // 0.05)), a bottom margin of trunc(2.5 b)) around a black window.
    static CDIBPtr MakeFrame(int tw, int th);
    // The number of tiles for the settings.
    static int TileCount(int numPhotos, int photoSize);
    // An 8-bit mask grown by `margin` zero pixels on every side.
    static CDIBPtr PadMask(const CDIBPtr& mask, int margin);
    // The tile's picture: the source under the rotated frame at (x, y) (from
    // the top), mixed with the frame by its blue value.
    static CDIBPtr FillTile(const CDIBPtr& source, const CDIBPtr& frame, int x, int y);
};
