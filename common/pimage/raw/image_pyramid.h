// CImagePyramid: Gaussian and Laplacian pyramids of a one-channel 8-bit or
// 16-bit image, built and collapsed with REDUCE and EXPAND on the separable
// 5-tap kernel [1 5 8 5 1] / 20. Detail levels of a Laplacian pyramid carry
// a bias (127 or 32767); the last level is the coarsest Gaussian image.
#pragma once

#include <cstdint>
#include <vector>

#include "common/pimage/bitmap/dib_ptr.h"
#include "common/pimage/filters/framework/filter_params.h"

// The image a pyramid is built from: rows of 4-byte aligned stride in
// memory-row order, one 8-bit or 16-bit sample a pixel.
struct PyramidImageHeader {
    int Width = 0;
    int Height = 0;
    int BitCount = 8;
};

class CImagePyramid {
public:
    void Clear() { m_levels.clear(); }
    bool BuildGaussian(const PyramidImageHeader& header, const void* pixels, int count,
                       FilterProgressCallback callback, void* userData, double start, double end);
    bool BuildLaplacian(const PyramidImageHeader& header, const void* pixels, int count,
                        FilterProgressCallback callback, void* userData, double start, double end);
    // Merges the top level into the one below; the new top level, or null.
    CDIBPtr CollapseLevel(FilterProgressCallback callback, void* userData, double start, double end);
    // Merges every level; level 0, or null (the pyramid is then cleared).
    CDIBPtr Collapse(FilterProgressCallback callback, void* userData, double start, double end);
    bool SetLevel(int index, const CDIBPtr& level);

    int GetCount() const { return static_cast<int>(m_levels.size()); }
    const CDIBPtr& GetLevel(int index) const { return m_levels[static_cast<std::size_t>(index)]; }

private:
    std::vector<CDIBPtr> m_levels;
};

// REDUCE: the half-size image, or null (too small, another depth, cancel).
CDIBPtr PyramidReduce(const CDIBPtr& image, FilterProgressCallback callback, void* userData, double start,
                      double end);
// EXPAND of (coarse - bias) subtracted from (mode 0) or added to (mode 1)
// the fine level in place, clipped to 0..254 (0..65534).
bool PyramidExpandCombine(const CDIBPtr& coarse, const CDIBPtr& fine, int mode, FilterProgressCallback callback,
                          void* userData, double start, double end);
