// Laplacian pyramids of grey pictures and the 5 x 5 hybrid median, the
// building blocks of the multi-scale noise removal.
#pragma once

#include <vector>

#include "common/pimage/filters/framework/filter_params.h"
#include "common/pimage/filters/framework/image_filter.h"

// Level 0 is the picture, each further level the previous one halved (sizes
// rounded up, 2 x 2 means); every level but the last is then replaced by its
// difference from the expanded next level, stored with zero at 127 (8-bit) or
// 32767 (16-bit grey). Collapse adds the expanded last level back into the
// one before it.
class LaplacianPyramid {
public:
    // 8- or 16-bit grey only; a level needs 2 pixels in each direction to be
    // halved. False (and the pyramid left empty) on a refusal, a failed
    // allocation or a cancel; the callback gets (user data, percent, 100).
    bool Build(const CDIBPtr& image, int levels, FilterProgressCallback callback, void* userData,
               double progressStart, double progressEnd);
    CDIBPtr GetLevel(int index) const;
    bool SetLevel(int index, const CDIBPtr& image);
    // With two or more levels: the last level expanded into the one before,
    // which becomes the last and is returned; empty otherwise or on failure.
    CDIBPtr Collapse(FilterProgressCallback callback, void* userData, double progressStart, double progressEnd);
    void Clear() { m_levels.clear(); }
    int GetLevelCount() const { return static_cast<int>(m_levels.size()); }

private:
    std::vector<CDIBPtr> m_levels;
};

// The 5 x 5 hybrid median of an 8- or 16-bit grey picture (the median of the
// centre, the median of the plus-shaped nine and that of the diagonal nine,
// edges repeated), blended per pixel as (median F + 32768 + source (65536 -
// F)) >> 16 with F = int(weight x 65536 + 0.5). `source` and `destination`
// may be one image. Rows in parallel; false on a cancel or a refusal.
bool HybridMedian5x5(const CDIBPtr& source, const CDIBPtr& destination, double weight,
                     FilterProgressCallback callback, void* userData, double progressStart, double progressEnd);

// A grey picture (8- or 16-bit) of the given size, empty on failure.
CDIBPtr AllocateGrey(int width, int height, bool sixteenBit);
