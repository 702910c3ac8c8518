// Filters that paint short random strokes: CDauber dabs blobs of the average
// colour under them at random places; CFurryEdges grows short wavy strands
// from strong edges (an edge map made by convolution), fading from the
// strand colour at the root to the background at the tip. Both draw 30
// random-walk stroke shapes per run and pick one for each stroke; one seed,
// picture and parameter set always gives one picture.
#pragma once

#include <cstdint>
#include <vector>

#include "common/pimage/filters/artistic/artistic_filter.h"
#include "common/pimage/filters/artistic/scan_lines.h"
#include "platform/par/crt_rand.h"

class CDauberParams : public CFilterParamsT<CDauberParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int Intensity = 500;        // stroke length (Intensity / 1000 x D + 1) / 2, at least 2
    int Frequency = 200;        // about Frequency / 4096 of the pixels start a dab
    int UseOriginalColor = 1;   // the output starts as the source; off: filled with Color
    std::uint32_t Color = 0;
    int RandomSeed = 1;
};

class CDauber : public CArtisticFilter {
public:
    static constexpr int kFilterId = 5;
    static constexpr int kNameStringId = 8146;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return kNameStringId; }
    static bool Process(const CDIBPtr& output, const CDIBPtr& source, const CDauberParams& params);
    // The stroke length for a picture diagonal, held to 2 .. D + 2 (longer
    // walks could not stay inside the picture anyway).
    static int StrokeLength(int intensity, double diagonal);
};

namespace artistic {
// The 2n random bits of a stroke set: 1 when a draw is below 16383.
std::vector<std::uint8_t> DrawStrokeBits(crt::Rand& rand, int n);
// The start of a bit window for walks of n steps: a draw / (32767 / n),
// held to n so that a walk stays inside the 2n bits.
int DrawWindowStart(crt::Rand& rand, int n);
}  // namespace artistic
