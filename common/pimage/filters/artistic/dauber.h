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
#include "common/pimage/filters/convolution/convolution_presets.h"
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

class CFurryEdgesParams : public CFilterParamsT<CFurryEdgesParams> {
public:
    CFurryEdgesParams();
    bool Equals(const CFilterParams& other) const override;

    int Frequency = 200;           // 1..1000: a pixel grows a strand when a draw exceeds (1000 - Frequency) x 32.767
    int Threshold = 60;            // 1..255: its edge value must exceed this
    int FurLength = 350;           // 1..1000: strand length FurLength x D x 0.0002, at least 1
    ConvolutionKernel Filter{};    // the edge map's kernel (preset 8 by default)
    int UseOriginalColor = 0;      // strand colour: the source under it; off: Color
    std::uint32_t Color = 0;
    int UseOriginalCanvasColor = 1;  // the output starts as the source; off: CanvasColor
    std::uint32_t CanvasColor = 0xFFFFFF;
    int Angle = 0;      // 0..359: mean strand direction
    int Variance = 25;  // 1..359
    int RandomSeed = 1;  // 1..999
};

class CFurryEdges : public CArtisticFilter {
public:
    static constexpr int kNameStringId = 8175;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetNameStringId() const override { return kNameStringId; }
    // The edge map comes from this filter's edge cache (of its current source).
    bool Process(const CDIBPtr& output, const CDIBPtr& source, const CFurryEdgesParams& params);
};

namespace artistic {
// The 2n random bits of a stroke set: 1 when a draw is below 16383.
std::vector<std::uint8_t> DrawStrokeBits(crt::Rand& rand, int n);
// The start of a bit window for walks of n steps: a draw / (32767 / n),
// held to n so that a walk stays inside the 2n bits.
int DrawWindowStart(crt::Rand& rand, int n);
}  // namespace artistic
