// The colour pipeline of pictures that are not raw captures (8 or 16 bits
// per channel, colour or grey): one parallel sweep over the rows of a region
// or of the whole picture that applies exposure with highlight recovery, the
// light equaliser, black and white levels, fill light and contrast, white
// balance, the colour processor, the colour overlay, cross process, split
// tone and the tone curves, each with the local values of the selective
// adjustments. Raw sources go to the tone and colour pass instead.
#pragma once

#include <cstdint>
#include <memory>

#include "common/pimage/develop/tone_color_pass.h"

// What the processor keeps between calls: the exposure table of selective
// exposure (256 source levels x 256 steps of 1/16 EV from -8 EV) and the
// highlight-recovery amount it was built for.
struct ColorPipelineCache {
    std::unique_ptr<std::uint16_t[]> exposureTable;
    double exposureTableKey = 0;
};

// `regionOnly` 0 processes the whole picture (and takes the histograms);
// otherwise only the region. Result: the developed region (or picture) in
// the source's format, or empty on failure or cancel. The tone-curve table
// of the settings must have been built for this source's table length.
CDIBPtr RunColorPipeline(const CDIBPtr& source, RECT region, int regionOnly, const ToneColorPassSettings& settings,
                         const SelectiveLists& selective, CDevelopColorState& state, ColorPipelineCache& cache,
                         ToneColorPassHistograms* histograms);
