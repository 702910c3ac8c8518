// CCachedScaledImageFactory: resized copies of one image, the most recently
// used few kept (least recently used evicted), so that repeated requests for
// the display sizes of a layer's image or mask do not resample each time.
#pragma once

#include <vector>

#include "common/pimage/bitmap/dib.h"

struct ScaledImageEntry {
    CDIBPtr image;
    int width = 0, height = 0;  // the key
    int reduced = 0;            // made from an 8-bit-per-channel copy of a deeper source
};

class CCachedScaledImageFactory {
public:
    CCachedScaledImageFactory(CDIBPtr source, int capacity);
    virtual ~CCachedScaledImageFactory() = default;

    // The source's pixel-format code, 0 without a source.
    DIBPixelFormat GetSourcePixelFormat() const;
    // A copy of the source at the size (may be empty, and a failed copy is
    // kept until it is evicted). With allowReduced, a 64-bit or 16-bit grey
    // source is first brought to 8 bits per channel.
    CDIBPtr GetScaledImage(sys::SIZE size, int allowReduced);
    const std::vector<ScaledImageEntry>& Entries() const { return m_entries; }

    int HighQuality = 0;    // every format through the resample filter
    int SharperFilter = 1;  // with HighQuality: the high-quality cubic instead of the sinc

private:
    CDIBPtr MakeCopy(sys::SIZE size, bool allowReduced, int& reduced) const;

    std::vector<ScaledImageEntry> m_entries;  // most recently used first
    CDIBPtr m_source;
    int m_capacity;
};
