// Collectors of the selective adjustments: for one of the six groups of the
// develop settings, the masks of the adjustments that take part and one
// value of each, in the group's order. An adjustment takes part when it is
// switched on ("Active") and its mask holds an 8-bit image; the group's own
// flag and the adjustments' "Enabled" flag are for the callers to test.
//
// Every collector works on one group, given by its place in the settings
// (CDevelopParams::TuningBrushes .. DetailRadialGradients). The value
// collectors exist for the groups the table below gives: tone and colour
// values for the three tuning groups, sharpness for the three detail groups;
// asked for another group they collect nothing.
#pragma once

#include <vector>

#include "common/pimage/bitmap/dib_ptr.h"

class CDevelopParams;

// The masks of the collected adjustments; Count equals the size of Masks.
struct AdjustmentMasks {
    int Count = 0;
    std::vector<CDIBPtr> Masks;
};

// The masks and one value per collected adjustment, in the same order.
template <class T>
struct AdjustmentCollection : AdjustmentMasks {
    std::vector<T> Values;
};

// The overlay colour of an adjustment, saturation first.
struct AdjustmentOverlay {
    float Saturation = 0;
    float Hue = 0;
};

// False (and the collection untouched) for null settings or collection, a
// group out of range, or no adjustment that takes part; else fills it.
bool CollectAdjustmentMasks(int group, const CDevelopParams* settings, AdjustmentMasks* collection);

// Tuning groups.
void CollectAdjustmentExposure(int group, const CDevelopParams* settings, AdjustmentCollection<double>* collection);
void CollectAdjustmentFillLight(int group, const CDevelopParams* settings, AdjustmentCollection<double>* collection);
void CollectAdjustmentContrast(int group, const CDevelopParams* settings, AdjustmentCollection<int>* collection);
void CollectAdjustmentSaturation(int group, const CDevelopParams* settings, AdjustmentCollection<int>* collection);
void CollectAdjustmentVibrance(int group, const CDevelopParams* settings, AdjustmentCollection<int>* collection);
void CollectAdjustmentClarity(int group, const CDevelopParams* settings, AdjustmentCollection<int>* collection);
void CollectAdjustmentOverlay(int group, const CDevelopParams* settings,
                              AdjustmentCollection<AdjustmentOverlay>* collection);
// The collected adjustments' places in the group (0-based).
void CollectAdjustmentPositions(int group, const CDevelopParams* settings, AdjustmentCollection<int>* collection);

// Detail groups.
void CollectAdjustmentSharpness(int group, const CDevelopParams* settings, AdjustmentCollection<int>* collection);
