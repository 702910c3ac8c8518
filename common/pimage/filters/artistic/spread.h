// Filters built on random numbers: CSpread replaces every pixel by a source
// pixel a small random distance away; CStainedGlass grows irregular cells
// from random centres, paints each with its average colour and draws the
// cell borders black.
#pragma once

#include "common/pimage/filters/artistic/artistic_filter.h"

class CSpreadParams : public CFilterParamsT<CSpreadParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int HorizontalSpread = 300;  // 1..1000: window 1 + HorizontalSpread x D / 10000 columns
    int VerticalSpread = 300;    // 1..1000
    int RandomSeed = 0;          // callers set it (the blur dialog uses 0)
};

class CSpread : public CArtisticFilter {
public:
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    // The draws of one seed are the sequence a single thread would draw
    // (tables first, then two per row), whatever the thread count.
    static bool Process(const CDIBPtr& output, const CDIBPtr& source, const CSpreadParams& params);
};

class CStainedGlassParams : public CFilterParamsT<CStainedGlassParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int ChunkSize = 35;  // cell size in thousandths of the width and height
    int RandomSeed = 1;
};

class CStainedGlass : public CArtisticFilter {
public:
    static constexpr int kNameStringId = 8189;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetNameStringId() const override { return kNameStringId; }
    // Pixels no cell reaches are left black, like the lead between cells.
    static bool Process(const CDIBPtr& output, const CDIBPtr& source, const CStainedGlassParams& params);
    // Apply with the default settings.
    static CDIBPtr ApplyWithDefaults(CStainedGlass& filter, const CDIBPtr& source);
};
