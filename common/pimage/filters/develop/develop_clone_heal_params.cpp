#include "common/pimage/filters/develop/develop_clone_heal_params.h"

void CDevelopCloneHealParams::Init() {
    Active = 0;
    Version = kDevelopSettingsVersion;
    Strokes.clear();
    StrokeImage.Reset();
    StrokeRect = {0, 0, 0, 0};
    StrokePoint = SamplePoint = {0, 0};
}

bool CDevelopCloneHealParams::Equals(const CDevelopCloneHealParams& o) const {
    return Active == o.Active && Strokes == o.Strokes;
}
