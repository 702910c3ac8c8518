// Filters that lay a regular grid over the picture: CWeave (a basket weave
// of strips cut from the picture, holes in a background colour, each strip
// darkening where it passes under another), CPixelate (each block becomes
// its average colour) and CScatteredTiles (tiles with a one-pixel border of
// background colour, each moved by a random distance).
#pragma once

#include <cstdint>

#include "common/pimage/filters/artistic/artistic_filter.h"

class CWeaveParams : public CFilterParamsT<CWeaveParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int StripWidth = 100;  // strip width: min(width, height) x StripWidth / 1000
    int GapWidth = 100;    // gap: GapWidth x strip x 0.004, even, at least 2
    std::uint32_t BGColor = 0;
};

class CWeave : public CArtisticFilter {
public:
    static constexpr int kFilterId = 35;
    static constexpr int kNameStringId = 8193;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return kNameStringId; }
    static bool Process(const CDIBPtr& output, const CDIBPtr& source, const CWeaveParams& params);
};

class CPixelateParams : public CFilterParamsT<CPixelateParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int HorizontalWidth = 80;  // 1..100: block width in thousandths of D
    int VerticalWidth = 80;    // 1..100: block height (not used when Square)
    int Square = 1;
};

class CPixelate : public CArtisticFilter {
public:
    static constexpr int kNameStringId = 8184;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetNameStringId() const override { return kNameStringId; }
    static bool Process(const CDIBPtr& output, const CDIBPtr& source, const CPixelateParams& params);
};

class CScatteredTilesParams : public CFilterParamsT<CScatteredTilesParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int HorizontalWidth = 600;  // 1..1000: tile width in ten-thousandths of D
    int VerticalWidth = 1;      // 1..1000: tile height (not used when Square)
    int Square = 1;
    int ScatterAmount = 80;     // 1..1000: scatter range in D x 0.0003
    std::uint32_t BGColor = 0;
    int RandomSeed = 1;         // 1..999
};

class CScatteredTiles : public CArtisticFilter {
public:
    static constexpr int kFilterId = 34;
    static constexpr int kNameStringId = 8186;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return kNameStringId; }
    static bool Process(const CDIBPtr& output, const CDIBPtr& source, const CScatteredTilesParams& params);
};
