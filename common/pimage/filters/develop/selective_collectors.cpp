#include "common/pimage/filters/develop/selective_collectors.h"

#include "common/pimage/filters/develop/develop_params.h"

namespace {

// Mask pixels are read one byte per pixel; a mask of another depth would be
// read past its rows, so it does not take part.
bool TakesPart(const CSelectiveAdjustment& a) {
    return a.Active && !a.Mask.IsEmpty() && a.Mask->GetBitCount() == 8;
}

bool IsTuning(int group) { return group >= 0 && group < CDevelopParams::kFirstDetailGroup; }
bool IsDetail(int group) { return group >= CDevelopParams::kFirstDetailGroup && group < CDevelopParams::kGroupCount; }

template <class T, class Value>
void CollectValues(bool groupFits, int group, const CDevelopParams* settings, AdjustmentCollection<T>* collection,
                   Value value) {
    if (!groupFits || !CollectAdjustmentMasks(group, settings, collection)) return;
    collection->Values.clear();
    const std::vector<CSelectiveAdjustment>& list = settings->GetGroup(group).Adjustments;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (TakesPart(list[i])) collection->Values.push_back(value(list[i], static_cast<int>(i)));
}

}  // namespace

bool CollectAdjustmentMasks(int group, const CDevelopParams* settings, AdjustmentMasks* collection) {
    if (!settings || !collection || group < 0 || group >= CDevelopParams::kGroupCount) return false;
    const std::vector<CSelectiveAdjustment>& list = settings->GetGroup(group).Adjustments;
    int count = 0;
    for (const CSelectiveAdjustment& a : list) count += TakesPart(a) ? 1 : 0;
    if (count == 0) return false;
    collection->Count = count;
    collection->Masks.clear();
    collection->Masks.reserve(static_cast<std::size_t>(count));
    for (const CSelectiveAdjustment& a : list)
        if (TakesPart(a)) collection->Masks.push_back(a.Mask);
    return true;
}

void CollectAdjustmentExposure(int group, const CDevelopParams* s, AdjustmentCollection<double>* c) {
    CollectValues(IsTuning(group), group, s, c, [](const CSelectiveAdjustment& a, int) { return a.Exposure; });
}

void CollectAdjustmentFillLight(int group, const CDevelopParams* s, AdjustmentCollection<double>* c) {
    CollectValues(IsTuning(group), group, s, c, [](const CSelectiveAdjustment& a, int) { return a.FillLight; });
}

void CollectAdjustmentContrast(int group, const CDevelopParams* s, AdjustmentCollection<int>* c) {
    CollectValues(IsTuning(group), group, s, c, [](const CSelectiveAdjustment& a, int) { return a.Contrast; });
}

void CollectAdjustmentSaturation(int group, const CDevelopParams* s, AdjustmentCollection<int>* c) {
    CollectValues(IsTuning(group), group, s, c, [](const CSelectiveAdjustment& a, int) { return a.Saturation; });
}

void CollectAdjustmentVibrance(int group, const CDevelopParams* s, AdjustmentCollection<int>* c) {
    CollectValues(IsTuning(group), group, s, c, [](const CSelectiveAdjustment& a, int) { return a.Vibrance; });
}

void CollectAdjustmentClarity(int group, const CDevelopParams* s, AdjustmentCollection<int>* c) {
    CollectValues(IsTuning(group), group, s, c, [](const CSelectiveAdjustment& a, int) { return a.Clarity; });
}

void CollectAdjustmentOverlay(int group, const CDevelopParams* s, AdjustmentCollection<AdjustmentOverlay>* c) {
    CollectValues(IsTuning(group), group, s, c, [](const CSelectiveAdjustment& a, int) {
        return AdjustmentOverlay{a.OverlaySaturation, a.OverlayHue};
    });
}

void CollectAdjustmentPositions(int group, const CDevelopParams* s, AdjustmentCollection<int>* c) {
    CollectValues(IsTuning(group), group, s, c, [](const CSelectiveAdjustment&, int i) { return i; });
}

void CollectAdjustmentSharpness(int group, const CDevelopParams* s, AdjustmentCollection<int>* c) {
    CollectValues(IsDetail(group), group, s, c, [](const CSelectiveAdjustment& a, int) { return a.Sharpness; });
}
